/*
 * Converts texture levels between their tiled big-endian memory form and plain rows of 8-bit
 * colours. The size of a texel fixes the tile shape, and level sizes and texel positions follow
 * from both, so a format's entry in bits_per_texel() must agree with the byte accesses in
 * decode_level() and encode_level(). Both walk a level through the same texel_layout; compressed
 * levels are decoded block by block instead. Nothing is kept between calls, and the caller
 * supplies buffers large enough for the whole level.
 */
#include "console/gx_texture.h"

#include "console/byte_order.h"

#include <cstring>

namespace console::gx {

namespace {

// Repeating the top bits below makes the ends exact: 0 stays 0 and 31 gives 248 | 7 = 255. The
// argument must already be cut to its field's width.
std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
std::uint8_t widen4(unsigned v) { return static_cast<std::uint8_t>(v * 17); }
std::uint8_t widen3(unsigned v) { return static_cast<std::uint8_t>((v << 5) | (v << 2) | (v >> 1)); }

// The quotient is cut first, so 5 rounded up to 8 is 12 / 8 * 8 = 8, while an exact multiple, or
// 0, stays as it is.
std::size_t round_up(int v, int to) { return static_cast<std::size_t>((v + to - 1) / to * to); }

constexpr color transparent_black{0, 0, 0, 0};

// The weights must add up to total, which keeps each part within 0 to 255. Division cuts the
// fraction: 255 and 0 at weights 2 and 1 give 510 / 3 = 170.
color mix(color a, color b, int wa, int wb, int total)
{
  auto part = [&](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x * wa + y * wb) / total); };
  return {part(a.r, b.r), part(a.g, b.g), part(a.b, b.b), 255};
}

void decode_block(const unsigned char* block, color* out, int width, int height, int x0, int y0)
{
  const std::uint16_t v0 = be_u16(block);
  const std::uint16_t v1 = be_u16(block + 2);
  const color c0 = rgb565_color(v0);
  const color c1 = rgb565_color(v1);
  color codes[4] = {c0, c1, {}, {}};
  // The raw 16-bit values decide, not the widened colours. Equal values take the second branch,
  // where code 3 is transparent.
  if (v0 > v1) {
    codes[2] = mix(c0, c1, 2, 1, 3);
    codes[3] = mix(c0, c1, 1, 2, 3);
  } else {
    codes[2] = mix(c0, c1, 1, 1, 2);
    codes[3] = transparent_black;
  }
  // Blocks are stored whole even where the level ends inside one, so texels past its right or
  // bottom edge are dropped here instead of being written into the next row or past the buffer.
  for (int row = 0; row < 4 && y0 + row < height; ++row)
    for (int col = 0; col < 4 && x0 + col < width; ++col)
      out[(y0 + row) * width + x0 + col] = codes[(block[4 + row] >> (6 - 2 * col)) & 3];
}

color indexed(const unsigned char* palette, int count, unsigned palette_format, unsigned index)
{
  if (!palette || index >= static_cast<unsigned>(count))
    return transparent_black;
  return palette_color(be_u16(palette + 2 * index), palette_format);
}

}

// copy_a8 is refused here although decode_level() can decode it.
bool is_texture_format(unsigned format)
{
  switch (format) {
  case tex_i4:
  case tex_rgb565:
  case tex_rgba8:
  case tex_c4:
  case tex_c8:
  case tex_c14x2:
  case tex_cmpr:
    return true;
  default:
    return false;
  }
}

bool is_palette_format(unsigned format)
{
  return format == pal_ia8 || format == pal_rgb565 || format == pal_rgb5a3;
}

bool uses_palette(unsigned format)
{
  return format == tex_c4 || format == tex_c8 || format == tex_c14x2;
}

// A 14-bit index can reach 16383, far past the 1024 entries given here; indexed() checks against
// the count it is handed.
int palette_entries(unsigned format)
{
  switch (format) {
  case tex_c4:
    return 16;
  case tex_c8:
    return 256;
  case tex_c14x2:
    return 1024;
  default:
    return 0;
  }
}

// The 16-bit default serves tex_rgb565 and tex_c14x2, and also any unknown code, so sizes and
// offsets never see zero bits.
int bits_per_texel(unsigned format)
{
  switch (format) {
  case tex_i4:
  case tex_c4:
  case tex_cmpr:
    return 4;
  case tex_c8:
  case copy_a8:
    return 8;
  case tex_rgba8:
    return 32;
  default:
    return 16;
  }
}

int tile_width(unsigned format)
{
  return bits_per_texel(format) <= 8 ? 8 : 4;
}

int tile_height(unsigned format)
{
  return bits_per_texel(format) == 4 ? 8 : 4;
}

// Both sides are padded to whole tiles: a 10 x 5 tex_rgb565 level counts as 12 x 8 texels, 192
// bytes, and a 1 x 1 level still takes a full tile.
std::size_t level_size(int width, int height, unsigned format)
{
  return round_up(width, tile_width(format)) * round_up(height, tile_height(format)) *
         static_cast<std::size_t>(bits_per_texel(format)) / 8;
}

// The first level is counted besides the extra ones: 16 x 16 in tex_cmpr with one extra level is
// 128 + 32 = 160 bytes.
std::size_t texture_size(int width, int height, unsigned format, int extra_levels)
{
  std::size_t total = 0;
  for (int level = 0; level <= extra_levels; ++level)
    total += level_size(level_extent(width, level), level_extent(height, level), format);
  return total;
}

namespace {

// Where the texels of a level of one format and width lie: a texel's offset is its row's part
// plus its column's part, so a row of texels is found without a division for each. Half bytes
// count for 4-bit texels; a tile's row is whole bytes, so the halves split exactly.
struct texel_layout
{
  int tile_shift_x, tile_shift_y;
  std::size_t tile_bytes, tile_row_bytes;
  // RGBA8 counts 4 half bytes, not 8, because a texel has only two bytes in each 32-byte half of
  // its tile.
  int half_bytes;

  texel_layout(unsigned format, int width)
      : tile_shift_x(tile_width(format) == 8 ? 3 : 2), tile_shift_y(tile_height(format) == 8 ? 3 : 2),
        tile_bytes(format == tex_rgba8 ? 64 : 32),
        tile_row_bytes(round_up(width, tile_width(format)) / static_cast<std::size_t>(tile_width(format)) * tile_bytes),
        half_bytes(format == tex_rgba8 ? 4 : bits_per_texel(format) / 4)
  {
  }
  std::size_t row(int y) const
  {
    // The texels of the tile that come before this row: for tex_i4, y = 9 is row 1 of the second
    // tile row, so 8 texels or 4 bytes in.
    const int within = (y & ((1 << tile_shift_y) - 1)) << tile_shift_x;
    return static_cast<std::size_t>(y >> tile_shift_y) * tile_row_bytes + static_cast<std::size_t>(within * half_bytes / 2);
  }
  std::size_t column(int x) const
  {
    const int within = x & ((1 << tile_shift_x) - 1);
    return static_cast<std::size_t>(x >> tile_shift_x) * tile_bytes + static_cast<std::size_t>(within * half_bytes / 2);
  }
};

}

// For tex_rgb565 of width 10, texel (5, 2) is 16 bytes down its tile row and 32 + 2 along it, so
// at byte 50.
std::size_t texel_offset(unsigned format, int width, int x, int y)
{
  const texel_layout layout(format, width);
  return layout.row(y) + layout.column(x);
}

std::size_t block_offset(int width, int x, int y)
{
  const std::size_t tiles_across = round_up(width, 8) / 8;
  const std::size_t tile = static_cast<std::size_t>(y / 8) * tiles_across + static_cast<std::size_t>(x / 8);
  // Blocks count left to right, then down: at width 16, (12, 4) is block 3 of tile 1, at byte 32 +
  // 24 = 56.
  const int sub = (y % 8) / 4 * 2 + (x % 8) / 4;
  return tile * 32 + static_cast<std::size_t>(sub) * 8;
}

color rgb565_color(std::uint16_t v)
{
  return {widen5(v >> 11), widen6((v >> 5) & 0x3F), widen5(v & 0x1F), 255};
}

// Alpha is lost and the low bits are cut. A value widened by rgb565_color() comes back unchanged,
// since widening keeps the original bits on top.
std::uint16_t rgb565_value(color c)
{
  return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

color palette_color(std::uint16_t entry, unsigned palette_format)
{
  switch (palette_format) {
  case pal_ia8: {
    const auto i = static_cast<std::uint8_t>(entry);
    return {i, i, i, static_cast<std::uint8_t>(entry >> 8)};
  }
  case pal_rgb565:
    return rgb565_color(entry);
  // Any code other than the two above is read as pal_rgb5a3. With the top bit clear, 0x3F00 has
  // alpha 3, widened to 109, and full red.
  default:
    if (entry & 0x8000)
      return {widen5((entry >> 10) & 0x1F), widen5((entry >> 5) & 0x1F), widen5(entry & 0x1F), 255};
    return {widen4((entry >> 8) & 0xF), widen4((entry >> 4) & 0xF), widen4(entry & 0xF), widen3((entry >> 12) & 7)};
  }
}

void decode_level(const unsigned char* data, int width, int height, unsigned format, const unsigned char* palette,
                  int palette_count, unsigned palette_format, color* out)
{
  // texel_layout does not describe the order of blocks within a tile, so compressed levels must
  // leave before it is used.
  if (format == tex_cmpr) {
    for (int y = 0; y < height; y += 4)
      for (int x = 0; x < width; x += 4)
        decode_block(data + block_offset(width, x, y), out, width, height, x, y);
    return;
  }
  const texel_layout layout(format, width);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + layout.row(y);
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + layout.column(x);
      // Worked out for every format but used by the 4-bit ones, where two neighbouring texels
      // share the byte at p.
      const unsigned nibble = (x & 1) ? (*p & 0xF) : (*p >> 4);
      color& c = out[y * width + x];
      switch (format) {
      case tex_i4: {
        const std::uint8_t i = widen4(nibble);
        c = {i, i, i, i};
        break;
      }
      case tex_rgb565:
        c = rgb565_color(be_u16(p));
        break;
      case tex_rgba8:
        c = {p[1], p[32], p[33], p[0]};
        break;
      case tex_c4:
        c = indexed(palette, palette_count, palette_format, nibble);
        break;
      case tex_c8:
        c = indexed(palette, palette_count, palette_format, *p);
        break;
      case tex_c14x2:
        // The top two bits of the word are not part of the index.
        c = indexed(palette, palette_count, palette_format, be_u16(p) & 0x3FFF);
        break;
      case copy_a8:
        c = {*p, *p, *p, *p};
        break;
      default:
        c = transparent_black;
        break;
      }
    }
  }
}

void encode_level(const color* in, int width, int height, unsigned format, unsigned char* data)
{
  // The whole level is cleared, padding included. tex_i4 relies on it, as it ORs each nibble into
  // its byte.
  std::memset(data, 0, level_size(width, height, format));
  const texel_layout layout(format, width);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data + layout.row(y);
    for (int x = 0; x < width; ++x) {
      const color c = in[y * width + x];
      unsigned char* p = row + layout.column(x);
      switch (format) {
      case tex_i4:
        *p = static_cast<unsigned char>(*p | ((c.r >> 4) << ((x & 1) ? 0 : 4)));
        break;
      case tex_rgb565:
        put_be_u16(p, rgb565_value(c));
        break;
      case tex_rgba8:
        p[0] = c.a;
        p[1] = c.r;
        p[32] = c.g;
        p[33] = c.b;
        break;
      case copy_a8:
        *p = c.a;
        break;
      // Other formats, tex_cmpr and the palette ones among them, leave the level all zero.
      default:
        break;
      }
    }
  }
}

}
