#pragma once

#include "entity/item.h"

class chunk_file;

// A hand-held melee weapon (a bat, a pipe): how hard its swing hits and how far beyond both
// characters' radii the blow reaches. Its entity file's "melee_effects:" section carries
// both values with the weapon's placements and hints.
class melee_item : public handheld_item
{
public:
  melee_item(const entity_id& id, unsigned int flags);
  melee_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The entity body from the open file; the sections come with the extension file.
  melee_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  bool is_a_melee_item() const override { return true; }
  // "melee_effects:"; the rest is the item's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  using handheld_item::copy_instance_data;
  // The handheld part, then the damage modifier and the reach.
  virtual void copy_instance_data(const melee_item& source);
  void init_defaults() override;

  // Multiplies the damage a swing deals.
  float damage_mod = 1.0f;
  float ext_range = 0.0f;

private:
  void read_melee_effects(chunk_file& f);
  void read_damage_chunk(chunk_file& f);
};
