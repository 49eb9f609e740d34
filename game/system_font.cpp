/*
 * Draws one-bit text into a one-bit surface or a 16-bit YUV frame buffer. A font copies its glyph
 * table but keeps pointing into the caller's BMP, whose rows it turns top down in place, so that
 * memory must outlive the font. Printing walks a line byte by byte and hands each glyph's
 * rectangle to the target surface, which picks a copy loop by its own depth and clips to both
 * sides. A BMP that fails the checks leaves a surface without pixels, and copying from it does
 * nothing.
 */
#include "game/system_font.h"

#include "console/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The last header field read is the 16-bit depth at byte 28, so 28 + 2 bytes are enough.
constexpr std::size_t bmp_header_size = 30;
// One YUV copy converts at most this many pixels a row.
constexpr long max_row_pixels = 640;

std::uint32_t le_u32(const std::uint8_t* p)
{
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le_u16(const std::uint8_t* p)
{
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct yuv {
  int y, cb, cr;
};

// BT.601 studio range, truncated toward zero.
yuv to_yuv(double r, double g, double b)
{
  return {static_cast<int>(16 + 0.257 * r + 0.504 * g + 0.098 * b),
          static_cast<int>(128 - 0.148 * r - 0.291 * g + 0.439 * b),
          static_cast<int>(128 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

// A set bit is black; a clear one red 127, green 15, blue 127.
const yuv ink_black = to_yuv(0, 0, 0);
// Truncation gives y 68 (from 68.645), cb 160 (from 160.592) and cr 169 (from 169.216).
const yuv ink_clear = to_yuv(127, 15, 127);

// Clips a copy of w by h from (sx, sy) in a source to (dx, dy) in a destination so that
// it lies inside both; false when nothing is left.
bool clip(long& dx, long& dy, long& sx, long& sy, long& w, long& h, long dst_w, long dst_h, long src_w, long src_h)
{
  // The larger overhang is cut from both origins, so they stay in step: with dx = -5, sx = 0 and w
  // = 20, left is 5 and the copy becomes dx = 0, sx = 5, w = 15.
  const long left = std::max({0L, -dx, -sx});
  const long top = std::max({0L, -dy, -sy});
  dx += left;
  sx += left;
  w -= left;
  dy += top;
  sy += top;
  h -= top;
  // Has to follow the shifts above, as the room left is counted from the moved origins. An origin
  // beyond the far edge makes the size negative, which the return reports as nothing left.
  w = std::min({w, dst_w - dx, src_w - sx});
  h = std::min({h, dst_h - dy, src_h - sy});
  return w > 0 && h > 0;
}

}  // namespace

gx_surface::gx_surface(void* bmp, std::size_t bytes)
{
  auto* image = static_cast<std::uint8_t*>(bmp);
  if (!image || bytes < bmp_header_size)
    return;
  // The swapped signature marks a header whose fields are big-endian.
  const bool little = image[0] == 'B' && image[1] == 'M';
  if (!little && !(image[0] == 'M' && image[1] == 'B'))
    return;
  const std::uint32_t offset = little ? le_u32(image + 10) : be_u32(image + 10);
  const std::uint32_t w = little ? le_u32(image + 18) : be_u32(image + 18);
  // Read as unsigned, so the negative height of a top-down BMP lands above the limit of 1 << 16
  // and is refused.
  const std::uint32_t h = little ? le_u32(image + 22) : be_u32(image + 22);
  const std::uint16_t bpp = little ? le_u16(image + 28) : be_u16(image + 28);
  // Rows of whole 32-bit words, bottom row first, inside the image.
  if (bpp != 1 || w == 0 || w % 32 != 0 || w > 1u << 16 || h == 0 || h > 1u << 16)
    return;
  const std::size_t row = w / 8;
  // The offset is tested first because bytes - offset is unsigned and would wrap.
  if (offset > bytes || (bytes - offset) / row < h)
    return;
  // Set only after the last check, so a refused image keeps null pixels and a size of zero.
  pixels = image + offset;
  width = static_cast<long>(w);
  height = static_cast<long>(h);
  for (std::size_t k = 0; k < h / 2; ++k)
    std::swap_ranges(pixels + k * row, pixels + (k + 1) * row, pixels + (h - 1 - k) * row);
}

gx_surface::gx_surface(void* pixels_in, long width_in, long height_in, pixel_format format_in, long bits)
    : pixels(static_cast<std::uint8_t*>(pixels_in)),
      width(std::max(width_in, 0L)),
      height(std::max(height_in, 0L)),
      format(format_in),
      bits_per_pixel(bits)
{
}

std::size_t gx_surface::row_bytes() const
{
  return bits_per_pixel == 1 ? static_cast<std::size_t>(width / 32) * 4 : static_cast<std::size_t>(width) * 2;
}

void gx_surface::fill()
{
  if (pixels)
    std::memset(pixels, 0xFF, row_bytes() * static_cast<std::size_t>(height));
}

bool gx_surface::get_bit(long x, long y) const
{
  // A pixel outside reads as clear. Inside, x = 10 is bit 0x20 of the row's byte 1.
  if (!pixels || bits_per_pixel != 1 || x < 0 || y < 0 || x >= width || y >= height)
    return false;
  return pixels[static_cast<std::size_t>(y) * row_bytes() + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8));
}

void gx_surface::copy_to_this(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long w, long h)
{
  if (!pixels || !src.pixels || src.bits_per_pixel != 1)
    return;
  if (bits_per_pixel == 1)
    copy_bw1_2_bw1(dst_x, dst_y, src, src_x, src_y, w, h);
  else if (bits_per_pixel == 16)
    copy_bw1_2_yuv(dst_x, dst_y, src, src_x, src_y, w, h);
}

void gx_surface::copy_bw1_2_bw1(long dx, long dy, const gx_surface& src, long sx, long sy, long w, long h)
{
  if (!clip(dx, dy, sx, sy, w, h, width, height, src.width, src.height))
    return;
  for (long row = 0; row < h; ++row) {
    std::uint8_t* out = pixels + static_cast<std::size_t>(dy + row) * row_bytes();
    for (long col = 0; col < w; ++col) {
      const long x = dx + col;
      const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // Clear source bits are written too, so a glyph's background replaces what was there.
      if (src.get_bit(sx + col, sy + row))
        out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | mask);
      else
        out[x / 8] = static_cast<std::uint8_t>(out[x / 8] & ~mask);
    }
  }
}

void gx_surface::copy_bw1_2_yuv(long dx, long dy, const gx_surface& src, long sx, long sy, long w, long h)
{
  if (!clip(dx, dy, sx, sy, w, h, width, height, src.width, src.height))
    return;
  w = std::min(w, max_row_pixels);
  std::array<yuv, max_row_pixels> line;
  for (long row = 0; row < h; ++row) {
    for (long j = 0; j < w; ++j)
      line[static_cast<std::size_t>(j)] = src.get_bit(sx + j, sy + row) ? ink_black : ink_clear;
    // The nearest pixel of the row stands in for a neighbour outside it.
    const auto at = [&](long j) -> const yuv& { return line[static_cast<std::size_t>(std::clamp(j, 0L, w - 1))]; };
    std::uint8_t* out = pixels + static_cast<std::size_t>(dy + row) * row_bytes();
    for (long j = 0; j < w; ++j) {
      const long x = dx + j;
      // Even columns store cb and odd ones cr, both filtered around the even pixel of the pair,
      // which is why the odd case reaches back to j - 2. The parity is that of the destination
      // column, not of j, because the pairs are fixed in the buffer. A clear pixel between a black
      // one and a clear one gets cb 0.25 * 128 + 0.5 * 160 + 0.25 * 160 = 152.
      const double chroma = x % 2 == 0 ? 0.25 * at(j - 1).cb + 0.5 * at(j).cb + 0.25 * at(j + 1).cb
                                       : 0.25 * at(j - 2).cr + 0.5 * at(j - 1).cr + 0.25 * at(j).cr;
      out[2 * x] = static_cast<std::uint8_t>(at(j).y);
      out[2 * x + 1] = static_cast<std::uint8_t>(chroma);
    }
  }
}

gx_font::gx_font(const void* glyph_table, void* bmp, std::size_t bmp_bytes) : bitmap(bmp, bmp_bytes)
{
  const auto* table = static_cast<const std::uint8_t*>(glyph_table);
  // A null table leaves the glyphs at zero size, so printing draws nothing and widths are 0.
  for (std::size_t c = 0; table && c < 256; ++c)
    glyphs[c] = {be_u16(table + 8 * c), be_u16(table + 8 * c + 2), be_u16(table + 8 * c + 4), be_u16(table + 8 * c + 6)};
}

void gx_font::print(gx_surface& dst, long x, long y, const char* text) const
{
  for (const char* c = text; *c && *c != '\n' && *c != '\r'; ++c) {
    // The cast keeps bytes from 0x80 up from becoming negative indices where char is signed.
    const glyph& g = glyphs[static_cast<unsigned char>(*c)];
    dst.copy_to_this(x, y, bitmap, g.x, g.y, g.width, g.height);
    // Moves on by the full glyph width even if the copy was clipped, so text that starts left of
    // the surface still lines up.
    x += g.width;
  }
}

long gx_font::get_string_width(const char* text) const
{
  long w = 0;
  for (const char* c = text; *c && *c != '\n' && *c != '\r'; ++c)
    w += glyphs[static_cast<unsigned char>(*c)].width;
  return w;
}

long gx_font::get_string_height(const char* text) const
{
  long h = 0;
  // Line breaks are looked up as well, so their table entries count towards the height.
  for (const char* c = text; *c; ++c)
    h = std::max<long>(h, glyphs[static_cast<unsigned char>(*c)].height);
  return h;
}
