// The subtitle line timed by a level clock of the test's own.
#include "core/error.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"
#include "ui/subtitles.h"
#include "ui/ui_hooks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Stands in for level time, which the subtitle code asks for through a hook. It moves when a test
// moves it, so the results do not hang on real time.
float clock_now = 0.0f;
float test_clock() { return clock_now; }

const color white{1.0f, 1.0f, 1.0f, 1.0f};

class subtitles : public gfx_fixture
{
protected:
  subtitles()
  {
    write_font(files.disc, "frontendfont", block_glyphs(10, 24));
    clock_now = 0.0f;
    g_ui_hooks.level_time = test_clock;
    subtitles_init();
  }
  // The on and off switch outlives subtitles_kill, so it is turned on again here; otherwise a test
  // that switched it off would affect the next.
  ~subtitles() override
  {
    subtitles_kill();
    enable_subtitles();
    g_ui_hooks.level_time = nullptr;
  }

  // Polls a frame at a time until the level clock reaches t.
  static void run_to(float t)
  {
    // The clock steps first and is polled after, so the last poll may lie up to a frame past t.
    // The checks therefore keep 0.05 seconds, three frames, away from the expected end.
    while (clock_now < t) {
      clock_now += 1.0f / 60.0f;
      subtitles_poll();
    }
  }

  static const text_block_widget& line() { return *get_subtitle_widget(); }

  disc_fixture files;
  font_mgr manager;
};

TEST_F(subtitles, a_line_stays_one_second_per_twelve_characters_of_level_time)
{
  EXPECT_FALSE(line().is_shown()) << "hidden when set up";
  // 36 characters at twelve a second make 3 seconds.
  subtitle(std::string(36, 'a').c_str(), white);
  EXPECT_TRUE(line().is_shown());
  EXPECT_EQ(line().get_layer(), 11);
  run_to(2.95f);
  EXPECT_TRUE(line().is_shown());
  run_to(3.05f);
  EXPECT_FALSE(line().is_shown());

  subtitle("abcdef", white);
  const float start = clock_now;
  run_to(start + 0.45f);
  EXPECT_TRUE(line().is_shown());
  // The first line, of 6 characters, would end at 0.5 seconds. This one has 24 and lasts 2 seconds
  // from its own start at 0.45, so it is still up at 1.0.
  subtitle("a newer one, twenty-four", white);
  EXPECT_EQ(*line().get_widget_text(), stringx("a newer one, twenty-four"));
  run_to(start + 1.0f);
  EXPECT_TRUE(line().is_shown()) << "the newer line restarts the timer";
  run_to(start + 0.45f + 2.05f);
  EXPECT_FALSE(line().is_shown());
}

TEST_F(subtitles, a_wide_line_wraps_sixteen_layout_pixels_apart_each_line_centred)
{
  // 0.7 of the screen holds 44 glyphs of 1/64.
  subtitle("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", white);
  // An ASSERT, because the next line reads the second child and must not run without one.
  ASSERT_EQ(line().get_lines_used(), 2);
  const auto* second = static_cast<const text_widget*>(line().get_children()[1]);
  // The spacing is fixed at 16 and does not follow the font, whose glyphs are 24 high.
  EXPECT_FLOAT_EQ(second->get_y(), 16.0f / 480.0f);
  EXPECT_EQ(second->x_align, 2);
  EXPECT_EQ(second->y_align, 1);
  EXPECT_FLOAT_EQ(line().get_x(), 0.5f);
  EXPECT_FLOAT_EQ(line().get_y(), 0.85f);
}

TEST_F(subtitles, the_switch_ignores_lines_while_off_and_is_kept_across_levels)
{
  disable_subtitles();
  subtitle("unseen", white);
  EXPECT_FALSE(line().is_shown());
  subtitles_kill();
  subtitles_init();
  EXPECT_FALSE(subtitles_enabled()) << "a later level keeps it off";
  enable_subtitles();
  subtitles_kill();
  subtitles_init();
  EXPECT_TRUE(subtitles_enabled());
  subtitles_kill();
  // Between levels there is no widget, so the call must do nothing. The check uses the getter,
  // since line() would dereference null.
  subtitle("between levels", white);
  EXPECT_EQ(get_subtitle_widget(), nullptr);
  subtitles_init();
}

TEST_F(subtitles, an_overlong_line_is_reported_quoted_and_cut)
{
  // 1104 characters with format marks in front, to show both that the text is cut and that it is
  // never read as a format.
  const std::string text = "%s%n" + std::string(1100, 'x');
  const int errors = reported_errors();
  const std::string heard = reports_of([&] { subtitle(text.c_str(), white); });
  EXPECT_EQ(reported_errors(), errors + 1) << heard;
  EXPECT_NE(heard.find("Subtitle too long: %s%nxxx"), std::string::npos) << "the text is quoted, never a format";

  EXPECT_EQ(line().get_widget_text()->length(), stringx::max_length);
}
} // namespace
