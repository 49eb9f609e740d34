#pragma once

#include "core/pstring.h"
#include "core/vector.h"
#include "entity/generic_interface.h"

#include <cstdint>

class chunk_file;

// The kinds of hit.
enum eDamageType : int32_t
{
  DAMAGE_PLAIN = 1,
  DAMAGE_DIRECTED = 2,
  DAMAGE_MELEE = 3,
  DAMAGE_NONBLOCKING_MELEE = 4,
  DAMAGE_GUN = 5,
  DAMAGE_BLAST = 6,     // blasts and radius damage
  DAMAGE_EXPLOSIVE = 7, // accepted with an amount of 0
  DAMAGE_KNOCKDOWN = 8,
};

// The damage component; so far its hit points and the hits that take them.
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

  // One hit; the amount taken, 0 when it was ignored (no hit points left, nothing to
  // take, an invulnerable owner). Hit points never go below 0.
  int apply_damage(entity* attacker, int amount, eDamageType type, const vector3d& point, const vector3d& direction,
                   int tag, const pstring& name, const vector3d& second);

  int32_t hit_points = 1000;
  int32_t full_hit_points = 1000;
};
