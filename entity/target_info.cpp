/*
 * Measures how one entity stands to another (distance, direction, turn, line of sight) and
 * estimates eye and chest points. The cached queries share one pattern: fresh() tests a bit in
 * valid, a miss computes and stores the answer, and the bit is then set. The turn queries rest on
 * plane_angle, which flattens two directions into a plane of the entity's axes and signs the angle
 * between them. Since target starts out null and the queries read its position or transform, it
 * has to be set first, and the bits cleared when it changes.
 */
#include "entity/target_info.h"

#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/entity_placement.h"
#include "geometry/collision_geometry.h"
#include "entity/running_world.h"

#include <cmath>
#include <numbers>

namespace
{
// Drops the part of d outside the plane of a and b. The sum is a true projection only while a and
// b are perpendicular unit vectors.
vector3d project(const vector3d& d, const vector3d& a, const vector3d& b)
{
  return normalized(a * dot(d, a) + b * dot(d, b));
}

// The angle from first to second in the plane of a and b, signed about s.
float plane_angle(const vector3d& a, const vector3d& b, const vector3d& s, const vector3d& first,
                  const vector3d& second)
{
  const vector3d p1 = project(normalized(first), a, b);
  const vector3d p2 = project(normalized(second), a, b);
  const float c = dot(p1, p2);
  // The cut-offs keep rounding from handing acos a value outside [-1, 1], which would give NaN.
  // They also snap angles within about 0.8 degrees of 0 or pi.
  if (c < -0.9999f)
    return std::numbers::pi_v<float>;
  if (c > 0.9999f)
    return 0.0f;
  const float angle = c == 0.0f ? std::numbers::pi_v<float> / 2.0f : std::acos(c);
  // With right, up and forward along x, y and z, first (0, 0, 1) and second (1, 0, 0) give c = 0
  // and a cross product of (0, -1, 0), so the result is -pi/2.
  return dot(cross(p2, p1), s) < 0.0f ? -angle : angle;
}

struct axes
{
  vector3d right, up, forward;
};

axes corrected_axes(const entity* e)
{
  axes out;
  get_corrected_axis_info(e, out.right, out.up, out.forward);
  return out;
}
} // namespace

float calculate_xz_angle_relative_to_local_po(entity* e, const vector3d& dir)
{
  const axes x = corrected_axes(e);
  return plane_angle(x.right, x.forward, x.up, x.forward, dir);
}

float calculate_xz_angle_relative_to_local_po(entity* e, const vector3d& from, const vector3d& to)
{
  const axes x = corrected_axes(e);
  return plane_angle(x.right, x.forward, x.up, from, to);
}

float calculate_xz_angle_relative_to_local_po(const po& p, const vector3d& from, const vector3d& to)
{
  return plane_angle(p.get_x_facing(), p.get_z_facing(), p.get_y_facing(), from, to);
}

float calculate_yz_angle_relative_to_local_po(entity* e, const vector3d& dir)
{
  const axes x = corrected_axes(e);
  // Here a direction along the up axis comes out as +pi/2, given the same axes.
  return plane_angle(x.up, x.forward, x.right, x.forward, dir);
}

float calculate_yz_angle_relative_to_local_po(entity* e, const vector3d& from, const vector3d& to)
{
  const axes x = corrected_axes(e);
  return plane_angle(x.up, x.forward, x.right, from, to);
}

float target_info::distance_to_target_sq(bool force)
{
  if (!fresh(DISTANCE_SQ, force))
  {
    dist_sq = entity_to_entity_distance_sq(self, target);
    valid |= DISTANCE_SQ;
  }
  return dist_sq;
}

float target_info::distance_to_target(bool force)
{
  if (!fresh(DISTANCE, force))
  {
    const float d2 = distance_to_target_sq(force);
    // A squared distance that is not positive is passed through, so sqrt never sees a negative
    // number.
    dist = d2 > 0.0f ? std::sqrt(d2) : d2;
    valid |= DISTANCE;
  }
  return dist;
}

float target_info::y_distance_to_target(bool) const
{
  return target->get_abs_position().y - self->get_abs_position().y;
}

const vector3d* target_info::unit_vector_self_to_target(bool force)
{
  if (!fresh(UNIT_VECTOR, force))
  {
    const vector3d d = target->get_abs_position() - self->get_abs_position();
    distance_to_target_sq(force);
    const float len = distance_to_target(force);
    // The offset stays unscaled when it is zero or the distance is not positive, which avoids
    // dividing by zero. Callers get a pointer to the member, so a later recompute changes what
    // they see.
    unit = dot(d, d) != 0.0f && len > 0.0f ? d * (1.0f / len) : d;
    valid |= UNIT_VECTOR;
  }
  return &unit;
}

vector3d target_info::vector_self_to_target(bool) const
{
  return target->get_abs_position() - self->get_abs_position();
}

float target_info::cos_angle_between_facings(bool force)
{
  if (!fresh(COS_FACINGS, force))
  {
    cos_facings = dot(self->get_abs_po().get_z_facing(), target->get_abs_po().get_z_facing());
    valid |= COS_FACINGS;
  }
  return cos_facings;
}

float target_info::xz_rotation_to_target(bool force)
{
  if (!fresh(ROTATION_TO_TARGET, force))
  {
    // Negated, so a target along the right axis in plane_angle's example reads +pi/2 here.
    rot_to_target = -calculate_xz_angle_relative_to_local_po(self, vector_self_to_target(force));
    valid |= ROTATION_TO_TARGET;
  }
  return rot_to_target;
}

float target_info::xz_rotation_to_self(bool force)
{
  if (!fresh(ROTATION_TO_SELF, force))
  {
    rot_to_self = -calculate_xz_angle_relative_to_local_po(target, self->get_abs_position() - target->get_abs_position());
    valid |= ROTATION_TO_SELF;
  }
  return rot_to_self;
}

bool target_info::has_los_to_target(bool force, int query_flags)
{
  // The bit does not record query_flags, so asking again with other flags needs force or a cleared
  // bit.
  if (!fresh(LINE_OF_SIGHT, force))
  {
    los = !running_world::line_meets(self->get_abs_position(), target->get_abs_position(), self->get_primary_region(),
                                     query_flags);
    valid |= LINE_OF_SIGHT;
  }
  return los;
}

vector3d calculate_eye_pos(const entity* e, bool use_capsule)
{
  if (!e)
    return {0.0f, 0.0f, 0.0f};
  const vector3d p = e->get_abs_position();
  const vector3d up = e->get_abs_po().get_y_facing();
  if (const collision_capsule* c = use_capsule ? capsule_of(e) : nullptr)
  {
    const vector3d& ends_a = c->get_world_base();
    const vector3d& ends_b = c->get_world_end();
    const vector3d a = (ends_a - p).normalize();
    const vector3d b = (ends_b - p).normalize();
    const vector3d fwd = e->get_abs_po().get_facing();
    // Beyond 0.7, about 45 degrees, the capsule counts as upright and its higher end wins: with a
    // at -1 and b at +1 along up, ends_b is returned. A capsule lying along the facing gives its
    // front end, and one lying sideways its middle.
    if (std::fabs(dot(a, up)) > 0.7f)
      return dot(a, up) > dot(b, up) ? ends_a : ends_b;
    if (std::fabs(dot(a, fwd)) > 0.7f)
      return dot(a, fwd) > dot(b, fwd) ? ends_a : ends_b;
    return (ends_a + ends_b) * 0.5f;
  }
  if (e->has_ai_ifc())
    return p + up * (0.75f * e->get_radius());
  return p;
}

vector3d calculate_chest_pos(const entity* e, bool use_capsule)
{
  if (!e)
    return {0.0f, 0.0f, 0.0f};
  // Looked up even when use_capsule is false, because the raised fallback below also requires a
  // capsule.
  const collision_capsule* c = capsule_of(e);
  if (use_capsule && c)
  {
    const vector3d centre = (c->get_world_base() + c->get_world_end()) * 0.5f;
    // With the eyes 0.5 above the centre, the chest is 0.25 above it; for a sideways capsule both
    // points are the centre.
    return centre + (calculate_eye_pos(e, true) - centre) * 0.5f;
  }
  if (e->has_ai_ifc() && c)
    return e->get_abs_position() + e->get_abs_po().get_y_facing() * (0.4f * e->get_radius());
  return e->get_abs_position();
}
