#pragma once

#include "entity/conglomerate.h"

#include <cstdint>

class chunk_file;

// A mounted gun emplacement: a conglomerate that carries the damage its fire does to living
// targets and to machines, from its "turret_info:" section, for its behaviours to read.
class turret : public conglomerate
{
public:
  turret(const entity_id& id, unsigned int flags);
  // The conglomerate body from the open file; "turret_info:" comes with the extension file.
  turret(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  bool is_a_turret() const override { return true; }
  // "turret_info:"; the rest is the conglomerate's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  using conglomerate::copy_instance_data;
  // The conglomerate's copy (members cloned), then both damages.
  void copy_instance_data(const turret& source);
  // The "damage:" sub-section; later words override earlier ones.
  void read_damage_chunk(chunk_file& f);

  int32_t bio_damage = 0;
  int32_t mechanical_damage = 0;
};
