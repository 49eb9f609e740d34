// The chase camera's shake and jolt: their strength, their steps and bounces frame by frame,
// and the surfaces the shaken position keeps off.
#include "box_room.h"
#include "camera/tarnok_camera.h"
#include "core/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Stretches a fraction from 0 to 1 over -1 to 1, so 0.5 gives 0. Each call uses up one random
// number, which the replay of a step's draws relies on.
float signed_draw() { return tarnok::rand_fraction() * 2.0f - 1.0f; }

// The hero camera of the world, at (0, 1, 0) looking along +z, in a box room.
struct chase_shake : ::testing::Test
{
  // The order of these members matters: the registry is in force before the entities are built and
  // until they are gone, and the hooks need a room that already exists.
  registry_scope registry;
  box_room room;
  room_hooks hooks{room};
  entity hero{entity_id("HERO"), 0};
  tarnok_camera cam{entity_id("CHASE"), &hero};

  chase_shake()
  {
    cam.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 1, 0}));
    // The free functions shake_camera and jolt_camera are given no camera; this pointer leads them
    // to the one under test.
    g_tarnok_camera_ptr = &cam;
  }

  // One frame's shake and jolt of the camera's own position.
  vector3d shaken(float dt)
  {
    // Works on a copy of the camera's position, so the difference from the resting place is the
    // whole offset of that frame and does not pile up from call to call.
    vector3d p = cam.get_abs_position();
    EXPECT_FALSE(cam.shake_this_position_up(dt, &p)) << "the result is always false";
    return p;
  }
};
} // namespace

TEST_F(chase_shake, a_shake_fades_with_the_distance_from_its_source_and_none_starts_at_the_radius)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The strength k is 1 - (distance / radius) squared: 2 of 4 gives 1 - 0.25 = 0.75, hence 1.5
  // seconds, an amplitude of 0.75 and 15 steps. A radius of zero or less, or a NaN in either
  // value, starts nothing.
  const struct
  {
    float distance, radius;
    float k;
  } cases[] = {
      {0.0f, 4.0f, 1.0f}, {2.0f, 4.0f, 0.75f}, {4.0f, 4.0f, 0.0f}, {9.0f, 4.0f, 0.0f},
      {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, nan, 0.0f},  {nan, 4.0f, 0.0f},
  };
  for (const auto& c : cases)
  {
    // Cleared for each row, since a row that starts no shake expects zeros and would otherwise see
    // the values of the row before.
    cam.shake_time_left = cam.shake_amplitude = 0.0f;
    shake_camera(vector3d{c.distance, 1, 0}, c.radius, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(cam.shake_time_left, 2.0f * c.k) << c.distance << " of " << c.radius;
    EXPECT_FLOAT_EQ(cam.shake_amplitude, c.k > 0.0f ? 2.0f * 0.5f * c.k : 0.0f) << c.distance << " of " << c.radius;
    if (c.k > 0.0f)
    {
      EXPECT_FLOAT_EQ(cam.shake_steps_total, 20.0f * c.k) << "a step a tenth of a second";
      EXPECT_FLOAT_EQ(cam.shake_steps_left, cam.shake_steps_total);
      EXPECT_FLOAT_EQ(cam.shake_step_min, 0.1f);
      EXPECT_FLOAT_EQ(cam.shake_step_range, 0.01f);
    }
  }
  EXPECT_EQ(shaken(0.01f).y, 1.0f) << "no shake, no jolt: the position stays";
}

TEST_F(chase_shake, each_step_draws_its_length_and_direction_goes_out_and_back_and_weakens_with_the_steps_left)
{
  const float dt = 0.01f;
  // The draws of each step in their order: its length, then its up and its side factors.
  struct step_draws
  {
    float step, up, side;
  };
  // The same seed is set twice: first to note the numbers, then to let the camera draw them
  // itself. The braces in the loop evaluate left to right, so the order is length, up, side; one
  // more draw anywhere in the camera's code would shift all that follow.
  tarnok::srand(7);
  std::vector<step_draws> draws;
  for (int s = 0; s < 3; ++s)
    draws.push_back({0.1f + 0.01f * signed_draw(), signed_draw(), signed_draw()});
  tarnok::srand(7);
  // At the source k is 1, so one second gives ten steps and the amplitude is 2 * 0.5 = 1.
  shake_camera({0, 1, 0}, 10.0f, 0.5f, 1.0f);
  const vector3d start = cam.get_abs_position();
  for (int s = 0; s < 3; ++s)
  {
    const step_draws& d = draws[static_cast<size_t>(s)];
    EXPECT_EQ(shaken(dt).y, start.y) << "a step's first frame does not move the camera";
    EXPECT_FLOAT_EQ(cam.shake_step_timer, d.step);
    EXPECT_FLOAT_EQ(cam.shake_step_half, 0.5f * d.step);
    // Amplitude 1 over the step's length, by the share of the ten steps still to come.
    const float strength = (10.0f - static_cast<float>(s)) / 10.0f / d.step;
    EXPECT_NEAR(cam.shake_velocity.x, d.side * strength, 1e-4f) << s;
    EXPECT_NEAR(cam.shake_velocity.y, d.up * strength, 1e-4f) << s;
    EXPECT_EQ(cam.shake_velocity.z, 0.0f) << "in the camera's own side and up plane";
    EXPECT_FLOAT_EQ(cam.shake_steps_left, 9.0f - static_cast<float>(s));

    const vector3d v = cam.shake_velocity;
    vector3d offset{0, 0, 0};
    while (cam.shake_step_timer > 0.0f)
    {
      // The direction is chosen by the timer as it stands before the frame: out while more than
      // half the step remains, then back. A step of 0.105 has six frames out and five back, so it
      // ends one frame's travel off, which the tolerance after the loop allows for.
      offset += (cam.shake_step_timer > cam.shake_step_half ? dt : -dt) * v;
      const vector3d p = shaken(dt);
      EXPECT_NEAR(p.x - start.x, offset.x, 1e-5f);
      EXPECT_NEAR(p.y - start.y, offset.y, 1e-5f);
      EXPECT_EQ(p.z, start.z);
    }
    EXPECT_LE(cam.shake_offset.length(), 2.0f * dt * v.length() + 1e-5f) << "back near where the step began";
  }
}

TEST_F(chase_shake, the_shaken_position_keeps_off_the_surface_it_would_cross)
{
  cam.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 3.95f, 0}));
  // Sets the shake up by hand in the outward half of a step, with no random draw. One frame moves
  // 10 * 0.01 = 0.1 up from 3.95, to 4.05, past the ceiling at 4.
  cam.shake_time_left = 1.0f;
  cam.shake_step_timer = 0.1f;
  cam.shake_step_half = 0.05f;
  cam.shake_velocity = {0, 10, 0};
  vector3d p = shaken(0.01f);
  EXPECT_NEAR(p.y, 3.975f, 1e-5f) << "0.025 under the ceiling it would have gone through";

  // Ends the shake so that the jolt alone moves the camera. Its first frame is the reset and the
  // second rises 5.5 * 10 * 0.01 = 0.55; the position is held back, but the stored offset is not.
  cam.shake_time_left = 0.0f;
  cam.start_jolt(10.0f, 1, 1.0f);
  shaken(0.01f);
  p = shaken(0.01f);
  EXPECT_NEAR(p.y, 3.975f, 1e-5f) << "the jolt as well";
  EXPECT_NEAR(cam.jolt_offset.y, 0.55f, 1e-5f) << "the offset itself goes on";
}

TEST_F(chase_shake, a_jolt_bounces_up_then_down_then_settles_and_each_bounce_begins_with_a_reset)
{
  // No decay, a frame of 0.02: two frames up at 5.5, four down at 4, two settling by 18 dt.
  const float dt = 0.02f;
  jolt_camera(1.0f, 1, 1.0f);
  EXPECT_EQ(cam.jolt_count, 1);
  // After the reset come two steps of 5.5 * 0.02 = 0.11 up and four of 4 * 0.02 = 0.08 down.
  // Settling then multiplies the offset by 18 * 0.02 = 0.36, from -0.10 to -0.036 to -0.01296, and
  // the closing reset makes it zero.
  const float series[] = {0.0f, 0.11f, 0.22f, 0.14f, 0.06f, -0.02f, -0.10f, -0.036f, -0.01296f, 0.0f};
  for (const float expected : series)
  {
    const float y = shaken(dt).y;
    EXPECT_NEAR(cam.jolt_offset.y, expected, 1e-5f);
    EXPECT_NEAR(y - 1.0f, expected, 1e-5f) << "the camera moves by the offset";
  }
  EXPECT_EQ(cam.jolt_count, -1) << "one bounce, then idle";
  EXPECT_EQ(shaken(dt).y, 1.0f);
}

TEST_F(chase_shake, a_jolt_gives_its_count_of_bounces_each_weaker_by_the_decay)
{
  const float dt = 1.0f / 60.0f;
  const struct
  {
    int count;
    float decay;
    int bounces;
  } cases[] = {{-1, 0.7f, 0}, {0, 0.7f, 0}, {1, 0.9f, 1}, {3, 0.9f, 3}};
  for (const auto& c : cases)
  {
    cam.start_jolt(1.0f, c.count, c.decay);
    std::vector<float> first_rise;
    int bounces = 0;
    bool moving = false;
    // A count of 0 is still running and needs one frame to become idle at -1, while a count of -1
    // never enters the loop. The limit of 200 frames keeps a jolt that does not end from hanging
    // the test.
    for (int i = 0; i < 200 && cam.jolt_count >= 0; ++i)
    {
      const float before = cam.jolt_offset.y;
      const float y = shaken(dt).y;
      // Each reset puts the offset at exactly zero, so leaving zero marks the start of a bounce.
      if (before == 0.0f && cam.jolt_offset.y != 0.0f)
      {
        ++bounces;
        first_rise.push_back(cam.jolt_offset.y);
      }
      moving = moving || y != 1.0f;
    }
    EXPECT_EQ(bounces, c.bounces) << c.count;
    EXPECT_EQ(cam.jolt_count, -1) << c.count;
    EXPECT_EQ(cam.jolt_offset.y, 0.0f) << "the last reset leaves no offset";
    EXPECT_EQ(moving, c.bounces > 0) << c.count;
    for (size_t b = 0; b < first_rise.size(); ++b)
      EXPECT_NEAR(first_rise[b], 5.5f * std::pow(c.decay, static_cast<float>(b + 1)) * dt, 1e-6f) << b;
  }
}

TEST_F(chase_shake, with_a_decay_below_0_8_the_first_bounce_only_goes_down_and_settles)
{
  const float dt = 1.0f / 60.0f;
  // The bounce's timer is 0.15 times the decay and the rise lasts while it is above 0.12, so a
  // decay of 0.8 or less leaves no time to rise: 0.7 starts at 0.105, already on the way down.
  cam.start_jolt(1.0f, 1, 0.7f);
  shaken(dt);
  EXPECT_FLOAT_EQ(cam.jolt_timer, 0.15f * 0.7f) << "below the 0.12 of the rise";
  float lowest = 0.0f;
  while (cam.jolt_timer > 0.0f)
  {
    shaken(dt);
    EXPECT_LE(cam.jolt_offset.y, 0.0f);
    lowest = std::min(lowest, cam.jolt_offset.y);
  }
  EXPECT_LT(lowest, 0.0f);
  EXPECT_NEAR(cam.jolt_down_speed, 4.0f * 0.7f, 1e-6f);

  // The settling phase takes 18 dt of the offset each frame: 0.3 at 60 frames a second.
  cam.start_jolt(1.0f, 1, 1.0f);
  // Puts the jolt straight into the settling part of its last bounce: a count of 0 is not yet
  // idle, and a timer of 0.04 lies past the fall. What is left of the offset is 0.1 * 18 / 60 =
  // 0.03.
  cam.jolt_count = 0;
  cam.jolt_timer = 0.04f;
  cam.jolt_offset = {0, 0.1f, 0};
  shaken(dt);
  EXPECT_NEAR(cam.jolt_offset.y, 0.03f, 1e-6f);
}
