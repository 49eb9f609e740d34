// The point a flyer heads for each frame: straight at its aim, or round or over the wall that
// blocks it, always kept clear of the ground, the ceiling and side walls.
#include "ai/ai_locomotion_fly.h"

#include "entity/entity.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

namespace
{
// Shared by the probes below as the world's vertical axis, so a height offset is a plain multiple
// of it.
constexpr vector3d up{0.0f, 1.0f, 0.0f};

// Dropping the height before normalizing leaves a pure heading, so the dot products taken later
// compare compass directions whatever the slope.
vector3d flat_unit(vector3d v)
{
  v.y = 0.0f;
  return v.normalize();
}
} // namespace

// Walks a short downward ray up the wall from p until it finds a top. With step 2 and max 8 the
// rays cover heights 0 to 2, 1.9 to 3.9 and so on, five at most; the 0.1 overlap leaves no gap
// between them.
bool check_vertical(const vector3d& a, const vector3d& p, float step, float max)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  // Open space, as beyond an entity's surface: nothing to climb.
  if (!t || t->find_sector(p))
    return false;
  line_info q;
  q.end = p;
  q.start = p + up * step;
  float h = 0.0f;
  bool hit = false;
  for (;;)
  {
    hit = q.check_collision(QUERY_TERRAIN, false);
    if (hit || h >= max)
      break;
    h += step;
    q.end = q.start - up * 0.1f;
    q.start = q.end + up * step;
  }
  if (!hit)
    return false;
  // A top found with h at 12 is accepted outright. From 15 up, a point 2 units off the surface
  // must also have a clear line to a.
  if (h < 15.0f)
    return true;
  vector3d hit_point;
  vector3d normal;
  return !find_intersection(q.hit_point + q.hit_normal * 2.0f, a, nullptr, QUERY_TERRAIN, &hit_point, &normal, nullptr,
                            nullptr);
}

vector3d ai_locomotion_fly::calculate_flying_path_point(const vector3d& target)
{
  const entity* e = get_my_entity();
  const vector3d p = e->get_abs_position();
  const po& placement = e->get_abs_po();
  const vector3d toward = flat_unit(target - p);
  const vector3d side = flat_unit(placement.get_x_facing());
  const vector3d ahead = flat_unit(placement.get_facing());
  const float r = avoidance_radius;
  vector3d point = target;
  vector3d hit;
  vector3d n;
  if (avoiding && avoid_sideways)
  {
    const vector3d slide_side = avoid_side_flip ? -side : side;
    // Either ray is enough to keep following the wall. A dot below 0.9 means its normal has turned
    // by more than about 26 degrees.
    const bool met = cast(p, p + slide_side * 15.0f, &hit, &n) || cast(p, p + ahead * 15.0f, &hit, &n);
    // Lost the wall, or met another one.
    if (!met || dot(flat_unit(n), wall_normal) < 0.9f)
      avoiding = false;
    else if (cast(p, p + ahead * 4.0f, &hit, &n) && check_vertical(target, hit - n * 0.1f, 2.0f, 8.0f))
    {
      point = p + toward * 5.0f + up * 20.0f;
      avoid_vertical = true;
      avoid_sideways = false;
    }
    else
    {
      point = p + wall_normal * 3.0f + slide_dir * 20.0f;
      point.y = target.y;
    }
  }
  else if (avoiding && avoid_vertical)
  {
    // The ray starts 1.5 below the flyer, so a climb goes on until that lower line clears the wall
    // too. With nothing met, the flyer must also be 2 above the target before it lets go.
    const bool met = cast(p - up * 1.5f, p + toward * 15.0f, &hit, &n);
    if ((!met && p.y >= target.y + 2.0f) || (met && dot(flat_unit(n), wall_normal) < 0.9f))
      avoiding = false;
    else
      point = p + toward * 5.0f + up * (avoid_up ? 20.0f : -20.0f);
  }
  else
    avoiding = false;
  vector3d blocked;
  vector3d blocked_normal;
  // Both rays must hit: a wall ahead is ignored while the straight line to the target is clear.
  // This also runs when a branch above has just ended an avoidance, so the next wall can be taken
  // up in the same call.
  if (!avoiding && cast(p, p + ahead * 10.0f, &hit, &n) && cast(p, target, &blocked, &blocked_normal))
  {
    wall_normal = flat_unit(n);
    avoiding = true;
    vector3d aim = target - p;
    aim.y = 0.0f;
    const bool aim_across = aim.length2() > min_length2;
    const float a = wrap_angle(yaw_of(normalized(aim)) - yaw_of(wall_normal));
    // The probe starts 0.1 behind the blocking surface, because check_vertical refuses a point
    // that lies in open space.
    if (check_vertical(target, blocked - blocked_normal * 0.1f, 4.0f, 100.0f))
    {
      avoid_sideways = false;
      avoid_vertical = true;
      avoid_up = true;
    }
    else
    {
      avoid_sideways = true;
      avoid_vertical = false;
      avoid_side_flip = aim_across && a >= 0.0f;
    }
    // A wall normal of (0, 0, 1) gives a slide along (1, 0, 0), or (-1, 0, 0) when flipped.
    slide_dir = cross(up, wall_normal);
    if (avoid_side_flip)
      slide_dir = -slide_dir;
    // Even when climbing was chosen, this call still heads along the wall; the climbing branch can
    // take over from the next one.
    point = p + wall_normal * 3.0f + slide_dir * 20.0f;
  }
  else if (!avoiding)
    point = target;
  // Clearance from the floor or ceiling it heads for, the side walls and what lies ahead low
  // or high.
  if (point.y < p.y && cast(p, p - up * r, &hit, nullptr))
    point.y = hit.y + r;
  else if (point.y > p.y && cast(p, p + up * r, &hit, nullptr))
    point.y = hit.y - r;
  // Each side wall pushes along its own normal, so two facing walls cancel out and leave the point
  // centred.
  if (cast(p, p + side * r, nullptr, &n))
    point += n * r;
  if (cast(p, p - side * r, nullptr, &n))
    point += n * r;
  if (cast(p, p - up * r + ahead * r, nullptr, nullptr))
    point += up * r;
  if (cast(p, p + up * r + ahead * r, nullptr, nullptr))
    point -= up * r;
  avoid_point = point;
  return point;
}
