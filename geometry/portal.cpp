/*
 * Measures a portal from its mesh, swaps the mesh for a bounding rectangle, and tests spheres and
 * segments against the result; two free functions clip quads to a plane. compute_info fills the
 * centre, normal, radius, thickness and plane that both touch tests read, so it has to run before
 * them. Neither test looks at whether the portal is closed.
 */
#include "geometry/portal.h"

#include "core/error.h"

#include <algorithm>
#include <cmath>

portal::portal(chunk_file& file)
{
  internal_serial_in(file);
}

portal::portal(region_node* front, region_node* back) : front_node(front), back_node(back) {}

void portal::set_nodes(region_node* front, region_node* back)
{
  front_node = front;
  back_node = back;
}

namespace
{
stringx node_name(region_node* n)
{
  return n && *n->get_data() ? (*n->get_data())->get_name() : stringx();
}
}

void portal::compute_info()
{
  // A call arriving while one is running returns at once, so the steps below cannot start the
  // computation again.
  if (computing)
    return;
  computing = true;
  thickness = 0.0f;
  normal = ZEROVEC;
  const int n = get_num_wedges();
  if (n == 0)
  {
    center = ZEROVEC;
    radius = 1.0f;
  }
  else
  {
    vector3d sum = ZEROVEC;
    for (int i = 0; i < n; ++i)
      sum += get_wedge(i).pos;
    center = sum / static_cast<float>(n);
    // Each cross product is as long as twice its triangle's area, so large faces sway the normal
    // more than slivers.
    for (int f = 0; f < get_max_faces(0.0f); ++f)
    {
      const vector3d& v0 = get_wedge_pos(get_wedge_ref(f, 0));
      normal += cross(get_wedge_pos(get_wedge_ref(f, 1)) - v0, get_wedge_pos(get_wedge_ref(f, 2)) - v0);
    }
    normal.normalize();
    if (n > max_simple_vertices)
      warning("portal is too complex");
    float far2 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
      const vector3d d = get_wedge(i).pos - center;
      thickness = std::max(thickness, std::fabs(dot(d, normal)));
      far2 = std::max(far2, d.length2());
    }
    radius = std::sqrt(far2);
    // A portal of one point has no extent to compare its thickness with.
    const float p = radius > 0.0f ? thickness / radius : 0.0f;
    if (p > 0.1f)
      warning("portal [" + node_name(back_node) + "->" + node_name(front_node) + "] is not sufficiently planar");
    // Flatness is negative, which makes the rectangle grow: radius 10 and thickness 0.5 give p
    // 0.05 and flatness -0.2501.
    flatness = -(5.0f * p + 0.0001f);
    make_bounding_rectangle();
  }
  vr_pmesh::compute_info();
  computing = false;
  portal_plane = plane(center, normal);
}

void portal::make_bounding_rectangle()
{
  vector3d a = YVEC;
  vector3d u = cross(a, normal);
  // YVEC and a normal along it have no usable cross product, so ZVEC takes over.
  if (u.length2() <= 1e-8f)
  {
    a = ZVEC;
    u = cross(a, normal);
  }
  u.normalize();
  const vector3d up = cross(normal, u);
  float lo_x = 3.4028235e38f, lo_y = 3.4028235e38f, hi_x = -3.4028235e38f, hi_y = -3.4028235e38f;
  // The extents must be read before the corners overwrite wedges 0 to 3.
  for (int i = 0; i < get_num_wedges(); ++i)
  {
    const vector3d d = get_wedge(i).pos - center;
    const float x = dot(d, u), y = dot(d, up);
    lo_x = std::min(lo_x, x);
    hi_x = std::max(hi_x, x);
    lo_y = std::min(lo_y, y);
    hi_y = std::max(hi_y, y);
  }
  make_rectangle();
  // Flatness -0.2501 gives a scale of 1.12505, so an extent of -2 to 4 becomes -2.2501 to 4.5002,
  // measured from the centre.
  const float s = 1.0f - 0.5f * flatness;
  const float xs[4] = {lo_x, lo_x, hi_x, hi_x};
  const float ys[4] = {lo_y, hi_y, hi_y, lo_y};
  for (int i = 0; i < 4; ++i)
    get_wedge(i).pos = center + (s * xs[i]) * u + (s * ys[i]) * up;
}

bool portal::touches_sphere(const sphere& s) const
{
  // The bounding spheres must meet and the sphere must also reach the portal's slab: with radius 5
  // and no thickness, a sphere of radius 1 centred 2 off the plane fails the second test.
  const float reach = radius + s.radius;
  return (center - s.center).length2() <= reach * reach &&
         std::fabs(portal_plane.distance(s.center)) < thickness + s.radius;
}

bool portal::touches_segment(const vector3d& a, const vector3d& b) const
{
  const float da = portal_plane.distance(a), db = portal_plane.distance(b);
  if ((da < 0.0f && db < 0.0f) || (da > 0.0f && db > 0.0f) || (da == 0.0f && db == 0.0f))
    return false;
  // The distances are not both zero here. With da 3 and db -1, t is 0.25, a quarter of the way
  // from b to a.
  const float t = std::fabs(db) / (std::fabs(db) + std::fabs(da));
  const vector3d p = b + t * (a - b);
  return (p - center).length2() < radius * radius;
}

void ClipQuadToPlane(const plane& p, const vector3d** quad, vector3d* out)
{
  float dists[4];
  for (int i = 0; i < 4; ++i)
    dists[i] = p.distance(*quad[i]);
  ClipQuadToPlaneDists(quad, out, dists);
}

// The array needs room for five pointers and out for two points, which must live as long as the
// list. One corner behind fills all five entries, so a reader stops at null or after five.
void ClipQuadToPlaneDists(const vector3d** quad, vector3d* out, const float* dists)
{
  // The result overwrites quad, so the original pointers are copied first.
  const vector3d* v[4] = {quad[0], quad[1], quad[2], quad[3]};
  auto cut = [&](int i, int j) { return *v[i] + (dists[i] / (dists[i] - dists[j])) * (*v[j] - *v[i]); };
  int behind = 0;
  for (int i = 0; i < 4; ++i)
    behind += dists[i] < 0.0f;
  const vector3d** list = quad;
  int made = 0;
  int n = 0;
  switch (behind)
  {
  case 0:
    n = 4;
    break;
  case 1:
    for (int i = 0; i < 4; ++i)
    {
      if (dists[i] >= 0.0f)
      {
        list[n++] = v[i];
        continue;
      }
      out[0] = cut((i + 3) % 4, i);
      out[1] = cut(i, (i + 1) % 4);
      list[n++] = &out[0];
      list[n++] = &out[1];
    }
    break;
  case 2:
    for (int i = 0; i < 4; ++i)
    {
      if (dists[i] >= 0.0f)
      {
        list[n++] = v[i];
        continue;
      }
      // Two neighbouring corners behind each have one neighbour in front, and the cut is made on
      // the edge to it.
      const int prev = (i + 3) % 4, next = (i + 1) % 4;
      out[made] = cut(i, dists[prev] >= 0.0f ? prev : next);
      list[n++] = &out[made++];
    }
    break;
  case 3:
    for (int i = 0; i < 4; ++i)
      if (dists[i] >= 0.0f)
      {
        // The kept corner, the cut towards the next corner and the cut from the previous one keep
        // the quad's winding.
        out[0] = cut(i, (i + 1) % 4);
        out[1] = cut((i + 3) % 4, i);
        list[n++] = v[i];
        list[n++] = &out[0];
        list[n++] = &out[1];
      }
    break;
  default:
    break;
  }
  for (int i = n; i < 5; ++i)
    list[i] = nullptr;
}
