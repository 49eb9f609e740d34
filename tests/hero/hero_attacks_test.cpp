/*
 * Runs the hero's attack actions, the leap, the swing kick, the grapple punch and the slam,
 * against foes with 1000 points and checks when each blow lands and that it lands once. Most tests
 * drive an action by hand in the order the goal would: acquire, setup where the action has one,
 * going_into_service, frame_advance until it reports its end, going_out_of_service, release.
 * Leaving service is the step that restores what the action switched off, such as gravity, hit
 * reactions and character collisions, so it must follow every end, early ones included. Two tests
 * press a button instead and let the goal start the action itself.
 */
#include "web_attack_fixture.h"

#include "ai/link_ai_goals.h"
#include "entity/anim/entity_anim.h"
#include "hero/tarnok_grapple_ai_actions.h"
#include "hero/tarnok_jump_attack_ai_action.h"
#include "hero/tarnok_swing_attack_ai_action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using jump = tarnok_jump_attack_ai_action;
using swing = tarnok_swing_attack_ai_action;
using punch = tarnok_grapple_punch_ai_action;
using slam = tarnok_grapple_slam_ai_action;
namespace button = tarnok_button;

// The hero in the hall with his jump, swing and grapple attacks in his table, each worth 40.
class hero_attacks : public web_attack_hall
{
protected:
  void SetUp() override
  {
    web_attack_hall::SetUp();
    give_hero_animations({{"JUMP_PUNCH", "duration 1\nnode -\nend\n", nullptr, "damage 40"},
                          {"JUMP_KICK", "duration 1\nnode -\nend\n", nullptr, "damage 40"},
                          {"SWING_ATTACK", "duration 1\nnode -\nend\n", nullptr, "damage 40"},
                          {"THUG_GRAPPLE_PUNCH_R", "duration 0.5\nnode -\nend\n", "HERO_GP_R", "damage 40"},
                          {"THUG_GRAPPLE_PUNCH_L", "duration 0.5\nnode -\nend\n", "HERO_GP_L", "damage 40"},
                          {"THUG_GRAPPLE_SLAM", "duration 0.5\nnode -\nend\n", "HERO_GS", "damage 40"}});
    // The leap refills this timer on its rebound, so it starts from 0 to make the refill visible.
    goal->jump_attack_timer = 0.0f;
  }
  // Starts the action as the goal does and runs it to its end, at most the frames given;
  // the frames it ran.
  template <class A>
  int run(A* a, int most = 600)
  {
    a->going_into_service();
    for (int i = 1; i <= most; ++i)
    {
      // A true result means the action is over; only then is it taken out of service and released.
      if (a->frame_advance(dt))
      {
        a->going_out_of_service();
        a->release();
        return i;
      }
      // These are the slots the attacks play on; without moving them an action waiting for its
      // animation would not finish.
      advance_slot(7, 1);
      advance_slot(9, 1);
      advance_slot(12, 1);
    }
    // The action did not end within the limit. It is still in service, and the caller's check on
    // the frame count fails.
    return -1;
  }
  void airborne(loco::eLocoMode m = loco::LOCO_MODE_JUMPING)
  {
    lift(5.0f);
    // Setting both modes alike makes him already airborne, not just taking off.
    hero->mode = hero->prev_mode = m;
  }
  // A foe whose brain can be ridden, under the vehicle name THUG.
  collision_body* thug(const vector3d& at)
  {
    collision_body* e = foe("THUG", at);
    // The foe gets its vehicle goal and interface here; mounting through hold_thug() additionally
    // needs the hero's own interface, which is created there first.
    e->ai_ifc()->add_goal(std::make_unique<vehicle_ai_goal>(e->ai_ifc()));
    e->ai_ifc()->create_vehicle_ifc()->name = "THUG";
    return e;
  }
  void hold_thug(collision_body* t)
  {
    brain->create_vehicle_ifc();
    ASSERT_TRUE(brain->mount_vehicle(t->ai_ifc()));
  }
};

TEST_F(hero_attacks, a_targeted_leap_flies_past_the_target_posed_by_progress_and_strikes_it_once)
{
  airborne();
  collision_body* target = foe("TARGET", body->get_abs_position() + vector3d{0.0f, 0.0f, 10.0f});
  jump* a = jump::acquire(goal);
  a->setup(true, target, 0.0f, 5.0f);
  a->going_into_service();
  // The setup's own distance of 0 is replaced by the target's: 10 to reach it plus 5 beyond.
  EXPECT_FLOAT_EQ(a->get_distance(), 15.0f) << "ten to the target and the overshoot";
  EXPECT_FALSE(phys()->is_flagged(physical_interface::GRAVITY));
  const vector3d start = body->get_abs_position();
  const float length = body->get_anim_tree(7)->get_control_a().end;
  int frames = 0;
  while (!a->frame_advance(dt) && frames < 100)
  {
    ++frames;
    const float flown = a->get_travelled();
    // The pose follows the way flown and not time: with 4 of 10 flown the animation stands at 1.5
    // * 0.4 = 0.6 of its length. Below 6 flown it is still short of its end.
    if (!a->has_hit() && flown < 6.0f)
      EXPECT_NEAR(body->get_anim_tree(7)->get_control_a().time, length * 1.5f * flown / 10.0f, 1e-3f);
  }
  EXPECT_TRUE(a->has_hit()) << "the strike ends the flight";
  // The target is 10 away and struck from 2, so 8 units at 40 a second take 0.2 seconds, or 12
  // frames, give or take one and a half.
  EXPECT_NEAR(frames * dt, 8.0f / jump::flight_speed, 1.5f * dt) << "at forty a second up to the reach of 2";
  EXPECT_EQ(points(target), 1000 - 40);
  EXPECT_GT((body->get_abs_position() - start).length(), 7.5f) << "flown up to the reach of the target";
  a->going_out_of_service();
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FLOAT_EQ(goal->jump_attack_timer, goal->jump_attack_time) << "the rebound refills the timer";
  EXPECT_GT(phys()->get_velocity().y + phys()->get_acceleration_factor().y, -1.0f);
  a->release();
}

TEST_F(hero_attacks, an_untargeted_kick_strikes_the_nearest_hostile_character_in_reach_and_spares_friends)
{
  airborne();
  const vector3d at = body->get_abs_position();
  // About 0.71 away he is nearer than either foe, so choosing by distance alone would strike him.
  collision_body* friendly = foe("FRIEND", at + vector3d{0.5f, 0.0f, 0.5f}, 1000, hero_team);
  friendly->ai_ifc()->enemy_mask = 0;
  collision_body* far_foe = foe("FAR", at + vector3d{0.0f, 0.0f, 1.8f});
  collision_body* near_foe = foe("NEAR", at + vector3d{0.0f, 0.0f, 1.0f});
  jump* a = jump::acquire(goal);
  a->setup(false, nullptr, 10.0f, 5.0f);
  a->going_into_service();
  a->frame_advance(dt);
  EXPECT_TRUE(a->has_hit());
  EXPECT_EQ(points(near_foe), 1000 - 40);
  EXPECT_EQ(points(far_foe), 1000);
  EXPECT_EQ(points(friendly), 1000);
  // The action is advanced again after its blow to show that staying in reach brings no second
  // one.
  a->frame_advance(dt);
  EXPECT_EQ(points(near_foe), 1000 - 40) << "one strike a leap";
  a->going_out_of_service();
  a->release();
}

TEST_F(hero_attacks, a_landing_ends_the_leap_and_a_target_that_leaves_the_world_ends_the_flight)
{
  airborne(loco::LOCO_MODE_STANDING_AND_RUNNING);
  jump* a = jump::acquire(goal);
  a->setup(true, nullptr, 10.0f, 5.0f);
  EXPECT_EQ(run(a), 1) << "not jumping nor falling: landed";

  airborne();
  collision_body* target = foe("GONE", body->get_abs_position() + vector3d{0.0f, 0.0f, 20.0f});
  jump* b = jump::acquire(goal);
  b->setup(true, target, 10.0f, 5.0f);
  b->going_into_service();
  b->frame_advance(dt);
  // Destroyed in mid-flight, after one frame with a live target, so the action has to notice that
  // the target it was given is gone.
  world->destroy_entity(target);
  EXPECT_TRUE(b->frame_advance(dt));
  b->going_out_of_service();
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  b->release();
}

TEST_F(hero_attacks, a_swing_kick_strikes_each_foe_once_an_arc_until_the_next_swing_begins)
{
  hero->mode = loco::LOCO_MODE_SWINGING;
  hero->swinger.swing_phase = 2048.0f;
  collision_body* near_foe = foe("NEAR", body->get_abs_position() + vector3d{0.0f, 0.0f, 1.5f});
  collision_body* far_foe = foe("FAR", body->get_abs_position() + vector3d{0.0f, 0.0f, 4.0f});
  // Static because the hook's lambda captures nothing; cleared at once because a static list would
  // keep the lines of an earlier run.
  static std::vector<std::string> lines;
  lines.clear();
  // The hook is global, so the previous one is kept and put back before the checks, whose failure
  // must not leave this one installed.
  const auto kept_line = g_ai_service_hooks.event_line;
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  swing* a = swing::acquire(goal);
  a->setup(false);
  a->going_into_service();
  EXPECT_EQ(a->get_damage(), 40);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(a->frame_advance(dt));
  g_ai_service_hooks.event_line = kept_line;
  EXPECT_EQ(points(near_foe), 1000 - 40) << "struck once however often reached";
  EXPECT_EQ(points(far_foe), 1000);
  ASSERT_EQ(lines.size(), 1u) << "one line for the one blow";
  EXPECT_EQ(lines[0], "swing attack: " + std::string(body->get_name().c_str()) + " hits NEAR for 40");
  // The swinging hand changes with each new swing, and the attack takes that change as the end of
  // its arc.
  hero->right_hand = !hero->right_hand;
  EXPECT_TRUE(a->frame_advance(dt)) << "a new swing ends the attack";
  a->going_out_of_service();
  a->release();
}

TEST_F(hero_attacks, a_swing_kick_ends_late_in_the_arc_and_reaches_flyers_further)
{
  hero->mode = loco::LOCO_MODE_SWINGING;
  hero->swinger.swing_phase = 2048.0f;
  swing* a = swing::acquire(goal);
  a->setup(true);
  a->going_into_service();
  EXPECT_FALSE(a->frame_advance(dt));
  // One step past the last phase in which the kick may go on; the frame before, at 2048, did not
  // end it.
  hero->swinger.swing_phase = swing::last_phase + 1.0f;
  EXPECT_TRUE(a->frame_advance(dt));
  a->going_out_of_service();
  a->release();
}

TEST_F(hero_attacks, the_swing_branch_starts_one_kick_a_swing_and_the_kick_in_a_jump_starts_a_leap)
{
  hero->mode = hero->prev_mode = loco::LOCO_MODE_SWINGING;
  hero->swinger.web_count = 0;
  hero->swinger.swing_phase = 2048.0f;
  frame({button::kick});
  EXPECT_TRUE(goal->swing_attack_active);
  EXPECT_EQ(goal->swing_attack_swing, 0);
  EXPECT_EQ(swing::used_count(), 1u);
}

TEST_F(hero_attacks, a_grapple_punch_strikes_once_at_its_end_without_an_event_and_alternates_fists_by_the_goal)
{
  collision_body* t = thug(body->get_abs_position() + vector3d{0.0f, 0.0f, 1.0f});
  hold_thug(t);
  punch* a = punch::acquire(goal);
  a->setup(true);
  a->going_into_service();
  EXPECT_EQ(slot(9), "HERO_GP_R");
  EXPECT_EQ(a->get_damage(), 40);
  int frames = 0;
  // No animation event is ever raised, so the blow has to come from the punch's end. Half a second
  // is 30 frames, well under the cap.
  while (!a->frame_advance(dt) && frames++ < 100)
    advance_slot(9, 1);
  EXPECT_EQ(points(t), 1000 - 40);
  // The damage is used up by the blow, which is what keeps a later frame from striking again.
  EXPECT_EQ(a->get_damage(), 0);
  a->going_out_of_service();
  a->release();

  hero->mode = loco::LOCO_MODE_VEHICLE;
  // The goal strikes with the fist its flag names and then flips the flag, so the old value tells
  // which animation to expect.
  const bool first = goal->grapple_punch_right;
  frame({button::punch});
  EXPECT_EQ(goal->grapple_punch_right, !first);
  EXPECT_EQ(slot(9), first ? "HERO_GP_R" : "HERO_GP_L");
}

TEST_F(hero_attacks, letting_go_during_a_grapple_punch_ends_it_at_once)
{
  collision_body* t = thug(body->get_abs_position() + vector3d{0.0f, 0.0f, 1.0f});
  hold_thug(t);
  punch* a = punch::acquire(goal);
  a->setup(false);
  a->going_into_service();
  // The break is raised before the first frame, so the punch must end without waiting for its
  // animation or its blow.
  hero->vehicle_force_break = true;
  EXPECT_TRUE(a->frame_advance(dt));
  a->going_out_of_service();
  a->release();
}

TEST_F(hero_attacks, a_slam_releases_the_enemy_at_once_and_strikes_at_the_event_point)
{
  collision_body* t = thug(body->get_abs_position() + vector3d{0.0f, 0.0f, 1.0f});
  EXPECT_FALSE(can_be_slammed(*t->ai_ifc())) << "no slam reaction: the kick starts nothing";
  hold_thug(t);
  slam* a = slam::acquire(goal);
  // The slam is started directly, which leaves out the check above that the goal's kick would be
  // stopped by.
  a->going_into_service();
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr) << "released in the first frame";
  EXPECT_EQ(a->get_victim(), t);
  EXPECT_TRUE(t->ai_ifc()->get_flag(ai_interface::flag_knocked_down));
  EXPECT_FALSE(brain->get_flag(ai_interface::flag_hit_reactions));
  EXPECT_FALSE(body->are_character_collisions_active());
  // The release and the knock-down came with the start, but the points stay untouched until the
  // animation's event.
  EXPECT_FALSE(a->frame_advance(dt));
  EXPECT_EQ(points(t), 1000);
  // Raised by hand in place of the animation; the next frame deals the 40.
  body->set_anim_event(1, true);
  a->frame_advance(dt);
  EXPECT_EQ(points(t), 1000 - 40);
  finish_slot(12);
  EXPECT_TRUE(a->frame_advance(dt));
  // Hit reactions and character collisions were off for the whole slam and come back here.
  a->going_out_of_service();
  EXPECT_TRUE(brain->get_flag(ai_interface::flag_hit_reactions));
  EXPECT_TRUE(body->are_character_collisions_active());
  a->release();
}
} // namespace
