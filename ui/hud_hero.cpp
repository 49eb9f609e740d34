/*
 * Reads the HUD's figures through the entity's interfaces, testing each link for null before the
 * next. A component missing on the way gives the failure result, so callers can pass on what
 * hud_hero() returns without checking it.
 */
#include "ui/hud_hero.h"

#include "ai/ai_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/world_dynamics_system.h"

entity* hud_hero() { return g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr; }

bool hit_point_fraction(const entity* e, float* fraction)
{
  const damage_interface* d = e ? e->damage_ifc() : nullptr;
  if (!d || d->get_hit_points().maximum <= 0)
    return false;
  *fraction = static_cast<float>(d->get_hit_points().current) / static_cast<float>(d->get_hit_points().maximum);
  return true;
}

float webbing_fraction(const entity* hero)
{
  const ai_interface* ai = hero ? hero->ai_ifc() : nullptr;
  const auto* goal = ai ? dynamic_cast<const tarnokX_ai_goal*>(ai->get_goal(pstring("TARNOKX"))) : nullptr;
  // The negated test also turns away limits that are not numbers, so the divisor is positive. With
  // limits 10 and 50, webbing of 30 gives 0.5; webbing outside them gives a result outside 0 to 1.
  if (!goal || !(goal->max_webbing > goal->min_webbing))
    return 0.0f;
  return (goal->webbing - goal->min_webbing) / (goal->max_webbing - goal->min_webbing);
}

bool hero_height_range(const entity* hero, float* lowest, float* highest)
{
  const ai_interface* ai = hero ? hero->ai_ifc() : nullptr;
  const auto* loco = ai ? dynamic_cast<const ai_locomotion_tarnok*>(ai->get_locomotion()) : nullptr;
  if (!loco)
    return false;
  *lowest = loco->min_height;
  *highest = loco->max_height;
  return true;
}
