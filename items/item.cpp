#include "items/item.h"

#include "core/signal.h"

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

entity* item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new item(new_id, flavor, new_flags);
  copy->copy_instance_data(*this);
  copy->item_flags = item_flags;
  copy->linked_item = linked_item;
  return copy;
}

entity* handheld_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new handheld_item(new_id, flavor, new_flags);
  copy->copy_instance_data(*this);
  copy->item_flags = item_flags;
  copy->linked_item = linked_item;
  copy->handheld_flags = handheld_flags;
  return copy;
}
