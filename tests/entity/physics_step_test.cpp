/*
 * Steps bodies through a flat_world and compares their motion with results worked out by hand.
 * Most tests create bodies with drop and then either run whole frames through world_frame or call
 * frame_advance and manage_standing directly, to isolate one stage. Covered are falling and
 * landing, time dilation, the two kinds of force, the reach of standing, riding a platform, and
 * the cases where a body must not move.
 */
#include "ai/ai_interface.h"
#include "entity/time_interface.h"
#include "physics_fixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr float dt = 1.0f / 60.0f;

class physics_step_test : public ::testing::Test
{
protected:
  // The returned pointer stays valid when more bodies are dropped, because growing the vector
  // moves the owning pointers and not the entities.
  entity* drop(float height, bool capsule)
  {
    owned.push_back(make_physical_entity({1.0f, height, 2.0f}));
    entity* e = owned.back().get();
    if (capsule)
      give_capsule(world, *e, 0.5f, 1.0f);
    return e;
  }

  // Declared before the bodies so that it is destroyed after them, and the global physics world is
  // still set while they go.
  flat_world world;
  std::vector<std::unique_ptr<entity>> owned;
};

TEST_F(physics_step_test, dropped_body_lands_when_gravity_says_and_stays_standing)
{
  // With a height of 4.9 and gravity of 9.8 the fall would take one second, or 60 frames. After 30
  // frames the height is 4.9 - 4.9 * 0.25 = 3.675.
  entity* body = drop(4.9f, true);
  physical_interface& phys = *body->physical_ifc();
  // With the step's midpoint integration the fall is exactly y = h - g t^2 / 2 at every frame.
  int landed = 0;
  for (int n = 1; n <= 240 && !landed; ++n)
  {
    world_frame(world, {body}, dt);
    if (phys.is_effectively_standing())
      landed = n;
    else
    {
      const float t = n * dt;
      ASSERT_NEAR(body->get_abs_position().y, 4.9f - 4.9f * t * t, 1e-4f) << n;
      ASSERT_NEAR(phys.get_velocity().y, -9.8f * t, 1e-4f) << n;
    }
  }
  // Standing starts with the origin less than 0.2 above the ground: 4.9 (1 - t^2) < 0.2.
  int expected = 1;
  // Counts the frames from the formula instead of fixing a number. Frame 58 is still about 0.32 up
  // and frame 59 about 0.16, so landing is expected at 59.
  while (4.9f - 4.9f * (expected * dt) * (expected * dt) >= 0.2f)
    ++expected;
  EXPECT_EQ(landed, expected);
  EXPECT_NEAR(body->get_abs_position().y, 0.0f, 1e-5f);
  EXPECT_EQ(body->get_abs_position().x, 1.0f);
  EXPECT_EQ(body->get_abs_position().z, 2.0f);
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);

  // A standing body gets no weight from world_frame, so it must neither sink nor build up speed
  // over these two seconds.
  for (int n = 0; n < 120; ++n)
  {
    world_frame(world, {body}, dt);
    ASSERT_TRUE(phys.is_effectively_standing()) << n;
    ASSERT_NEAR(body->get_abs_position().y, 0.0f, 1e-5f) << n;
  }
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);
}

TEST_F(physics_step_test, body_without_capsule_makes_its_move_twice)
{
  entity* crate = drop(100.0f, false);
  for (int n = 1; n <= 10; ++n)
  {
    world_frame(world, {crate}, dt);
    const float t = n * dt;
    // The factor is 9.8 and not 4.9: the distance doubles while the velocity below grows at the
    // normal rate. After ten frames the body has fallen about 0.27 instead of 0.14.
    ASSERT_NEAR(crate->get_abs_position().y, 100.0f - 9.8f * t * t, 1e-3f) << n;
    ASSERT_NEAR(crate->physical_ifc()->get_velocity().y, -9.8f * t, 1e-4f) << n;
  }
}

TEST_F(physics_step_test, body_without_capsule_takes_a_rotation_step_only_when_it_turns)
{
  // Axes a little off unit length: the rotation step would set them right.
  po skewed(vector3d(1.002f, 0.0f, 0.0f), vector3d(0.0f, 0.999f, 0.001f), vector3d(0.0f, 0.0f, 1.001f), ZEROVEC);
  entity* still = drop(100.0f, false);
  entity* turning = drop(100.0f, false);
  for (entity* e : {still, turning})
  {
    // Only the position changes per body; both get the same skewed axes, which the exact
    // comparison below relies on.
    skewed.set_position(e->get_abs_position());
    e->set_rel_po(skewed);
  }
  turning->physical_ifc()->set_angular_velocity({0.0f, 1.0f, 0.0f});
  world_frame(world, {still, turning}, dt);
  const auto same_axes = [&](const entity* e) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (e->get_abs_po().m[r][c] != skewed.m[r][c])
          return false;
    return true;
  };
  EXPECT_TRUE(same_axes(still));
  EXPECT_FALSE(same_axes(turning));
  // Shows that the body really was stepped, so its untouched axes do not come from a skipped
  // update.
  EXPECT_LT(still->get_abs_position().y, 100.0f);
}

TEST_F(physics_step_test, half_speed_time_halves_the_fall_of_each_frame)
{
  entity* normal = drop(50.0f, true);
  entity* slow = drop(50.0f, true);
  time_interface* time = slow->create_time_ifc();
  time->set_time_mode(time_interface::OWN_ONLY);
  time->set_time_dilation(0.5f);
  for (int n = 1; n <= 20; ++n)
  {
    const float normal_before = normal->get_abs_position().y;
    const float slow_before = slow->get_abs_position().y;
    world_frame(world, {normal, slow}, dt);
    const float normal_fall = normal_before - normal->get_abs_position().y;
    const float slow_fall = slow_before - slow->get_abs_position().y;
    ASSERT_GT(normal_fall, 0.0f);
    // Each frame's fall must halve, not quarter. World_frame already scales the weight by the time
    // dilation, so scaling the distance by it as well would give 0.25. Both bodies start at 50 and
    // fall little over half a unit, far from the ground.
    ASSERT_NEAR(slow_fall, 0.5f * normal_fall, 1e-5f) << n;
  }
}

TEST_F(physics_step_test, impulses_act_at_once_and_forces_by_the_midpoint)
{
  // Mass is 1, so both forces end at a speed of 5. The impulse has that speed for the whole frame
  // and moves 5 * dt; the continuous force climbs from 0 to 5 and moves by the average, 2.5 * dt.
  struct
  {
    physical_interface::force_type type;
    float moved;
    bool keeps_horizontal;
  } cases[] = {{physical_interface::IMPULSE_FORCE, 5.0f * dt, true},
               {physical_interface::CONTINUOUS_FORCE, 2.5f * dt, false}};
  for (const auto& c : cases)
  {
    entity* e = drop(10.0f, true);
    physical_interface& phys = *e->physical_ifc();
    phys.set_gravity(false);
    phys.apply_force_increment({0.0f, 5.0f, 0.0f}, c.type, IGNORE_LOC, 0);
    EXPECT_EQ(phys.is_flagged(physical_interface::KEEP_HORIZONTAL_VELOCITY), c.keeps_horizontal);
    EXPECT_FALSE(phys.is_effectively_standing());
    phys.frame_advance(dt);
    EXPECT_NEAR(phys.get_velocity().y, 5.0f, 1e-4f);
    EXPECT_NEAR(e->get_abs_position().y, 10.0f + c.moved, 1e-5f);
    // The gathered acceleration has to be used up by the step, or the same push would act again in
    // the next frame.
    EXPECT_EQ(phys.get_acceleration_factor().length2(), 0.0f);
  }
}

TEST_F(physics_step_test, standing_reach_follows_the_last_check_and_far_reach)
{
  // A body that was not standing is caught at 0.15 but not at 0.5. One that stood at the last
  // check is still caught at 0.9 but not at 1.1. Moving upward prevents standing even at 0.1, and
  // the always-standing setting reaches down from 8.
  struct
  {
    float height;
    float rising;
    bool stood_before;
    bool always;
    bool stands;
  } cases[] = {{0.15f, 0.0f, false, false, true},  {0.5f, 0.0f, false, false, false},
               {0.9f, 0.0f, true, false, true},    {1.1f, 0.0f, true, false, false},
               {0.1f, 1.0f, false, false, false},  {8.0f, 0.0f, false, true, true}};
  for (const auto& c : cases)
  {
    entity* e = drop(0.0f, true);
    physical_interface& phys = *e->physical_ifc();
    if (c.stood_before)
      phys.manage_standing(false);
    ASSERT_EQ(phys.is_effectively_standing(), c.stood_before);
    po placement = e->get_rel_po();
    placement.set_position({1.0f, c.height, 2.0f});
    // Moves the body without a new standing check, so the result of the previous one still decides
    // the reach used below.
    e->set_rel_po(placement);
    phys.set_velocity({0.0f, c.rising, 0.0f});
    phys.set_always_standing(c.always);
    phys.manage_standing(false);
    EXPECT_EQ(phys.is_effectively_standing(), c.stands) << c.height;
    EXPECT_EQ(phys.get_was_standing(), c.stands) << c.height;
    // Standing also pulls the body down to the ground; otherwise its height must stay as placed.
    EXPECT_NEAR(e->get_abs_position().y, c.stands ? 0.0f : c.height, 1e-5f) << c.height;
  }
}

TEST_F(physics_step_test, stationary_and_unintegrated_bodies_stay_put)
{
  entity* e = drop(3.0f, true);
  physical_interface& phys = *e->physical_ifc();
  phys.set_flag(physical_interface::NO_INTEGRATE, true);
  phys.set_velocity({1.0f, 1.0f, 1.0f});
  phys.frame_advance(dt);
  EXPECT_EQ(e->get_abs_position().y, 3.0f);
  // Without integration the velocity is cleared as well as unused, so it cannot take effect later.
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);
}

TEST_F(physics_step_test, zero_length_frame_keeps_velocity_finite)
{
  entity* e = drop(3.0f, true);
  physical_interface& phys = *e->physical_ifc();
  phys.set_velocity({0.0f, -2.0f, 0.0f});
  // A velocity worked out as distance over time would be 0 / 0 here, so the old value has to be
  // kept.
  phys.frame_advance(0.0f);
  EXPECT_EQ(phys.get_velocity().y, -2.0f);
}
TEST_F(physics_step_test, character_rides_what_it_stands_on_until_pushed_off)
{
  entity platform(ANONYMOUS, 0);
  world.ground_entity = &platform;
  entity* rider = drop(0.1f, true);
  rider->create_ai_ifc();
  physical_interface& phys = *rider->physical_ifc();
  phys.manage_standing(false);
  ASSERT_TRUE(phys.is_effectively_standing());
  EXPECT_EQ(phys.get_control_parent(), &platform);
  ASSERT_TRUE(rider->has_parent());

  po moved = platform.get_rel_po();
  moved.set_position({3.0f, 0.0f, 0.0f});
  platform.set_rel_po(moved);
  // The rider was attached at x = 1 with the platform at 0, so moving the platform to 3 carries it
  // to 4.
  EXPECT_NEAR(rider->get_abs_position().x, 4.0f, 1e-5f);

  // Even a massless push frees it, where it is.
  phys.set_mass(0.0f);
  // With no mass the push adds no speed, yet it must still end standing and detach the rider.
  // Detaching keeps the world position at x = 4 and does not return to the old x = 1.
  phys.apply_force_increment({0.0f, 5.0f, 0.0f}, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  EXPECT_EQ(phys.get_control_parent(), nullptr);
  EXPECT_FALSE(rider->has_parent());
  EXPECT_FALSE(phys.is_effectively_standing());
  EXPECT_NEAR(rider->get_abs_position().x, 4.0f, 1e-5f);
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);
}

TEST_F(physics_step_test, unseen_character_is_held_still)
{
  entity* e = drop(5.0f, true);
  e->create_ai_ifc();
  // Bodies are made visible, so this has to be switched off for the case to apply.
  e->set_visible(false);
  physical_interface& phys = *e->physical_ifc();
  phys.set_velocity({1.0f, -3.0f, 0.0f});
  world_frame(world, {e}, dt);
  EXPECT_EQ(e->get_abs_position().y, 5.0f);
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);
  // World_frame has added weight before the advance. It must be discarded too, or it would pile up
  // while the character is unseen.
  EXPECT_EQ(phys.get_acceleration_factor().length2(), 0.0f);
}
} // namespace
