#pragma once

#include "items/item.h"
#include "core/vector.h"

// A hand-held gun; so far what a character's aim asks of it: where its muzzle is.
class gun : public handheld_item
{
public:
  gun(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : handheld_item(id, flavor, flags) {}

  bool is_a_gun() const override { return true; }
  // The gun's position plus the muzzle offset.
  vector3d calculate_fire_pos() const { return get_abs_position() + muzzle_offset; }

  vector3d muzzle_offset{0.0f, 0.0f, 0.0f};
};
