#include "enemies/machines/slayer_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"
#include "tools/world_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <type_traits>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using slayer = slayer_combat_ai_goal;

// A slayer robot at the origin facing +z with its goal read from the block, its arm aimers,
// and the weapons a case hands it; the hero stands in front as its threat.
class slayer_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    // A hall wide enough for the guns' ranges.
    load(hall_terrain({-50.0f, 0.0f, -50.0f}, {50.0f, 10.0f, 50.0f}, {}));
    robot = fighter("SLAYER", {0.0f, 0.0f, 0.0f}, 12);
    reports = read_goals(robot, "slayer_combat:\nchunkend");
    goal = static_cast<slayer*>(robot->ai_ifc()->get_goal(pstring("SLAYER_COMBAT")));
  }
  template <class T>
  T* carry(const char* id, float lo, float hi)
  {
    T* w = nullptr;
    if constexpr (std::is_same_v<T, thrown_item>)
      w = new T(entity_id(id), 0u);
    else
      w = new T(entity_id(id), ITEM, 0u);
    w->name = stringx(id);
    w->set_item_id(stringx(id));
    w->min_range = lo;
    w->max_range = hi;
    robot->add_item(w);
    return w;
  }
  gun* carry_gun(const char* id, float lo, float hi)
  {
    gun* g = carry<gun>(id, lo, hi);
    g->ammo_per_clip = -1;
    g->safety_on = false;
    return g;
  }
  void arm_everything()
  {
    carry_gun("l_gun", 2.0f, 20.0f);
    carry_gun("r_gun", 2.0f, 20.0f);
    carry_gun("l_flamer", 0.0f, 6.0f);
    carry_gun("r_flamer", 0.0f, 6.0f);
    carry_gun("taser", 0.0f, 8.0f);
    carry<thrown_item>("grenade", 4.0f, 15.0f);
  }
  void give_aimers()
  {
    right = robot->ai_ifc()->add_aimer(std::make_unique<ai_auto_aim>(robot->ai_ifc(), pstring("R_ARM")));
    left = robot->ai_ifc()->add_aimer(std::make_unique<ai_auto_aim>(robot->ai_ifc(), pstring("L_ARM")));
  }
  void hero_at(const vector3d& at)
  {
    the_hero = hero(at);
    robot->ai_ifc()->set_current_threat(the_hero);
  }
  // Only this attack has a chance.
  void only(slayer::eSlayerAttack a)
  {
    for (int k = 0; k < slayer::num_attacks; ++k)
      set_chance(static_cast<slayer::eSlayerAttack>(k), k == a ? 1.0f : 0.0f);
  }
  void set_chance(slayer::eSlayerAttack a, float c)
  {
    static const char* const names[] = {"FLAMER_CHANCE", "GUN_CHANCE", "GRENADE_CHANCE", "TASER_CHANCE",
                                        "MELEE_CHANCE"};
    goal->set_num(pstring(names[a]), c);
  }
  // The robot is the only one acting in these fights.
  template <class A>
  static int running()
  {
    return static_cast<int>(A::used_count());
  }
  bool fighting() const { return robot->ai_ifc()->get_current_goal() == goal; }

  entity* robot = nullptr;
  entity* the_hero = nullptr;
  slayer* goal = nullptr;
  ai_auto_aim* right = nullptr;
  ai_auto_aim* left = nullptr;
  std::string reports;
};
} // namespace

TEST_F(slayer_goal, every_key_round_trips_and_a_copy_takes_the_tuning_but_not_the_modifier)
{
  disc.write("slayer.txt", "");
  reports = read_goals(robot,
                       "slayer_combat:\naccuracy 0.9\nreload_time 3\nreload_time_var 0.5\nnum_gun_shots 7.9\n"
                       "num_gun_shots_var -2.5\nflamer_chance 0.1\ngun_chance 0.2\ngrenade_chance 0.3\n"
                       "taser_chance 0.4\nmelee_chance 0.5\nflamer_damage 3\ngun_damage 4\ngrenade_damage 5\n"
                       "taser_damage 6\nmelee_damage 7\npriority_mod 2\nwobble 1\nchunkend");
  EXPECT_NE(reports.find("Unknown chunk 'wobble' in goal 'slayer_combat' for entity SLAYER"), std::string::npos)
      << reports;
  EXPECT_EQ(reports.find("Unknown chunk '.9'"), std::string::npos) << "a shot count's fraction is dropped";
  const std::map<std::string, float> want = {
      {"ACCURACY", 0.9f},       {"RELOAD_TIME", 3.0f},   {"RELOAD_TIME_VAR", 0.5f}, {"NUM_GUN_SHOTS", 7.0f},
      {"NUM_GUN_SHOTS_VAR", -2.0f}, {"FLAMER_CHANCE", 0.1f}, {"GUN_CHANCE", 0.2f},   {"GRENADE_CHANCE", 0.3f},
      {"TASER_CHANCE", 0.4f},   {"MELEE_CHANCE", 0.5f},  {"FLAMER_DAMAGE", 3.0f},   {"GUN_DAMAGE", 4.0f},
      {"GRENADE_DAMAGE", 5.0f}, {"TASER_DAMAGE", 6.0f},  {"MELEE_DAMAGE", 7.0f},    {"PRIORITY_MOD", 2.0f}};
  std::unique_ptr<ai_goal> copy(goal->make_copy(robot->ai_ifc()));
  for (const auto& [name, value] : want)
  {
    float got = -100.0f;
    EXPECT_TRUE(goal->get_num(pstring(name.c_str()), got)) << name;
    EXPECT_FLOAT_EQ(got, value) << name;
    EXPECT_TRUE(copy->get_num(pstring(name.c_str()), got)) << name;
    EXPECT_FLOAT_EQ(got, name == "PRIORITY_MOD" ? 1.0f : value) << name << " in the copy";
  }
  EXPECT_TRUE(goal->set_num(pstring("NUM_GUN_SHOTS"), -3.9f));
  EXPECT_EQ(goal->gun_shots, -3) << "truncated toward zero";
  float unused = 0.0f;
  EXPECT_FALSE(goal->set_num(pstring("WOBBLE"), 1.0f));
  EXPECT_FALSE(goal->get_num(pstring("WOBBLE"), unused));
}

TEST_F(slayer_goal, the_attacks_follow_their_chances_in_order)
{
  // Chances 0.25, 0.175, 0.25, 0.1, 0.35 sum to 1.125; a draw r = 1.125 u lands in the first
  // running total at least r.
  struct draw_case
  {
    int raw;
    slayer::eSlayerAttack want;
  };
  const draw_case cases[] = {
      {0, slayer::flamer},          {7281, slayer::flamer},      {7400, slayer::gun_attack},
      {12400, slayer::grenade},     {19700, slayer::taser},      {23000, slayer::melee},
      {32767, slayer::melee},
  };
  for (const draw_case& c : cases)
  {
    enemy_random::queue({c.raw});
    EXPECT_EQ(goal->request_attack(), c.want) << c.raw;
  }
  goal->gun_chance = -1.0f;
  enemy_random::queue({12000});
  EXPECT_EQ(goal->request_attack(), slayer::grenade) << "a chance of 0 or less is left out";
  for (int k = 0; k < slayer::num_attacks; ++k)
    set_chance(static_cast<slayer::eSlayerAttack>(k), 0.0f);
  EXPECT_EQ(goal->request_attack(), slayer::no_attack);
  EXPECT_EQ(enemy_random::queued(), 0) << "no draw without a chance";
}

TEST_F(slayer_goal, each_attack_waits_for_its_weapons_and_range_and_angle_window)
{
  arm_everything();
  hero_at({0.0f, 0.0f, 4.0f});
  frames(1, frame);
  ASSERT_TRUE(fighting());
  struct window_case
  {
    const char* what;
    slayer::eSlayerAttack attack;
    vector3d hero;
    bool want;
  };
  const window_case cases[] = {
      {"flamer within 0.75 of its range", slayer::flamer, {0.0f, 0.0f, 4.4f}, true},
      {"flamer beyond it", slayer::flamer, {0.0f, 0.0f, 4.6f}, false},
      {"flamer at 80 degrees", slayer::flamer, {3.9f, 0.0f, 0.7f}, false},
      {"gun up to 1.25 of its range", slayer::gun_attack, {0.0f, 0.0f, 24.0f}, true},
      {"gun inside 0.9 of its minimum", slayer::gun_attack, {0.0f, 0.0f, 1.7f}, false},
      {"grenade at 55 degrees", slayer::grenade, {4.1f, 0.0f, 2.9f}, true},
      {"grenade at 65 degrees", slayer::grenade, {4.5f, 0.0f, 2.1f}, false},
      {"taser at 40 degrees", slayer::taser, {3.2f, 0.0f, 3.8f}, true},
      {"taser at 50 degrees", slayer::taser, {3.8f, 0.0f, 3.2f}, false},
      {"punch within 1.875", slayer::melee, {0.0f, 0.0f, 1.8f}, true},
      {"punch beyond it", slayer::melee, {0.0f, 0.0f, 2.0f}, false},
      {"no attack", slayer::no_attack, {0.0f, 0.0f, 1.8f}, false},
  };
  for (const window_case& c : cases)
  {
    place(the_hero, c.hero);
    goal->relation.target = the_hero;
    goal->relation.valid = 0;
    EXPECT_EQ(goal->can_execute_attack(c.attack), c.want) << c.what;
  }
  place(the_hero, {0.0f, 0.0f, 4.0f});
  goal->relation.valid = 0;
  goal->right_flamer = nullptr;
  EXPECT_FALSE(goal->can_execute_attack(slayer::flamer)) << "a flamer missing";
  EXPECT_FLOAT_EQ(goal->get_desired_attack_range(slayer::gun_attack), 11.0f) << "a mid-range gun's middle";
  EXPECT_FLOAT_EQ(goal->get_max_attack_range(slayer::melee), 1.5f);
}

TEST_F(slayer_goal, a_request_whose_window_never_opens_is_given_up_after_its_time)
{
  arm_everything();
  hero_at({0.0f, 0.0f, 24.0f});
  only(slayer::melee);
  robot->ai_ifc()->set_flag(ai_interface::flag_reached_dest, false);
  frames(1, frame);
  ASSERT_TRUE(fighting());
  EXPECT_EQ(goal->requested_attack, slayer::melee);
  EXPECT_NEAR(goal->attack_request_timer, 5.0f - frame, 1e-4f);
  only(slayer::gun_attack);
  for (int i = 0; i < 148 && goal->requested_attack == slayer::melee; ++i)
  {
    place(robot, {0.0f, 0.0f, 0.0f});
    frames(1, frame);
  }
  EXPECT_EQ(goal->requested_attack, slayer::melee) << "still waiting within the 5 s";
  for (int i = 0; i < 5 && goal->last_attack != slayer::gun_attack; ++i)
  {
    place(robot, {0.0f, 0.0f, 0.0f});
    frames(1, frame);
  }
  EXPECT_EQ(goal->last_attack, slayer::gun_attack) << "redrawn after 5 s and within the gun's window";
}

TEST_F(slayer_goal, the_gun_attack_fires_both_guns_the_same_drawn_shots_and_reloads)
{
  arm_everything();
  give_aimers();
  only(slayer::gun_attack);
  goal->accuracy = 1.0f;
  hero_at({0.0f, 0.0f, 8.0f});
  // Request draw, reload draw (4 + 1 x (2u - 1)), shot draw (5 + 4 x (2u - 1)).
  enemy_random::queue({0, 32767, 32767});
  // Enough hit points to take both volleys.
  the_hero->damage_ifc()->set_max_hit_points(1000);
  the_hero->damage_ifc()->set_hit_points(1000);
  frames(1, frame);
  ASSERT_TRUE(fighting());
  ASSERT_EQ(goal->last_attack, slayer::gun_attack);
  ASSERT_EQ(running<fire_gun_ai_action>(), 2);
  EXPECT_NEAR(goal->reload_timer, 5.0f, 1e-4f);
  EXPECT_EQ(goal->get_state(), slayer::gun_attack + 1);
  for (int i = 0; i < 300 && running<fire_gun_ai_action>() > 0; ++i)
    frames(1, frame);
  EXPECT_EQ(goal->left_gun->shots_fired, 9) << "5 + 4 shots";
  EXPECT_EQ(goal->right_gun->shots_fired, 9) << "the same draw for both";
}

TEST_F(slayer_goal, a_flame_attack_plants_the_robot_and_freezes_its_aim_until_both_flames_end)
{
  arm_everything();
  give_aimers();
  only(slayer::flamer);
  goal->flamer_damage = 9;
  hero_at({0.0f, 0.0f, 3.0f});
  frames(1, frame);
  ASSERT_EQ(goal->last_attack, slayer::flamer);
  EXPECT_EQ(running<fire_gun_ai_action>(), 2);
  EXPECT_EQ(goal->left_flamer->damage, 9);
  EXPECT_EQ(goal->right_flamer->damage, 9);
  EXPECT_EQ(goal->left_gun->damage, 10) << "a damage of -1 keeps the weapon's own";
  EXPECT_TRUE(goal->flags & slayer::planted);
  const vector3d frozen = right->get_target();
  place(the_hero, {2.0f, 0.0f, 3.0f});
  frames(5, frame);
  EXPECT_TRUE(goal->flags & slayer::planted);
  EXPECT_FLOAT_EQ(right->get_target().x, frozen.x) << "the aim holds while planted";
  frames(40, frame);
  EXPECT_EQ(running<fire_gun_ai_action>(), 0) << "0.85 s of flame";
  EXPECT_FALSE(goal->flags & slayer::planted);
  EXPECT_NEAR(right->get_target().x, 2.0f, 1.0f) << "aiming again";
}

TEST_F(slayer_goal, the_aimers_follow_the_threat_with_the_aim_error_of_the_accuracy)
{
  give_aimers();
  for (int k = 0; k < slayer::num_attacks; ++k)
    set_chance(static_cast<slayer::eSlayerAttack>(k), 0.0f);
  hero_at({0.0f, 0.0f, 6.0f});
  goal->accuracy = 0.5f;
  // Three signed draws: +1, -1, 0, each times 3 x (1 - 0.5).
  enemy_random::queue({32767, 0, 16384});
  frames(1, frame);
  ASSERT_TRUE(fighting());
  EXPECT_TRUE(left->is_active() && right->is_active());
  const vector3d at = the_hero->get_abs_position();
  for (const ai_auto_aim* a : {right, left})
  {
    EXPECT_NEAR(a->get_target().x, at.x + 1.5f, 1e-3f);
    EXPECT_NEAR(a->get_target().y, at.y - 1.5f, 1e-3f);
    EXPECT_NEAR(a->get_target().z, at.z, 1e-3f);
  }
  EXPECT_NEAR(goal->aim_jitter_timer, 0.35f, 1e-4f) << "0.1 + 0.5 x accuracy";

  goal->accuracy = 1.0f;
  frames(1, frame);
  EXPECT_EQ(goal->aim_offset.x, 0.0f) << "exact aim";
  EXPECT_NEAR(right->get_target().x, the_hero->get_abs_position().x, 1e-3f);

  robot->ai_ifc()->enemy_mask = 0;
  robot->ai_ifc()->set_current_threat(nullptr);
  frames(1, frame);
  EXPECT_FALSE(fighting());
  EXPECT_FALSE(left->is_active() || right->is_active()) << "switched off out of service";
}

TEST_F(slayer_goal, a_missing_aimer_or_weapon_only_disables_what_uses_it)
{
  // No aimers, no weapons: only the punch and the unarmed ranges.
  only(slayer::gun_attack);
  hero_at({0.0f, 0.0f, 3.0f});
  frames(3, frame);
  ASSERT_TRUE(fighting());
  EXPECT_EQ(goal->last_attack, slayer::no_attack) << "no guns, no gun attack";
  EXPECT_FLOAT_EQ(goal->get_max_attack_range(slayer::gun_attack), 10.0f) << "seen";
  EXPECT_FLOAT_EQ(goal->get_desired_attack_range(slayer::gun_attack), 6.0f);
  EXPECT_EQ(goal->left_arm_aimer, nullptr);
}

TEST_F(slayer_goal, the_punch_deals_the_melee_damage_when_tuned_and_its_animation_damage_otherwise)
{
  struct punch_case
  {
    int melee_damage;
    int want_taken;
  };
  for (const punch_case c : {punch_case{-1, 12}, punch_case{25, 25}, punch_case{0, 0}})
  {
    goal->melee_damage = c.melee_damage;
    only(slayer::melee);
    if (!the_hero)
      hero_at({0.0f, 0.0f, 1.2f});
    the_hero->damage_ifc()->set_hit_points(100);
    goal->reload_timer = 0.0f;
    frames(1, frame);
    ASSERT_EQ(running<attack_ai_action>(), 1) << c.melee_damage;
    EXPECT_EQ(robot->ai_ifc()->get_attack_target(), the_hero);
    frames(20, frame);
    EXPECT_EQ(100 - static_cast<int>(the_hero->get_hit_points()), c.want_taken) << c.melee_damage;
  }
}

TEST_F(slayer_goal, without_an_attack_it_backs_off_a_close_threat)
{
  for (int k = 0; k < slayer::num_attacks; ++k)
    set_chance(static_cast<slayer::eSlayerAttack>(k), 0.0f);
  hero_at({0.0f, 0.0f, 1.5f});
  robot->ai_ifc()->set_flag(ai_interface::flag_reached_dest, true);
  frames(1, frame);
  ASSERT_TRUE(fighting());
  EXPECT_TRUE(robot->ai_ifc()->is_jockeying()) << "too close: steps back";
  frames(40, frame);
  EXPECT_GT(the_hero->get_abs_position().z - robot->get_abs_position().z, 3.0f) << "backed off";
}

TEST_F(slayer_goal, it_closes_to_the_range_its_chosen_weapon_likes)
{
  arm_everything();
  only(slayer::gun_attack);
  hero_at({0.0f, 0.0f, 40.0f});
  frames(1, frame);
  ASSERT_TRUE(fighting());
  ASSERT_EQ(goal->requested_attack, slayer::gun_attack);
  const float start = the_hero->get_abs_position().z - robot->get_abs_position().z;
  frames(60, frame);
  EXPECT_LT(the_hero->get_abs_position().z - robot->get_abs_position().z, start - 2.0f)
      << "beyond 0.9 of the gun's range it walks in";
}
