#pragma once

#include "entity/generic_interface.h"

// The animation table component; so far it only exists.
class animation_interface : public entity_interface
{
public:
  explicit animation_interface(entity* owner) : entity_interface(owner) {}
};

// The skeleton component; it answers no named value.
class skeleton_interface : public entity_interface
{
public:
  explicit skeleton_interface(entity* owner) : entity_interface(owner) {}
};
