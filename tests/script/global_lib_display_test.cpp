// Game flags, display modes and the string helpers, run by assembled scripts.
#include "library_fixture.h"

#include "console/vi.h"
#include "game/game_settings.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/movie/movieplayer.h"
#include "tools/movie_writer.h"
#include "ui/subtitles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// With the graphics library started, so that the display can be reset.
class display_functions : public library_fixture
{
protected:
  ~display_functions() override { the_game->set_widescreen(false); }

  graphics_started graphics;
};

TEST_F(display_functions, the_games_flags_are_whole_numbers)
{
  load_g("psh imm 2.7\nbsl \"set_movie_flag(num)\"\nbsl \"get_movie_flag()\"\npop static g 0\n"
         "psh imm -1.5\nbsl \"set_animatics_flag(num)\"\nbsl \"get_animatics_flag()\"\npop static g 4\n"
         "psh imm 3\nbsl \"set_tutorial_flag(num)\"\nbsl \"get_tutorial_flag()\"\npop static g 8\n"
         "bsl \"get_platform()\"\npop static g 12\npsh imm 1\nbsl \"lock_frame_rate(num)\"\npop static g 16\n"
         "bsl \"is_PAL_allowed()\"\npop static g 20\npsh imm 1\nbsl \"enable_PAL(num)\"\n"
         "bsl \"save_hero_status()\"\nbsl \"restore_hero_status()\"\nbsl \"reset_hero_status()\"\n"
         "bsl \"save_original_settings()\"\nbsl \"restore_original_settings()\"\nbsl \"unlock_string_pool()\"");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 2.0f);
  EXPECT_EQ(num(4), -1.0f);
  EXPECT_EQ(num(8), 3.0f);
  EXPECT_EQ(num(12), 4.0f);
  EXPECT_EQ(num(16), 1.0f);
  EXPECT_EQ(num(20), 0.0f);
  EXPECT_EQ(the_game->get_movie_flag(), 2);
}

TEST_F(display_functions, subtitles_switch_off_and_on)
{
  load_g("bsl \"disable_subtitles()\"");
  pass();
  EXPECT_FALSE(subtitles_enabled());
  load_g("bsl \"enable_subtitles()\"");
  pass();
  EXPECT_TRUE(subtitles_enabled());
}

// A reset of the display waits for the retraces of its two flips.
TEST_F(display_functions, widescreen_sets_the_aspect_and_resets_the_display_every_time)
{
  const std::uint32_t before = console::vi::get_retrace_count();
  vrxResetDisplay();
  const std::uint32_t per_reset = console::vi::get_retrace_count() - before;
  ASSERT_GT(per_reset, 0u);
  const std::uint32_t start = console::vi::get_retrace_count();
  load_g("psh imm 1\nbsl \"set_widescreen(num)\"\nbsl \"get_widescreen()\"\npop static g 0\n"
         "psh imm 1\nbsl \"set_widescreen(num)\"\nbsl \"clear_screen()\"");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_FLOAT_EQ(vrxGetAspectRatio(), 1.7777778f);
  EXPECT_EQ(console::vi::get_retrace_count() - start, 3 * per_reset) << "set twice, then cleared";
  load_g("psh imm 0\nbsl \"set_widescreen(num)\"\nbsl \"get_widescreen()\"\npop static g 0");
  pass();
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_FLOAT_EQ(vrxGetAspectRatio(), 1.3333334f);
}

TEST_F(display_functions, PAL_and_50_Hz_follow_the_tv_mode)
{
  struct row
  {
    std::uint32_t mode;
    float pal;
    float fifty;
  };
  const row rows[] = {{1, 0, 0}, {2, 1, 1}, {3, 1, 1}, {4, 1, 0}};
  for (const row& r : rows)
  {
    vrxSetTVMode(r.mode);
    load_g("bsl \"is_PAL_enabled()\"\npop static g 0\nbsl \"is_refresh_at_50Hz()\"\npop static g 4");
    pass();
    EXPECT_EQ(num(0), r.pal) << "mode " << r.mode;
    EXPECT_EQ(num(4), r.fifty) << "mode " << r.mode;
  }
}

TEST_F(display_functions, locking_the_string_pool_restarts_the_ring)
{
  // Two results, the ring restarted, then a third: it lands in the first one's entry.
  load_g("psh imm 1\nbsl \"to_int_str(num)\"\npop static g 0\nbsl \"lock_string_pool()\"\n"
         "psh imm 2\nbsl \"to_int_str(num)\"\npop static g 4\npsh imm 3\nbsl \"to_int_str(num)\"\npop static g 8\n"
         "bsl \"lock_string_pool()\"\npsh imm 4\nbsl \"to_int_str(num)\"\npop static g 12");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(str(12), "4");
  EXPECT_EQ(str(4), "4") << "the first entry again";
  EXPECT_EQ(num(4), num(12));
  EXPECT_EQ(str(8), "3");
  EXPECT_EQ(script_strings_cnt, 1);
}

TEST_F(display_functions, clear_string_empties_a_ring_entry_but_not_its_copies)
{
  // The ring entry is added to a string list, which keeps a copy of it.
  load_g("psh imm 42\nbsl \"to_int_str(num)\"\npop static g 0\nbsl \"create_str_list()\"\npop static g 4\n"
         "psh static g 4\npsh static g 0\nbsl str_list \"add(str)\"\npsh static g 0\nbsl \"clear_string(str)\"\n"
         "psh static g 4\npsh imm 0\nbsl str_list \"get_index(num)\"\npop static g 8\n"
         "psh imm 0\nbsl \"clear_string(str)\"");
  const std::string reports = pass();
  EXPECT_EQ(str(0), "");
  EXPECT_EQ(str(8), "42");
  EXPECT_NE(reports.find("clear_string(str): the str argument is null, unset or stale"), std::string::npos)
    << reports;
}

// While the player plays the villain only the logo movies play, unless the movie or
// animatics flag is set or a demo plays; the demo flag is taken by the request.
TEST_F(display_functions, the_movie_flags_let_movies_play_in_the_villains_mode)
{
  movieplayer player;
  the_game->get_gamefile()->bonus_set_state(6, true);
  ASSERT_TRUE(the_game->in_grimbo_mode());
  the_game->play_movie("MOVIES\\ORIGIN1");
  EXPECT_EQ(player.get_play_count(), 0);
  the_game->play_movie("MOVIES\\MORVANEX");
  EXPECT_EQ(player.get_play_count(), 1) << "a logo movie";
  load_g("psh imm 1\nbsl \"set_is_demo_playing(num)\"");
  pass();
  the_game->play_movie("MOVIES\\ORIGIN1");
  EXPECT_EQ(player.get_play_count(), 2);
  EXPECT_FALSE(the_game->is_demo_playing()) << "the request took the flag";
  the_game->play_movie("MOVIES\\ORIGIN1");
  EXPECT_EQ(player.get_play_count(), 2);
  load_g("psh imm 1\nbsl \"set_animatics_flag(num)\"");
  pass();
  the_game->play_movie("MOVIES\\ORIGIN1");
  EXPECT_EQ(player.get_play_count(), 3);
}

namespace
{
// Control `skip_control` is pressed in the poll `skip_at` (counting from 1), if any; polls
// count the movie skip's queries (control 168), which come first in each.
int polls = 0;
int skip_at = 0;
int skip_control = 168;
float skip_delta(int control)
{
  if (control == 168)
    ++polls;
  return control == skip_control && polls == skip_at ? 1.0f : 0.0f;
}
float no_state(int) { return 0.0f; }
} // namespace

// The movie loop shows one frame a pass until the movie ends, or stops it when the movie
// skip (168) or the logo skip (202, START) is pressed.
TEST_F(display_functions, a_movie_plays_to_its_end_or_stops_at_a_skip)
{
  movie_source m;
  m.width = 32;
  m.height = 16;
  m.pictures = make_movie_pictures(32, 16, 12);
  disc.write("clip.h4m", write_movie(m));
  movieplayer player;
  input.set_control_state_monkey_callback(no_state);
  input.set_control_delta_monkey_callback(skip_delta);
  const struct
  {
    int control;
    int skip_at;
    bool skipped;
    int fewest_polls;
    int most_polls;
  } cases[] = {{168, 0, false, 12, 16}, {168, 4, true, 4, 4}, {202, 6, true, 6, 6}, {203, 3, false, 12, 16}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.control);
    polls = 0;
    skip_at = c.skip_at;
    skip_control = c.control;
    EXPECT_EQ(the_game->play_movie("clip"), c.skipped) << c.skip_at;
    EXPECT_FALSE(player.is_playing()) << c.skip_at;
    EXPECT_GE(polls, c.fewest_polls) << c.skip_at;
    EXPECT_LE(polls, c.most_polls) << c.skip_at;
  }
  EXPECT_EQ(player.get_play_count(), 4);
}
