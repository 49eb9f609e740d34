/*
 * Drives the impact-web action of the hero's goal and checks its launch, its cost, its guidance
 * and which of two launchers it fires. The first three tests take an action from its pool by hand,
 * step the animation in slot 7 and the action in turn, then put the action back. The fourth works
 * the buttons and leaves the choice to the goal. The last two check whether the goal makes the
 * items, with and without their files on the disc.
 */
#include "web_attack_fixture.h"

#include "entity/physical_interface.h"
#include "hero/tarnok_impactweb_ai_action.h"
#include "items/grenade.h"
#include "items/guidance_system.h"
#include "items/thrown_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using impact_web = tarnok_impactweb_ai_action;
namespace button = tarnok_button;

// The ball an item launched last, or null.
const grenade* last_ball(const thrown_item& w) { return w.last_grenade_spawned; }

// A guided web-ball launcher in the hero's hand.
class web_launcher : public thrown_item
{
public:
  explicit web_launcher(const char* id) : thrown_item(entity_id(id), 0)
  {
    name = stringx(id);
    grow_count(99);
    set_handheld_flag(thrown_item::ROCKET | thrown_item::GUIDED, true);
    launch_force = 20.0f;
  }
  // The guidance of the ball launched last, or null.
  rocket_guidance_sys* last_guidance() const
  {
    // A launcher that has fired nothing gives null here, and the null passes through both
    // conditionals to the caller. The type is compared before the static_cast, which checks
    // nothing itself.
    const grenade* g = last_grenade_spawned;
    guidance_system* sys = g ? g->physical_ifc()->get_guidance_sys() : nullptr;
    return sys && sys->get_type() == guidance_system::GUIDANCE_ROCKET ? static_cast<rocket_guidance_sys*>(sys)
                                                                       : nullptr;
  }
};

// The hero of the web-attack hall holding the plain and the charged impact web, with the
// launch animations of every pose.
class impactweb_test : public web_attack_hall
{
protected:
  void SetUp() override
  {
    web_attack_hall::SetUp();
    std::vector<anim_source> anims;
    // The ids go in without the HERO_ that the slot's file name carries. Each clip lasts a quarter
    // of a second, well inside the 60 frames of run.
    for (const char* id : {"LAUNCH", "CROUCH_LAUNCH", "SWING_LAUNCH", "JUMP_LAUNCH", "HANG_LAUNCH", "FALL_LAUNCH"})
      anims.push_back({id, "duration 0.25\nnode -\nend\n"});
    give_hero_animations(anims);
    for (web_launcher* w : {&plain, &charged})
      w->set_owner(body);
    goal->set_impact_web_items(&plain, &charged);
  }
  void TearDown() override
  {
    thrown_item::clear_all();
    web_attack_hall::TearDown();
  }

  impact_web* start(thrown_item* item, const vector3d& at)
  {
    impact_web* a = impact_web::acquire(goal);
    a->setup(item, at, false);
    a->going_into_service();
    return a;
  }
  // Runs the action's frames with its slot played on, up to the end; how many it took.
  int run(impact_web* a, int most = 60)
  {
    // Counting from 1 makes an action that ends in its first frame return 1. By default the loop
    // makes at most 59 passes, so a return of 60 means the action did not end.
    int n = 1;
    for (; n < most; ++n)
    {
      // The clip moves before the action, so the action's frame sees the animation where this
      // frame leaves it.
      advance_slot(7, 1);
      if (a->frame_advance(dt))
        break;
    }
    return n;
  }
  void done(impact_web* a)
  {
    a->going_out_of_service();
    a->release();
  }

  web_launcher plain{"IMPACT_WEB"};
  web_launcher charged{"ADV_IMPACT_WEB"};
};
} // namespace

TEST_F(impactweb_test, the_pose_chooses_the_launch_and_a_swing_or_a_charged_hang_lets_go_of_the_line)
{
  struct pose_case
  {
    const char* name;
    loco::eLocoMode mode;
    bool crouched;
    bool charged_shot;
    const char* anim;
    loco::eLocoMode mode_after;
  };
  // The crouched row shares its mode with the standing one and differs only by the brain's flag.
  // The two hanging rows differ only in the launcher: the charged shot ends in jumping, as a swing
  // does.
  const pose_case cases[] = {
      {"standing", loco::LOCO_MODE_STANDING_AND_RUNNING, false, false, "LAUNCH", loco::LOCO_MODE_STANDING_AND_RUNNING},
      {"crouched", loco::LOCO_MODE_STANDING_AND_RUNNING, true, false, "CROUCH_LAUNCH",
       loco::LOCO_MODE_STANDING_AND_RUNNING},
      {"jumping", loco::LOCO_MODE_JUMPING, false, false, "JUMP_LAUNCH", loco::LOCO_MODE_JUMPING},
      {"falling", loco::LOCO_MODE_FALLING, false, false, "FALL_LAUNCH", loco::LOCO_MODE_FALLING},
      {"swinging", loco::LOCO_MODE_SWINGING, false, false, "SWING_LAUNCH", loco::LOCO_MODE_JUMPING},
      {"hanging, plain", loco::LOCO_MODE_HANGING, false, false, "HANG_LAUNCH", loco::LOCO_MODE_HANGING},
      {"hanging, charged", loco::LOCO_MODE_HANGING, false, true, "HANG_LAUNCH", loco::LOCO_MODE_JUMPING},
  };
  for (const pose_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    hero->mode = hero->prev_mode = c.mode;
    brain->set_flag(ai_interface::flag_crouched, c.crouched);
    impact_web* a = start(c.charged_shot ? &charged : &plain, {20.0f, 1.0f, 10.0f});
    EXPECT_EQ(slot(7), std::string("HERO_") + c.anim) << "the animation file of that id";
    EXPECT_EQ(hero->mode, c.mode_after);
    done(a);
    EXPECT_EQ(slot(7), "");
  }
}

TEST_F(impactweb_test, the_fluid_is_spent_once_in_the_frame_the_ball_leaves_and_never_when_interrupted)
{
  // At a modifier of 0.5 the expected amounts stand for full costs of 10 and 15: 100 - 10 * 0.5 =
  // 95 and 100 - 15 * 0.5 = 92.5.
  goal->web_cost_mod = 0.5f;
  impact_web* a = start(&plain, {20.0f, 1.0f, 10.0f});
  advance_slot(7, 3);
  EXPECT_FALSE(a->frame_advance(dt));
  EXPECT_FALSE(a->is_paid());
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f) << "nothing before the launch";
  done(a);
  EXPECT_EQ(last_ball(plain), nullptr) << "interrupted before it left";
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f) << "and free";

  struct cost_case
  {
    const char* name;
    web_launcher* item;
    float left;
  };
  const cost_case cases[] = {{"plain", &plain, 95.0f}, {"charged", &charged, 92.5f}};
  for (const cost_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    goal->webbing = 100.0f;
    a = start(c.item, {20.0f, 1.0f, 10.0f});
    float before_launch = 0.0f;
    bool launched_seen = false;
    // Stops on the launching frame itself. The amount is read before each frame, so after the loop
    // before_launch holds what was left just before the ball went.
    for (int n = 0; n < 60 && !launched_seen; ++n)
    {
      before_launch = goal->webbing;
      advance_slot(7, 1);
      a->frame_advance(dt);
      launched_seen = a->fired;
    }
    ASSERT_TRUE(launched_seen);
    EXPECT_FLOAT_EQ(before_launch, 100.0f);
    EXPECT_FLOAT_EQ(goal->webbing, c.left) << "its own cost times the modifier, in the launch frame";
    // The remaining frames would show a second charge: the plain row would fall to 90.
    run(a);
    EXPECT_FLOAT_EQ(goal->webbing, c.left) << "once";
    done(a);
  }
}

TEST_F(impactweb_test, a_guided_ball_homes_on_a_given_target_and_flies_straight_without_one)
{
  collision_body* target = foe("AHEAD", {20.0f, 1.0f, 8.0f});
  impact_web* a = impact_web::acquire(goal);
  // This setup takes an entity while start passes a point, and that difference decides whether the
  // ball homes.
  a->setup(&plain, target, false);
  a->going_into_service();
  run(a);
  done(a);
  rocket_guidance_sys* homing = plain.last_guidance();
  ASSERT_NE(homing, nullptr);
  EXPECT_NE(homing->homing & guidance_system::HOME_ON_ENTITY, 0u);
  EXPECT_EQ(homing->get_target(), target);

  // The point lies beyond the foe, which still stands at z 8, so a ball that picked its own target
  // would have one to find.
  a = start(&plain, {20.0f, 1.0f, 30.0f});
  run(a);
  done(a);
  rocket_guidance_sys* straight = plain.last_guidance();
  ASSERT_NE(straight, nullptr);
  EXPECT_NE(straight, homing) << "a second ball";
  EXPECT_EQ(straight->homing, 0u) << "no guidance without a target";
}

// The web attack choice: let go of the web button while the modifier is held.
TEST_F(impactweb_test, the_web_attack_choice_fires_the_item_the_charge_earned_at_the_target_or_straight_ahead)
{
  struct shot_case
  {
    const char* name;
    loco::eLocoMode mode;
    float webbing;
    int charge_frames;
    bool with_target;
    web_launcher* fired;
    float block;
  };
  // One frame of charge is a tap and 70 are a full charge. The third row holds 14, one less than
  // the 15 a charged shot costs at a modifier of 1, so it falls back to the plain web.
  const shot_case cases[] = {
      {"a tap at a target", loco::LOCO_MODE_STANDING_AND_RUNNING, 100.0f, 1, true, &plain, 0.0f},
      {"a full charge", loco::LOCO_MODE_STANDING_AND_RUNNING, 100.0f, 70, true, &charged, 0.0f},
      {"a full charge without the fluid", loco::LOCO_MODE_STANDING_AND_RUNNING, 14.0f, 70, true, &plain, 0.0f},
      {"falling, nothing ahead", loco::LOCO_MODE_FALLING, 100.0f, 1, false, &plain, 0.75f},
  };
  for (const shot_case& c : cases)
  {
    SCOPED_TRACE(c.name);
    collision_body* target = c.with_target ? foe(("T" + std::string(c.name)).c_str(), {20.0f, 1.0f, 8.0f}) : nullptr;
    hero->mode = hero->prev_mode = c.mode;
    hero->attack_flag = false;
    goal->web_attack_timer = 0.0f;
    // The balls of the row before are forgotten; otherwise the charged ball of row two would fail
    // the null check of row three.
    plain.last_grenade_spawned = nullptr;
    charged.last_grenade_spawned = nullptr;
    hold(button::web_modifier);
    hold(button::web);
    frames(c.charge_frames);
    // Set after the charging, so the release frame decides on exactly this amount.
    goal->webbing = c.webbing;
    let_go(button::web);
    frame();
    let_go(button::web_modifier);
    EXPECT_EQ(impact_web::used_count(), 1u);
    EXPECT_FLOAT_EQ(goal->web_attack_timer, c.block);
    EXPECT_EQ(hero->attack_flag, c.block == 0.0f) << "on the ground the locomotion is told";
    EXPECT_EQ(plain.damage, goal->impact_web_damage);
    EXPECT_EQ(charged.damage, goal->adv_impact_web_damage);
    frames(30);
    EXPECT_EQ(impact_web::used_count(), 0u);
    web_launcher* other = c.fired == &plain ? &charged : &plain;
    EXPECT_EQ(last_ball(*other), nullptr);
    rocket_guidance_sys* g = c.fired->last_guidance();
    ASSERT_NE(g, nullptr) << "the item fired";
    // A foe is checked by identity. Without one the aim is a point 1000 along z from the hero:
    // from z 4 it would be 1004.
    if (target)
      EXPECT_EQ(g->get_target(), target);
    else
      EXPECT_NEAR(g->get_target_point().z, body->get_abs_position().z + 1000.0f, 1e-2f) << "1000 ahead";
    // Actions and balls go before the foe they may be aimed at is destroyed.
    goal->dump_actions();
    thrown_item::clear_all();
    if (target)
      world->destroy_entity(target);
  }
}

namespace
{
// The web-attack hall on a disc that holds the impact-web item files.
class impact_web_disc : public web_attack_hall
{
protected:
  void SetUp() override
  {
    // The files must be on the disc before the hall is set up, as that is when the goal looks for
    // them.
    for (const char* n : {"impact_web", "adv_impact_web"})
      disc.write(std::string("items\\") + n + ".ent",
                 std::string("NEWENT\nnode ") + n + "\nthrown\nchunkend\nchunkend\n");
    web_attack_hall::SetUp();
  }
};
} // namespace

TEST_F(impact_web_disc, the_goal_gives_the_hero_the_impact_webs_the_disc_holds)
{
  const item* made[] = {goal->get_impact_web_item(), goal->get_adv_impact_web_item()};
  const char* names[] = {"IMPACT_WEB", "ADV_IMPACT_WEB"};
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_NE(made[i], nullptr) << names[i];
    EXPECT_TRUE(made[i]->is_a_thrown_item());
    EXPECT_EQ(made[i]->get_count(), -1) << "never runs out";
    bool carried = false;
    for (int k = 0; k < body->get_num_items(); ++k)
      carried = carried || body->get_item(static_cast<unsigned int>(k)) == made[i];
    EXPECT_TRUE(carried) << names[i];
    EXPECT_EQ(static_cast<const thrown_item*>(made[i])->get_owner(), body);
  }
  // The last argument asks for the webs: false here, true for the goal in the next test.
  tarnokX_ai_goal unasked(brain, false, false, false);
  EXPECT_EQ(unasked.get_impact_web_item(), nullptr) << "a goal not asked for them makes none";
}

TEST_F(web_attack_hall, a_disc_without_the_impact_web_files_gives_the_hero_none_and_says_nothing)
{
  // The counts are compared with each other, so errors reported before this point do not matter.
  const int errors = reported_errors();
  tarnokX_ai_goal bare(brain, false, false, true);
  EXPECT_EQ(bare.get_impact_web_item(), nullptr);
  EXPECT_EQ(bare.get_adv_impact_web_item(), nullptr);
  EXPECT_EQ(reported_errors(), errors);
}
