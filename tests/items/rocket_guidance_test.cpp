/*
 * Flies guided rockets in a closed room and checks thrust, acceleration, steering and the choice
 * of targets. rocket() builds a body with physics, attaches a rocket guidance and launches it; the
 * tests then set the guidance's fields directly. Time passes in two ways: fly() advances the body,
 * so physics and guidance both run, while calling frame_advance() on the guidance steps the
 * steering alone. A field that launch() uses has to be set before a further launch, because
 * rocket() has already launched once.
 */
#include "items/guidance_system.h"

#include "entity/damage_interface.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

float angle_between(vector3d a, vector3d b)
{
  // The vectors are taken by value, so normalizing them leaves the caller's untouched. The clamp
  // is needed because rounding can push the dot product of two unit vectors just past 1, where
  // acos gives NaN.
  a.normalize();
  b.normalize();
  return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f));
}

// A direction in the horizontal plane, degrees off +z toward +x.
vector3d off_nose(float degrees)
{
  const float a = degrees * pi / 180.0f;
  return {std::sin(a), 0.0f, std::cos(a)};
}

// Rockets of unit mass without gravity in a room ([-5, 5] x [0, 4] x [-5, 5]).
class rocket_level : public collision_level
{
protected:
  rocket_level() { load(box_room_terrain()); }

  // A rocket at the point facing the direction, launched along it at that speed.
  rocket_guidance_sys* rocket(const vector3d& at, const vector3d& facing, float speed = 1.0f)
  {
    auto* body = new entity(entity_id::make_unique_id(), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    world->add_to_entities(body);
    physical_interface* phys = give_physics(body, true, true);
    po where;
    where.set_facing(facing);
    // The facing goes in first, with the position still at the origin; setting this frame after
    // place() would move the rocket back there.
    body->set_rel_po(where);
    place(body, at);
    auto* guide = static_cast<rocket_guidance_sys*>(phys->create_guidance_sys(guidance_system::GUIDANCE_ROCKET));
    guide->launch(facing, speed);
    return guide;
  }

  // A damageable body whose origin floats at the point.
  entity* candidate(const char* name, const vector3d& at)
  {
    entity* e = add_body(name, at, 0.3f, 1.0f);
    e->create_damage_ifc();
    return e;
  }

  static entity& body(const rocket_guidance_sys* g) { return *g->get_owner()->get_my_entity(); }
  static vector3d nose(const rocket_guidance_sys* g) { return body(g).get_abs_po().get_z_facing(); }
  // Physics frames: the guidance runs inside them.
  static void fly(rocket_guidance_sys* g, float seconds, float dt = 0.1f)
  {
    // The small margin absorbs the rounding error of repeated addition. Thirty steps of 0.1 can
    // sum to slightly less than 3, and without the margin a 31st frame would run.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
      body(g).frame_advance(dt);
  }
};
} // namespace

TEST_F(rocket_level, a_rocket_flies_at_its_speed_without_gravity_until_its_thrust_is_spent)
{
  rocket_guidance_sys* forever = rocket({-2, 1, -4}, {0, 0, 1}, 2.0f);
  EXPECT_FALSE(forever->get_owner()->is_flagged(physical_interface::GRAVITY));
  fly(forever, 3.0f);
  const vector3d v = forever->get_owner()->get_velocity();
  EXPECT_NEAR((v - vector3d{0, 0, 2}).length(), 0.0f, 1e-4f) << "along its nose at its speed";
  EXPECT_NEAR(body(forever).get_abs_position().y, 1.0f, 1e-4f);

  rocket_guidance_sys* spent = rocket({2, 1, -4}, {0, 0, 1}, 2.0f);
  // The thrust lasts 1.5 seconds: after 1.4 the rocket still flies, and the next 0.2 carry it past
  // the end.
  spent->thrust_time = 1.5f;
  fly(spent, 1.4f);
  EXPECT_GT(spent->get_owner()->get_velocity().length(), 1.9f);
  fly(spent, 0.2f);
  EXPECT_EQ(spent->thrust_time, 0.0f);
  // At speed 2 a further 1.5 seconds would carry it 3 units, so an unchanged position shows a full
  // stop.
  const vector3d stop = body(spent).get_abs_position();
  fly(spent, 1.5f);
  EXPECT_NEAR((body(spent).get_abs_position() - stop).length(), 0.0f, 1e-5f) << "it stops dead";
  EXPECT_EQ(spent->get_owner()->get_velocity().length2(), 0.0f);
}

TEST_F(rocket_level, speed_grows_by_the_acceleration_once_its_delay_has_run)
{
  rocket_guidance_sys* g = rocket({0, 1, -4}, {0, 0, 1});
  g->accel_factor = 2.0f;
  g->accel_delay = 0.5f;
  // Launches again now that the delay is set, this time at speed 10.
  g->launch({0, 0, 1}, 10.0f);
  fly(g, 0.4f);
  EXPECT_FLOAT_EQ(g->speed, 10.0f);
  fly(g, 1.1f);
  // Of 15 frames about the first five fall within the delay. The other ten or eleven add 0.2 each,
  // giving 12.0 or 12.2, and the tolerance admits both.
  EXPECT_NEAR(g->speed, 12.1f, 0.11f) << "two per second from half a second on";
}

TEST_F(rocket_level, a_steady_turn_is_limited_by_the_turn_factor_and_ignores_a_target_behind)
{
  rocket_guidance_sys* g = rocket({0, 1, 0}, {0, 0, 1});
  g->homing = guidance_system::HOME_ON_POINT;
  g->target_point = {3, 1, 0};
  g->frame_advance(0.1f);
  // The default turn factor allows 0.35 pi radians a second, so about 0.11 radians, or 6.3
  // degrees, in this frame. The target is 90 degrees off, so the limit decides the turn.
  EXPECT_NEAR(angle_between(nose(g), {0, 0, 1}), 0.35f * pi * 0.1f, 1e-4f);
  EXPECT_LT(angle_between(nose(g), {1, 0, 0}), pi / 2.0f) << "toward the target";
  EXPECT_EQ(g->get_owner()->get_angular_velocity().length2(), 0.0f);
  for (int i = 0; i < 30; ++i)
    g->frame_advance(0.1f);
  EXPECT_NEAR(angle_between(nose(g), {1, 0, 0}), 0.0f, 1e-3f) << "and it comes round without overshooting";

  rocket_guidance_sys* h = rocket({0, 1, 2}, {0, 0, 1});
  h->homing = guidance_system::HOME_ON_POINT;
  h->target_point = {0, 1, -3};
  h->frame_advance(0.1f);
  EXPECT_NEAR(angle_between(nose(h), {0, 0, 1}), 0.0f, 1e-5f) << "dead behind is not turned toward";
}

TEST_F(rocket_level, a_snapping_rocket_faces_its_target_every_frame)
{
  rocket_guidance_sys* g = rocket({0, 1, 0}, {0, 0, 1});
  g->homing = guidance_system::HOME_ON_POINT;
  g->accuracy = -1.0f;
  // The target is up and about 143 degrees off the nose, far more than a limited turn could cover
  // in one frame.
  g->target_point = {-2, 2, -3};
  g->frame_advance(0.1f);
  EXPECT_NEAR(angle_between(nose(g), g->target_point - body(g).get_abs_position()), 0.0f, 1e-3f);
}

TEST_F(rocket_level, the_accuracy_cone_wobbles_a_target_within_it_and_pushes_toward_one_outside)
{
  const struct
  {
    // The accuracy is compared as a cosine: 0.9 is a cone of about 25.8 degrees, so 10 degrees
    // lies inside and 30 outside. Accuracy 0 is a case of its own, as 150 degrees off still only
    // wobbles.
    float accuracy;
    float off;
    bool wobbles;
    const char* what;
  } cases[] = {
      {0.9f, 10.0f, true, "10 degrees off a cone of 0.9: a wobble"},
      {0.9f, 30.0f, false, "30 degrees off a cone of 0.9: steered"},
      {0.0f, 10.0f, true, "accuracy 0, ahead: a wobble"},
      {0.0f, 150.0f, true, "accuracy 0, behind: still a wobble, never steered"},
  };
  float x = -3.0f;
  for (const auto& c : cases)
  {
    rocket_guidance_sys* g = rocket({x, 1, -1}, {0, 0, 1});
    x += 2.0f;
    g->homing = guidance_system::HOME_ON_POINT;
    g->accuracy = c.accuracy;
    g->target_point = body(g).get_abs_position() + 3.0f * off_nose(c.off);
    g->frame_advance(0.1f);
    EXPECT_FLOAT_EQ(g->wobble_time, c.wobbles ? g->wobble_timer : 0.0f) << c.what;
    EXPECT_NEAR(g->get_owner()->get_angular_velocity().length(), 0.35f * pi, 1e-4f) << c.what;
    if (c.wobbles)
      continue;
    const float before = angle_between(nose(g), off_nose(c.off));
    // Outside the cone the guidance only sets an angular velocity, so the nose does not turn until
    // physics frames run.
    fly(g, 0.2f);
    EXPECT_LT(angle_between(nose(g), off_nose(c.off)), before) << c.what << ": the physics turns it toward the target";
  }
}

TEST_F(rocket_level, a_search_takes_the_best_score_ahead_and_near_and_behind_the_nearest)
{
  entity* ahead_far = candidate("AHEAD", {0, 0.5f, 3.5f});
  entity* aside_near = candidate("ASIDE", vector3d{0, 0.5f, -4.5f} + 3.0f * off_nose(30.0f));
  rocket_guidance_sys* g = rocket({0, 0.5f, -4.5f}, {0, 0, 1});
  g->homing = guidance_system::HOME_ON_ENTITY;
  g->frame_advance(0.01f);
  // Ahead, the score is the cosine of the angle divided by the distance: the body 30 degrees off
  // at 3 units gets 0.289, the one straight ahead at 8 units 0.125.
  EXPECT_EQ(g->get_target(), aside_near) << "0.866 / 3 beats 1 / 8";
  // Both are taken out of the running, otherwise AHEAD would lie in front of the second rocket and
  // win over the two behind it.
  ahead_far->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
  aside_near->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);

  entity* close_behind = candidate("CLOSE", {0, 0.5f, -1});
  candidate("FAR", {0, 0.5f, -4});
  rocket_guidance_sys* h = rocket({0, 0.5f, 0}, {0, 0, 1});
  h->homing = guidance_system::HOME_ON_ENTITY;
  h->frame_advance(0.01f);
  // Behind, the cosine is multiplied by the distance instead: -1 at one unit, -4 at four. Dividing
  // would give -1 and -0.25 and prefer the far one.
  EXPECT_EQ(h->get_target(), close_behind) << "-1 beats -4";
}

TEST_F(rocket_level, a_lost_target_is_searched_again_only_after_the_delay_and_a_failed_search_waits)
{
  rocket_guidance_sys* lonely = rocket({0, 1, 0}, {0, 0, 1});
  lonely->homing = guidance_system::HOME_ON_ENTITY;
  lonely->frame_advance(0.1f);
  EXPECT_EQ(lonely->get_target(), nullptr);
  EXPECT_GE(lonely->guidance_time, 0.4f);
  EXPECT_LE(lonely->guidance_time, 0.9f);

  entity* first = candidate("FIRST", {0, 0.5f, 3});
  rocket_guidance_sys* g = rocket({0, 0.5f, -3}, {0, 0, 1}, 0.0f);
  g->homing = guidance_system::HOME_ON_ENTITY;
  g->guidance_delay = 1.0f;
  g->set_target(first);
  // The delay counts from this launch. The frames below add up to 0.5, 0.6, 0.9 and 1.0 seconds,
  // and only the last reaches it.
  g->launch({0, 0, 1}, 0.0f);
  g->frame_advance(0.5f);
  EXPECT_EQ(g->get_target(), first);
  first->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
  // SECOND is already there when FIRST is lost, so it is the delay that keeps the target null.
  entity* second = candidate("SECOND", {1, 0.5f, 3});
  g->frame_advance(0.1f);
  EXPECT_EQ(g->get_target(), nullptr) << "lost, and no search while the delay runs";
  g->frame_advance(0.3f);
  EXPECT_EQ(g->get_target(), nullptr);
  g->frame_advance(0.1f);
  EXPECT_EQ(g->get_target(), second);
}

TEST_F(rocket_level, a_homing_rocket_follows_its_target_and_forgets_one_that_leaves_the_world)
{
  entity* mark = candidate("MARK", {3, 0.5f, 3});
  rocket_guidance_sys* g = rocket({0, 0.5f, -3}, {0, 0, 1});
  g->homing = guidance_system::HOME_ON_ENTITY;
  g->set_target(mark);
  place(mark, {-3, 0.5f, 3});
  g->frame_advance(0.1f);
  EXPECT_NEAR((g->target_point - vector3d{-3, 0.5f, 3}).length(), 0.0f, 1e-5f);
  world->destroy_entity(mark);
  // The target is gone as soon as the entity is destroyed, before the next guidance frame, which
  // then has to run without one.
  EXPECT_EQ(g->get_target(), nullptr);
  g->frame_advance(0.1f);
}

TEST_F(rocket_level, a_rocket_already_on_course_flies_on_without_a_report)
{
  // Nearly parallel noses and lines leave a turn axis too short to name a direction.
  for (float degrees = 1.0f; degrees < 360.0f; degrees += 7.0f)
  {
    // The slight downward tilt gives directions that lie on no axis. Rounding differs with the
    // heading, so 52 headings are tried, from 1 to 358 degrees.
    const vector3d dir = normalized(off_nose(degrees) + vector3d(0.0f, -0.3f, 0.0f));
    rocket_guidance_sys* g = rocket({0, 3, 0}, dir, 0.5f);
    g->homing = guidance_system::HOME_ON_POINT;
    g->target_point = vector3d(0, 3, 0) + dir * 40.0f;
    EXPECT_EQ(reports_of([&] { fly(g, 1.0f, 1.0f / 30.0f); }), "") << degrees;
    EXPECT_NEAR(angle_between(nose(g), dir), 0.0f, 1e-3f) << degrees;
  }
}
