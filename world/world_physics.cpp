/*
 * Answers the physics code's questions about the level by passing them to the world, its terrain
 * or the entity asked about. The object keeps no copy of level state, so each answer reflects the
 * world at the time of the call. Queries that need the terrain fetch it anew and have a fixed
 * answer for a level without one. Two calls do more than look things up: get_capsule may place a
 * capsule before reading it, and apply_linear_joint acts on an entity.
 */
#include "world/world_physics.h"

#include "world/motion_object.h"

#include "entity/entity.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

namespace
{

// Null for an entity with no collision geometry or with another shape. The type test is what makes
// the static_cast valid.
collision_capsule* capsule_of(const entity& e)
{
  collision_geometry* g = e.get_colgeom();
  return g && g->get_type() == collision_geometry::CAPSULE ? static_cast<collision_capsule*>(g) : nullptr;
}
} // namespace

float world_physics::get_frame_time() const { return world.get_frame_time(); }

bool world_physics::is_hero(const entity& e) const { return world.is_hero(&e); }

float world_physics::get_visual_radius(const entity& e) const { return e.get_visual_radius(); }

vector3d world_physics::get_last_position(const entity& e) const { return e.get_last_position(); }

region_node* world_physics::find_sector_region(const vector3d& p) const
{
  const terrain* t = world.get_the_terrain();
  return t ? t->find_sector_node(p) : nullptr;
}

region_node* world_physics::get_primary_region(const entity& e) const { return e.get_primary_region(); }

float world_physics::get_elevation(const vector3d& p, vector3d& normal, region_node* start, entity** stood_on)
{
  terrain* t = world.get_the_terrain();
  if (!t)
  {
    // The caller still gets a usable normal, along Y, beside the no_ground height; stood_on is
    // left as it was.
    normal = YVEC;
    return no_ground;
  }
  return t->get_elevation(p, normal, start, nullptr, stood_on);
}

vector3d world_physics::get_elevation_adv(const vector3d& p, vector3d& normal, region_node* start,
                                          entity** stood_on)
{
  terrain* t = world.get_the_terrain();
  // Unlike get_elevation, this leaves the normal untouched when there is no terrain.
  if (!t)
    return {no_ground, no_ground, no_ground};
  return t->get_elevation_adv(p, normal, start, stood_on);
}

bool world_physics::in_world(const vector3d& centre, float radius, const vector3d& move, vector3d& normal,
                             vector3d& point)
{
  const terrain* t = world.get_the_terrain();
  // With no terrain there is no boundary to cross, so each move counts as inside, and normal and
  // point are not written.
  return !t || t->in_world(centre, radius, move, normal, point);
}

bool world_physics::find_intersection(const vector3d& from, const vector3d& to, region_node* start, unsigned int mask,
                                      segment_hit& hit)
{
  vector3d point, normal;
  region_node* hit_region = nullptr;
  entity* hit_entity = nullptr;
  // The leading :: picks the free function; without it the name would find this member. The
  // caller's hit is written only after a hit, and the region found is not passed on.
  if (!::find_intersection(from, to, start, mask, &point, &normal, &hit_region, &hit_entity))
    return false;
  hit.point = point;
  hit.normal = normal;
  hit.hit_entity = hit_entity;
  return true;
}

// A capsule not yet placed this frame is placed at its owner first.
bool world_physics::get_capsule(const entity& e, capsule_shape& out) const
{
  collision_capsule* c = capsule_of(e);
  if (!c)
    return false;
  // The world-space ends read below are current only after this step. It changes the geometry,
  // although the entity is taken as const.
  if (!c->is_transformed())
    c->xform(e.get_colgeom_root_po());
  out.a = c->get_world_base();
  out.b = c->get_world_end();
  out.r = c->get_core_radius();
  return true;
}

void world_physics::update_colgeom(entity& e, const po* placement) { e.update_colgeom(placement); }

float world_physics::get_core_radius(const entity& e) const
{
  const collision_geometry* g = e.get_colgeom();
  // An entity without collision geometry counts as a point, with radius 0.
  return g ? g->get_core_radius() : 0.0f;
}

float world_physics::distance_between_cores(const entity& a, const entity& b) const
{
  return collision_geometry::distance_between_cores(a.get_colgeom(), b.get_colgeom(), nullptr);
}

const std::vector<vector3d>& world_physics::get_hit_list() const { return hit_list; }

const std::vector<vector3d>& world_physics::get_normal_list2() const { return normal_list2; }

// The contact joint holds the entity on the contact plane and slows it by the friction given.
void world_physics::apply_linear_joint(entity& e, float f0, float f1, const vector3d& n0, const vector3d& n1,
                                       const vector3d& p0, const vector3d& p1, int kind, float stiffness, bool flag,
                                       float dt)
{
  // The joint lives for this one call: it is built, advanced once by dt and destroyed, so a
  // lasting contact has to be applied again each step.
  linear_joint joint(&e, f0, f1, n0, n1, p0, p1, kind, stiffness, flag);
  joint.frame_advance(dt);
}
