/*
 * Connects item pickups to the hero goal through g_item_hero_hooks. The three hooks find the goal
 * with item_taker_goal, change it, and return whether the hero took the effect. An entity that is
 * no hero, or has no brain or no such goal, gets false.
 */
#include "hero/hero_item_hooks.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/item_hooks.h"

namespace
{
// The hero goal of a hero's brain, or null.
tarnokX_ai_goal* item_taker_goal(entity& e)
{
  static const pstring hero_goal_type("TARNOKX");
  if (!e.is_hero() || !e.ai_ifc())
    return nullptr;
  return dynamic_cast<tarnokX_ai_goal*>(e.ai_ifc()->get_goal(hero_goal_type));
}

bool add_web_fluid(entity& hero, float amount)
{
  tarnokX_ai_goal* goal = item_taker_goal(hero);
  // A full store refuses the fluid: with webbing equal to max_webbing the answer is false and
  // inc_webbing is not called.
  if (!goal || goal->webbing >= goal->max_webbing)
    return false;
  goal->inc_webbing(amount);
  return true;
}

bool start_nuke_web(entity& hero)
{
  tarnokX_ai_goal* goal = item_taker_goal(hero);
  if (!goal)
    return false;
  // Set to the full duration, not added to, so a second pickup restarts the time instead of
  // stacking it.
  goal->nuke_web_timer = goal->nuke_web_duration;
  return true;
}

bool start_strength(entity& hero)
{
  tarnokX_ai_goal* goal = item_taker_goal(hero);
  if (!goal)
    return false;
  goal->strength_timer = goal->strength_duration;
  return true;
}
} // namespace

void install_hero_item_hooks() { g_item_hero_hooks = {add_web_fluid, start_nuke_web, start_strength}; }

void remove_hero_item_hooks() { g_item_hero_hooks = {}; }
