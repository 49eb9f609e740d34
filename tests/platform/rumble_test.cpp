/*
 * Follows a rumble from the request to the motor of an emulated pad. The fixture plugs in a pad
 * and lets input_mgr scan for it; a test then calls vibrate or raises a camera signal, steps the
 * manager with run, and compares the rumble_manager's level with the motor list chosen for the
 * pad. A request reaches the motor at once, while ramps, pauses, timed endings and scene presets
 * need frames to pass.
 */
#include "platform/input/rumble_manager.h"

#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "camera/jorby_camera.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "support/level_fixture.h"

#include <gtest/gtest.h>

namespace pad = console::pad;

namespace {

constexpr float frame_time = 1.0f / 60.0f;

class rumble_test : public level_fixture
{
protected:
  rumble_test() : level_fixture("")
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    // Ports are emptied first so that a pad left by another test cannot be found. The status with
    // err_none has to be set before scan_devices, because motor() relies on the scan having found
    // this pad.
    pad::unplug_all();
    pad::status s;
    s.err = pad::err_none;
    pad::set_status(0, s);
    manager.scan_devices();
    rumble = manager.get_rumble_manager();
  }
  ~rumble_test() override
  {
    pad::unplug_all();
    console::os::set_deterministic_time(false);
  }
  // Frames as the game runs them: the devices polled, then the input manager advanced.
  void run(float seconds)
  {
    // Adding 0.5 rounds to the nearest frame count. A float quotient can land just below a whole
    // number, and truncating 11.99 for a run of 0.2 s would give 11 frames instead of 12.
    for (int n = static_cast<int>(seconds / frame_time + 0.5f); n > 0; --n) {
      manager.poll_devices();
      manager.frame_advance(frame_time);
      console::vi::wait_for_retrace();
    }
  }
  // The pad on port 0 is the manager's device 1. The cast is to a reference, so a device of
  // another type throws std::bad_cast rather than giving a null pointer.
  const pad_motor& motor() { return dynamic_cast<joypad_device&>(*manager.get_device(1)).get_motor(); }

  // Declared ahead of manager, so it is built before it and destroyed after it.
  pad_input_mgr pads;
  input_mgr manager;
  rumble_manager* rumble = nullptr;
};

}  // namespace

TEST_F(rumble_test, intensities_are_clamped_and_picked_up_by_the_pad)
{
  rumble->vibrate(1.5f, false);
  EXPECT_FLOAT_EQ(rumble->get_level(), 1.0f);
  EXPECT_EQ(motor().list, pad_motor_speed4);
  EXPECT_TRUE(motor().active);
  rumble->vibrate(-0.2f, false);
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.0f);
  EXPECT_EQ(motor().list, pad_motor_speed0);
  rumble->stop_vibration();
  EXPECT_TRUE(rumble->is_idle());
  EXPECT_FALSE(motor().active);
  EXPECT_EQ(pad::get_motor(0), pad::motor_stop_hard);
}

TEST_F(rumble_test, the_watchdog_cuts_a_timed_effect_after_five_seconds)
{
  // The effect asks for 8 s. 4.9 s are 294 frames and 0.2 s another 12, which pins the cut between
  // 4.9 s and 5.1 s, long before the effect would end by itself.
  rumble->vibrate(0.8f, 8.0f, 0.0f, 0.0f, 1, 0.0f);
  run(4.9f);
  EXPECT_TRUE(rumble->is_playing());
  run(0.2f);
  EXPECT_FALSE(rumble->is_playing());
  EXPECT_TRUE(rumble->is_idle());
  EXPECT_FALSE(motor().active);
}

TEST_F(rumble_test, a_resumable_constant_comes_back_after_a_timed_effect)
{
  rumble->vibrate(0.6f, true);
  rumble->vibrate(1.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f);
  EXPECT_FLOAT_EQ(rumble->get_level(), 1.0f);
  run(0.5f);
  EXPECT_FALSE(rumble->get_current().constant);
  run(0.6f);
  EXPECT_TRUE(rumble->get_current().constant);
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.6f);
  EXPECT_TRUE(rumble->is_playing());
  EXPECT_EQ(motor().list, pad_motor_speed3);
  // One that is not resumable is simply over.
  rumble->vibrate(0.6f, false);
  rumble->vibrate(1.0f, 0.5f, 0.0f, 0.0f, 1, 0.0f);
  run(1.0f);
  EXPECT_TRUE(rumble->is_idle());
}

TEST_F(rumble_test, ramps_rise_to_the_intensity_and_fall_to_zero_exactly_at_the_end)
{
  // Ramps are fractions of a play's length, not seconds: a rise of 0.5 in a 2 s play takes 1 s, so
  // the level is 0.5 after half a second.
  rumble->vibrate(1.0f, 2.0f, 0.5f, 0.0f, 1, 0.0f);
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.0f);
  run(0.5f);
  EXPECT_NEAR(rumble->get_level(), 0.5f, 0.01f);
  run(0.5f);
  EXPECT_NEAR(rumble->get_level(), 1.0f, 0.01f);

  // A fall of 0.25 covers the last 0.5 s. At 1.95 s a tenth of it is left, hence a level near 0.1.
  rumble->vibrate(1.0f, 2.0f, 0.0f, 0.25f, 1, 0.0f);
  run(1.5f);
  EXPECT_NEAR(rumble->get_level(), 1.0f, 0.04f);
  run(0.25f);
  EXPECT_NEAR(rumble->get_level(), 0.5f, 0.01f);  // halfway down the last half second
  run(0.2f);
  EXPECT_NEAR(rumble->get_level(), 0.1f, 0.04f);
}

TEST_F(rumble_test, a_repeat_waits_out_its_pause_and_then_plays)
{
  rumble->vibrate(0.5f, 0.5f, 0.0f, 0.0f, 2, 0.5f);
  std::vector<bool> on;
  // 120 frames are 2 s: about 30 frames each of play, pause and second play, then silence. The
  // samples checked lie well inside their phases, so a shift of one frame at an edge does not
  // matter.
  for (int n = 0; n < 120; ++n) {
    run(frame_time);
    on.push_back(motor().active);
  }
  // On for the first half second, off for the pause, on again, then over.
  EXPECT_TRUE(on[10]);
  EXPECT_FALSE(on[45]);
  EXPECT_TRUE(on[75]);
  EXPECT_FALSE(on[110]);
  EXPECT_TRUE(rumble->is_idle());
  // Counts changes from off to on. The first play is already on in the first sample and shows no
  // such change, so two plays give 1.
  int starts = 0;
  for (std::size_t n = 1; n < on.size(); ++n)
    starts += on[n] && !on[n - 1] ? 1 : 0;
  EXPECT_EQ(starts, 1);  // the second play
}

TEST_F(rumble_test, switched_off_nothing_starts_and_nothing_runs_on)
{
  rumble->vibrate(0.5f, 1.0f, 0.0f, 0.0f, 1, 0.0f);
  rumble->disable_vibration();
  EXPECT_TRUE(manager.is_rumble_disabled());
  EXPECT_FALSE(rumble->is_playing());
  rumble->vibrate(1.0f, true);
  rumble->vibrate(1.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f);
  EXPECT_FALSE(rumble->is_playing());
  EXPECT_FALSE(motor().active);
  rumble->enable_vibration();
  EXPECT_FALSE(manager.is_rumble_disabled());

  rumble->set_vibration_allowed(false);
  rumble->vibrate(1.0f, true);
  EXPECT_FALSE(rumble->is_playing());
  rumble->set_vibration_allowed(true);
  rumble->vibrate(1.0f, 2.0f, 0.0f, 0.0f, 1, 0.0f);
  run(0.5f);
  // Switched off through input_mgr, the effect is held rather than ended as disable_vibration ends
  // it: 3 s would have used up the 1.5 s it has left.
  manager.set_rumble_off(input_mgr::rumble_disabled);
  const float remaining_level = rumble->get_level();
  run(3.0f);
  EXPECT_TRUE(rumble->is_playing());  // not advanced while off
  EXPECT_FLOAT_EQ(rumble->get_level(), remaining_level);
}

TEST_F(rumble_test, a_dead_hero_cuts_a_timed_effect)
{
  auto* hero = new entity(entity_id("HERO"), ENTITY, 0);
  world->add_to_entities(hero);
  world->set_hero(0, hero);
  rumble->vibrate(1.0f, 3.0f, 0.0f, 0.0f, 1, 0.0f);
  run(0.5f);
  EXPECT_TRUE(rumble->is_playing());
  hero->create_damage_ifc()->set_hit_points(0);
  run(frame_time);
  EXPECT_FALSE(rumble->is_playing());
}

TEST_F(rumble_test, scene_presets_follow_the_scripted_camera_while_a_scene_animation_plays)
{
  jorby_camera* camera = world->get_jorby_camera();
  // The signal stays raised while no scene animation plays and is taken in the first frame after
  // one starts, without being raised again.
  camera->raise_signal(entity::RUMBLE_MEDIUM);
  run(frame_time);
  EXPECT_FALSE(rumble->is_playing());  // no scene animation plays

  manager.set_scene_anim_playing(true);
  run(frame_time);
  EXPECT_TRUE(manager.is_scene_vibration_active());
  EXPECT_TRUE(rumble->is_playing());
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.7f);
  EXPECT_FALSE(camera->signal_raised(entity::RUMBLE_MEDIUM));
  run(1.0f);
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.7f);
  // One signal is taken per frame, so LOW plays at 0.4 first and HIGH at 1.0 a frame later,
  // whatever the order in which they were raised.
  camera->raise_signal(entity::RUMBLE_HIGH);
  camera->raise_signal(entity::RUMBLE_LOW);
  run(frame_time);
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.4f);  // the first in preset order
  run(frame_time);
  EXPECT_FLOAT_EQ(rumble->get_level(), 1.0f);
  camera->raise_signal(entity::RUMBLE_STOP);
  run(frame_time);
  EXPECT_FALSE(rumble->is_playing());
  EXPECT_FALSE(rumble->is_scene_vibration_on());

  camera->raise_signal(entity::RUMBLE_LOW);
  run(frame_time);
  EXPECT_TRUE(rumble->is_playing());
  // The end of the scene animation also drops a signal that is still waiting, so it cannot set off
  // a rumble in a later scene.
  camera->raise_signal(entity::RUMBLE_HIGH);
  manager.set_scene_anim_playing(false);
  run(frame_time);
  EXPECT_FALSE(rumble->is_playing());
  EXPECT_FALSE(manager.is_scene_vibration_active());
  EXPECT_FALSE(camera->signal_raised(entity::RUMBLE_HIGH));
}
