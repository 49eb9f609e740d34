/*
 * Runs the throwing and rocket actions against a launcher that records its throws, and checks when
 * they launch, where they aim and what they leave behind on the item. A test makes a thrower with
 * chosen animations, takes an action from a goal_driver, gives it the launcher and an aim through
 * setup, then starts and drives it frame by frame. A mark in the animation, or its end, makes the
 * action use the launcher, whose apply_effects adds a shot for the test to read. The launcher is
 * shared by all throws of a test, so tests that count a second round clear its shots first.
 */
#include "action_anims.h"
#include "behaviour_level.h"

#include "ai/ai_interface.h"
#include "ai/grenade_ai_actions.h"
#include "core/script_handle.h"
#include "core/transform.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "items/guidance_system.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Thirty frames a second, so an animation of 0.5 s is over after 15 frames and a mark at 0.3 s
// comes at about the ninth.
constexpr float step = 1.0f / 30.0f;

// A launcher that notes what each throw was handed and the grenade it threw.
class noting_launcher : public thrown_item
{
public:
  // The first four fields are what the action handed over, the last two what came of it. The
  // grenade is kept as a handle, so guidance() looks it up again instead of holding a pointer to
  // an entity that may be gone.
  struct shot
  {
    entity* target;
    vector3d hit;
    vector3d norm;
    bool valid;
    vector3d velocity;
    uint32_t grenade;
  };

  // Each use takes one of its count: enough for every test's throws.
  noting_launcher() : thrown_item(entity_id("LAUNCHER"), 0)
  {
    // The FRAG in THROW_FRAG_R and LAUNCH_FRAG is this name. Tests that supply only THROW or
    // LAUNCH show that the plain animations serve as well.
    name = stringx("FRAG");
    grow_count(99);
  }
  void apply_effects(entity* user) override
  {
    // Copied before the base call, so the record shows what the action set, whatever the throw
    // itself does with these fields. The spawned grenade can only be read after that call, since
    // it is the call that throws.
    target_seen = target_ent;
    hit_seen = target_hit;
    norm_seen = target_norm;
    valid_seen = target_valid;
    thrown_item::apply_effects(user);
    grenade* g = last_grenade_spawned;
    // The launch impulse of a grenade of mass 1, before the physics turns it into a velocity.
    shots.push_back({target_seen, hit_seen, norm_seen, valid_seen, g->physical_ifc()->get_acceleration_factor(),
                     script_handles::of(g)});
  }
  // The guidance of a shot's grenade, null when it has none.
  static rocket_guidance_sys* guidance(const shot& s)
  {
    auto* g = script_handles::find_as<grenade>(s.grenade);
    guidance_system* sys = g ? g->physical_ifc()->get_guidance_sys() : nullptr;
    // The type tag is checked first because the static_cast does no check of its own.
    return sys && sys->get_type() == guidance_system::GUIDANCE_ROCKET ? static_cast<rocket_guidance_sys*>(sys)
                                                                       : nullptr;
  }

  std::vector<shot> shots;

private:
  entity* target_seen = nullptr;
  vector3d hit_seen{0.0f, 0.0f, 0.0f};
  vector3d norm_seen{0.0f, 0.0f, 0.0f};
  bool valid_seen = false;
};

class grenade_actions : public behaviour_level
{
protected:
  // Switches the entity's own AI off, which leaves the goal_driver to run the action under test,
  // and makes the entity the launcher's owner. An empty list gives it no animations.
  entity* thrower(const std::vector<anim_spec>& anims, const vector3d& at = {0, 0, 0})
  {
    entity* e = walker("THROWER", at, evil_1, all_good);
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    if (!anims.empty())
      animate(disc, e, anims);
    launcher.set_owner(e);
    return e;
  }
  static float angle_between(const vector3d& a, const vector3d& b)
  {
    // The arc tangent of cross length over dot product needs no unit vectors and stays accurate
    // near 0, where an arc cosine loses precision. The result runs from 0 to pi without a sign. A
    // zero vector also gives 0, so the angle alone says nothing about length.
    return std::atan2(cross(a, b).length(), dot(a, b));
  }
  static void expect_near(const vector3d& a, const vector3d& b, float tol, const char* what)
  {
    // The distance between the two points is compared, so a tolerance of 0 asks for an exact
    // match.
    EXPECT_NEAR((a - b).length(), 0.0f, tol) << what << ": " << a.x << " " << a.y << " " << a.z;
  }

  noting_launcher launcher;
};
} // namespace

TEST_F(grenade_actions, a_throw_along_the_items_own_vector_leaves_it_unchanged_and_holsters_it)
{
  entity* e = thrower({{"THROW_FRAG_R", 0.5f, {}, {}, {0.2f}}, {"THROW", 0.5f}});
  launcher.launch_vec = normalized({0.0f, 0.6f, 0.8f});
  launcher.launch_force = 7.0f;
  launcher.draw(true);
  // target_ent is static, so this plants a target as if left by an earlier throw. The null target
  // checked below then shows that the action clears it.
  thrown_item::target_ent = e;
  goal_driver g(e);
  auto* a = g.take<throw_grenade_ai_action>();
  a->setup(&launcher);
  g.start(a);
  EXPECT_FALSE(a->world_aim);
  // 0.5 s at 30 frames a second is 15 frames; the throw at 0.2 s does not end the action early.
  EXPECT_EQ(drive(g, 60), 15) << "over with the animation";
  ASSERT_EQ(launcher.shots.size(), 1u) << "thrown at the mark only";
  const noting_launcher::shot& s = launcher.shots[0];
  EXPECT_EQ(s.target, nullptr) << "no target handed over";
  EXPECT_TRUE(s.valid);
  expect_near(s.hit, {0, 0, 0}, 0.0f, "no target point");
  // The item's vector is in its own space, so it is turned into the world first and then scaled by
  // launch_force.
  expect_near(s.velocity, launcher.transform_launch_vec(launcher.launch_vec) * 7.0f, 1e-4f, "the item's vector");
  expect_near(launcher.launch_vec, normalized({0.0f, 0.6f, 0.8f}), 1e-6f, "the item's direction after");
  EXPECT_EQ(launcher.launch_force, 7.0f);
  EXPECT_FALSE(launcher.is_drawn()) << "holstered after the throw";
  EXPECT_EQ(thrown_item::all_grenades.size(), 1u);
  EXPECT_EQ(e->get_anim_tree(7), nullptr) << "the slot is stopped as it ends";
}

TEST_F(grenade_actions, a_throw_at_a_point_lobs_toward_it_whatever_way_the_hand_is_turned)
{
  entity* e = thrower({{"THROW", 0.3f}}, {1, 0, -2});
  po turned;
  // With the thrower turned by 0.7 radians, a world direction taken for one in the item's space
  // would miss the point clearly.
  turned.set_rotate_y(0.7f);
  turned.set_position(e->get_abs_position());
  entity_set_abs_po(e, turned);
  launcher.launch_vec = {0, 0, 1};
  launcher.launch_force = 9.0f;
  const vector3d from = e->get_abs_position();
  const vector3d point{-3.0f, 0.5f, 3.0f};
  goal_driver g(e);
  auto* a = g.take<throw_grenade_ai_action>();
  a->setup(&launcher, point);
  EXPECT_TRUE(a->world_aim);
  // The speed comes from the length of the computed lob, not from the launch_force of 9 set above.
  EXPECT_NEAR(a->launch_speed, launcher.calculate_target_vector(point, from).length(), 1e-3f);
  g.start(a);
  drive(g, 60);
  // THROW has no mark here, so the grenade leaves as the animation ends.
  ASSERT_EQ(launcher.shots.size(), 1u) << "at the end, no mark having come";
  const vector3d v = launcher.shots[0].velocity;
  expect_near(v, launcher.calculate_target_vector(point, from), 1e-3f, "the aimed velocity, back in the world");
  const vector3d d = point - from;
  // The height is left out on both sides because a lob also has to climb; only the heading over
  // the ground must match.
  EXPECT_NEAR(angle_between({v.x, 0.0f, v.z}, {d.x, 0.0f, d.z}), 0.0f, 1e-3f) << "toward the point";
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 6.0f, 1e-3f) << "at the lob's speed";
  expect_near(launcher.launch_vec, {0, 0, 1}, 1e-6f, "the item's own direction put back");
}

TEST_F(grenade_actions, a_point_at_the_throwers_feet_takes_its_own_vector_not_a_nan)
{
  entity* e = thrower({{"THROW", 0.2f}});
  launcher.launch_vec = normalized({1.0f, 1.0f, 0.0f});
  launcher.launch_force = 3.0f;
  const vector3d own_feet = e->get_abs_position();
  {
    // The point equals the start, so the difference is zero and has no direction to normalise.
    // setup must notice that, leave world_aim off and fall back on launch_vec and the force of 3.
    const vector3d& point = own_feet;
    launcher.shots.clear();
    goal_driver g(e);
    auto* a = g.take<throw_grenade_ai_action>();
    a->setup(&launcher, point);
    EXPECT_FALSE(a->world_aim);
    EXPECT_EQ(a->launch_speed, 3.0f);
    g.start(a);
    drive(g, 30);
    ASSERT_EQ(launcher.shots.size(), 1u);
    const vector3d v = launcher.shots[0].velocity;
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    expect_near(v, launcher.transform_launch_vec(normalized({1.0f, 1.0f, 0.0f})) * 3.0f, 1e-4f, "own vector");
  }
}

TEST_F(grenade_actions, the_throw_mark_picks_the_mark_that_throws_and_later_marks_throw_again)
{
  // throw_mark counts from 0. With marks at 0.1 and 0.3 s, 0 throws at both, 1 at the second only,
  // and 2 matches no mark, so the throw comes at the end.
  const struct
  {
    int throw_mark;
    std::size_t throws;
  } cases[] = {{0, 2}, {1, 1}, {2, 1}};
  entity* e = thrower({{"THROW", 0.5f, {}, {}, {0.1f, 0.3f}}});
  for (const auto& c : cases)
  {
    launcher.shots.clear();
    goal_driver g(e);
    auto* a = g.take<throw_grenade_ai_action>();
    a->setup(&launcher);
    a->throw_mark = c.throw_mark;
    g.start(a);
    drive(g, 60);
    EXPECT_EQ(launcher.shots.size(), c.throws) << "throw_mark " << c.throw_mark;
    // For throw_mark 0 and 1 the count is 2, the two real marks. For 2 nothing has left when the
    // animation ends, so the end is counted as a third.
    EXPECT_EQ(a->marks_seen, 3 - (c.throw_mark == 2 ? 0 : 1)) << "the end counts when nothing left";
  }

  // No throw animation: the grenade leaves on the first frame and the action ends.
  entity* bare = walker("BARE", {2, 0, 2}, evil_1, all_good);
  // The only animation is one a throw does not use, so there is no mark or end to wait for.
  animate(disc, bare, {{"KICK", 0.5f}});
  launcher.shots.clear();
  goal_driver g(bare);
  auto* a = g.take<throw_grenade_ai_action>();
  a->setup(&launcher);
  g.start(a);
  // step returns true once the action is over, here on its first frame.
  EXPECT_TRUE(g.step(step));
  EXPECT_EQ(launcher.shots.size(), 1u);
}

TEST_F(grenade_actions, a_rocket_follows_its_target_to_the_launch_and_hands_it_over_just_before)
{
  entity* e = thrower({{"LAUNCH_FRAG", 0.5f, {}, {}, {0.3f}}});
  entity* hero = character("HERO", {2, 0, 4}, all_good, evil_1);
  launcher.launch_vec = {0, 0, 1};
  launcher.launch_force = 20.0f;
  launcher.set_handheld_flag(thrown_item::ROCKET | thrown_item::GUIDED, true);
  goal_driver g(e);
  auto* a = g.take<fire_rocket_ai_action>();
  // With false the launch direction is replaced by the aim. The second half of the test passes
  // true, and the item's own launch is kept.
  a->setup(&launcher, hero, false);
  expect_near(a->aim_point, calculate_chest_pos(hero, true), 1e-6f, "aimed at the chest");
  g.start(a);
  // Three frames are well short of the mark at 0.3 s, so the target moves between setup and launch
  // and the first aim goes stale.
  drive(g, 3);
  entity_set_abs_position(hero, {-3, 0, 3});
  drive(g, 60);
  ASSERT_EQ(launcher.shots.size(), 1u);
  const noting_launcher::shot& s = launcher.shots[0];
  const vector3d chest = calculate_chest_pos(hero, true);
  EXPECT_EQ(s.target, hero);
  expect_near(s.hit, chest, 1e-5f, "the hand-over's point");
  expect_near(s.norm, {0, 0, 0}, 0.0f, "no normal");
  EXPECT_NEAR(angle_between(s.velocity, chest - e->get_abs_position()), 0.0f, 1e-3f) << "where the target went";
  EXPECT_NEAR(s.velocity.length(), 20.0f, 1e-3f);
  rocket_guidance_sys* guidance = noting_launcher::guidance(s);
  ASSERT_NE(guidance, nullptr) << "a guided rocket";
  EXPECT_EQ(guidance->get_target(), hero);
  // Launch and homing use different points: the shot is aimed at the chest, the guidance reports
  // the entity's position.
  expect_near(guidance->get_target_point(), hero->get_abs_position(), 1e-5f,
              "launched at the chest, then homing on where the target stands");
  expect_near(launcher.launch_vec, {0, 0, 1}, 1e-6f, "the item's own direction put back");
  EXPECT_EQ(launcher.launch_force, 20.0f);

  // From the model in the hand when the launcher has one; the item's own launch kept.
  launcher.create_visual_item();
  ASSERT_NE(launcher.get_visual_item(), nullptr);
  // The model stands level with the point and straight behind it: (1, 1, 4) less (1, 1, 0) gives
  // (0, 0, 1). Measured from the thrower at the origin the direction would slant sideways.
  entity_set_abs_position(launcher.get_visual_item(), {1, 1, 0});
  launcher.launch_vec = normalized({0, 1, 1});
  launcher.shots.clear();
  auto* b = g.take<fire_rocket_ai_action>();
  b->setup(&launcher, vector3d{1, 1, 4}, true);
  g.start(b);
  drive(g, 60);
  ASSERT_EQ(launcher.shots.size(), 1u);
  EXPECT_EQ(launcher.shots[0].target, nullptr);
  EXPECT_NEAR(angle_between(b->launch_dir, vector3d{0, 0, 1}), 0.0f, 1e-4f) << "from the muzzle";
  // launch_dir is still worked out, but the rocket leaves along (0, 1, 1) in the item's space,
  // with the force of 20 the first launch put back.
  expect_near(launcher.shots[0].velocity, launcher.transform_launch_vec(normalized({0, 1, 1})) * 20.0f, 1e-4f,
              "kept the item's launch");
}

TEST_F(grenade_actions, a_target_that_leaves_the_world_is_forgotten_and_the_launch_keeps_its_last_aim)
{
  entity* e = thrower({{"LAUNCH", 0.5f, {}, {}, {0.3f}}});
  entity* hero = character("HERO", {2, 0, 4}, all_good, evil_1);
  launcher.launch_force = 20.0f;
  // Taken before the target is destroyed, as it cannot be asked afterwards.
  const vector3d last_seen = calculate_chest_pos(hero, true);
  goal_driver g(e);
  auto* a = g.take<fire_rocket_ai_action>();
  a->setup(&launcher, hero, false);
  g.start(a);
  drive(g, 3);
  world->destroy_entity(hero);
  // Three of the 15 frames have already run, so 12 are left: losing the target neither ends nor
  // prolongs the action.
  EXPECT_EQ(drive(g, 60), 12) << "over with the animation, as ever";
  // The target is held as a handle, and 0 means none.
  EXPECT_EQ(a->target, 0u) << "let go of";
  ASSERT_EQ(launcher.shots.size(), 1u);
  EXPECT_EQ(launcher.shots[0].target, nullptr);
  expect_near(launcher.shots[0].hit, last_seen, 1e-5f, "where it was last");
  EXPECT_NEAR(angle_between(launcher.shots[0].velocity, last_seen - e->get_abs_position()), 0.0f, 1e-3f);
}

TEST_F(grenade_actions, a_guided_rocket_without_a_world_aim_homes_short_of_the_wall_ahead)
{
  entity* e = thrower({{"LAUNCH", 0.2f}}, {0, 1, 0});
  launcher.launch_force = 20.0f;
  launcher.set_handheld_flag(thrown_item::ROCKET | thrown_item::POINT_GUIDED, true);
  goal_driver g(e);
  auto* a = g.take<fire_rocket_ai_action>();
  a->setup(&launcher, vector3d{4, 1, 0}, false);
  // These three are set after setup, which would otherwise choose them from the point, and before
  // start. The aim is then a bare direction along z, and the point passed to setup plays no part.
  a->world_aim = false;
  a->keep_direction = true;
  a->launch_dir = {0, 0, 1};
  g.start(a);
  drive(g, 30);
  ASSERT_EQ(launcher.shots.size(), 1u);
  rocket_guidance_sys* guidance = noting_launcher::guidance(launcher.shots[0]);
  ASSERT_NE(guidance, nullptr);
  const vector3d p = guidance->target_point;
  const vector3d me = e->get_abs_position();
  EXPECT_NEAR(p.x, me.x, 1e-3f);
  EXPECT_NEAR(p.y, me.y, 1e-3f);
  // The wall faces the thrower, so its normal is (0, 0, -1), and 5 less -1 gives 6.
  EXPECT_NEAR(p.z, 6.0f, 1e-2f) << "the wall at 5, less its normal; not 1000 ahead";
  EXPECT_EQ(guidance->get_target(), nullptr) << "point-guided homes on no entity";
}

TEST_F(grenade_actions, a_fan_spreads_its_rockets_evenly_about_the_line_to_the_point)
{
  entity* e = thrower({{"LAUNCH", 0.5f, {}, {}, {0.2f}}});
  launcher.launch_vec = {0, 0, 1};
  launcher.launch_force = 15.0f;
  launcher.set_handheld_flag(thrown_item::ROCKET | thrown_item::GUIDED, true);
  // Level with the thrower, so that the fan's plane holds the line to the point.
  const vector3d point{1, e->get_abs_position().y, 4};
  const vector3d line = normalized(point - e->get_abs_position());
  goal_driver g(e);
  auto* fan = g.take<fire_rocket_spread_ai_action>();
  // The axis is given with length 2 on purpose, to show that setup normalises it. The last
  // argument is the angle of the whole fan, not the gap between rockets.
  fan->setup(&launcher, point, 3, {0, 2, 0}, 0.349066f);
  // The animation has a single mark, so an action that waited for a mark numbered 5 would not fire
  // at it.
  fan->fire_mark = 5;
  expect_near(fan->spread_axis, {0, 1, 0}, 1e-6f, "the axis normalised");
  g.start(fan);
  drive(g, 60);
  ASSERT_EQ(launcher.shots.size(), 3u) << "the whole fan at the first mark, fire_mark aside";
  // Three rockets leave two gaps, so each is 0.349066 / 2 = 0.174533, and the fan runs from minus
  // half the angle to plus half.
  const float expected[] = {-0.174533f, 0.0f, 0.174533f};
  for (std::size_t i = 0; i < 3; ++i)
  {
    const noting_launcher::shot& s = launcher.shots[i];
    po turn;
    turn.set_rot({0, 1, 0}, expected[i]);
    EXPECT_NEAR(angle_between(s.velocity, turn.non_affine_slow_xform(line)), 0.0f, 1e-4f) << "rocket " << i;
    EXPECT_NEAR(s.velocity.length(), 15.0f, 1e-3f);
    expect_near(s.hit, point, 1e-6f, "every rocket is handed the point");
    ASSERT_NE(noting_launcher::guidance(s), nullptr);
    expect_near(noting_launcher::guidance(s)->target_point, point, 1e-6f, "and homes on it");
  }
  // The outer two are the full angle apart only because the line is at right angles to the axis; a
  // sloping line would bring them closer.
  EXPECT_NEAR(angle_between(launcher.shots[0].velocity, launcher.shots[2].velocity), 0.349066f, 1e-4f);
  expect_near(launcher.launch_vec, {0, 0, 1}, 1e-6f, "the item's own direction put back");
  EXPECT_EQ(launcher.launch_force, 15.0f);

  // One rocket: straight at the point, whatever angle was asked.
  launcher.shots.clear();
  auto* one = g.take<fire_rocket_spread_ai_action>();
  one->setup(&launcher, point, 1, {0, 1, 0}, 0.5f);
  // A single rocket has no gaps to share the angle, so the 0.5 asked for becomes 0 and the rocket
  // keeps to the line.
  EXPECT_EQ(one->spread_angle, 0.0f);
  g.start(one);
  drive(g, 60);
  ASSERT_EQ(launcher.shots.size(), 1u);
  EXPECT_NEAR(angle_between(launcher.shots[0].velocity, line), 0.0f, 1e-4f);
}
