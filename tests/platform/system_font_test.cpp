/*
 * Checks bitmap surfaces, the fonts drawn with them and the reader for glyph listings. Surfaces
 * work directly on buffers the tests own, so the results are read from the raw bytes as well as
 * through the surface. Expected pixels come from plain loops that map one destination pixel to one
 * source pixel, independent of the word-wise copying under test. Areas outside a copy are filled
 * beforehand, so a stray write shows.
 */
#include "console/byte_order.h"
#include "platform/system_font.h"
#include "tools/system_font_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 1-bit surface over words of its own, filled with a pattern.
struct bw1_buffer
{
  // bytes is declared before surface and so is filled with its size first; the surface points into
  // it, and the vector must not be resized afterwards. The width has to be a multiple of 8, since
  // a row takes w / 8 bytes.
  bw1_buffer(long w, long h, std::uint32_t seed) : bytes(static_cast<std::size_t>(w / 8 * h)), surface(bytes.data(), w, h, gx_surface::format_bw1, 1)
  {
    for (std::uint8_t& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  bool bit(long x, long y) const { return bit_of(bytes, surface.get_width(), x, y); }
  // Static so that it also reads a saved copy of the bytes. The leftmost pixel is the top bit: x =
  // 10 is in the row's second byte under the mask 0x20.
  static bool bit_of(const std::vector<std::uint8_t>& b, long w, long x, long y)
  {
    return b[static_cast<std::size_t>(y * (w / 8) + x / 8)] & (0x80 >> (x % 8));
  }

  std::vector<std::uint8_t> bytes;
  gx_surface surface;
};

TEST(gx_surface_test, one_bit_copies_change_only_their_rectangle_at_any_bit_offsets)
{
  struct copy { long dx, dy, sx, sy, w, h; };
  const copy cases[] = {
    {29, 1, 3, 0, 7, 2},    // source bit 3 to bit 29: the span crosses a destination word
    {32, 0, 0, 2, 32, 1},   // one whole aligned word
    {5, 2, 40, 1, 90, 3},   // many words, both edges inside words
    {0, 0, 31, 0, 1, 1},    // a single bit
    {-4, -1, 10, 0, 20, 3}, // clipped at the destination's left and top
    {120, 3, 0, 0, 64, 4},  // clipped at the destination's right and bottom
    {7, 0, 100, 3, 60, 9},  // clipped at the source's right and bottom
  };
  for (const copy& c : cases) {
    const bw1_buffer src(128, 4, 7);
    bw1_buffer dst(128, 5, 99);
    const std::vector<std::uint8_t> before = dst.bytes;
    dst.surface.copy_to_this(c.dx, c.dy, src.surface, c.sx, c.sy, c.w, c.h);
    for (long y = 0; y < 5; ++y)
      for (long x = 0; x < 128; ++x) {
        // The source pixel that belongs at (x, y). Clipping at the left or top has to move the
        // source along: for the copy to (-4, -1) from (10, 0), destination pixel (0, 0) takes
        // source pixel (14, 1).
        const long u = x - c.dx + c.sx, v = y - c.dy + c.sy;
        const bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h && u >= 0 && u < 128 &&
                            v >= 0 && v < 4;
        // Every pixel of the destination is compared, so a copy that spoils neighbouring bits in a
        // word it only partly covers fails here.
        ASSERT_EQ(dst.bit(x, y), inside ? src.bit(u, v) : bw1_buffer::bit_of(before, 128, x, y))
            << "copy to " << c.dx << "," << c.dy << " at pixel " << x << "," << y;
      }
  }
}

TEST(gx_surface_test, an_aligned_copy_of_thirty_two_bits_writes_one_whole_word)
{
  std::uint8_t src_bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  std::uint8_t dst_bytes[12] = {};
  gx_surface src(src_bytes, 64, 1, gx_surface::format_bw1, 1);
  gx_surface dst(dst_bytes, 96, 1, gx_surface::format_bw1, 1);
  // Source bits 32 to 63 are bytes 4 to 7. Comparing bytes shows that they keep their order
  // whatever the byte order of the host.
  dst.copy_to_this(32, 0, src, 32, 0, 32, 1);
  const std::uint8_t expected[12] = {0, 0, 0, 0, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(dst_bytes, expected, sizeof expected), 0);
}

TEST(gx_surface_test, fill_sets_width_times_height_times_depth_bytes)
{
  std::uint8_t bytes[20] = {};
  gx_surface small(bytes, 64, 2, gx_surface::format_bw1, 1);
  small.fill();
  // 64 x 2 pixels of one bit are 16 bytes; the last four stay 0 to show a fill that runs too far.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(bytes[i], i < 16 ? 0xFF : 0) << i;
  gx_surface none(nullptr, 64, 2, gx_surface::format_bw1, 1);
  // A surface without pixels has a size but no memory, so fill() must return without writing.
  none.fill();
}

TEST(gx_surface_test, bmp_images_of_either_header_order_turn_top_down_once)
{
  // The diagonal tells the rows apart and so shows their order, while column 40 gives every row a
  // bit beyond its first word.
  const auto diagonal = [](int x, int y) { return x == y || x == 40; };
  for (bool big_endian : {false, true}) {
    std::vector<std::uint8_t> image = write_bw1_bmp(64, 3, diagonal, big_endian);
    // 14 bytes of file header, 40 of info header and two palette entries of 4 bytes.
    const std::size_t pixel_offset = 62;
    gx_surface first(image.data(), image.size());
    ASSERT_EQ(first.get_width(), 64);
    ASSERT_EQ(first.get_height(), 3);
    EXPECT_EQ(first.get_bits_per_pixel(), 1);
    // The image is converted in place and the surface points into it, so the caller's buffer is
    // changed and has to outlive the surface.
    EXPECT_EQ(first.get_pixels(), image.data() + pixel_offset);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 64; ++x)
        EXPECT_EQ(first.get_bit(x, y), diagonal(x, y)) << x << "," << y;
    // The header now reads big-endian under the converted mark; a second surface takes it as it is.
    EXPECT_EQ(image[0], 'Z');
    EXPECT_EQ(be_u32(image.data() + 18), 64u);
    EXPECT_EQ(be_u32(image.data() + 10), pixel_offset);
    // Turning the rows a second time would put row 0 at the bottom, and then (0, 2) would be set
    // and (0, 0) clear.
    gx_surface again(image.data(), image.size());
    EXPECT_TRUE(again.get_bit(0, 0));
    EXPECT_TRUE(again.get_bit(2, 2));
    EXPECT_FALSE(again.get_bit(0, 2));
  }
}

TEST(gx_surface_test, a_bmp_whose_header_does_not_fit_its_image_gives_an_empty_surface)
{
  const std::vector<std::uint8_t> good = write_bw1_bmp(64, 4, [](int, int) { return true; });
  struct damage { const char* what; std::size_t at; std::uint32_t value; std::size_t size; };
  const damage cases[] = {
    {"not a BMP", 0, 0x5858, 2},
    {"pixels past the end", 10, static_cast<std::uint32_t>(good.size()) + 1, 4},
    {"more rows than the data", 22, 5, 4},
    {"a row wider than the row buffer", 18, 20512, 4},
    {"no width", 18, 0, 4},
    {"no height", 22, 0, 4},
    {"a negative height", 22, 0xFFFFFFFF, 4},
    {"no bits per pixel", 28, 0, 2},
    {"forty bits per pixel", 28, 40, 2},
  };
  for (const damage& d : cases) {
    std::vector<std::uint8_t> image = good;
    // Writes the value low byte first, the order of a plain BMP: 40 at offset 28 becomes the bytes
    // 40, 0.
    for (std::size_t i = 0; i < d.size; ++i)
      image[d.at + i] = static_cast<std::uint8_t>(d.value >> (8 * i));
    if (d.at == 0)
      image[0] = image[1] = 'X';
    const std::vector<std::uint8_t> before = image;
    gx_surface s(image.data(), image.size());
    EXPECT_EQ(s.get_pixels(), nullptr) << d.what;
    EXPECT_EQ(s.get_width(), 0) << d.what;
    // Since conversion works in place, all checks have to come before the first change.
    EXPECT_EQ(image, before) << d.what << ": a refused image is left as it was";
  }
  std::vector<std::uint8_t> cut = good;
  EXPECT_EQ(gx_surface(cut.data(), 20).get_pixels(), nullptr) << "shorter than its header";
  EXPECT_EQ(gx_surface(cut.data(), cut.size() - 1).get_pixels(), nullptr) << "its last row cut";
}

// YUV units of a row, luma and chroma bytes interleaved.
std::vector<int> yuv_row(const std::vector<std::uint8_t>& frame, long row, long units, long width)
{
  std::vector<int> out;
  for (long x = 0; x < units; ++x) {
    // In a frame 8 units wide, unit 5 of row 1 has its luma at byte 26 and its chroma at byte 27.
    out.push_back(frame[static_cast<std::size_t>(2 * (row * width + x))]);
    out.push_back(frame[static_cast<std::size_t>(2 * (row * width + x) + 1)]);
  }
  return out;
}

TEST(gx_surface_test, one_bit_pixels_reach_the_frame_buffer_as_filtered_yuv)
{
  // Clear, clear, black, black from source bit 30: the span crosses a word.
  std::uint8_t src_bytes[8] = {0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF};
  // A 0 bit is the clear pixel and a 1 bit the black one.
  gx_surface src(src_bytes, 64, 1, gx_surface::format_bw1, 1);
  constexpr long width = 8;
  std::vector<std::uint8_t> frame(2 * width * 2, 0xAA);
  gx_surface fb(frame.data(), width, 2, gx_surface::format_yuv16, 16);

  // The chroma values fit weights of 1, 2, 1 over 4. Unit 2 takes Cb about the first black pixel,
  // (160 + 2 * 128 + 128) / 4 = 136, and unit 3 takes Cr about the same pixel, (169 + 2 * 128 +
  // 128) / 4 = 138 with the fraction dropped.
  fb.copy_to_this(0, 0, src, 30, 0, 4, 1);
  // Clear is (127, 15, 127): Y 68, Cb 160, Cr 169; black Y 16, Cb and Cr 128. Even units
  // carry Cb filtered about the pixel, odd ones Cr about the pixel before.
  EXPECT_EQ(yuv_row(frame, 0, 5, width), (std::vector<int>{68, 160, 68, 169, 16, 136, 16, 138, 0xAA, 0xAA}));
  EXPECT_EQ(yuv_row(frame, 1, 8, width), std::vector<int>(16, 0xAA));

  // At an odd position the first unit carries Cr; the row's ends stand in for neighbours.
  fb.copy_to_this(5, 1, src, 31, 0, 3, 1);
  // Whether a unit carries Cb or Cr depends on its column in the frame, not on its place in the
  // copy. Column 5 is odd and has no pixel before it in the span, so the clear pixel itself gives
  // 169.
  EXPECT_EQ(yuv_row(frame, 1, 8, width),
            (std::vector<int>{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 68, 169, 16, 136, 16, 138}));
}

TEST(gx_surface_test, a_yuv_copy_is_cut_at_the_row_buffer_and_the_frame)
{
  std::vector<std::uint8_t> src_bytes(1024 / 8, 0x00);
  gx_surface src(src_bytes.data(), 1024, 1, gx_surface::format_bw1, 1);
  constexpr long width = 700;
  std::vector<std::uint8_t> frame(2 * width, 0);
  gx_surface fb(frame.data(), width, 1, gx_surface::format_yuv16, 16);
  fb.copy_to_this(0, 0, src, 0, 0, 1024, 1);
  EXPECT_EQ(frame[2 * 639], 68);
  EXPECT_EQ(frame[2 * 640], 0) << "640 pixels a row at most";
  // Asks for 64 pixels and five rows, but only columns 690 to 699 of a single row exist. The frame
  // vector ends right there, so a missing cut would write past it.
  fb.copy_to_this(690, 0, src, 0, 0, 64, 5);
  EXPECT_EQ(frame[2 * 699], 68);
}

// A font of three glyphs in a 64 x 8 bitmap: 'a' 3 x 4 at (2, 0), 'b' 5 x 8 at (29, 0),
// '\xE9' 1 x 2 at (60, 6).
struct small_font
{
  small_font()
  {
    // An entry is four big-endian 16-bit values in 8 bytes, found by character code: 'a' is 97, so
    // its entry starts at byte 776.
    const auto put = [&](unsigned char c, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
      const std::uint16_t v[4] = {x, y, w, h};
      for (int i = 0; i < 4; ++i)
        put_be_u16(table + 8 * c + 2 * i, v[i]);
    };
    put('a', 2, 0, 3, 4);
    put('b', 29, 0, 5, 8);
    // A code above 127 has to index the table as 233 and not as a negative char.
    put(0xE9, 60, 6, 1, 2);
    image = write_bw1_bmp(64, 8, [](int x, int y) { return (x + y) % 3 != 0; });
  }
  // Entries left at zero belong to characters without a glyph, which measure as nothing.
  std::uint8_t table[gx_font::glyph_table_size] = {};
  std::vector<std::uint8_t> image;
};

TEST(gx_font_test, a_line_measures_to_its_break_and_its_height_takes_every_line)
{
  small_font f;
  const gx_font font(f.table, f.image.data(), f.image.size());
  // 3 + 3 + 5. The next two strings stop at the line break, once for \n and once for \r.
  EXPECT_EQ(font.get_string_width("aab"), 11);
  EXPECT_EQ(font.get_string_width("a\nbbbb"), 3);
  EXPECT_EQ(font.get_string_width("ab\rb"), 8);
  // The height is that of the tallest glyph in the whole string, not the sum of the lines, which
  // would be 12.
  EXPECT_EQ(font.get_string_height("a\nb"), 8);
  EXPECT_EQ(font.get_string_height("a\xE9"), 4);
  EXPECT_EQ(font.get_string_width("zz"), 0) << "characters without a glyph";
}

TEST(gx_font_test, text_draws_glyph_after_glyph_into_one_bit_and_yuv_surfaces)
{
  small_font f;
  const gx_font font(f.table, f.image.data(), f.image.size());
  const gx_surface& glyphs = font.get_bitmap();
  bw1_buffer dst(64, 10, 5);
  const std::vector<std::uint8_t> before = dst.bytes;
  // 'a' covers columns 30 to 32 and 'b' columns 33 to 37, so the text crosses a word at 32.
  // Drawing ends at the line break; the second 'a' must not appear anywhere, which the loop checks
  // over the whole surface.
  font.print(dst.surface, 30, 1, "ab\na");
  for (long y = 0; y < 10; ++y)
    for (long x = 0; x < 64; ++x) {
      bool expected = bw1_buffer::bit_of(before, 64, x, y);
      if (x >= 30 && x < 33 && y >= 1 && y < 5)
        expected = glyphs.get_bit(2 + x - 30, y - 1);
      else if (x >= 33 && x < 38 && y >= 1 && y < 9)
        expected = glyphs.get_bit(29 + x - 33, y - 1);
      ASSERT_EQ(dst.bit(x, y), expected) << x << "," << y;
    }

  std::vector<std::uint8_t> frame(2 * 16 * 8, 0xAA);
  gx_surface fb(frame.data(), 16, 8, gx_surface::format_yuv16, 16);
  font.print(fb, 1, 0, "a");
  // Only luma is compared, because chroma also depends on the neighbouring pixels. Columns 0 and 4
  // on either side of the glyph must keep their filler.
  for (long y = 0; y < 4; ++y)
    for (long x = 1; x < 4; ++x)
      EXPECT_EQ(frame[static_cast<std::size_t>(2 * (y * 16 + x))], glyphs.get_bit(2 + x - 1, y) ? 16 : 68);
  EXPECT_EQ(frame[2 * 4], 0xAA);
  EXPECT_EQ(frame[0], 0xAA);
}

TEST(gx_font_test, the_built_in_font_holds_our_printable_glyphs)
{
  const gx_font font(system_font_glyph_table, system_font_bmp, system_font_bmp_size);
  EXPECT_EQ(font.get_bitmap().get_width(), 512);
  EXPECT_EQ(font.get_bitmap().get_height(), 384);
  // The two spaces count as well, so the space needs a glyph with the full advance although it has
  // no ink.
  EXPECT_EQ(font.get_string_width("Disc cover open"), 15 * font_advance);
  EXPECT_EQ(font.get_string_height("Wrong disc"), font_line_height);
  EXPECT_EQ(font.get_string_width("\x01\x7F\x80"), 0);
  // The glyph of 'H' has ink in its rectangle; the space glyph is all paper.
  long ink = 0;
  for (long y = 0; y < font_line_height; ++y)
    for (long x = 0; x < font_advance; ++x) {
      // Cells stand 32 to a row in order of character code: 'H' is 72, so it is in column 8 of row
      // 2. Ink is a 0 bit here, hence the negation.
      ink += !font.get_bitmap().get_bit(('H' % 32) * font_cell_width + x, ('H' / 32) * font_cell_height + y);
      EXPECT_TRUE(font.get_bitmap().get_bit((' ' % 32) * font_cell_width + x, (' ' / 32) * font_cell_height + y));
    }
  EXPECT_EQ(ink, 4 * (6 * 2 + 5)) << "two sides of six rows and the bar, drawn twice their size";
}

TEST(font_writer_test, the_glyph_listing_is_refused_by_line)
{
  struct bad { const char* text; const char* message; };
  const bad cases[] = {
    {"glyph A\n#####\n", "line 1: the glyph has 1 rows, not 9"},
    {"glyph AB\n", "line 1: \"AB\" is neither one character nor \"space\""},
    {"glyph A\n#..x#\n", "line 2: a glyph row is 5 of '#' and '.', and a glyph has 9"},
    {"#####\n", "line 1: a glyph row outside a glyph"},
    {"glyph A\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n\nglyph A\n", "line 12: the character \"A\" has a glyph already"},
  };
  for (const bad& b : cases) {
    std::vector<font_glyph> glyphs;
    std::string error;
    EXPECT_FALSE(read_font_glyphs(b.text, glyphs, error)) << b.text;
    EXPECT_EQ(error, b.message);
  }
}

}
