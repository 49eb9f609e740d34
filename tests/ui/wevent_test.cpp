// Timed changes of widgets, advanced a frame of 1/60 s at a time.
#include "ui/wevent.h"
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 60.0f;

// The widget's x after each of `frames` frames.
std::vector<float> xs_over(widget& w, int frames)
{
  std::vector<float> xs;
  for (int i = 0; i < frames; ++i) {
    w.frame_advance(frame);
    xs.push_back(w.get_x());
  }
  return xs;
}

// One second is 60 frames, but the way is split into 59 steps, here 0.59 / 59 = 0.01. The widget
// is therefore at its target in frame 59, while the event stays listed until its time is up in
// frame 60.
TEST(wevent_timing, a_move_goes_in_equal_steps_and_arrives_a_frame_before_it_ends)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(0.0f, 1.0f, 0.59f, 0.0f);
  const std::vector<float> xs = xs_over(w, 59);
  for (int i = 0; i < 59; ++i)
    EXPECT_NEAR(xs[static_cast<std::size_t>(i)], 0.01f * static_cast<float>(i + 1), 2e-6f) << "frame " << i + 1;
  EXPECT_FLOAT_EQ(xs.back(), 0.59f) << "there in frame 59";
  EXPECT_TRUE(w.is_wevents_pending());
  w.frame_advance(frame);
  EXPECT_FALSE(w.is_wevents_pending()) << "gone in frame 60";
  EXPECT_FLOAT_EQ(w.get_x(), 0.59f);
}

// The arguments are delay, duration, x and y. The place is given here in pixels of a 640 x 480
// screen and stored as a share of it: 100 / 640 = 0.15625.
TEST(wevent_timing, a_change_of_no_duration_jumps_in_the_next_frame)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(0.0f, 0.0f, 100.0f, 50.0f);
  EXPECT_EQ(w.get_x(), 0.0f) << "nothing before the frame";
  w.frame_advance(frame);
  EXPECT_FLOAT_EQ(w.get_x(), 0.15625f);
  EXPECT_FLOAT_EQ(w.get_y(), 50.0f / 480.0f);
  EXPECT_FALSE(w.is_wevents_pending());
}

// The delay runs out in frame 60, and the first step is taken in that same frame. Frames 60 to 179
// make 120 steps of 1.2 / 120 = 0.01, so here too the widget arrives a frame before the event
// goes.
TEST(wevent_timing, a_delayed_move_waits_then_steps_and_ends_at_its_time)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(1.0f, 2.0f, 1.2f, 0.0f);
  const std::vector<float> xs = xs_over(w, 179);
  for (int i = 0; i < 59; ++i)
    EXPECT_EQ(xs[static_cast<std::size_t>(i)], 0.0f) << "still waiting in frame " << i + 1;
  for (int i = 59; i < 179; ++i)
    EXPECT_NEAR(xs[static_cast<std::size_t>(i)], 0.01f * static_cast<float>(i - 58), 2e-6f) << "frame " << i + 1;
  EXPECT_TRUE(w.is_wevents_pending());
  w.frame_advance(frame);
  EXPECT_FALSE(w.is_wevents_pending()) << "gone at 3 seconds";
}

// Ordered comparisons with NaN are false, so an event that kept such a time might never come due.
// Both times are taken as 0 and the move jumps in the next frame.
TEST(wevent_timing, an_invalid_time_counts_as_none)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(std::nanf(""), std::nanf(""), 0.5f, 0.5f);
  w.frame_advance(frame);
  EXPECT_FLOAT_EQ(w.get_x(), 0.5f);
  EXPECT_FALSE(w.is_wevents_pending());
}

// Two moves: the earlier one hands over to the later one when that begins.
TEST(wevent_hand_over, a_later_move_cuts_the_running_one_to_its_start)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(0.0f, 2.0f, 1.0f, 0.0f);
  // 12 frames are 0.2 seconds. The second move, queued now with a delay of 0.5, begins 0.7 seconds
  // after the first did, so the first is cut from 2 seconds to 0.7.
  for (int i = 0; i < 12; ++i)
    w.frame_advance(frame);
  w.move_to(0.5f, 1.0f, 0.0f, 0.5f);
  const auto& events = w.get_wevents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NEAR(events[0]->get_duration(), 0.7f, 1e-6f) << "the first now ends 0.7 s after its start";
  EXPECT_EQ(events[1]->get_duration(), 1.0f);
  // This reaches frame 41, one short of the 42 that make 0.7 seconds. The first move had covered
  // only about a tenth of its way in 12 frames and has to do the rest in these 29.
  for (int i = 0; i < 29; ++i)
    w.frame_advance(frame);
  EXPECT_FLOAT_EQ(w.get_x(), 1.0f) << "the first hurried to its target by the second's start";
  EXPECT_EQ(w.get_y(), 0.0f);
  w.frame_advance(frame);
  EXPECT_EQ(w.get_wevents().size(), 1u) << "the first is over at 0.7 s";
  for (int i = 0; i < 60; ++i)
    w.frame_advance(frame);
  EXPECT_FALSE(w.is_wevents_pending());
  EXPECT_FLOAT_EQ(w.get_x(), 0.0f) << "the second carried on from where the first stopped";
  EXPECT_FLOAT_EQ(w.get_y(), 0.5f);
}

// The move queued second starts first, so it is sorted to the front and cut from 2 seconds to 1,
// where the other begins. The cut depends on the start times and not on the order of the calls.
TEST(wevent_hand_over, a_move_queued_before_a_later_one_is_cut_to_end_when_it_begins)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(1.0f, 1.0f, 0.5f, 0.0f);
  w.move_to(0.0f, 2.0f, 0.2f, 0.0f);
  const auto& events = w.get_wevents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->get_delay(), 0.0f) << "ordered by delay";
  EXPECT_FLOAT_EQ(events[0]->get_duration(), 1.0f);
  EXPECT_EQ(events[1]->get_duration(), 1.0f);
}

// Only changes of the same kind cut each other, so these four all keep their full second. After 30
// of 59 steps the fade from 1 to 0 is at 29 / 59, and the others have gone 30 / 59 of their way.
TEST(wevent_hand_over, changes_of_other_kinds_run_side_by_side)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.fade_to(0.0f, 1.0f, 0.0f);
  w.move_to(0.0f, 1.0f, 0.6f, 0.0f);
  w.scale_to(0.0f, 1.0f, 3.0f);
  w.rotate_to(0.0f, 1.0f, 1.2f);
  for (int i = 0; i < 30; ++i)
    w.frame_advance(frame);
  EXPECT_NEAR(w.get_color(0).a, 29.0f / 59.0f, 1e-5f);
  EXPECT_NEAR(w.get_x(), 0.6f * 30.0f / 59.0f, 1e-5f);
  EXPECT_NEAR(w.get_scale_x(), 1.0f + 2.0f * 30.0f / 59.0f, 1e-5f);
  EXPECT_NEAR(w.get_rotation(), 1.2f * 30.0f / 59.0f, 1e-5f);
  for (int i = 0; i < 30; ++i)
    w.frame_advance(frame);
  EXPECT_FALSE(w.is_wevents_pending());
  EXPECT_EQ(w.get_color(0).a, 0.0f);
  EXPECT_FLOAT_EQ(w.get_scale_y(), 3.0f);
}

// The fade steps from the colours the widget has, as the other kinds do: evenly.
TEST(wevent_colour, a_fade_is_even)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.set_color(color{1.0f, 0.5f, 0.0f, 1.0f});
  w.set_color(0.0f, 1.0f, color{0.0f, 0.5f, 1.0f, 0.0f});
  for (int i = 1; i <= 59; ++i) {
    // An ASSERT in the loop ends the test at the first uneven frame instead of failing again for
    // the frames after it.
    w.frame_advance(frame);
    const float share = static_cast<float>(i) / 59.0f;
    ASSERT_NEAR(w.get_color(3).a, 1.0f - share, 1e-5f) << "frame " << i;
    ASSERT_NEAR(w.get_color(0).b, share, 1e-5f) << "frame " << i;
  }
}

// fade_to is given just an alpha, yet the other three corners lose their colours: they all become
// corner 0's red with alpha 0.5. A widget with a gradient does not keep it through a timed fade.
TEST(wevent_colour, a_timed_fade_takes_corner_zeros_colour_to_every_corner)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  const color four[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  w.set_color(four);
  w.fade_to(0.0f, 0.0f, 0.5f);
  w.frame_advance(frame);
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(w.get_color(corner).r, 1.0f);
    EXPECT_EQ(w.get_color(corner).g, 0.0f);
    EXPECT_EQ(w.get_color(corner).a, 0.5f);
  }
}

TEST(wevent_flush, hiding_finishes_the_pending_changes_here_and_below)
{
  widget parent("parent", nullptr, 0.0f, 0.0f);
  auto* child = new widget("child", &parent, 0.0f, 0.0f);
  parent.show();
  parent.fade_to(0.0f, 2.0f, 0.25f);
  child->move_to(1.0f, 1.0f, 0.4f, 0.4f);
  // Ten frames are a sixth of a second: the parent's fade is under way, while the child's move
  // still waits for its delay of 1 second. Hiding has to finish both kinds.
  for (int i = 0; i < 10; ++i)
    parent.frame_advance(frame);
  parent.hide();
  EXPECT_EQ(parent.get_color(0).a, 0.25f) << "at the fade's target";
  EXPECT_FLOAT_EQ(child->get_x(), 0.4f) << "a waiting change jumps to its end too";
  EXPECT_FALSE(parent.is_wevents_pending());
  EXPECT_FALSE(child->is_wevents_pending());
}

// Unlike hiding, removal drops the events without jumping to their targets, so x stays where it
// was.
TEST(wevent_flush, removed_changes_are_not_applied)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  w.move_to(0.0f, 1.0f, 0.5f, 0.0f);
  w.remove_wevents();
  w.frame_advance(frame);
  EXPECT_EQ(w.get_x(), 0.0f);
  EXPECT_FALSE(w.is_wevents_pending());
}
} // namespace
