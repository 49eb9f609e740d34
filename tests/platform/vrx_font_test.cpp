/*
 * Checks how fonts are cut into glyphs and how strings become quads, by reading back the drawn
 * frame and comparing it with the built-in font's own image or with fonts of solid cells, which
 * show each glyph's rectangle. Font slots, the current font and its scale are shared by all the
 * tests, so a test releases the slots it filled and chooses its font before adding text. The
 * length of a text is measured by the list memory it uses, without drawing it.
 */
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

// The built-in font's glyph cells, decoded from its image.
struct font_bitmap
{
  font_bitmap() : texels(128 * 128)
  {
    // The texels start after a header of 32 bytes. At four bits each, 128 x 128 of them take 8192
    // bytes, which makes the 8224 checked below.
    gx::decode_level(vrxFont8x12Image + 32, 128, 128, gx::tex_i4, nullptr, 0, 0, texels.data());
  }
  bool set(int code, int x, int y) const
  {
    // Cells are 9 x 13 texels, 14 to a row, starting at code 32; smaller codes have none. 'A' is
    // 65, so cell 33, in row 2 and column 5, with its corner at (45, 26).
    const int cell = code - 32;
    return texels[static_cast<std::size_t>(cell / 14 * 13 + y) * 128 + cell % 14 * 9 + x].a > 128;
  }
  std::vector<gx::color> texels;
};

class vrx_font_test : public gfx_fixture
{
protected:
  // Whether the drawn glyph at (x0, y0), scaled, matches the font's cell for the code.
  static bool glyph_at(const font_bitmap& font, int code, int x0, int y0, int sx, int sy)
  {
    // Dividing by the scale leads each pixel back to its texel. A lit pixel where the cell is
    // blank fails as much as a dark one where it is set, so the text must be bright on a dark
    // frame.
    for (int y = 0; y < 12 * sy; ++y)
      for (int x = 0; x < 8 * sx; ++x)
        if ((pixel(x0 + x, y0 + y).r > 100) != font.set(code, x / sx, y / sy))
          return false;
    return true;
  }
};

}

TEST_F(vrx_font_test, the_built_in_font_is_font_zero_and_its_own_image)
{
  EXPECT_EQ(sizeof vrxFont8x12Image, 8224u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(vrxFont8x12Image), 4), "GCNT");
  ASSERT_TRUE(vrxFonts[0].loaded);
  EXPECT_STREQ(vrxFonts[0].name.c_str(), "font8x12");
  EXPECT_TRUE(vrxFonts[0].texture->Flags & vrxTexPermanent);
  // Every printable code has a glyph of its own.
  const font_bitmap font;
  // The space, 32, is left out. The inner loops stop at the first texel that differs.
  for (int a = 33; a < 128; ++a)
    for (int b = a + 1; b < 128; ++b) {
      bool same = true;
      for (int y = 0; y < 12 && same; ++y)
        for (int x = 0; x < 8 && same; ++x)
          same = font.set(a, x, y) == font.set(b, x, y);
      EXPECT_FALSE(same) << a << " and " << b;
    }
}

TEST_F(vrx_font_test, glyphs_are_cut_from_the_grid_of_the_texture)
{
  disc.write("big.gct", write_texture(solid_image(128, 128, {255, 255, 255, 255}), {3, gx::tex_i4, 0, 0}));
  disc.write("cell.gct", write_texture(solid_image(9, 13, {255, 255, 255, 255}), {3, gx::tex_i4, 0, 0}));
  disc.write("tiny.gct", write_texture(solid_image(8, 12, {255, 255, 255, 255}), {3, gx::tex_i4, 0, 0}));
  vrxLoadFontA("big", 2);
  const vrxFont& big = vrxFonts[2];
  ASSERT_TRUE(big.loaded);
  // A glyph holds left, top, right and bottom. Code 45 is cell 13, the last of its row at 13 * 9 =
  // 117, and 46 opens the next row at y 13. Code 127 is cell 95, in row 6 and column 11, so it
  // starts at (99, 78) and ends 12 lower.
  EXPECT_EQ(big.glyphs[45][0], 117.0f);
  EXPECT_EQ(big.glyphs[46][0], 0.0f);
  EXPECT_EQ(big.glyphs[46][1], 13.0f);
  EXPECT_EQ(big.glyphs[127][0], 99.0f);
  EXPECT_EQ(big.glyphs[127][1], 78.0f);
  EXPECT_EQ(big.glyphs[127][3], 90.0f);
  vrxLoadFontA("cell", 3);
  // A 9 x 13 texture holds exactly one cell, so code 33 keeps a zero rectangle. An 8 x 12 one
  // could hold a glyph's pixels but not its whole cell, so it has no glyph at all.
  EXPECT_EQ(vrxFonts[3].glyphs[32][2], 8.0f);
  EXPECT_EQ(vrxFonts[3].glyphs[33][2], 0.0f);
  vrxLoadFontA("tiny", 4);
  EXPECT_EQ(vrxFonts[4].glyphs[32][2], 0.0f);
  // A loaded slot keeps its font; a missing texture leaves the slot empty.
  vrxLoadFontA("cell", 2);
  EXPECT_STREQ(vrxFonts[2].name.c_str(), "big");
  testing::internal::CaptureStderr();
  vrxLoadFontA("nofont", 5);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("vrxLoadFont: Failed to load texture nofont."),
            std::string::npos);
  EXPECT_FALSE(vrxFonts[5].loaded);
  // A slot left loaded would refuse the font another test loads into it, as slot 2 does above.
  for (unsigned slot : {2u, 3u, 4u})
    vrxReleaseFont(slot);
}

TEST_F(vrx_font_test, text_is_placed_glyph_by_glyph_and_scaled)
{
  const font_bitmap font;
  vrxSetFont(0);
  vrxSetFontColor(0xFFFFFFFF);
  vrxListAddString(10, 20, "%s", "Ag");
  // A font of solid cells shows each glyph's rectangle: at 2 x 2, 16 x 24 pixels, 17 apart.
  disc.write("solid.gct", write_texture(solid_image(128, 128, {255, 255, 255, 255}), {3, gx::tex_i4, 0, 0}));
  vrxLoadFontA("solid", 2);
  vrxSetFont(2);
  vrxSetFontScale(2, 2);
  vrxListAddString(100, 100, "AB");
  // The scale goes back to 1 before anything is drawn, yet "AB" comes out doubled: it is taken
  // when the string is added.
  vrxSetFontScale(1, 1);
  draw();
  EXPECT_TRUE(glyph_at(font, 'A', 10, 20, 1, 1));
  EXPECT_TRUE(glyph_at(font, 'g', 19, 20, 1, 1));
  auto lit = [](int x, int y) { return pixel(x, y).r == 255; };
  EXPECT_TRUE(lit(100, 100) && lit(115, 100) && lit(100, 123) && lit(115, 123));
  EXPECT_FALSE(lit(99, 100) || lit(100, 99) || lit(100, 124) || lit(116, 110));
  // The gap of one pixel is not scaled: the first glyph covers 100 to 115, the second 117 to 132.
  EXPECT_TRUE(lit(117, 100) && lit(132, 123));
  EXPECT_FALSE(lit(133, 110));
  vrxReleaseFont(2);
}

TEST_F(vrx_font_test, codes_without_a_glyph_advance_one_pixel_and_newlines_start_a_line)
{
  const font_bitmap font;
  vrxSetFont(0);
  // The literal is split because a hex escape takes in every hex digit after it, and B is one. 'A'
  // advances 9 and the code without a glyph 1, so 'B' stands at 10.
  vrxListAddString(0, 0, "A\x01" "B");
  vrxListAddString(0, 40, "A\xC8" "B");
  vrxListAddString(0, 80, "A B\nC");
  draw();
  EXPECT_TRUE(glyph_at(font, 'B', 10, 0, 1, 1));
  EXPECT_TRUE(glyph_at(font, 'B', 10, 40, 1, 1));
  // A space has a cell and advances 9 like a letter, which puts 'B' at 18. The new line starts 13
  // lower, at 93.
  EXPECT_TRUE(glyph_at(font, 'B', 18, 80, 1, 1));
  EXPECT_TRUE(glyph_at(font, 'C', 0, 93, 1, 1));
}

TEST_F(vrx_font_test, a_long_text_is_cut_to_the_work_buffer)
{
  vrxSetFont(0);
  const std::uint32_t before = vrxListFreeBytes();
  vrxListAddString(0, 0, "A");
  // The list memory one glyph takes. Dividing by it below gives the number of glyphs added: 511 of
  // the 600.
  const std::uint32_t one = before - vrxListFreeBytes();
  const std::string text(600, 'A');
  const std::uint32_t start = vrxListFreeBytes();
  vrxListAddString(0, 0, "%s", text.c_str());
  EXPECT_EQ((start - vrxListFreeBytes()) / one, 511u);
  // Nothing is drawn from an empty slot.
  vrxSetFont(6);
  const std::uint32_t unchanged = vrxListFreeBytes();
  vrxListAddString(0, 0, "A");
  EXPECT_EQ(vrxListFreeBytes(), unchanged);
}

TEST_F(vrx_font_test, the_rasterizer_prints_in_the_console_font_on_a_480_line_layout)
{
  low_level_console_init();
  EXPECT_TRUE(low_level_console_is_up());
  EXPECT_TRUE(vrxFonts[LOW_LEVEL_CONSOLE_FONT_ID].loaded);
  // The release must come before the solid font is loaded below, since a loaded slot keeps its
  // font.
  low_level_console_release();
  EXPECT_FALSE(low_level_console_is_up());
  EXPECT_FALSE(vrxFonts[LOW_LEVEL_CONSOLE_FONT_ID].loaded);
  // In a font of solid cells: y 240 of 480 lines is 224 of 448; glyphs 8 x 24.
  disc.write("solid.gct", write_texture(solid_image(128, 128, {255, 255, 255, 255}), {3, gx::tex_i4, 0, 0}));
  vrxLoadFontA("solid", LOW_LEVEL_CONSOLE_FONT_ID);
  vrxListInit();
  hw_rasta rasta;
  // The text holds a percent sign and still gives two glyphs, at 10 to 17 and at 19 to 26, with
  // pixel 18 dark between them.
  rasta.print(stringx("%d"), {10, 240}, color32(255, 255, 255, 255));
  draw();
  auto lit = [](int x, int y) { return pixel(x, y).r == 255; };
  EXPECT_TRUE(lit(10, 224) && lit(17, 247) && lit(19, 224));
  EXPECT_FALSE(lit(10, 223) || lit(10, 248) || lit(18, 230) || lit(28, 230));
  vrxReleaseFont(LOW_LEVEL_CONSOLE_FONT_ID);
}
