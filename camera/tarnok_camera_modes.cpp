/*
 * Works out where the chase camera stands and looks in its normal, fixed, lock, look-around and
 * axis modes. A setter switches the mode and fills that mode's record in mode_params along with
 * the fixed, lock or axis fields, which the matching processing method then reads with the frame
 * time. The critical steps write heading and distances into the record and leave the placing to
 * other steps, while the fixed-position, should-see-me and look-around methods call place_at
 * themselves. Fixed position and fixed focus also keep normal mode's heading current, and a lost
 * lock entity leads through lose_lock back to normal mode.
 */
#include "camera/tarnok_camera.h"

#include "camera/camera_world.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "platform/input/input_mgr.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float modes_pi = 3.14159265f;
constexpr float modes_two_pi = 2.0f * modes_pi;
const vector3d modes_up{0.0f, 1.0f, 0.0f};
constexpr int look_vertical_control = 196;
constexpr int look_horizontal_control = 197;
// Radians per second for a shaped value of 1. A control value of 1 is shaped to 0.5625, so it
// turns the view at about 1.74 radians per second.
constexpr float look_turn_rate = 3.1f;
// The focus offset of the lock modes: half a unit above the hero's eye.
const vector3d lock_focus_offset{0.0f, 0.5f, 0.0f};

// The rotation looking along dir with a level side axis; false for a direction along the
// vertical, which has no side.
bool look_rotation(const vector3d& dir, quaternion& out)
{
  vector3d right = cross(modes_up, dir);
  // On failure out is left untouched, so setup_desired_orient keeps the orientation wanted before.
  if (right.length2() <= min_length2)
    return false;
  right.normalize();
  // dir goes in as the forward axis unscaled and the up axis takes its length, so callers must
  // pass a unit vector.
  out = quaternion(po(right, cross(dir, right), dir, ZEROVEC));
  return true;
}

// The heading that looks along a forward direction, in [0, 2pi).
float heading_along(const vector3d& f) { return sp_clip_angle(modes_pi / 2.0f - safe_atan2(f.z, f.x)); }

// Turned back toward the horizontal so that it rises or falls at most 45 degrees. The
// horizontal part has no height, so the elevation is asin of the height alone.
void clamp_elevation(vector3d& d)
{
  // Expects a unit vector; the clamp keeps a height that rounding pushed past 1 from turning asin
  // into NaN.
  const float e = std::asin(std::clamp(d.y, -1.0f, 1.0f));
  vector3d h{d.x, 0.0f, d.z};
  // A direction straight up or down has no horizontal part to lean toward and stays as it is.
  if (std::fabs(e) < modes_pi / 4.0f || h.length2() <= min_length2)
    return;
  h.normalize();
  // The two equal parts of about 0.707 keep the length at 1: (0.28, 0.96, 0), about 74 degrees up,
  // becomes (0.707, 0.707, 0).
  const float k = std::sqrt(0.5f);
  d = k * h + std::copysign(k, d.y) * modes_up;
}

// A brainless entity, a brain at its rest state or a body standing on its ground near it.
bool entity_settled(const entity& e)
{
  // Without the hook, an entity with an AI interface counts as state 0, which goes on to the body
  // test, and one without counts as settled.
  const int state = g_chase_camera_hooks.ai_locomotion_state ? g_chase_camera_hooks.ai_locomotion_state(&e)
                                                             : (e.has_ai_ifc() ? 0 : -1);
  if (state < 0 || state == 2)
    return true;
  const physical_interface* body = e.physical_ifc();
  if (!body)
    return false;
  using pi_flags = physical_interface::flag_bits;
  const unsigned int flags = body->get_flags();
  // A body that gravity does not act on, or that is disabled, suspended or in advanced standing,
  // says nothing reliable about the ground, so it counts as unsettled.
  if (!(flags & pi_flags::GRAVITY) || !(flags & pi_flags::ENABLED) || (flags & pi_flags::SUSPENDED) ||
      (flags & pi_flags::ADV_STANDING))
    return false;
  const float gap = std::fabs(body->get_elevation() - e.get_abs_position().y);
  // A gap of up to 3 units is enough by itself, one between 3 and 4 also needs the body to report
  // standing, and beyond 4 the entity is unsettled whatever the body reports.
  return (body->is_effectively_standing() || gap <= 3.0f) && gap <= 4.0f;
}

// A stick value past its dead zone of 0.25, squared for a fine touch near the centre.
float shaped_stick(float v)
{
  // The dead zone is subtracted before squaring, so the response starts from 0 without a step: 0.5
  // gives 0.0625 and -0.5 gives -0.0625.
  const float a = std::fabs(v);
  return a < 0.25f ? 0.0f : std::copysign((a - 0.25f) * (a - 0.25f), v);
}

float look_control(int control)
{
  return input_mgr::instance ? shaped_stick(input_mgr::instance->get_control_state(control)) : 0.0f;
}

// The lag follows within half a radian.
void follow_within(float& lag, float value)
{
  // Inside the half radian the lag does not move at all; with the lag at 0.5 and the value at 1.2
  // it is pulled to 0.7.
  if (value - lag > 0.5f)
    lag = value - 0.5f;
  else if (value - lag < -0.5f)
    lag = value + 0.5f;
}

po rotation_about(const vector3d& axis, float angle)
{
  po r;
  r.set_rot(axis, angle);
  return r;
}

// The world line query from a to b moves b off what it meets.
void keep_off_surfaces(const vector3d& a, vector3d& b, region_node* region)
{
  vector3d hit, normal;
  if (camera_find_intersection(a, b, region, camera_query_flags, hit, normal))
    b = hit + 0.1f * normal;
}
} // namespace

// --- Free geometry -----------------------------------------------------------------------

float camera_heading(const vector3d& forward)
{
  // Zero looks along +Z and a quarter turn along +X, in the range -pi to pi. heading_along has the
  // same sense but counts from 0 to 2pi, so -X is -pi/2 here and 3pi/2 there.
  float a = safe_atan2(-forward.x, forward.z);
  if (a > modes_pi)
    a -= modes_two_pi;
  else if (a < -modes_pi)
    a += modes_two_pi;
  return -a;
}

float sp_clip_angle(float a)
{
  // Far out of range (or not a number) the loops below would not end in time.
  if (!(std::fabs(a) < 64.0f * modes_two_pi))
    a = std::fmod(a, modes_two_pi);
  // fmod keeps the sign, so a negative angle still needs the second loop: -0.5 becomes about 5.78.
  // NaN fails both tests and is returned as it came.
  while (a >= modes_two_pi)
    a -= modes_two_pi;
  while (a < 0.0f)
    a += modes_two_pi;
  return a;
}

void camera_RotMatrixYXZ(const vector3d& angles, matrix4x4& out)
{
  po x, y, z;
  x.set_rotate_x(angles.x);
  y.set_rotate_y(angles.y);
  z.set_rotate_z(angles.z);
  // Rotations do not commute, so this order is part of the contract: process_fixed_focus_mode
  // relies on the elevation and the heading being combined this way.
  out = x * y * z;
}

// Writes the elevation to out.x and the heading to out.y, both as magnitudes, and returns the
// level distance. With to straight above or below from, no heading branch runs and out.y keeps the
// caller's value, so the caller has to initialise it.
float new_CalcAim(vector3d& out, const vector3d& from, const vector3d& to)
{
  const vector3d d = to - from;
  if (d.z > 0.0f)
    out.y = modes_pi - std::atan(d.x / -d.z);
  else if (d.z < 0.0f)
    out.y = std::atan(d.x / d.z);
  else if (d.x > 0.0f)
    out.y = -modes_pi / 2.0f;
  else if (d.x < 0.0f)
    out.y = modes_pi / 2.0f;
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  // Without level distance the division is impossible and the elevation is a quarter turn, also
  // when both points coincide.
  if (h > 0.0f)
    out.x = d.y <= 0.0f ? -std::atan(-d.y / h) : std::atan(d.y / h);
  else
    out.x = d.y >= 0.0f ? modes_pi / 2.0f : -modes_pi / 2.0f;
  out.x = std::fabs(out.x);
  // For d.z above 0 the heading already lies between pi/2 and 3pi/2 and loses nothing. Otherwise
  // left and right become alike: (1, 0, -1) and (-1, 0, -1) both give pi/4, and the caller has to
  // tell them apart by d.x.
  out.y = std::fabs(out.y);
  out.z = 0.0f;
  return h;
}

// --- Shared steps ------------------------------------------------------------------------

void tarnok_camera::setup_desired_orient(float, const vector3d& dir) { look_rotation(dir, desired_orientation); }

void tarnok_camera::process_general_mode(float dt)
{
  const vector3d d = view_direction(current_params.y_euler_angle.value, nullptr);
  // Backing off along the view direction keeps the look point straight ahead at desired_distance.
  desired_position = look_point - desired_distance * d;
  setup_desired_orient(dt, d);
}

// The way out when the lock entity no longer exists. The mode has changed on return, so a caller
// must not go on writing the lock mode's record.
void tarnok_camera::lose_lock()
{
  lock_pending = false;
  set_normal_mode(lock_blend_time, false);
}

// Runs from half a unit above the hero's eye, by way of the record's offset, to the target's chest
// or origin. It is not normalised, because critical_process_should_be_seen needs its level length
// first.
vector3d tarnok_camera::lock_direction(const entity& hero, const entity& target,
                                       const camera_defining_params& record) const
{
  const bool chest = g_chase_camera_hooks.aims_at_chest && g_chase_camera_hooks.aims_at_chest(&hero);
  const vector3d at = chest ? chest_of(&target) : target.get_abs_position();
  return at - (eye_of(&hero) + record.focus_offset);
}

// --- Normal ------------------------------------------------------------------------------

void tarnok_camera::set_normal_mode(float time, bool keep_lock)
{
  // With keep_lock the pending lock survives the change, as when the target leaves the angle limit
  // but still exists.
  if (!keep_lock)
    lock_pending = false;
  change_mode(NORMAL_MODE, time);
  camera_defining_params& normal = mode_params[NORMAL_MODE];
  // The jump has to come before the set: the heading then eases from the value in force toward
  // where the camera faces now, not from whatever the record held last.
  normal.y_euler_angle.jump_to(current_params.y_euler_angle.value);
  normal.y_euler_angle.set(camera_heading(get_abs_po().get_z_facing()), time);
  normal.collide = normal.shake = true;
}

// --- Fixed position ----------------------------------------------------------------------

void tarnok_camera::set_fixed_pos_mode(const vector3d& pos, float time)
{
  lookaround_active = false;
  lock_pending = false;
  begin_mode_change(FIXED_POS_MODE);
  desired_position = pos;
  fixed_move_started = true;
  fixed_time_left = time;
  // An instant move has no velocity to derive; process_fixed_pos_mode reads it only while time is
  // left, so the old value does no harm.
  if (time != 0.0f)
    fixed_velocity = (pos - get_abs_position()) / time;
}

void tarnok_camera::process_fixed_pos_mode(float dt)
{
  vector3d p = get_abs_position();
  if (fixed_time_left != 0.0f)
  {
    fixed_time_left -= dt;
    if (fixed_time_left > 0.0f)
      p += dt * fixed_velocity;
    else
    {
      // The last step lands on the target itself instead of adding another dt of velocity, so
      // neither rounding nor a long frame leaves the camera short of it or beyond it.
      p = desired_position;
      fixed_time_left = 0.0f;
    }
  }
  else
    p = desired_position;
  shake_this_position_up(dt, &p);
  place_at(p);
  const entity* hero = get_target();
  // Taken after place_at, so the view is aimed from the position just reached.
  const vector3d dir = normalized(hero->get_abs_position() - get_abs_position());
  setup_desired_orient(dt, dir);
  if (fixed_move_started)
  {
    fixed_move_started = false;
    // A move that is over in its first frame also cuts to its view; previous_orientation is set
    // along with it so that no turn from the old view remains.
    if (fixed_time_left == 0.0f)
      orientation = previous_orientation = desired_orientation;
  }
  // Normal mode resumes from this view.
  mode_params[NORMAL_MODE].y_euler_angle.jump_to(heading_along(dir));
}

// --- Fixed position and angles -----------------------------------------------------------

void tarnok_camera::set_fixed_pos_angles_mode(const vector3d& pos, const quaternion& orient, float time)
{
  lookaround_active = false;
  lock_pending = false;
  begin_mode_change(FIXED_POS_ANGLES_MODE);
  desired_position = pos;
  fixed_target_orientation = orient;
  fixed_move_started = true;
  fixed_time_left = time;
  if (time == 0.0f)
    return;
  fixed_time_total = time;
  fixed_start_orientation = orientation;
  fixed_velocity = (pos - get_abs_position()) / time;
}

void tarnok_camera::set_fixed_pos_angles_mode(const vector3d& pos, const vector3d& dir, float time)
{
  // Starts as the present orientation, which stays the target when dir is vertical and
  // look_rotation fails.
  quaternion orient = orientation;
  look_rotation(normalized(dir), orient);
  set_fixed_pos_angles_mode(pos, orient, time);
}

void tarnok_camera::process_fixed_pos_angles_mode(float dt)
{
  // Decided before fixed_time_left changes below, so position and orientation arrive in the same
  // frame.
  const bool arrives = fixed_time_left == 0.0f || fixed_time_left - dt <= 0.0f;
  place_at(arrives ? desired_position : get_abs_position() + dt * fixed_velocity);
  if (fixed_time_left == 0.0f)
    desired_orientation = fixed_target_orientation;
  else
  {
    // The share of the turn that is done: with 2 seconds in total and 0.5 left after this step,
    // the slerp stands at 0.75.
    float t = fixed_time_left - dt;
    if (t > 0.0f)
      desired_orientation =
          slerp(fixed_start_orientation, fixed_target_orientation, (fixed_time_total - t) / fixed_time_total);
    else
    {
      t = 0.0f;
      desired_orientation = fixed_target_orientation;
    }
    fixed_time_left = t;
  }
  if (fixed_move_started)
  {
    fixed_move_started = false;
    if (fixed_time_left == 0.0f)
      orientation = previous_orientation = desired_orientation;
  }
}

// --- Fixed focus -------------------------------------------------------------------------

void tarnok_camera::process_fixed_focus_mode(float dt)
{
  // The distance closes at no more than 10 units per second, and the clamp takes just the
  // remainder at the end, so it does not overshoot.
  const float step = 10.0f * dt;
  desired_distance += std::clamp(fixed_focus_distance - desired_distance, -step, step);
  vector3d aim{0.0f, 0.0f, 0.0f};
  new_CalcAim(aim, focus, fixed_focus_point);
  // The aim comes as magnitudes: the signs are those of the way from the focus to the
  // point, the elevation up and the heading of the camera heading's sense.
  const vector3d d = fixed_focus_point - focus;
  const float elevation = std::copysign(aim.x, d.y);
  const float aim_heading = d.z > 0.0f ? aim.y : (d.x > 0.0f ? -aim.y : aim.y);
  matrix4x4 m;
  // For a point along +Z the aim heading is pi, so the turn is a full circle and forward stays on
  // +Z; for one along -Z it is 0 and the half turn faces the camera there.
  camera_RotMatrixYXZ({elevation, -(aim_heading + modes_pi), 0.0f}, m);
  const vector3d up = xform3d_0(m, modes_up);
  const vector3d forward = xform3d_0(m, {0.0f, 0.0f, 1.0f});
  // The axes come from the rotated frame and not from look_rotation, so a point straight above the
  // focus still gives a full orientation.
  desired_orientation = quaternion(po(cross(up, forward), up, forward, ZEROVEC));
  mode_params[NORMAL_MODE].y_euler_angle.jump_to(heading_along(forward));
}

// --- Should be seen ----------------------------------------------------------------------

void tarnok_camera::set_should_be_seen_mode(entity* e, float distance, float angle_limit, float time, bool flag)
{
  if (!e)
    return;
  lookaround_active = false;
  change_mode(SHOULD_BE_SEEN_MODE, time);
  set_lock_entity(e);
  lock_distance = distance;
  lock_angle_limit = angle_limit;
  // Also the time for going back to normal mode, when the entity is lost or leaves the angle
  // limit.
  lock_blend_time = time;
  lock_flag = flag;
  lock_pending = true;
  mode_params[SHOULD_BE_SEEN_MODE].focus_offset = lock_focus_offset;
}

void tarnok_camera::critical_process_should_be_seen(float dt)
{
  const entity* hero = get_target();
  const entity* target = get_lock_entity();
  if (!target)
  {
    lose_lock();
    return;
  }
  camera_defining_params& record = mode_params[SHOULD_BE_SEEN_MODE];
  vector3d d = lock_direction(*hero, *target, record);
  // Has to be read before d is normalised; the limit of 6 below is a squared level distance, about
  // 2.45 units.
  const float q = d.xz_length2();
  d.normalize();
  // A distant or settled target is followed. A close one that is moving off its ground would swing
  // the view, so the last direction followed is held until it settles.
  if (q > 6.0f || entity_settled(*target))
  {
    seen_hold_timer = std::max(seen_hold_timer - dt, 0.0f);
    if (seen_hold_timer == 0.0f)
    {
      seen_hold_direction = d;
      seen_hold_active = true;
    }
    else if (seen_hold_active)
    {
      // After a hold the view returns over 1.5 seconds: with 0.75 left, the held and the live
      // direction count half each.
      const float k = seen_hold_timer / 1.5f;
      d = normalized(k * seen_hold_direction + (1.0f - k) * d);
    }
  }
  else
  {
    // Nothing held yet: the view keeps to the entity.
    if (seen_hold_active)
      d = seen_hold_direction;
    seen_hold_timer = 1.5f;
  }
  const float turned = std::acos(std::clamp(dot(d, hero->get_abs_po().get_z_facing()), -1.0f, 1.0f));
  if (turned > lock_angle_limit)
  {
    // Leaves before the record is written. lock_pending stays set here, unlike in lose_lock.
    set_normal_mode(lock_blend_time, true);
    return;
  }
  clamp_elevation(d);
  record.y_euler_angle.jump_to(camera_heading(d));
  d *= lock_distance;
  record.xz_distance = d.xz_length();
  // Height is stored as a magnitude, so a target above and one below raise the camera alike;
  // critical_process_target_locked keeps the sign instead.
  record.y_distance = std::fabs(d.y);
}

// --- Target locked -----------------------------------------------------------------------

void tarnok_camera::set_target_locked_mode(entity* e, float distance, float angle_limit, float time, bool flag)
{
  if (!e)
    return;
  lookaround_active = false;
  change_mode(TARGET_LOCKED_MODE, time);
  set_lock_entity(e);
  lock_distance = distance;
  lock_angle_limit = angle_limit;
  camera_defining_params& record = mode_params[TARGET_LOCKED_MODE];
  record.focus_offset = lock_focus_offset;
  // Heading and distances start from those in force, so the easing in
  // critical_process_target_locked sets out from the present view.
  record.y_euler_angle = current_params.y_euler_angle;
  record.xz_distance = current_params.xz_distance.value;
  record.y_distance = current_params.y_distance.value;
  lock_blend_time = time;
  lock_pending = true;
  lock_flag = flag;
}

void tarnok_camera::critical_process_target_locked(float)
{
  const entity* hero = get_target();
  const entity* target = get_lock_entity();
  if (!target)
  {
    lose_lock();
    return;
  }
  vector3d side = (hero->get_abs_position() + modes_up) - (target->get_abs_position() + modes_up);
  // Height is dropped to leave the level direction from the target to the hero.
  side.y = 0.0f;
  locked_side_direction = side.normalize();
  locked_side_initialised = true;
  camera_defining_params& record = mode_params[TARGET_LOCKED_MODE];
  vector3d d = normalized(lock_direction(*hero, *target, record));
  clamp_elevation(d);
  // Aimed anew each frame with the same times, so the heading trails a moving target more softly
  // than the distances do.
  record.y_euler_angle.set(camera_heading(d), 0.75f);
  d *= lock_distance;
  record.xz_distance.set_value(d.xz_length(), 0.25f);
  // Signed on purpose: a target below the hero gives a positive height and one above a negative
  // height, up to about 0.707 of lock_distance.
  record.y_distance.set_value(-d.y, 0.25f);
}

// --- Should see me -----------------------------------------------------------------------

void tarnok_camera::process_should_see_me_mode(float dt)
{
  const entity* target = get_lock_entity();
  if (!target)
  {
    // Back to following the hero from this frame on.
    lose_lock();
    // lose_lock has already switched the mode, so these steps work on normal mode: its record is
    // filled, brought into force and then used.
    do_critical_processing(dt);
    settle_params_in_force();
    process_normal_mode(dt, false);
    return;
  }
  const entity* hero = get_target();
  const vector3d a = target->get_abs_position() + mode_params[SHOULD_SEE_ME_MODE].focus_offset;
  const vector3d d = normalized(hero->get_abs_position() - a);
  // The camera stands behind the target on the line to the hero. With the target's point at the
  // origin, the hero at z 5 and a lock distance of 3, it goes to z -3 and looks along +Z.
  vector3d p = a - lock_distance * d;
  keep_off_surfaces(a, p, hero->get_primary_region());
  setup_desired_orient(dt, d);
  shake_this_position_up(dt, &p);
  place_at(p);
}

// --- Look-around -------------------------------------------------------------------------

bool tarnok_camera::allow_lookaround() const
{
  // Without the view hook the answer is no, since the camera cannot tell whether it is the one
  // being shown.
  const int32_t m = get_mode();
  return g_chase_camera_hooks.current_view_camera && g_chase_camera_hooks.current_view_camera() == this &&
         (m == TRACKED_MODE || m == NORMAL_MODE || m == SHOULD_BE_SEEN_MODE || m == AXIS_MODE);
}

void tarnok_camera::set_lookaround_mode(float)
{
  const entity* hero = get_target();
  if (!hero)
    return;
  lookaround_active = true;
  const po& h = hero->get_abs_po();
  place(po(eye_of(hero) + 0.75f * h.get_z_facing(), h.get_quaternion(), 1.0f));
  // Copied after place, since the frame held here is what process_lookaround_mode turns from until
  // look-around is set again.
  look_start = get_abs_po();
  look_pitch = look_yaw = look_pitch_lag = look_yaw_lag = 0.0f;
  look_forward = h.get_z_facing();
  desired_orientation = orientation = look_start.get_quaternion();
}

void tarnok_camera::clear_lookaround_mode(float) { lookaround_active = false; }

void tarnok_camera::process_lookaround_mode(float dt)
{
  entity* hero = get_target();
  float vertical = look_control(look_vertical_control);
  const float horizontal = look_control(look_horizontal_control);
  if (g_chase_camera_hooks.invert_camera_look && g_chase_camera_hooks.invert_camera_look())
    vertical = -vertical;
  look_pitch = std::clamp(look_pitch - vertical * look_turn_rate * dt, -1.2f, 1.4f);
  look_yaw -= horizontal * look_turn_rate * dt;
  // look_direction below turns with the full angles and the camera with the lagging ones, so the
  // aim can move half a radian before the view follows.
  follow_within(look_pitch_lag, look_pitch);
  follow_within(look_yaw_lag, look_yaw);
  const vector3d side = look_start.get_x_facing(), up = look_start.get_y_facing();
  // Pitch is applied first, about the starting side axis, then yaw about the starting up axis, so
  // turning sideways does not tilt the view.
  look_direction = rotation_about(up, look_yaw).non_affine_slow_xform(
      rotation_about(side, look_pitch).non_affine_slow_xform(look_forward));
  po start = look_start;
  // Without this the starting position would be turned along with the axes; only the rotation is
  // wanted.
  start.set_position(ZEROVEC);
  const po r = start * rotation_about(side, look_pitch_lag) * rotation_about(up, look_yaw_lag);
  const vector3d eye = eye_of(hero);
  vector3d p = eye - 2.0f * r.get_z_facing();
  if (find_camera_box(p))
  {
    // The regions forced in an earlier frame are released before the hero's are forced, so they do
    // not pile up.
    unforce_regions();
    force_regions(hero);
  }
  else
  {
    unforce_regions();
    keep_off_surfaces(eye, p, hero->get_primary_region());
  }
  desired_orientation = r.get_quaternion();
  shake_this_position_up(dt, &p);
  place_at(p);
}

// --- Axis --------------------------------------------------------------------------------

void tarnok_camera::set_axis_mode(float time, const vector3d& direction, const vector3d& point, float offset_scale,
                                  float y_distance, float xz_distance)
{
  change_mode(AXIS_MODE, time);
  lock_pending = false;
  axis_direction = direction;
  axis_point = point;
  axis_y_distance = y_distance;
  axis_offset_scale = offset_scale;
  axis_xz_distance = xz_distance;
  camera_defining_params& record = mode_params[AXIS_MODE];
  record.xz_distance.set_value(xz_distance, time);
  record.y_distance.set_value(y_distance, time);
  record.y_euler_angle.jump_to(current_params.y_euler_angle.value);
  record.y_euler_angle.set(camera_heading(get_abs_po().get_z_facing()), time);
  // Projecting onto the axis in critical_process_axis needs axis_direction to be a unit vector.
  record.focus_offset = axis_offset_scale.value * axis_direction;
  record.collide = record.shake = true;
}

void tarnok_camera::critical_process_axis(float)
{
  const vector3d v = focus - axis_point;
  // What remains of v without its part along the axis points from the axis out to the focus. For a
  // vertical axis through the origin, focus (2, 1, 0), no offset, xz distance 4 and height 1, the
  // camera goes to (6, 2, 0).
  const vector3d away = normalized(v - dot(v, axis_direction) * axis_direction);
  camera_defining_params& record = mode_params[AXIS_MODE];
  desired_position = focus + current_params.focus_offset + record.xz_distance.value * away +
                     record.y_distance.value * axis_direction;
  record.y_euler_angle.jump_to(camera_heading(normalized(look_point - desired_position)));
}
