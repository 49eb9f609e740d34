/*
 * Takes AI actions from their per-class pools, gives them back, and checks the counts of free and
 * used actions after each move. The pools are shared by all brains instead of belonging to one:
 * the first brain fills the common ones and the end of the last brain empties them. That is why a
 * test makes its goal driver's character before it reads the pools it expects to be filled.
 */
#include "ai_fixture.h"

#include "ai/activate_switch_ai_action.h"
#include "ai/anim_ai_action.h"
#include "ai/block_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "ai/use_melee_ai_action.h"
#include "ai/weapon_handling_ai_actions.h"
#include "support/goal_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class ai_action_pools : public ai_fixture
{
};
} // namespace

TEST_F(ai_action_pools, an_acquire_reuses_the_last_released_action_with_its_id_and_makes_new_ones_with_new_ids)
{
  EXPECT_EQ(counted_action::free_count() + counted_action::used_count(), 0u) << "not set up before any brain";
  goal_driver g(character("A"));
  // Read after the driver's character exists, because its brain has already set up the common
  // pools; only the increase of two is checked.
  const std::size_t lists = ai_action::registered_lists();
  counted_action* a = g.take<counted_action>();
  EXPECT_EQ(ai_action::registered_lists(), lists + 2) << "its first acquire sets the pool up";
  counted_action* b = g.take<counted_action>();
  EXPECT_NE(a, b) << "a second one before any release is made anew";
  EXPECT_EQ(b->get_id(), a->get_id() + 1) << "ids count the actions made";
  EXPECT_EQ(counted_action::used_count(), 2u);
  // The order of release matters: b goes back last, so the next takes must give b and then a. That
  // empties the free list, and the third take has to make d.
  a->release();
  b->release();
  EXPECT_EQ(counted_action::free_count(), 2u);
  counted_action* c = g.take<counted_action>();
  EXPECT_EQ(c, b) << "the most recently released comes first";
  EXPECT_EQ(c->get_id(), b->get_id()) << "reuse keeps the id";
  EXPECT_EQ(g.take<counted_action>(), a);
  counted_action* d = g.take<counted_action>();
  EXPECT_EQ(d->get_id(), b->get_id() + 1) << "the counter moves only when one is made";
  EXPECT_EQ(ai_action::registered_lists(), lists + 2);

  // Before this b, a and d are in use. The first release makes that 1 free and 2 used; the second
  // must only report, or d would stand in the free list twice and be handed out to two users.
  const std::string out = reports_of([&] {
    d->release();
    d->release();
  });
  EXPECT_NE(out.find("Tried to release an unused ai_action"), std::string::npos) << out;
  EXPECT_EQ(counted_action::free_count(), 1u) << "the second release changes nothing";
  EXPECT_EQ(counted_action::used_count(), 2u);
}

TEST_F(ai_action_pools, the_first_brain_reserves_the_common_pools_and_each_class_keeps_its_own)
{
  goal_driver g(character("A"));
  EXPECT_EQ(anim_ai_action::free_count(), 5u);
  EXPECT_EQ(attack_ai_action::free_count(), 5u);
  EXPECT_EQ(activate_switch_ai_action::free_count(), 2u);
  EXPECT_EQ(fire_gun_ai_action::free_count(), 6u);
  EXPECT_EQ(reload_gun_ai_action::free_count(), 2u);
  EXPECT_EQ(cock_gun_ai_action::free_count(), 2u);
  EXPECT_EQ(draw_item_ai_action::free_count(), 3u);
  EXPECT_EQ(holster_item_ai_action::free_count(), 3u);
  EXPECT_EQ(use_melee_ai_action::free_count(), 2u);
  EXPECT_EQ(throw_grenade_ai_action::free_count(), 2u);
  EXPECT_EQ(fire_rocket_ai_action::free_count(), 2u);
  // Counts cannot be negative, so a sum of zero shows that each of the six pools is empty.
  EXPECT_EQ(search_ai_action::free_count() + script_ai_action::free_count() + block_ai_action::free_count() +
                fire_gun_sequence_ai_action::free_count() + use_weapon_and_animation_ai_action::free_count() +
                fire_rocket_spread_ai_action::free_count(),
            0u)
      << "made on demand";
  ai_action::reserve_ai_caches();
  EXPECT_EQ(anim_ai_action::free_count(), 5u) << "a second reserve does not double them";

  // Seven takes outrun the five reserved, so two are made anew. The reserve after their release
  // must neither add five more nor cut the pool back to five.
  std::vector<anim_ai_action*> taken;
  for (int i = 0; i < 7; ++i)
    taken.push_back(g.take<anim_ai_action>());
  for (anim_ai_action* a : taken)
    a->release();
  ai_action::reserve_ai_caches();
  EXPECT_EQ(anim_ai_action::free_count(), 7u) << "a grown pool keeps its size";

  attack_ai_action* blow = g.take<attack_ai_action>();
  EXPECT_EQ(anim_ai_action::free_count(), 7u) << "an attack comes from its own pool";
  EXPECT_EQ(attack_ai_action::used_count(), 1u);
  blow->release();
  EXPECT_EQ(anim_ai_action::free_count(), 7u) << "and goes back to it";
  EXPECT_EQ(attack_ai_action::free_count(), 5u);
}

TEST_F(ai_action_pools, the_caches_are_refused_while_a_brain_lives_and_freed_with_the_last_then_made_afresh)
{
  entity* a = character("A");
  goal_driver g(a);
  // Left in use on purpose, so that the refused release and the end of the last brain both meet a
  // used action. The pointer is dead once the brain is destroyed.
  counted_action* kept = g.take<counted_action>();
  EXPECT_NE(kept, nullptr);
  const std::string out = reports_of([] { ai_action::release_ai_caches(); });
  EXPECT_NE(out.find("Tried to release AI caches when there are AI's still about!"), std::string::npos) << out;
  EXPECT_EQ(anim_ai_action::free_count(), 5u) << "nothing is freed";
  EXPECT_EQ(counted_action::used_count(), 1u);

  a->destroy_ai_ifc();
  EXPECT_EQ(ai_action::registered_lists(), 0u) << "the last brain empties every pool, used actions too";
  EXPECT_EQ(counted_action::used_count(), 0u);
  EXPECT_EQ(anim_ai_action::free_count(), 0u);

  goal_driver again(character("B"));
  EXPECT_EQ(anim_ai_action::free_count(), 5u) << "the next level's first brain fills them afresh";
  // This class is not among those the first brain reserves, so it stays empty until someone
  // acquires one.
  EXPECT_EQ(counted_action::free_count() + counted_action::used_count(), 0u);
}
