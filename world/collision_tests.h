#pragma once

#include "core/vector.h"
#include "world/partition3.h"

#include <algorithm>

class cg_mesh;
class collision_geometry;
class entity;
struct cg_mesh_face;
struct po;
class vr_pmesh;

// Geometric tests on segments (a to b), spheres, capsules, cylinders, planes and mesh
// faces. Outputs are written only on a true answer unless a function says otherwise.

float dist_point_segment_sq(const vector3d& a, const vector3d& b, const vector3d& p);
float dist_point_segment(const vector3d& p, const vector3d& a, const vector3d& b, vector3d& closest);

bool collide_line_with_plane_infinite(const vector3d& a, const vector3d& b, float nx, float ny, float nz, float d,
                                      vector3d& out);
bool collide_segment_sphere(const vector3d& a, const vector3d& b, const vector3d& c, float r, vector3d* hit);
bool collide_segment_capsule_accurate_result(const vector3d& a, const vector3d& b, const vector3d& c0,
                                             const vector3d& c1, float r, vector3d& hit);
// The segment is a + t * d for t in [0, 1]: d is a direction, not an end point.
bool collide_segment_cylinder(const vector3d& a, const vector3d& d, const vector3d& c, const vector3d& axis, float r,
                              float h, vector3d& out);

// out is written whenever the segment crosses the face's plane, inside or not.
bool collide_polygon_segment(const cg_mesh_face* face, const cg_mesh* mesh, const vector3d& a, const vector3d& b,
                             vector3d& out);
bool collide_polygon_segment(unsigned int triangle, const vr_pmesh* mesh, const vector3d& a, const vector3d& b,
                             vector3d& out);
bool collide_sphere_polygon(const vector3d& c, float r, const cg_mesh_face* face, const cg_mesh* mesh, vector3d& hit);
// Flag 0x2 tests both sides of every face; without it only faces turned against dir.
bool collide_segment_mesh(const vector3d& a, const vector3d& b, const cg_mesh* mesh, vector3d& hit, vector3d& normal,
                          unsigned int flags, const vector3d& dir);
bool collide_sphere_mesh(const vector3d& c, float r, const vector3d& dir, const cg_mesh* mesh, vector3d& hit,
                         vector3d& normal);

// A mesh is tested in the frame given (a rigid transform); accurate tests both sides.
bool collide_segment_geometry(const vector3d& a, const vector3d& b, const collision_geometry* g, vector3d& hit,
                              vector3d& normal, const po& frame, bool accurate);
bool collide_segment_entity(const vector3d& a, const vector3d& b, const entity* e, vector3d* hit, vector3d* normal,
                            float min_radius, bool accurate);
// Only meshes answer; the last argument is not used.
bool collide_sphere_entity(const vector3d& c, float r, const entity* e, vector3d* hit, vector3d* normal,
                           float min_radius, bool);

// The sphere against the solid behind the planes (their creases and corner included).
bool collide_sphere_two_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                    vector3d& hit);
bool collide_sphere_three_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                      const partition3& s, vector3d& hit);
bool collide_sphere_three_partition3s_almost_parallel(const vector3d& c, float r, const partition3& x,
                                                      const partition3& y, const partition3& z, vector3d& hit);

// The segment against the core c0 + t * d2 (t in [0, 1]), C = dot(d2, d2), with both worked
// out once for many segments. Inline, as the mesh face tests call it for every edge near a capsule.
inline bool collide_segment_core(const vector3d& a, const vector3d& b, const vector3d& c0, const vector3d& d2, float C,
                                 float r, vector3d& hit)
{
  const vector3d d1 = b - a, w = a - c0;
  const float A = dot(d1, d1), B = dot(d1, d2), D = dot(d1, w), E = dot(d2, w);
  const float det = A * C - B * B;
  const bool seg_ok = A > 0.0001f, core_ok = C > 0.0001f;
  float s = -666.0f, t = -666.0f;
  if (seg_ok && core_ok && det > 0.0001f)
  {
    s = (B * E - C * D) / det;
    t = (A * E - B * D) / det;
    if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)
    {
      const vector3d P = a + s * d1, Q = c0 + t * d2;
      if ((Q - P).length2() >= r * r)
        return false;
      hit = P;
      return true;
    }
  }
  // A short edge (or core) is tested as its first point against the other: the clamps below
  // take -1 to that point.
  if (!seg_ok)
    s = -1.0f;
  if (!core_ok)
    t = -1.0f;
  if (det <= 0.0001f)
  {
    s = 2.0f;
    t = B > 0.0f ? 2.0f : -2.0f;
  }
  if (!seg_ok && !core_ok)
  {
    if ((c0 - a).length2() >= r * r)
      return false;
    hit = a;
    return true;
  }
  float best1 = 1e18f, best2 = 1e18f;
  vector3d P1 = a, P2 = a;
  if (core_ok && (s < 0.0f || s > 1.0f))
  {
    P1 = a + std::clamp(s, 0.0f, 1.0f) * d1;
    const vector3d Q1 = c0 + std::clamp(dot(P1 - c0, d2) / C, 0.0f, 1.0f) * d2;
    best1 = (Q1 - P1).length2();
  }
  if (seg_ok && (t < 0.0f || t > 1.0f))
  {
    const vector3d Q2 = c0 + std::clamp(t, 0.0f, 1.0f) * d2;
    P2 = a + std::clamp(dot(Q2 - a, d1) / A, 0.0f, 1.0f) * d1;
    best2 = (Q2 - P2).length2();
  }
  const bool first = best1 <= best2;
  if ((first ? best1 : best2) >= r * r)
    return false;
  hit = first ? P1 : P2;
  return true;
}

inline bool collide_segment_capsule(const vector3d& a, const vector3d& b, const vector3d& c0, const vector3d& c1, float r,
                                    vector3d& hit)
{
  const vector3d d2 = c1 - c0;
  return collide_segment_core(a, b, c0, d2, dot(d2, d2), r, hit);
}
