/*
 * Finds the region node for either of two points through the path graph's hook; without a hook,
 * the points still end exchanged.
 */
#include "camera/camera_collision.h"

#include "core/path_graph.h"

#include <utility>

namespace
{
region_node* region_of_point(const vector3d& p)
{
  return g_path_graph_hooks.find_region ? g_path_graph_hooks.find_region(p) : nullptr;
}
} // namespace

region_node* get_region_node(vector3d& a, vector3d& b)
{
  if (region_node* n = region_of_point(a))
    return n;
  std::swap(a, b);
  return region_of_point(a);
}
