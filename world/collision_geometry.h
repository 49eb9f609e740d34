/*
 * Gives an entity its collision shape behind one base class, which holds the owner and two
 * permission switches, while the capsule or the mesh path sits in the derived class. Code holding
 * a base pointer can tell the shapes apart by get_type and must clone them through make_copy, as
 * copy construction and assignment are deleted.
 */
#pragma once

#include "core/stringx.h"
#include "core/vector.h"
#include "visual/instance_bank.h"

#include <cstdint>

class entity;

struct capsule
{
  vector3d base;
  vector3d end;
  float radius;
};

// The collision shape of an entity; so far only what entity files set on it.
class collision_geometry
{
public:
  enum kind_t : unsigned
  {
    CG_NONE = 0,
    CAPSULE = 1,
    MESH = 2
  };

  explicit collision_geometry(entity* owner) : owner(owner) {}
  virtual ~collision_geometry() = default;
  collision_geometry(const collision_geometry&) = delete;
  collision_geometry& operator=(const collision_geometry&) = delete;

  virtual unsigned get_type() const = 0;
  // A private copy of this geometry for another entity.
  virtual collision_geometry* make_copy(entity* new_owner) const = 0;

  entity* get_owner() const { return owner; }
  void set_owner(entity* e) { owner = e; }
  bool allow_char_collisions() const { return char_collisions; }
  void set_allow_char_collisions(bool on) { char_collisions = on; }
  bool allow_ter_collisions() const { return ter_collisions; }
  void set_allow_ter_collisions(bool on) { ter_collisions = on; }

private:
  // A plain back pointer that the destructor does not delete; in a cg_mesh it is null until
  // set_owner is called.
  entity* owner;
  bool char_collisions = true;
  bool ter_collisions = true;
};

class collision_capsule : public collision_geometry
{
public:
  explicit collision_capsule(entity* owner) : collision_geometry(owner) {}

  unsigned get_type() const override { return CAPSULE; }
  collision_geometry* make_copy(entity* new_owner) const override;

  const capsule& get_capsule() const { return cap; }
  void set_capsule(const capsule& c) { cap = c; }

private:
  // The radius is 0 until set_capsule runs, and collide_segment_capsule needs a distance strictly
  // below the radius, so it finds no hit on such a capsule.
  capsule cap{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};
};

// A collision mesh named by its ".colb" file.
class cg_mesh : public collision_geometry
{
public:
  static constexpr uint32_t ENTITY_COLLISION = 0x4;
  static constexpr uint32_t CAMERA_COLLISION = 0x8;

  cg_mesh(const stringx& path, unsigned) : collision_geometry(nullptr), path(path) {}

  unsigned get_type() const override { return MESH; }
  collision_geometry* make_copy(entity* new_owner) const override;

  const stringx& get_path() const { return path; }

  // A bit set: with CAMERA_COLLISION added it holds 0x4 | 0x8 = 0xC.
  uint32_t flags = ENTITY_COLLISION;

private:
  stringx path;
};

extern instance_bank<cg_mesh> cg_mesh_bank;
