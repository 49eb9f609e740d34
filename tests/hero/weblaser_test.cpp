/*
 * Checks the web laser, a bolt that leaves the hero's arm after a short delay: its pose and aim,
 * its cost, what it hits and which target the air controls give it. Most tests take an action
 * straight from the pool with aim(), run it with fire() and hand it back with done(), without the
 * goal's choice in between. The last two go through the goal instead, once by a button press and
 * once by its controller step. Results are read from the recorded level scripts, the hit points,
 * the two arm aimers and a list of style moves, and a loop clears the recorded lists it checks
 * before each case.
 */
#include "web_attack_fixture.h"

#include "ai/ai_auto_aim.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "core/signal.h"
#include "entity/entity_placement.h"
#include "hero/tarnok_weblaser_ai_action.h"
#include "items/grenade.h"
#include "items/thrown_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using laser = tarnok_weblaser_ai_action;

// The hero of the web-attack hall with both arm aimers and the laser's animations, and the
// style moves the bolts score.
class weblaser_test : public web_attack_hall
{
protected:
  // The base hall must be set up first, since the aimers go into the brain and the animations into
  // the hero that it makes. The brain owns both aimers; the fixture keeps plain pointers to look
  // at them. The style hook is a bare function pointer, so its lambda can capture nothing and
  // writes to a static list.
  void SetUp() override
  {
    web_attack_hall::SetUp();
    std::vector<anim_source> anims;
    for (const char* id : {"AIM_ARM_R", "AIM_ARM_L", "JUMP_WEB_LASER", "FALL_WEB_LASER"})
      anims.push_back({id, "duration 1\nnode -\nend\n"});
    give_hero_animations(anims);
    right_aimer = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, r_arm_aimer));
    left_aimer = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, l_arm_aimer));
    style_moves().clear();
    g_world_hooks.style_add_move = [](unsigned move, int points) { style_moves().push_back({static_cast<int>(move), points}); };
  }
  void TearDown() override
  {
    g_world_hooks.style_add_move = nullptr;
    // The list is shared by the whole program and may hold grenades that lived on a test's stack,
    // so it is emptied before another test can walk it.
    thrown_item::all_grenades.clear();
    web_attack_hall::TearDown();
  }

  static std::vector<std::pair<int, int>>& style_moves()
  {
    static std::vector<std::pair<int, int>> m;
    return m;
  }

  // setup() comes before going_into_service(), which already needs the target, the arm and the
  // lock to choose the pose. The action never enters the goal's list, so dump_actions() does not
  // reach it, and each call needs its done().
  laser* aim(entity* target, bool right = true, bool locked = false, int damage = 20)
  {
    laser* a = laser::acquire(goal);
    a->setup(target, right, locked, damage);
    a->going_into_service();
    return a;
  }
  // Runs the bolt's frames until it fires; how many it took.
  int fire(laser* a, float step = 0.1f)
  {
    // Starts at 1 so that the frame that fires is counted too. The limit keeps a bolt that never
    // fires from hanging the test.
    int n = 1;
    while (!a->frame_advance(step) && n < 100)
      ++n;
    return n;
  }
  // Leaving service kills the animation slot and puts the aimers back, and has to come before the
  // action returns to the pool.
  void done(laser* a)
  {
    a->going_out_of_service();
    a->release();
  }
  // The recorded hit scripts' hit points.
  static vector3d vec(const script_call_arg& a) { return a.vec; }

  // Borrowed from the brain and null until SetUp() has run.
  ai_auto_aim* right_aimer = nullptr;
  ai_auto_aim* left_aimer = nullptr;
};
} // namespace

TEST_F(weblaser_test, the_pose_chooses_the_animation_and_only_a_grounded_arm_turns_its_aimer)
{
  struct pose_case
  {
    const char* name;
    loco::eLocoMode mode;
    bool right;
    const char* anim;
    bool right_aims;
    bool left_aims;
  };
  // Swinging aims with an arm just as standing does. Jumping and falling play a whole-body
  // animation and turn no aimer, even with the right arm asked for.
  const pose_case cases[] = {
      {"standing, right arm", loco::LOCO_MODE_STANDING_AND_RUNNING, true, "AIM_ARM_R", true, false},
      {"swinging, left arm", loco::LOCO_MODE_SWINGING, false, "AIM_ARM_L", false, true},
      {"jumping", loco::LOCO_MODE_JUMPING, true, "JUMP_WEB_LASER", false, false},
      {"falling", loco::LOCO_MODE_FALLING, true, "FALL_WEB_LASER", false, false},
  };
  collision_body* target = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  for (const pose_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    hero->mode = c.mode;
    laser* a = aim(target, c.right);
    EXPECT_EQ(slot(5), std::string("HERO_") + c.anim) << "the animation file of that id";
    EXPECT_EQ(right_aimer->is_active(), c.right_aims);
    EXPECT_EQ(left_aimer->is_active(), c.left_aims);
    // The one aimer that should be at work, or null in the two air poses, where the action must
    // report none as well.
    ai_auto_aim* used = c.right_aims ? right_aimer : c.left_aims ? left_aimer : nullptr;
    EXPECT_EQ(a->get_aimer(), used);
    if (used)
    {
      EXPECT_FLOAT_EQ(used->get_rot_speed_mod(), 10.0f);
      // A step shorter than the 0.2 second delay, so the aimer is read while the bolt is still
      // waiting to fire.
      a->frame_advance(0.05f);
      EXPECT_FLOAT_EQ((used->get_target() - target->get_abs_position()).length(), 0.0f) << "aimed at the target";
    }
    fire(a);
    done(a);
    EXPECT_EQ(slot(5), "") << "the slot is killed at the end";
    EXPECT_FALSE(right_aimer->is_active() || left_aimer->is_active());
    // The aimers belong to the brain and outlive the action, so the tenfold turning speed must not
    // stay behind on them.
    EXPECT_FLOAT_EQ(right_aimer->get_rot_speed_mod(), 1.0f);
    EXPECT_FLOAT_EQ(left_aimer->get_rot_speed_mod(), 1.0f);
  }
}

TEST_F(weblaser_test, the_bolt_fires_once_after_the_delay_and_spends_its_fluid_then)
{
  collision_body* target = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  // The laser costs 10, so half of it takes the tank from 100 to 95.
  goal->web_cost_mod = 0.5f;
  laser* a = aim(target);
  EXPECT_FLOAT_EQ(a->get_delay(), 0.2f);
  EXPECT_FALSE(a->frame_advance(0.1f));
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f) << "nothing before the bolt";
  EXPECT_TRUE(started("tarnok_web_shot_fired_right").empty());
  // 0.1 second of the delay is left and the step is 0.15, so the frame overshoots by 0.05. The
  // delay must stop at 0 instead of going negative.
  EXPECT_TRUE(a->frame_advance(0.15f)) << "over in the frame it fires";
  EXPECT_FLOAT_EQ(a->get_delay(), 0.0f) << "held at 0";
  EXPECT_FLOAT_EQ(goal->webbing, 95.0f) << "the laser's cost times the modifier";
  EXPECT_EQ(started("tarnok_web_shot_fired_right").size(), 1u);
  done(a);
}

// Without the lock the aim spreads as the bolt turns off the hero's facing: straight ahead it
// is exact, at a right angle it spreads fully; locked, it is exact anywhere.
TEST_F(weblaser_test, the_aim_is_exact_when_locked_or_straight_ahead_and_spreads_off_the_facing)
{
  struct aim_case
  {
    const char* name;
    vector3d at;
    bool locked;
    bool exact;
  };
  // The hero faces +z. The first target is 12 ahead of him, the other two 12 to his side at a
  // right angle, where the spread is greatest; those two differ in the lock alone.
  const aim_case cases[] = {
      {"ahead, unlocked", {20.0f, 1.0f, 12.0f}, false, true},
      {"to the side, unlocked", {32.0f, 1.0f, 0.0f}, false, false},
      {"to the side, locked", {32.0f, 1.0f, 0.0f}, true, true},
  };
  int n = 0;
  for (const aim_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    scripts().clear();
    // A fixed seed gives the spread the same turn in every run, so the unlocked side shot cannot
    // land on the line by luck now and then.
    tarnok::srand(7);
    collision_body* target = foe(("T" + std::to_string(n++)).c_str(), c.at);
    laser* a = aim(target, true, c.locked, 30);
    fire(a);
    done(a);
    const std::vector<started_script> hits = started("tarnok_web_shot_hit");
    const vector3d from = body->get_abs_position();
    bool on_line = false;
    // A spread bolt may miss the target altogether. No hit, or a hit on something else, leaves
    // on_line false and so counts as not exact.
    if (hits.size() == 1 && hits[0].args[1].entity == script_handles::of(target))
    {
      // The cross product with a line of length 1 gives the distance of the hit point from that
      // line. At 12 units a turn of 15 degrees is about 3.1 off, far above the 0.05 allowed for
      // rounding.
      const vector3d p = vec(hits[0].args[2]) - from;
      const vector3d line = normalized(target->get_abs_position() - from);
      // A full spread turns the bolt by up to 15 degrees: far more than this.
      on_line = cross(p, line).length() < 0.05f;
    }
    EXPECT_EQ(on_line, c.exact);
    // The number is pinned for the exact bolts alone, 1000 - 30 = 970; whether a spread bolt does
    // damage is left open.
    EXPECT_EQ(points(target), c.exact ? 970 : points(target)) << "an exact bolt deals its damage";
    // The next target may stand in the same spot, and the old one would be in the bolt's way.
    world->destroy_entity(target);
  }
}

TEST_F(weblaser_test, a_hit_runs_both_hooks_deals_directed_damage_and_scores_the_style_move)
{
  // The sum of what the three cases take, on top of 1000, so the one target lives through all of
  // them and ends at 1000.
  int expected_points = 1000 + 2500 + 25 + 25;
  collision_body* target = foe("AHEAD", {20.0f, 1.0f, 6.0f}, expected_points);
  os_developer_options options;
  os_developer_options::instance = &options;
  struct damage_case
  {
    const char* name;
    bool right;
    bool death_ray;
    int taken;
  };
  // The death ray's 2500 replaces the bolt's 25 and is not added to it.
  const damage_case cases[] = {
      {"right arm", true, false, 25},
      {"left arm", false, false, 25},
      {"death ray", true, true, 2500},
  };
  for (const damage_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    scripts().clear();
    style_moves().clear();
    options.set_flag(os_developer_options::DEATH_RAY, c.death_ray);
    laser* a = aim(target, c.right, true, 25);
    fire(a);
    done(a);
    expected_points -= c.taken;
    EXPECT_EQ(points(target), expected_points);
    const std::vector<started_script> fired =
        started(c.right ? "tarnok_web_shot_fired_right" : "tarnok_web_shot_fired_left");
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].signature,
              std::string(c.right ? "tarnok_web_shot_fired_right" : "tarnok_web_shot_fired_left") +
                  "(entity,entity,vector3d,vector3d)");
    EXPECT_EQ(fired[0].args[0].entity, script_handles::of(body));
    EXPECT_EQ(fired[0].args[1].entity, 0u) << "a hero without bones has no forearm";
    EXPECT_FLOAT_EQ((vec(fired[0].args[2]) - body->get_abs_position()).length(), 0.0f) << "from the hero";
    EXPECT_FLOAT_EQ((vec(fired[0].args[3]) - target->get_abs_position()).length(), 0.0f);
    const std::vector<started_script> hits = started("tarnok_web_shot_hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].args[1].entity, script_handles::of(target));
    // The hero is at z 0 and the target at z 6, so the side that is hit looks back along -z.
    EXPECT_LT(vec(hits[0].args[3]).z, -0.9f) << "the normal faces the hero";
    ASSERT_EQ(style_moves().size(), 1u);
    // Still 25 with the death ray on: the score follows the damage given to setup() and not the
    // points taken.
    EXPECT_EQ(style_moves()[0], (std::pair<int, int>{45, 25})) << "the bolt's own damage";
  }
  // The options live on this test's stack, so the global pointer must be cleared before they go.
  os_developer_options::instance = nullptr;
}

TEST_F(weblaser_test, a_bolt_at_a_live_grenade_catches_it_without_a_hit_unless_it_is_wired_to_a_radio)
{
  thrown_item weapon(entity_id("FRAG"), 0);
  thrown_item detonator(entity_id("DET"), 0);
  grenade live(entity_id("LIVE"), EFLAG_VISIBLE);
  grenade wired(entity_id("WIRED"), EFLAG_VISIBLE);
  // The word class tells the compiler that the type is meant, even where a header has brought in
  // the C library's signal() function.
  class signal* radio = detonator.signal_ptr(grenade::RADIO_DETONATE);
  for (grenade* g : {&live, &wired})
  {
    g->set_weapon(&weapon);
    g->available = false;
    place(g, {20.0f, 1.0f, 5.0f});
    // The grenades are not added to the world, so the laser can know them as grenades through this
    // list.
    thrown_item::all_grenades.push_back(g);
  }
  wired.set_radio_signal(radio, radio->add_callback(radio_detonate_callback, reinterpret_cast<char*>(&wired), true));
  // On the same line two units further on, so a bolt that passed through the grenade would hurt
  // him.
  collision_body* behind = foe("BEHIND", {20.0f, 1.0f, 7.0f});
  for (grenade* g : {&live, &wired})
  {
    SCOPED_TRACE(g->get_name().c_str());
    scripts().clear();
    laser* a = aim(g, true, true, 25);
    fire(a);
    done(a);
    EXPECT_EQ(started("tarnok_web_shot_fired_right").size(), 1u) << "the bolt is drawn";
    EXPECT_TRUE(started("tarnok_web_shot_hit").empty()) << "but hits nothing";
    EXPECT_EQ(points(behind), 1000) << "not what stands behind the grenade either";
  }
  EXPECT_FALSE(live.is_live_grenade()) << "caught";
  EXPECT_FALSE(live.is_visible());
  EXPECT_TRUE(wired.is_live_grenade()) << "a radio charge is left alone";
  EXPECT_FLOAT_EQ(goal->webbing, 80.0f) << "each bolt paid for";
  wired.clear(false);
}

TEST_F(weblaser_test, a_target_that_leaves_the_world_is_forgotten_and_the_bolt_flies_where_it_was)
{
  collision_body* target = foe("GONE", {20.0f, 1.0f, 6.0f});
  // Taken before the target is destroyed, as it can't be asked for its place afterwards. The bolt
  // has to keep a copy of its own in the same way.
  const vector3d was = target->get_abs_position();
  laser* a = aim(target);
  world->destroy_entity(target);
  EXPECT_EQ(a->get_target(), nullptr);
  fire(a);
  done(a);
  const std::vector<started_script> fired = started("tarnok_web_shot_fired_right");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_FLOAT_EQ((vec(fired[0].args[3]) - was).length(), 0.0f);
}

// The air branch of the controller: a web press in the air with the stick at rest.
TEST_F(weblaser_test, a_web_press_in_the_air_starts_the_laser_from_the_arm_away_from_the_swing)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  struct arm_case
  {
    const char* name;
    loco::eLocoMode mode;
    bool swing_right_hand;
    const char* hook;
  };
  // The first case also has the right hand set and still fires from the right arm: the hand
  // matters while he swings, when the other arm has to do the shooting.
  const arm_case cases[] = {
      {"jumping", loco::LOCO_MODE_JUMPING, true, "tarnok_web_shot_fired_right"},
      {"swinging on the left hand", loco::LOCO_MODE_SWINGING, false, "tarnok_web_shot_fired_right"},
      {"swinging on the right hand", loco::LOCO_MODE_SWINGING, true, "tarnok_web_shot_fired_left"},
  };
  for (const arm_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    scripts().clear();
    hero->mode = hero->prev_mode = c.mode;
    hero->right_hand = c.swing_right_hand;
    frame({tarnok_button::web});
    EXPECT_EQ(laser::used_count(), 1u);
    // 20 frames are a third of a second, enough for the 0.2 second delay to run out and the action
    // to end.
    frames(20);
    EXPECT_EQ(laser::used_count(), 0u) << "over once fired";
    EXPECT_EQ(started(c.hook).size(), 1u);
    // Exactly one shot over both arms, so the other arm did not fire as well.
    EXPECT_EQ(started("tarnok_web_shot_fired_right").size() + started("tarnok_web_shot_fired_left").size(), 1u);
  }
}

// The laser the air web press fires locks on at a grenade or a switch, live or not, by the
// reach and the cone alone, and at anything else only with the lock mode on.
TEST_F(weblaser_test, the_air_laser_locks_at_any_grenade_by_reach_and_cone_and_at_the_rest_by_the_lock_mode)
{
  // At 39 the thug is beyond the 30 units the hero's eyes reach, so he is handed over as a threat
  // that is already locked.
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 39.0f});
  brain->set_desired_threat(thug);
  brain->set_flag(ai_interface::flag_threat_locked, true);
  auto* near_grenade = new grenade(entity_id("NEAR_GRENADE"), EFLAG_VISIBLE);
  auto* far_grenade = new grenade(entity_id("FAR_GRENADE"), EFLAG_VISIBLE);
  for (grenade* g : {near_grenade, far_grenade})
  {
    world->add_to_entities(g);
    g->set_visible(false);
    ASSERT_FALSE(g->is_live_grenade()) << "lying spent";
  }
  place(near_grenade, {20.0f, 1.0f, 5.0f});
  place(far_grenade, {20.0f, 1.0f, 35.0f});
  // The far grenade stays unlocked although the lock mode is on, while the near one locks with it
  // off: for grenades the mode plays no part. With no grenade shown, the thug becomes the target
  // and the lock follows the mode.
  const struct
  {
    entity* shown;
    bool laser_lock;
    entity* target;
    bool locked;
  } cases[] = {{near_grenade, false, near_grenade, true},
               {far_grenade, true, far_grenade, false},
               {nullptr, true, thug, true},
               {nullptr, false, thug, false}};
  for (const auto& c : cases)
  {
    // The row's index is worked out from its address, which holds because c is a reference into
    // the array and not a copy.
    const int i = static_cast<int>(&c - cases);
    goal->dump_actions();
    for (grenade* g : {near_grenade, far_grenade})
      g->set_visible(g == c.shown);
    goal->laser_lock = c.laser_lock;
    goal->webbing = 100.0f;
    hero->mode = hero->prev_mode = loco::LOCO_MODE_FALLING;
    // The press is written into the button and the controller step called directly, without a
    // vote, so nothing but the air branch can have started the bolt.
    goal->buttons[tarnok_button::web].pressed = true;
    goal->frame_advance_controller_processing(dt);
    goal->buttons[tarnok_button::web].pressed = false;
    const std::list<ai_action*>& running = action_peek::of(*goal);
    // Gives null for an empty list as well as for an action of another kind, so the check below
    // covers both.
    const auto* bolt = running.empty() ? nullptr : dynamic_cast<const laser*>(running.front());
    ASSERT_NE(bolt, nullptr) << i;
    EXPECT_EQ(bolt->get_target(), c.target) << i;
    EXPECT_EQ(bolt->is_locked(), c.locked) << i;
  }
  // The loop dumps at the start of each round, so the last bolt is still in the goal here.
  goal->dump_actions();
}
