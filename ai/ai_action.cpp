/*
 * Supplies what the pooled actions share: their ids, the way from an action through its goal to
 * the brain and entity, and the bulk calls over the pool registry. The list of pooled classes is
 * kept apart from that registry, and release_ai_caches does not empty it.
 */
#include "ai/ai_action.h"

#include "ai/activate_switch_ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "ai/use_melee_ai_action.h"
#include "ai/weapon_handling_ai_actions.h"

ai_action::ai_action(ai_goal* owner_in) : owner(owner_in), id(++action_id_counter) {}

ai_interface* ai_action::get_ai_interface() const { return owner ? owner->get_owner() : nullptr; }

entity* ai_action::get_my_entity() const { return owner ? owner->get_my_entity() : nullptr; }

void ai_action::reserve_ai_caches()
{
  anim_ai_action::reserve(5);
  attack_ai_action::reserve(5);
  use_melee_ai_action::reserve(2);
  fire_gun_ai_action::reserve(6);
  reload_gun_ai_action::reserve(2);
  cock_gun_ai_action::reserve(2);
  draw_item_ai_action::reserve(3);
  holster_item_ai_action::reserve(3);
  throw_grenade_ai_action::reserve(2);
  fire_rocket_ai_action::reserve(2);
  activate_switch_ai_action::reserve(2);
}

void ai_action::release_ai_caches() { ai_pool::release_all(ai_caches); }

std::size_t ai_action::in_use_count() { return ai_pool::used_count(ai_caches); }

namespace
{
std::vector<const std::type_info*>& pooled_class_list()
{
  // Built on the first call, so a class can be listed during static initialisation, whatever order
  // the source files start in.
  static std::vector<const std::type_info*> classes;
  return classes;
}
} // namespace

const std::vector<const std::type_info*>& ai_action::pooled_classes() { return pooled_class_list(); }

// Adds a type once. The result is true whether the type was new or already listed.
bool ai_action::list_pooled_class(const std::type_info& type)
{
  std::vector<const std::type_info*>& classes = pooled_class_list();
  for (const std::type_info* t : classes)
    if (*t == type)
      return true;
  classes.push_back(&type);
  return true;
}
