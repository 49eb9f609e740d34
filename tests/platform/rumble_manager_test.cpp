/*
 * Drives a rumble_manager by hand, so the time passed to frame_advance is what moves an effect
 * along. A constant rumble takes an intensity and a resume flag; a timed one covers it and, once
 * over, gives way to it if the flag was set.
 */
#include "platform/input/rumble_manager.h"

#include <gtest/gtest.h>

TEST(rumble_manager, timed_rumbles_run_out_and_a_resumable_constant_one_comes_back)
{
  rumble_manager r;
  r.vibrate(0.4f, true);
  EXPECT_TRUE(r.is_effect_running());
  EXPECT_TRUE(r.has_resume_effect());
  r.vibrate(1.5f, 0.5f, 0.1f, 0.2f, 2, 0.25f);
  EXPECT_EQ(r.get_running_intensity(), 1.0f) << "clamped";
  EXPECT_EQ(r.get_current_effect().repeats, 2u);
  // Two plays of 0.5 s and one pause of 0.25 s: 1.2 s is still inside the second play, 1.3 s is
  // past it.
  r.frame_advance(1.2f);
  EXPECT_EQ(r.get_running_intensity(), 1.0f) << "two repeats and a pause last 1.25 s";
  r.frame_advance(0.1f);
  EXPECT_EQ(r.get_running_intensity(), 0.4f) << "the constant rumble resumes";
  r.stop_vibration();
  EXPECT_FALSE(r.is_effect_running());
  r.vibrate(0.5f, 0.2f, 0, 0, 1, 0);
  r.frame_advance(0.3f);
  EXPECT_FALSE(r.is_effect_running()) << "nothing to resume after a stop";
}

TEST(rumble_manager, requests_are_ignored_while_switched_off_or_not_resuming)
{
  rumble_manager r;
  r.disable_vibration();
  EXPECT_FALSE(r.is_vibration_enabled());
  r.vibrate(0.5f, false);
  EXPECT_FALSE(r.is_effect_running());
  r.enable_vibration();
  // With resuming off even a timed request is refused, although vibration itself is enabled.
  r.set_vibration_resume(false);
  r.vibrate(0.5f, 1.0f, 0, 0, 1, 0);
  EXPECT_FALSE(r.is_effect_running());
  r.set_vibration_resume(true);
  r.vibrate(0.5f, 1.0f, 0, 0, 1, 0);
  EXPECT_TRUE(r.is_effect_running());
  r.disable_vibration();
  EXPECT_FALSE(r.is_effect_running()) << "switching off stops the rumble";
}
