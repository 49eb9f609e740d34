/*
 * Intersects segments and spheres with capsules, cylinders, planes and mesh faces, and reports a
 * contact point and, for whole meshes, a normal. Curved shapes reduce to quadratics in t, the
 * fraction along the segment, with capsules and cylinders first turned upright by a local frame. A
 * segment against a placed mesh is carried into the mesh's frame, turned away early if out of
 * reach, run over a range of faces, and its hit carried back. The sphere tests against three
 * planes are built from the test against two. Nothing is kept between calls; results travel
 * through output parameters.
 */
#include "geometry/collision_tests.h"

#include "visual/vr_pmesh.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/contact_tests.h"

#include <algorithm>
#include <cmath>

namespace
{
// A frame centred on c whose y axis is the given unit direction.
struct axis_frame
{
  vector3d c, u, y, w;
  bool rotate;

  axis_frame(const vector3d& centre, const vector3d& axis) : c(centre), u(XVEC), y(axis), w(ZVEC)
  {
    // An axis whose horizontal part is under 1e-4 counts as vertical, since its cross product with
    // YVEC would be too short to normalize well. The vector is then used unturned, even for an
    // axis pointing down: callers only compare y against a symmetric range of -h to h, so its sign
    // does not matter.
    rotate = axis.x * axis.x + axis.z * axis.z >= 1e-8f;
    if (rotate)
    {
      u = normalized(cross(axis, YVEC));
      w = cross(u, axis);
    }
  }
  vector3d point(const vector3d& p) const { return dir(p - c); }
  vector3d dir(const vector3d& v) const
  {
    if (!rotate)
      return v;
    // Coordinates along u, y and w, so that x and z alone give the distance from the axis.
    return {dot(v, u), dot(v, y), dot(v, w)};
  }
};

// Roots of A t^2 + B t + C = 0 in ascending order; false without real roots.
bool roots(float A, float B, float C, float& t1, float& t2)
{
  const float disc = B * B - 4.0f * A * C;
  if (disc < 0.0f)
    return false;
  const float s = std::sqrt(disc);
  t1 = (-B - s) / (2.0f * A);
  t2 = (-B + s) / (2.0f * A);
  // A negative A reverses the order of the two quotients.
  if (t1 > t2)
    std::swap(t1, t2);
  return true;
}

// The smaller of the two roots that lies in [0, 1].
bool first_root_in_range(float A, float B, float C, float& t)
{
  float t1, t2;
  // A zero A leaves no quadratic to divide by: the segment has no length, or runs along the axis
  // of the cylinder being tested.
  if (A == 0.0f || !roots(A, B, C, t1, t2))
    return false;
  // If the first root lies before the segment's start, the second is taken, so a segment that
  // starts inside reports where it leaves. Roots -0.5 and 0.4 give 0.4.
  if (t1 >= 0.0f && t1 <= 1.0f)
    t = t1;
  else if (t2 >= 0.0f && t2 <= 1.0f)
    t = t2;
  else
    return false;
  return true;
}

bool segment_sphere_param(const vector3d& a, const vector3d& d, const vector3d& c, float r, float& t)
{
  const vector3d w = a - c;
  // Expands |w + t * d|^2 = r^2 into the quadratic's three coefficients.
  return first_root_in_range(dot(d, d), 2.0f * dot(d, w), dot(w, w) - r * r, t);
}

bool polygon_segment(const vector3d& v0, const vector3d& v1, const vector3d& v2, const vector3d& n,
                     const vector3d& a, const vector3d& b, vector3d& out)
{
  const float da = dot(a - v0, n), db = dot(b - v0, n);
  // Both ends on one side, or both in the plane, give no single crossing. Past this check da and
  // db differ, so the division below has a nonzero divisor.
  if (sign_of(da) == sign_of(db))
    return false;
  // Weights each end by the other's distance from the plane: da = 1 and db = -3 give 0.75 * a +
  // 0.25 * b, a quarter of the way along.
  out = (db * a - da * b) / (db - da);
  const vector3d* v[3] = {&v0, &v1, &v2};
  const int from[3] = {2, 1, 0};
  const int to[3] = {0, 2, 1};
  // Walks the edges v2 to v0, v1 to v2 and v0 to v1. cross(n, edge) points into the triangle when
  // the corners run counter-clockwise about n, so a negative dot product puts the crossing
  // outside; a point exactly on an edge counts as inside.
  for (int k = 0; k < 3; ++k)
  {
    const vector3d& p = *v[from[k]];
    if (dot(out - p, cross(n, *v[to[k]] - p)) < 0.0f)
      return false;
  }
  return true;
}

// A point's signed distance from a plane and the nearest point of the solid behind it. A point
// already behind the plane is its own foot.
struct plane_contact
{
  float dist;
  vector3d foot;
};

plane_contact contact_with(const partition3& p, const vector3d& c)
{
  const float dist = p.distance(c);
  return {dist, dist > 0.0f ? c - dist * p.normal : c};
}
}

float dist_point_segment_sq(const vector3d& a, const vector3d& b, const vector3d& p)
{
  // With a unit direction, t is a length, so it is compared with L and not with 1.
  const vector3d u = normalized(b - a);
  const float L = (b - a).length();
  const float t = dot(p - a, u);
  if (t < 0.0f)
    return (p - a).length2();
  if (t > L)
    return (p - b).length2();
  return (p - (a + t * u)).length2();
}

float dist_point_segment(const vector3d& p, const vector3d& a, const vector3d& b, vector3d& closest)
{
  const vector3d u = normalized(b - a);
  const float L = (b - a).length();
  const float t = dot(p - a, u);
  closest = t < 0.0f ? a : (t > L ? b : a + t * u);
  return (p - closest).length();
}

bool collide_line_with_plane_infinite(const vector3d& a, const vector3d& b, float nx, float ny, float nz, float d,
                                      vector3d& out)
{
  vector3d dir = b - a;
  if (dir.length() > 0.0f)
    dir.normalize();
  const vector3d n{nx, ny, nz};
  // The direction is of unit length, or zero when a equals b. A zero direction and a line parallel
  // to the plane both give den = 0 and no hit, even for a line lying in the plane.
  const float den = dot(n, dir);
  if (den == 0.0f)
    return false;
  out = a + ((d - dot(n, a)) / den) * dir;
  return true;
}

bool collide_segment_sphere(const vector3d& a, const vector3d& b, const vector3d& c, float r, vector3d* hit)
{
  const vector3d d = b - a;
  const float A = d.length2();
  // Ends less than 0.001 apart are tested as the single point a, which keeps the divisions by A
  // below well conditioned.
  if (A < 1e-6f)
  {
    if ((a - c).length2() >= r * r)
      return false;
    *hit = a;
    return true;
  }
  const float B = 2.0f * dot(d, a - c), C = (a - c).length2() - r * r;
  const float disc = B * B - 4.0f * A * C;
  // A line that only grazes the sphere is not a hit, in keeping with the strict test for a point
  // above.
  if (disc <= 0.0f)
    return false;
  const float s = std::sqrt(disc);
  const float t1 = (-B - s) / (2.0f * A), t2 = (-B + s) / (2.0f * A);
  if (t2 < 0.0f || t1 > 1.0f)
    return false;
  *hit = a + t1 * d;
  return true;
}

// Finds the closest points of edge and core and compares their squared distance with r * r;
// exactly r apart is no touch. The hit is the closest point on the edge, not on the capsule's
// surface.
bool collide_segment_core(const vector3d& a, const vector3d& b, const segment_target& core, vector3d& hit)
{
  const vector3d &c0 = core.c0, &d2 = core.d2;
  const float C = core.C, r = core.r;
  const vector3d d1 = b - a, w = a - c0;
  const float A = dot(d1, d1), B = dot(d1, d2), D = dot(d1, w), E = dot(d2, w);
  const float det = A * C - B * B;
  const bool seg_ok = A > 0.0001f, core_ok = C > 0.0001f;
  float s = -666.0f, t = -666.0f;
  if (seg_ok && core_ok && det > 0.0001f)
  {
    // Closest points of the two infinite lines. They are the answer only if both parameters fall
    // inside their segments; otherwise the closest pair includes an end of one of them.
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
  // Parallel lines have no unique closest pair, so the ends lying farthest along d1 are tried: b,
  // and whichever core end B's sign selects. With the edge at 0 to 2 and the core at 5 to 9 on one
  // line, b clamps to the core's start, a gap of 3. With the core behind the edge, the core's end
  // clamps to a instead.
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
  // The huge values stand for a pair that was not measured. At least one pair is measured below,
  // because a usable edge or core remains and one of its parameters is out of range.
  float best1 = 1e18f, best2 = 1e18f;
  vector3d P1 = a, P2 = a;
  if (core_ok && (s < 0.0f || s > 1.0f))
  {
    // Fixes the edge point at the end that s overshot, then drops it onto the core, clamped to the
    // core's ends. The next block does the same from the core's side.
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

bool collide_segment_capsule_accurate_result(const vector3d& a, const vector3d& b, const vector3d& c0,
                                             const vector3d& c1, float r, vector3d& hit)
{
  const vector3d core = c1 - c0;
  const float h = core.length() * 0.5f;
  const axis_frame frame(0.5f * (c0 + c1), normalized(core));
  const vector3d la = frame.point(a), ld = frame.dir(b - a);
  // Any t above 1 means no hit so far.
  float t = 2.0f;
  float side;
  const float A = ld.x * ld.x + ld.z * ld.z;
  // The side is an infinite cylinder until the height check cuts it to the core's length. A line
  // that enters it beyond that length can still meet the rounded ends, so the end spheres are
  // tried when the side gives nothing.
  if (first_root_in_range(A, 2.0f * (la.x * ld.x + la.z * ld.z), la.x * la.x + la.z * la.z - r * r, side) &&
      side > 0.0f && side < 1.0f && std::fabs(la.y + side * ld.y) <= h)
    t = side;
  if (t > 1.0f)
  {
    const vector3d d = b - a;
    float ts;
    if (segment_sphere_param(a, d, c0, r, ts))
      t = ts;
    if (segment_sphere_param(a, d, c1, r, ts) && ts < t)
      t = ts;
  }
  if (t > 1.0f)
    return false;
  hit = a + t * (b - a);
  return true;
}

// Takes the earliest of up to three crossings: the two caps and the side. axis must be a unit
// vector, and h is half the height, measured from c.
bool collide_segment_cylinder(const vector3d& a, const vector3d& d, const vector3d& c, const vector3d& axis, float r,
                              float h, vector3d& out)
{
  const axis_frame frame(c, axis);
  const vector3d la = frame.point(a), ld = frame.dir(d);
  float best = 2.0f;
  // A segment level with the caps cannot cross them, and ld.y is the divisor. For la.y = 5, ld.y =
  // -10 and h = 2 the caps are crossed at 0.3 and 0.7, and 0.3 wins if it lies within the radius.
  if (ld.y != 0.0f)
    for (float cap : {h, -h})
    {
      const float t = (cap - la.y) / ld.y;
      const vector3d p = la + t * ld;
      if (t >= 0.0f && t <= 1.0f && p.x * p.x + p.z * p.z <= r * r && t < best)
        best = t;
    }
  float t;
  if (first_root_in_range(ld.x * ld.x + ld.z * ld.z, 2.0f * (la.x * ld.x + la.z * ld.z),
                          la.x * la.x + la.z * la.z - r * r, t) &&
      std::fabs(la.y + t * ld.y) <= h && t < best)
    best = t;
  if (best > 1.0f)
    return false;
  out = a + best * d;
  return true;
}

bool collide_polygon_segment(const cg_mesh_face* face, const cg_mesh* mesh, const vector3d& a, const vector3d& b,
                             vector3d& out)
{
  return polygon_segment(mesh->face_vert(*face, 0), mesh->face_vert(*face, 1), mesh->face_vert(*face, 2),
                         face->normal, a, b, out);
}

bool collide_polygon_segment(unsigned int triangle, const vr_pmesh* mesh, const vector3d& a, const vector3d& b,
                             vector3d& out)
{
  const vector3d& v0 = mesh->get_wedge_pos(mesh->get_wedge_ref(triangle, 0));
  const vector3d& v1 = mesh->get_wedge_pos(mesh->get_wedge_ref(triangle, 1));
  const vector3d& v2 = mesh->get_wedge_pos(mesh->get_wedge_ref(triangle, 2));
  // The normal is worked out from the corners in their stored order, which keeps it consistent
  // with the edge tests.
  return polygon_segment(v0, v1, v2, normalized(cross(v1 - v0, v2 - v0)), a, b, out);
}

bool collide_sphere_polygon(const vector3d& c, float r, const cg_mesh_face* face, const cg_mesh* mesh, vector3d& hit)
{
  const vector3d& n = face->normal;
  const float d = dot(c - face->center, n);
  if (d <= -r || d >= r)
    return false;
  // The plane cuts the sphere in a circle of this squared radius, so the rest is a flat problem: r
  // = 5 and d = 3 give 16.
  const float rr = r * r - d * d;
  int inside = 0;
  for (int k = 0; k < 3; ++k)
  {
    const vector3d& vk = mesh->face_vert(*face, k);
    const vector3d& vn = mesh->face_vert(*face, (k + 1) % 3);
    const vector3d e = vn - vk;
    // Points out of the triangle within its plane, so s is how far the centre lies outside this
    // edge.
    const vector3d o = normalized(cross(e, n));
    const float s = dot(c - vk, o);
    if (s <= 0.0f)
    {
      ++inside;
      continue;
    }
    // The circle does not reach this edge's line, and the whole triangle lies on the line's other
    // side.
    if (s * s >= rr)
      return false;
    const float len = e.length();
    const float t = dot(c - vk, normalized(e));
    const float left = rr - s * s;
    // Half the length the circle cuts from the edge's line. With rr = 16 and s = 2 it is about
    // 3.46, so a centre 3 short of the corner still touches it: 4 + 9 is below 16.
    const float half = left > 0.0f ? std::sqrt(left) : left;
    if (t < 0.0f)
    {
      if (t > -half)
      {
        hit = vk;
        return true;
      }
      // Missing this edge's corner settles nothing yet, as another edge may still be touched.
      continue;
    }
    if (t > len)
    {
      if (t < len + half)
      {
        hit = vn;
        return true;
      }
      continue;
    }
    hit = c - d * n - s * o;
    return true;
  }
  // The centre lies outside some edge, and no edge or corner was reached.
  if (inside != 3)
    return false;
  hit = c - d * n;
  return true;
}

namespace
{
// The faces' part of a segment's mesh test, for a segment within reach of the mesh.
bool collide_segment_faces(const vector3d& a, const vector3d& b, const cg_mesh* mesh, vector3d& hit, vector3d& normal,
                           unsigned int flags, const vector3d& dir)
{
  vector3d mid = 0.5f * (a + b);
  const float half = std::fabs(a.x - b.x) * 0.5f;
  // The mesh answers an x interval with a range of face indices; a negative or reversed range
  // means there are no candidates.
  const int lo = mesh->get_low_index(mid.x - half), hi = mesh->get_high_index(mid.x + half);
  if (lo < 0 || lo > hi)
    return false;
  float L = (b - a).xz_length();
  vector3d e = b;
  bool found = false;
  for (int i = lo; i <= hi; ++i)
  {
    const cg_mesh_face& f = mesh->get_face(i);
    // Compares on the ground plane only. L is the segment's whole length although the distance is
    // taken from its midpoint, so this rejection errs on the wide side.
    const float dz = f.center.z - mid.z, dx = f.center.x - mid.x, reach = f.radius + L;
    if (dz * dz + dx * dx >= reach * reach)
      continue;
    if (!(flags & 0x2) && dot(f.normal, dir) > 0.0f)
      continue;
    // The face test writes its output even for a crossing outside the triangle, so a local keeps
    // hit unchanged on a miss.
    vector3d p;
    if (!collide_polygon_segment(&f, mesh, a, e, p))
      continue;
    hit = p;
    normal = f.normal;
    // Pulls the segment's end back to the hit, so later faces can only win by crossing between a
    // and it. The midpoint and length follow, which also tightens the distance check.
    e = p;
    mid = 0.5f * (a + e);
    L = (e - a).xz_length();
    found = true;
  }
  return found;
}
} // namespace

bool collide_segment_mesh(const vector3d& a, const vector3d& b, const cg_mesh* mesh, vector3d& hit, vector3d& normal,
                          unsigned int flags, const vector3d& dir)
{
  // The box check runs first because it is far cheaper than the faces. dir has to be in the mesh's
  // coordinates, like a and b, since it is compared with the face normals.
  return !segment_mesh_out_of_reach(a, b, *mesh) && collide_segment_faces(a, b, mesh, hit, normal, flags, dir);
}

bool collide_sphere_mesh(const vector3d& c, float r, const vector3d& dir, const cg_mesh* mesh, vector3d& hit,
                         vector3d& normal)
{
  const int lo = mesh->get_low_index(c.x - r), hi = mesh->get_high_index(c.x + r);
  if (lo < 0 || lo > hi)
    return false;
  float best = 3.4028235e38f;
  bool found = false;
  for (int i = lo; i <= hi; ++i)
  {
    const cg_mesh_face& f = mesh->get_face(i);
    const float reach = f.radius + r;
    // Faces turned along dir are skipped. A zero dir gives a dot product of 0, under the
    // threshold, so every face in the range is then considered.
    if (dot(f.normal, dir) >= 0.0001f || (c - f.center).length2() >= reach * reach)
      continue;
    vector3d p;
    if (!collide_sphere_polygon(c, r, &f, mesh, p))
      continue;
    const float dist = (p - c).length2();
    // Keeps the contact nearest the centre; on equal distances the earlier face stays.
    if (dist < best)
    {
      best = dist;
      hit = p;
      normal = f.normal;
      found = true;
    }
  }
  return found;
}

carried_segment carry(const vector3d& a, const vector3d& b, const cg_mesh& mesh, const po& frame)
{
  carried_segment c{into_frame(frame, a), into_frame(frame, b), false};
  // The reach is judged on the carried ends, because the mesh's box is in its own frame.
  c.in_reach = !segment_mesh_out_of_reach(c.a, c.b, mesh);
  return c;
}

bool collide_carried_segment(const carried_segment& c, const vector3d& a, const vector3d& b, const cg_mesh& mesh,
                             const po& frame, vector3d& hit, vector3d& normal, bool accurate)
{
  // a and b are the uncarried ends that c was made from; only their direction is turned into the
  // mesh's frame, for choosing faces. in_reach is not looked at here, so callers check it first.
  const vector3d dir = normalized(frame.non_affine_inverse_xform(b - a));
  vector3d lh, ln;
  if (!collide_segment_faces(c.a, c.b, &mesh, lh, ln, accurate ? 0x2 : 0, dir))
    return false;
  hit = frame.slow_xform(lh);
  // A normal is a direction, so it is turned back without the frame's translation.
  normal = frame.non_affine_slow_xform(ln);
  return true;
}

bool collide_segment_geometry(const vector3d& a, const vector3d& b, const collision_geometry* g, vector3d& hit,
                              vector3d& normal, const po& frame, bool accurate)
{
  if (!g)
    return false;
  if (g->get_type() == collision_geometry::CAPSULE)
  {
    const auto* cap = static_cast<const collision_capsule*>(g);
    if (!collide_segment_capsule_accurate_result(a, b, cap->get_world_base(), cap->get_world_end(),
                                                 cap->get_core_radius(), hit))
      return false;
    // The capsule's normal points from the hit back to the segment's start, not straight out from
    // the surface. frame and accurate play no part for capsules.
    normal = normalized(a - hit);
    return true;
  }
  if (g->get_type() != collision_geometry::MESH)
    return false;
  const carried_segment c = carry(a, b, static_cast<const cg_mesh&>(*g), frame);
  return c.in_reach && collide_carried_segment(c, a, b, static_cast<const cg_mesh&>(*g), frame, hit, normal, accurate);
}

bool collide_sphere_two_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                    vector3d& hit)
{
  const plane_contact cp = contact_with(p, c);
  if (cp.dist >= r)
    return false;
  const plane_contact cq = contact_with(q, c);
  if (cq.dist >= r)
    return false;
  // A foot on one plane that lies behind the other belongs to the common solid, so it is the
  // contact. A centre behind both planes is its own foot and becomes the hit.
  if (q.distance(cp.foot) < 0.0f)
  {
    hit = cp.foot;
    return true;
  }
  if (p.distance(cq.foot) < 0.0f)
  {
    hit = cq.foot;
    return true;
  }
  const vector3d u = cross(p.normal, q.normal);
  if (u.length2() < 1e-6f)
  {
    // Parallel planes have no crease. Facing opposite ways, with neither foot behind the other
    // plane, they give no contact; facing the same way, the plane with the smaller d bounds the
    // common solid, as below 1 lies within below 3.
    if (dot(p.normal, q.normal) < 0.0f)
      return false;
    const plane_contact& x = p.d < q.d ? cp : cq;
    hit = x.foot;
    return r > x.dist;
  }
  // The nearest point of the crease is found by dropping the centre onto p, then sliding within p
  // at right angles to the crease until q's plane is met.
  const vector3d on_p = c - cp.dist * p.normal;
  const vector3d across = cross(p.normal, u);
  const vector3d point = on_p + ((q.d - dot(q.normal, on_p)) / dot(q.normal, across)) * across;
  hit = point;
  return (c - point).length2() < r * r;
}

bool collide_sphere_three_partition3s_almost_parallel(const vector3d& c, float r, const partition3& x,
                                                      const partition3& y, const partition3& z, vector3d& hit)
{
  vector3d hx, hy;
  if (!collide_sphere_two_partition3s(c, r, x, z, hx) || !collide_sphere_two_partition3s(c, r, y, z, hy))
    return false;
  const float dx = x.distance(c), dy = y.distance(c);
  // Of two planes facing the same way, the one with the larger distance bounds the solid on the
  // centre's side: dx = 0.2 and dy = 0.5 choose y's contact. Facing apart, y's contact is taken
  // when the centre is already behind x.
  const bool take_y = dot(x.normal, y.normal) >= 0.0f ? dx < dy : dx < 0.0f;
  hit = take_y ? hy : hx;
  return true;
}

bool collide_sphere_three_partition3s(const vector3d& c, float r, const partition3& p, const partition3& q,
                                      const partition3& s, vector3d& hit)
{
  // Two nearly equal normals make the corner formula's divisor almost zero, so such a pair is
  // handled separately, passed first with the remaining plane last.
  if (dot(p.normal, q.normal) > 0.999f)
    return collide_sphere_three_partition3s_almost_parallel(c, r, p, q, s, hit);
  if (dot(q.normal, s.normal) > 0.999f)
    return collide_sphere_three_partition3s_almost_parallel(c, r, q, s, p, hit);
  if (dot(p.normal, s.normal) > 0.999f)
    return collide_sphere_three_partition3s_almost_parallel(c, r, s, p, q, hit);
  vector3d hpq, hqs, hps;
  // The common solid lies within that of each pair, so missing one pair rules out a touch.
  if (!collide_sphere_two_partition3s(c, r, p, q, hpq) || !collide_sphere_two_partition3s(c, r, q, s, hqs) ||
      !collide_sphere_two_partition3s(c, r, p, s, hps))
    return false;
  // A pair's contact that also lies behind the third plane belongs to the whole solid; failing all
  // three, only the corner is left.
  if (p.distance(hqs) < 0.0f)
  {
    hit = hqs;
    return true;
  }
  if (q.distance(hps) < 0.0f)
  {
    hit = hps;
    return true;
  }
  if (s.distance(hpq) < 0.0f)
  {
    hit = hpq;
    return true;
  }
  // The point where the three planes meet. Planes x = 1, y = 2 and z = 3 give (1, 2, 3) with a
  // divisor of 1.
  const vector3d corner = (p.d * cross(q.normal, s.normal) + q.d * cross(s.normal, p.normal) +
                           s.d * cross(p.normal, q.normal)) /
                          dot(p.normal, cross(q.normal, s.normal));
  hit = corner;
  return (c - corner).length2() < r * r;
}
