#pragma once

#include "core/vector.h"
#include "entity/generic_interface.h"

#include <cfloat>

// Makes an entity a box trigger: six faces relative to the owner, and bounds that start
// empty.
class box_trigger_interface : public entity_interface
{
public:
  explicit box_trigger_interface(entity* owner) : entity_interface(owner) {}

  virtual void copy(const box_trigger_interface* from)
  {
    for (int i = 0; i < 6; ++i)
      planes[i] = from->planes[i];
    box_min = from->box_min;
    box_max = from->box_max;
  }

  vector4d planes[6]{};
  vector3d box_min{FLT_MAX, FLT_MAX, FLT_MAX};
  vector3d box_max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};
