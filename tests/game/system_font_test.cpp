#include "game/system_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A one-bit BMP as a file stores it: little-endian header, bottom row first.
std::vector<std::uint8_t> bmp(int width, int height, const std::vector<std::uint8_t>& top_down_rows)
{
  const std::size_t row = static_cast<std::size_t>(width) / 8;
  std::vector<std::uint8_t> image(62 + row * static_cast<std::size_t>(height), 0);
  image[0] = 'B';
  image[1] = 'M';
  image[10] = 62;
  image[18] = static_cast<std::uint8_t>(width);
  image[19] = static_cast<std::uint8_t>(width >> 8);
  image[22] = static_cast<std::uint8_t>(height);
  image[28] = 1;
  for (int y = 0; y < height; ++y)
    std::memcpy(&image[62 + row * static_cast<std::size_t>(height - 1 - y)], &top_down_rows[row * static_cast<std::size_t>(y)], row);
  return image;
}

}  // namespace

TEST(gx_surface_test, a_bmp_turns_top_down_and_a_bad_one_gives_nothing)
{
  std::vector<std::uint8_t> rows(4 * 3, 0);
  rows[0] = 0x80;  // top left
  rows[4 * 2 + 3] = 0x01;  // bottom right
  std::vector<std::uint8_t> image = bmp(32, 3, rows);
  gx_surface s(image.data(), image.size());
  EXPECT_EQ(s.get_width(), 32);
  EXPECT_EQ(s.get_height(), 3);
  EXPECT_TRUE(s.get_bit(0, 0));
  EXPECT_TRUE(s.get_bit(31, 2));
  EXPECT_FALSE(s.get_bit(31, 0));

  std::vector<std::uint8_t> cut = bmp(32, 3, rows);
  cut.resize(cut.size() - 1);  // the last row runs past the image
  std::vector<std::uint8_t> narrow = bmp(32, 3, rows);
  narrow[18] = 20;  // not whole words a row
  std::vector<std::uint8_t> other = bmp(32, 3, rows);
  other[0] = 'X';
  for (std::vector<std::uint8_t>* bad : {&cut, &narrow, &other}) {
    gx_surface empty(bad->data(), bad->size());
    EXPECT_EQ(empty.get_width(), 0);
  }
}

TEST(gx_surface_test, one_bit_copies_keep_the_bits_around_them_and_clip)
{
  std::array<std::uint8_t, 8> source_bits{};
  std::array<std::uint8_t, 8> target_bits{};
  gx_surface source(source_bits.data(), 64, 1, gx_surface::format_bw1, 1);
  gx_surface target(target_bits.data(), 64, 1, gx_surface::format_bw1, 1);
  source.fill();
  EXPECT_EQ(source_bits, (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  source_bits[0] = 0xEF;  // bit 3 clear
  target.copy_to_this(29, 0, source, 3, 0, 6, 1);  // across a word's end
  for (int x = 0; x < 64; ++x)
    EXPECT_EQ(target.get_bit(x, 0), x >= 30 && x < 35) << x;
  target.copy_to_this(60, 0, source, 0, 0, 32, 1);  // clipped at the right
  EXPECT_TRUE(target.get_bit(62, 0));
  EXPECT_FALSE(target.get_bit(63, 0));  // source bit 3
  target.copy_to_this(-10, -5, source, 0, 0, 64, 1);  // nothing left
  EXPECT_FALSE(target.get_bit(0, 0));
}

TEST(gx_surface_test, a_one_bit_copy_into_the_frame_buffer_gives_yuv_pixels)
{
  std::array<std::uint8_t, 4> bits{0xF0, 0, 0, 0};  // four set (black), then clear
  gx_surface source(bits.data(), 32, 1, gx_surface::format_bw1, 1);
  std::array<std::uint8_t, 2 * 8> xfb{};
  gx_surface screen(xfb.data(), 8, 1, gx_surface::format_yuv16, 16);
  screen.copy_to_this(0, 0, source, 0, 0, 8, 1);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(xfb[2 * x], 16) << x;
  for (int x = 4; x < 8; ++x)
    EXPECT_EQ(xfb[2 * x], 68) << x;
  EXPECT_EQ(xfb[1], 128);  // chroma of black
  EXPECT_EQ(xfb[2 * 6 + 1], 160);  // blue difference of the clear colour, even position
  EXPECT_EQ(xfb[2 * 7 + 1], 169);  // red difference, odd position
  EXPECT_EQ(xfb[2 * 4 + 1], static_cast<int>(0.25 * 128 + 0.5 * 160 + 0.25 * 160));  // filtered across the edge
}

TEST(gx_font_test, text_is_measured_per_line_and_drawn_glyph_by_glyph)
{
  // Glyph 'A' is the left 8 by 2 of the bitmap, 'B' the next 4 by 3.
  std::array<std::uint8_t, gx_font::glyph_table_size> table{};
  const auto put = [&](unsigned char c, int x, int w, int h) {
    table[8 * c + 1] = static_cast<std::uint8_t>(x);
    table[8 * c + 5] = static_cast<std::uint8_t>(w);
    table[8 * c + 7] = static_cast<std::uint8_t>(h);
  };
  put('A', 0, 8, 2);
  put('B', 8, 4, 3);
  std::vector<std::uint8_t> rows(4 * 3, 0);
  rows[0] = 0x81;
  rows[1] = 0x90;
  std::vector<std::uint8_t> image = bmp(32, 3, rows);
  gx_font font(table.data(), image.data(), image.size());
  EXPECT_EQ(font.get_string_width("AB"), 12);
  EXPECT_EQ(font.get_string_width("AB\nBBBB"), 12);
  EXPECT_EQ(font.get_string_height("A\nB"), 3);  // the tallest of all lines
  EXPECT_EQ(font.get_string_height("A"), 2);

  std::array<std::uint8_t, 4 * 4> canvas{};
  gx_surface target(canvas.data(), 32, 4, gx_surface::format_bw1, 1);
  font.print(target, 2, 1, "AB\nA");
  EXPECT_TRUE(target.get_bit(2, 1));
  EXPECT_TRUE(target.get_bit(9, 1));
  EXPECT_TRUE(target.get_bit(10, 1));  // B's first column
  EXPECT_TRUE(target.get_bit(13, 1));
  EXPECT_FALSE(target.get_bit(14, 1));  // the second line is not drawn
  EXPECT_FALSE(target.get_bit(3, 1));
}
