/*
 * Places capsules in the world and tests points and segments against convex boxes. A capsule keeps
 * a local shape and derives its world end points, axis length and core radius from it: xform()
 * sets them from one pose, split_xform() stretches them over two, and a radius scale goes on
 * afterwards. Owner data comes through g_geometry_hooks, with zero values standing in where there
 * is no owner. A box is six planes relative to the caller's origin, read from a chunk file.
 */
#include "geometry/collision_geometry.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "geometry/geometry_hooks.h"
#include "geometry/collision_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::vector<vector3d> hit_list;
std::vector<vector3d> normal_list1;
std::vector<vector3d> normal_list2;

void colgeom_init_lists()
{
  hit_list.reserve(1024);
  normal_list1.reserve(1024);
  normal_list2.reserve(1024);
}

float collision_geometry::get_radius() const
{
  return owner ? g_geometry_hooks.radius(*owner) : 0.0f;
}

const vector3d& collision_geometry::get_abs_position() const
{
  return owner ? g_geometry_hooks.position(*owner) : ZEROVEC;
}

collision_capsule::collision_capsule(entity* e) : collision_geometry(e, CAPSULE)
{
  compute_dimensions();
}

collision_capsule::collision_capsule() : collision_geometry(nullptr, CAPSULE) {}

collision_capsule::collision_capsule(const collision_capsule& c, const po& t, float s)
    : collision_geometry(c.owner, CAPSULE), char_collisions(c.char_collisions), ter_collisions(c.ter_collisions),
      local(c.local)
{
  transformed = true;
  world_base = t.slow_xform(local.base);
  world_end = t.slow_xform(local.end);
  axis_length = (world_end - world_base).length();
  core_radius = local.radius * s;
}

// For an owner at the origin with r = 2, the base is 0.25 up, the end 1.25 up and the radius 0.5,
// so the shape spans y from -0.25 to 1.75. Without an owner nothing changes.
void collision_capsule::compute_dimensions()
{
  if (!owner)
    return;
  const float r = g_geometry_hooks.radius(*owner);
  local.base = g_geometry_hooks.position(*owner) + vector3d(0.0f, 0.125f * r, 0.0f);
  local.end = local.base + vector3d(0.0f, 0.5f * r, 0.0f);
  local.radius = 0.25f * r;
  world_base = local.base;
  world_end = local.end;
  core_radius = local.radius;
  axis_length = (world_end - world_base).length();
  plain = false;
}

// The new shape is worked out from e by the constructor, not taken from this capsule; only the two
// collision switches carry over.
collision_geometry* collision_capsule::make_instance(entity* e) const
{
  auto* copy = new collision_capsule(e);
  copy->char_collisions = char_collisions;
  copy->ter_collisions = ter_collisions;
  return copy;
}

// A cache of reaches hears of every change of the capsule's.
void collision_capsule::note_reach(float before) const
{
  if (owner && get_radius() != before)
    owner->note_reach_changed();
}

void collision_capsule::apply_radius_scale(float s)
{
  const float before = get_radius();
  // Scales the local radius, not the current one, so calls don't compound: 0.5 given twice still
  // halves it.
  core_radius = local.radius * s;
  note_reach(before);
}

void collision_capsule::xform(const po& t)
{
  const float before = get_radius();
  transformed = true;
  world_base = t.slow_xform(local.base);
  world_end = t.slow_xform(local.end);
  // Drops any earlier radius scale, so a scale has to follow the placing.
  core_radius = local.radius;
  trailing = ZEROVEC;
  axis_length = (world_end - world_base).length();
  placed_from = t;
  plain = true;
  note_reach(before);
}

bool collision_capsule::placed_plainly_at(const po& t) const
{
  return transformed && plain && std::memcmp(&placed_from, &t, sizeof t) == 0 &&
         std::memcmp(&core_radius, &local.radius, sizeof core_radius) == 0;
}

void collision_capsule::split_xform(const po& newer, const po& older, int)
{
  const float before = get_radius();
  transformed = true;
  plain = false;
  const vector3d v = owner ? g_geometry_hooks.velocity(*owner) : ZEROVEC;
  world_base = older.slow_xform(local.base);
  world_end = older.slow_xform(local.end);
  core_radius = local.radius;
  // The end that leads along the velocity takes the newer pose and the other stays at the older
  // one, as the trailing point. With base at 0 and end at 1, a move up by 2 gives 0 to 3, trailing
  // 0; a move down by 2 gives -2 to 1, trailing 1. Zero velocity takes the second branch.
  if (dot(world_end - world_base, v) > 0.0f)
  {
    trailing = world_base;
    world_end = newer.slow_xform(local.end);
  }
  else
  {
    trailing = world_end;
    world_base = newer.slow_xform(local.base);
  }
  axis_length = (world_end - world_base).length();
  note_reach(before);
}

void collision_capsule::get_closest_point_along_dir(vector3d* out, const vector3d& dir_in) const
{
  vector3d dir = dir_in;
  dir.normalize();
  const float pb = dot(world_base, dir), pe = dot(world_end, dir);
  const vector3d from = pb < pe ? world_base : (pe < pb ? world_end : 0.5f * (world_base + world_end));
  *out = from - local.radius * dir;
}

void collision_capsule::get_min_extent(vector3d* out) const
{
  *out = {std::min(world_base.x, world_end.x) - core_radius, std::min(world_base.y, world_end.y) - core_radius,
          std::min(world_base.z, world_end.z) - core_radius};
}

void collision_capsule::get_max_extent(vector3d* out) const
{
  *out = {std::max(world_base.x, world_end.x) + core_radius, std::max(world_base.y, world_end.y) + core_radius,
          std::max(world_base.z, world_end.z) + core_radius};
}

convex_box::convex_box()
    : bbox_min(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), bbox_max(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f)
{
  for (vector4d& p : planes)
    p = {0.0f, 0.0f, 0.0f, 0.0f};
}

// Plane normals point outwards, and a point exactly on a plane counts as inside.
bool convex_box::contains(const vector3d& point, const vector3d& origin) const
{
  const vector3d local = point - origin;
  for (const vector4d& p : planes)
    if (p.x * local.x + p.y * local.y + p.z * local.z - p.w > 0.0f)
      return false;
  return true;
}

bool convex_box::collide_with_segment(const vector3d& p0, const vector3d& p1, const vector3d& origin, vector3d& out,
                                      bool skip_floor) const
{
  int floor = -1;
  if (skip_floor)
    for (int i = 0; i < 6; ++i)
      if (floor < 0 || planes[i].y < planes[floor].y)
        floor = i;
  const vector3d a = p0 - origin, b = p1 - origin;
  vector3d dir = b - a;
  dir.normalize();
  auto inside = [this](const vector3d& q) {
    for (const vector4d& p : planes)
      if (p.x * q.x + p.y * q.y + p.z * q.z - p.w > 0.0f)
        return false;
    return true;
  };
  for (int i = 0; i < 6; ++i)
  {
    if (i == floor)
      continue;
    const vector4d& p = planes[i];
    vector3d h;
    if (!collide_line_with_plane_infinite(a, b, p.x, p.y, p.z, p.w, h))
      continue;
    if (dot(b - a, h - a) < 0.0f || (h - a).length2() > (b - a).length2())
      continue;
    // A point just before the hit must be inside, which keeps exits and drops entries. For walls
    // at x = -1 and 1 and a segment from -3 to 3, the hit at -1 tests -1.001 and is refused, while
    // the hit at 1 tests 0.999 and passes.
    if (!inside(h - 0.001f * dir))
      continue;
    out = h + origin;
    return true;
  }
  return false;
}

bool convex_box::first_wall_crossing(const vector3d& p0, const vector3d& p1, const vector3d& origin,
                                     vector3d& out) const
{
  const vector3d a = p0 - origin, b = p1 - origin;
  // The part of the segment inside every plane runs from t_in to t_out.
  float t_in = 0.0f, t_out = 1.0f;
  bool starts_outside = false, ends_outside = false;
  for (const vector4d& p : planes)
  {
    const float fa = p.x * a.x + p.y * a.y + p.z * a.z - p.w;
    const float fb = p.x * b.x + p.y * b.y + p.z * b.z - p.w;
    if (fa > 0.0f && fb > 0.0f)
      return false;
    if (fa > 0.0f)
    {
      starts_outside = true;
      // fa and fb are signed distances of the two ends, so this is the fraction at which the plane
      // is met: 2 and -6 give 2 / 8 = 0.25. One is positive and the other is not, so the divisor
      // is never zero.
      t_in = std::max(t_in, fa / (fa - fb));
    }
    else if (fb > 0.0f)
    {
      ends_outside = true;
      t_out = std::min(t_out, fa / (fa - fb));
    }
  }
  // t_in beyond t_out means the segment crosses planes but passes the box by; with neither end
  // outside a plane it stays within the box.
  if (t_in > t_out || !(starts_outside || ends_outside))
    return false;
  out = p0 + (starts_outside ? t_in : t_out) * (p1 - p0);
  return true;
}

void serial_in(chunk_file& file, convex_box* box)
{
  chunk_flavor flavor;
  for (serial_in(file, &flavor); flavor != CHUNK_END && flavor != chunk_flavor(""); serial_in(file, &flavor))
  {
    if (flavor == chunk_flavor("planes"))
    {
      bool placed = true;
      for (vector4d& p : box->planes)
        for (float* f : {&p.x, &p.y, &p.z, &p.w})
        {
          // Read before it is tested, and even after a bad number, so that all 24 values are
          // consumed and the fault is reported once.
          serial_in(file, f);
          placed = placed && within_level_reach(*f);
        }
      if (!placed)
        file.report_fault("a convex box's planes hold a number beyond any level's reach");
    }
    else if (flavor == chunk_flavor("bbox"))
    {
      serial_in(file, &box->bbox_min);
      serial_in(file, &box->bbox_max);
      if (!within_level_reach(box->bbox_min) || !within_level_reach(box->bbox_max))
        file.report_fault("a convex box's bbox holds a number beyond any level's reach");
    }
    else
      error(stringx("unknown chunk type '") + flavor.c_str() + "' in '" + file.get_name());
  }
}
