/*
 * Moves a camera on direct orders: the slide and orbit calls set its relative position,
 * look_target and roll, and frame_advance turns those into an orientation. With world_collision
 * on, the position is first kept out of the level. The started flag and safe_position carry that
 * check from frame to frame, and a sync clears the flag.
 */
#include "camera/jorby_camera.h"

#include "camera/camera_world.h"
#include "core/error.h"

#include <cmath>

namespace
{
constexpr float arrival_distance = 0.01f;
}

jorby_camera::jorby_camera(const entity_id& id, entity_flavor_t flavor) : game_camera(id, nullptr, flavor) {}

void jorby_camera::sync(camera& other)
{
  if (!get_externally_controlled())
    game_camera::sync(other);
}

vector3d jorby_camera::orbit_point(const vector3d& centre, float radius, float angle, float elevation) const
{
  const bone* parent = has_parent() ? link_ifc()->get_parent() : nullptr;
  const vector3d base = parent ? centre - parent->get_abs_position() : centre;
  const bool level = std::fabs(angle) < 0.0001f;
  const float s = level ? 0.0f : std::sin(angle);
  const float c = level ? 1.0f : std::cos(angle);
  // Elevation only raises the point; the horizontal distance stays the full radius. Radius 2 at
  // elevation pi/2 gives 2 out and 2 up.
  return {base.x + radius * c, base.y + radius * std::sin(elevation), base.z + radius * s};
}

void jorby_camera::place_at(const vector3d& position)
{
  po p = get_rel_po();
  p.set_position(position);
  set_rel_po(p);
  dirty_family(false);
  po_changed();
}

bool jorby_camera::camera_slide_to(const vector3d& position, const vector3d& target, float goal_roll, float speed)
{
  // Below 1 a slide would overshoot, and at 0 or below (or not a number) never arrive.
  if (!(speed >= 1.0f))
  {
    error("slide_to requires that speed be >1.0f");
    speed = 1.0f;
  }
  // Each call covers this share of what remains: at speed 4, a gap of 10 becomes 7.5, then about
  // 5.6. Speed 1 arrives in one call.
  const float k = 1.0f / speed;
  const vector3d at = get_rel_po().get_position();
  const vector3d moved = at + (position - at) * k;
  place_at(moved);
  look_target += (target - look_target) * k;
  roll += (goal_roll - roll) * k;
  return (moved - position).length() < arrival_distance && (look_target - target).length() < arrival_distance &&
         std::fabs(roll - goal_roll) < arrival_distance;
}

bool jorby_camera::camera_slide_to_orbit(const vector3d& centre, float radius, float angle, float elevation,
                                         float speed)
{
  // The current roll is passed as its own goal, so it neither changes nor delays arrival.
  return camera_slide_to(orbit_point(centre, radius, angle, elevation), centre, roll, speed);
}

void jorby_camera::camera_orbit(const vector3d& centre, float radius, float angle, float elevation)
{
  look_target = centre;
  place_at(orbit_point(centre, radius, angle, elevation));
}

void jorby_camera::make_po()
{
  po p = get_rel_po();
  p.set_facing(look_target);
  if (std::fabs(roll) >= 0.001f)
  {
    po turn;
    turn.set_rotate_z(roll);
    // The roll comes first in the product, so it turns about the camera's own z axis rather than
    // its parent's.
    p = turn * p;
  }
  set_rel_po(p);
  dirty_family(false);
  po_changed();
}

void jorby_camera::keep_out_of_world()
{
  const bone* parent = has_parent() ? link_ifc()->get_parent() : nullptr;
  vector3d p = get_abs_position();
  // The first pass sweeps from the look target, later ones from where the last pass ended.
  const vector3d anchor = started ? safe_position : parent ? parent->get_abs_po().slow_xform(look_target) : look_target;
  const vector3d d = p - anchor;
  const float l = d.length();
  vector3d hit, normal;
  // The line runs 0.3 past the camera to find a wall just behind it. At distance 3 with a wall at
  // 3.1, the camera is drawn back to 2.8. The length test also guards the divisions by l.
  if (l > 1e-5f && camera_find_intersection(anchor, anchor + d * ((0.3f + l) / l), get_primary_region(),
                                            camera_query_flags, hit, normal))
    p = hit + (anchor - p) * (0.3f / l);
  safe_position = collide_with_world(this, anchor, 0.3f, p - anchor, get_primary_region());
  started = true;
  // The sweep works in world space, but place_at takes a position relative to the parent.
  place_at(parent ? parent->get_abs_po().inverse_xform(safe_position) : safe_position);
}

void jorby_camera::frame_advance(float dt)
{
  get_listener()->frame_advance(dt);
  if (get_externally_controlled())
    return;
  // Done before make_po, because the facing depends on where the camera finally stands.
  if (world_collision)
    keep_out_of_world();
  make_po();
}
