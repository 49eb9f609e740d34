// Fonts from the writer's files: loading, sharing, measuring and the quads drawn.
#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "tools/fon_writer.h"
#include "visual/font_mgr.h"
#include "ui/widget.h"
#include "visual/material.h"

#include <gtest/gtest.h>

#include <string>

namespace gx = console::gx;

namespace
{
// A solid glyph 'A' of 10 x 20, a narrow 'i', a space of width 0 and a two-byte glyph.
const char listing[] = "glyph A\n"
                       "##########\n##########\n##########\n##########\n##########\n"
                       "##########\n##########\n##########\n##########\n##########\n"
                       "##########\n##########\n##########\n##########\n##########\n"
                       "##########\n##########\n##########\n##########\n##########\n"
                       "\n"
                       "glyph i\n##\n##\n##\n##\n"
                       "\n"
                       "glyph space\n"
                       "\n"
                       "glyph 0x82A0\n######\n######\n######\n######\n######\n######\n######\n######\n######\n######\n"
                       "######\n######\n######\n######\n######\n######\n######\n######\n######\n######\n"
                       "######\n######\n######\n######\n######\n######\n######\n######\n######\n######\n";

// Fonts are put on a test disc and followed through loading and sharing by the manager, parsing of
// the metrics into a glyph table, and the measuring and drawing that read that table. The fixture
// stores one good font before a test body starts, so tests can acquire it by name. Tests of broken
// metrics write files of their own, and one hands its lines straight to the parser. Measuring
// needs no frame, while the quad test renders one with draw_text and reads its pixels back through
// inked.
class fonts : public gfx_fixture
{
protected:
  fonts() { put_font("interface\\font\\testfont", listing, 0.25f); }

  // Returns void because ASSERT_TRUE needs that. A listing that fails to parse leaves no font on
  // the disc, and a fatal failure raised during construction keeps the test body from running.
  void put_font(const std::string& name, const std::string& text, float descent)
  {
    std::vector<fon_glyph> glyphs;
    std::string why;
    ASSERT_TRUE(read_fon_glyphs(text, glyphs, why)) << why;
    write_font(files.disc, name, glyphs, descent);
  }

  // Declared before the manager, so the disc is set up first and is still there while the manager
  // is destroyed.
  disc_fixture files{false, "[.FON]\n\\\n"};
  font_mgr manager;
};

TEST_F(fonts, a_font_is_shared_by_exact_name_and_goes_with_its_last_holder)
{
  font* a = manager.acquire_font(stringx("interface\\font\\testfont"));
  font* b = manager.acquire_font(stringx("interface\\font\\testfont"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref_count, 2);
  EXPECT_EQ(a->numglyphs, 4);
  EXPECT_EQ(a->tex_width, 128);
  EXPECT_STREQ(a->get_filename().c_str(), "interface\\font\\testfont");
  font* other_case = nullptr;
  reports_of([&] { other_case = manager.acquire_font(stringx("interface\\font\\TESTFONT")); });
  EXPECT_NE(other_case, a) << "names differing in case load separately";
  EXPECT_EQ(manager.get_font_count(), 2);
  // Both pointers name one font, so the first release takes its count from 2 to 1 and the entry
  // stays. The second removes it, leaving the font loaded under the upper-case name; neither a nor
  // b may be used after that.
  manager.release_font(a);
  EXPECT_EQ(manager.get_font_count(), 2);
  manager.release_font(b);
  EXPECT_EQ(manager.get_font_count(), 1);
  // Loaded without the manager, so it has no entry there and dies with this scope.
  font through_files;
  through_files.load2(stringx("interface\\font\\testfont"));
  EXPECT_EQ(through_files.numglyphs, 4) << "the file manager's reader gives the same table";
  EXPECT_EQ(through_files.find_glyph(0x82A0).height, 30);
  EXPECT_FLOAT_EQ(through_files.descent, 0.25f);
}

TEST_F(fonts, missing_empty_and_bad_metrics_are_reported_and_loading_goes_on)
{
  files.write("interface\\font\\empty.fon", "");
  // The capital W is the bad token, yet the record further down must still be read: code 65 and a
  // glyph of 4 x 4.
  files.write("interface\\font\\capital.fon", "id\nWidth 128 height 8\n\nascent 0.8% descent 0.25\nnumglyphs 1\n"
                                              "border pixels 1\nscale 1\n\n\n65\n1\n1\n4\n4\n\n");
  struct case_row
  {
    const char* name;
    const char* message;
    int glyphs;
  };
  const case_row rows[] = {
      {"interface\\font\\gone",
       "Unable to load font metrics file gone.fon, most likely because it isn't there.", 0},
      {"interface\\font\\empty", "Font metrics file empty.fon is zero-length?  That's wild.", 0},
      {"interface\\font\\capital", "Bad token in font file.\n", 1},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken afresh for each row, so an error counted for an earlier row cannot satisfy the check
    // below.
    const int errors = reported_errors();
    font* f = nullptr;
    const std::string heard = reports_of([&] { f = manager.acquire_font(stringx(row.name)); });
    ASSERT_NE(f, nullptr);
    EXPECT_NE(heard.find(row.message), std::string::npos) << heard;
    EXPECT_GT(reported_errors(), errors);
    EXPECT_EQ(f->numglyphs, row.glyphs);
    // 'B' has no record and takes the width of record 0, so the font with one glyph measures 4 + 4
    // = 8. A font without glyphs has no record 0 to fall back on and must measure 0.
    EXPECT_EQ(f->text_width("AB", 2), row.glyphs ? 8.0f * font_hscale : 0.0f);
  }
}

TEST_F(fonts, glyph_tables_beyond_their_room_or_their_lines_end_with_a_report)
{
  const std::string header = "id\nwidth 8 height 8\n\nascent 0.8% descent 0.25\nnumglyphs ";
  const std::string rest = "\nborder pixels 1\nscale 1\n\n\n";
  std::string many;
  // Well-formed records of six lines each, the blank one included, so the number of glyphs is the
  // one thing wrong with this table.
  for (int i = 0; i < 800; ++i)
    many += std::to_string(i + 1) + "\n0\n0\n1\n1\n\n";
  struct case_row
  {
    const char* name;
    std::string count;
    std::string table;
    const char* message;
    int glyphs;
  };
  // The last table breaks off before the height of its second record, so one whole record is kept
  // of the three declared. A count that cannot be used gives an empty table, although a good
  // record follows it.
  const case_row rows[] = {
      {"many", "800", many, "holds 800 glyphs; the first 710 are read", 710},
      {"negative", "-3", "65\n0\n0\n1\n1\n\n", "the glyph count \"-3\" is not a count", 0},
      {"words", "lots", "65\n0\n0\n1\n1\n\n", "the glyph count \"lots\" is not a count", 0},
      {"short", "3", "65\n0\n0\n1\n1\n\n66\n0\n0\n1\n", "declares 3 glyphs but holds 1", 1},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.name);
    files.write(std::string("interface\\font\\") + row.name + ".fon", header + row.count + rest + row.table);
    font* f = nullptr;
    const std::string heard =
        reports_of([&] { f = manager.acquire_font(stringx((std::string("interface\\font\\") + row.name).c_str())); });
    EXPECT_NE(heard.find(row.message), std::string::npos) << heard;
    EXPECT_NE(heard.find(std::string(row.name) + ".fon"), std::string::npos) << "the report names the file";
    EXPECT_EQ(f->numglyphs, row.glyphs);
  }
}

TEST_F(fonts, every_code_finds_the_first_record_with_it_as_a_scan_of_the_table_does)
{
  // Codes repeated with other widths, code 0, a byte past 127 and two-byte codes.
  std::vector<std::string> lines = {"id", "width 8 height 8", "", "ascent 0.8% descent 0.25", "numglyphs 8",
                                    "border pixels 1", "scale 1", "", ""};
  // 66 stands at records 0 and 2, 65 at 1 and 6, and 0x82A0 at 5 and 7, so a lookup of 65 must
  // give record 1. Code 0 sits at record 3, which tells a real match from the fallback to record
  // 0.
  const int codes[] = {66, 65, 66, 0, 200, 0x82A0, 65, 0x82A0};
  for (int i = 0; i < 8; ++i)
    for (const std::string& v : {std::to_string(codes[i]), std::string("0"), std::string("0"), std::to_string(i + 1),
                                 std::to_string(i + 1), std::string()})
      lines.push_back(v);
  font f;
  f.parse_metrics(lines, stringx("codes.fon"));
  ASSERT_EQ(f.numglyphs, 8);
  for (unsigned code = 0; code < 0x10000; ++code) {
    const glyph_record* scanned = &f.glyphs[0];
    // Walking backwards makes the lowest matching index the last one assigned, so the first of two
    // equal codes wins. Without a match the pointer stays on record 0.
    for (int i = f.numglyphs - 1; i >= 0; --i)
      if (f.glyphs[static_cast<std::size_t>(i)].code == code)
        scanned = &f.glyphs[static_cast<std::size_t>(i)];
    // Compares addresses, so a different record with equal contents would still fail.
    ASSERT_EQ(&f.find_glyph(code), scanned) << code;
  }
}

TEST_F(fonts, characters_decode_one_and_two_bytes_and_unknown_codes_take_record_zero)
{
  const font& f = *manager.acquire_font(stringx("interface\\font\\testfont"));
  struct case_row
  {
    const char* text;
    int len;
    float width;
    float height;
  };
  // Widths add up and the height is that of the tallest glyph. "i\x82" is 2 + 10 = 12 wide and 20
  // high, because the lone lead byte takes record 0.
  const case_row rows[] = {
      {"A", 1, 10.0f, 20.0f},
      {"i i", 3, 4.0f, 4.0f},               // the space has width 0
      {"\x82\xA0", 2, 6.0f, 30.0f},         // one two-byte character
      {"\xA0", 1, 10.0f, 20.0f},            // 0xA0 alone is unknown: record 0 ('A')
      {"i\x82", 2, 12.0f, 20.0f},           // a lead byte at the end stands alone
      {"\x82\xA0i", 1, 10.0f, 20.0f},       // ...and at the end of the measured length
      {"Ai", 0, 0.0f, 0.0f},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_FLOAT_EQ(f.text_width(row.text, row.len), row.width * font_hscale);
    EXPECT_FLOAT_EQ(f.text_height(row.text, row.len), row.height * font_vscale);
  }
  EXPECT_EQ(f.find_glyph(0x82A0).width, 6);
  EXPECT_EQ(f.find_glyph('?').code, 'A');
}

// The bounding box of the pixels of one colour about where the tests draw.
struct box
{
  // Starts inside out so that the first matching pixel sets all four sides; with no match, right
  // and bottom stay at -1. Right and bottom lie one past the last inked pixel.
  int left = 10000, top = 10000, right = -1, bottom = -1;
};

// Scans x from 80 to 199 and y from 150 to 249, so text drawn outside that window is not seen.
box inked(gx::color ink)
{
  box b;
  for (int y = 150; y < 250; ++y)
    for (int x = 80; x < 200; ++x)
      if (near_color(gfx_fixture::pixel(x, y), ink, 8)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

void draw_text(const font& f, const char* text, float x, float y, float sx, float sy)
{
  // A scene clears with the colour the previous one left, so the first round hands over black and
  // the second is drawn on it.
  for (int i = 0; i < 2; ++i) {
  vrxListInit();
  vrxSetClearFlags(0);
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  widget::begin_interface_scene(3);
  f.render(stringx(text), color32(255, 0, 0, 255), x, y, 500.0f, sx, sy, 0.0f);
  widget::end_interface_scene();
  gfx_fixture::draw();
  vrxWaitForSender();
  }
}

TEST_F(fonts, glyph_quads_stand_on_the_baseline_and_the_pen_moves_by_the_glyph_width)
{
  ASSERT_EQ(vrxGetScreenHeight(), 448);
  // Agrees with 448 / 480, the screen height asserted above over a 480-line layout.
  EXPECT_NEAR(font_vscale, 0.93333f, 1e-5f);
  const font& f = *manager.acquire_font(stringx("interface\\font\\testfont"));
  ASSERT_TRUE(f.material->has_texture());
  // Quad: x to x + (w + 1) x sx; top y - h x sy (1 - descent); h + 1 rows at font_vscale.
  draw_text(f, "A", 100.0f, 200.0f, 1.0f, 1.0f);
  // With h = 20 and descent 0.25 the top is 200 - 20 x 0.75 = 185 and the right edge 100 + 11 =
  // 111. The 21 rows take 21 x 0.93333 = 19.6 lines.
  box b = inked({255, 0, 0, 255});
  // Edge pixels blend with the paper round the glyph in the texture.
  EXPECT_NEAR(b.left, 100, 1);
  EXPECT_NEAR(b.right, 111, 1);
  EXPECT_NEAR(b.top, 185, 1);
  EXPECT_NEAR(b.bottom, 185 + 19.6f, 1.0f);
  // A space of width 0 neither draws nor advances: the second A joins the first.
  draw_text(f, "A A", 100.0f, 200.0f, 2.0f, 1.0f);
  // At sx = 2 the first A moves the pen by 10 x 2 = 20, and the second quad is 11 x 2 = 22 wide,
  // hence the right edge at 142.
  b = inked({255, 0, 0, 255});
  EXPECT_NEAR(b.left, 100, 1);
  EXPECT_NEAR(b.right, 100 + 20 + 22, 1);
  draw_text(f, "A", 100.0f, 200.0f, 1.0f, 1.0f);
  const gx::color none{0, 0, 0, 255};
  vrxListInit();
  widget::begin_interface_scene(3);
  // Drawn at x = 300, away from the red A of the frame before and outside the window of inked, so
  // a single pixel within the would-be quad is read instead.
  f.render(stringx("A"), color32(255, 0, 0, 0), 300.0f, 200.0f, 500.0f, 1.0f, 1.0f, 0.0f);
  widget::end_interface_scene();
  draw();
  vrxWaitForSender();
  EXPECT_TRUE(near_color(pixel(305, 195), none, 8)) << "alpha 0 draws nothing";
}
} // namespace
