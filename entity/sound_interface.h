#pragma once

#include "entity/generic_interface.h"

// The sound component; so far it has no sounds.
class sound_interface : public entity_interface
{
public:
  explicit sound_interface(entity* owner) : entity_interface(owner) {}

  virtual void frame_advance(float) {}

  int index = -1;
};
