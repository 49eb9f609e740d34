#include "ai/ai_point_search.h"

#include "core/random.h"
#include "world/intersection_queries.h"
#include "world/terrain.h"
#include "world/world_dynamics_system.h"

namespace
{
// Terrain and colliding entities, characters skipped.
constexpr unsigned int nearby_point_query = 0x2003;

float signed_draw() { return 2.0f * tarnok::random() - 1.0f; }
} // namespace

vector3d find_point_nearby(const vector3d& centre, float radius, const vector3d& scale)
{
  const float k = 1.0f + tarnok::random();
  vector3d p = centre;
  p.x += k * scale.x * radius * signed_draw();
  p.y += k * scale.y * radius * signed_draw();
  p.z += k * scale.z * radius * signed_draw();
  region_node* start = g_world_ptr && g_world_ptr->get_the_terrain()
                           ? g_world_ptr->get_the_terrain()->find_sector_node(centre)
                           : nullptr;
  vector3d hit;
  vector3d normal;
  if (find_intersection(centre, p, start, nearby_point_query, &hit, &normal, nullptr, nullptr))
    return hit + normal;
  return p;
}
