/*
 * Finds the hero's goal by name and asks it through a side interface; a missing link on the way
 * gives false.
 */
#include "ai/trail_attack_face.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "entity/entity.h"

bool hero_trail_attack_running(const entity* e)
{
  static const pstring trail_hero_goal("TARNOKX");
  if (!e || !e->is_hero() || !e->ai_ifc())
    return false;
  const auto* face = dynamic_cast<const trail_attack_face*>(e->ai_ifc()->get_goal(trail_hero_goal));
  return face && face->trail_attack_running();
}
