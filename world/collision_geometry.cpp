/*
 * Clones a collision shape for a new owner, carrying over by hand what the constructors leave at
 * their defaults.
 */
#include "world/collision_geometry.h"

instance_bank<cg_mesh> cg_mesh_bank;

collision_geometry* collision_capsule::make_copy(entity* new_owner) const
{
  auto* copy = new collision_capsule(new_owner);
  copy->cap = cap;
  copy->set_allow_char_collisions(allow_char_collisions());
  copy->set_allow_ter_collisions(allow_ter_collisions());
  return copy;
}

collision_geometry* cg_mesh::make_copy(entity* new_owner) const
{
  // The constructor leaves the owner null and flags at ENTITY_COLLISION, so both are set
  // afterwards.
  auto* copy = new cg_mesh(path, 0);
  copy->set_owner(new_owner);
  copy->flags = flags;
  copy->set_allow_char_collisions(allow_char_collisions());
  copy->set_allow_ter_collisions(allow_ter_collisions());
  return copy;
}
