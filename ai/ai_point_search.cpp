/*
 * Picks random points about a centre and pulls a point back to the near side of whatever blocks
 * the straight line to it. Both public functions go through offset_point and differ in its stretch
 * factor.
 */
#include "ai/ai_point_search.h"

#include "core/random.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

namespace
{
// Terrain and colliding entities, characters skipped.
constexpr unsigned int point_search_query = QUERY_SKIP_CAPSULES | QUERY_TERRAIN | QUERY_ENTITY_COLLISION;

// Spreads a draw of 0..1 over -1..1: 0.25 becomes -0.5.
float signed_point_draw() { return 2.0f * tarnok::random() - 1.0f; }

// k stretches each offset (1 leaves it as it is).
vector3d offset_point(const vector3d& centre, float k, float radius, const vector3d& scale)
{
  vector3d p = centre;
  p.x += k * scale.x * radius * signed_point_draw();
  p.y += k * scale.y * radius * signed_point_draw();
  p.z += k * scale.z * radius * signed_point_draw();
  // With no world or terrain the search starts from a null region.
  region_node* start = g_world_ptr && g_world_ptr->get_the_terrain()
                           ? g_world_ptr->get_the_terrain()->find_sector_node(centre)
                           : nullptr;
  vector3d hit;
  vector3d normal;
  if (find_intersection(centre, p, start, point_search_query, &hit, &normal, nullptr, nullptr))
    return hit + normal;
  return p;
}
} // namespace

vector3d find_point_within_radius(const vector3d& centre, float radius, const vector3d& scale)
{
  return offset_point(centre, 1.0f, radius, scale);
}

vector3d find_point_nearby(const vector3d& centre, float radius, const vector3d& scale)
{
  // One factor serves the three axes, so a radius of 10 with k at 1.5 allows offsets up to 15
  // before scale.
  const float k = 1.0f + tarnok::random();
  return offset_point(centre, k, radius, scale);
}
