// Button lines in a text font of 10 x 24 blocks and a button font of 20 x 24 blocks: at a
// glyph scale of 0.6 a text character is 10/640 of the screen wide and a button 12/640.
#include "ui/text_with_buttons_widget.h"

#include "core/error.h"
#include "core/localize_manager.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float char_w = 10.0f / 640.0f;
constexpr float button_w = 12.0f / 640.0f;

class text_with_buttons : public gfx_fixture
{
protected:
  text_with_buttons()
  {
    // Both text fonts have the same block, so char_w holds for whichever of them a line uses. The
    // button font's block is twice as wide, so a glyph set in the wrong font shows up in the
    // measured width.
    write_font(files.disc, "blocks", block_glyphs(10, 24));
    write_font(files.disc, "frontendfont", block_glyphs(10, 24));
    write_font(files.disc, "interface\\font\\E_button_icons_gc_36px", block_glyphs(20, 24));
  }

  // Unused segments are read too and come out as empty strings, so a comparison with a full row of
  // six also proves that nothing was left in the others.
  static std::vector<std::string> pieces_of(const text_with_buttons_widget& w)
  {
    std::vector<std::string> out;
    for (int i = 0; i < text_with_buttons_widget::segment_count; ++i)
      out.emplace_back(w.get_piece(i)->get_string().c_str());
    return out;
  }

  static std::vector<std::string> buttons_of(const text_with_buttons_widget& w)
  {
    std::vector<std::string> out;
    for (int i = 0; i < text_with_buttons_widget::segment_count; ++i)
      out.emplace_back(w.get_button(i)->get_string().c_str());
    return out;
  }

  // Destroyed last of the three members, after the managers declared below it.
  disc_fixture files;
  font_mgr manager;
  // Resolves the square glyph "$$" to "$".
  localize_manager language;
};

TEST_F(text_with_buttons, words_become_pieces_and_button_glyphs)
{
  using strings = std::vector<std::string>;
  struct case_row
  {
    const char* text;
    strings pieces;
    strings buttons;
    int chars;
    int glyphs;
  };
  // A word is a button only if the whole of it matches in the same case: "~CROSS" and "~cross."
  // stay text, tilde included. Blanks between words are dropped, while a lone "~" puts a blank
  // into the piece, as in "Hold " and " to block". Different names may share a glyph, as ~l1 and
  // ~r2 do.
  const case_row rows[] = {
      {"~cross", {"", "", "", "", "", ""}, {"#", "", "", "", "", ""}, 0, 1},
      {"Hold ~ ~hold ~ to ~ block", {"Hold ", " to block", "", "", "", ""}, {"!", "", "", "", "", ""}, 14, 1},
      {"~CROSS", {"~CROSS", "", "", "", "", ""}, {"", "", "", "", "", ""}, 6, 0},
      {"~cross.", {"~cross.", "", "", "", "", ""}, {"", "", "", "", "", ""}, 7, 0},
      {"", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, 0, 0},
      {"   ", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, 0, 0},
      {"~square ~l1 ~r2 ~l2", {"", "", "", "", "", ""}, {"$", "\"", "\"", "'", "", ""}, 0, 4},
      {"Press ~cross\r\n", {"Press", "", "", "", "", ""}, {"#", "", "", "", "", ""}, 5, 1},
      {"a ~circle b ~triangle c", {"a", "b", "c", "", "", ""}, {"&", "%", "", "", "", ""}, 3, 2},
      {"~gc_z ~r1 ~hold ~right ~back ~forward",
       {"", "", "", "", "", ""},
       {")", ")", "!", "*", "+", ","},
       0,
       6},
      {"~left ~", {"", " ", "", "", "", ""}, {"-", "", "", "", "", ""}, 1, 1},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.text);
    // Counted anew for each row, because a name that matches no button must pass as plain text
    // without a warning.
    const int warnings = reported_warnings();
    text_with_buttons_widget w("line", nullptr, 0.1f, 0.2f, stringx(row.text), stringx("blocks"), 0.6f);
    EXPECT_EQ(pieces_of(w), row.pieces);
    EXPECT_EQ(buttons_of(w), row.buttons);
    // For "Hold ~ ~hold ~ to ~ block" this is 14 * 10 / 640 + 12 / 640 = 0.2375, which puts x at
    // 0.5 - 0.11875 = 0.38125. The 0.1 and 0.2 given to the constructor do not survive the
    // centring; an empty line ends up at exactly 0.5.
    const float total = static_cast<float>(row.chars) * char_w + static_cast<float>(row.glyphs) * button_w;
    EXPECT_NEAR(w.get_width(), total, 1e-6f);
    EXPECT_NEAR(w.get_x(), 0.5f - total / 2.0f, 1e-6f) << "centred on the screen";
    EXPECT_FLOAT_EQ(w.get_y(), 0.385f);
    EXPECT_EQ(reported_warnings(), warnings);
  }
}

TEST_F(text_with_buttons, each_button_follows_its_piece_and_the_next_piece_follows_the_button)
{
  text_with_buttons_widget w("line", nullptr, 0.0f, 0.0f, stringx("Hold ~ ~hold ~ to ~ block"), stringx("blocks"),
                             0.6f);
  // Places are relative to the line, so the first piece is at 0 although the line itself is
  // centred. Its five characters, blank included, put the button at 0.078125, and the button's
  // 0.01875 puts the next piece at 0.096875.
  EXPECT_FLOAT_EQ(w.get_piece(0)->get_x(), 0.0f);
  EXPECT_FLOAT_EQ(w.get_piece(0)->get_y(), 0.0f);
  EXPECT_NEAR(w.get_button(0)->get_x(), 5 * char_w, 1e-6f);
  EXPECT_FLOAT_EQ(w.get_button(0)->get_y(), 0.005f);
  EXPECT_NEAR(w.get_piece(1)->get_x(), 5 * char_w + button_w, 1e-6f);
  EXPECT_FLOAT_EQ(w.get_piece(1)->get_y(), 0.001f);
  // The piece is 24 / 480 = 0.05 high and the glyph, at 0.6, only 0.03.
  EXPECT_FLOAT_EQ(w.get_height(), 0.05f) << "the taller of the first piece and the first glyph";
  // The loop takes in the four unused segments as well: they carry the same layer as the used
  // ones.
  for (int i = 0; i < text_with_buttons_widget::segment_count; ++i) {
    EXPECT_FALSE(w.get_piece(i)->is_shown());
    EXPECT_EQ(w.get_piece(i)->get_layer(), 8);
    EXPECT_EQ(w.get_button(i)->get_layer(), 8);
  }
}

TEST_F(text_with_buttons, words_after_the_sixth_button_are_dropped_with_a_report_and_the_six_stay_whole)
{
  // The sixth button closes the last segment, so a following word has nowhere to go, whether it is
  // text or a button. The second text drops one of each.
  const char* texts[] = {
      "a ~cross b ~cross c ~cross d ~cross e ~cross f ~cross g",
      "a ~cross b ~cross c ~cross d ~cross e ~cross f ~cross ~circle g",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const int warnings = reported_warnings();
    std::string heard;
    // Declared outside the lambda so that the widget outlives the capture; the report comes from
    // its constructor.
    std::unique_ptr<text_with_buttons_widget> w;
    heard = reports_of([&] {
      w = std::make_unique<text_with_buttons_widget>("line", nullptr, 0.0f, 0.0f, stringx(text), stringx("blocks"),
                                                     0.6f);
    });
    // One warning covers the whole tail, even when two words are dropped.
    EXPECT_EQ(reported_warnings(), warnings + 1);
    // The 7 skips "~cross" and the blank after it, which leaves "g" for the first text and
    // "~circle g" for the second, the same words the report must quote.
    EXPECT_NE(heard.find("dropped \"" + std::string(text).substr(std::string(text).rfind("~cross") + 7) + "\""),
              std::string::npos)
        << heard;
    EXPECT_EQ(pieces_of(*w), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(buttons_of(*w), (std::vector<std::string>{"#", "#", "#", "#", "#", "#"}));
    // The dropped words add no width: 6 * 10 / 640 + 6 * 12 / 640 = 0.20625.
    EXPECT_NEAR(w->get_width(), 6 * char_w + 6 * button_w, 1e-6f);
  }
}

TEST_F(text_with_buttons, set_text_keeps_the_place_and_assembling_centres_again)
{
  // Built without a text, the line measures nothing and keeps the place it was given, unlike the
  // form that takes a text and centres itself.
  text_with_buttons_widget w("line", nullptr, 0.3f, 0.6f);
  EXPECT_FLOAT_EQ(w.get_width(), 0.0f);
  EXPECT_FLOAT_EQ(w.get_height(), 0.0f);
  EXPECT_FLOAT_EQ(w.get_x(), 0.3f);
  w.set_text(stringx("ab ~cross"));
  EXPECT_FLOAT_EQ(w.get_x(), 0.3f);
  EXPECT_FLOAT_EQ(w.get_y(), 0.6f);
  EXPECT_NEAR(w.get_width(), 2 * char_w + button_w, 1e-6f) << "the empty form: text at 1, glyphs at 0.6";
  // The same text measures (20 + 12) / 640 = 0.05, so x moves from 0.3 to 0.475. Callers that
  // placed a line themselves must use set_text, since this call overwrites both x and y.
  w.assemble_text_with_buttons(stringx("ab ~cross"));
  EXPECT_NEAR(w.get_x(), 0.5f - (2 * char_w + button_w) / 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(w.get_y(), 0.385f);
}
} // namespace
