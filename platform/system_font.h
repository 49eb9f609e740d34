#pragma once

#include <cstddef>
#include <cstdint>

// A pixel rectangle in memory for system messages drawn without the graphics library:
// one bit a pixel (black and white, a set bit black; the leftmost pixel in the top bit of
// each big-endian 32-bit word, rows of width / 32 words) or the frame buffer's 16-bit YUV
// 4:2:2 units (big-endian: luma in the first byte, chroma in the second). The surface
// never owns its pixels.
class gx_surface
{
public:
  enum pixel_format { format_bw1 = 0, format_yuv16 = 2 };
  // The row buffer shared by every surface: one BMP row, or 640 four-byte pixels of a
  // YUV copy. Two copies or BMP constructions must not run at once.
  static constexpr std::size_t row_buffer_size = 2560;
  static constexpr long max_yuv_row = 640;

  // A surface over a BMP image of `bytes` bytes, its header made big-endian and its rows
  // put top down in place; the mark 'Z','M' then says so, and an image bearing it is taken
  // as it stands. An image that is not a BMP, or whose header does not fit it or the row
  // buffer, gives an empty surface.
  gx_surface(void* bmp, std::size_t bytes);
  gx_surface(void* pixels, long width, long height, pixel_format format, long bits_per_pixel);
  gx_surface(const gx_surface&) = delete;
  gx_surface& operator=(const gx_surface&) = delete;

  // Copies a rectangle of a 1-bit source here (1-bit or YUV; other depths copy nothing),
  // clipped to both surfaces and, into YUV, to 640 pixels a row.
  void copy_to_this(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long width, long height);
  void copy_bw1_2_bw1(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long width, long height);
  void copy_bw1_2_yuv(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long width, long height);
  // Every byte of the pixels 0xFF: width x height x bits per pixel / 8 bytes.
  void fill();

  const std::uint8_t* get_pixels() const { return pixels; }
  long get_width() const { return width; }
  long get_height() const { return height; }
  pixel_format get_format() const { return format; }
  long get_bits_per_pixel() const { return bits_per_pixel; }
  // A 1-bit pixel; false outside the surface.
  bool get_bit(long x, long y) const;

private:
  // The pixels a 1-bit row reaches: its whole words.
  long bw1_width() const { return width / 32 * 32; }
  std::size_t row_bytes() const;

  std::uint8_t* pixels = nullptr;
  long width = 0;
  long height = 0;
  pixel_format format = format_bw1;
  long bits_per_pixel = 0;
};

// A 1-bit bitmap font: 256 glyph rectangles {x, y, width, height} (big-endian 16-bit
// values, 2,048 bytes, by the character's byte) in the bitmap of a 1-bit BMP.
class gx_font
{
public:
  static constexpr std::size_t glyph_table_size = 2048;

  // Copies the table; the BMP is converted in place (see gx_surface).
  gx_font(const void* glyph_table, void* bmp, std::size_t bmp_bytes);
  gx_font(const gx_font&) = delete;
  gx_font& operator=(const gx_font&) = delete;

  // Draws the text up to its end or its first line break, glyph after glyph from (x, y),
  // into a 1-bit or YUV surface.
  void print(gx_surface& dst, long x, long y, const char* text) const;
  // The width of the first line; the tallest glyph of the whole text.
  long get_string_width(const char* text) const;
  long get_string_height(const char* text) const;

  const gx_surface& get_bitmap() const { return bitmap; }

private:
  struct glyph
  {
    std::uint16_t x, y, width, height;
  };
  glyph glyphs[256] = {};
  gx_surface bitmap;
};

// The built-in system font, made at build time by tools/system_font_writer from our own
// glyphs: the BMP is converted in place by the first font made over it.
extern const unsigned char system_font_glyph_table[gx_font::glyph_table_size];
extern unsigned char system_font_bmp[];
extern const std::size_t system_font_bmp_size;
