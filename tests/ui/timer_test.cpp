// The level timer of the script widget holder: counting down and up, its digits, the
// functions it starts at their times, the limit of a rising count and its layers.
#include "hud_fixture.h"

#include "script/script.h"
#include "script/script_manager.h"
#include "support/golden_crop.h"
#include "support/world_fixture.h"
#include "ui/picture_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/timer_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class timer_test : public hud_fixture
{
protected:
  timer_test()
  {
    // tick adds 1 to the first static number of g, so num(0) counts how often the timer has
    // started it.
    static_cast<void>(load_g("", "function tick()\npsh static g 0\npsh imm 1\nadd\npop static g 0\nret\nend\n"));
    script_object* g = world->get_script_manager().find_object(stringx("g"));
    // These pointers are shared beyond the fixture, so the old values are kept here and put back
    // by the destructor. Without that, a later test would start with this test's object, or with
    // the null that one test sets.
    saved_gso = script::gso;
    saved_gsoi = script::gsoi;
    script::gso = g;
    // The instance is taken only if the object was found and has one; otherwise the pointer is
    // null.
    script::gsoi = g && !g->get_instances().empty() ? g->get_instances().front().get() : nullptr;
  }
  ~timer_test() override
  {
    script::gso = saved_gso;
    script::gsoi = saved_gsoi;
  }

  timer_widget& timer() const { return the_game->get_script_widget_holder()->get_timer(); }
  // The four digits are minutes, tens of seconds, seconds and tenths: 75.5 reads "1:15.5".
  std::string digits() const
  {
    const int* d = timer().get_digits();
    return std::to_string(d[0]) + ":" + std::to_string(d[1]) + std::to_string(d[2]) + "." + std::to_string(d[3]);
  }
  // Frames of the timer and one script pass after each; the reports.
  std::string frames(int n, float dt)
  {
    // The order matters: the timer only starts a function, and the script pass after it runs it,
    // so num(0) is up to date when this returns. A dt of 0 refreshes the digits without moving the
    // time.
    return reports_of([&] {
      for (int i = 0; i < n; ++i) {
        timer().frame_advance(dt);
        world->get_script_manager().run(dt, false);
      }
    });
  }
  // Keeps the order of the list, so comparisons check the sorting as well as the contents.
  std::vector<float> times(const std::vector<timer_widget::timer_func>& list) const
  {
    std::vector<float> out;
    for (const auto& f : list)
      out.push_back(f.time);
    return out;
  }

  script_object* saved_gso = nullptr;
  script_object::instance* saved_gsoi = nullptr;
};
} // namespace

TEST_F(timer_test, a_shown_timer_counts_down_to_zero_and_stops_there)
{
  timer().set_time_left(10.05f);
  frames(1, 0.0f);
  EXPECT_EQ(digits(), "0:00.0") << "not shown: nothing moves";
  timer().show();
  EXPECT_TRUE(timer().running);
  // Tenths are cut and not rounded: 10.05 shows as 10.0.
  frames(1, 0.0f);
  EXPECT_EQ(digits(), "0:10.0");
  frames(1, 10.0f);
  EXPECT_NEAR(timer().get_time_left(), 0.05f, 1e-4f);
  // Taking 0.1 from 0.05 would go below zero; the time stops at exactly 0.
  frames(1, 0.1f);
  EXPECT_EQ(timer().get_time_left(), 0.0f);
  EXPECT_EQ(digits(), "0:00.0");
  timer().set_time_left(75.5f);
  frames(1, 0.0f);
  EXPECT_EQ(digits(), "1:15.5");
  hud_test::paused = true;
  frames(1, 5.0f);
  EXPECT_EQ(timer().get_time_left(), 75.5f) << "paused";
  // The pause is lifted before running is cleared, so that in the next step the running flag alone
  // holds the time.
  hud_test::paused = false;
  timer().running = false;
  frames(1, 5.0f);
  EXPECT_EQ(timer().get_time_left(), 75.5f) << "frozen";
}

TEST_F(timer_test, a_rising_count_halts_at_its_limit_and_freezes_the_heroes_once)
{
  timer().show();
  timer().counting_down = false;
  timer().set_time_left(599.0f);
  // A second timer passes the limit after the first has already frozen the heroes. It must halt
  // too, but without freezing them again, or the single thaw at the end would not release them.
  timer_widget second("second", nullptr, 0.0f, 0.0f);
  second.show();
  second.counting_down = false;
  second.set_time_left(599.5f);
  frames(1, 2.0f);
  second.frame_advance(2.0f);
  EXPECT_EQ(timer().get_time_left(), timer_widget::limit);
  EXPECT_EQ(digits(), "9:59.9");
  EXPECT_TRUE(timer().halted);
  EXPECT_TRUE(second.halted);
  EXPECT_TRUE(the_game->is_hero_frozen());
  EXPECT_TRUE(hero->get_ext_flag(EXFLAG_INVULNERABLE)) << "a hero without a brain is frozen by its flag";
  the_game->freeze_hero(false);
  EXPECT_FALSE(hero->get_ext_flag(EXFLAG_INVULNERABLE)) << "frozen once, so one thaw undoes it";
}

TEST_F(timer_test, a_time_past_the_largest_shows_the_largest)
{
  // 4000 seconds are over 66 minutes, more than the one minute digit can show. A negative time
  // becomes 0 as soon as it is set, without waiting for a frame.
  timer().show();
  timer().set_time_left(4000.0f);
  frames(1, 0.0f);
  EXPECT_EQ(digits(), "9:59.9");
  timer().set_time_left(-3.0f);
  EXPECT_EQ(timer().get_time_left(), 0.0f);
}

TEST_F(timer_test, functions_start_in_order_when_the_time_reaches_theirs)
{
  // The functions are added out of order and in mixed case. The one for 10 is already due when it
  // is added, so it goes straight to the fired list and does not count in num(0).
  timer().set_time_left(10.0f);
  timer().add_script_function(stringx("TICK"), 8.0f);
  timer().add_script_function(stringx("tick"), 9.0f);
  timer().add_script_function(stringx("tick"), 10.0f);
  EXPECT_EQ(times(timer().get_fired()), std::vector<float>{10.0f}) << "at the time left: fired, unrun";
  timer().show();
  EXPECT_EQ(frames(1, 0.5f), "");
  EXPECT_EQ(num(0), 0.0f);
  frames(1, 0.5f);
  EXPECT_EQ(num(0), 1.0f) << "9 is reached";
  frames(2, 0.5f);
  EXPECT_EQ(num(0), 2.0f);
  EXPECT_EQ(times(timer().get_fired()), (std::vector<float>{10.0f, 9.0f, 8.0f}));
  // Raising the time to 9.5 puts 9 and 8 back in the pending list, highest first, while 10 stays
  // fired because it is still above the time.
  timer().set_time_left(9.5f);
  EXPECT_EQ(times(timer().get_pending()), (std::vector<float>{9.0f, 8.0f})) << "raised above them: re-armed";
  timer().set_time_left(8.5f);
  EXPECT_EQ(times(timer().get_pending()), std::vector<float>{8.0f}) << "lowered past 9: skipped unrun";
  // From 8.5 the time passes 8 and ends at 7.5. Only one start is added, giving 3; had the skipped
  // 9 run as well, it would be 4.
  frames(2, 0.5f);
  EXPECT_EQ(num(0), 3.0f);
}

TEST_F(timer_test, a_missing_function_is_warned_of_once_and_so_is_one_without_a_global_object)
{
  timer().set_time_left(5.0f);
  timer().add_script_function(stringx("Nowhere"), 4.0f);
  timer().add_script_function(stringx(""), 4.5f);
  timer().show();
  // One second takes the time from 5 to 4, so both functions come due in the same frame.
  const std::string first = frames(1, 1.0f);
  EXPECT_NE(first.find("Timer widget: script function 'nowhere()' not found"), std::string::npos) << first;
  EXPECT_EQ(frames(3, 0.1f), "");
  EXPECT_TRUE(timer().get_pending().empty());
  script::gso = nullptr;
  // Setting the time back to 5 arms both functions again, so the missing global object is reached
  // on a fresh start. They still move to the fired list, which keeps them from being tried again
  // each frame.
  timer().set_time_left(5.0f);
  const std::string none = frames(1, 1.0f);
  EXPECT_NE(none.find("script function 'nowhere()' not started: the level has no global script object"),
            std::string::npos)
      << none;
  EXPECT_EQ(timer().get_fired().size(), 2u);
}

TEST_F(timer_test, removing_functions_takes_both_lists_between_the_bounds)
{
  timer().set_time_left(8.0f);
  // At 8 seconds left, 5 and 4.9 are still to come and go to the pending list, while 10 and 10.5
  // go to the fired one. The removal includes both bounds, so 5 and 10 go and their close
  // neighbours stay.
  for (float t : {5.0f, 10.0f, 10.5f, 4.9f})
    timer().add_script_function(stringx("tick"), t);
  timer().remove_script_function(5.0f, 10.0f);
  EXPECT_EQ(times(timer().get_pending()), std::vector<float>{4.9f});
  EXPECT_EQ(times(timer().get_fired()), std::vector<float>{10.5f});
}

TEST_F(timer_test, layers_go_one_above_capped_at_ten_and_the_digits_draw_in_their_places)
{
  // The layer is capped at 10 before the digits go one above it, hence 11. The timer's own layer
  // does not change.
  timer().set_layer(20);
  EXPECT_EQ(timer().get_digit_picture(3)->get_layer(), 11);
  EXPECT_EQ(timer().get_layer(), 0);
  timer().set_layer(2);
  EXPECT_EQ(timer().get_digit_picture(0)->get_layer(), 3);
  timer().scale_to(0.25f);
  timer().move_to(320.0f, 200.0f);
  timer().set_time_left(83.4f);
  timer().show();
  // A frame of no length brings the digits to 1:23.4 before they are drawn; the crop is centred on
  // the timer's place at (320, 200).
  frames(1, 0.0f);
  draw(timer());
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_timer", 200, 160, 240, 80));
}
