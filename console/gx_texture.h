#pragma once

#include <cstddef>
#include <cstdint>

// Texture formats of the graphics processor and their memory layouts. Texels lie in
// tiles of 32 bytes (64 for RGBA8); tiles follow each other along a row of the picture,
// then come the next rows of tiles; a texture padded up to whole tiles. The levels of a
// mipmapped texture follow each other, each half the size of the one before (at least one
// texel). Multi-byte values are big-endian. The texture writer in tools/ uses these same
// rules, so codes and layouts are fixed here.
namespace console::gx {

struct color
{
  std::uint8_t r, g, b, a;
  bool operator==(const color&) const = default;
};

// A colour handed over as one 32-bit value, red in the most significant byte.
constexpr color from_rgba(std::uint32_t rgba)
{
  return {static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
          static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)};
}

enum texture_format : std::uint8_t {
  // 4-bit intensity that is also the alpha (the built-in font); 8x8 tiles, the left texel
  // of a pair in the high nibble.
  tex_i4 = 0,
  // 16-bit 5-6-5 colour, opaque; 4x4 tiles.
  tex_rgb565 = 4,
  // 4x4 tiles of 64 bytes: the 16 alpha-red pairs, then the 16 green-blue pairs.
  tex_rgba8 = 6,
  // Palette indices: 4 bits (8x8 tiles, as tex_i4), 8 bits (8x4 tiles), 14 bits in the
  // low bits of a 16-bit word (4x4 tiles).
  tex_c4 = 8,
  tex_c8 = 9,
  tex_c14x2 = 10,
  // Compressed: 8x8 tiles of four 4x4 blocks (top left, top right, bottom left, bottom
  // right). A block is two 5-6-5 colours c0 and c1, then a byte per row of 2-bit codes,
  // the left texel in the top bits: code 0 is c0, 1 is c1; when c0 > c1, 2 and 3 are
  // (2 c0 + c1) / 3 and (c0 + 2 c1) / 3, otherwise 2 is (c0 + c1) / 2 and 3 transparent
  // black.
  tex_cmpr = 14,
  // 8-bit alpha, written by texture copies only; 8x4 tiles.
  copy_a8 = 0x27,
};

enum palette_format : std::uint8_t {
  pal_ia8 = 0,     // alpha byte, then intensity byte
  pal_rgb565 = 1,  // opaque 5-6-5
  pal_rgb5a3 = 2,  // top bit set: opaque 5-5-5; clear: 3-bit alpha, then 4-4-4
};

constexpr int max_texture_size = 1024;

// A format the texture units can read.
bool is_texture_format(unsigned format);
bool is_palette_format(unsigned format);
bool uses_palette(unsigned format);
// Entries a palette of that texture format holds: 16, 256 or 1024; 0 without palette.
int palette_entries(unsigned format);
int bits_per_texel(unsigned format);
int tile_width(unsigned format);
int tile_height(unsigned format);

// Bytes of one level, and of a texture of that many levels beyond the first.
std::size_t level_size(int width, int height, unsigned format);
std::size_t texture_size(int width, int height, unsigned format, int extra_levels);
constexpr int level_extent(int size, int level) { return size >> level > 0 ? size >> level : 1; }

// Where texel (x, y) of a level of that width lies: the byte holding it (for RGBA8 its
// alpha-red pair; the green-blue pair is 32 bytes on). Not for tex_cmpr.
std::size_t texel_offset(unsigned format, int width, int x, int y);
// Where the 4x4 block with top-left texel (x, y) of a compressed level lies.
std::size_t block_offset(int width, int x, int y);

// The colour a 16-bit palette entry stands for.
color palette_color(std::uint16_t entry, unsigned palette_format);
// The colour of a 5-6-5 value, each part widened to 8 bits.
color rgb565_color(std::uint16_t v);
std::uint16_t rgb565_value(color c);

// Decodes one level into width x height colours, row by row. An index past the palette's
// entries reads as transparent black.
void decode_level(const unsigned char* data, int width, int height, unsigned format, const unsigned char* palette,
                  int palette_count, unsigned palette_format, color* out);
// Encodes width x height colours into one level of a direct format: tex_i4 (from red),
// tex_rgb565, tex_rgba8 or copy_a8 (from alpha).
void encode_level(const color* in, int width, int height, unsigned format, unsigned char* data);

}
