/*
 * Gives items their signals, copies, stacking rules, level script and pickup by heroes. Signal ids
 * continue after the entity's, and registration and name lookup both index one name table. Each
 * make_instance builds its own type and shares a helper for the common item data. Pickup runs from
 * check_for_pickup, which counts down a delay and then offers the item to a hero in reach.
 */
#include "items/item.h"

#include "core/signal.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

// Must stay in the order of item_signal: USE is 39, and with the entity's signals ending at 37 it
// reads entry 1.
const char* const item::item_signal_names[num_item_signals] = {
    "item::PICKUP", "item::USE", "item::SCHWING", "item::DETONATE", "item::ARMED",
};

void item::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_item_signals; ++i)
    signal_manager::instance->insert(stringx(item_signal_names[i]), static_cast<unsigned short>(num_entity_signals + i));
}

void item::construct_signal_list() { make_signal_list(num_entity_signals + num_item_signals); }

const char* item::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  return id < num_entity_signals + num_item_signals ? item_signal_names[id - num_entity_signals] : "";
}

namespace
{
// Does not set picked_up, pickup_delay or callbacks_done itself.
void copy_item_data(item& copy, const item& from)
{
  copy.copy_instance_data(from);
  copy.item_flags = from.item_flags;
  copy.linked_item = from.linked_item;
  copy.usage_type = from.usage_type;
  copy.name = from.name;
  copy.set_count(from.get_number());
}
} // namespace

entity* item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new item(new_id, flavor, new_flags);
  copy_item_data(*copy, *this);
  return copy;
}

bool item::is_same_item(const item& other) const
{
  if (usage_type != other.usage_type)
    return false;
  switch (usage_type)
  {
  // Not a usage type: nothing says such items stack.
  case UNSET:
  case INVENTORY:
  case UTILITY:
  case PERMANENT:
    return false;
  case GUN:
  case THROWN:
    return name == other.name;
  default:
    return true;
  }
}

void item::apply_effects(entity*) { raise_signal(USE); }

void item::spawn_item_script()
{
  if (callbacks_done)
    return;
  // Set before the checks, so a missing script or function is not tried again.
  callbacks_done = true;
  if (!script::gso)
    return;
  // A name of "M4" looks for "m4_callbacks(item)".
  stringx full_name = name + "_callbacks(item)";
  full_name.to_lower();
  const int index = script::gso->find_func(full_name);
  if (index < 0 || !script::new_thread(index))
    return;
  script::push_arg(this);
  script::exec_thread(true);
}

bool item::check_for_pickup()
{
  // Before the first frame the world's frame time is not a time.
  if (g_world_ptr)
    pickup_delay = std::max(pickup_delay - std::max(g_world_ptr->get_frame_time(), 0.0f), 0.0f);
  // The exact test against zero works because the countdown is clamped to 0.
  if (count == 0 || pickup_delay != 0.0f || !g_world_ptr)
    return false;
  for (int i = 0; i < g_world_ptr->get_num_heroes(); ++i)
  {
    entity* hero = g_world_ptr->get_hero_ptr(i);
    // The first living hero in reach decides: if add_item refuses, no later hero is asked.
    if (hero && hero->is_alive() && (hero->get_abs_position() - get_abs_position()).length2() <= pickup_reach_sq)
      return hero->add_item(this);
  }
  return false;
}

entity* handheld_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new handheld_item(new_id, flavor, new_flags);
  copy_item_data(*copy, *this);
  copy->handheld_flags = handheld_flags;
  copy->item_id = item_id;
  copy->drawn_limb = drawn_limb;
  copy->holster_limb = holster_limb;
  copy->drawn_po = drawn_po;
  copy->holster_po = holster_po;
  copy->min_range = min_range;
  copy->max_range = max_range;
  copy->ai_flags = ai_flags;
  return copy;
}
