#pragma once

#include "items/item.h"

// A hand-held melee weapon: how far beyond both characters' radii its blow reaches.
class melee_item : public handheld_item
{
public:
  melee_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : handheld_item(id, flavor, flags) {}

  bool is_a_melee_item() const override { return true; }

  float ext_range = 0.0f;
};
