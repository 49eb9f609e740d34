#include "items/item.h"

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
