// Drawn text against kept crops, in the sample disc's fonts made from their glyph listings by
// the font writer: a line and a wrapped block, the subtitle line, and a line with button glyphs.
#include "platform/gfx/vrx_list.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/golden_crop.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"
#include "ui/subtitles.h"
#include "ui/text_with_buttons_widget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Reads a whole listing and parses it. A listing that fails to parse is reported with its name and
// reason, and the test goes on with the glyphs read so far.
std::vector<fon_glyph> listed_glyphs(const std::string& listing)
{
  std::ifstream in(std::string(TARNOK_FONT_LISTINGS) + "/" + listing, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<fon_glyph> glyphs;
  std::string why;
  EXPECT_TRUE(read_fon_glyphs(text.str(), glyphs, why)) << listing << ": " << why;
  return glyphs;
}

// The sample's text font at twice its listing's size, as the sample disc writes it.
std::vector<fon_glyph> doubled(std::vector<fon_glyph> glyphs)
{
  for (fon_glyph& g : glyphs) {
    // Each character is written twice and each row twice, so a row "ab" becomes two rows "aabb".
    // The new rows are gathered apart because g.rows is being walked.
    std::vector<std::string> rows;
    for (const std::string& row : g.rows) {
      std::string wide;
      for (char c : row)
        wide += std::string(2, c);
      rows.insert(rows.end(), 2, wide);
    }
    g.rows = rows;
  }
  return glyphs;
}

// Writes both fonts before a test makes its widgets: the text font and the one with the button
// glyphs, at the same scale.
class drawn_text : public gfx_fixture
{
protected:
  drawn_text()
  {
    write_font(files.disc, "frontendfont", doubled(listed_glyphs("system_font/glyphs.txt")), 0.22f);
    write_font(files.disc, "interface\\font\\E_button_icons_gc_36px", doubled(listed_glyphs("font/button_icons.txt")),
               0.22f);
  }

  // Renders the widgets in the order given, without a common parent. Two passes are needed because
  // a scene clears with the colour left by the scene before it.
  static void draw_widgets(std::initializer_list<widget*> widgets)
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(0.1f, 0.1f, 0.2f, 1.0f);
      widget::begin_interface_scene(3);
      for (widget* w : widgets)
        w->render();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
  }

  disc_fixture files;
  font_mgr manager;
};

TEST_F(drawn_text, a_line_and_a_wrapped_block)
{
  text_widget line("line", nullptr, 40.0f, 40.0f, 1.0f, stringx("Gate visits: 2"), stringx("frontendfont"), 0.0f);
  line.set_color(color{1.0f, 0.85f, 0.4f, 1.0f});
  block_info_t info;
  info.scale = 0.95f;
  info.font_name = stringx("frontendfont");
  info.line_spacing = 20.0f;
  // A share of the screen's width: 0.3 of 640 is 192 pixels, so the block runs from x 40 to 232 at
  // most and stays inside the crop, which ends at 272.
  info.max_width = 0.3f;
  info.text = stringx("A block of words broken to a third of the screen");
  text_block_widget block("block", nullptr, 40.0f, 70.0f, info);
  line.show();
  block.show();
  draw_widgets({&line, &block});
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "text", 32, 32, 240, 112));
}

TEST_F(drawn_text, the_subtitle_line)
{
  // The subtitle widget exists just between init and kill. It is set up here, once the fixture has
  // written the font, and taken down before the fixture's fonts go.
  subtitles_init();
  subtitle("Through the gate", color{1.0f, 1.0f, 0.6f, 1.0f});
  draw_widgets({get_subtitle_widget()});
  // The line is centred at half the width and 0.85 of the height, which is x 320 and row 381, so
  // the crop from (160, 360) to (480, 408) surrounds it.
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "subtitle", 160, 360, 320, 48));
  subtitles_kill();
}

TEST_F(drawn_text, a_line_with_button_glyphs)
{
  // The button names stand between tildes in the string, and the glyphs for them come from the
  // second font the fixture writes.
  text_with_buttons_widget line("buttons", nullptr, 0.0f, 0.0f, stringx("Hold ~ ~cross ~ to ~ swing, ~ ~circle ~ to ~ let ~ go"),
                                stringx("frontendfont"), 0.6f);
  line.show();
  draw_widgets({&line});
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "buttons", 144, 156, 352, 44));
}
} // namespace
