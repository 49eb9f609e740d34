#pragma once

#include "entity/generic_interface.h"

#include <cstdint>

// The damage component; so far only its hit points.
class damage_interface : public entity_interface
{
public:
  explicit damage_interface(entity* owner) : entity_interface(owner) {}

  virtual void frame_advance(float) {}

  int32_t hit_points = 0;
  int32_t full_hit_points = 0;
};
