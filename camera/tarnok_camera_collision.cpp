// The chase camera's collision correction: the candidate position is pulled in toward the
// look point until the view line is free and short feelers around the camera touch nothing.
// Inside camera boxes (vents and the like) the level's geometry does not stop the camera.

#include "camera/camera_collision.h"
#include "camera/camera_world.h"
#include "camera/tarnok_camera.h"

namespace
{
// The view line runs this far past the candidate, so a wall right behind it counts.
constexpr float view_line_overshoot = 0.1f;
// How far in front of what it meets the camera stays, and each feeler pass's step in.
constexpr float collision_wall_gap = 0.075f;
constexpr float collision_feeler_length = 0.1f;
constexpr int max_feeler_passes = 20;
// Closer than about 1.22 to the look point the camera stops stepping in.
constexpr float collision_near_look_sq = 1.5f;

region_node* line_start_region(const vector3d& p)
{
  return g_path_graph_hooks.find_region ? g_path_graph_hooks.find_region(p) : nullptr;
}

// A world line query from the region of its start; with reverse allowed, a start outside
// the world is traced from the end instead.
bool camera_line_hits(vector3d from, vector3d to, bool allow_reverse, vector3d& hit)
{
  region_node* start = allow_reverse ? get_region_node(from, to) : line_start_region(from);
  vector3d normal;
  return camera_find_intersection(from, to, start, camera_query_flags, hit, normal);
}

// Whether the segment crosses the box's walls; a disabled box has none.
bool crosses_box_walls(const camera_box* box, const vector3d& from, const vector3d& to)
{
  vector3d entry;
  return g_chase_camera_hooks.box_collide_segment && g_chase_camera_hooks.box_collide_segment(box, from, to, entry);
}

bool feeler_touches(const vector3d& from, const vector3d& to)
{
  vector3d hit;
  return camera_line_hits(from, to, false, hit) && !find_camera_box(to);
}

bool any_feeler_touches(const vector3d& p, const vector3d& side)
{
  const vector3d across = collision_feeler_length * side, up = collision_feeler_length * YVEC;
  return feeler_touches(p, p + across) || feeler_touches(p, p - across) || feeler_touches(p, p + up) ||
         feeler_touches(p, p - up);
}
} // namespace

const camera_box* find_camera_box(const vector3d& p)
{
  const chase_camera_hooks& h = g_chase_camera_hooks;
  if (h.villain_mode && h.villain_mode() && !g_grimbo_camera_boxes_enabled)
    return nullptr;
  return h.find_camera_box ? h.find_camera_box(p) : nullptr;
}

bool tarnok_camera::collision_correct_position(vector3d& p)
{
  const vector3d u = normalized(look_point - p);
  float d2 = (look_point - p).length2();
  const vector3d side = cross(YVEC, u);
  const vector3d end = p - view_line_overshoot * u;
  vector3d hit_point;
  const bool hit = camera_line_hits(look_point, end, true, hit_point);
  const camera_box* box = nullptr;
  if (vent_camera || (hint_mask & HINT_SPINE_FOCUS_BOXES) || get_mode() == AXIS_MODE)
  {
    if (hit)
      box = find_camera_box(hit_point);
    if (!box)
      box = find_camera_box(end);
    if (!box)
      box = find_camera_box(0.5f * (look_point + end));
    colliding = hit && box && crosses_box_walls(box, look_point, p);
  }
  else
    colliding = hit;
  if (hit && !box)
  {
    p = hit_point + collision_wall_gap * u;
    d2 = (look_point - p).length2();
  }
  for (int pass = 0; pass < max_feeler_passes; ++pass)
  {
    if (!any_feeler_touches(p, side))
    {
      if (d2 < collision_near_look_sq)
        colliding = true;
      break;
    }
    colliding = true;
    if (d2 < collision_near_look_sq)
      break;
    p += collision_wall_gap * u;
    d2 = (look_point - p).length2();
  }
  return false;
}
