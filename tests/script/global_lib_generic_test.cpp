// The generic functions, interface placements and developer flags, run by assembled
// scripts.
#include "library_fixture.h"

#include "console/card.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/pstring.h"
#include "game/game_settings.h"
#include "game/storage_one.h"
#include "platform/console_states.h"
#include "platform/master_clock.h"
#include "platform/storage/storage_unit.h"
#include "tools/placement_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds the text of one call, with the code first and the unused fourth argument fixed at 0. The
// result stays on the script's stack, so `keep()` has to follow. Floats are written with six
// decimals: `func1(3, 2)` pushes 3, 2.000000, 0.000000 and 0.
std::string func1(int code, float a = 0, float b = 0)
{
  return "psh imm " + std::to_string(code) + "\npsh imm " + std::to_string(a) + "\npsh imm " + std::to_string(b) +
         "\npsh imm 0\nbsl \"generic_func1(num,num,num,num)\"\n";
}
// The code is a float here, unlike in `func1()`, so that a test can ask for a fractional one such
// as 1.5.
std::string funca(float code, int a = 0)
{
  return "psh imm " + std::to_string(code) + "\npsh imm " + std::to_string(a) +
         "\npsh imm 0\npsh imm 0\nbsl \"generic_funca(num,num,num,num)\"\n";
}
// `text` goes between the quotes unchanged, tabs and bytes above 127 included.
std::string funcb(int code, const std::string& text, int n = 0)
{
  return "psh imm " + std::to_string(code) + "\npsh str \"" + text + "\"\npsh imm " + std::to_string(n) +
         "\npsh imm 0\nbsl \"generic_funcb(num,str,num,num)\"\n";
}
// Pops the last result into a static. Offsets are in bytes and a value takes four, so neighbouring
// results go to 0, 4, 8 and so on.
std::string keep(int offset) { return "pop static g " + std::to_string(offset) + "\n"; }
} // namespace

class generic_functions : public library_fixture
{
protected:
  // Loads and runs a script of its own for the call, reusing static 0. It expects a pass without
  // reports, so a test that provokes a report has to load its script itself. Calls made just for
  // their effect go through here too, because their result must still be popped.
  float number(const std::string& call)
  {
    load_g(call + keep(0));
    EXPECT_EQ(pass(), "") << call;
    return num(0);
  }
  // The same for functions that return a string: static 0 is read with `str()` instead of `num()`.
  std::string text(const std::string& call)
  {
    load_g(call + keep(0));
    EXPECT_EQ(pass(), "") << call;
    return str(0);
  }
  game_settings& settings() { return *the_game->get_gamefile(); }
};

// The purchasable rows sorted by points, the lower row first between equals: 0, 1, 2, 16,
// then the costumes 3, 4, 5 and 6 at 99,999 each.
TEST_F(generic_functions, ranked_rows_are_sorted_by_points_and_ties_by_row)
{
  // The position is the rank that scripts pass, the value is the row in the settings. At rank 3
  // the script must get the data of row 16; code that took the rank for a row would return row 3.
  const int rows_by_rank[] = {0, 1, 2, 16, 3, 4, 5, 6};
  // Code 8 gives the number of ranked rows. Codes 3 and 7 turn a rank into points and group, and
  // `generic_funca` codes 1 and 2 into name and description.
  EXPECT_EQ(number(func1(8)), 8.0f);
  for (int rank = 0; rank < 8; ++rank)
  {
    const int row = rows_by_rank[rank];
    EXPECT_EQ(number(func1(3, static_cast<float>(rank))), static_cast<float>(settings().bonus_get_required_point(row)))
      << "rank " << rank;
    EXPECT_EQ(number(func1(7, static_cast<float>(rank))), static_cast<float>(settings().bonus_get_group(row)));
    EXPECT_EQ(text(funca(1, rank)), std::string(settings().bonus_get_name(row).c_str())) << "rank " << rank;
    EXPECT_EQ(text(funca(2, rank)), std::string(settings().bonus_get_description(row).c_str()));
  }
  // The loop compares two readings of the same table and would not notice changed contents. The
  // literal values from here on pin them.
  EXPECT_EQ(number(func1(3, 0)), 10000.0f) << "the cheapest";
  // No language is loaded: a name reads as its own key.
  EXPECT_EQ(text(funca(1, 4)), "$Dorra Wellam");
  EXPECT_EQ(text(funca(1, 5)), "$Wrestler Tarnok") << "equal points: the lower row first";
  // With eight rows the last rank is 7, so 8 is the first one past the end and -1 the last one
  // before the start.
  for (int rank : {8, -1})
  {
    EXPECT_EQ(number(func1(3, static_cast<float>(rank))), 0.0f) << "no row in place " << rank;
    EXPECT_EQ(text(funca(1, rank)), "");
    EXPECT_EQ(text(funca(7, rank)), "");
  }
}

TEST_F(generic_functions, ranked_rows_are_switched_and_open_by_points_or_progress)
{
  // Code 6 switches by rank: rank 4 is row 3 and rank 5 is row 4. Switching on the second costume
  // therefore has to switch off row 3.
  EXPECT_EQ(number(func1(6, 4, 1)), 0.0f);
  EXPECT_TRUE(settings().bonus_get_state(3));
  number(func1(6, 5, 1));
  EXPECT_FALSE(settings().bonus_get_state(3)) << "one costume at a time";
  EXPECT_EQ(number(func1(4, 5)), 1.0f);
  // Rank 8 has no row. The switch is ignored, and code 4, which reads the state by rank, gives 0.
  number(func1(6, 8, 1));
  EXPECT_EQ(number(func1(4, 8)), 0.0f);

  EXPECT_EQ(number(func1(18, 0)), 0.0f);
  // The key is dereferenced without a check, so this name has to exist among the settings.
  settings().get_current().set_value(*game_data::find_key(pstring("M1A_COMPLETE_BONUS")), 10000.0f);
  EXPECT_EQ(number(func1(5)), 10000.0f);
  // The limit is inclusive: the row costs 10,000 and the total is exactly 10,000. Before the
  // points were added the same question gave 0.
  EXPECT_EQ(number(func1(18, 0)), 1.0f) << "10,000 points open the bowling row";
  EXPECT_EQ(number(func1(18, 1)), 0.0f);
  EXPECT_EQ(number(func1(18, 4)), 0.0f);
  // Reaching the last level, `g_num_levels - 1`, on difficulty 1 counts as finishing the game on
  // easy. Rank 4 opens that way although 10,000 points are far below its 99,999.
  settings().get_current().set_highest_level(1, g_num_levels - 1);
  EXPECT_EQ(number(func1(18, 4)), 1.0f) << "the game finished on easy opens the first costumes";
  EXPECT_EQ(number(func1(18, 6)), 0.0f) << "but not the one for normal";
  EXPECT_EQ(number(func1(24)), static_cast<float>(g_num_levels - 1));
  // Code 7 names what a row asks for: a points row gives its price, a costume gives the difficulty
  // to beat.
  EXPECT_EQ(text(funca(7, 0)), "10000 $pts to open next secret");
  EXPECT_EQ(text(funca(7, 4)), "$Beat On Easy");
}

TEST_F(generic_functions, game_and_storage_switches)
{
  // Code 15 raises the flag and code 16 lowers it. The flag belongs to `console_states` and not to
  // the fixture, so it is left lowered.
  number(func1(15));
  EXPECT_TRUE(console_states::is_memcard_save_in_process);
  number(func1(16));
  EXPECT_FALSE(console_states::is_memcard_save_in_process);
  number(func1(20, 1));
  EXPECT_EQ(number(func1(19)), 1.0f);
  number(func1(20, 0));
  EXPECT_EQ(number(func1(19)), 0.0f);
  the_game->set_final_level(true);
  EXPECT_EQ(number(func1(21)), 1.0f);
  number(func1(2, 12));
  EXPECT_EQ(g_num_levels, 12);
  // `g_num_levels` is a global that outlives this test, so the 12 set through code 2 is replaced
  // by hand.
  g_num_levels = 24;
  // Code 11 follows bonus row 1. Code 10 must stay at 0, which shows that the two do not read the
  // same row.
  settings().bonus_set_state(1, true);
  EXPECT_EQ(number(func1(11)), 1.0f);
  EXPECT_EQ(number(func1(10)), 0.0f);
  settings().cheat_set_state(17, true);
  EXPECT_EQ(number(func1(14)), 1.0f);
  settings().bonus_set_state(16, true);
  number(func1(17, 1));
  EXPECT_FALSE(settings().bonus_get_state(16)) << "a full new game switches the bought rows off";
  EXPECT_EQ(number(func1(13)), 0.0f);
  EXPECT_EQ(number(func1(99)), 0.0f);
  // `func1()` takes the code as an int, so the fractional one is written out here.
  EXPECT_EQ(number("psh imm 1.5\npsh imm 0\npsh imm 0\npsh imm 0\nbsl \"generic_func1(num,num,num,num)\"\n"), 0.0f)
    << "codes are whole numbers";
}

TEST_F(generic_functions, storage_blocks_come_from_the_first_unit_that_reports_them)
{
  // Declared outside the inner block, so the directory with the card image lasts until the slot
  // has been cleared below.
  temp_dir cards;
  ASSERT_TRUE(console::card::make_image(cards.path() / "slot1", {}));
  console::card::set_slot_root(1, cards.path() / "slot1");
  {
    // The manager and the cache live in this block alone, so that the last check can ask for
    // blocks with no storage in place.
    storage_mgr manager;
    storage_one cache;
    cache.reload_storage_unit(-2);
    // Slot 1 alone has an image. A question that starts at unit 0 has to move on to unit 1 for its
    // count.
    EXPECT_EQ(number(func1(1, 0)), 1.0f) << "unit 0 has no card: unit 1's count";
    EXPECT_EQ(number(func1(1, 1)), 1.0f);
    // Code 23 switches the cache and code 27 asks whether a unit is valid. Unit 5 gives 0 with the
    // cache on and 1 with it off, without anything about the unit having changed.
    number(func1(23, 1));
    EXPECT_TRUE(cache.get_enable_cache());
    EXPECT_EQ(number(func1(27, 5)), 0.0f) << "nothing cached for unit 5";
    number(func1(23, 0));
    EXPECT_EQ(number(func1(27, 5)), 1.0f) << "with the cache off every unit is valid";
    EXPECT_EQ(number(func1(9, 1)), 0.0f);
    number(func1(22));
    // The cache gives up its units while the manager, declared before it, still exists.
    cache.release_storage_units();
  }
  // The slot setting would outlast this test, so it is cleared before the temporary directory goes
  // away.
  console::card::set_slot_root(1, {});
  EXPECT_EQ(number(func1(1, 0)), 0.0f) << "no storage at all";
}

TEST_F(generic_functions, the_stopwatch_counts_time_base_seconds)
{
  // Time now moves just when the test advances it, which is why the first reading can be compared
  // with exactly 0.
  console::os::set_deterministic_time(true);
  master_clock clock;
  // The flag is raised once the clock exists and lowered before it goes out of scope, so it never
  // announces a clock that is gone.
  g_master_clock_is_up = true;
  number(func1(25));
  EXPECT_EQ(number(func1(26)), 0.0f);
  // Evaluated from the left: the ticks of one second times 3, then halved, which is 1.5 seconds.
  // In brackets, `3 / 2` would be 1.
  console::os::advance_time(console::os::timer_clock * 3 / 2);
  EXPECT_FLOAT_EQ(number(func1(26)), 1.5f);
  // Time has moved since code 25 started the stopwatch, so a stamp made at the start alone would
  // now lag by 1.5 seconds.
  EXPECT_EQ(clock.get_time(), console::os::get_time()) << "the master clock was stamped";
  g_master_clock_is_up = false;
  console::os::set_deterministic_time(false);
}

TEST_F(generic_functions, the_fixed_texts_and_the_reserved_functions)
{
  EXPECT_EQ(text(funca(6)), "\xAE");
  for (float code : {3.0f, 4.0f, 5.0f, 8.0f, 1.5f})
    EXPECT_EQ(text(funca(code, 0)), "") << "code " << code;
  // These functions take a string second, and two of them a string third as well, so the builders
  // above do not fit. The first two answer 1 and the last one 0.
  EXPECT_EQ(number("psh imm 1\npsh str \"x\"\npsh imm 0\npsh imm 0\nbsl \"generic_func2(num,str,num,num)\"\n"), 1.0f);
  EXPECT_EQ(number("psh imm 1\npsh str \"x\"\npsh str \"y\"\npsh imm 0\nbsl \"generic_func3(num,str,str,num)\"\n"), 1.0f);
  EXPECT_EQ(number("psh imm 1\npsh str \"x\"\npsh str \"y\"\npsh imm 0\nbsl \"generic_funcc(num,str,str,num)\"\n"), 0.0f);
}

TEST_F(generic_functions, tokens_split_at_button_marks)
{
  struct row
  {
    const char* text;
    const char* first;
    const char* rest;
  };
  // Code 2 returns the first token and code 3 what follows it. Leading blanks are dropped, and a
  // token ends at a blank or right after a button mark. The blank after a word goes too, so "Press
  // ~A to jump" leaves "~A to jump", whereas the one after a mark stays: "~A to jump" leaves " to
  // jump".
  const row rows[] = {
    {"Press ~A to jump", "Press", "~A to jump"},
    {"~A to jump", "~A", " to jump"},
    {"   ", "", ""},
    {"  ~B", "~B", ""},
    {"\tPress \t", "Press", ""},
    {"one ~X two ~Y", "one", "~X two ~Y"},
  };
  for (const row& r : rows)
  {
    EXPECT_EQ(text(funcb(2, r.text)), r.first) << r.text;
    EXPECT_EQ(text(funcb(3, r.text)), r.rest) << r.text;
  }
}

TEST_F(generic_functions, upper_case_and_localisation_escapes)
{
  // The byte C9 passes through unchanged: letters outside ASCII are not raised. The `z` may follow
  // the escape directly because it is no hex digit.
  EXPECT_EQ(text(funcb(1, "abc-\xC9z")), "ABC-\xC9Z");
  // Every dollar sign is doubled, not just the first: "$$5" comes back with four of them.
  EXPECT_EQ(text(funcb(4, "$Save")), "$$Save");
  EXPECT_EQ(text(funcb(4, "$$5")), "$$$$5");
  EXPECT_EQ(text(funcb(4, "Save")), "Save");
  EXPECT_EQ(text(funcb(9, "Save")), "") << "a code outside the table";
}

TEST_F(generic_functions, the_permanent_string_has_one_index)
{
  // Code 5 stores the text and code 6 returns it, ignoring its own text argument. The ring is
  // restarted between the two, so the string has to survive that. The last number is the index: 1
  // on the second write and 2 on the second read are both refused.
  load_g(funcb(5, "kept") + keep(0) + "psh imm 1\nbsl \"lock_string_pool()\"\n" + funcb(6, "ignored") + keep(4) +
         funcb(5, "other", 1) + keep(8) + funcb(6, "ignored", 2) + keep(12) + funcb(6, "ignored") + keep(16));
  const std::string reports = pass();
  EXPECT_EQ(str(0), "kept");
  EXPECT_EQ(str(4), "kept");
  EXPECT_EQ(num(0), num(4)) << "the same string";
  EXPECT_EQ(str(8), "");
  EXPECT_EQ(str(12), "");
  // Read once more after the refused calls, to show that "other" did not replace the stored text.
  EXPECT_EQ(str(16), "kept") << "index 1 wrote nothing";
  EXPECT_NE(reports.find("generic_funcb(num,str,num,num): the permanent string has only index 0, not 1"),
            std::string::npos)
    << reports;
  // The refused read is reported as well, with its own index.
  EXPECT_NE(reports.find("not 2"), std::string::npos);
}

TEST_F(generic_functions, placements_default_to_0_and_the_scale_to_1)
{
  // The order matters: getter `i` writes static `4 * i`, and `expected` below lists its values in
  // the same order. The scale is number 4, so it lands in static 16.
  const char* const getters[] = {"get_widget_pos_x(str)", "get_widget_pos_y(str)", "get_widget_width(str)",
                                 "get_widget_height(str)", "get_widget_scale(str)", "get_widget_layer(str)",
                                 "get_widget_flags(str)"};
  // Reads the seven values of one element in a single script and pass. The results replace those
  // of the element read before.
  auto read_all = [&](const char* name) {
    std::string body;
    for (int i = 0; i < 7; ++i)
      body += std::string("psh str \"") + name + "\"\nbsl \"" + getters[i] + "\"\n" + keep(4 * i);
    load_g(body);
    EXPECT_EQ(pass(), "");
  };
  read_all("HEALTH_BAR");
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(num(4 * i), i == 4 ? 1.0f : 0.0f) << getters[i] << " without a table";
  // The file must be on the disc before `read()` below, which turns "hud" into `interface\hud.fe`.
  disc.write("interface\\hud.fe", write_placement_file({{"HEALTH_BAR",
                                                          {{"pos_x", "300"},
                                                           {"pos_y", "200"},
                                                           {"width", "0.3"},
                                                           {"height", "0.4"},
                                                           {"scale", "2"},
                                                           {"layer", "5"},
                                                           {"flags", "9"}}}}));
  auto table = std::make_unique<interface_placement>();
  table->read(stringx("hud"), false);
  // The game takes over the table, so `table` is null from here on.
  the_game->set_interface_placement(std::move(table));
  // Asked for in lower case, while the file holds the name in capitals.
  read_all("health_bar");
  const float expected[] = {300.0f, 200.0f, 0.3f, 0.4f, 2.0f, 5.0f, 9.0f};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(num(4 * i), expected[i]) << getters[i] << " of a packed name";
  read_all("COMPASS");
  EXPECT_EQ(num(16), 1.0f) << "an element the table does not hold";
  EXPECT_EQ(num(0), 0.0f);
}

TEST_F(generic_functions, developer_flags_are_read_by_name_in_any_case)
{
  os_developer_options::instance->set_flag(os_developer_options::SHOW_FPS, true);
  // `SHOW_STATS` and `NO_SUCH_FLAG` both read 0. What tells a flag that is off from one that does
  // not exist is the report checked below.
  load_g("psh str \"show_fps\"\nbsl \"get_ini_flag(str)\"\npop static g 0\npsh str \"SHOW_FPS\"\n"
         "bsl \"get_ini_flag(str)\"\npop static g 4\npsh str \"SHOW_STATS\"\nbsl \"get_ini_flag(str)\"\npop static g 8\n"
         "psh str \"NO_SUCH_FLAG\"\nbsl \"get_ini_flag(str)\"\npop static g 12");
  const std::string reports = pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 1.0f);
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_NE(reports.find("Nonexistent option flag"), std::string::npos) << reports;
}
