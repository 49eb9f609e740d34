#pragma once

#include "entity/entity.h"
#include "entity/cached_special_effect.h"

#include <cstdint>

class chunk_file;

// A prop the hero picks up, carries and throws (a crate, a barrel). Lying, its physics is
// off; carried, it follows the hand and keeps its world facing as the carrier turns;
// thrown, it flies and smashes on its first bounce or on the first living entity it
// touches other than its thrower.
class manip_obj : public entity
{
public:
  manip_obj(const entity_id& id, unsigned int flags);
  manip_obj(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~manip_obj() override;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void copy_instance_data(const manip_obj& from);
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  void frame_advance(float dt) override;

  // Places a carried object at its carrier's hand; the float is not used.
  void orient(float);
  // Hides the object, spawns its effect and deals its damage as asked. Once hidden, it
  // only forgets its thrower.
  void smash(entity* target, bool deal_damage, bool spawn_effect);
  bool is_stackable() const { return stackable; }

  // Set by the throw action; forgotten when that entity is gone.
  void set_thrower(entity* e);
  entity* get_thrower() const;
  void set_throw_origin(const vector3d& p)
  {
    throw_origin = p;
    has_origin = true;
  }

  const vector3d& get_facing() const { return facing; }
  bool keeps_facing() const { return keep_facing; }
  bool get_throw_spin() const { return throw_spin; }
  bool is_light() const { return light; }
  const vector3d& get_offset() const { return offset; }
  const vector3d& get_rotation() const { return rotation; }
  int32_t get_damage() const { return damage; }
  float get_damage_radius() const { return damage_radius; }
  const cached_special_effect& get_smash_effect() const { return smash_effect; }

private:
  void init();
  void read_section(chunk_file& f);
  entity* find_flight_hit();
  bool hostile_to_thrower(entity* candidate) const;
  int hurt(entity* e, int amount, int type);
  void maybe_slow_motion(float chance, float duration);

  vector3d facing{0.0f, 0.0f, 1.0f};
  vector3d last_carrier_facing{0.0f, 0.0f, 0.0f};
  bool keep_facing = true;
  bool throw_spin = true;
  bool light = true;
  bool stackable = false;
  vector3d offset{0.0f, 0.0f, 0.0f};
  vector3d rotation{0.0f, 0.0f, 0.0f};
  int32_t damage = 30;
  float damage_radius = -1.0f;
  cached_special_effect smash_effect;
  // By script handle, which dies with the entity.
  uint32_t thrower = 0;
  vector3d throw_origin{0.0f, 0.0f, 0.0f};
  bool has_origin = false;
};
