#include "camera/jorby_camera.h"

#include "core/error.h"

#include <cmath>

namespace
{
constexpr float arrival_distance = 0.01f;
}

vector3d jorby_camera_entity::orbit_point(const vector3d& centre, float radius, float yaw, float pitch) const
{
  const bone* parent = link_ifc() ? link_ifc()->get_parent() : nullptr;
  const vector3d base = parent ? centre - parent->get_abs_position() : centre;
  const bool level = yaw > -0.0001f && yaw < 0.0001f;
  const float s = level ? 0.0f : std::sin(yaw);
  const float c = level ? 1.0f : std::cos(yaw);
  return {base.x + radius * c, base.y + radius * std::sin(pitch), base.z + radius * s};
}

void jorby_camera_entity::place_at(const vector3d& position)
{
  po p = get_rel_po();
  p.set_position(position);
  set_rel_po(p);
  dirty_family(false);
  po_changed();
}

bool jorby_camera_entity::camera_slide_to(const vector3d& position, const vector3d& target, float roll, float speed)
{
  if (speed < 1.0f)
    error("slide_to requires that speed be >1.0f");
  const float k = 1.0f / speed;
  const vector3d at = get_rel_po().get_position();
  const vector3d moved = at + (position - at) * k;
  place_at(moved);
  const vector3d looked = state.get_target() + (target - state.get_target()) * k;
  state.set_target(looked);
  const float rolled = state.get_roll() + (roll - state.get_roll()) * k;
  state.camera_set_roll(rolled);
  return (moved - position).length() < arrival_distance && (looked - target).length() < arrival_distance &&
         std::fabs(rolled - roll) < arrival_distance;
}

bool jorby_camera_entity::camera_slide_to_orbit(const vector3d& centre, float radius, float yaw, float pitch,
                                                float speed)
{
  return camera_slide_to(orbit_point(centre, radius, yaw, pitch), centre, state.get_roll(), speed);
}

void jorby_camera_entity::camera_orbit(const vector3d& centre, float radius, float yaw, float pitch)
{
  state.set_target(centre);
  place_at(orbit_point(centre, radius, yaw, pitch));
}

void jorby_camera_entity::make_po()
{
  po p = get_rel_po();
  p.set_facing(state.get_target());
  if (std::fabs(state.get_roll()) >= 0.001f)
  {
    po roll;
    roll.set_rotate_z(state.get_roll());
    p = roll * p;
  }
  set_rel_po(p);
  dirty_family(false);
  po_changed();
}

void jorby_camera_entity::frame_advance(float dt)
{
  camera::frame_advance(dt);
  if (!get_externally_controlled())
    make_po();
}
