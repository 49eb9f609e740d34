#pragma once

#include "entity/generic_interface.h"

#include <cfloat>

// Makes an entity a box trigger; the box starts empty.
class box_trigger_interface : public entity_interface
{
public:
  explicit box_trigger_interface(entity* owner) : entity_interface(owner) {}

  void copy(const box_trigger_interface* from)
  {
    box_min = from->box_min;
    box_max = from->box_max;
  }

  vector3d box_min{FLT_MAX, FLT_MAX, FLT_MAX};
  vector3d box_max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};
