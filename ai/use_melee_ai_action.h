#pragma once

#include "ai/anim_ai_action.h"

enum eDamageType : int32_t;
class melee_item;

// A melee weapon's swing: an attack whose animation, start sound, reach and damage type come
// from the weapon.
class use_melee_ai_action : public pooled_ai_action<use_melee_ai_action, attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Picks the first of "USE_" + name + hand suffix, "USE_" + name and "USE_MELEE_ITEM" that
  // the table holds, else "PUNCH" ("USE_" + name without a table); the reach and the damage
  // modifier are the weapon's.
  void setup(melee_item* item, int slot, eDamageType type);

  melee_item* weapon = nullptr;
};
