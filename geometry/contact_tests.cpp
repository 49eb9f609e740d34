#include "geometry/contact_tests.h"

#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

namespace
{
constexpr float unmeasured = 9999.0f;

void append(contact_list* hits, contact_list* normals1, contact_list* normals2, const vector3d& point,
            const vector3d& n1, const vector3d& n2)
{
  hits->push_back(point);
  normals1->push_back(n1);
  normals2->push_back(n2);
}

// Closest point of x on the core c0 + t * d, t in [0, 1].
vector3d closest_on_core(const vector3d& x, const vector3d& c0, const vector3d& d)
{
  const float t = std::fmin(1.0f, std::fmax(0.0f, dot(x - c0, d) / dot(d, d)));
  return c0 + t * d;
}

bool in_range(float p, float lo_end, float hi_end)
{
  return (lo_end <= p && p < hi_end) || (hi_end <= p && p < lo_end);
}

// Nearly parallel cores (or a very short one): the reference point and the offset
// between the two lines from their projections on A's direction.
void parallel_cores(const capsule& A, const capsule& B, vector3d& contact, vector3d& delta)
{
  vector3d u = A.end - A.base;
  u.normalize();
  const float pa0 = dot(A.base, u), pa1 = dot(A.end, u), pb0 = dot(B.base, u), pb1 = dot(B.end, u);
  vector3d q, v;
  float sigma = 1.0f;
  if (pa0 > pb0 && pa0 > pb1 && pa1 > pb0 && pa1 > pb1)
  {
    q = pa0 <= pa1 ? A.base : A.end;
    v = (pb0 > pb1 ? B.base : B.end) - q;
  }
  else if (pa0 < pb0 && pa0 < pb1 && pa1 < pb0 && pa1 < pb1)
  {
    q = pa0 < pa1 ? A.end : A.base;
    v = (pb0 < pb1 ? B.base : B.end) - q;
  }
  else
  {
    const vector3d offset = B.base - A.base;
    v = offset - dot(offset, u) * u;
    // A's base is the reference when it lies in B's range, and also when no end lies in
    // the other core's range (equal or degenerate projections): always a point of a core.
    q = A.base;
    const bool base_in_b = in_range(pa0, pb0, pb1);
    if (!base_in_b && in_range(pa1, pb0, pb1))
      q = A.end;
    else if (!base_in_b && (in_range(pb0, pa0, pa1) || in_range(pb1, pa0, pa1)))
    {
      q = in_range(pb0, pa0, pa1) ? B.base : B.end;
      sigma = -1.0f;
    }
  }
  contact = q + (0.5f * sigma) * v;
  delta = -v;
}

// The closest points of the two cores, unclamped when both lie on their cores, else
// the nearest of the four end-point pairs.
void closest_points(const capsule& A, const capsule& B, vector3d& pa, vector3d& pb)
{
  const vector3d d1 = A.end - A.base, d2 = B.end - B.base, w = A.base - B.base;
  const float alpha = dot(d1, d1), gamma = dot(d2, d2), beta = dot(d1, d2);
  const float delta = dot(d1, w), eps = dot(d2, w);
  const float den = alpha * gamma - beta * beta;
  const float s = (beta * eps - gamma * delta) / den, t = (alpha * eps - beta * delta) / den;
  if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)
  {
    pa = A.base + s * d1;
    pb = B.base + t * d2;
    return;
  }
  const vector3d candidates[4][2] = {{A.base, closest_on_core(A.base, B.base, d2)},
                                     {A.end, closest_on_core(A.end, B.base, d2)},
                                     {closest_on_core(B.base, A.base, d1), B.base},
                                     {closest_on_core(B.end, A.base, d1), B.end}};
  float best = 1e7f;
  pa = candidates[0][0];
  pb = candidates[0][1];
  for (const auto& c : candidates)
  {
    const float dist = (c[1] - c[0]).length();
    if (dist < best)
    {
      best = dist;
      pa = c[0];
      pb = c[1];
    }
  }
}

struct span_box
{
  vector3d lo, hi;
};

span_box box_around(const vector3d& a, const vector3d& b)
{
  return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
          {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

bool all_finite(const span_box& a, const span_box& b, float gap)
{
  const float all = ((a.lo.x + a.lo.y) + (a.lo.z + a.hi.x)) + ((a.hi.y + a.hi.z) + (b.lo.x + b.lo.y)) +
                    ((b.lo.z + b.hi.x) + (b.hi.y + b.hi.z)) + gap;
  return all - all == 0.0f;
}

// Whether the boxes lie apart on some axis by more than `gap` and any rounding; boxes or
// gaps that are not finite are never apart.
bool apart_by(const span_box& a, const span_box& b, float gap)
{
  const auto axis = [gap](float lo1, float hi1, float lo2, float hi2) {
    const float d = std::max(lo1 - hi2, lo2 - hi1) - gap;
    return d > 0.0f && d > 1e-5f * (std::fabs(lo1) + std::fabs(hi1) + std::fabs(lo2) + std::fabs(hi2) + gap) + 1e-6f;
  };
  // Things stand on floors and overlap in height most often, so y comes last.
  if (!axis(a.lo.x, a.hi.x, b.lo.x, b.hi.x) && !axis(a.lo.z, a.hi.z, b.lo.z, b.hi.z) &&
      !axis(a.lo.y, a.hi.y, b.lo.y, b.hi.y))
    return false;
  return all_finite(a, b, gap);
}

// Whether the boxes' nearest points lie farther apart than `gap` and any rounding; boxes or
// gaps that are not finite are never apart. Boxes off each other's corners can be, though no
// single axis holds them apart.
bool farther_apart_than(const span_box& a, const span_box& b, float gap)
{
  const auto axis = [](float lo1, float hi1, float lo2, float hi2) {
    return std::max(std::max(lo1 - hi2, lo2 - hi1), 0.0f);
  };
  const float x = axis(a.lo.x, a.hi.x, b.lo.x, b.hi.x), y = axis(a.lo.y, a.hi.y, b.lo.y, b.hi.y),
              z = axis(a.lo.z, a.hi.z, b.lo.z, b.hi.z);
  const float apart = x * x + y * y + z * z;
  // The rounding only widens the reach, so most boxes are answered without it.
  if (!(apart > gap * gap))
    return false;
  const float magnitudes = ((std::fabs(a.lo.x) + std::fabs(a.hi.x)) + (std::fabs(b.lo.x) + std::fabs(b.hi.x))) +
                           ((std::fabs(a.lo.y) + std::fabs(a.hi.y)) + (std::fabs(b.lo.y) + std::fabs(b.hi.y))) +
                           ((std::fabs(a.lo.z) + std::fabs(a.hi.z)) + (std::fabs(b.lo.z) + std::fabs(b.hi.z)));
  const float reach = gap + (1e-5f * (magnitudes + gap) + 1e-6f);
  return apart > reach * reach && all_finite(a, b, gap);
}

// Coordinates up to this size keep every product and quotient of the segment test finite.
constexpr float exact_reach_bound = 1e6f;

bool within_exact_bound(const vector3d& v)
{
  return std::fabs(v.x) <= exact_reach_bound && std::fabs(v.y) <= exact_reach_bound &&
         std::fabs(v.z) <= exact_reach_bound;
}

// A capsule's core as the face tests read it, read once for all the faces of a mesh, with
// what the edge tests' box check reads of it, and the lowest and highest value on each axis
// that the segment test's points c0 + t * d (t in [0, 1]) can take after rounding.
struct placed_core
{
  explicit placed_core(const collision_capsule& cap)
      : base(cap.get_world_base()), end(cap.get_world_end()), r(cap.get_core_radius()), box(box_around(base, end)),
        reach(std::fabs(r)), r2(r * r), bounded(within_exact_bound(base) && within_exact_bound(end)),
        segment{base, end - base, dot(end - base, end - base), r}
  {
    const vector3d& d = segment.d2;
    const float b[3] = {base.x, base.y, base.z}, e[3] = {d.x, d.y, d.z};
    for (int j = 0; j < 3; ++j)
    {
      low[j] = e[j] >= 0.0f ? b[j] : b[j] + e[j];
      high[j] = e[j] <= 0.0f ? b[j] : b[j] + e[j];
    }
  }
  vector3d base, end;
  float r;
  span_box box;
  float reach, r2;
  bool bounded;
  segment_target segment;
  float low[3], high[3];
};

// The first edge of the face that the core reaches, in corner order.
bool core_edge_contact(const placed_core& core, const vector3d& v0, const vector3d& v1, const vector3d& v2,
                       vector3d& q)
{
  const vector3d* edges[3][2] = {{&v0, &v1}, {&v1, &v2}, {&v2, &v0}};
  for (const auto& edge : edges)
    // What segment_out_of_reach would answer, from the core's box made once.
    if (!apart_by(box_around(*edge[0], *edge[1]), core.box, core.reach) &&
        collide_segment_capsule(*edge[0], *edge[1], core.base, core.end, core.r, q))
      return true;
  return false;
}

bool core_polygon(const placed_core& core, const cg_mesh_face& face, const cg_mesh& mesh, contact_list* hits,
                  contact_list* normals1, contact_list* normals2)
{
  const vector3d& cb = core.base;
  const vector3d& ce = core.end;
  const float r = core.r;
  const vector3d& v0 = mesh.face_vert(face, 0);
  const vector3d& v1 = mesh.face_vert(face, 1);
  const vector3d& v2 = mesh.face_vert(face, 2);
  const vector3d& n = face.normal;
  const float db = dot(cb - v0, n), de = dot(ce - v0, n);
  if ((db > r && de > r) || (db < -r && de < -r))
    return false;
  vector3d p;
  if (db > 0.0f && de > 0.0f)
    p = db < de ? cb - db * n : ce - de * n;
  else if (db < 0.0f && de < 0.0f)
    p = db > de ? cb - db * n : ce - de * n;
  else
  {
    float ab = std::fabs(db), ae = std::fabs(de);
    if (ab + ae < 0.01f)
      ab = ae = 0.01f;
    p = cb + (ab / (ab + ae)) * (ce - cb);
  }
  const int s0 = sign_of(dot(cross(v1 - v0, p - v1), n));
  const int s1 = sign_of(dot(cross(v2 - v1, p - v2), n));
  if ((s0 != s1 || s1 != sign_of(dot(cross(v0 - v2, p - v0), n))) && !core_edge_contact(core, v0, v1, v2, p))
    return false;
  append(hits, normals1, normals2, p, -n, n);
  return true;
}

// Three coordinates of four faces, lane by lane.
struct lanes3
{
  __m128 x, y, z;
};

lanes3 load3(const float (&v)[3][4]) { return {_mm_load_ps(v[0]), _mm_load_ps(v[1]), _mm_load_ps(v[2])}; }
lanes3 splat3(const vector3d& v) { return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)}; }
lanes3 add3(const lanes3& a, const lanes3& b)
{
  return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
lanes3 sub3(const lanes3& a, const lanes3& b)
{
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
// v.x * k, as a scalar vector times a scalar.
lanes3 scale3(const lanes3& v, __m128 k) { return {_mm_mul_ps(v.x, k), _mm_mul_ps(v.y, k), _mm_mul_ps(v.z, k)}; }
__m128 dot3(const lanes3& a, const lanes3& b)
{
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
lanes3 cross3(const lanes3& a, const lanes3& b)
{
  return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
          _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
__m128 pick(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }
lanes3 pick3(__m128 mask, const lanes3& yes, const lanes3& no)
{
  return {pick(mask, yes.x, no.x), pick(mask, yes.y, no.y), pick(mask, yes.z, no.z)};
}

// What the lane tests read of the core and the capsule, splatted once for all the groups of
// faces of a mesh.
struct core_lanes
{
  core_lanes(const placed_core& core, const vector3d& p, float R, float tolerance)
      : base(splat3(core.base)), end(splat3(core.end)), along(sub3(end, base)), box_lo(splat3(core.box.lo)),
        box_hi(splat3(core.box.hi)), at(splat3(p)), r(_mm_set1_ps(core.r)), minus_r(_mm_set1_ps(-core.r)),
        reach(_mm_set1_ps(core.reach)), beyond(_mm_set1_ps(tolerance)), capsule_radius(_mm_set1_ps(R)),
        base_flip{_mm_xor_ps(base.x, end.x), _mm_xor_ps(base.y, end.y), _mm_xor_ps(base.z, end.z)}
  {
  }
  lanes3 base, end, along, box_lo, box_hi, at;
  __m128 r, minus_r, reach, beyond, capsule_radius;
  // The bits where base and end differ: a lane's end with them flipped is the base.
  lanes3 base_flip;
};

// What core_polygon answers for four faces at once: bit k of `reached` for a face whose
// plane the core comes within reach of, bit k of `inside` for one whose triangle holds the
// point p, whose lanes are stored in `point`.
struct lanes_answer
{
  int reached, inside;
  float point[3][4];
};

lanes_answer core_polygon_lanes(const core_lanes& core, const cg_face_lanes& g)
{
  const lanes3 &cb = core.base, &ce = core.end;
  const lanes3 v0 = load3(g.corner[0]), v1 = load3(g.corner[1]), v2 = load3(g.corner[2]);
  const lanes3 n = load3(g.normal);
  const __m128 r = core.r, minus_r = core.minus_r, zero = _mm_setzero_ps();
  const __m128 db = dot3(sub3(cb, v0), n), de = dot3(sub3(ce, v0), n);
  const __m128 far = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(db, r), _mm_cmpgt_ps(de, r)),
                               _mm_and_ps(_mm_cmplt_ps(db, minus_r), _mm_cmplt_ps(de, minus_r)));
  lanes_answer out{};
  out.reached = ~_mm_movemask_ps(far) & 0xf;
  if (!out.reached)
    return out;
  const __m128 both_above = _mm_and_ps(_mm_cmpgt_ps(db, zero), _mm_cmpgt_ps(de, zero));
  const __m128 both_below = _mm_and_ps(_mm_cmplt_ps(db, zero), _mm_cmplt_ps(de, zero));
  const __m128 from_base = pick(both_above, _mm_cmplt_ps(db, de), _mm_cmpgt_ps(db, de));
  const lanes3 from{_mm_xor_ps(ce.x, _mm_and_ps(from_base, core.base_flip.x)),
                    _mm_xor_ps(ce.y, _mm_and_ps(from_base, core.base_flip.y)),
                    _mm_xor_ps(ce.z, _mm_and_ps(from_base, core.base_flip.z))};
  const lanes3 onto = sub3(from, scale3(n, pick(from_base, db, de)));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 ab = _mm_and_ps(db, magnitude), ae = _mm_and_ps(de, magnitude);
  const __m128 close = _mm_cmplt_ps(_mm_add_ps(ab, ae), _mm_set1_ps(0.01f));
  ab = pick(close, _mm_set1_ps(0.01f), ab);
  ae = pick(close, _mm_set1_ps(0.01f), ae);
  const __m128 t = _mm_div_ps(ab, _mm_add_ps(ab, ae));
  const lanes3 across = add3(cb, scale3(core.along, t));
  const lanes3 p = pick3(_mm_or_ps(both_above, both_below), onto, across);
  _mm_storeu_ps(out.point[0], p.x);
  _mm_storeu_ps(out.point[1], p.y);
  _mm_storeu_ps(out.point[2], p.z);
  const __m128 s0 = dot3(cross3(load3(g.edge[0]), sub3(p, v1)), n);
  const __m128 s1 = dot3(cross3(load3(g.edge[1]), sub3(p, v2)), n);
  const __m128 first_differ = _mm_or_ps(_mm_xor_ps(_mm_cmplt_ps(s0, zero), _mm_cmplt_ps(s1, zero)),
                                        _mm_xor_ps(_mm_cmpgt_ps(s0, zero), _mm_cmpgt_ps(s1, zero)));
  out.inside = ~_mm_movemask_ps(first_differ) & out.reached;
  // Faces whose first two sides already disagree lie off their triangles whatever the third says.
  if (!out.inside)
    return out;
  const __m128 s2 = dot3(cross3(load3(g.edge[2]), sub3(p, v0)), n);
  const __m128 second_differ = _mm_or_ps(_mm_xor_ps(_mm_cmplt_ps(s1, zero), _mm_cmplt_ps(s2, zero)),
                                         _mm_xor_ps(_mm_cmpgt_ps(s1, zero), _mm_cmpgt_ps(s2, zero)));
  out.inside &= ~_mm_movemask_ps(second_differ);
  return out;
}

// Bit k of lane j for edge k of face j that the edges' box check leaves to the segment test.
struct lanes_edges
{
  int near[3];
};

// A tolerance for the box check of every edge of the mesh, never below the one apart_by takes
// for any of them: its sum of magnitudes takes the largest the mesh and the core may have,
// added in the same order, so it rounds no lower. Zero (no box check in lanes) unless the
// core, its radius and the mesh lie within exact_reach_bound, where apart_by's sums are finite.
float mesh_edge_tolerance(const placed_core& core, const cg_mesh& mesh)
{
  const float most = mesh.get_vertex_extent();
  if (!core.bounded || !(core.reach <= exact_reach_bound) || !(most <= exact_reach_bound))
    return 0.0f;
  const vector3d &lo = core.box.lo, &hi = core.box.hi;
  const float core_most =
      std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
  return 1e-5f * ((((most + most) + core_most) + core_most) + core.reach) + 1e-6f;
}

// The faces whose corners are all finite (the mesh's extent does not see NaNs), lane by lane.
__m128 corners_finite(const cg_face_lanes& g)
{
  __m128 sum = _mm_setzero_ps();
  for (const auto& corner : g.corner)
    for (const auto& coordinate : corner)
      sum = _mm_add_ps(sum, _mm_load_ps(coordinate));
  return _mm_cmpeq_ps(_mm_sub_ps(sum, sum), _mm_setzero_ps());
}

// The edges apart from the core's box by more than its reach and `tolerance` on some axis, the
// gap worked out as apart_by works it out: apart_by rules each of them out too. Corners known
// to lie within exact_reach_bound are finite, as corners_finite would find them.
lanes_edges edges_near_core(const core_lanes& core, const cg_face_lanes& g, bool corners_bounded)
{
  const __m128 gap = core.reach, beyond = core.beyond;
  const lanes3 &clo = core.box_lo, &chi = core.box_hi;
  const auto axis = [&](__m128 lo1, __m128 hi1, __m128 lo2, __m128 hi2) {
    // std::max as it picks, NaNs included.
    return _mm_cmpgt_ps(_mm_sub_ps(_mm_max_ps(_mm_sub_ps(lo2, hi1), _mm_sub_ps(lo1, hi2)), gap), beyond);
  };
  const __m128 finite = corners_bounded ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : corners_finite(g);
  lanes_edges out{};
  for (int k = 0; k < 3; ++k)
  {
    const lanes3 lo = load3(g.edge_low[k]), hi = load3(g.edge_high[k]);
    const __m128 any = _mm_or_ps(_mm_or_ps(axis(lo.x, hi.x, clo.x, chi.x), axis(lo.y, hi.y, clo.y, chi.y)),
                                 axis(lo.z, hi.z, clo.z, chi.z));
    out.near[k] = ~_mm_movemask_ps(_mm_and_ps(any, finite)) & 0xf;
  }
  return out;
}

// Whether the edge from a to b keeps one coordinate (a's equals b's) and lies at least the core
// radius from the core along that axis as the segment test rounds it: its closest point on such
// an edge keeps that coordinate exactly and the core's lies between `low` and `high`, so the
// squared distance it works out is never below the square of the gap, nor r * r when that
// square is not. Only for corners and cores within exact_reach_bound, where nothing in the
// segment test overflows into a NaN, which it would take for a touch; `corners_bounded` says
// that every corner of the mesh is known to lie within it.
bool flat_and_beyond_reach(const placed_core& core, const vector3d& a, const vector3d& b, bool corners_bounded)
{
  if (!core.bounded)
    return false;
  const auto clear = [&core](float gap) { return gap >= 0.0f && gap * gap >= core.r2; };
  const float at[3][2] = {{a.x, b.x}, {a.y, b.y}, {a.z, b.z}};
  for (int j = 0; j < 3; ++j)
    if (at[j][0] == at[j][1] && (clear(core.low[j] - at[j][0]) || clear(at[j][0] - core.high[j])))
      return corners_bounded || (within_exact_bound(a) && within_exact_bound(b));
  return false;
}

// The first edge of the face in the lane that the edges' box check leaves and the core reaches.
bool listed_edge_contact(const placed_core& core, const vector3d& v0, const vector3d& v1, const vector3d& v2,
                         const lanes_edges& listed, int lane, bool corners_bounded, vector3d& q)
{
  const vector3d* edges[3][2] = {{&v0, &v1}, {&v1, &v2}, {&v2, &v0}};
  for (int k = 0; k < 3; ++k)
    if ((listed.near[k] >> lane & 1) && !flat_and_beyond_reach(core, *edges[k][0], *edges[k][1], corners_bounded) &&
        collide_segment_core(*edges[k][0], *edges[k][1], core.segment, q))
      return true;
  return false;
}

// Which of the faces lo to hi (0 <= lo <= hi) of group g, bit k for face 4 * g + k.
int faces_in_range(int g, int lo, int hi)
{
  const int from_lo = g == lo / 4 ? 0xf << lo % 4 : 0xf, to_hi = g == hi / 4 ? 0xf >> (3 - hi % 4) : 0xf;
  return from_lo & to_hi & 0xf;
}

// The faces whose bounding spheres reach the capsule's, bit k for face 4 * g + k.
int faces_near(const cg_face_lanes& g, const core_lanes& core)
{
  const lanes3 d = sub3(core.at, load3(g.center));
  const __m128 reach = _mm_add_ps(_mm_load_ps(g.radius), core.capsule_radius);
  return _mm_movemask_ps(_mm_cmplt_ps(dot3(d, d), _mm_mul_ps(reach, reach)));
}

// The faces four at a time, each lane worked as core_polygon works one face, and in order.
bool capsule_mesh_in_lanes(const placed_core& core, const vector3d& p, float R, const cg_mesh& mesh,
                           contact_list* hits, contact_list* normals1, contact_list* normals2, int lo, int hi)
{
  const cg_face_lanes* groups = mesh.get_face_lanes();
  bool touched = false;
  if (lo < 0 || hi < lo)
    return false;
  const float tolerance = mesh_edge_tolerance(core, mesh);
  const core_lanes splatted(core, p, R, tolerance);
  // The tolerance bounds every coordinate of the mesh's vertices but NaNs, and faces that hold
  // up have no NaN corner.
  const bool corners_bounded = tolerance > 0.0f && mesh.faces_hold_up();
  for (int g = lo / 4; g <= hi / 4; ++g)
  {
    const int near = faces_near(groups[g], splatted) & faces_in_range(g, lo, hi);
    if (!near)
      continue;
    const lanes_answer answer = core_polygon_lanes(splatted, groups[g]);
    const bool edges_in_lanes = tolerance > 0.0f && (near & answer.reached & ~answer.inside);
    const lanes_edges edges = edges_in_lanes ? edges_near_core(splatted, groups[g], corners_bounded) : lanes_edges{};
    // A face off its triangle with no edge left to test touches nowhere.
    const int edged = edges_in_lanes ? edges.near[0] | edges.near[1] | edges.near[2] : 0xf;
    for (int bits = near & answer.reached & (answer.inside | edged); bits; bits &= bits - 1)
    {
      const int lane = std::countr_zero(static_cast<unsigned>(bits));
      const cg_mesh_face& f = mesh.get_face(4 * g + lane);
      const vector3d &v0 = mesh.face_vert(f, 0), &v1 = mesh.face_vert(f, 1), &v2 = mesh.face_vert(f, 2);
      vector3d at;
      if (answer.inside >> lane & 1)
        at = {answer.point[0][lane], answer.point[1][lane], answer.point[2][lane]};
      else if (!(edges_in_lanes ? listed_edge_contact(core, v0, v1, v2, edges, lane, corners_bounded, at)
                                : core_edge_contact(core, v0, v1, v2, at)))
        continue;
      append(hits, normals1, normals2, at, -f.normal, f.normal);
      touched = true;
    }
  }
  return touched;
}

// p: where the capsule's owner stands in the mesh's coordinates; the mesh is not out of reach.
bool capsule_faces(const collision_capsule* cap, const vector3d& p, const cg_mesh* mesh, contact_list* hits,
                   contact_list* normals1, contact_list* normals2, int lo, int hi)
{
  const float R = cap->get_radius();
  const placed_core core(*cap);
  if (mesh->get_face_lanes())
    return capsule_mesh_in_lanes(core, p, R, *mesh, hits, normals1, normals2, lo, hi);
  bool touched = false;
  for (int i = lo; i <= hi; ++i)
  {
    const cg_mesh_face& f = mesh->get_face(i);
    const float reach = f.radius + R;
    if ((p - f.center).length2() < reach * reach && core_polygon(core, f, *mesh, hits, normals1, normals2))
      touched = true;
  }
  return touched;
}

capsule world_capsule_of(const collision_geometry* g)
{
  return static_cast<const collision_capsule*>(g)->get_world_capsule();
}
} // namespace

bool segment_out_of_reach(const vector3d& a, const vector3d& b, const vector3d& c0, const vector3d& c1, float r)
{
  return apart_by(box_around(a, b), box_around(c0, c1), std::fabs(r));
}

// A face whose normal holds up touches only within the core radius of the face itself, or
// within the hundredth the face test allows a core lying along it, both give or take the
// normal's small tilt: the core then comes that near the box around the vertices.
bool mesh_out_of_reach(const collision_capsule& cap, const cg_mesh& mesh)
{
  if (!mesh.faces_hold_up())
    return false;
  const vector3d &c0 = cap.get_world_base(), &c1 = cap.get_world_end();
  const span_box vertices{mesh.get_vertex_min(), mesh.get_vertex_max()};
  const float scale = 1.0f + std::max(mesh.get_vertex_extent(),
                                      std::max({std::fabs(c0.x), std::fabs(c0.y), std::fabs(c0.z), std::fabs(c1.x),
                                                std::fabs(c1.y), std::fabs(c1.z)}));
  const float gap = 1.01f * std::max(std::fabs(cap.get_core_radius()), 0.01f) + 4e-3f * scale;
  const span_box core = box_around(c0, c1);
  return apart_by(vertices, core, gap) || farther_apart_than(vertices, core, gap);
}

// A segment crosses a face that holds up only within the face's own box, give or take the
// normal's small tilt, and the rounding of the crossing and of its inside tests, which a
// corner's sharpest allowed angle magnifies to about a thousandth of the coordinates.
bool segment_mesh_out_of_reach(const vector3d& a, const vector3d& b, const cg_mesh& mesh)
{
  if (!mesh.faces_hold_up())
    return false;
  const span_box vertices{mesh.get_vertex_min(), mesh.get_vertex_max()};
  const float ends = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y),
                               std::fabs(b.z)});
  const float scale = 1.0f + std::max(mesh.get_vertex_extent(), ends);
  return apart_by(vertices, box_around(a, b), 0.01f + 1e-2f * scale);
}

namespace
{
// Whether the capsule test measures two cores as parallel ones.
bool measured_as_parallel(const vector3d& d1, const vector3d& d2)
{
  return dot(d1, d2) * dot(d1, d2) - dot(d1, d1) * dot(d2, d2) > -0.1f;
}

// The squared distance of p from the line through c0 along d, times d's squared length.
float scaled_line_distance2(const vector3d& p, const vector3d& c0, const vector3d& d)
{
  return cross(p - c0, d).length2();
}
} // namespace

// Parallel cores are measured between an end of B and a point of A's line, so B's ends lying
// beyond the reach of that line keep the pair apart, give or take the roundings of both sums,
// which the coordinates bound.
bool capsules_out_of_reach(const capsule& A, const capsule& B)
{
  const vector3d d1 = A.end - A.base, d2 = B.end - B.base;
  if (!measured_as_parallel(d1, d2))
    return false;
  const float length2 = d1.length2();
  const float magnitudes = ((std::fabs(A.base.x) + std::fabs(A.base.y)) + (std::fabs(A.base.z) + std::fabs(A.end.x))) +
                           ((std::fabs(A.end.y) + std::fabs(A.end.z)) + (std::fabs(B.base.x) + std::fabs(B.base.y))) +
                           ((std::fabs(B.base.z) + std::fabs(B.end.x)) + (std::fabs(B.end.y) + std::fabs(B.end.z)));
  const float reach = std::max(A.radius + B.radius, 0.0f);
  const float gap = reach + (1e-5f * (magnitudes + reach) + 1e-6f);
  // A shorter core is left unnormalized by the capsule test; values far out or not finite
  // are never apart.
  if (!(length2 > 1e-8f) || !(magnitudes < 1e7f) || !std::isfinite(gap))
    return false;
  const float least = gap * gap * length2;
  return scaled_line_distance2(B.base, A.base, d1) > least && scaled_line_distance2(B.end, A.base, d1) > least;
}

bool collide_capsule_capsule(const capsule& A, const capsule& B, contact_list* hits, contact_list* normals1,
                             contact_list* normals2, float& distance, unsigned int, const vector3d&, vector3d* dir)
{
  const vector3d d1 = A.end - A.base, d2 = B.end - B.base;
  const float reach = A.radius + B.radius;
  vector3d contact, delta;
  if (measured_as_parallel(d1, d2))
    parallel_cores(A, B, contact, delta);
  else
  {
    vector3d pa, pb;
    closest_points(A, B, pa, pb);
    delta = pa - pb;
    contact = reach > 0.0f ? pa + (A.radius / reach) * (pb - pa) : pa;
  }
  distance = delta.length();
  if (dir)
    *dir = delta;
  if (!(distance < reach))
    return false;
  const vector3d n = distance > 0.0f ? delta / distance : delta;
  append(hits, normals1, normals2, contact, -n, n);
  return true;
}

namespace
{
bool capsule_whole_mesh(const collision_capsule* cap, const vector3d& p, const cg_mesh* mesh, contact_list* hits,
                        contact_list* normals1, contact_list* normals2)
{
  return !mesh_out_of_reach(*cap, *mesh) && capsule_faces(cap, p, mesh, hits, normals1, normals2, 0, mesh->get_num_faces() - 1);
}

bool capsule_bucket_range(const collision_capsule* cap, const vector3d& p, const cg_mesh* mesh, contact_list* hits,
                          contact_list* normals1, contact_list* normals2)
{
  // The reach test first, as it turns more capsules away than the bucket range.
  if (mesh_out_of_reach(*cap, *mesh))
    return false;
  const float R = cap->get_radius();
  const int lo = mesh->get_low_index(p.x - R), hi = mesh->get_high_index(p.x + R);
  if (lo < 0 || lo > hi)
    return false;
  return capsule_faces(cap, p, mesh, hits, normals1, normals2, lo, hi);
}

bool capsule_against_mesh(const collision_capsule* cap, const vector3d& p, const cg_mesh* mesh, bool capsule_first,
                          contact_list* hits, contact_list* normals1, contact_list* normals2, unsigned int flags)
{
  // Each normal list stays with its own shape.
  contact_list* cap_normals = capsule_first ? normals1 : normals2;
  contact_list* mesh_normals = capsule_first ? normals2 : normals1;
  if (flags & contact_whole_mesh)
    return capsule_whole_mesh(cap, p, mesh, hits, cap_normals, mesh_normals);
  return capsule_bucket_range(cap, p, mesh, hits, cap_normals, mesh_normals);
}

bool sphere_bounds_touch(const vector3d& p1, float r1, const vector3d& p2, float r2)
{
  const float reach = r1 + r2;
  return (p2 - p1).length2() < reach * reach;
}
} // namespace

bool collide_capsule_mesh(const collision_capsule* cap, const cg_mesh* mesh, contact_list* hits,
                          contact_list* normals1, contact_list* normals2, unsigned int, const vector3d&)
{
  return capsule_bucket_range(cap, cap->get_abs_position(), mesh, hits, normals1, normals2);
}

bool collide_capsule_full_mesh(const collision_capsule* cap, const cg_mesh* mesh, contact_list* hits,
                               contact_list* normals1, contact_list* normals2, unsigned int, const vector3d&)
{
  return capsule_whole_mesh(cap, cap->get_abs_position(), mesh, hits, normals1, normals2);
}

bool carried_capsule_bounds_touch(const collision_capsule& cap, const vector3d& at, const cg_mesh& mesh,
                                  const vector3d& mesh_at, bool capsule_first)
{
  if (capsule_first)
    return sphere_bounds_touch(at, cap.get_radius(), mesh_at, mesh.get_radius());
  return sphere_bounds_touch(mesh_at, mesh.get_radius(), at, cap.get_radius());
}

bool collide_carried_capsule_mesh(const collision_capsule& cap, const vector3d& at, const cg_mesh& mesh,
                                  const vector3d& mesh_at, bool capsule_first, contact_list* hits,
                                  contact_list* normals1, contact_list* normals2, unsigned int flags)
{
  return carried_capsule_bounds_touch(cap, at, mesh, mesh_at, capsule_first) &&
         capsule_against_mesh(&cap, at, &mesh, capsule_first, hits, normals1, normals2, flags);
}

bool collide_capsule_polygon(const collision_capsule& cap, const cg_mesh_face* face, const cg_mesh* mesh,
                             contact_list* hits, contact_list* normals1, contact_list* normals2, const vector3d&)
{
  return core_polygon(placed_core(cap), *face, *mesh, hits, normals1, normals2);
}

bool collide_mesh_mesh(const cg_mesh* m1, const cg_mesh* m2, contact_list* hits, contact_list* normals1,
                       contact_list* normals2, unsigned int flags, const vector3d& relative_velocity)
{
  const bool cull = !(flags & contact_no_cull);
  const bool first_only = flags & contact_first_per_face;
  const vector3d p1 = m1->get_abs_position();
  const float R1 = m1->get_radius();
  bool touched = false;
  for (int j = 0; j < m2->get_num_faces(); ++j)
  {
    const cg_mesh_face& g = m2->get_face(j);
    if (cull && dot(g.normal, relative_velocity) > 0.0f)
      continue;
    const float reach = R1 + g.radius;
    if (!((p1 - g.center).length2() < reach * reach))
      continue;
    const int lo = m1->get_low_index(g.center.x - g.radius), hi = m1->get_high_index(g.center.x + g.radius);
    if (lo < 0 || lo > hi)
      continue;
    for (int i = lo; i <= hi; ++i)
    {
      const cg_mesh_face& f = m1->get_face(i);
      if (cull && dot(f.normal, relative_velocity) < 0.0f)
        continue;
      vector3d point;
      if (!collide_polygon_polygon(&f, m1, &g, m2, point))
        continue;
      append(hits, normals1, normals2, point, f.normal, g.normal);
      touched = true;
      if (first_only)
        break;
    }
  }
  return touched;
}

bool collide_polygon_polygon(const cg_mesh_face* f1, const cg_mesh* m1, const cg_mesh_face* f2, const cg_mesh* m2,
                             vector3d& out)
{
  const struct
  {
    const cg_mesh_face* edges_of;
    const cg_mesh* edge_mesh;
    const cg_mesh_face* face;
    const cg_mesh* face_mesh;
  } tests[2] = {{f2, m2, f1, m1}, {f1, m1, f2, m2}};
  for (const auto& t : tests)
    for (int k = 0; k < 3; ++k)
    {
      vector3d crossing;
      if (collide_polygon_segment(t.face, t.face_mesh, t.edge_mesh->face_vert(*t.edges_of, k),
                                  t.edge_mesh->face_vert(*t.edges_of, (k + 1) % 3), crossing))
      {
        out = crossing;
        return true;
      }
    }
  return false;
}

bool collision_geometry::bounds_touch(const collision_geometry* g1, const collision_geometry* g2)
{
  if (!g1 || !g2)
    return false;
  return sphere_bounds_touch(g1->get_abs_position(), g1->get_radius(), g2->get_abs_position(), g2->get_radius());
}

bool collision_geometry::collides(collision_geometry* g1, collision_geometry* g2, std::vector<vector3d>* hits,
                                  std::vector<vector3d>* normals1, std::vector<vector3d>* normals2,
                                  unsigned int flags, const vector3d& relative_velocity)
{
  if (!bounds_touch(g1, g2))
    return false;
  const unsigned t1 = g1->get_type(), t2 = g2->get_type();
  if (t1 == CG_NONE || t2 == CG_NONE)
    return false;
  if (t1 == CAPSULE && t2 == CAPSULE)
  {
    float distance = 0.0f;
    return collide_capsule_capsule(world_capsule_of(g1), world_capsule_of(g2), hits, normals1, normals2, distance,
                                   flags, relative_velocity, nullptr);
  }
  if (t1 == MESH && t2 == MESH)
    return collide_mesh_mesh(static_cast<const cg_mesh*>(g1), static_cast<const cg_mesh*>(g2), hits, normals1,
                             normals2, flags, relative_velocity);
  const bool capsule_first = t1 == CAPSULE;
  const auto* cap = static_cast<const collision_capsule*>(capsule_first ? g1 : g2);
  const auto* mesh = static_cast<const cg_mesh*>(capsule_first ? g2 : g1);
  return capsule_against_mesh(cap, cap->get_abs_position(), mesh, capsule_first, hits, normals1, normals2, flags);
}

float collision_geometry::distance_between_cores(const collision_geometry* g1, const collision_geometry* g2,
                                                 vector3d* dir)
{
  if (!g1 || !g2)
    return unmeasured;
  const vector3d apart = g1->get_abs_position() - g2->get_abs_position();
  if (dir)
    *dir = apart;
  const float d = apart.length();
  if (d >= g1->get_radius() + g2->get_radius() || g1->get_type() != CAPSULE || g2->get_type() != CAPSULE)
    return d;
  contact_list hits, normals1, normals2;
  float distance = 0.0f;
  collide_capsule_capsule(world_capsule_of(g1), world_capsule_of(g2), &hits, &normals1, &normals2, distance, 0,
                          ZEROVEC, dir);
  return distance;
}
