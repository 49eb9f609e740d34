/*
 * Places three active aimers on a swinging hero, runs the one frame that attaches the first web,
 * and checks that R_ARM and L_ARM go inactive while HEAD stays on; the web count is asserted
 * first, because without an attached web the rest would prove nothing.
 */
#include "hero_hall.h"

#include "ai/ai_auto_aim.h"

#include <gtest/gtest.h>

#include <memory>

TEST_F(hero_hall, a_web_swing_start_switches_the_arm_aimers_off_and_leaves_the_head)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
  goal->web_swing_cost = 2.0f;
  ai_auto_aim* right = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, pstring("R_ARM")));
  ai_auto_aim* left = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, pstring("L_ARM")));
  ai_auto_aim* head = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, pstring("HEAD")));
  for (ai_auto_aim* a : {right, left, head})
    a->set_active(true);
  hero->process_movement_swinging(1.0f / 60.0f);
  ASSERT_EQ(hero->swinger.web_count, 0) << "the web attached";
  EXPECT_FALSE(right->is_active());
  EXPECT_FALSE(left->is_active());
  EXPECT_TRUE(head->is_active());
}
