#include "game/game.h"
#include "entity/item.h"
#include "entity/item_hooks.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

// While a game runs, the world's frame offers its items to the heroes and the items reach
// the hero's goal; once it is gone neither is set.
TEST(item_hooks, a_game_runs_the_pickup_pass_and_lets_items_reach_the_hero_until_it_goes)
{
  {
    game the_game;
    EXPECT_EQ(g_world_hooks.check_item_pickups, &item::check_world_pickups);
    EXPECT_TRUE(g_item_hero_hooks.add_web_fluid && g_item_hero_hooks.start_nuke_web &&
                g_item_hero_hooks.start_strength);
  }
  EXPECT_EQ(g_world_hooks.check_item_pickups, nullptr);
  EXPECT_FALSE(g_item_hero_hooks.add_web_fluid || g_item_hero_hooks.start_nuke_web ||
               g_item_hero_hooks.start_strength);
}
