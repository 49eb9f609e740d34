/*
 * Finds the hero's goal by name and asks it through a side interface; a missing link on the way
 * gives false.
 */
#include "ai/swing_attack_face.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "entity/entity.h"

bool hero_swing_attack_running(const entity* e)
{
  static const pstring hero_goal("TARNOKX");
  if (!e || !e->is_hero() || !e->ai_ifc())
    return false;
  const auto* face = dynamic_cast<const swing_attack_face*>(e->ai_ifc()->get_goal(hero_goal));
  return face && face->swing_attack_running();
}
