/*
 * Checks the style score: a hit adds a node to the current chain, and a chain left idle for half a
 * second is scored and closed by style_poll. A node is worth the amount times the move's current
 * points, at least 5, and the sum is multiplied by the number of nodes. Using a move halves its
 * points and disuse restores them. All of this is static state, so the fixture calls style_init
 * before a test, and time moves only when a test changes g_level_time or advances the world.
 */
#include "console/debug_output.h"
#include "core/error.h"
#include "core/localize_manager.h"
#include "core/pstring.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/style_score.h"
#include "ui/interface_widget.h"
#include "ui/screen_widgets.h"
#include "ui/subtitles.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned int airball = 0;
constexpr unsigned int punch = 1;
constexpr unsigned int kick = 21;
constexpr unsigned int cannonball = 48;

// The style statics start from a scene load at level time 0, with no game.
class style_score_test : public ::testing::Test
{
protected:
  style_score_test()
  {
    g_level_time = 0.0f;
    style_init();
  }
  ~style_score_test() override { g_level_time = 0.0f; }

  // Idles past the chain's half second and scores it; the score gained.
  std::uint32_t score_chain()
  {
    // Taking the difference lets a test score several chains in a row. 0.6 s is past the half
    // second, so this one poll closes the chain.
    const std::uint32_t before = style_get_score();
    g_level_time += 0.6f;
    style_poll();
    return style_get_score() - before;
  }

  // The move's current points, read as a single hit of a large amount.
  float current_points(unsigned int move)
  {
    // A read counts as a use: the value is taken before the move is halved, so a second read of a
    // 4-point move gives 2. The chain is then dropped unscored. With the minimum of 5 per node,
    // nothing below 0.005 can be read.
    style_add_move(move, 1000);
    const int value = style_evaluate_cur_chain();
    style_reset_cur_chain();
    return static_cast<float>(value) / 1000.0f;
  }
};

TEST_F(style_score_test, chains_score_their_nodes_times_their_length)
{
  style_add_move(punch, 1);
  EXPECT_EQ(style_evaluate_cur_chain(), 5);
  EXPECT_EQ(score_chain(), 5u);

  for (int i = 0; i < 3; ++i)
    style_add_move(cannonball, 10);
  // 4, 2 and 1 points: 40 + 20 + 10, three nodes.
  EXPECT_EQ(style_evaluate_cur_chain(), 210);
  EXPECT_EQ(score_chain(), 210u);
  EXPECT_EQ(style_get_score(), 215u);

  // A move of no points still scores the minimum.
  style_add_move(airball, 100);
  style_add_move(airball, 100);
  EXPECT_EQ(style_evaluate_cur_chain(), 20);
  EXPECT_EQ(score_chain(), 20u);
  EXPECT_EQ(style_evaluate_cur_chain(), 0);
}

TEST_F(style_score_test, a_chain_waits_for_half_a_second_of_calm_and_a_ninth_hit_changes_nothing)
{
  for (int i = 0; i < style_max_chain; ++i) {
    style_add_move(kick, 10);
    // 0.4 s is short of the half second and the next hit starts the wait again, so the chain stays
    // open through these polls.
    g_level_time += 0.4f;
    style_poll();
    EXPECT_EQ(style_get_score(), 0u) << "hit " << i;
  }
  const int full = style_evaluate_cur_chain();
  style_add_move(kick, 10);
  EXPECT_EQ(style_evaluate_cur_chain(), full);
  // The ninth hit did not refresh the idle timer: 0.4 s after the eighth plus 0.2 s.
  g_level_time += 0.2f;
  style_poll();
  EXPECT_EQ(style_get_score(), static_cast<std::uint32_t>(full));
}

TEST_F(style_score_test, repeats_halve_a_move_and_disuse_doubles_it_back_to_its_base)
{
  EXPECT_FLOAT_EQ(current_points(cannonball), 4.0f);
  EXPECT_FLOAT_EQ(current_points(cannonball), 2.0f);
  EXPECT_FLOAT_EQ(current_points(cannonball), 1.0f);
  EXPECT_FLOAT_EQ(current_points(cannonball), 0.5f);
  const auto wait = [](int periods) {
    for (int i = 0; i < periods; ++i) {
      g_level_time += 30.0f;
      style_poll();
    }
  };
  // Now 0.25: thirty seconds unused double it once, sixty twice; never above the base.
  wait(1);
  EXPECT_FLOAT_EQ(current_points(cannonball), 0.5f);
  // The read above halved 0.5 to 0.25 again, so two periods give 1. The next read leaves 0.5,
  // which five periods would take to 16 but for the base of 4.
  wait(2);
  EXPECT_FLOAT_EQ(current_points(cannonball), 1.0f);
  wait(5);
  EXPECT_FLOAT_EQ(current_points(cannonball), 4.0f);
}

TEST_F(style_score_test, a_move_recovers_only_after_thirty_whole_seconds)
{
  current_points(punch);
  // The read at time 0 left 0.5; the one at 29 halves it to 0.25 and restarts the wait. At 58.5
  // only 29.5 s have passed, at 59 the full thirty, so one doubling gives 0.5.
  g_level_time = 29.0f;
  style_poll();
  EXPECT_FLOAT_EQ(current_points(punch), 0.5f);
  g_level_time = 58.5f;
  style_poll();
  g_level_time = 59.0f;
  style_poll();
  EXPECT_FLOAT_EQ(current_points(punch), 0.5f);
}

TEST_F(style_score_test, a_scene_load_resets_score_chain_and_moves)
{
  style_add_move(punch, 1);
  score_chain();
  // This chain is still open, and has already halved the cannonball to 2, when style_init runs.
  style_add_move(cannonball, 10);
  style_init();
  EXPECT_EQ(style_get_score(), 0u);
  EXPECT_EQ(style_evaluate_cur_chain(), 0);
  EXPECT_FLOAT_EQ(current_points(cannonball), 4.0f);
}

TEST_F(style_score_test, combo_data_redefines_a_move_and_bad_indices_are_reported)
{
  localize_manager languages;
  localize_manager::instance = &languages;
  style_redefine_move(punch, "Haymaker", 3.0f);
  localize_manager::instance = nullptr;
  EXPECT_FLOAT_EQ(current_points(punch), 3.0f);
  // Without a language file the move takes the variable's own name.
  EXPECT_STREQ(style_get_move_name(punch), "$Haymaker");

  const int errors = reported_errors();
  testing::internal::CaptureStderr();
  style_add_move(style_move_count, 1);
  style_redefine_move(1000, "Nothing", 9.0f);
  const std::string reports = testing::internal::GetCapturedStderr();
  // One report for each of the two calls. Valid indices run from 0 to 52, so style_move_count
  // itself is the first one past the end.
  EXPECT_EQ(reported_errors(), errors + 2);
  EXPECT_NE(reports.find("style_add_move: move 53 is not one of the 53 style moves"), std::string::npos);
  EXPECT_NE(reports.find("style_redefine_move: move 1000"), std::string::npos);
  EXPECT_EQ(style_evaluate_cur_chain(), 0);
  EXPECT_EQ(style_get_move_name(style_move_count), nullptr);
  // The table is the program's: put the move back for the other tests.
  style_redefine_move(punch, "Punch", 1.0f);
}

// A name the language lacks comes back with a $ in front, so looking up that result again would
// give $$Punch on the second load.
TEST_F(style_score_test, names_are_localised_once_however_many_scenes_load)
{
  localize_manager languages;
  localize_manager::instance = &languages;
  style_init();
  style_init();
  style_init();
  localize_manager::instance = nullptr;
  EXPECT_STREQ(style_get_move_name(punch), "$Punch");
  EXPECT_STREQ(style_get_move_name(52), "$Zip Line Smackdown");
}

// A game with its HUD and the style-score display switched on; the world's hooks are the
// game's.
class style_in_game_test : public style_score_test
{
protected:
  style_in_game_test()
  {
    g_game_ptr = &the_game;
    the_game.hud_init();
    the_game.get_gamefile()->set_num(pstring("SHOW_STYLE_SCORE"), 1.0f);
  }
  ~style_in_game_test() override
  {
    g_game_ptr = nullptr;
    g_world_ptr = nullptr;
  }

  std::string hud_text() { return the_game.get_interface_widget()->get_score_text().get_string().c_str(); }

  game the_game;
};

TEST_F(style_in_game_test, the_hud_readout_halves_its_gap_each_frame)
{
  // 45 and 5 (the second hit at half points), two nodes: 100.
  style_add_move(punch, 45);
  style_add_move(punch, 10);
  g_level_time += 0.6f;
  std::vector<std::string> shown;
  for (int frame = 0; frame < 9; ++frame) {
    style_poll();
    shown.push_back(hud_text());
  }
  EXPECT_EQ(style_get_score(), 100u);
  // From 75 the gap of 25 closes by 12 to 87, then 13 by 6, 7 by 3, 4 by 2 and 2 by 1. The last
  // gap of 1 closes whole, so the text reaches 100 in the eighth frame and stays there.
  const std::vector<std::string> expected = {"50", "75", "87", "93", "96", "98", "99", "100", "100"};
  EXPECT_EQ(shown, expected);
}

TEST_F(style_in_game_test, each_hit_shows_the_chain_unless_a_demo_plays)
{
  subtitles_init();
  const auto get_last_subtitle = [] { return *get_subtitle_widget()->get_widget_text(); };
  style_add_move(punch, 1);
  style_add_move(kick, 1);
  // Each node counts the minimum of 5, so the two make 10, times the length 2.
  const std::string chain = std::string(style_get_move_name(punch)) + " + " + style_get_move_name(kick) + " (20)";
  EXPECT_EQ(get_last_subtitle().c_str(), chain);
  the_game.set_is_demo_playing(true);
  style_add_move(cannonball, 10);
  EXPECT_EQ(get_last_subtitle().c_str(), chain);
  subtitles_kill();
}

TEST_F(style_in_game_test, the_world_frame_scores_chains_and_a_scene_load_resets_them)
{
  world_dynamics_system* world = the_game.get_world();
  style_add_move(punch, 1);
  // Forty frames of 1/60 s make about 0.67 s, past the half second. The test does not call
  // style_poll here, so the world's frame has to.
  for (int frame = 0; frame < 40; ++frame)
    world->frame_advance(1.0f / 60.0f);
  EXPECT_EQ(style_get_score(), 5u);

  style_add_move(kick, 1);
  console::debug_output::set_enabled(false);
  world->load_scene(stringx("levels\\none"), stringx("tarnok"));
  console::debug_output::set_enabled(true);
  EXPECT_EQ(style_get_score(), 0u);
  EXPECT_EQ(style_evaluate_cur_chain(), 0);
}

}
