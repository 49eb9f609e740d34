/*
 * Turns the mode records, the hero's position and the frame's hints into one camera placement per
 * frame. Records and blend are merged into current_params, from which the desired distance, pitch
 * and offset are derived; the effective mode then sets a desired view, and the move eases the
 * camera toward it. The order matters, because later steps read what earlier ones left in shared
 * fields such as focus, look_point and orientation. Placement uses the orientation worked out in
 * the frame before, so position and facing agree. Game services arrive through hook tables that
 * may be unset.
 */
#include "camera/tarnok_camera.h"

#include "camera/camera_world.h"
#include "visual/geometry_manager.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity_placement.h"

#include <algorithm>
#include <cmath>

chase_camera_hooks g_chase_camera_hooks;
bool g_grimbo_camera_boxes_enabled = false;
// Not owned. The constructor does not set it; the destructor clears it, but only when it points at
// the camera being destroyed.
tarnok_camera* g_tarnok_camera_ptr = nullptr;

namespace
{
constexpr float chase_pi = 3.14159265f;
constexpr float chase_two_pi = 2.0f * chase_pi;
constexpr int first_person_cheat = 24;

// The modes that follow the hero at a distance and a pitch.
bool follows_at_distance(int32_t m)
{
  return m == tarnok_camera::NORMAL_MODE || m == tarnok_camera::TRACKED_MODE || m == tarnok_camera::AXIS_MODE ||
         m == tarnok_camera::TARGET_LOCKED_MODE || m == tarnok_camera::SHOULD_BE_SEEN_MODE;
}

// The modes whose distances a blend always mixes.
bool lock_or_track_record(int32_t m)
{
  return m == tarnok_camera::SHOULD_BE_SEEN_MODE || m == tarnok_camera::TRACKED_MODE ||
         m == tarnok_camera::TARGET_LOCKED_MODE;
}

// Null when the entity is not a conglomerate, so callers need no type test of their own before
// using a bone.
entity* chase_member(const entity& e, const char* name)
{
  return e.is_a_conglomerate() ? static_cast<const conglomerate&>(e).get_member(stringx(name)) : nullptr;
}

void advance_record(camera_defining_params& r, float dt)
{
  r.xz_distance.frame_advance(dt);
  r.y_distance.frame_advance(dt);
  r.y_euler_angle.frame_advance(dt);
}

// Linear mix of the two current values: going from 2.19 to 5 at b = 0.25 gives 5 * 0.25 + 2.19 *
// 0.75 = 2.8925.
interpolated_value blended_distance(const interpolated_value& from, const interpolated_value& to, float b)
{
  interpolated_value v = to;
  v = to.value * b + from.value * (1.0f - b);
  return v;
}

// Has to follow a write to PROJ_ZOOM for the view frame to be built with the new zoom. Does
// nothing while there is no geometry manager.
void rebuild_zoomed_view()
{
  if (geometry_manager::instance)
    geometry_manager::instance->rebuild_view_frame();
}
} // namespace

// --- The heading -------------------------------------------------------------------------

void y_euler_angle_t::set(float new_target, float time)
{
  if (time <= 0.0f)
  {
    value = target = new_target;
    time_left = rate = 0.0f;
    return;
  }
  target = new_target;
  if (target == value)
  {
    time_left = rate = 0.0f;
    return;
  }
  // One correction by a full turn is enough only while value and target lie within the same turn.
  // From 6.0 to 0.2 the plain difference is -5.8, so the second case gives 6.283 - 6.0 + 0.2 =
  // 0.483, a short turn upward through zero.
  float difference = target - value;
  if (target > value && difference > chase_pi)
    difference = target - value - chase_two_pi;
  else if (target < value && value - target > chase_pi)
    difference = chase_two_pi - value + target;
  time_left = time;
  rate = difference / time;
}

void y_euler_angle_t::frame_advance(float dt)
{
  if (time_left > 0.0f)
  {
    time_left -= dt;
    if (time_left > 0.0f)
      value += rate * dt;
    else
    {
      // Landing on the target itself drops the rounding error that adding rate * dt has built up
      // and any overshoot of the last step.
      time_left = 0.0f;
      value = target;
    }
  }
  // A turn through zero leaves the range on its way, so the value is wrapped here; the rate stays
  // valid because it is a difference, not an angle.
  value = sp_clip_angle(value);
}

void y_euler_angle_t::jump_to(float v)
{
  value = target = v;
  time_left = rate = 0.0f;
}

// --- Construction and mode change --------------------------------------------------------

tarnok_camera::tarnok_camera(const entity_id& id, entity* hero) : game_camera(id, hero, TARNOK_CAMERA)
{
  for (int32_t i = 0; i < NUM_RECORDS; ++i)
    mode_params[i].mode = i;
  // These put the camera about 2.22 from the look point at a pitch of about 0.17 radians, by the
  // sums in settle_params_in_force.
  mode_params[NORMAL_MODE].xz_distance = 2.19f;
  mode_params[NORMAL_MODE].y_distance = 0.375f;
  change_mode(NORMAL_MODE, 0.0f);
  // Copied by hand because change_mode only selects the mode and the blend; current_params is
  // otherwise not filled until do_critical_processing runs.
  current_params = mode_params[NORMAL_MODE];
  // The world builds its camera before it has a hero in a level without one.
  focus = hero ? chest_of(hero) : get_abs_position();
}

tarnok_camera::~tarnok_camera()
{
  // Another camera may have taken the pointer over by now, and that one must stay registered.
  if (g_tarnok_camera_ptr == this)
    g_tarnok_camera_ptr = nullptr;
}

void tarnok_camera::begin_mode_change(int32_t new_mode)
{
  if (blend_time_left > 0.0f)
  {
    // An interrupted blend is frozen as it stands, so the new blend starts from the parameters in
    // force rather than from a record that was never fully reached. The snapshot carries the mode
    // being left, since do_critical_processing picks its distance rule by that field.
    mode_params[BLEND_SNAPSHOT] = owner->current_params;
    mode_params[BLEND_SNAPSHOT].mode = mode;
    blend_from = BLEND_SNAPSHOT;
  }
  else
    blend_from = mode;
  // Assigned last: both branches above still need the mode being left.
  mode = new_mode;
}

void tarnok_camera::change_mode(int32_t new_mode, float blend_time)
{
  begin_mode_change(new_mode);
  blend_time_left = std::max(blend_time, 0.0f);
  // A rate of 0 makes the blend weight 1 at once, which is how a change without time takes effect
  // immediately.
  blend_rate = blend_time > 0.0f ? 1.0f / blend_time : 0.0f;
}

void tarnok_camera::sync(camera& other)
{
  game_camera::sync(other);
  if (get_externally_controlled())
    return;
  // The return from the other camera turns from the view it handed over.
  orientation = previous_orientation = get_abs_po().get_quaternion();
}

// --- Normal-record setters and hints -----------------------------------------------------

void tarnok_camera::set_xz_distance(float value, float time) { mode_params[NORMAL_MODE].xz_distance.set_value(value, time); }

void tarnok_camera::set_y_distance(float value, float time) { mode_params[NORMAL_MODE].y_distance.set_value(value, time); }

void tarnok_camera::set_y_euler_angle(float angle, float time) { mode_params[NORMAL_MODE].y_euler_angle.set(angle, time); }

float tarnok_camera::get_xz_distance() const { return mode_params[NORMAL_MODE].xz_distance.value; }

void tarnok_camera::set_camera_hint(camera_hint_t h)
{
  // With 0x1002 in the mask, hint 0x4 gives 0x1004, while hint 0x100 leaves the low byte alone and
  // gives 0x1102.
  if (h & 0xffu)
    hint_mask &= ~0xffu;
  hint_mask |= h;
}

chase_camera_locomotion* tarnok_camera::get_locomotion() const
{
  const entity* hero = get_target();
  return hero && g_chase_camera_hooks.hero_locomotion ? g_chase_camera_hooks.hero_locomotion(hero) : nullptr;
}

entity* tarnok_camera::get_lock_entity() const { return script_handles::find_as<entity>(lock_entity); }

void tarnok_camera::set_lock_entity(entity* e) { lock_entity = script_handles::of(e); }

vector3d tarnok_camera::chest_of(const entity* e)
{
  // The entity must not be null: with the hook unset it is dereferenced here.
  return g_camera_world_hooks.chest_position ? g_camera_world_hooks.chest_position(e) : e->get_abs_position();
}

vector3d tarnok_camera::eye_of(const entity* e)
{
  return g_camera_world_hooks.eye_position ? g_camera_world_hooks.eye_position(e) : e->get_abs_position();
}

// --- Placement ---------------------------------------------------------------------------

void tarnok_camera::place_at(const vector3d& p)
{
  entity_set_abs_position(this, p);
  dirty_family(false);
  po_changed();
}

void tarnok_camera::place(const po& p)
{
  entity_set_abs_po(this, p);
  dirty_family(false);
  po_changed();
}

void tarnok_camera::set_start_position()
{
  const entity* hero = get_target();
  if (!hero || get_mode() != NORMAL_MODE)
    return;
  // At the normal place now: nothing is left to blend toward it.
  blend_time_left = 0.0f;
  // Set directly instead of through focus_on_hero, whose smoothing would leave the focus trailing
  // behind the hero.
  focus = chest_of(hero);
  // The order is fixed: this fills current_params, the next call derives distance and pitch from
  // them, and process_normal_mode needs both together with the look point. In a running frame the
  // look point comes from the previous move, so it is worked out here.
  do_critical_processing(0.0f);
  settle_params_in_force();
  look_point = focus + current_params.focus_offset;
  process_normal_mode(0.0f, false);
  place(po(desired_position, desired_orientation, 1.0f));
  // Both are set so that the next frame's slerp starts from this view and not from an older one.
  orientation = previous_orientation = desired_orientation;
}

// --- The frame ---------------------------------------------------------------------------

void tarnok_camera::frame_advance(float dt)
{
  // Without a hero the camera holds its place.
  if (const entity* hero = get_target())
  {
    // While this view is on, the records, the blend and the focus stand still.
    if (g_chase_camera_hooks.cheat_state && g_chase_camera_hooks.cheat_state(first_person_cheat))
      first_person_view(*hero);
    else
    {
      // Tests the mode itself, so look-around does not hold a pending lock back. A lock whose
      // entity can no longer be found is dropped.
      if (lock_pending && mode == NORMAL_MODE)
      {
        if (entity* locked = get_lock_entity())
          set_target_locked_mode(locked, lock_distance, lock_angle_limit, lock_blend_time, lock_flag);
        else
          lock_pending = false;
      }
      colliding = false;
      focus_on_hero(*hero);
      advance_mode_params(dt);
      if (follows_at_distance(mode))
        do_critical_processing(dt);
      // Counted down after the blend was evaluated, so the first frame of a blend started before
      // this update still shows the parameters it leaves.
      blend_time_left = std::max(blend_time_left - dt, 0.0f);
      for (interpolated_value& v : hero_focus_offset)
        v.frame_advance(dt);
      shake_time_left = std::max(shake_time_left - dt, 0.0f);
      settle_params_in_force();
      if (get_mode() != SHOULD_BE_SEEN_MODE && get_mode() != TARGET_LOCKED_MODE)
        seen_hold_active = false;
      process_effective_mode(dt);
      // Turns the camera to the orientation from the last move before the new move, which reads
      // the facing back from the placement to set the camera behind the look point.
      place(po(get_abs_position(), orientation, 1.0f));
      move_to_desired_pos(dt);
    }
    apply_vertigo(dt);
  }
  get_listener()->frame_advance(dt);
  // Hints last for one frame, with or without a hero, so whoever wants one must set it again in
  // the next.
  hint_mask = 0;
}

void tarnok_camera::first_person_view(const entity& hero)
{
  entity* head = chase_member(hero, "BIP01 HEAD");
  chase_camera_locomotion* loco = get_locomotion();
  if (head && loco && loco->crawling() && loco->is_transition())
  {
    vector3d x, y, z;
    get_corrected_axis_info(head, x, y, z);
    place(po(x, y, z, head->get_abs_position()));
    return;
  }
  // The ordinary case takes the hero's own orientation at the head's position, or at the hero's
  // position when there is no head member.
  po at = hero.get_abs_po();
  if (head)
    at.set_position(head->get_abs_position());
  place(at);
}

void tarnok_camera::focus_on_hero(const entity& hero)
{
  const vector3d previous = focus;
  const vector3d chest = chest_of(&hero);
  vector3d next = chest;
  if ((hint_mask & (HINT_SPINE_FOCUS | HINT_SPINE_FOCUS_BOXES)) && mode != SHOULD_BE_SEEN_MODE)
    if (const entity* spine = chase_member(hero, "BIP01 SPINE2"))
    {
      next = spine->get_abs_position();
      if (!(hint_mask & HINT_CHEST_HEIGHT))
        next.y = chest.y;
    }
  // Each weight is the share of the gap closed in one update. With the default 0.25 for height, a
  // hero who rises by 1 lifts the focus by 0.25, then to 0.4375, which softens steps and jumps
  // more than sideways movement.
  const vector3d& k = focus_smoothing;
  focus = {next.x * k.x + previous.x * (1.0f - k.x), next.y * k.y + previous.y * (1.0f - k.y),
           next.z * k.z + previous.z * (1.0f - k.z)};
}

void tarnok_camera::advance_mode_params(float dt)
{
  // The blend snapshot is not advanced: it has to stay as it was when the blend was interrupted.
  advance_record(mode_params[NORMAL_MODE], dt);
  advance_record(mode_params[TRACKED_MODE], dt);
  axis_offset_scale.frame_advance(dt);
  // Rebuilt from the scale as it moves, so anything written straight into this record's focus
  // offset is overwritten here.
  mode_params[AXIS_MODE].focus_offset = axis_offset_scale.value * axis_direction;
  advance_record(mode_params[AXIS_MODE], dt);
  advance_record(mode_params[SHOULD_BE_SEEN_MODE], dt);
  advance_record(mode_params[TARGET_LOCKED_MODE], dt);
}

void tarnok_camera::settle_params_in_force()
{
  float s, c;
  fast_sin_cos_approx(current_params.y_euler_angle.value, &s, &c);
  const vector3d offset{hero_focus_offset[0].value, hero_focus_offset[1].value, hero_focus_offset[2].value};
  // Turns the offset with the heading about the vertical, leaving its height alone: at heading 0
  // it becomes (-x, y, -z).
  rotated_offset = {-(c * offset.x + s * offset.z), offset.y, s * offset.x - c * offset.z};
  if (!follows_at_distance(get_mode()))
    return;
  // The two distances are the legs of a right triangle: 2.19 and 0.375 give a length of about 2.22
  // and a pitch of about 0.17. Other modes return above and keep the last values.
  const float xz = current_params.xz_distance.value, y = current_params.y_distance.value;
  desired_distance_sq = xz * xz + y * y;
  desired_distance = std::sqrt(desired_distance_sq);
  pitch = safe_atan2(y, xz);
}

void tarnok_camera::process_effective_mode(float dt)
{
  // Goes by the effective mode, so look-around replaces the processing of the mode beneath it
  // without changing that mode.
  switch (get_mode())
  {
  case NORMAL_MODE:
    process_normal_mode(dt, false);
    break;
  case FIXED_POS_MODE:
    process_fixed_pos_mode(dt);
    break;
  case FIXED_POS_ANGLES_MODE:
    process_fixed_pos_angles_mode(dt);
    break;
  case FIXED_FOCUS_MODE:
    process_fixed_focus_mode(dt);
    break;
  case SHOULD_BE_SEEN_MODE:
  case TARGET_LOCKED_MODE:
  case TRACKED_MODE:
  case AXIS_MODE:
    process_general_mode(dt);
    break;
  case SHOULD_SEE_ME_MODE:
    process_should_see_me_mode(dt);
    break;
  case LOOKAROUND_MODE:
    process_lookaround_mode(dt);
    break;
  default:
    break;
  }
}

void tarnok_camera::apply_vertigo(float dt)
{
  if (!vertigo_enabled)
    return;
  chase_camera_locomotion* loco = get_locomotion();
  if (!vertigo_suspended && loco && (get_mode() == LOOKAROUND_MODE || loco->crawling() || loco->grapple_zip()))
  {
    // The zoom grows with the square of the up axis's vertical part: 1 gives 1.2, 0.5 gives 1.05
    // and 0 gives 1. Changes within 0.001 are ignored to spare rebuilding the view.
    const float u = get_abs_po().get_y_facing().y;
    const float zoom = 1.0f + 0.2f * u * u;
    if (std::fabs(zoom - PROJ_ZOOM) > 0.001f)
    {
      PROJ_ZOOM = zoom;
      rebuild_zoomed_view();
    }
    return;
  }
  if (PROJ_ZOOM == 1.0f)
    return;
  // Eases back at 0.5 per second, so 1.2 needs 0.4 seconds. The last step lands on exactly 1,
  // which the equality test above relies on to stop.
  const float step = 0.5f * dt;
  const float rest = 1.0f - PROJ_ZOOM;
  PROJ_ZOOM = std::fabs(rest) <= step ? 1.0f : PROJ_ZOOM + std::copysign(step, rest);
  rebuild_zoomed_view();
}

// --- Critical processing and the blend ---------------------------------------------------

void tarnok_camera::do_critical_processing(float dt)
{
  // The weight of the record being entered: for a blend of 0.5 seconds the rate is 2, and with 0.2
  // seconds left b is 0.6. It is 1 when no time is left.
  const float b = 1.0f - blend_rate * blend_time_left;
  camera_defining_params& to = mode_params[get_mode()];
  critical_process_mode(dt, to);
  if (b >= 1.0f)
  {
    current_params = to;
    return;
  }
  camera_defining_params& from = mode_params[blend_from];
  critical_process_mode(dt, from);
  current_params.mode = mode;
  // Between other modes the distances switch at once and only the focus offset blends. The axis
  // hint matters only when the record being left is neither an axis, lock nor track record, as
  // those mix regardless.
  if (lock_or_track_record(from.mode) || lock_or_track_record(to.mode) || from.mode == AXIS_MODE ||
      (to.mode == AXIS_MODE && !(hint_mask & HINT_AXIS_NO_BLEND)))
  {
    current_params.xz_distance = blended_distance(from.xz_distance, to.xz_distance, b);
    current_params.y_distance = blended_distance(from.y_distance, to.y_distance, b);
  }
  else
  {
    current_params.xz_distance = to.xz_distance;
    current_params.y_distance = to.y_distance;
  }
  current_params.focus_offset = from.focus_offset * (1.0f - b) + to.focus_offset * b;
  current_params.collide = to.collide;
  current_params.shake = to.shake;
  // The heading is taken over unblended; the turn is smoothed later, when move_to_desired_pos
  // slerps the orientation.
  current_params.y_euler_angle = to.y_euler_angle;
}

void tarnok_camera::critical_process_mode(float dt, camera_defining_params& params)
{
  // The record a blend is leaving normally fails this test, so its values hold still while the new
  // mode's are updated.
  if (params.mode != mode)
    return;
  switch (params.mode)
  {
  case SHOULD_BE_SEEN_MODE:
    critical_process_should_be_seen(dt);
    break;
  case TARGET_LOCKED_MODE:
    critical_process_target_locked(dt);
    break;
  case TRACKED_MODE:
    critical_process_tracked(dt);
    break;
  case AXIS_MODE:
    critical_process_axis(dt);
    break;
  default:
    break;
  }
}

// --- Normal mode and the move ------------------------------------------------------------

vector3d tarnok_camera::view_direction(float heading, vector3d* up) const
{
  float s, c;
  fast_sin_cos_approx(pitch, &s, &c);
  matrix4x4 m;
  camera_RotMatrixYXZ({-tilt, -heading, -tilt}, m);
  const vector3d r1{m.m[1][0], m.m[1][1], m.m[1][2]};
  const vector3d r2{m.m[2][0], m.m[2][1], m.m[2][2]};
  if (up)
    *up = c * r1 + s * r2;
  // Tilts the level forward row down by the pitch, and the up row with it, so the two stay
  // perpendicular. At pitch 0 the rows are returned as they are.
  return c * r2 - s * r1;
}

void tarnok_camera::process_normal_mode(float, bool)
{
  vector3d up;
  vector3d d = view_direction(current_params.y_euler_angle.value, &up);
  // Backing off along the view direction restores both legs: at distance 2.22 and pitch 0.17 the
  // camera stands 2.19 behind the look point and 0.375 above it.
  desired_position = look_point - desired_distance * d;
  chase_camera_locomotion* loco = get_locomotion();
  if (loco && !loco->point_within_cam_bounds(desired_position))
  {
    vector3d clamped = desired_position;
    loco->correct_point_within_cam_bounds(&clamped);
    vector3d toward = look_point - clamped;
    if (toward.length2() > 1e-10f)
      toward.normalize();
    // Measures the heading from +z toward +x: (0, 0, 1) gives 0 and (1, 0, 0) gives pi/2. For (-1,
    // 0, 0) the result is -pi/2, which is wrapped to 3pi/2.
    float heading = std::fmod(chase_pi / 2.0f - safe_atan2(toward.z, toward.x), chase_two_pi);
    if (heading < 0.0f)
      heading += chase_two_pi;
    // Changes only the parameters in force. The normal record keeps its own heading, which is
    // copied in again next frame, so the camera returns to it once the bounds allow.
    current_params.y_euler_angle.jump_to(heading);
    d = view_direction(heading, &up);
    // Back at the full distance along the new heading, this point may again lie outside the
    // bounds; the move clamps the final position itself.
    desired_position = look_point - desired_distance * d;
  }
  desired_orientation = quaternion(po(cross(up, d), up, d, ZEROVEC));
}

void tarnok_camera::move_to_desired_pos(float dt)
{
  previous_orientation = orientation;
  const int32_t m = get_mode();
  if (m == SHOULD_BE_SEEN_MODE || m == TARGET_LOCKED_MODE || m == LOOKAROUND_MODE)
    orientation = desired_orientation;
  else
  {
    const camera_track_params* track = m == TRACKED_MODE && track_graph ? track_graph->get_camera_track() : nullptr;
    // The share of the remaining turn made per second: at 5, a frame of 1/60 second covers about 8
    // percent, and one of 0.2 seconds or longer completes it.
    const float laziness = track ? track->orientation_laziness : 5.0f;
    // A long frame lands on the desired orientation rather than swinging past it.
    orientation = slerp(orientation, desired_orientation, std::clamp(dt * laziness, 0.0f, 1.0f));
    // Rescaled to unit length so that rounding cannot build up over many frames; a zero quaternion
    // is left alone to avoid dividing by zero.
    const float n = std::sqrt(orientation.w * orientation.w + orientation.x * orientation.x +
                              orientation.y * orientation.y + orientation.z * orientation.z);
    if (n > 0.0f)
      orientation = {orientation.w / n, orientation.x / n, orientation.y / n, orientation.z / n};
  }
  // These modes take only the orientation from here; their position is left untouched.
  if (m == FIXED_POS_MODE || m == FIXED_POS_ANGLES_MODE || m == SHOULD_SEE_ME_MODE || m == LOOKAROUND_MODE)
    return;
  const vector3d at = get_abs_position();
  vector3d p = desired_position;
  look_point = focus + current_params.focus_offset;
  // Measured from where the camera really stands, so after a collision has pulled it in, normal
  // and axis mode ease it out again instead of jumping.
  current_distance = (look_point - at).length();
  if (follows_at_distance(m))
  {
    if (current_distance != desired_distance)
    {
      if (m == TRACKED_MODE || m == SHOULD_BE_SEEN_MODE || m == TARGET_LOCKED_MODE)
        current_distance = desired_distance;
      else
        current_distance += 0.75f * (desired_distance - current_distance);
    }
    p = look_point + rotated_offset - current_distance * get_abs_po().get_z_facing();
  }
  chase_camera_locomotion* loco = get_locomotion();
  if (loco && !loco->point_within_cam_bounds(p))
    loco->correct_point_within_cam_bounds(&p);
  if (current_params.collide)
  {
    // Corrected before easing, so the camera approaches the corrected point by three quarters of
    // the way. Target-locked and fixed-focus mode take that point at once.
    collision_correct_position(p);
    if (m == NORMAL_MODE || m == TRACKED_MODE || m == AXIS_MODE || m == SHOULD_BE_SEEN_MODE)
      p = at + 0.75f * (p - at);
  }
  // Comes last so that the easing and the bounds clamp do not dampen the shake.
  if (current_params.shake)
    shake_this_position_up(dt, &p);
  place_at(p);
}
