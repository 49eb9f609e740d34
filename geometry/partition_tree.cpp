/*
 * Grows a binary tree of planes and answers point, segment and sphere queries on it. Each query
 * starts at the root and picks a child by the signed distance to the node's plane; running out of
 * children behind a plane means solid matter, in front of one open space. The segment and sphere
 * searches recurse with one shared query record, through which hits and normals reach the caller's
 * variables. An empty tree holds no sector and stops no segment, but counts as solid for a sphere.
 */
#include "geometry/partition_tree.h"

#include "geometry/collision_tests.h"

#include <cmath>
#include <xmmintrin.h>

// Sides 0 and 1 need a parent, whose child link is overwritten. Side 2 leaves earlier nodes in the
// deque until clear.
tree_t::node* tree_t::insert(const branch& at, const partition3& value)
{
  node& added = nodes.emplace_back();
  added.value = value;
  if (at.side == 2)
  {
    root = &added;
    node_count = 1;
    return &added;
  }
  (at.side == 0 ? at.parent->front : at.parent->back) = &added;
  ++node_count;
  return &added;
}

void tree_t::clear()
{
  root = nullptr;
  node_count = 0;
  nodes.clear();
}

sector* tree_t::find_sector(const vector3d& p) const
{
  return find_sector_from(root, p);
}

sector* tree_t::find_sector_from(const node* n, const vector3d& p)
{
  while (n)
  {
    const bool behind = n->value.distance(p) < 0.0f;
    const node* next = behind ? n->back : n->front;
    if (!next)
      return behind ? nullptr : n->value.sect;
    n = next;
  }
  return nullptr;
}

// Lane k holds point k. Each plane test is distance's own operations in its order, so every
// lane decides as find_sector does; from the first node where the points part, each goes on alone.
void tree_t::find_four_sectors(const vector3d* const (&p)[4], sector* (&out)[4]) const
{
  const __m128 x = _mm_setr_ps(p[0]->x, p[1]->x, p[2]->x, p[3]->x);
  const __m128 y = _mm_setr_ps(p[0]->y, p[1]->y, p[2]->y, p[3]->y);
  const __m128 z = _mm_setr_ps(p[0]->z, p[1]->z, p[2]->z, p[3]->z);
  const node* n = root;
  while (n)
  {
    const partition3& v = n->value;
    __m128 dist = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.normal.x), x), _mm_mul_ps(_mm_set1_ps(v.normal.y), y));
    dist = _mm_sub_ps(_mm_add_ps(dist, _mm_mul_ps(_mm_set1_ps(v.normal.z), z)), _mm_set1_ps(v.d));
    // Bit k is set when point k is behind: 0 sends all four to the front, 0xf all to the back, and
    // 0b0101 parts points 0 and 2 from the others.
    const int behind = _mm_movemask_ps(_mm_cmplt_ps(dist, _mm_setzero_ps()));
    if (behind != 0 && behind != 0xf)
    {
      for (int k = 0; k < 4; ++k)
        out[k] = find_sector_from(n, *p[k]);
      return;
    }
    const node* next = behind ? n->back : n->front;
    if (!next)
    {
      for (sector*& s : out)
        s = behind ? nullptr : v.sect;
      return;
    }
    n = next;
  }
  for (sector*& s : out)
    s = nullptr;
}

int tree_t::split(const partition3& p, const vector3d& a, const vector3d& b, float& da, float& db, vector3d& point,
                  vector3d& normal)
{
  da = p.distance(a);
  db = p.distance(b);
  // An end less than 0.01 from the plane counts as on it and follows the other end: 0.005 and 2
  // give front, 0 and -5 give behind.
  auto side = [](float d) { return d >= 0.01f ? 1 : (d <= -0.01f ? -1 : 0); };
  const int sa = side(da), sb = side(db);
  if (sa == 0 && sb == 0)
    return 3;
  if (sa >= 0 && sb >= 0)
    return 0;
  if (sa <= 0 && sb <= 0)
    return 1;
  // The ends lie at least 0.01 off on opposite sides, so the divisor is not zero: da 3 and db -1
  // make it -4, putting the point 0.75 of the way to b.
  point = a + (-da / dot(p.normal, b - a)) * (b - a);
  normal = p.normal;
  return 2;
}

bool tree_t::find_intersection(const vector3d& a, const vector3d& b, vector3d& hit, vector3d& normal) const
{
  segment_query q{false, false, &hit, &normal};
  return segment_step(q, root, true, a, b, normal);
}

bool tree_t::segment_step(segment_query& q, const node* n, bool via_back, const vector3d& start, const vector3d& end,
                          const vector3d& ref) const
{
  if (!n)
  {
    // A segment that no plane has cut is no hit, even in solid matter.
    if (!via_back || !q.split)
      return false;
    *q.hit = q.far ? start : end;
    *q.normal = ref;
    return true;
  }
  float da, db;
  vector3d m, pn;
  switch (split(n->value, start, end, da, db, m, pn))
  {
  case 0:
  case 3:
    return segment_step(q, n->front, false, start, end, ref);
  case 1:
    return segment_step(q, n->back, true, start, end, ref);
  default:
    break;
  }
  q.split = true;
  const bool start_behind = da < 0.0f;
  // Both reference normals face the side the start is on. Once far is set, a near piece keeps the
  // normal of the plane its own start lies on.
  const vector3d near_ref = q.far ? ref : (db < 0.0f ? pn : -pn);
  if (segment_step(q, start_behind ? n->back : n->front, start_behind, start, m, near_ref))
    return true;
  // Later pieces begin at a cut, so their hit is their start. Falling from y 3 to -1 through a
  // floor at 0, the near piece finds open space and the far one hits at 0.
  q.far = true;
  const vector3d far_ref = db < 0.0f ? pn : -pn;
  return segment_step(q, start_behind ? n->front : n->back, !start_behind, m, end, far_ref);
}

bool tree_t::in_world(const vector3d& centre, float radius, const vector3d& dir, vector3d& normal,
                      vector3d& hit) const
{
  // The planes met on the way down, kept from query to query so that none allocates.
  thread_local std::vector<partition3> touching;
  touching.clear();
  // The normal may be written even when the answer is true, as sphere_step sets it on the way
  // down.
  sphere_query q{centre, radius, dir, &normal, &hit, touching};
  return !sphere_step(q, root, true);
}

bool tree_t::solid_contact(sphere_query& q)
{
  const std::vector<partition3>& t = q.touching;
  const vector3d& c = q.centre;
  const float r = q.radius;
  switch (t.size())
  {
  case 0:
    *q.normal = YVEC;
    *q.hit = c;
    return true;
  case 1:
    *q.hit = c - t[0].distance(c) * t[0].normal;
    *q.normal = t[0].normal;
    return (*q.hit - c).length2() < r * r;
  case 2:
  {
    vector3d h;
    if (!collide_sphere_two_partition3s(c, r, t[0], t[1], h))
      return false;
    *q.hit = h;
    *q.normal = dot(t[0].normal, c - h) > dot(t[1].normal, c - h) ? t[0].normal : t[1].normal;
    return (h - c).length2() < r * r;
  }
  default:
    break;
  }
  float best = 0.0f;
  *q.hit = c;
  // Of the corners made by three planes, the farthest still inside the sphere wins; a single
  // triple refused by the corner test means no contact.
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t k = j + 1; k < n; ++k)
      {
        vector3d h;
        if (!collide_sphere_three_partition3s(c, r, t[i], t[j], t[k], h))
          return false;
        const float dist = (h - c).length();
        if (dist >= r || dist <= best)
          continue;
        best = dist;
        *q.hit = h;
        const partition3* pick = &t[i];
        for (const partition3* p : {&t[j], &t[k]})
          if (dot(p->normal, c - h) >= dot(pick->normal, c - h))
            pick = p;
        *q.normal = pick->normal;
      }
  return true;
}

bool tree_t::sphere_step(sphere_query& q, const node* n, bool via_back) const
{
  if (!n)
    return via_back && solid_contact(q);
  const partition3& p = n->value;
  const float s = p.distance(q.centre);
  if (s >= q.radius)
    return sphere_step(q, n->front, false);
  if (s <= -q.radius)
    return sphere_step(q, n->back, true);
  // When the back child is the same plane reversed, nothing but the plane itself lies behind both,
  // so the search skips to that child's front and records neither plane.
  const bool twin = n->back && n->back->value.d == -p.d && n->back->value.normal.x == -p.normal.x &&
                    n->back->value.normal.y == -p.normal.y && n->back->value.normal.z == -p.normal.z;
  if (!twin)
  {
    q.touching.push_back(p);
    if (dot(q.dir, p.normal) < 0.0001f)
      *q.normal = p.normal;
  }
  bool contact = twin ? sphere_step(q, n->back->front, false) : sphere_step(q, n->back, true);
  if (!contact)
  {
    // Recorded normals point out of the side being searched, so the plane turns round before the
    // front is tried.
    if (!twin)
      q.touching.back().reverse();
    contact = sphere_step(q, n->front, false);
  }
  if (!twin)
    q.touching.pop_back();
  return contact;
}
