/*
 * Exercises the game's process stack and the state around it, without an application or a level.
 * The process on top of the stack supplies the current state, go_next_state() moves it along its
 * flow, and pushing or popping a process changes which flow runs. Cases that call frame_advance()
 * first step the main process past its end, because a frame in the loading state would need a
 * level. Other cases cover level changes, the hero table, the intro mark and refused movies.
 */
#include "console/os.h"
#include "core/developer_options.h"
#include "game/game.h"
#include "platform/master_clock.h"
#include "platform/movie/movieplayer.h"
#include "support/world_fixture.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

// A game object by itself: no application, no level context.
class game_flow_test : public ::testing::Test
{
protected:
  ~game_flow_test() override { g_world_ptr = nullptr; }
  game the_game;
};

TEST_F(game_flow_test, starts_loading_the_first_level_and_walks_the_main_flow)
{
  ASSERT_EQ(the_game.get_process_stack().size(), 1u);
  EXPECT_STREQ(the_game.get_process_stack().back().name, "main");
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_LOAD_LEVEL);
  the_game.go_next_state();
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_RUNNING);
  the_game.go_next_state();
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_END);
  // Past the end of its flow a process runs no state.
  the_game.go_next_state();
  EXPECT_EQ(the_game.get_cur_state(), 0);
}

TEST_F(game_flow_test, pushed_processes_start_at_their_first_state)
{
  // The copy is given a used step and time on purpose: push_process() has to start it afresh
  // instead of resuming at step 1.
  game_process moved = pause_process;
  moved.step = 1;
  moved.time = 3.0f;
  the_game.push_process(moved);
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_PAUSED);
  EXPECT_EQ(the_game.get_process_stack().back().time, 0.0f);
  // The main process below was not advanced meanwhile, so popping brings back its loading state.
  the_game.pop_process();
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_LOAD_LEVEL);
}

TEST_F(game_flow_test, soft_reset_plays_queued_movies_before_the_next_load)
{
  // Moves on to the running state first, so that the loading state seen after the reset comes from
  // the reset.
  the_game.go_next_state();
  the_game.soft_reset_process();
  ASSERT_EQ(the_game.get_process_stack().size(), 1u);
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_LOAD_LEVEL);
  the_game.enqueue_movie("intro");
  the_game.soft_reset_process();
  // The queued movie puts a second process on top of the main one. Playing empties the queue and
  // takes that process to its end state, but does not pop it.
  ASSERT_EQ(the_game.get_process_stack().size(), 2u);
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_PLAY_MOVIE);
  the_game.advance_state_play_movie(0.0f);
  EXPECT_TRUE(the_game.get_movie_queue().empty());
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_END);
}

TEST_F(game_flow_test, a_long_tick_counts_as_a_quarter_second_and_statistics_relax)
{
  // Leave the load state so that the frame runs nothing that needs a level.
  the_game.go_next_state();
  the_game.go_next_state();
  the_game.go_next_state();
  the_game.set_frame_time(1.0f);
  the_game.frame_advance();
  // The average starts at 0.1 and takes a tenth of the new time, which is cut from 1 second to
  // 0.25: 0.1 * (0.9 + 0.25) = 0.115.
  EXPECT_FLOAT_EQ(the_game.get_avg_frame_time(), 0.1f * (9.0f * 0.1f + 0.25f));
  const float avg = the_game.get_avg_frame_time();
  // Both extremes take the 0.25 and then move a hundredth of the way to the average: 0.01 * (24.75
  // + 0.115) = 0.24865.
  EXPECT_FLOAT_EQ(the_game.get_max_frame_time(), 0.01f * (99.0f * 0.25f + avg));
  EXPECT_FLOAT_EQ(the_game.get_min_frame_time(), 0.01f * (99.0f * 0.25f + avg));
  EXPECT_LE(the_game.get_last_dt(), game::max_frame_time);
}

TEST_F(game_flow_test, a_level_change_names_the_next_level)
{
  the_game.load_new_level(stringx("M2subway\\subway_a"), stringx(""), 23);
  EXPECT_TRUE(the_game.is_level_change_pending());
  EXPECT_STREQ(g_scene_name, "M2subway\\subway_a");
  EXPECT_EQ(the_game.get_level_num(), 23);
  EXPECT_TRUE(the_game.is_final_level());
  // Level 0 leaves the last loaded level as it was.
  the_game.load_new_level(stringx(""), stringx("bonus\\menu"), 0);
  EXPECT_EQ(the_game.get_level_num(), 23);
  EXPECT_STREQ(g_stash_name, "bonus\\menu");
}

TEST(hero_table_test, the_first_matching_row_names_the_hero)
{
  const struct
  {
    const char* level;
    const char* hero;
  } cases[] = {
    {"M2subway\\subway_ax", "tarnok"},
    {"m0menu\\MENU", "fakehero"},
    {"M1origin\\origin_b", "kivorawrestle"},
    {"M1origin\\origin_z", "dorrastudent"},
    {"MXtraining\\bowling", "plrgrimbo"},
    {"levels\\sample\\sample", "tarnok"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(hero_for_level(stringx(c.level)), c.hero) << c.level;
}

TEST(game_intro, the_intro_mark_lapses_five_seconds_into_the_level_unless_it_is_complete)
{
  // With deterministic time the clock moves by what the test adds, so the five seconds can be
  // crossed exactly without waiting.
  console::os::set_deterministic_time(true);
  master_clock clock;
  master_clock::instance = &clock;
  g_master_clock_is_up = true;
  {
    game the_game;  // the level's start is taken now
    for (int i = 0; i < 3; ++i)
      the_game.go_next_state();  // no state: the frame needs no level
    const auto wait = [&](double seconds) {
      console::os::advance_time(static_cast<std::uint64_t>(seconds * console::os::timer_clock));
      the_game.frame_advance();
    };
    the_game.level_has_intro_scene_anim();
    wait(4.0);
    EXPECT_TRUE(the_game.is_intro_pending());
    // 4 + 1.5 = 5.5 seconds since the level's start, past the limit of 5.
    wait(1.5);
    EXPECT_FALSE(the_game.is_intro_pending());
    // At 5.5 seconds a new mark is already past the limit and would lapse on the next frame; the
    // level-complete screens hold it through 11.5 seconds.
    the_game.begin_level_complete_screens();
    the_game.level_has_intro_scene_anim();
    wait(6.0);
    EXPECT_TRUE(the_game.is_intro_pending()) << "the level-complete screens keep it";
    the_game.intro_scene_has_started();
    EXPECT_FALSE(the_game.is_intro_pending());
  }
  g_world_ptr = nullptr;
  g_master_clock_is_up = false;
  master_clock::instance = nullptr;
  console::os::set_deterministic_time(false);
}

TEST_F(game_flow_test, no_movie_plays_with_no_movies_set_and_a_name_too_long_is_refused_with_a_report)
{
  movieplayer player;
  os_developer_options options;
  os_developer_options::instance = &options;
  options.set_flag(os_developer_options::NO_MOVIES, true);
  EXPECT_FALSE(the_game.play_movie("MOVIES\\INTRO"));
  EXPECT_EQ(player.get_play_count(), 0);
  // The flag is cleared so that the refusal below can come from the length of the name alone.
  options.set_flag(os_developer_options::NO_MOVIES, false);
  const std::string long_name(300, 'm');
  // Starts as true so that the false checked below must come from the call.
  bool played = true;
  const std::string out = reports_of([&] { played = the_game.play_movie(long_name.c_str()); });
  EXPECT_FALSE(played);
  EXPECT_NE(out.find("Movie name too long (300 characters): " + std::string(64, 'm') + "..."), std::string::npos)
      << out;
  EXPECT_EQ(player.get_play_count(), 0);
  // The options object is a local, so the global pointer to it must be cleared before the test
  // returns.
  os_developer_options::instance = nullptr;
}
