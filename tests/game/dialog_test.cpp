/*
 * Runs the game's message dialogs, the memory card check and the display frequency question
 * against scripted pad input, and compares the lines shown and the answers given. A listener
 * collects both into global lists, which tests clear between dialogs. Pad input is text keyed by
 * vertical retrace, so each press is timed against the retrace count. A frame limit makes the game
 * quit if a dialog is never answered, so tests look at the answer text or the quit flag to tell a
 * real answer from a forced one. Cards are image directories set as the root of a slot.
 */
#include "game/dialog_widget.h"
#include "game/mem_card_check.h"
#include "game/pal_to_ntsc_check.h"
#include "game/screen_waits.h"

#include "console/card.h"
#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/storage_one.h"
#include "core/developer_options.h"
#include "core/localize_manager.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/input/input_mgr.h"
#include "platform/master_clock.h"
#include "platform/storage/storage_unit.h"
#include "support/card_images.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "visual/font_mgr.h"
#include "support/gfx_fixture.h"
#include "tools/texture_writer.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <string>
#include <vector>

namespace
{
// These are global because the listener is a plain function without access to the fixture.
std::vector<std::string> shown_lines;
std::vector<std::string> answers;
// The retrace at which each dialog opened.
std::vector<std::uint32_t> opened_at;

// The listener is called for two events: with a null answer when a dialog shows its lines, and
// with the answer text when one is given. An answer call returns early, so its lines are not added
// a second time.
void record(const std::vector<stringx>& lines, const char* answer)
{
  if (answer) {
    answers.emplace_back(answer);
    return;
  }
  opened_at.push_back(console::vi::get_retrace_count());
  for (const stringx& line : lines)
    shown_lines.emplace_back(line.c_str());
}

class dialog_test : public gfx_fixture
{
protected:
  // Pads, the listener and the button count are shared by the whole process, so each test starts
  // by resetting them. opened_at is cleared by forget_shown alone, so a test that reads it calls
  // that first.
  dialog_test()
  {
    console::pad::unplug_all();
    g_master_clock_is_up = true;
    g_game_ptr = &the_game;
    dialog_widget::set_listener(record);
    dialog_widget::reset_button_ready_count();
    shown_lines.clear();
    answers.clear();
  }
  // The game and the slot directories belong to the fixture, so the globals that refer to them are
  // cleared before the members go. The frame limit and the input text would otherwise carry over
  // into the next test.
  ~dialog_test() override
  {
    dialog_widget::set_listener(nullptr);
    set_screen_frame_limit(0);
    console::input_file::clear();
    console::pad::unplug_all();
    console::card::set_slot_root(0, {});
    console::card::set_slot_root(1, {});
    g_game_ptr = nullptr;
    g_master_clock_is_up = false;
    vrxSetEURGB60VerificationFlag(false);
  }
  // Pad lines as the input file writes them; the frame limit ends a dialog that waits on.
  void script(const std::string& text, long frame_limit = 400)
  {
    std::string fault;
    // A failed ASSERT returns from this helper only, and the test itself goes on.
    ASSERT_TRUE(console::input_file::parse(text, "test input", fault)) << fault;
    // The limit is absolute, so the frames already counted are added to the allowance. Otherwise a
    // second script in the same test could start with its limit already passed.
    set_screen_frame_limit(static_cast<long>(global_frame_counter) + screen_frames_shown() + frame_limit);
  }
  // Pad lines at retraces counted from now.
  void press_at(const std::vector<std::pair<int, const char*>>& steps, long frame_limit = 1500)
  {
    // Retraces keep counting during a test, so steps are given relative to now. With now at 100,
    // the step {40, "B"} becomes the line "140 1 B 0 0 0 0 0 0". Buttons stay as they are until
    // the next line, so each press needs a later "-" line to end it.
    const std::uint32_t now = console::vi::get_retrace_count();
    std::string text;
    for (const auto& [retrace, buttons] : steps)
      text += std::to_string(now + static_cast<std::uint32_t>(retrace)) + " 1 " + buttons + " 0 0 0 0 0 0\n";
    script(text, frame_limit);
  }
  // What the next dialog or check loop shows and answers, from a clean start.
  void forget_shown()
  {
    // This clears the record but not the game: a quit flag, a card or a display mode left by an
    // earlier step stays as it is.
    shown_lines.clear();
    answers.clear();
    opened_at.clear();
    dialog_widget::reset_button_ready_count();
  }
  void insert(int slot, card_image_kind kind)
  {
    // The image is put in place before the reload, so that the cache reads the new card and not
    // the state of the slot before it.
    ASSERT_TRUE(insert_card_image(slot, disc.path() / ("slot" + std::to_string(slot)), kind));
    cache.reload_storage_unit(-2);
  }

  pad_input_mgr pads;
  input_mgr inputs;
  storage_mgr cards;
  storage_one cache;
  game the_game;
};

// Pad 1 is connected with nothing held from retrace 0. By the time a dialog opens that is already
// in force, so the dialog starts with its buttons released.
const std::string idle = "0 1 - 0 0 0 0 0 0\n";

TEST_F(dialog_test, layout_places_lines_and_rows_and_sizes_the_window_from_the_widgets)
{
  // The window's picture: a plain colour, drawn under its border in the frame.
  disc.write("gct/dialog_back.gct", write_texture(solid_image(8, 8, {40, 80, 160, 255}), {}));
  // Text glyphs of 10 x 24 pixels: 1/64 of the screen wide, a line 0.05 high.
  write_font(disc, "interface\\font\\frontendfont", block_glyphs(10, 24));
  font_mgr fonts;
  constexpr float glyph_width = 10.0f / 640.0f;
  constexpr float line = 0.05f;
  dialog_widget notice;
  notice.add_line("$abc");
  notice.add_line("");
  notice.show_window();
  const auto& lines = notice.get_lines();
  ASSERT_EQ(lines.size(), 2u);
  // This comes to 0.05 + 0.03 + 0.05 = 0.13. With 0.02 of margin the window is 0.15 high and,
  // centred on 0.5, starts at 0.425, which puts the first line at 0.435 and the second at 0.485.
  const float h = line + 0.03f + 0.05f;  // a line, an empty line, the gap before the rows
  EXPECT_FLOAT_EQ(notice.text_block_height(), h);
  EXPECT_FLOAT_EQ(lines[0]->get_y(), 0.5f - (h + 0.02f) / 2.0f + 0.01f);
  EXPECT_FLOAT_EQ(lines[1]->get_y(), lines[0]->get_y() + line);
  ASSERT_NE(notice.get_window(), nullptr);
  ASSERT_TRUE(notice.get_window()->is_open());
  // The width follows the longest line: "$abc" has four glyphs of 10 / 640, and a tenth is added,
  // which gives 0.06875.
  EXPECT_FLOAT_EQ(notice.get_window()->get_scaled_width(), 1.1f * 4 * glyph_width);
  EXPECT_FLOAT_EQ(notice.get_window()->get_scaled_height(), h + 0.02f);
  EXPECT_FLOAT_EQ(notice.get_window()->get_y(), 0.5f - (h + 0.02f) / 2.0f);
  EXPECT_FALSE(notice.get_window()->is_shown()) << "hidden between frames";
  // The picture can be sampled only after the sent drawing is finished and a retrace has put it on
  // the screen.
  vrxWaitForSender();
  console::vi::wait_for_retrace();
  EXPECT_TRUE(near_color(shown(320, 224), {40, 80, 160, 255}, 2)) << "the window's picture is shown";

  notice.add_row("$OK", dialog_widget::glyph_a);
  // Adding a row makes the text block higher and so moves the window's top, so the positions have
  // to be worked out again after the row is added.
  notice.position_all_text();
  const auto& row = notice.get_rows()[0];
  // The rows start below the text part, 0.13 under the first line's position. The label sits 0.003
  // lower than its glyph and begins 0.01 to the right of it.
  const float row_y = 0.5f - (notice.text_block_height() + 0.02f) / 2.0f + 0.01f + line + 0.03f + 0.05f;
  EXPECT_FLOAT_EQ(row.glyph->get_y(), row_y);
  EXPECT_FLOAT_EQ(row.label->get_y(), row_y + 0.003f);
  EXPECT_FLOAT_EQ(row.label->get_x(), row.glyph->get_x() + 0.01f + row.glyph->get_width());
  EXPECT_FLOAT_EQ(row.glyph->get_scale_x(), 0.8f);
}

TEST_F(dialog_test, a_button_held_when_the_dialog_opens_is_taken_only_after_its_release)
{
  // A held from the start, released at 40, pressed again at 60.
  script("0 1 A 0 0 0 0 0 0\n40 1 - 0 0 0 0 0 0\n60 1 A 0 0 0 0 0 0\n");
  yesno_dialog question;
  question.add_line("$Sure To Exit");
  ASSERT_LT(console::vi::get_retrace_count(), 40u);
  EXPECT_EQ(question.do_dialog(), 0);
  // Counting the press that was already down at the start would return well before 120. The answer
  // is also held for 60 retraces after the press before do_dialog returns.
  EXPECT_GE(console::vi::get_retrace_count(), 60u + 60u) << "1.0 s after the press at 60";
  ASSERT_EQ(answers, std::vector<std::string>{"Yes"});
  // Button rows are recorded as a glyph character and a label. Across these tests "#" goes with A,
  // "$" with B, "%" with Y and "&" with X.
  EXPECT_EQ(shown_lines, (std::vector<std::string>{"$Sure To Exit", "# $Yes", "$ $No"}));
  EXPECT_TRUE(question.get_lines().empty()) << "widgets go when it returns";
}

TEST_F(dialog_test, the_quit_flag_ends_every_dialog_with_its_answer)
{
  script("0 1 A 0 0 0 0 0 0\n", 30);  // never released: never taken
  yesno_dialog question;
  EXPECT_EQ(question.do_dialog(), 1);
  EXPECT_TRUE(the_game.get_quit());
  // The quit flag is still set from the first dialog, so the next two end without any press. Each
  // still reports an answer, which makes three in all.
  ok_dialog notice;
  notice.do_dialog();
  mem_card_check check;
  EXPECT_EQ(check.do_dialog(0x0001, true, 1), 0);
  EXPECT_EQ(answers.size(), 3u);
}

// A dialog asks the host whether anything can still answer it; once nothing can, it ends
// as if the game quit, naming what it waited on, and the game is asked to quit.
TEST_F(dialog_test, a_dialog_nothing_can_answer_gives_up_and_names_itself)
{
  // A lambda without captures can reach a static but not a local, and the static keeps its
  // contents if the test is repeated, hence the clear.
  static std::vector<std::string> asked;
  asked.clear();
  set_answer_check([](const char* what) {
    asked.emplace_back(what);
    // The first two calls say that an answer can still come and the third says that none can. The
    // dialog must therefore ask again while it waits, and stop asking once it is told no.
    return asked.size() < 3;
  });
  script("0 1 - 0 0 0 0 0 0\n", 400);
  yesno_dialog question;
  question.add_line("$Sure To Exit");
  EXPECT_EQ(question.do_dialog(), 1);
  // The check is global and would otherwise answer for the dialogs of later tests.
  set_answer_check(nullptr);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked.back(), "an answer to the dialog \"$Sure To Exit\"");
  EXPECT_EQ(answers, std::vector<std::string>{"No (the game quits)"});
  EXPECT_TRUE(the_game.get_quit());
}

TEST_F(dialog_test, only_the_active_controller_answers_during_play)
{
  the_game.set_front_end(false);
  // Pad 2 is the active one while the script presses B on pad 1. Both B and a quit return 1, so
  // only the answer text shows that the press was ignored.
  inputs.set_current_pad(2);
  script("0 1 - 0 0 0 0 0 0\n30 1 B 0 0 0 0 0 0\n", 80);
  yesno_dialog question;
  EXPECT_EQ(question.do_dialog(), 1);
  EXPECT_EQ(answers, std::vector<std::string>{"No (the game quits)"}) << "the pad is not the active one";
}

TEST_F(dialog_test, in_a_menu_level_any_controller_answers_and_becomes_the_active_one)
{
  the_game.set_front_end(true);
  inputs.set_current_pad(2);
  // The input is the same kind of press as in the test above, so the front end flag is what makes
  // the difference. The answer is a plain "No" and pad 1 takes over from pad 2.
  script("0 1 - 0 0 0 0 0 0\n30 1 B 0 0 0 0 0 0\n36 1 - 0 0 0 0 0 0\n", 200);
  yesno_dialog question;
  EXPECT_EQ(question.do_dialog(), 1);
  EXPECT_EQ(answers, std::vector<std::string>{"No"});
  EXPECT_EQ(inputs.get_current_pad(), 1);
  EXPECT_FALSE(the_game.get_quit());
}

TEST_F(dialog_test, the_generic_set_names_each_slot_and_its_buttons)
{
  struct row
  {
    card_image_kind slot_a;
    bool slot_b;
    bool booting;
    std::vector<std::string> lines;
  };
  // The continue row follows the booting flag, and the "Unable to Load" line shows only when not
  // booting. The Format row appears just for the unformatted card. An empty string is a blank line
  // between the parts.
  const std::vector<row> rows = {
      {card_image_kind::blank, false, true,
       {"$Memory Stat Msg 4A", "", "$Memory Stat Msg 4B", "", "$Please Insert", "# $Retry",
        "$ $Continue WO Save Booting"}},
      {card_image_kind::damaged_save, false, false,
       {"$GC Corrupt File 2A", "$GC Corrupt File 1", "", "$Memory Stat Msg 4B", "", "$Unable to Load 1",
        "$Please Insert Another", "# $Retry", "$ $Continue WO Save Bonus"}},
      {card_image_kind::unformatted, false, true,
       {"$Memory Stat Msg 7A", "$It Needs Format", "", "$Memory Stat Msg 4B", "", "$Please Insert Another",
        "# $Retry", "$ $Continue WO Save Booting", "% $Format"}},
  };
  for (const row& r : rows) {
    // The card of the previous row is taken out first. For blank nothing is put in, so here that
    // kind means an empty slot, and the cache is reloaded directly because insert is not there to
    // do it.
    console::card::set_slot_root(0, {});
    if (r.slot_a != card_image_kind::blank)
      insert(0, r.slot_a);
    else
      cache.reload_storage_unit(-2);
    shown_lines.clear();
    answers.clear();
    dialog_widget::reset_button_ready_count();
    const std::uint32_t now = console::vi::get_retrace_count();
    script(std::to_string(now) + " 1 - 0 0 0 0 0 0\n" + std::to_string(now + 40) + " 1 B 0 0 0 0 0 0\n" +
           std::to_string(now + 46) + " 1 - 0 0 0 0 0 0\n");
    mem_card_check check;
    EXPECT_EQ(check.do_dialog(0x0002, r.booting, 0), mem_card_check::CONTINUE);
    EXPECT_EQ(shown_lines, r.lines);
  }
}

TEST_F(dialog_test, a_usable_card_with_nothing_wrong_shows_nothing)
{
  insert(0, card_image_kind::blank);
  // No script is needed, as the check returns NOTHING without opening a dialog.
  mem_card_check check;
  EXPECT_EQ(check.do_dialog(0x0001, false, 0), mem_card_check::NOTHING);
  EXPECT_TRUE(shown_lines.empty());
}

TEST_F(dialog_test, the_corrupt_set_erases_the_save_file_with_a)
{
  insert(0, card_image_kind::damaged_save);
  const std::uint32_t now = console::vi::get_retrace_count();
  script(idle + std::to_string(now + 40) + " 1 A 0 0 0 0 0 0\n");
  mem_card_check check;
  EXPECT_EQ(check.do_dialog(0x004A, false, 0), mem_card_check::ERASE);
  EXPECT_EQ(shown_lines, (std::vector<std::string>{"$GC Corrupt File 1", "$GC Corrupt File 2A", "$GC Corrupt File 3",
                                                   "# $OK"}));
}

TEST_F(dialog_test, the_check_loop_finds_the_damaged_file_first_erases_it_and_retries_on_request)
{
  // With no level context the loop returns at once, even though no card is in. The context made
  // next is what lets the later calls do their work.
  the_game.do_memory_card_check(0x0001, true, 0);
  EXPECT_TRUE(answers.empty()) << "no level file context: nothing happens";

  disc_fixture files;
  files.manager().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  insert(0, card_image_kind::damaged_save);
  const std::uint32_t now = console::vi::get_retrace_count();
  auto at = [&](int retrace, const char* buttons) {
    return std::to_string(now + static_cast<std::uint32_t>(retrace)) + " 1 " + buttons + " 0 0 0 0 0 0\n";
  };
  // A erases the damaged file; the booting check is then not shown, as slot A is fine.
  script(idle + at(40, "A") + at(46, "-"), 1000);
  // The damaged file is dealt with before the set asked for by the mode, so ERASE comes first. The
  // loop then checks again and finds nothing left to show.
  the_game.do_memory_card_check(0x0001, true, 0);
  EXPECT_EQ(answers, std::vector<std::string>{"erase the damaged save file"});
  EXPECT_FALSE(cache.file_exists(0, save_game_file::file_name));

  // No card at all, not booting: A retries, the next pass shows the set again, B ends it.
  console::card::set_slot_root(0, {});
  answers.clear();
  const std::uint32_t later = console::vi::get_retrace_count();
  auto then = [&](int retrace, const char* buttons) {
    return std::to_string(later + static_cast<std::uint32_t>(retrace)) + " 1 " + buttons + " 0 0 0 0 0 0\n";
  };
  // A at 40 is held for about 60 retraces before the loop goes on, so the second set opens at
  // around 100. B at 200 falls within it and cannot be taken by the first set.
  script(then(0, "-") + then(40, "A") + then(46, "-") + then(200, "B") + then(206, "-"), 1000);
  the_game.do_memory_card_check(0x0002, false, 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"retry", "continue without saving"}));
  files.manager().clear_level_context();
}

TEST_F(dialog_test, too_few_blocks_offers_to_leave_and_yes_resets_the_console)
{
  disc_fixture files;
  files.manager().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  insert(0, card_image_kind::full);
  // The number of blocks is asked of the game and not written down here, because it is part of the
  // expected text further down.
  const int blocks = the_game.get_gamefile()->get_total_save_game_blocks(0);
  ASSERT_GT(blocks, 0);
  const std::vector<std::string> set = {"$Memory Stat Msg 5A", "$Memory Stat Msg 5_2", "", "$Memory Stat Msg 4B", "",
                                        "$Blocks Required 1", std::to_string(blocks) + "$Blocks Required 2", "",
                                        "# $Retry", "$ $Continue WO Save Booting", "& $Manage Card"};
  const std::vector<std::string> leave = {"$Continue Will Exit Game", "$Sure To Exit", "# $Yes", "$ $No"};
  // X, then No: the set comes again; X, then Yes: the console resets and the loop ends.
  forget_shown();
  // The presses are 160 retraces apart, which leaves room for the 60 that follow an answer and for
  // the next dialog to open with the button released.
  press_at({{0, "-"}, {40, "X"}, {46, "-"}, {200, "B"}, {206, "-"}, {360, "X"}, {366, "-"}, {520, "A"}, {526, "-"}},
           2500);
  the_game.do_memory_card_check(0x0001, true, 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"manage the card", "No", "manage the card", "Yes"}));
  std::vector<std::string> expected = set;
  expected.insert(expected.end(), leave.begin(), leave.end());
  expected.insert(expected.end(), set.begin(), set.end());
  expected.insert(expected.end(), leave.begin(), leave.end());
  EXPECT_EQ(shown_lines, expected);
  // The reset request and the black screen are global states left by the Yes answer. Both are
  // undone below so that later tests start without them.
  EXPECT_TRUE(console::os::reset_requested());
  console::os::clear_reset_request();
  console::vi::set_black(false);
  files.manager().clear_level_context();
}

TEST_F(dialog_test, format_answers_yes_formats_the_card_and_a_failure_shows_on_the_next_pass)
{
  disc_fixture files;
  files.manager().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  const std::vector<std::string> question = {"$Format Warn 1A", "$Format Warn 2", "$Really Format A",
                                             "$Really Format A2", "# $Yes", "$ $No"};

  // A rename that cannot happen makes the format fail; the next pass says so for slot A.
  insert(0, card_image_kind::unformatted);
  // A directory stands where the format needs its temporary file, so the step that would put the
  // new image in place fails and the card stays unformatted.
  const std::filesystem::path blocked = disc.path() / "slot0" / "card.img.tmp";
  std::filesystem::create_directory(blocked);
  forget_shown();
  press_at({{0, "-"}, {40, "Y"}, {46, "-"}, {200, "A"}, {206, "-"}, {360, "B"}, {366, "-"}});
  the_game.do_memory_card_check(0x0001, true, 0);
  // The obstacle goes before the second half of the test, where the same card has to format
  // without trouble.
  std::filesystem::remove(blocked);
  EXPECT_EQ(answers, (std::vector<std::string>{"format", "Yes", "continue without saving"}));
  // The last row of the format question marks where it ends, so what follows is the progress text
  // and the set of the next pass. That set has no "%" row, although the card started out
  // unformatted.
  const auto no_row = std::find(shown_lines.begin(), shown_lines.end(), "$ $No");
  ASSERT_NE(no_row, shown_lines.end());
  const std::vector<std::string> after(no_row + 1, shown_lines.end());
  EXPECT_EQ(after, (std::vector<std::string>{"$Formatting1A", "$Formatting2", "$Formatting3", "$Memory Stat Msg 6A",
                                             "$It Cannot Use", "", "$Memory Stat Msg 4B", "", "$Failed Format 3A", "",
                                             "# $Retry", "$ $Continue WO Save Booting"}))
      << "slot A reads as an I/O error and offers no format";

  // Yes formats the card; the next pass finds nothing wrong and the loop ends.
  forget_shown();
  press_at({{0, "-"}, {40, "Y"}, {46, "-"}, {200, "A"}, {206, "-"}});
  the_game.do_memory_card_check(0x0001, true, 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"format", "Yes"}));
  std::vector<std::string> asked = question;
  asked.insert(asked.end(), {"$Formatting1A", "$Formatting2", "$Formatting3"});
  // Only the last nine lines are compared, six of the question and three of progress. Nothing may
  // follow them, since the pass after a good format shows no set.
  EXPECT_EQ(std::vector<std::string>(shown_lines.end() - static_cast<long>(asked.size()), shown_lines.end()), asked);
  EXPECT_EQ(the_game.get_gamefile()->get_storage_info(0), 0);
  files.manager().clear_level_context();
}

TEST_F(dialog_test, no_card_and_a_wrong_device_ask_for_a_memory_card)
{
  struct row
  {
    bool card_in_a;
    int mode;
    bool booting;
    std::vector<std::string> lines;
  };
  // Both cases show the same ending with different words: mode 0x0002 speaks of loading and bonus,
  // mode 0x0201 of saving and the menu. A foreign device gets its own two lines but is also asked
  // to make way for a card.
  const std::vector<row> rows = {
      {false, 0x0002, false,
       {"$Memory Stat Msg 4A", "", "$Memory Stat Msg 4B", "", "$Unable to Load 1", "$Please Insert", "# $Retry",
        "$ $Continue WO Save Bonus"}},
      {true, 0x0201, false,
       {"$Memory Stat Msg 10A1", "$Memory Stat Msg 10", "", "$Memory Stat Msg 4B", "", "$Unable to Save 1",
        "$Please Insert", "# $Retry", "$ $Continue WO Save Menu Start"}},
  };
  for (const row& r : rows) {
    console::card::set_slot_root(0, {});
    if (r.card_in_a)
      insert(0, card_image_kind::other_device);
    else
      cache.reload_storage_unit(-2);
    forget_shown();
    press_at({{0, "-"}, {40, "B"}, {46, "-"}}, 400);
    mem_card_check check;
    EXPECT_EQ(check.do_dialog(r.mode, r.booting, 0), mem_card_check::CONTINUE);
    EXPECT_EQ(shown_lines, r.lines);
  }
}

TEST_F(dialog_test, the_removed_damaged_and_corrupt_sets_in_both_line_orders)
{
  disc_fixture files;  // the developer options hold the language
  localize_manager language;
  // A usable card stays in slot A for all rows, so the lines come from the mode and the language
  // and not from what is in the slot.
  insert(0, card_image_kind::blank);
  struct row
  {
    int mode;
    bool japanese;
    const char* button;
    std::vector<std::string> lines;
  };
  // Japanese drops the "$Please Insert 1" line and puts the slot line of the corrupt set ahead of
  // the general one. Modes 0x004A and 0x0052 differ in the bits 0x08 and 0x10, and their lines end
  // in A and B to match.
  const std::vector<row> rows = {
      {0x000D, false, "B",
       {"$Card Removed 1A", "$Card Removed 2", "$Save Failed", "$Please Insert 1", "$Please Insert 2A", "# $Retry",
        "$ $Continue WO Save Bonus"}},
      {0x000D, true, "B",
       {"$Card Removed 1A", "$Card Removed 2", "$Save Failed", "$Please Insert 2A", "# $Retry",
        "$ $Continue WO Save Bonus"}},
      {0x0022, false, "A",
       {"$Memory Stat Msg 6B", "$It Cannot Use", "$Load Failed", "$Please Insert 1", "$Please Insert 2B", "# $Retry",
        "$ $Continue WO Save Bonus"}},
      {0x0022, true, "A",
       {"$Memory Stat Msg 6B", "$It Cannot Use", "$Load Failed", "$Please Insert 2B", "# $Retry",
        "$ $Continue WO Save Bonus"}},
      {0x004A, true, "A", {"$GC Corrupt File 2A", "$GC Corrupt File 1", "$GC Corrupt File 3", "# $OK"}},
      {0x0052, false, "A", {"$GC Corrupt File 1", "$GC Corrupt File 2B", "$GC Corrupt File 3", "# $OK"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    os_developer_options::instance->set_int(os_developer_options::LANGUAGE, r.japanese ? LANGUAGE_JAPANESE : 0);
    forget_shown();
    press_at({{0, "-"}, {40, r.button}, {46, "-"}}, 400);
    mem_card_check check;
    // B always continues. A means erase when the mode has the corrupt bit and retry when it does
    // not, so the same button needs two expected results.
    const int expected = std::string(r.button) == "B" ? mem_card_check::CONTINUE
                         : (r.mode & mem_card_check::mode_corrupt) ? mem_card_check::ERASE
                                                                   : mem_card_check::RETRY;
    EXPECT_EQ(check.do_dialog(r.mode, false, 0), expected);
    EXPECT_EQ(shown_lines, r.lines);
  }
}

TEST_F(dialog_test, a_card_pulled_out_under_the_corrupt_set_ends_it)
{
  insert(0, card_image_kind::damaged_save);
  forget_shown();
  press_at({{0, "-"}}, 600);
  // The script presses nothing, so only the removal can end this dialog. The answer is then RETRY
  // and not ERASE, since the file to erase has gone with the card.
  console::card::inject_fault(40, console::card::fault::pulled_out);
  mem_card_check check;
  EXPECT_EQ(check.do_dialog(0x004A, false, 0), mem_card_check::RETRY);
  console::card::clear_faults();
  EXPECT_FALSE(the_game.get_quit()) << "ended by the card, not by the frame limit";
  EXPECT_EQ(answers, std::vector<std::string>{"retry (the card changed)"});
}

TEST_F(dialog_test, display_frequency_asks_only_on_pal_and_switches_the_mode)
{
  vrxSetTVMode(1);
  pal_to_ntsc_check ntsc;
  ntsc.do_dialog();
  EXPECT_TRUE(shown_lines.empty());

  vrxSetTVMode(2);
  vrxSetEURGB60VerificationFlag(true);
  const std::uint32_t now = console::vi::get_retrace_count();
  auto at = [&](int retrace, const char* buttons) {
    return std::to_string(now + static_cast<std::uint32_t>(retrace)) + " 1 " + buttons + " 0 0 0 0 0 0\n";
  };
  // Two dialogs are answered here: the question with A at 100 and the notice that follows with A
  // at 300. The release at 110 is needed, as a button still held would not count for the second.
  script(idle + at(100, "A") + at(110, "-") + at(300, "A") + at(310, "-"), 2000);
  pal_to_ntsc_check yes;
  yes.do_dialog();
  EXPECT_EQ(answers, (std::vector<std::string>{"Yes", "OK"}));
  EXPECT_EQ(vrxGetTVMode(), 4u);
  EXPECT_TRUE(vrxGetEURGB60VerificationFlag());
  EXPECT_NE(std::find(shown_lines.begin(), shown_lines.end(), "$Set To 60"), shown_lines.end());
}

TEST_F(dialog_test, display_frequency_no_clears_the_setting_and_other_modes_ask_nothing)
{
  for (const std::uint32_t mode : {1u, 3u, 4u}) {
    vrxSetTVMode(mode);
    vrxSetEURGB60VerificationFlag(true);
    const std::uint32_t before = console::vi::get_retrace_count();
    pal_to_ntsc_check check;
    check.do_dialog();
    EXPECT_TRUE(shown_lines.empty()) << mode;
    // An equal count proves that the check returns before its first half-second wait and does not
    // merely stay silent.
    EXPECT_EQ(console::vi::get_retrace_count(), before) << "no wait in mode " << mode;
  }

  // The setting on: the question opens after the first half-second pass; B answers No.
  vrxSetTVMode(2);
  forget_shown();
  const std::uint32_t start = console::vi::get_retrace_count();
  press_at({{0, "-"}, {100, "B"}, {110, "-"}, {300, "A"}, {310, "-"}}, 2000);
  pal_to_ntsc_check no;
  no.do_dialog();
  EXPECT_EQ(answers, (std::vector<std::string>{"No", "OK"}));
  ASSERT_FALSE(opened_at.empty());
  // Half a second is 30 retraces, so the question must open after one pass and before a second one
  // would end. B at 100 then lands on an open question.
  EXPECT_GE(opened_at[0], start + 30);
  EXPECT_LT(opened_at[0], start + 60);
  EXPECT_NE(std::find(shown_lines.begin(), shown_lines.end(), "$Set To 50"), shown_lines.end());
  // No clears the setting and leaves the mode at 2. The last part of this test relies on that
  // cleared setting.
  EXPECT_FALSE(vrxGetEURGB60VerificationFlag());
  EXPECT_EQ(vrxGetTVMode(), 2u);

  // The setting off and no B: twenty passes of half a second, then nothing is asked.
  forget_shown();
  const std::uint32_t quiet = console::vi::get_retrace_count();
  press_at({{0, "-"}}, 2000);
  pal_to_ntsc_check untouched;
  untouched.do_dialog();
  EXPECT_TRUE(shown_lines.empty());
  // Twenty passes of 30 retraces make 600. The quit flag stays clear, so the check ended by itself
  // and not through the limit of 2000 frames.
  EXPECT_GE(console::vi::get_retrace_count(), quiet + 600);
  EXPECT_FALSE(the_game.get_quit());
}

TEST_F(dialog_test, a_quit_during_the_frequency_question_leaves_the_setting)
{
  vrxSetTVMode(2);
  vrxSetEURGB60VerificationFlag(true);
  // The limit of 20 frames makes the game quit early, with no button pressed. A quit must not
  // count as No, which would have cleared the setting, nor as Yes, which would have changed the
  // mode.
  script(idle, 20);
  pal_to_ntsc_check check;
  check.do_dialog();
  EXPECT_TRUE(the_game.get_quit());
  EXPECT_TRUE(vrxGetEURGB60VerificationFlag());
  EXPECT_EQ(vrxGetTVMode(), 2u);
}
} // namespace
