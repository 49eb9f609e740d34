/*
 * Lists the regions reachable from a start region by recursing through the portals that a segment
 * or a sphere touches. The out list doubles as the visited set: both walks return at once when it
 * already holds start, so a list left over from an earlier walk blocks its regions, while extra
 * never stops the walk. The two walks differ in their portal test and in the point they continue
 * from.
 */
#include "geometry/region_walks.h"

#include "geometry/collision_tests.h"
#include "geometry/portal.h"

#include <algorithm>
#include <cmath>

namespace
{
bool holds(const std::vector<region_node*>& list, const region_node* node)
{
  return std::find(list.begin(), list.end(), node) != list.end();
}

void list_region(std::vector<region_node*>& out, region_node* node, std::vector<region_node*>* extra)
{
  out.push_back(node);
  if (extra && !holds(*extra, node))
    extra->push_back(node);
}

// The point of the portal's disc nearest the centre, when the sphere reaches it.
bool sphere_reaches_portal(const portal& p, const vector3d& centre, float radius, vector3d& disc_point)
{
  const vector3d d = centre - p.get_center();
  const float reach = radius + p.get_radius();
  // The comparison is negated so that a NaN distance is rejected as well.
  if (!(d.length2() < reach * reach))
    return false;
  const float s = dot(d, p.get_normal());
  const float slab = radius + p.get_thickness();
  if (!(std::fabs(s) < slab))
    return false;
  const vector3d q = centre - p.get_normal() * s;
  vector3d v = q - p.get_center();
  const float v_length = std::sqrt(v.length2());
  float h = std::fabs(s);
  disc_point = q;
  // Past the rim, the nearest point of the disc is on the rim. With portal radius 2, v_length 3
  // and s 1, v is scaled by 2/3, off is 1 and h becomes sqrt(2) instead of 1.
  if (v_length > p.get_radius())
  {
    v *= p.get_radius() / v_length;
    disc_point = p.get_center() + v;
    const float off = v_length - p.get_radius();
    h = std::sqrt(s * s + off * off);
  }
  return h < slab;
}
} // namespace

void build_region_list(std::vector<region_node*>* out, region_node* start, const vector3d& from,
                       const vector3d& delta, std::vector<region_node*>* extra)
{
  if (!out || !start || holds(*out, start))
    return;
  list_region(*out, start, extra);
  for (auto& edge : start->get_edges())
  {
    region_node* dest = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || holds(*out, dest) || !p->is_active())
      continue;
    // The next region gets what is left of the segment after the hit, so the end point stays the
    // same through the whole recursion.
    vector3d hit;
    if (collide_segment_cylinder(from, delta, p->get_center(), p->get_normal(), p->get_radius(), p->get_thickness(),
                                 hit))
      build_region_list(out, dest, hit, (from + delta) - hit, extra);
  }
}

void build_region_list_radius(std::vector<region_node*>* out, region_node* start, const vector3d& centre,
                              float radius, bool respect_closed, std::vector<region_node*>* extra)
{
  if (!out || !start || holds(*out, start))
    return;
  list_region(*out, start, extra);
  for (auto& edge : start->get_edges())
  {
    region_node* dest = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || holds(*out, dest) || (respect_closed && !p->is_active()))
      continue;
    vector3d disc_point;
    if (sphere_reaches_portal(*p, centre, radius, disc_point))
      build_region_list_radius(out, dest, disc_point, radius, respect_closed, extra);
  }
}
