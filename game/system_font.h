#pragma once

#include <cstddef>
#include <cstdint>

// A pixel rectangle in memory: one bit a pixel (black and white, a set bit black, the
// leftmost pixel in the top bit of each byte, rows of width / 8 bytes) or the video frame
// buffer's 16-bit YUV pixels (luma in the first byte, chroma in the second).
class gx_surface
{
public:
  enum pixel_format { format_bw1 = 0, format_yuv16 = 2 };

  // A surface over a one-bit BMP image of `bytes` bytes, its rows flipped in place to run
  // top down. An image that is not such a BMP, or whose pixels do not lie inside it, gives
  // an empty surface.
  gx_surface(void* bmp, std::size_t bytes);
  // A surface over the caller's pixels; the caller keeps them.
  gx_surface(void* pixels, long width, long height, pixel_format format, long bits_per_pixel);
  gx_surface(const gx_surface&) = delete;
  gx_surface& operator=(const gx_surface&) = delete;

  // Copies a rectangle of a one-bit source here, converting to YUV when this surface has
  // 16 bits a pixel; the rectangle is clipped to both surfaces, other depths copy nothing.
  void copy_to_this(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long width, long height);
  // Every byte 0xFF: a one-bit surface turns black.
  void fill();

  long get_width() const { return width; }
  long get_height() const { return height; }
  long get_bits_per_pixel() const { return bits_per_pixel; }
  bool get_bit(long x, long y) const;

private:
  void copy_bw1_2_bw1(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long w, long h);
  void copy_bw1_2_yuv(long dst_x, long dst_y, const gx_surface& src, long src_x, long src_y, long w, long h);
  std::size_t row_bytes() const;

  std::uint8_t* pixels = nullptr;
  long width = 0;
  long height = 0;
  pixel_format format = format_bw1;
  long bits_per_pixel = 1;
};

// A one-bit bitmap font: a glyph table of 256 big-endian {x, y, width, height} records
// (2,048 bytes, indexed by the character's byte) over the glyphs of a one-bit BMP.
class gx_font
{
public:
  static constexpr std::size_t glyph_table_size = 2048;

  gx_font(const void* glyph_table, void* bmp, std::size_t bmp_bytes);
  gx_font(const gx_font&) = delete;
  gx_font& operator=(const gx_font&) = delete;

  // Draws a line (up to the end of the text or of the line) with its top left at (x, y).
  void print(gx_surface& dst, long x, long y, const char* text) const;
  // The line's width; the tallest glyph of the whole text.
  long get_string_width(const char* text) const;
  long get_string_height(const char* text) const;

private:
  struct glyph {
    std::uint16_t x, y, width, height;
  };
  glyph glyphs[256] = {};
  gx_surface bitmap;
};
