#include "platform/system_font.h"

#include "console/byte_order.h"

#include <algorithm>
#include <cstring>

namespace {

// Up to the bits per pixel; the palette and the rest are not read.
constexpr std::size_t bmp_header_bytes = 30;
constexpr std::size_t field_offsets[] = {2, 10, 18, 22};
constexpr std::size_t bpp_offset = 28;

std::uint8_t argb_buf[gx_surface::row_buffer_size];

std::uint32_t le_u32(const std::uint8_t* p)
{
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t field(const std::uint8_t* image, std::size_t at, bool little)
{
  return little ? le_u32(image + at) : be_u32(image + at);
}

std::uint32_t bpp_field(const std::uint8_t* image, bool little)
{
  return little ? std::uint32_t{image[bpp_offset]} | std::uint32_t{image[bpp_offset + 1]} << 8
                : be_u16(image + bpp_offset);
}

// Clips a w by h copy from (sx, sy) to (dx, dy) to both surfaces; false when nothing is left.
bool clip(long& dx, long& dy, long& sx, long& sy, long& w, long& h, long dst_w, long dst_h, long src_w, long src_h)
{
  const long left = std::max({0L, -dx, -sx});
  const long top = std::max({0L, -dy, -sy});
  dx += left;
  sx += left;
  w -= left;
  dy += top;
  sy += top;
  h -= top;
  w = std::min({w, dst_w - dx, src_w - sx});
  h = std::min({h, dst_h - dy, src_h - sy});
  return w > 0 && h > 0;
}

// 32 bits of a 1-bit row from bit `first` on (which may lie before or past the row: words
// outside it read as 0, and only bits inside the copied span are used).
std::uint32_t row_bits(const std::uint8_t* row, long words, long first)
{
  const long index = first >= 0 ? first / 32 : -((31 - first) / 32);
  const auto shift = static_cast<unsigned>(first - index * 32);
  const auto word = [&](long i) { return i >= 0 && i < words ? be_u32(row + 4 * i) : 0u; };
  const std::uint32_t a = word(index);
  return shift == 0 ? a : a << shift | word(index + 1) >> (32 - shift);
}

// The bits lo to hi - 1 of a word, counted from the top.
std::uint32_t span_mask(long lo, long hi)
{
  const std::uint32_t from = lo == 0 ? ~0u : ~0u >> lo;
  const std::uint32_t to = hi == 32 ? ~0u : ~(~0u >> hi);
  return from & to;
}

std::uint8_t truncated(float v)
{
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}

gx_surface::gx_surface(void* bmp, std::size_t bytes)
{
  auto* image = static_cast<std::uint8_t*>(bmp);
  if (!image || bytes < bmp_header_bytes)
    return;
  const bool little = image[0] == 'B' && image[1] == 'M';
  const bool converted = image[0] == 'Z' && image[1] == 'M';
  if (!little && !converted && !(image[0] == 'M' && image[1] == 'B'))
    return;
  const std::uint32_t offset = field(image, 10, little);
  const std::uint32_t w = field(image, 18, little);
  const std::uint32_t h = field(image, 22, little);
  const std::uint32_t bpp = bpp_field(image, little);
  if (w == 0 || h == 0 || bpp == 0 || bpp > 32 || w > 0xFFFF || h > 0xFFFF)
    return;
  const std::size_t row = (std::size_t{w} * bpp + 31) / 32 * 4;
  if (row > row_buffer_size || offset > bytes || (bytes - offset) / row < h)
    return;
  pixels = image + offset;
  width = static_cast<long>(w);
  height = static_cast<long>(h);
  bits_per_pixel = static_cast<long>(bpp);
  if (converted)
    return;
  // Top row first, through the shared row buffer.
  for (std::size_t k = 0; k < h / 2; ++k) {
    std::uint8_t* top = pixels + k * row;
    std::uint8_t* bottom = pixels + (h - 1 - k) * row;
    std::memcpy(argb_buf, top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, argb_buf, row);
  }
  if (little) {
    for (std::size_t at : field_offsets)
      std::reverse(image + at, image + at + 4);
    std::reverse(image + bpp_offset, image + bpp_offset + 2);
  }
  image[0] = 'Z';
  image[1] = 'M';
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
    std::memset(pixels, 0xFF, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                  static_cast<std::size_t>(bits_per_pixel) / 8);
}

bool gx_surface::get_bit(long x, long y) const
{
  if (!pixels || bits_per_pixel != 1 || x < 0 || y < 0 || x >= bw1_width() || y >= height)
    return false;
  return pixels[static_cast<std::size_t>(y) * row_bytes() + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8));
}

void gx_surface::copy_to_this(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long w, long h)
{
  if (src.bits_per_pixel != 1)
    return;
  if (bits_per_pixel == 1)
    copy_bw1_2_bw1(dst_x, dst_y, src, src_x, src_y, w, h);
  else if (bits_per_pixel == 16)
    copy_bw1_2_yuv(dst_x, dst_y, src, src_x, src_y, w, h);
}

void gx_surface::copy_bw1_2_bw1(long dx, long dy, const gx_surface& src, long sx, long sy, long w, long h)
{
  if (!pixels || !src.pixels || bits_per_pixel != 1 || src.bits_per_pixel != 1 ||
      !clip(dx, dy, sx, sy, w, h, bw1_width(), height, src.bw1_width(), src.height))
    return;
  const long src_words = src.width / 32;
  for (long r = 0; r < h; ++r) {
    const std::uint8_t* from = src.pixels + static_cast<std::size_t>(sy + r) * src.row_bytes();
    std::uint8_t* to = pixels + static_cast<std::size_t>(dy + r) * row_bytes();
    for (long k = dx / 32; k <= (dx + w - 1) / 32; ++k) {
      const std::uint32_t mask = span_mask(std::max(dx, 32 * k) - 32 * k, std::min(dx + w, 32 * k + 32) - 32 * k);
      const std::uint32_t bits = row_bits(from, src_words, 32 * k - dx + sx);
      put_be_u32(to + 4 * k, (be_u32(to + 4 * k) & ~mask) | (bits & mask));
    }
  }
}

void gx_surface::copy_bw1_2_yuv(long dx, long dy, const gx_surface& src, long sx, long sy, long w, long h)
{
  if (!pixels || !src.pixels || bits_per_pixel != 16 || src.bits_per_pixel != 1 ||
      !clip(dx, dy, sx, sy, w, h, width, height, src.bw1_width(), src.height))
    return;
  w = std::min(w, max_yuv_row);
  // Four bytes a pixel in the row buffer: A, R, G, B, then A, Y, Cb, Cr.
  const auto at = [&](long j) { return argb_buf + 4 * std::clamp(j, 0L, w - 1); };
  for (long r = 0; r < h; ++r) {
    for (long j = 0; j < w; ++j) {
      std::uint8_t* p = at(j);
      const bool black = src.get_bit(sx + j, sy + r);
      p[0] = black ? 0 : 0x7F;
      p[1] = black ? 0 : 0x7F;
      p[2] = black ? 0 : 0x0F;
      p[3] = black ? 0 : 0x7F;
      const float red = p[1], green = p[2], blue = p[3];
      p[1] = truncated(16.0f + 0.257f * red + 0.504f * green + 0.098f * blue);
      p[2] = truncated(128.0f - 0.148f * red - 0.291f * green + 0.439f * blue);
      p[3] = truncated(128.0f + 0.439f * red - 0.368f * green - 0.071f * blue);
    }
    std::uint8_t* out = pixels + static_cast<std::size_t>(dy + r) * row_bytes();
    for (long j = 0; j < w; ++j) {
      const long x = dx + j;
      const float chroma = x % 2 == 0 ? 0.25f * at(j - 1)[2] + 0.5f * at(j)[2] + 0.25f * at(j + 1)[2]
                                      : 0.25f * at(j - 2)[3] + 0.5f * at(j - 1)[3] + 0.25f * at(j)[3];
      out[2 * x] = at(j)[1];
      out[2 * x + 1] = truncated(chroma);
    }
  }
}

gx_font::gx_font(const void* glyph_table, void* bmp, std::size_t bmp_bytes) : bitmap(bmp, bmp_bytes)
{
  const auto* table = static_cast<const std::uint8_t*>(glyph_table);
  for (std::size_t c = 0; table && c < 256; ++c)
    glyphs[c] = {be_u16(table + 8 * c), be_u16(table + 8 * c + 2), be_u16(table + 8 * c + 4),
                 be_u16(table + 8 * c + 6)};
}

void gx_font::print(gx_surface& dst, long x, long y, const char* text) const
{
  for (const char* c = text; c && *c && *c != '\n' && *c != '\r'; ++c) {
    const glyph& g = glyphs[static_cast<unsigned char>(*c)];
    dst.copy_to_this(x, y, bitmap, g.x, g.y, g.width, g.height);
    x += g.width;
  }
}

long gx_font::get_string_width(const char* text) const
{
  long w = 0;
  for (const char* c = text; c && *c && *c != '\n' && *c != '\r'; ++c)
    w += glyphs[static_cast<unsigned char>(*c)].width;
  return w;
}

long gx_font::get_string_height(const char* text) const
{
  long h = 0;
  for (const char* c = text; c && *c; ++c)
    h = std::max<long>(h, glyphs[static_cast<unsigned char>(*c)].height);
  return h;
}
