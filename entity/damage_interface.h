#pragma once

#include "entity/generic_interface.h"

#include <cstdint>

class chunk_file;

// The damage component; so far only its hit points.
class damage_interface : public entity_interface
{
public:
  explicit damage_interface(entity* owner) : entity_interface(owner) {}

  virtual void frame_advance(float) {}

  // Reads the "damage_interface:" section.
  void read_enx_data(chunk_file& f, stringx& label);
  // Takes over a template's settings.
  void copy(const damage_interface* from)
  {
    hit_points = from->hit_points;
    full_hit_points = from->full_hit_points;
  }

  int32_t hit_points = 0;
  int32_t full_hit_points = 0;
};
