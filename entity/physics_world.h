#pragma once

#include "core/region_graph.h"
#include "core/transform.h"
#include "core/vector.h"

#include <vector>

class entity;

// End points and core radius of a collision capsule, in world space.
struct capsule_shape
{
  vector3d a{0.0f, 0.0f, 0.0f};
  vector3d b{0.0f, 0.0f, 0.0f};
  float r = 0.0f;
};

// Hit of a segment cast through the level.
struct segment_hit
{
  vector3d point{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
  entity* hit_entity = nullptr;
};

// The queries of the running level that physics needs: the terrain, segment
// casts, the entities' collision geometry and the contacts of the pair being
// resolved. The world provides it and sets g_physics_world while a level runs.
class physics_world
{
public:
  virtual ~physics_world() = default;

  // Length of the current world frame.
  virtual float get_frame_time() const = 0;

  // What the world knows of an entity: hero or not, region, size and last frame's position.
  virtual bool is_hero(const entity& e) const = 0;
  virtual float get_visual_radius(const entity& e) const = 0;
  virtual vector3d get_last_position(const entity& e) const = 0;

  // Region of the terrain sector holding the point; null outside the world.
  virtual region_node* find_sector_region(const vector3d& p) const = 0;
  virtual region_node* get_primary_region(const entity& e) const = 0;

  // Ground height below p (-10000 or lower when none), writing its normal and the entity stood on.
  virtual float get_elevation(const vector3d& p, vector3d& normal, region_node* start, entity** stood_on) = 0;
  // Ground point below p along the probe, writing its normal and the entity stood on.
  virtual vector3d get_elevation_adv(const vector3d& p, vector3d& normal, region_node* start, entity** stood_on) = 0;
  // True when the sphere that arrived at centre by moving by `move` is clear of the level;
  // else the contact normal and point.
  virtual bool in_world(const vector3d& centre, float radius, const vector3d& move, vector3d& normal,
                        vector3d& point) = 0;
  // Casts the segment; mask holds the world's query flags (0x1 the level, 0x2 colliding
  // entities, 0x4 beamable entities, ...); entities are searched from start on.
  virtual bool find_intersection(const vector3d& from, const vector3d& to, region_node* start, unsigned int mask,
                                 segment_hit& hit) = 0;

  // The entity's collision capsule at its current placement; false without one.
  virtual bool get_capsule(const entity& e, capsule_shape& out) const = 0;
  // Places the entity's collision geometry at the placement (null: its own).
  virtual void update_colgeom(entity& e, const po* placement) = 0;
  virtual float get_core_radius(const entity& e) const = 0;
  virtual float distance_between_cores(const entity& a, const entity& b) const = 0;

  // Contact points and normals of the pair being resolved.
  virtual const std::vector<vector3d>& get_hit_list() const = 0;
  virtual const std::vector<vector3d>& get_normal_list2() const = 0;

  // Builds a temporary joint for the entity, advances it once by dt and drops it.
  virtual void apply_linear_joint(entity& e, float f0, float f1, const vector3d& n0, const vector3d& n1,
                                  const vector3d& p0, const vector3d& p1, int kind, float stiffness,
                                  bool flag, float dt) = 0;
};

extern physics_world* g_physics_world;
