/*
 * Declares the adapter through which physics code sees the running level, so that it depends on
 * the physics_world interface and not on the world itself. A caller holds it as a physics_world,
 * and each override turns the call into one on the world, its terrain or an entity.
 */
#pragma once

#include "entity/physics_world.h"

// A forward declaration is enough here, since the class holds only a reference to the world.
class world_dynamics_system;

// What physics asks of the running level, answered from the world and its terrain.
// Without a terrain the level is empty: no sector, no ground, nothing in the way.
class world_physics : public physics_world
{
public:
  // Stores the reference and asks the world nothing yet, so it can be built before a terrain is
  // loaded.
  explicit world_physics(world_dynamics_system& w) : world(w) {}

  float get_frame_time() const override;
  bool is_hero(const entity& e) const override;
  float get_visual_radius(const entity& e) const override;
  vector3d get_last_position(const entity& e) const override;

  region_node* find_sector_region(const vector3d& p) const override;
  region_node* get_primary_region(const entity& e) const override;
  float get_elevation(const vector3d& p, vector3d& normal, region_node* start, entity** stood_on) override;
  vector3d get_elevation_adv(const vector3d& p, vector3d& normal, region_node* start, entity** stood_on) override;
  bool in_world(const vector3d& centre, float radius, const vector3d& move, vector3d& normal,
                vector3d& point) override;
  // The hit is filled in only when the answer is true.
  bool find_intersection(const vector3d& from, const vector3d& to, region_node* start, unsigned int mask,
                         segment_hit& hit) override;

  bool get_capsule(const entity& e, capsule_shape& out) const override;
  void update_colgeom(entity& e, const po* placement) override;
  float get_core_radius(const entity& e) const override;
  float distance_between_cores(const entity& a, const entity& b) const override;

  const std::vector<vector3d>& get_hit_list() const override;
  const std::vector<vector3d>& get_normal_list2() const override;
  void apply_linear_joint(entity& e, float f0, float f1, const vector3d& n0, const vector3d& n1, const vector3d& p0,
                          const vector3d& p1, int kind, float stiffness, bool flag, float dt) override;

private:
  // Not owned; the world has to outlive this object.
  world_dynamics_system& world;
};
