/*
 * Checks a simple test goal that makes the boss thug perform its special attack every five seconds
 * at its current threat. The goal counts down attack_timer and then starts an action that plays
 * the animation, fires at its signal and holds one of the pistol's flags clear until it ends. The
 * tests follow this through the pistol's shot count and through used_count, which tells how many
 * such actions are alive.
 */
#include "enemies/machines/bossthug_test_ai_goal.h"

#include "items/gun.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// The boss thug with its special attack animation (a shot signal at 0.2 s), its test goal
// read from its block and, when asked, its pistol.
class bossthug_test_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("BOSS", {0.0f, 0.0f, -2.0f});
    animate(disc, boss, {{"IDLE", 1.0f}, {"CAP_YO_ASS", 0.5f, {}, {}, {0.2f}}});
    read_goals(boss, "bossthug_test:\nchunkend");
    goal = static_cast<bossthug_test_ai_goal*>(boss->ai_ifc()->get_goal(pstring("BOSSTHUG_TEST")));
  }
  // The pistol is handed out per test and not in SetUp, so that the attack can also be tried
  // without one.
  gun* give_pistol()
  {
    auto* g = new gun(entity_id("PISTOL"), ITEM, 0u);
    g->set_item_id(stringx("r_m9tactical"));
    // The flag is set beforehand so that its clearing during the attack, and its return
    // afterwards, can be seen.
    g->set_handheld_flag(0x4000, true);
    g->safety_on = false;
    boss->add_item(g);
    return g;
  }

  entity* boss = nullptr;
  bossthug_test_ai_goal* goal = nullptr;
};
} // namespace

TEST_F(bossthug_test_goal, attacks_five_seconds_after_taking_over_then_every_five_seconds)
{
  ASSERT_NE(goal, nullptr);
  gun* pistol = give_pistol();
  entity* h = hero({0.0f, 0.0f, 3.0f});
  boss->ai_ifc()->set_current_threat(h);
  run(1, frame);
  ASSERT_EQ(boss->ai_ifc()->get_current_goal(), goal);
  // With the frame before it this makes 148 frames, 4.93 s; the next four pass the 5 s mark.
  run(147, frame);
  EXPECT_EQ(pistol->shots_fired, 0) << "not before 5 s";
  EXPECT_EQ(bossthug_vorrindash_ai_action::used_count(), 0u);
  run(4, frame);
  EXPECT_EQ(bossthug_vorrindash_ai_action::used_count(), 1u) << "the attack started";
  EXPECT_FALSE(pistol->get_weapon_flags() & 0x4000) << "the pistol's flag held clear meanwhile";
  // 20 frames, 0.67 s, outlast the whole 0.5 s animation and with it the shot at 0.2 s.
  run(20, frame);
  EXPECT_EQ(pistol->shots_fired, 1) << "one shot, at the animation's signal";
  EXPECT_EQ(bossthug_vorrindash_ai_action::used_count(), 0u) << "finished with its animation";
  EXPECT_TRUE(pistol->get_weapon_flags() & 0x4000) << "and restored";
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  // The timer runs on while an attack plays, so 5 s more are enough for the second shot.
  run(150, frame);
  EXPECT_EQ(pistol->shots_fired, 2) << "the next attack 5 s after the first";
}

TEST_F(bossthug_test_goal, without_a_pistol_fires_nothing_and_without_a_threat_does_nothing)
{
  entity* h = hero({0.0f, 0.0f, 3.0f});
  boss->ai_ifc()->set_current_threat(h);
  run(1, frame);
  goal->attack_timer = 0.0f;
  run(30, frame);
  EXPECT_EQ(bossthug_vorrindash_ai_action::used_count(), 0u) << "the attack ran out with its animation";

  // This goal is never added to the brain, so nothing else advances it and its timer can be set
  // and stepped by hand.
  bossthug_test_ai_goal alone(boss->ai_ifc());
  EXPECT_FLOAT_EQ(alone.attack_timer, 5.0f);
  EXPECT_FLOAT_EQ(alone.calculate_priority(frame), 1.0f);
  // The blow kills the hero, and the frames after it let the brain drop him as a threat.
  h->damage_ifc()->apply_damage(boss, 1000, DAMAGE_MELEE, ZEROVEC, YVEC, 0, pstring(), ZEROVEC);
  run(2, frame);
  ASSERT_EQ(boss->ai_ifc()->get_current_threat().get_entity(), nullptr);
  alone.attack_timer = 0.0f;
  alone.frame_advance(frame);
  EXPECT_FALSE(alone.has_actions()) << "no threat, no attack";
}
