/*
 * Per-frame movers that act on entities through forces or by writing their placement.
 * gravity_generator and launcher apply force increments to the physical interface, while the
 * angle, dolly and contact controllers compute a new placement, store it with set_rel_po and
 * finish with moved(). Each does its whole step in frame_advance.
 */
#include "world/motion_object.h"

#include "core/developer_options.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "platform/input/input_mgr.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

void gravity_generator::frame_advance(float dt)
{
  // With no options object, gravity counts as on; gravity_on() below keeps the same rule.
  if (!g_world_ptr ||
      (os_developer_options::instance && !os_developer_options::instance->get_flag(os_developer_options::GRAVITY)))
    return;
  for (entity* e : g_world_ptr->get_active_entities())
  {
    physical_interface* p = e ? e->physical_ifc() : nullptr;
    if (!p || !p->is_flagged(physical_interface::ENABLED) || !p->is_flagged(physical_interface::GRAVITY) ||
        e->is_stationary())
      continue;
    if (!p->is_effectively_standing() && !p->is_flagged(physical_interface::SKIP_GRAVITY))
    {
      // The frame time is already part of this value: gravity 10, mass 2, dt 0.1 and both factors
      // 1 give -2 along y.
      const float weight = -g_gravity * p->get_mass() * dt * e->get_time_dilation() * p->get_gravity_multiplier();
      p->apply_force_increment({0.0f, weight, 0.0f}, physical_interface::CONTINUOUS_FORCE, IGNORE_LOC, 0);
    }
    // The skip request lasts one pass: it is cleared here whether or not it suppressed the pull.
    p->set_flag(physical_interface::SKIP_GRAVITY, false);
  }
}

namespace {

bool gravity_on()
{
  return !os_developer_options::instance || os_developer_options::instance->get_flag(os_developer_options::GRAVITY);
}

constexpr int control_camera_hold = 26;
constexpr float half_pi = 1.5707964f;

void moved(entity& e)
{
  e.dirty_family(false);
  e.po_changed();
}

}  // namespace

void launcher::frame_advance(float)
{
  if (!armed || !target_entity)
    return;
  const float h = height_source ? height_source(height_context) : 0.0f;
  const float lift = 2.0f * g_gravity * h;
  // The speed that reaches height h is sqrt(2gh): gravity 10 and height 5 give 10. The root is
  // taken only of a positive value, as a negative one would give NaN.
  float v = lift > 0.0f ? std::sqrt(lift) : lift;
  physical_interface* phys = target_entity->physical_ifc();
  // Upward speed already present counts toward the launch: needing 10 while rising at 4 leaves 6
  // to add, and never less than 0.
  if (gravity_on() && phys && phys->get_velocity().y > 0.0f)
    v = std::max(0.0f, v - phys->get_velocity().y);
  if (phys)
    phys->apply_force_increment(direction * (v * phys->get_mass()), physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
}

void theta_and_psi_mcs::frame_advance(float)
{
  if (!ent || (input_mgr::instance && input_mgr::instance->get_control_state(control_camera_hold) >= 2.0f / 3.0f))
    return;
  theta += theta_step;
  // Pitch stops a quarter turn either way, while theta runs on freely.
  psi = std::clamp(psi + psi_step, -half_pi, half_pi);
  po pitch;
  pitch.set_rot(XVEC, psi);
  po yaw;
  yaw.set_rot(YVEC, theta);
  po turned = ent->get_rel_po();
  // The orientation is rebuilt from the two running angles, and the position part of the placement
  // is kept.
  turned.set_orientation((pitch * yaw).get_orientation());
  ent->set_rel_po(turned);
  moved(*ent);
}

void dolly_and_strafe_mcs::frame_advance(float)
{
  do_dolly(dolly);
  do_strafe(strafe);
  do_lift(lift);
  // The amounts are requests for one frame; left set, they would repeat the move.
  dolly = strafe = lift = 0.0f;
}

void dolly_and_strafe_mcs::move_by(const vector3d& offset)
{
  if (!ent)
    return;
  po placed = ent->get_rel_po();
  placed.set_position(ent->get_abs_position() + offset);
  ent->set_rel_po(placed);
  moved(*ent);
}

void dolly_and_strafe_mcs::do_dolly(float d)
{
  if (ent)
    move_by(ent->get_abs_po().get_z_facing() * d);
}

void dolly_and_strafe_mcs::do_strafe(float d)
{
  if (ent)
    move_by(ent->get_abs_po().non_affine_slow_xform(XVEC) * d);
}

void dolly_and_strafe_mcs::do_lift(float d)
{
  // Needs no null test of its own, since move_by makes one before touching the entity.
  move_by(YVEC * d);
}

void linear_joint::frame_advance(float)
{
  separating = false;
  if (kind != contact_type || !ent)
    return;
  vector3d v;
  ent->get_velocity(&v);
  vector3d position = ent->get_abs_position();
  const vector3d q = ent->get_updated_closest_point_along_dir(n);
  // Depth of the entity's closest point behind the plane through p: with n up, p at height 0 and q
  // at -0.2, k is 0.2 and the entity is lifted by that much.
  const float k = dot(p - q, n);
  if (k > 0.0f)
    position += n * k;
  const float vn = -dot(v, n);
  if (one_sided && vn < 0.0f) {
    separating = true;
  } else {
    // Cancels the motion along the normal: n (0,1,0) and v (3,-4,0) give vn 4 and leave (3,0,0).
    // With friction 0.5 the drag below is (0.1 + 4) x 0.5 = 2.05, so v ends at (0.95,0,0).
    v += n * vn;
    const float m = (n * vn).length();
    vector3d u = v;
    u.normalize();
    vector3d f = -u * ((0.1f + m) * friction * std::fabs(dot(n, YVEC)));
    if (f.y > 0.0f)
      f.y = 0.0f;
    // Drag that would stop or reverse the slide brings it to rest instead.
    if (dot(v + f, v) <= 0.0f)
      v = ZEROVEC;
    else
      v += f;
  }
  po placed = ent->get_abs_po();
  placed.set_position(position);
  // The position was worked out in world space, so a child's placement is turned back into its
  // parent's space before it is stored.
  if (ent->has_parent())
    placed = ent->link_ifc()->get_parent()->get_abs_po().inverse() * placed;
  ent->set_rel_po(placed);
  moved(*ent);
  ent->update_colgeom(nullptr);
  if (physical_interface* phys = ent->physical_ifc())
    phys->set_velocity(v);
}
