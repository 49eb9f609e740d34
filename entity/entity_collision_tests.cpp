/*
 * Finds whether a segment or a sphere meets an entity, and lends such answers to the geometry code
 * through its table of hooks. A segment test first picks its path by shape: a mesh is tried in the
 * entity's frame, another shape in place, and an entity without geometry as a plain sphere. The
 * reach from reach_of bounds these paths and rejects distant pairs before the costly test. The
 * small functions at the top exist to be stored in the hooks by fill_geometry_hooks.
 */
#include "entity/entity_collision_tests.h"

#include "core/error.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"
#include "geometry/geometry_hooks.h"

#include <algorithm>

namespace
{
float reach_of(const entity* e, float min_radius)
{
  const collision_geometry* g = e->get_colgeom();
  return std::max({g ? g->get_radius() : 0.0f, e->get_radius(), min_radius});
}

const vector3d& owner_position(const entity& e) { return e.get_abs_position(); }

float owner_radius(const entity& e) { return e.get_radius(); }

vector3d owner_velocity(const entity& e)
{
  vector3d v = ZEROVEC;
  e.get_velocity(&v);
  return v;
}

bool box_x_extent(const entity& e, float& lo, float& hi)
{
  const entity::bounding_box* b = e.get_bounding_box();
  if (!b)
    return false;
  lo = b->vmin.x;
  hi = b->vmax.x;
  return true;
}

bool segment_hits(const vector3d& a, const vector3d& b, const entity& e, vector3d& hit, vector3d& normal)
{
  return collide_segment_entity(a, b, &e, &hit, &normal, 0.0f, true);
}

// The comparisons are strict, so a point exactly on an edge of the box is outside, and height is
// not looked at.
bool walkable_box_under(const entity& e, const vector3d& p)
{
  const entity::bounding_box* b = e.get_bounding_box();
  return e.is_walkable() && e.get_colgeom() && e.are_collisions_active() && b && p.x > b->vmin.x &&
         p.x < b->vmax.x && p.z > b->vmin.z && p.z < b->vmax.z;
}

bool probed_solid(const entity& e)
{
  return e.get_colgeom() && e.get_colgeom()->get_type() != collision_geometry::CAPSULE && e.are_collisions_active();
}

// Mass is volume times density, so 2 at density 500 gives 1000. The radius is set even when the
// entity has no physics to take the mass.
void take_body_estimate(entity& e, float volume, float density, float radius)
{
  if (volume == 0.0f)
    error("No mass in collision geometry of file " + e.get_filename());
  if (physical_interface* phys = e.physical_ifc())
  {
    phys->set_mass(volume * density);
    phys->set_volume(volume);
  }
  e.set_radius(radius);
}
} // namespace

void fill_geometry_hooks()
{
  geometry_hooks& h = g_geometry_hooks;
  // The position hook doubles as the mark that the table is already filled.
  if (h.position)
    return;
  h.radius = owner_radius;
  h.position = owner_position;
  h.velocity = owner_velocity;
  h.box_x_extent = box_x_extent;
  h.segment_hits = segment_hits;
  h.walkable_box_under = walkable_box_under;
  h.probed_solid = probed_solid;
  h.take_body_estimate = take_body_estimate;
}

const collision_capsule* capsule_of(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return g && g->get_kind() == collision_geometry::CAPSULE ? static_cast<const collision_capsule*>(g) : nullptr;
}

bool collide_segment_entity(const vector3d& a, const vector3d& b, const entity* e, vector3d* hit, vector3d* normal,
                            float min_radius, bool accurate)
{
  const collision_geometry* g = e->get_colgeom();
  if (g && g->get_type() == collision_geometry::MESH)
  {
    // The mesh's box, in its own frame, turns most segments away before the reach test.
    const auto& mesh = static_cast<const cg_mesh&>(*g);
    const po& frame = e->get_abs_po();
    const carried_segment c = carry(a, b, mesh, frame);
    if (!c.in_reach)
      return false;
    const float R = reach_of(e, min_radius);
    // A reach of zero or less sets no bound. Otherwise a centre 5 away with a reach of 4 fails, as
    // 25 exceeds 16; the negated form also turns away a NaN distance.
    if (!(R <= 0.0f) && !(dist_point_segment_sq(a, b, e->get_abs_position()) <= R * R))
      return false;
    return collide_carried_segment(c, a, b, mesh, frame, *hit, *normal, accurate);
  }
  const float R = reach_of(e, min_radius);
  // Without a reach the shape alone decides, and an entity with neither shape nor reach cannot be
  // hit.
  if (R <= 0.0f)
    return g && collide_segment_geometry(a, b, g, *hit, *normal, e->get_abs_po(), accurate);
  if (g)
    return dist_point_segment_sq(a, b, e->get_abs_position()) <= R * R &&
           collide_segment_geometry(a, b, g, *hit, *normal, e->get_abs_po(), accurate);
  // With no geometry the reach itself is the sphere that is hit, and the normal points from the
  // hit back towards the segment's start.
  if (!collide_segment_sphere(a, b, e->get_abs_position(), R, hit))
    return false;
  *normal = normalized(a - *hit);
  return true;
}

bool collide_sphere_entity(const vector3d& c, float r, const entity* e, vector3d* hit, vector3d* normal,
                           float min_radius, bool)
{
  const collision_geometry* g = e->get_colgeom();
  const float R = reach_of(e, min_radius);
  if (!g || (R > 0.0f && (e->get_abs_position() - c).length2() > R * R))
    return false;
  if (g->get_type() != collision_geometry::MESH)
    return false;
  // The sphere's centre goes into the mesh's frame and the results come back out; the normal is
  // turned without the frame's translation, since it is a direction.
  const po& frame = e->get_abs_po();
  vector3d lh, ln;
  if (!collide_sphere_mesh(frame.inverse_xform(c), r, ZEROVEC, static_cast<const cg_mesh*>(g), lh, ln))
    return false;
  *hit = frame.slow_xform(lh);
  *normal = frame.non_affine_slow_xform(ln);
  return true;
}

