// Game flow, game settings and render switches, run by assembled scripts.
#include "library_fixture.h"

#include "ai/ai_interface.h"
#include "core/pstring.h"
#include "entity/entity.h"
#include "game/game_settings.h"

#include <gtest/gtest.h>

#include <string>

// Runs short assembled scripts against the game object and compares what they leave behind with
// what the game itself reports. A script pushes its arguments, calls a library function by its
// full signature and pops the result into a static of `g` at a byte offset; `pass()` then runs it
// and returns the reports as text. `num()` and `str()` read the statics back, while `settings()`
// and `the_game` show the same state from the C++ side. Scripts have to be loaded before the pass
// that runs them, and settings such as the difficulty must be in place by then.
class game_functions : public library_fixture
{
protected:
  game_settings& settings() { return *the_game->get_gamefile(); }
};

TEST_F(game_functions, a_level_request_is_only_raised_and_an_empty_archive_keeps_the_current_one)
{
  // Gives the game an archive first, so that the script's empty second argument has something to
  // keep. Level 0 differs from the 3 expected later.
  the_game->load_new_level(stringx("levels\\one"), stringx("levels\\one_archive"), 0);
  // The arguments are pushed in the order of the signature. 3.7 arrives as level 3, its fraction
  // dropped, and the final push of 1 shows that the script ran on after the call.
  load_g("psh str \"levels\\two\"\npsh str \"\"\npsh imm 3.7\nbsl \"load_level(str,str,num)\"\npsh imm 1\npop static g 0");
  pass();
  EXPECT_EQ(num(0), 1.0f) << "the script goes on in the same pass";
  EXPECT_TRUE(the_game->is_level_change_pending());
  // The script text holds a single backslash followed by `t`, and the name arrives with both, so
  // the assembler does not read them as a tab.
  EXPECT_STREQ(g_scene_name, "levels\\two");
  EXPECT_STREQ(g_stash_name, "levels\\one_archive");
  EXPECT_EQ(the_game->get_level_num(), 3);
}

TEST_F(game_functions, settings_are_read_and_written_by_name)
{
  // A known name gives back the 7 just written. An unknown one swallows the 5 and still reads 0,
  // so the write does not create a setting.
  load_g("psh str \"BOWLING_BEST\"\npsh imm 7\nbsl \"set_game_info_num(str,num)\"\n"
         "psh str \"BOWLING_BEST\"\nbsl \"get_game_info_num(str)\"\npop static g 0\n"
         "psh str \"NO_SUCH_SETTING\"\npsh imm 5\nbsl \"set_game_info_num(str,num)\"\n"
         "psh str \"NO_SUCH_SETTING\"\nbsl \"get_game_info_num(str)\"\npop static g 4\n"
         "psh str \"HERO_NAME\"\npsh str \"weaver\"\nbsl \"set_game_info_str(str,str)\"\n"
         "psh str \"HERO_NAME\"\nbsl \"get_game_info_str(str)\"\npop static g 8");
  pass();
  EXPECT_EQ(num(0), 7.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(str(8), "weaver");
}

TEST_F(game_functions, the_game_string_is_one_string_that_every_call_overwrites)
{
  // `OTHER` is never set, so the second call yields an empty text. That makes the overwriting
  // visible: static 0 held "weaver" until then.
  settings().set_str(pstring("HERO_NAME"), stringx("weaver"));
  load_g("psh str \"HERO_NAME\"\nbsl \"get_game_info_str(str)\"\npop static g 0\n"
         "psh str \"OTHER\"\nbsl \"get_game_info_str(str)\"\npop static g 4");
  pass();
  EXPECT_EQ(str(4), "");
  EXPECT_EQ(str(0), "") << "the second call changed what the first returned";
  // `num()` compares what the two statics hold, not the characters. Two separate empty strings
  // would pass the text checks above but not this one.
  EXPECT_EQ(num(0), num(4)) << "the same string";
}

TEST_F(game_functions, render_switches_by_name)
{
  load_g("psh str \"FADE_MIN_DIST\"\npsh imm 5\nbsl \"set_render_opt_num(str,num)\"\n"
         "psh str \"FADE_MIN_DIST\"\nbsl \"get_render_opt_num(str)\"\npop static g 0\n"
         "psh str \"PORTAL_VIEW_CULLING\"\npsh imm 0\nbsl \"set_render_opt_num(str,num)\"\n"
         "psh str \"PORTAL_VIEW_CULLING\"\nbsl \"get_render_opt_num(str)\"\npop static g 4\n"
         "psh str \"NOT_A_SWITCH\"\nbsl \"get_render_opt_num(str)\"\npop static g 8");
  const std::string reports = pass();
  EXPECT_EQ(num(0), 5.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 0.0f);
  // The script asked for the name in capitals; the report gives it in lower case.
  EXPECT_NE(reports.find("BAD render optimization num (get): not_a_switch"), std::string::npos) << reports;
}

TEST_F(game_functions, the_max_level_is_the_current_difficultys)
{
  // The difficulty chooses the entry that the max level calls read and write, so it has to be set
  // before the script runs.
  settings().set_num(pstring("DIFFICULTY"), 2.0f);
  load_g("psh imm 7\nbsl \"set_max_level_unlocked(num)\"\nbsl \"get_max_level_unlocked()\"\npop static g 0");
  pass();
  EXPECT_EQ(num(0), 7.0f);
  EXPECT_EQ(settings().get_current().get_highest_level(2), 7);
  // The entry for difficulty 1 still has its starting value of 1, so the 7 went to difficulty 2
  // alone.
  EXPECT_EQ(settings().get_current().get_highest_level(1), 1);
  settings().set_num(pstring("DIFFICULTY"), 1.0f);
  load_g("psh imm 4\nbsl \"set_max_level_unlocked(num)\"");
  pass();
  EXPECT_EQ(settings().get_current().get_highest_level(1), 4);
  EXPECT_EQ(settings().get_current().get_highest_level(2), 7);
}

TEST_F(game_functions, a_difficulty_outside_the_table_is_reported_reads_0_and_writes_nothing)
{
  // 9 lies past the end of the table. The read gives 0, which cannot be mistaken for the 1 that a
  // valid entry starts with.
  settings().set_num(pstring("DIFFICULTY"), 9.0f);
  load_g("psh imm 7\nbsl \"set_max_level_unlocked(num)\"\nbsl \"get_max_level_unlocked()\"\npop static g 0");
  const std::string reports = pass();
  EXPECT_NE(reports.find("difficulty 9 has no max level unlocked"), std::string::npos) << reports;
  EXPECT_EQ(num(0), 0.0f);
  // Checks the whole table, because a write with a bad index could have landed in some other
  // entry.
  for (int d = 0; d < game_data::difficulty_count; ++d)
    EXPECT_EQ(settings().get_current().get_highest_level(d), 1);
}

TEST_F(game_functions, a_second_freeze_changes_nothing)
{
  entity* hero = add_entity("HERO", {0.0f, 0.0f, 0.0f}, true);
  // The hero needs an AI interface here, since its disable count is what tells one freeze from
  // two.
  ai_interface* ai = hero->create_ai_ifc();
  load_g("psh imm 1\nbsl \"freeze_hero(num)\"\npsh imm 1\nbsl \"freeze_hero(num)\"");
  pass();
  EXPECT_TRUE(the_game->is_hero_frozen());
  EXPECT_TRUE(hero->get_ext_flag(EXFLAG_INVULNERABLE));
  // Were the second freeze counted, this would be 2 and a single unfreeze would leave the AI
  // disabled.
  EXPECT_EQ(ai->get_disable_count(), 1);
  // The second unfreeze must not count either: the disable count ends at 0, not at -1.
  load_g("psh imm 0\nbsl \"freeze_hero(num)\"\npsh imm 0\nbsl \"freeze_hero(num)\"");
  pass();
  EXPECT_FALSE(the_game->is_hero_frozen());
  EXPECT_FALSE(hero->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_EQ(ai->get_disable_count(), 0);
}

TEST_F(game_functions, game_flags_follow_the_scripts)
{
  // The scripts pass "enable" while the game is asked for "disabled", so 0 here makes the two
  // getters true. `level_has_intro_scene_anim()` is called for its effect, which is the pending
  // intro checked below.
  load_g("psh imm 0\nbsl \"enable_pause(num)\"\npsh imm 0\nbsl \"enable_interface(num)\"\n"
         "psh imm 1\nbsl \"set_hero_centric_mic(num)\"\nbsl \"is_hero_centric_mic()\"\npop static g 0\n"
         "bsl \"level_has_intro_scene_anim()\"\npsh str \"MOVIES\\ORIGIN1\"\nbsl \"enqueue_movie(str)\"");
  pass();
  EXPECT_TRUE(the_game->is_pause_disabled());
  EXPECT_TRUE(the_game->is_interface_disabled());
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_TRUE(the_game->is_intro_pending());
  // An assertion, as the next line reads element 0 and must not run on an empty queue.
  ASSERT_EQ(the_game->get_movie_queue().size(), 1u);
  EXPECT_STREQ(the_game->get_movie_queue()[0].c_str(), "MOVIES\\ORIGIN1");
  load_g("psh imm 1\nbsl \"enable_pause(num)\"\npsh imm 1\nbsl \"enable_interface(num)\"");
  pass();
  EXPECT_FALSE(the_game->is_pause_disabled());
  EXPECT_FALSE(the_game->is_interface_disabled());
}

TEST_F(game_functions, retired_sound_and_movie_calls_warn)
{
  // Both calls take their arguments and warn, then the script carries on to set static 0. The
  // movie is not queued in place of being played.
  load_g("psh str \"x\"\npsh imm 1\nbsl \"play_sound_vol(str,num)\"\npsh str \"y\"\npsh imm 1\nbsl \"play_movie(str,num)\"\n"
         "psh imm 1\npop static g 0");
  const std::string reports = pass();
  EXPECT_NE(reports.find("Function play_sound_vol(str,num) not available!"), std::string::npos) << reports;
  EXPECT_NE(reports.find("play_movie not used anymore, use enqueue_movie instead"), std::string::npos);
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_TRUE(the_game->get_movie_queue().empty());
}
