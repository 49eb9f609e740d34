#pragma once

#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/physics_world.h"
#include "geometry/region.h"

#include <map>
#include <memory>
#include <vector>

// A level with flat ground at height 0 everywhere above y = -100. Entities given a
// capsule stand upright on it: sphere A's bottom at the entity's origin.
class flat_world : public physics_world
{
public:
  struct capsule_size
  {
    float r;
    float length;
  };

  flat_world() { g_physics_world = this; }
  ~flat_world() override { g_physics_world = nullptr; }

  float get_frame_time() const override { return frame_time; }
  bool is_hero(const entity& e) const override { return &e == hero; }
  float get_visual_radius(const entity& e) const override;
  vector3d get_last_position(const entity& e) const override;

  region_node* find_sector_region(const vector3d& p) const override;
  region_node* get_primary_region(const entity& e) const override;
  float get_elevation(const vector3d& p, vector3d& normal, region_node*, entity** stood_on) override;
  vector3d get_elevation_adv(const vector3d& p, vector3d& normal, region_node*, entity** stood_on) override;
  bool in_world(const vector3d& centre, float radius, const vector3d& move, vector3d& normal,
                vector3d& point) override;
  bool find_intersection(const vector3d& from, const vector3d& to, region_node*, unsigned int mask,
                         segment_hit& hit) override;

  bool get_capsule(const entity& e, capsule_shape& out) const override;
  void update_colgeom(entity& e, const po* placement) override;
  float get_core_radius(const entity& e) const override;
  float distance_between_cores(const entity& a, const entity& b) const override;

  const std::vector<vector3d>& get_hit_list() const override { return hit_list; }
  const std::vector<vector3d>& get_normal_list2() const override { return normal_list2; }
  void apply_linear_joint(entity&, float, float, const vector3d&, const vector3d&, const vector3d&,
                          const vector3d&, int, float, bool, float) override
  {
    ++joints;
  }

  float frame_time = 1.0f / 60.0f;
  float ground = 0.0f;
  // Stood on and hit by casts; null for the level itself.
  entity* ground_entity = nullptr;
  entity* hero = nullptr;
  std::map<const entity*, float> visual_radius;
  std::map<const entity*, float> core_radius;
  std::vector<vector3d> hit_list;
  std::vector<vector3d> normal_list2;
  int joints = 0;
  int casts = 0;
  int sphere_tests = 0;
  // A wall that every sphere touches and every cast meets, facing +x.
  bool boxed_in = false;

  std::map<const entity*, capsule_size> capsules;

private:
  std::map<const entity*, vector3d> placed_at;
  mutable region the_region{stringx("FLAT")};
  mutable region_node the_node{&the_region};
};

// An entity with a physics component as an entity file's "physics:" section makes it.
std::unique_ptr<entity> make_physical_entity(const vector3d& position);

// Gives the entity an upright capsule of the radius and core length that collides with the level.
void give_capsule(flat_world& world, entity& e, float r, float length);

// One world frame as the level runs it: gravity, the entities' advance, standing, and
// the horizontal velocity the collision phase keeps.
void world_frame(flat_world& world, const std::vector<entity*>& entities, float dt);
