/*
 * Sets up a melee swing by picking an animation name, passing it to the base action and taking
 * reach and damage from the item.
 */
#include "ai/use_melee_ai_action.h"

#include "ai/gun_ai_actions.h"
#include "core/pstring.h"
#include "entity/animation_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/melee_item.h"

namespace
{
// A non-empty result means the name is held; the other outputs are dropped.
bool table_holds(animation_interface& table, const stringx& name)
{
  int value = 0;
  float a = 0.0f;
  float b = 0.0f;
  int bits = 0;
  return table.extract_random_anim_info_id_map_anim(pstring(name), &value, &a, &b, &bits).length() > 0;
}

stringx swing_name(const entity* e, const melee_item* item, const stringx& base)
{
  animation_interface* table = e ? e->animation_ifc() : nullptr;
  if (!table)
    return base;
  // Goes from the most particular name to the most general: an item named BAT tries USE_BAT with
  // its suffix, then USE_BAT.
  for (const stringx& name : {base + hand_suffix(item), base, stringx("USE_MELEE_ITEM")})
    if (table_holds(*table, name))
      return name;
  return stringx("PUNCH");
}
} // namespace

void use_melee_ai_action::setup(melee_item* item, int slot, eDamageType type)
{
  weapon = item;
  const stringx base = stringx("USE_") + (item ? item->name : stringx());
  anim_ai_action::setup(swing_name(get_my_entity(), item, base), slot, base, false, false, true, true, false, 1.0f);
  damage_type = type;
  reach = item ? item->ext_range : 0.0f;
  damage_mod = item ? item->damage_mod : 1.0f;
}
