/*
 * Checks the one table of bonuses, costumes and cheats behind the game and its settings: what its
 * rows hold, how a code, points or finished levels open them, and how they survive a save. Rows
 * are switched either by a typed code through process_cheat or by number through the settings, and
 * the tests read the result back as the list of rows that are on. The table is global, so a test
 * that changes its texts fills it again. The last tests load levels to see which hero and archive
 * a costume, developer option or script's choice gives.
 */
#include "game/unlockables.h"

#include "console/card.h"
#include "core/developer_options.h"
#include "core/localize_manager.h"
#include "core/pstring.h"
#include "entity/time_interface.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/storage_one.h"
#include "platform/storage/storage_unit.h"
#include "support/disc_fixture.h"
#include "support/gfx_fixture.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "tools/language_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
class unlockables_test : public testing::Test
{
protected:
  // The card goes into slot 0 before the cache reloads, so that the reload finds it. EXPECT stands
  // here because a fatal assertion cannot be used in a constructor.
  unlockables_test()
  {
    EXPECT_TRUE(console::card::make_image(dir.path() / "slot0", {}));
    console::card::set_slot_root(0, dir.path() / "slot0");
    g_game_ptr = &the_game;
    cache.reload_storage_unit(-2);
  }
  ~unlockables_test() override
  {
    g_game_ptr = nullptr;
    console::card::set_slot_root(0, {});
  }
  // Asks the_game each time, so after set_gamefile both this and rows_on read the new settings.
  game_settings& settings() { return *the_game.get_gamefile(); }
  stringx hero_name()
  {
    stringx name;
    settings().get_str(pstring("HERO_NAME"), name);
    return name;
  }
  std::vector<int> rows_on()
  {
    std::vector<int> on;
    for (int row = 0; row < g_max_bc; ++row)
      if (settings().bonus_get_state(row))
        on.push_back(row);
    return on;
  }
  // Adds bonus points to the current record through its named bonus fields.
  void give_points(int total)
  {
    // Fills the fields in order, at most 30000 each: 49999 becomes 30000, 19999, 0 and 0. All four
    // are written on each call, so a second call replaces the first total instead of adding to it.
    // Four fields hold 120000; what a larger total has beyond that is dropped.
    const char* keys[] = {"M1A_BONUS1", "M1A_BONUS2", "M1A_BONUS3", "M1B_COMPLETE_BONUS"};
    for (const char* key : keys) {
      const int part = std::min(total, 30000);
      ASSERT_TRUE(settings().set_num(pstring(key), static_cast<float>(part)));
      total -= part;
    }
  }

  temp_dir dir;
  storage_mgr manager;
  storage_one cache;
  game the_game;
};

TEST_F(unlockables_test, the_table_holds_its_rows_codes_points_and_groups)
{
  struct row
  {
    int index;
    std::int32_t flags;
    const char* code;
    int points;
    int group;
    const char* internal_name;
  };
  // In these rows flags 1 goes with a code and 0 points, 2 with points and the text "no cheat
  // code", and 3 with both a code and points.
  const row rows[] = {
      {0, 3, "tumblequork", 10000, 0, "Garbage Text"},    {1, 2, "no cheat code", 20000, 0, "no internal desc"},
      {3, 2, "no cheat code", 99999, 2, "dorrastudent"},  {5, 2, "no cheat code", 99999, 2, "brelkivora"},
      {6, 2, "no cheat code", 99999, 2, "plrgrimbo"},     {9, 1, "dwalk", 0, 2, "scikivora"},
      {15, 1, "snobquat", 0, 2, "copkivora"},             {16, 3, "tulipzarmonkey", 50000, 1, "Got webbing?"},
      {17, 1, "fintz", 0, 1, "Tarnok eats his spinach!"}, {25, 1, "morbaxen", 0, 1, "Super coolant!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(g_bc[r.index].flags, r.flags);
    EXPECT_EQ(settings().cheat_get_code(r.index), stringx(r.code));
    EXPECT_EQ(settings().bonus_get_required_point(r.index), r.points);
    EXPECT_EQ(settings().bonus_get_group(r.index), r.group);
    EXPECT_EQ(settings().bonus_get_desc(r.index), stringx(r.internal_name));
    EXPECT_EQ(settings().cheat_get_desc(r.index), stringx(r.internal_name));
  }
  // The walk starts from -1 and ends at -1, visiting only rows with a code. dwalk with 5 letters
  // and tulipzarmonkey with 14 sit at the two ends of the allowed length.
  for (int row = settings().cheat_get_next(-1); row != -1; row = settings().cheat_get_next(row)) {
    const std::string code = settings().cheat_get_code(row).c_str();
    EXPECT_GE(code.size(), 5u) << row;
    EXPECT_LE(code.size(), 14u) << row;
    for (char c : code)
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c))) << code;
  }
  // The eight bonus rows are 0 to 6 and 16, so the step from 6 skips to 16. A cheat walk from 0
  // passes over 1 to 6 and lands on 7.
  EXPECT_EQ(settings().bonus_count(), 8);
  EXPECT_EQ(settings().bonus_get_next(-1), 0);
  EXPECT_EQ(settings().bonus_get_next(6), 16);
  EXPECT_EQ(settings().bonus_get_next(16), -1);
  EXPECT_EQ(settings().cheat_get_next(0), 7);
  EXPECT_EQ(settings().cheat_get_next(25), -1);
  // The apostrophe is the single byte 0x92; the escape ends at the s, which is not a hex digit.
  EXPECT_NE(std::string(settings().bonus_get_description(5).c_str()).find("Brel\x92s design"), std::string::npos);
}

TEST_F(unlockables_test, names_and_descriptions_come_from_the_language_and_codes_do_not)
{
  // Without a language every text is its own key.
  EXPECT_EQ(settings().bonus_get_name(0), stringx("$Bowling"));
  EXPECT_EQ(settings().bonus_get_description(2), stringx("$A bonus movie with Zelbore is available in the Gallery."));

  disc_fixture files;
  // The entry for tumblequork is bait: it would show up as the code of row 0 if codes were looked
  // up like names.
  files.write("locales\\english.lng", write_language_file({{"Bowling", "Kegeln"},
                                                           {"Never run out of webbing when this feature is on.",
                                                            "Webbing without end."},
                                                           {"tumblequork", "not a code"}}));
  {
    // fill_unlockables must run while the language exists. The rows keep the texts they got, so
    // the checks after the block still see them.
    localize_manager language;
    ASSERT_TRUE(language.build_var_table());
    fill_unlockables();
  }
  EXPECT_EQ(settings().bonus_get_name(0), stringx("Kegeln"));
  EXPECT_EQ(settings().bonus_get_description(16), stringx("Webbing without end."));
  EXPECT_EQ(settings().bonus_get_name(16), stringx("$Unlimited Webbing")) << "a key the language lacks stays";
  EXPECT_EQ(settings().cheat_get_code(0), stringx("tumblequork"));
  EXPECT_EQ(settings().bonus_get_desc(16), stringx("Got webbing?"));
  fill_unlockables();
}

TEST_F(unlockables_test, codes_toggle_their_rows_and_the_master_code_only_opens)
{
  EXPECT_EQ(the_game.process_cheat(stringx("tulipzarmonkey")), 1.0f);
  EXPECT_TRUE(the_game.webbing_cheat_enabled());
  EXPECT_EQ(the_game.process_cheat(stringx("TULIPZARMONKEY")), 0.0f) << "exact and case-sensitive";
  EXPECT_TRUE(the_game.webbing_cheat_enabled());
  EXPECT_EQ(the_game.process_cheat(stringx("tulipzarmonkey")), 1.0f);
  EXPECT_FALSE(the_game.webbing_cheat_enabled());
  EXPECT_EQ(the_game.process_cheat(stringx("tulipzarmonke")), 0.0f);
  EXPECT_TRUE(rows_on().empty());

  // A second pass would switch the rows off again if this code toggled like the others. The
  // costumes and row 16 are not among the rows it opens.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(the_game.process_cheat(stringx("plovetum")), 1.0f);
    EXPECT_EQ(rows_on(), (std::vector<int>{0, 1, 2, 17, 19})) << "pass " << pass;
  }
  EXPECT_TRUE(the_game.combos_cheat_enabled());
  EXPECT_EQ(the_game.levels_cheat_enabled(), 1.0f);
  EXPECT_EQ(the_game.next_level_cheat_enabled(), 0.0f);
  the_game.process_cheat(stringx("quibens"));
  EXPECT_EQ(the_game.next_level_cheat_enabled(), 1.0f);

  the_game.process_cheat(stringx("quarvelim"));
  EXPECT_TRUE(the_game.matrix_mode_cheat_enabled());
  EXPECT_TRUE(g_matrix_emulator.cheat_enabled()) << "the slow motion follows the row";
  the_game.process_cheat(stringx("quarvelim"));
  EXPECT_FALSE(g_matrix_emulator.cheat_enabled());
  EXPECT_FALSE(the_game.fps_cheat_enabled());
  EXPECT_FALSE(the_game.xyz_cheat_enabled());
  EXPECT_EQ(the_game.stealth_cheat_enabled(), 0.0f);
}

TEST_F(unlockables_test, only_one_costume_is_worn)
{
  const stringx hero = hero_name();
  settings().set_costume(4);
  EXPECT_EQ(settings().get_costume(), 4);
  // Rows 3 and 4 are both costumes, so switching 3 on takes 4 off.
  settings().bonus_set_state(3, true);
  EXPECT_EQ(rows_on(), std::vector<int>{3});
  EXPECT_EQ(hero_name(), hero) << "buying a costume leaves the hero name";

  // A code costume takes off the bought one and names the hero; it is never reported.
  the_game.process_cheat(stringx("dwalk"));
  EXPECT_EQ(rows_on(), std::vector<int>{9});
  EXPECT_EQ(hero_name(), stringx("scikivora"));
  EXPECT_EQ(settings().get_costume(), -1);

  // The call still takes off row 9, so no costume is left on.
  settings().set_costume(7);
  EXPECT_TRUE(rows_on().empty()) << "a code-only costume cannot be chosen";
  settings().set_costume(6);
  EXPECT_EQ(settings().get_costume(), 6);
  EXPECT_TRUE(the_game.in_grimbo_mode());
  settings().set_costume(-1);
  EXPECT_EQ(settings().get_costume(), -1);
  settings().set_costume(5);
  EXPECT_TRUE(the_game.use_brel_kivora());
}

TEST_F(unlockables_test, rows_and_costumes_outside_the_table_are_refused_with_a_report)
{
  // With a costume and a plain bonus on, a call that wrongly switched a row or took the costume
  // off would change the list.
  settings().set_costume(4);
  settings().bonus_set_state(16, true);
  const std::vector<int> before = rows_on();
  struct call
  {
    const char* name;
    std::function<void()> run;
  };
  // The table's rows end at 25, so 26 and -1 lie just outside. Rows 0 and 16 exist but belong to
  // other groups than the costumes, so set_costume refuses them and leaves row 4 on.
  const std::vector<call> calls = {
      {"bonus_set_state", [&] { settings().bonus_set_state(26, true); }},
      {"bonus_set_state", [&] { settings().bonus_set_state(-1, false); }},
      {"cheat_set_state", [&] { settings().cheat_set_state(-3, true); }},
      {"bonus_get_state", [&] { EXPECT_FALSE(settings().bonus_get_state(26)); }},
      {"bonus_get_name", [&] { EXPECT_EQ(settings().bonus_get_name(99), stringx()); }},
      {"cheat_get_code", [&] { EXPECT_EQ(settings().cheat_get_code(-2), stringx()); }},
      {"bonus_get_required_point", [&] { EXPECT_EQ(settings().bonus_get_required_point(1000), 0); }},
      {"bonus_is_active", [&] { EXPECT_FALSE(settings().bonus_is_active(26)); }},
      {"set_costume", [&] { settings().set_costume(0); }},
      {"set_costume", [&] { settings().set_costume(16); }},
  };
  for (const call& c : calls) {
    const std::string reports = reports_of(c.run);
    EXPECT_NE(reports.find(c.name), std::string::npos) << reports;
    EXPECT_NE(reports.find("refused"), std::string::npos) << reports;
  }
  EXPECT_EQ(rows_on(), before) << "nothing switched";

  // The save file's costume option: a number outside the costume rows takes the costume off.
  const std::string reports = reports_of([] { set_options(7, 20.0f); });
  // Unlike the refused set_costume calls, a bad number here clears row 4; row 16 is no costume and
  // stays on.
  EXPECT_NE(reports.find("Option 7: 20 is not a costume row"), std::string::npos) << reports;
  EXPECT_EQ(settings().get_costume(), -1);
  EXPECT_TRUE(settings().bonus_get_state(16));
}

TEST_F(unlockables_test, bonus_rows_open_by_points_and_costumes_by_levels_finished)
{
  give_points(49999);
  EXPECT_FALSE(settings().bonus_is_active(16));
  EXPECT_TRUE(settings().bonus_is_active(2));
  give_points(50000);
  EXPECT_TRUE(settings().bonus_is_active(16));
  EXPECT_FALSE(settings().bonus_is_active(3)) << "costumes do not open by points";
  EXPECT_EQ(settings().bonus_get_passive_desc(2), stringx("30000 $pts to open next secret"));
  EXPECT_EQ(settings().bonus_get_passive_desc(4), stringx("$Beat On Easy"));
  EXPECT_EQ(settings().bonus_get_passive_desc(5), stringx("$Beat On Normal"));
  EXPECT_EQ(settings().bonus_get_passive_desc(6), stringx("$Beat On Hard"));

  // The last level reached on one difficulty opens the costumes of that difficulty and below.
  struct row
  {
    int difficulty;
    std::vector<bool> open;  // rows 3, 4, 5, 6
  };
  // Difficulty 1 opens rows 3 and 4, 2 adds row 5 and 3 adds row 6; finishing on difficulty 0
  // opens none of them.
  const row rows[] = {
      {0, {false, false, false, false}}, {1, {true, true, false, false}}, {2, {true, true, true, false}},
      {3, {true, true, true, true}},     {4, {true, true, true, true}},
  };
  // Every difficulty goes back to level 1 first, or the last level reached in an earlier round
  // would keep its costumes open.
  for (const row& r : rows) {
    for (int d = 0; d < game_data::difficulty_count; ++d)
      settings().get_current().set_highest_level(d, 1);
    settings().get_current().set_highest_level(r.difficulty, g_num_levels - 1);
    for (int costume = 3; costume <= 6; ++costume)
      EXPECT_EQ(settings().bonus_is_active(costume), r.open[static_cast<std::size_t>(costume - 3)])
          << "difficulty " << r.difficulty << " row " << costume;
  }
  // The loop ended with difficulty 4 at the last level and the others at 1, so lowering this one
  // closes row 6 again.
  settings().get_current().set_highest_level(4, g_num_levels - 2);
  EXPECT_FALSE(settings().bonus_is_active(6)) << "one level short";
}

TEST_F(unlockables_test, saved_rows_come_back_after_a_save_and_a_restart)
{
  settings().bonus_set_state(0, true);
  settings().bonus_set_state(2, true);
  settings().bonus_set_state(16, true);
  settings().set_costume(5);
  the_game.process_cheat(stringx("fintz"));  // a cheat mode is not saved
  ASSERT_EQ(settings().save_settings(0, 2), 1);

  // A restart: the table is filled again, every row off, and the card read anew.
  game_settings fresh;
  // Refilling the table and reset_bc leave every row off before the load, so the rows that are on
  // afterwards come from the card.
  the_game.set_gamefile(&fresh);
  fill_unlockables();
  fresh.reset_bc();
  cache.reload_storage_unit(-2);
  ASSERT_TRUE(fresh.load_game_settings(0, 2));
  EXPECT_EQ(rows_on(), (std::vector<int>{0, 2, 5, 16}));
  EXPECT_EQ(fresh.get_costume(), 5);
  EXPECT_FALSE(the_game.combos_cheat_enabled());
}

TEST(unlockables_start, the_level_warp_flag_opens_every_level_when_the_game_is_made)
{
  disc_fixture files;
  // The flag has to be set before the game is constructed, as the test expects the level cheat to
  // be on without any further call. It is cleared before the second game, which shows that the
  // cheat does not stay on from the first.
  os_developer_options::instance->set_flag(os_developer_options::LEVEL_WARP, true);
  {
    game warped;
    EXPECT_EQ(warped.levels_cheat_enabled(), 1.0f);
    EXPECT_FALSE(g_matrix_emulator.cheat_enabled());
  }
  os_developer_options::instance->set_flag(os_developer_options::LEVEL_WARP, false);
  game plain;
  EXPECT_EQ(plain.levels_cheat_enabled(), 0.0f);
}
} // namespace

namespace
{
class unlockables_level : public gfx_fixture
{
};

TEST_F(unlockables_level, a_costume_dresses_the_hero_when_a_level_loads)
{
  struct row
  {
    const char* scene;
    const char* costume_code;  // else the bought costume row
    int bought;
    const char* developer_hero;
    const char* hero;
    const char* archive;
  };
  // Read together the rows give an order: a level with its own hero, such as M1origin, ignores the
  // costume; a developer hero also beats a costume; and a costume beats the default tarnok.
  const row rows[] = {
      {"levels\\m2\\subway_a", nullptr, -1, "", "tarnok", "levels\\m2\\subway_a.pak"},
      {"levels\\m2\\subway_a", nullptr, 4, "", "kivorawrestle", "levels\\m2\\subway_a.pak"},
      {"levels\\m2\\subway_a", "dwalk", -1, "", "scikivora", "levels\\m2\\subway_a.pak"},
      {"levels\\m2\\subway_a", nullptr, 4, "dev_hero", "dev_hero", "levels\\m2\\subway_a.pak"},
      {"M1origin\\origin_z", nullptr, 4, "", "dorrastudent", "levels\\M1origin\\origin_z.pak"},
      // The artist's costume plays its levels against the villain's variant.
      {"M8bridge\\bridge_a", nullptr, 5, "", "brelkivora", "bonus\\bridge_a.pak"},
  };
  const std::string scene_before = g_scene_name, archive_before = g_stash_name;
  for (const row& r : rows) {
    SCOPED_TRACE(r.hero);
    disc_fixture files;
    os_developer_options::instance->set_string(os_developer_options::HERO_NAME, stringx(r.developer_hero));
    storage_mgr manager;
    storage_one cache;
    game the_game;
    g_game_ptr = &the_game;
    if (r.costume_code)
      the_game.process_cheat(stringx(r.costume_code));
    else
      the_game.get_gamefile()->set_costume(r.bought);
    std::snprintf(g_scene_name, sizeof g_scene_name, "%s", r.scene);
    // Only the expected bonus archive starts with a b. That row starts from the level's own
    // archive, in capitals, and the load has to replace it with the bonus one; the other rows
    // expect their archive unchanged.
    std::snprintf(g_stash_name, sizeof g_stash_name, "%s", r.archive[0] == 'b' ? "levels\\M8bridge\\BRIDGE_A.PAK" : r.archive);
    // One step of the load is enough to settle hero and archive. reports_of catches what the load
    // reports, and that text is not checked.
    reports_of([&] { the_game.advance_state_load_level(0.0f); });
    EXPECT_EQ(the_game.get_hero_name(), stringx(r.hero));
    EXPECT_STREQ(g_stash_name, r.archive);
    g_game_ptr = nullptr;
  }
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", scene_before.c_str());
  std::snprintf(g_stash_name, sizeof g_stash_name, "%s", archive_before.c_str());
}
} // namespace

namespace
{
TEST_F(unlockables_level, a_hero_a_script_names_plays_the_next_level_and_only_that_one)
{
  const std::string scene_before = g_scene_name, archive_before = g_stash_name;
  disc_fixture files;
  os_developer_options::instance->set_string(os_developer_options::HERO_NAME, stringx("tarnok"));
  storage_mgr manager;
  storage_one cache;
  game the_game;
  g_game_ptr = &the_game;
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "levels\\menu\\menu");
  std::snprintf(g_stash_name, sizeof g_stash_name, "%s", "levels\\menu\\menu");
  // A whole load, and the unload that a level change makes before the next one.
  const auto load = [&] {
    // The loop gives a load at most four steps and stops as soon as the level is loaded; the
    // unload follows either way. The hero name is read after the unload.
    reports_of([&] {
      for (int step = 0; step < 4 && !the_game.is_level_loaded(); ++step)
        the_game.advance_state_load_level(0.0f);
      the_game.unload_current_level();
    });
    return std::string(the_game.get_hero_name().c_str());
  };
  const auto name_hero = [&](const char* hero) { the_game.name_next_hero(stringx(hero)); };
  EXPECT_EQ(load(), "tarnok") << "the disc's hero, whatever the settings start with";
  name_hero("tarnok_webs");
  EXPECT_EQ(load(), "tarnok_webs") << "the named hero over the disc's";
  EXPECT_EQ(load(), "tarnok") << "the next level without a name has the disc's again";
  // A hero name written straight into the settings is not a request for the next level;
  // name_next_hero makes one.
  the_game.get_gamefile()->set_str(pstring("HERO_NAME"), stringx("tarnok_webs"));
  EXPECT_EQ(load(), "tarnok") << "a name the settings take otherwise names nobody";
  name_hero("plrgrimbo");
  // The costume is not taken off again, so the last two loads also show a named hero winning over
  // it.
  the_game.get_gamefile()->set_costume(4);
  EXPECT_EQ(load(), "plrgrimbo") << "and over a costume";
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "M1origin\\origin_z");
  name_hero("tarnok_webs");
  EXPECT_EQ(load(), "dorrastudent") << "a special hero's level keeps its own";
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "levels\\menu\\menu");
  // The disc's hero is now another one, so tarnok can come only from the name.
  os_developer_options::instance->set_string(os_developer_options::HERO_NAME, stringx("plrgrimbo"));
  name_hero("tarnok");
  EXPECT_EQ(load(), "tarnok");
  // Code that looked for a name different from the last hero would miss this second request.
  name_hero("tarnok");
  EXPECT_EQ(load(), "tarnok") << "named again, the hero the last level had";
  g_game_ptr = nullptr;
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", scene_before.c_str());
  std::snprintf(g_stash_name, sizeof g_stash_name, "%s", archive_before.c_str());
}
} // namespace
