// The text functions of the widget script library from assembled scripts: button lines, text
// blocks, vibrating and trailing blocks, text files and scrolling texts, in a font of 10 x 24
// blocks (a character 10/640 of the screen wide at scale 1, a line 0.05 high). Every script
// pushes a mark first and takes it back last: the calls leave the stack as they found it.
#include "widget_lib_fixture.h"

#include "support/font_files.h"
#include "tools/text_file_writer.h"
#include "visual/font_mgr.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/scroll_text_widget.h"
#include "ui/text_file_widget.h"
#include "ui/text_with_buttons_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds text widgets with scripts, changes them through the library's calls and measures the
// result in lines, widths and positions that follow from the block fonts. The fixture puts the
// fonts and a small text file on the test disc, and run() wraps a script body, runs it and returns
// the reports. Handles stay in static slots for the length of one script; a later script in the
// same test gets the widget through push_handle(), because its statics start out cleared. Effects
// that need time, such as vibrating, trailing and scrolling, are advanced from C++ by calling
// frame_advance() on the widget itself.
constexpr float char_w = 10.0f / 640.0f;

class text_functions : public widget_functions
{
protected:
  // The base class has already set up the HUD, and the font manager, being a member, is
  // constructed before this body runs. The files written here are therefore in place before a test
  // runs its first script.
  text_functions()
  {
    write_font(disc.disc, "blocks", block_glyphs(10, 24));
    // The button glyphs are 20 pixels wide, twice the width of a letter, so a button at scale 0.6
    // takes 12 pixels and can be told from a letter in a measured width.
    write_font(disc.disc, "interface\\font\\E_button_icons_gc_36px", block_glyphs(20, 24));
    // The lines cover the cases the file widget treats differently: spaces on both sides, a plain
    // word, a blank line, and the longest line, which has 11 characters.
    disc.write("pages.txt", write_text_file({"  alpha  ", "beta", "", "gamma delta"}, text_line_end::cr_lf));
  }

  // The script between the mark pushed and taken back into the static at `mark`.
  std::string run(const std::string& body, int mark = 124)
  {
    // The mark goes to slot 124, the last one in 128 bytes, so a body can use slots 0 to 120
    // freely. A body has to pop every result it does not use up, or the final pop takes that
    // result instead of the mark.
    load_g("psh imm 1234\n" + body + "\npop static g " + std::to_string(mark), "", 128);
    return pass();
  }

  font_mgr fonts;
};

// Writes the script lines that create a text widget and store its handle in the slot at `at`. It
// suits functions that take two strings, the font first and then the text.
std::string create_block(const char* function, const char* text, int at)
{
  return std::string("psh str \"blocks\"\npsh str \"") + text + "\"\nbsl \"" + function + "\"\npop static g " +
         std::to_string(at) + "\n";
}

TEST_F(text_functions, the_creation_functions_build_in_the_scripts_settings)
{
  // A layer other than 0 on the holder separates the two kinds of creation function: those that
  // set layer 0 themselves and those whose widgets take the holder's layer.
  holder().set_layer(3);
  EXPECT_EQ(run("psh str \"blocks\"\npsh str \"Press ~cross now\"\npsh imm 0.6\n"
                "bsl \"create_text_with_buttons_widget(str,str,num)\"\npop static g 0\n" +
                create_block("create_text_block_widget(str,str)", "one two", 4) +
                create_block("create_vibe_text_block_widget(str,str)", "shake", 8) +
                "bsl \"create_blur_text_widget()\"\npop static g 12\n"
                "psh str \"\"\nbsl \"create_text_file_widget(str)\"\npop static g 16\n"
                "psh str \"pages.txt\"\nbsl \"create_text_file_widget(str)\"\npop static g 20\n"
                "bsl \"create_scroll_text_widget()\"\npop static g 24"),
            "");
  EXPECT_EQ(num(124), 1234.0f);
  struct row
  {
    int at;
    const char* label;
    int layer;
  };
  // The first three stay on layer 0 although the holder is on 3; the blur, the two file widgets
  // and the scrolling text come out on 3.
  const row rows[] = {{0, "scripttextbuttons", 0},           {4, "script text_block widg", 0},
                      {8, "script vibe_text_block widg", 0}, {12, "script blur_text_block widg", 3},
                      {16, "text file widget", 3},           {20, "text file widget", 3},
                      {24, "script scroll_text_block widg", 3}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const widget* w = widget_at(r.at);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->get_name(), stringx(r.label));
    EXPECT_EQ(w->get_parent(), &holder());
    EXPECT_EQ(w->get_layer(), r.layer) << "layer 0, or as the holder gives it";
    EXPECT_FALSE(w->is_shown());
  }
  const auto* buttons = widget_at<text_with_buttons_widget>(0);
  ASSERT_NE(buttons, nullptr);
  // The text is cut at the button, and the spaces next to it belong to neither piece.
  EXPECT_EQ(buttons->get_piece(0)->get_string(), stringx("Press"));
  EXPECT_EQ(buttons->get_piece(1)->get_string(), stringx("now"));
  EXPECT_FLOAT_EQ(buttons->get_piece(0)->get_abs_scale_x(), 1.0f) << "pieces at the scale / 0.6";
  const auto* block = widget_at<text_block_widget>(4);
  ASSERT_NE(block, nullptr);
  // The creation function takes just a font and a text, so the scale, the line limit, the spacing
  // and the width checked here are its own defaults.
  const block_info_t& info = block->get_block_info();
  EXPECT_EQ(info.scale, 0.95f);
  EXPECT_EQ(info.font_name, stringx("blocks"));
  EXPECT_EQ(info.max_lines, 10);
  EXPECT_EQ(info.line_spacing, 20.0f);
  EXPECT_EQ(info.max_width, 620.0f);
  EXPECT_EQ(info.text, stringx("one two"));
  EXPECT_EQ(info.col.a, 1.0f);
  // Seven characters at 10 pixels and scale 0.95 take 66.5 pixels, far below the limit of 620, so
  // the text stays on one line.
  EXPECT_EQ(block->get_lines_used(), 1);
  const auto* vibe = widget_at<vibe_text_block_widget>(8);
  ASSERT_NE(vibe, nullptr);
  // A vibrating block is built with room for 5 lines where a plain one has 10.
  EXPECT_EQ(vibe->get_block_info().max_lines, 5);
  ASSERT_NE(widget_at<blur_text_widget>(12), nullptr);
  const auto* empty = widget_at<text_file_widget>(16);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->is_file_loaded());
  const auto* pages = widget_at<text_file_widget>(20);
  ASSERT_NE(pages, nullptr);
  // The file has four lines, but the blank one is not kept.
  EXPECT_EQ(pages->get_num_lines(), 3);
  ASSERT_NE(widget_at<scroll_text_widget>(24), nullptr);
}

TEST_F(text_functions, a_button_line_is_shown_moved_coloured_scaled_and_given_new_text)
{
  // Every call expects its widget below its arguments, so this push comes before each of them.
  const std::string w = "psh static g 0\n";
  const std::string reports =
      run("psh str \"blocks\"\npsh str \"A ~cross\"\npsh imm 0.6\n"
          "bsl \"create_text_with_buttons_widget(str,str,num)\"\npop static g 0\n" +
          w + "bsl text_with_buttons_widget \"show()\"\n" + w + "bsl widget \"is_shown()\"\npop static g 4\n" + w +
          "psh imm 320\npsh imm 240\nbsl text_with_buttons_widget \"move_to(num,num)\"\n" + w +
          "bsl text_with_buttons_widget \"get_width()\"\npop static g 8\n" + w +
          "bsl text_with_buttons_widget \"get_height()\"\npop static g 12\n" + w +
          "psh imm 1\npsh imm 0\npsh imm 0.5\nbsl text_with_buttons_widget \"set_color(vector3d)\"\n" + w +
          "psh imm 2\nbsl text_with_buttons_widget \"scale_to(num)\"\n" + w +
          "psh imm 14.7\nbsl text_with_buttons_widget \"set_layer(num)\"\n" + w +
          "psh imm 0\nbsl text_with_buttons_widget \"set_hidden_during_pause(num)\"\n" + w +
          "psh str \"B ~circle\"\nbsl text_with_buttons_widget \"set_text(str)\"\n" + w +
          "bsl text_with_buttons_widget \"hide()\"");
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(124), 1234.0f);
  const auto* line = widget_at<text_with_buttons_widget>(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(num(4), 1.0f);
  // The width was read before the line was scaled to 2: 10 / 640 for the letter A and 20 * 0.6 =
  // 12 pixels for the button, 22 / 640 together.
  EXPECT_FLOAT_EQ(num(8), char_w + 12.0f / 640.0f) << "a character and a button glyph at scale 0.6";
  EXPECT_FLOAT_EQ(num(12), 0.05f);
  EXPECT_EQ(line->get_piece(0)->get_string(), stringx("B"));
  // In the text a button is written as a name after a tilde; in the button font it is a single
  // character, & for the circle.
  EXPECT_EQ(line->get_button(0)->get_string(), stringx("&"));
  EXPECT_FLOAT_EQ(line->get_x(), 0.5f) << "new text where the line stood";
  // The colour was set before the new text, so it has to survive set_text(). The alpha of 1 comes
  // from the call, as a vector3d carries none.
  EXPECT_EQ(line->get_color(0).b, 0.5f);
  EXPECT_EQ(line->get_color(0).a, 1.0f);
  EXPECT_EQ(line->get_scale_x(), 2.0f);
  EXPECT_EQ(line->get_layer(), 14) << "truncated, not clamped";
  EXPECT_EQ(line->get_flags() & widget::flag_hidden_during_pause, 0u);
  // The flag was cleared before set_text() ran, so this also shows that giving the line a new text
  // does not set it again on its piece.
  EXPECT_EQ(line->get_piece(0)->get_flags() & widget::flag_hidden_during_pause, 0u) << "and its pieces";
  EXPECT_FALSE(line->is_shown());
}

TEST_F(text_functions, a_text_block_takes_its_settings_one_at_a_time)
{
  // The two line counts stand on either side of set_max_width(), so their difference comes from
  // the width alone. The scale is changed after both, because it would alter where the lines
  // break.
  const std::string b = "psh static g 0\n";
  const std::string reports =
      run(create_block("create_text_block_widget(str,str)", "one two three", 0) + b +
          "psh imm 1.9\npsh imm 2\nbsl text_block_widget \"set_align(num,num)\"\n" + b +
          "bsl text_block_widget \"get_lines_used()\"\npop static g 4\n" + b +
          "psh imm 0.1\nbsl text_block_widget \"set_max_width(num)\"\n" + b +
          "bsl text_block_widget \"get_lines_used()\"\npop static g 8\n" + b +
          "psh imm 0.5\npsh imm 0.25\npsh imm 1\npsh imm 0.5\nbsl text_block_widget \"set_color(vector3d,num)\"\n" + b +
          "psh imm 12.8\nbsl text_block_widget \"set_line_spacing(num)\"\n" + b +
          "psh imm 1.5\nbsl text_block_widget \"set_scale(num)\"\n" + b +
          "bsl text_block_widget \"get_width()\"\npop static g 12\n" + b +
          "bsl text_block_widget \"get_height()\"\npop static g 16\n" + b +
          "psh imm 0.25\npsh imm 0.75\nbsl widget \"move_to(num,num)\"\n" + b +
          "bsl text_block_widget \"get_x()\"\npop static g 20\n" + b + "bsl text_block_widget \"get_y()\"\npop static g 24");
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(124), 1234.0f);
  const auto* block = widget_at<text_block_widget>(0);
  ASSERT_NE(block, nullptr);
  const block_info_t& info = block->get_block_info();
  // The alignment was passed as 1.9 and 2; the fraction is dropped rather than rounded, which
  // would have given 2 for both.
  EXPECT_EQ(info.x_align, 1);
  EXPECT_EQ(info.y_align, 2);
  EXPECT_EQ(info.text, stringx("one two three")) << "the rest of the settings kept";
  EXPECT_EQ(info.font_name, stringx("blocks"));
  EXPECT_EQ(info.max_width, 0.1f);
  EXPECT_EQ(num(4), 1.0f);
  // A width of 0.1 is 64 pixels. At scale 0.95 the words one two need 7 * 9.5 = 66.5 pixels and do
  // not fit together, so every word gets a line.
  EXPECT_EQ(num(8), 3.0f) << "one, two, three";
  // The loop indexes the children 0 to 2, so a different number has to stop the test here.
  ASSERT_EQ(block->get_children().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const widget* line = block->get_children()[static_cast<std::size_t>(i)];
    // The lines are placed relative to the block: the first is at 0 although the block itself was
    // moved to y 0.75. The spacing passed was 12.8, so the third line stands at 24 / 480 = 0.05.
    EXPECT_FLOAT_EQ(line->get_y(), 12.0f * static_cast<float>(i) / 480.0f) << "12 pixels apart";
    EXPECT_EQ(line->get_color(0).g, 0.25f);
    EXPECT_EQ(line->get_color(0).a, 0.5f);
    EXPECT_EQ(line->get_scale_x(), 1.5f);
  }
  // At scale 1.5 the word three needs 75 pixels, more than the 64 allowed. A single word is not
  // broken, so the block is wider than its limit.
  EXPECT_FLOAT_EQ(num(12), 5 * char_w * 1.5f) << "the widest line, three";
  // The height counts three lines of 0.05 at scale 1.5, which is 0.225; the line spacing of 12
  // pixels does not enter into it.
  EXPECT_FLOAT_EQ(num(16), 3 * 0.05f * 1.5f);
  EXPECT_FLOAT_EQ(num(20), 0.25f);
  EXPECT_FLOAT_EQ(num(24), 0.75f);

  struct row
  {
    const char* lines;
    int stored;
  };
  // Statics are cleared for every script: the block is pushed by its handle.
  const std::string again = push_handle(*widget_at(0));
  // The number is cut to a whole one and only its low byte is kept: 300 - 256 = 44, 3.7 gives 3,
  // and -1 wraps round to 255.
  for (const row& r : {row{"300", 44}, row{"3.7", 3}, row{"-1", 255}}) {
    SCOPED_TRACE(r.lines);
    // The block outlives the script that made it, so `block` stays valid while these further
    // scripts work on it.
    EXPECT_EQ(run(again + "psh imm " + r.lines + "\nbsl text_block_widget \"set_max_lines(num)\"\n" + again +
                  "psh str \"four\"\nbsl text_block_widget \"set_text(str)\"\n" + again +
                  "bsl text_block_widget \"get_lines_used()\"\npop static g 4"),
              "");
    EXPECT_EQ(block->get_block_info().max_lines, r.stored) << "kept in one byte";
    EXPECT_EQ(num(4), 1.0f);
  }
}

TEST_F(text_functions, a_vibrating_block_jumps_after_its_wait_and_takes_text_block_calls_through_a_cast)
{
  const std::string v = "psh static g 0\n";
  // The cast leaves the same widget in slot 4, now usable with text_block_widget calls, so the new
  // text must appear on the vibrating block itself.
  EXPECT_EQ(run(create_block("create_vibe_text_block_widget(str,str)", "shake", 0) + v +
                "psh imm 0.1\npsh imm 0.05\npsh imm 0.25\nbsl vibe_text_block_widget \"set_vibe_rate(num,num,num)\"\n" +
                v + "psh imm 0.4\npsh imm 0.3\nbsl vibe_text_block_widget \"set_vibe_center(num,num)\"\n" + v +
                "psh imm 1\nbsl vibe_text_block_widget \"enable_vibe(num)\"\n" + v +
                "bsl \"to_text_block_widget(widget)\"\npop static g 4\npsh static g 4\n"
                "psh str \"steady\"\nbsl text_block_widget \"set_text(str)\""),
            "");
  EXPECT_EQ(num(124), 1234.0f);
  auto* vibe = widget_at<vibe_text_block_widget>(0);
  ASSERT_NE(vibe, nullptr);
  EXPECT_EQ(*vibe->get_widget_text(), stringx("steady"));
  // Thirty frames are half a second, less than the 1 passed to enable_vibe(), so the block has not
  // moved yet. The next sixty bring the total to a second and a half.
  for (int frame = 0; frame < 30; ++frame)
    vibe->frame_advance(1.0f / 60.0f);
  EXPECT_EQ(vibe->get_x(), 0.0f) << "still waiting";
  for (int frame = 0; frame < 60; ++frame)
    vibe->frame_advance(1.0f / 60.0f);
  // The jump varies, so a range is checked: from the centre 0.4 up to 0.4 + 0.1 across, and from
  // 0.3 up to 0.3 + 0.05 down, with the first two numbers of set_vibe_rate() as the reach.
  EXPECT_GE(vibe->get_x(), 0.4f);
  EXPECT_LE(vibe->get_x(), 0.5f);
  EXPECT_GE(vibe->get_y(), 0.3f);
  EXPECT_LE(vibe->get_y(), 0.35f);
  EXPECT_EQ(run(push_handle(*vibe) + "bsl vibe_text_block_widget \"disable_vibe()\""), "");
  // The position is remembered after disable_vibe(), and another second of frames must leave it
  // exactly the same.
  const float x = vibe->get_x();
  for (int frame = 0; frame < 60; ++frame)
    vibe->frame_advance(1.0f / 60.0f);
  EXPECT_EQ(vibe->get_x(), x);
}

TEST_F(text_functions, a_blur_trails_its_blocks_until_cleared)
{
  // This bitmap stands in for a text block in one call. The script can push it there because a
  // handle on the stack does not carry its class; the check happens when the call runs.
  auto* bitmap = new bitmap_widget("bitmap", &holder(), 0.0f, 0.0f, 0);
  const std::string t = "psh static g 0\n";
  const std::string reports =
      run("bsl \"create_blur_text_widget()\"\npop static g 0\n" +
          create_block("create_text_block_widget(str,str)", "lead", 4) +
          create_block("create_text_block_widget(str,str)", "trail", 8) + t +
          "psh static g 4\npsh imm 0\nbsl blur_text_widget \"add_text_widget(text_block_widget,num)\"\n" + t +
          "psh static g 8\npsh imm 1.5\nbsl blur_text_widget \"add_text_widget(text_block_widget,num)\"\n" + t +
          "psh static g 8\npsh imm 7\nbsl blur_text_widget \"add_text_widget(text_block_widget,num)\"\n" + t +
          push_handle(*bitmap) + "psh imm 2\nbsl blur_text_widget \"add_text_widget(text_block_widget,num)\"\n" + t +
          "psh imm 0.01\npsh imm 0\nbsl blur_text_widget \"set_offsets(num,num)\"");
  EXPECT_NE(reports.find("slot 7 is not one of 0 to 5"), std::string::npos) << reports;
  EXPECT_NE(reports.find("add_text_widget(text_block_widget,num): the widget is not a text_block_widget"),
            std::string::npos)
      << reports;
  EXPECT_EQ(num(124), 1234.0f);
  auto* blur = widget_at<blur_text_widget>(0);
  widget* lead = widget_at(4);
  const widget* trail = widget_at(8);
  ASSERT_NE(blur, nullptr);
  // The refused bitmap was meant for slot 2, which must stay empty.
  EXPECT_EQ(blur->get_slot(2), nullptr);
  lead->move_to(0.3f, 0.2f);
  blur->frame_advance(1.0f / 60.0f);
  // The lead in slot 0 was moved to 0.3, and the block in slot 1 follows it at 0.3 + 0.01 on the
  // next frame. Its slot was passed as 1.5, which counts as 1.
  EXPECT_FLOAT_EQ(trail->get_x(), 0.31f);
  EXPECT_FLOAT_EQ(trail->get_y(), 0.2f);
  EXPECT_EQ(run(push_handle(*blur) + "bsl blur_text_widget \"clear_trails()\""), "");
  // The lead moves again after the trails are cleared, so a block that was still attached would be
  // seen to follow it.
  lead->move_to(0.6f, 0.6f);
  blur->frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(trail->get_x(), 0.31f) << "left where it was";
}

TEST_F(text_functions, a_text_file_hands_out_strips_adds_splits_reads_and_draws_its_lines)
{
  // The reading position runs through the first part of the script: peek_next_line() leaves it
  // alone, get_line() moves it on, and rewind() puts it back to the first line.
  const std::string f = "psh static g 0\n";
  const std::string reports =
      run("psh str \"pages.txt\"\nbsl \"create_text_file_widget(str)\"\npop static g 0\n" + f +
          "bsl text_file_widget \"peek_next_line()\"\npop static g 4\n" + f +
          "bsl text_file_widget \"get_line()\"\npop static g 8\n" + f +
          "bsl text_file_widget \"get_line()\"\npop static g 12\n" + f + "bsl text_file_widget \"rewind()\"\n" + f +
          "bsl text_file_widget \"get_line()\"\npop static g 16\n" + f +
          "bsl text_file_widget \"get_num_lines()\"\npop static g 20\n" + f +
          "bsl text_file_widget \"get_longest_length()\"\npop static g 24\n" + f +
          "bsl text_file_widget \"kill_surrounding_ws()\"\n" + f +
          "bsl text_file_widget \"get_longest_length()\"\npop static g 28\n" + f +
          "psh str \"added line\"\nbsl text_file_widget \"add_line(str)\"\n" + f +
          "psh str \"one two three\"\npsh imm 7.9\nbsl text_file_widget \"add_large_line(str,num)\"\n" + f +
          "psh str \"pages.txt\"\npsh imm 3\npsh imm 5\nbsl text_file_widget \"read_line(str,num,num)\"\n" + f +
          "bsl text_file_widget \"get_num_lines()\"\npop static g 32\n" + f +
          "psh imm 320\npsh imm 0.5\npsh str \"blocks\"\npsh imm 2.5\npsh imm 2\npsh imm 1\npsh imm 0\npsh imm 0\n"
          "bsl text_file_widget \"make_renderable(num,num,str,num,num,vector3d)\"\n" +
          f + "bsl text_file_widget \"get_height()\"\npop static g 36\n" + f +
          "bsl widget \"get_text()\"\npop static g 40\n" + f + "bsl text_file_widget \"remove_all_lines()\"\n" + f +
          "bsl text_file_widget \"get_num_lines()\"\npop static g 44\n" + f +
          "bsl text_file_widget \"get_line()\"\npop static g 48\n"
          "psh str \"\"\nbsl \"create_text_file_widget(str)\"\npop static g 52\n"
          "psh static g 52\nbsl text_file_widget \"get_line()\"\npop static g 56\n"
          "psh static g 52\nbsl text_file_widget \"peek_next_line()\"\npop static g 60\n"
          "psh static g 52\nbsl text_file_widget \"get_num_lines()\"\npop static g 64");
  // Asking for a line when there are none left is not treated as an error: the call answers null
  // and reports nothing.
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(124), 1234.0f);
  EXPECT_EQ(str(4), "  alpha  ");
  EXPECT_EQ(str(8), "  alpha  ");
  EXPECT_EQ(str(12), "beta");
  EXPECT_EQ(str(16), "  alpha  ") << "rewound";
  EXPECT_EQ(num(20), 3.0f) << "the blank line is skipped";
  EXPECT_EQ(num(24), 11.0f);
  // Stripping shortens the first line from 9 characters to 5, but the longest, gamma delta, has no
  // spaces at its ends and keeps its 11.
  EXPECT_EQ(num(28), 11.0f);
  // The large line is cut at spaces: one two has 7 characters and fits within the limit of 7.9,
  // and three goes into a second piece. The sum is 3 + 1 + 2 + 2 = 8.
  EXPECT_EQ(num(32), 8.0f) << "three, one added, two pieces and two read";
  EXPECT_FLOAT_EQ(num(36), 8 * 0.05f);
  // get_text() answers the first line of the file, which had two spaces on each side before
  // kill_surrounding_ws().
  EXPECT_EQ(str(40), "alpha") << "stripped";
  EXPECT_EQ(num(44), 0.0f);
  EXPECT_EQ(str(48), "(null)");
  EXPECT_EQ(str(56), "(null)");
  EXPECT_EQ(str(60), "(null)");
  EXPECT_EQ(num(64), 0.0f);
  const auto* pages = widget_at<text_file_widget>(0);
  ASSERT_NE(pages, nullptr);
  // make_renderable() had built child widgets for the lines; remove_all_lines() has to take these
  // away as well as the strings.
  EXPECT_TRUE(pages->get_children().empty()) << "removed with the lines";
}

TEST_F(text_functions, the_lines_made_renderable_are_text_widgets_in_the_colour_given)
{
  EXPECT_EQ(run("psh str \"\"\nbsl \"create_text_file_widget(str)\"\npop static g 0\n"
                "psh static g 0\npsh str \"one\"\nbsl text_file_widget \"add_line(str)\"\n"
                "psh static g 0\npsh str \"two\"\nbsl text_file_widget \"add_line(str)\"\n"
                "psh static g 0\npsh imm 0.5\npsh imm 0.5\npsh str \"blocks\"\npsh imm 2.5\npsh imm 2.2\n"
                "psh imm 1\npsh imm 0\npsh imm 0.5\nbsl text_file_widget \"make_renderable(num,num,str,num,num,vector3d)\""),
            "");
  const auto* pages = widget_at<text_file_widget>(0);
  ASSERT_NE(pages, nullptr);
  // Each line becomes one child. The count must hold before the second one is picked out below.
  ASSERT_EQ(pages->get_children().size(), 2u);
  const auto* second = dynamic_cast<const text_widget*>(pages->get_children()[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->get_string(), stringx("two"));
  EXPECT_EQ(second->x_align, 2) << "truncated";
  // Two lines of 0.05 are 0.1 high in all. Centred on 0.5 they begin at 0.45, which puts the
  // second line at 0.5.
  EXPECT_FLOAT_EQ(second->get_y(), 0.5f - 0.05f + 0.05f) << "the middle at y, a line apart";
  EXPECT_EQ(second->get_color(0).b, 0.5f);
  EXPECT_EQ(second->get_color(0).a, 1.0f);
}

TEST_F(text_functions, a_scrolling_text_takes_its_strings_colour_area_and_speed)
{
  // The strings are added first, then colour, area and method are set, and prepare_to_render()
  // comes before the speed and the two steps, which move slots that already have their places.
  std::string body = "bsl \"create_scroll_text_widget()\"\npop static g 0\n";
  const std::string s = "psh static g 0\n";
  for (int i = 0; i < 8; ++i)
    body += s + "psh str \"line " + std::to_string(i) + "\"\npsh str \"blocks\"\nbsl scroll_text_widget \"add_string(str,str)\"\n";
  body += s + "psh imm 0.2\npsh imm 0.4\npsh imm 0.6\npsh imm 0.8\nbsl scroll_text_widget \"set_color(vector3d,num)\"\n" +
          s + "psh imm 1\npsh imm 0.5\nbsl scroll_text_widget \"set_display_area(num,num)\"\n" + s +
          "psh imm 0\nbsl scroll_text_widget \"set_scroll_method(num)\"\n" + s +
          "bsl scroll_text_widget \"prepare_to_render()\"\n" + s +
          "psh imm 0.01\nbsl scroll_text_widget \"set_scroll_speed(num)\"\n" + s +
          "psh imm 0.01\nbsl scroll_text_widget \"increase_scroll_speed(num)\"\n" + s +
          "bsl scroll_text_widget \"scroll_up()\"\n" + s + "bsl scroll_text_widget \"scroll_down()\"\n";
  EXPECT_EQ(run(body), "");
  EXPECT_EQ(num(124), 1234.0f);
  auto* scroll = widget_at<scroll_text_widget>(0);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->get_string_count(), 8);
  // Eight blocks, the scrolling widget itself and the timer make ten. The blocks are siblings of
  // the widget, not its children.
  EXPECT_EQ(holder().get_children().size(), 10u) << "the blocks live under the holder, beside its timer";
  EXPECT_EQ(scroll->get_slot_string(5), 5);
  // The speed was set to 0.01 and raised by 0.01, so a step is 0.02. The values are sums of
  // rounded floats, hence the comparison with a tolerance.
  EXPECT_NEAR(scroll->get_slot_y(0), 0.04f, 1e-6f) << "a step up and a step down of 0.02";
  EXPECT_NEAR(scroll->get_slot_y(1), -0.05f + 0.04f, 1e-6f);
  // The colour was set once, after all the strings were added, and has to reach every block; the
  // last one is checked.
  const color c = scroll->get_block(7)->get_block_info().col;
  EXPECT_EQ(c.g, 0.4f);
  EXPECT_EQ(c.a, 0.8f);
  // The widget is shown first, so that standing still in the next frame is due to the scroll
  // method and not to its being hidden.
  scroll->show();
  scroll->frame_advance(1.0f / 60.0f);
  EXPECT_NEAR(scroll->get_slot_y(0), 0.04f, 1e-6f) << "scrolled by hand";
  // Here 0.5 is enough to turn on scrolling by itself. Cut to a whole number, as other calls do
  // with their arguments, it would be 0 and leave the method unchanged.
  EXPECT_EQ(run(push_handle(*scroll) + "psh imm 0.5\nbsl scroll_text_widget \"set_scroll_method(num)\""), "");
  scroll->frame_advance(1.0f / 60.0f);
  // A single frame moves the text by six steps, 6 * 0.02 = 0.12, which takes slot 0 from 0.04 to
  // 0.16.
  EXPECT_NEAR(scroll->get_slot_y(0), 0.04f + 6 * 0.02f, 1e-6f) << "a step for each filled slot";
}

// Bad values are reported; the call takes its arguments and leaves its neutral result.
TEST_F(text_functions, null_stale_and_wrong_class_values_are_reported)
{
  auto* gone = new widget("gone", &holder(), 0.0f, 0.0f);
  const std::string stale = push_handle(*gone);
  delete gone;
  auto* bitmap = new bitmap_widget("bitmap", &holder(), 0.0f, 0.0f, 0);
  block_info_t info;
  auto* block = new text_block_widget("block", &holder(), 0.0f, 0.0f, info);
  auto* blur = new blur_text_widget("blur", &holder(), 0.0f, 0.0f);
  struct row
  {
    std::string value;
    std::string args;
    std::string call;
    bool leaves;
    std::string report;
  };
  // `leaves` is true for the calls that return something. The argument lists are complete even
  // though the calls fail, since a refused call must still take all of them; make_renderable() has
  // eight slots above its widget, three of them for the colour.
  const row rows[] = {
      {"psh imm 0\n", "", "bsl text_file_widget \"get_line()\"", true,
       "text_file_widget::get_line(): the widget is null, unset or stale"},
      {stale, "", "bsl text_file_widget \"peek_next_line()\"", true,
       "text_file_widget::peek_next_line(): the widget is null, unset or stale"},
      {push_handle(*bitmap), "", "bsl text_block_widget \"get_lines_used()\"", true,
       "text_block_widget::get_lines_used(): the widget is not a text_block_widget"},
      {push_handle(*block), "", "bsl vibe_text_block_widget \"disable_vibe()\"", false,
       "vibe_text_block_widget::disable_vibe(): the widget is not a vibe_text_block_widget"},
      {push_handle(*bitmap), "psh str \"x\"\n", "bsl text_file_widget \"add_line(str)\"", false,
       "text_file_widget::add_line(str): the widget is not a text_file_widget"},
      {push_handle(*blur), push_handle(*bitmap) + "psh imm 1\n",
       "bsl blur_text_widget \"add_text_widget(text_block_widget,num)\"", false,
       "add_text_widget(text_block_widget,num): the widget is not a text_block_widget"},
      {"psh imm 0\n", "psh imm 1\npsh imm 2\n", "bsl text_with_buttons_widget \"move_to(num,num)\"", false,
       "text_with_buttons_widget::move_to(num,num): the widget is null, unset or stale"},
      {stale, "psh str \"t\"\npsh str \"blocks\"\n", "bsl scroll_text_widget \"add_string(str,str)\"", false,
       "scroll_text_widget::add_string(str,str): the widget is null, unset or stale"},
      {push_handle(*block), "psh imm 0\npsh imm 1\npsh imm 2\n",
       "bsl text_file_widget \"read_line(str,num,num)\"", false, "the str argument is null, unset or stale"},
      {push_handle(*bitmap), "psh imm 1\npsh imm 2\npsh str \"blocks\"\npsh imm 0\npsh imm 0\npsh imm 1\npsh imm 1\npsh imm 1\n",
       "bsl text_file_widget \"make_renderable(num,num,str,num,num,vector3d)\"", false,
       "the widget is not a text_file_widget"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    // The result is popped only where there is one; popping after a call without a result would
    // take the mark. In those rows slot 0 keeps the zero it starts with.
    const std::string reports = run(r.value + r.args + r.call + (r.leaves ? "\npop static g 0" : ""));
    EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
    EXPECT_EQ(num(0), 0.0f) << "the neutral result";
    EXPECT_EQ(num(124), 1234.0f) << "the stack is as it was";
  }
  // One of the rows tried to put the bitmap into slot 1, and the refusal must not have stored
  // anything there.
  EXPECT_EQ(blur->get_slot(1), nullptr);
}
} // namespace
