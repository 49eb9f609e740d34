#pragma once

#include "core/transform.h"
#include "core/vector.h"
#include "geometry/partition3.h"

#include <algorithm>

class cg_mesh;
class collision_geometry;
struct cg_mesh_face;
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

// frame.inverse_xform(p) bit for bit, in line: a segment test carries the segment into
// every candidate mesh's frame, and most are turned away right after.
inline vector3d into_frame(const po& frame, const vector3d& p)
{
  const float x = p.x - frame.m[3][0], y = p.y - frame.m[3][1], z = p.z - frame.m[3][2];
  return {x * frame.m[0][0] + y * frame.m[0][1] + z * frame.m[0][2],
          x * frame.m[1][0] + y * frame.m[1][1] + z * frame.m[1][2],
          x * frame.m[2][0] + y * frame.m[2][1] + z * frame.m[2][2]};
}

// A mesh is tested in the frame given (a rigid transform); accurate tests both sides.
bool collide_segment_geometry(const vector3d& a, const vector3d& b, const collision_geometry* g, vector3d& hit,
                              vector3d& normal, const po& frame, bool accurate);

// A segment carried into a placed mesh's frame, and whether it comes within reach of the
// mesh's box there.
struct carried_segment
{
  vector3d a, b;
  bool in_reach;
};

carried_segment carry(const vector3d& a, const vector3d& b, const cg_mesh& mesh, const po& frame);
// The faces' test of a segment within reach; its direction is worked out only here, as most
// segments pass a mesh by. accurate tests both sides of every face.
bool collide_carried_segment(const carried_segment& c, const vector3d& a, const vector3d& b, const cg_mesh& mesh,
                             const po& frame, vector3d& hit, vector3d& normal, bool accurate);

// The sphere against the solid behind the planes (their creases and corner included).
bool collide_sphere_two_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                    vector3d& hit);
bool collide_sphere_three_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                      const partition3& s, vector3d& hit);
bool collide_sphere_three_partition3s_almost_parallel(const vector3d& c, float r, const partition3& x,
                                                      const partition3& y, const partition3& z, vector3d& hit);

// A capsule's core c0 + t * d2 (t in [0, 1]) with C = dot(d2, d2) and its radius, worked out
// once for many segments.
struct segment_target
{
  vector3d c0, d2;
  float C, r;
};

// The segment against the core.
bool collide_segment_core(const vector3d& a, const vector3d& b, const segment_target& core, vector3d& hit);

inline bool collide_segment_capsule(const vector3d& a, const vector3d& b, const vector3d& c0, const vector3d& c1, float r,
                                    vector3d& hit)
{
  const vector3d d2 = c1 - c0;
  return collide_segment_core(a, b, {c0, d2, dot(d2, d2), r}, hit);
}
