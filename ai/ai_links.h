#pragma once

#include "core/stringx.h"

#include <cstdint>

// The carry link of a brain: the brain that carries it and the one it carries, each held
// through its entity's script handle so that a destroyed one reads as none.
struct grapple_interface
{
  uint32_t owner = 0;
  uint32_t slave = 0;
  stringx name;
};

// The ride link of a brain: the brain that rides it (its driver) and the one it rides, held
// the same way.
struct vehicle_interface
{
  uint32_t driver = 0;
  uint32_t slave = 0;
  stringx name;
};
