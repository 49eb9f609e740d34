/*
 * Checks a boss goal that holds its ground, takes no damage, answers hits by throwing the current
 * threat, and draws the machete. A hit only sets the goal's hit flag; the next step of the goal
 * answers and clears it, so the tests strike first and then advance.
 */
#include "enemies/bosses/duskel_test_ai_goal.h"

#include "ai/ai_interface.h"
#include "enemies/bosses/duskel_ai_actions.h"
#include "entity/damage_interface.h"
#include "items/melee_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Duskel on his test goal read from its block, with a throw animation marked at 0.3 s, and
// the hero 1 m in front.
class duskel_test_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("DUSKEL", {0.0f, 0.5f, 0.0f});
    animate(disc, boss, {{"IDLE", 1.0f}, {"GRAPPLE_THROW", 0.5f, {}, {}, {0.3f}}});
    read_goals(boss, "duskel_test:\nchunkend");
    goal = static_cast<duskel_test_ai_goal*>(boss->ai_ifc()->get_goal(pstring("DUSKEL_TEST")));
    the_hero = hero({0.0f, 0.5f, 1.0f});
    world->set_hero(0, the_hero);
  }
  void strike(eDamageType type)
  {
    boss->damage_ifc()->apply_damage(the_hero, 30, type, the_hero->get_abs_position(), ZVEC, 0, pstring(), ZEROVEC);
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  duskel_test_ai_goal* goal = nullptr;
};
} // namespace

TEST_F(duskel_test_goal, takes_no_damage_stays_put_and_throws_each_attacker_once_per_throw)
{
  ASSERT_NE(goal, nullptr);
  boss->ai_ifc()->set_current_threat(the_hero);
  run(1, frame);
  ASSERT_EQ(boss->ai_ifc()->get_current_goal(), goal);
  const vector3d home = boss->get_abs_position();
  // Three hits of different kinds between two frames share one flag, so they are answered together
  // and cost none of the 100 hit points.
  for (eDamageType type : {DAMAGE_MELEE, DAMAGE_GUN, DAMAGE_BLAST})
    strike(type);
  EXPECT_EQ(boss->damage_ifc()->get_hit_points().current, 100);
  EXPECT_TRUE(goal->hit);
  run(1, frame);
  EXPECT_FALSE(goal->hit) << "answered by a throw";
  EXPECT_TRUE(the_hero->signal_raised(entity::PICKED_UP));
  run(30, frame);
  EXPECT_NEAR((boss->get_abs_position() - home).length(), 0.0f, 1e-4f);
  EXPECT_EQ(boss->damage_ifc()->get_hit_points().current, 100);
}

TEST_F(duskel_test_goal, a_hit_without_a_threat_is_let_go)
{
  // One frame runs first to bring the goal into play; the threat is taken away after it, so the
  // hit arrives with nobody to throw.
  run(1, frame);
  boss->ai_ifc()->set_current_threat(nullptr);
  the_hero->clear_signal_raised(entity::PICKED_UP);
  strike(DAMAGE_MELEE);
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->hit) << "dropped, not kept for a later threat";
  EXPECT_FALSE(the_hero->signal_raised(entity::PICKED_UP));
  EXPECT_EQ(boss->damage_ifc()->get_hit_points().current, 100);
}

TEST_F(duskel_test_goal, draws_the_machete_found_by_its_item_id)
{
  auto* machete = new melee_item(entity_id("MACHETE"), ITEM, 0u);
  // The goal finds the machete by this id, whose spelling with two t's must stay as it is.
  machete->set_item_id(stringx("r_machette"));
  boss->add_item(machete);
  ASSERT_FALSE(machete->is_drawn());
  // Thirty frames, one second in all, leave time for the draw to finish.
  run(30, frame);
  ASSERT_EQ(boss->ai_ifc()->get_current_goal(), goal);
  EXPECT_TRUE(machete->is_drawn());
}
