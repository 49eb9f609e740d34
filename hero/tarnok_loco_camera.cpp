// The follow-camera hooks: each frame the hero's situation becomes the hero camera's hints,
// distances and heading; camera tracks, combat framing, the manual turn with the second
// stick, auto-correct behind a running hero, and the play-area bounds the camera tests
// points against.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/input_mgr.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using hint_t = tarnok_camera::camera_hint_t;
constexpr hint_t hint_floor = 0x1;
constexpr hint_t hint_wall = 0x2;
constexpr hint_t hint_ceiling = 0x4;
constexpr hint_t hint_swing = 0x8;
constexpr hint_t hint_falling = 0x10;
constexpr hint_t hint_jumping = 0x20;
constexpr hint_t hint_vertical_zip = 0x100;
constexpr hint_t hint_crawling = 0x200;
constexpr hint_t hint_standing = 0x800;
constexpr hint_t hint_transition = 0x1000;
constexpr hint_t hint_overhead = 0x2000;

constexpr float cam_pi = std::numbers::pi_v<float>;
constexpr float auto_correct_time = 0.05f;
// The stick keeps steady while it stays within 5 degrees.
constexpr float steady_tolerance = 0.08726646f;
// Seconds the stick's direction must hold before the camera swings behind the hero unasked.
constexpr float steady_needed = 0.75f;
constexpr float second_stick_push = 0.35f;
constexpr int last_zip_phase = 3;
constexpr int first_grapple_zip = 6;

// Two stick angles (0 to 2pi) apart, the short way over zero.
float stick_gap(float a, float b)
{
  // Angles on either side of zero would look almost a full turn apart. With 0.1 and 6.2 the larger
  // becomes -0.083, so the gap is 0.183 and not 6.1.
  if (std::min(a, b) < cam_pi / 2.0f && std::max(a, b) > 1.5f * cam_pi)
    (a > b ? a : b) -= 2.0f * cam_pi;
  return std::fabs(a - b);
}

// 0 along +z, pi/2 along +x, within -pi to pi.
float heading_of(const vector3d& d) { return std::remainder(-safe_atan2(-d.x, d.z), 2.0f * cam_pi); }

// Facing into the wall whose normal is the up axis.
float wall_heading(const vector3d& u) { return clip_angle(cam_pi / 2.0f - safe_atan2(-u.z, -u.x)); }

float second_stick(int control)
{
  return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f;
}

bool sticky(const path_graph* p)
{
  const camera_track_params* t = p ? p->get_camera_track() : nullptr;
  return t && t->type == camera_track_params::STICKY;
}

vector3d flat_normal(vector3d v)
{
  v.y = 0.0f;
  return v.normalize();
}
} // namespace

// --- Script and goal hooks -------------------------------------------------------------

void ai_locomotion_tarnok::set_camera_track_mode_off() { camera_track_mode = 0; }

void ai_locomotion_tarnok::set_camera_track_mode_normal() { camera_track_mode = 1; }

// The given path is used without a search, whatever the hero's mode. The pointer is kept and read
// in later frames, so the path must stay alive while the camera may follow it.
void ai_locomotion_tarnok::set_camera_track_mode_forced(path_graph* path)
{
  camera_track_mode = 2;
  camera_track_path = path;
}

// Ends the correction but leaves the control lock in place; update_controller drops that lock once
// the stick is centred or moved 30 degrees away.
void ai_locomotion_tarnok::finished_auto_correct()
{
  auto_correct_to_point = false;
  auto_correct_running = false;
}

void ai_locomotion_tarnok::set_floor_camera_y_distance(float y, float time)
{
  normal_floor_camera_y = y;
  floor_camera_y.set_value(y, time);
}

// The margin shrinks the area on both sides and height is ignored: with x from 0 to 10 and a
// margin of 1, x passes from 1 to 9, ends included.
bool ai_locomotion_tarnok::point_within_cam_bounds(const vector3d& p) const
{
  return p.x >= min_x + camera_bound_dist && p.x <= max_x - camera_bound_dist && p.z >= min_z + camera_bound_dist &&
         p.z <= max_z - camera_bound_dist;
}

void ai_locomotion_tarnok::correct_point_within_cam_bounds(vector3d* p) const
{
  if (!p)
    return;
  // The lower limit is applied last, so it wins if the area is narrower than two margins.
  p->x = std::max(std::min(p->x, max_x - camera_bound_dist), min_x + camera_bound_dist);
  p->z = std::max(std::min(p->z, max_z - camera_bound_dist), min_z + camera_bound_dist);
}

void ai_locomotion_tarnok::enable_vent_camera(bool on)
{
  vent_camera_enabled = on;
  if (hero_camera)
    hero_camera->vent_camera = on;
}

void ai_locomotion_tarnok::enable_grimbo_camera_boxes(bool on) { g_grimbo_camera_boxes_enabled = on; }

// --- Auto-correct ----------------------------------------------------------------------

bool ai_locomotion_tarnok::camera_tracked() const
{
  return hero_camera && hero_camera->get_mode() == tarnok_camera::TRACKED_MODE;
}

bool ai_locomotion_tarnok::track_blocks_auto_correct() const
{
  if (!camera_tracked())
    return false;
  const path_graph* track = hero_camera->track_graph;
  const camera_track_params* t = track ? track->get_camera_track() : nullptr;
  return t && !t->auto_correct;
}

void ai_locomotion_tarnok::snap_camera_heading(float heading)
{
  hero_camera->set_y_euler_angle(heading, 0.0f);
  // Placed there at once, with no blend from the old view.
  hero_camera->set_start_position();
}

// auto_correct_dir holds a world position. The direction is worked out from the hero's place when
// needed, so it stays right while the hero moves.
void ai_locomotion_tarnok::auto_correct_camera(const vector3d& point, float time, bool force)
{
  auto_correct_to_point = true;
  auto_correct_dir = point;
  auto_correct_camera(time, force);
}

void ai_locomotion_tarnok::auto_correct_camera(float time, bool force)
{
  // A forced request may restart a running correction, an unforced one may not. Force does not get
  // past a disallowed mode, a transition or a track that blocks correction.
  if (!hero_camera || !auto_correct_allowed || in_transition || track_blocks_auto_correct() ||
      (auto_correct_running && !force))
    return;
  if (!force)
    auto_correct_to_point = false;
  auto_correct_running = force;
  const entity* e = get_my_entity();
  vector3d d = e->get_abs_po().get_z_facing();
  if (auto_correct_to_point)
    d = (auto_correct_dir - e->get_abs_position()).normalize();
  const float target = heading_of(d);
  const bool locked = control_orientation_locked;
  const bool stick_off = stick_magnitude > 0.0f;
  // A request in the directly following frame continues the same turn, so its extra time fades by
  // a fifth and the camera catches up. After a gap, or with the controls locked, the hero's facing
  // is judged afresh.
  if (static_cast<uint32_t>(auto_correct_frame) + 1u == global_frame_counter && !locked)
    auto_correct_extra_time *= 0.8f;
  else
  {
    const float facing = dot(d, hero_camera->get_abs_po().get_z_facing());
    if (facing > 0.95f && stick_off)
      finished_auto_correct();
    else if (facing <= 0.2f)
    {
      // The turn is a large one and gets no extra time. Locking records the stick's angle, which
      // lets update_controller notice when the player picks a new direction during the turn.
      auto_correct_extra_time = 0.0f;
      if (force && !locked && stick_off)
      {
        lock_control_orientation(true);
        // Off a track the sides flip when the hero heads almost straight at the camera. On a track
        // the choice is reversed: a facing of -0.97 gives no flip, -0.5 does.
        flip_stick_side = (facing < -0.95f) != camera_tracked();
      }
    }
    else
    {
      // Extra time grows with the square of the facing: 0.2 gives none, 0.6 gives 0.2 squared, or
      // 0.04 seconds.
      const float k = 0.5f * (facing - 0.2f);
      auto_correct_extra_time = k * k;
      if (force && !locked && stick_off)
        lock_control_orientation(true);
    }
  }
  auto_correct_frame = static_cast<int32_t>(global_frame_counter);
  // The track is left just here, after the flip above has read whether the camera was tracked.
  if (camera_tracked())
    hero_camera->set_normal_mode(0.0f, false);
  if (time > 0.0f)
    hero_camera->set_y_euler_angle(target, time + auto_correct_extra_time);
  else
    snap_camera_heading(target);
}

void ai_locomotion_tarnok::check_auto_correct_done()
{
  const entity* e = get_my_entity();
  vector3d d = normalized(e->get_abs_po().get_z_facing());
  if (auto_correct_to_point)
    d = flat_normal(auto_correct_dir - e->get_abs_position());
  if (dot(d, flat_normal(hero_camera->get_abs_po().get_z_facing())) > 0.95f)
    finished_auto_correct();
}

// --- Camera tracks ---------------------------------------------------------------------

bool ai_locomotion_tarnok::consider_tracked_camera_conditions()
{
  if (!hero_camera)
    return false;
  bool wanted = false;
  bool forced = false;
  // Mode 2 wants the track regardless of the hero. In mode 1 a running auto-correct suppresses
  // both keeping and finding one, and in mode 0 wanted stays false, so a tracked camera is
  // released below.
  if (camera_track_mode == 2)
    wanted = forced = true;
  else if (camera_track_mode == 1 && !auto_correct_running)
  {
    // A track already followed is kept in these modes; in others, such as swinging, only if the
    // path is sticky.
    const bool keeps = mode == LOCO_MODE_NONE || mode == LOCO_MODE_DISABLED || mode == LOCO_MODE_STANDING_AND_RUNNING ||
                       mode == LOCO_MODE_FALLING || mode == LOCO_MODE_JUMPING || sticky(camera_track_path);
    if (camera_tracked() && keeps)
      wanted = true;
    else if (g_world_ptr)
    {
      const bool any = mode == LOCO_MODE_STANDING_AND_RUNNING || mode == LOCO_MODE_FALLING;
      // The search does not stop at the first match, so among several paths that accept the camera
      // the last in the list is kept.
      for (const auto& p : g_world_ptr->get_camera_path_graphs())
        if ((any || sticky(p.get())) && hero_camera->try_to_attach_to_camera_path(p.get()))
        {
          camera_track_path = p.get();
          wanted = true;
        }
    }
  }
  if (wanted && !camera_tracked())
  {
    const camera_track_params* t = camera_track_path ? camera_track_path->get_camera_track() : nullptr;
    const entity* e = get_my_entity();
    // A negative product means the hero faces against the view. The correction must come before
    // the switch, because auto_correct_camera would leave a track already begun.
    if (t && t->attach_auto_correct &&
        dot(e->get_abs_po().get_z_facing(), hero_camera->get_abs_po().get_z_facing()) < 0.0f)
      auto_correct_camera(0.25f, true);
    hero_camera->set_tracked_mode(0.7f, camera_track_path, forced);
  }
  else if (!wanted && camera_tracked())
    hero_camera->set_normal_mode(0.2f, false);
  return wanted;
}

// --- The frame -------------------------------------------------------------------------

void ai_locomotion_tarnok::send_xz(float d, float time) const
{
  hero_camera->set_xz_distance(d * get_my_entity()->get_render_scale().x, time);
}

void ai_locomotion_tarnok::send_y(float d, float time) const
{
  hero_camera->set_y_distance(d * get_my_entity()->get_render_scale().y, time);
}

bool ai_locomotion_tarnok::in_camera_box(const vector3d& p) const { return find_camera_box(p) != nullptr; }

// Combat framing starts when a visible attacker is found and outlasts the last sighting by about
// two seconds. Floor distances are set only when it turns on or off, so their one-second blends
// run undisturbed.
void ai_locomotion_tarnok::update_combat_framing()
{
  if (owner->get_attackers().empty() || combat_camera_check_timer.remaining > 0.0f)
  {
    if (combat_camera_active && combat_camera_hold_timer.remaining <= 0.0f)
    {
      combat_camera_active = false;
      floor_camera_xz.set_value(normal_floor_camera_xz, 1.0f);
      floor_camera_y.set_value(normal_floor_camera_y, 1.0f);
    }
    return;
  }
  // Random spacing from 0.1 to 0.3 seconds, so the sight lines are not traced in each frame.
  combat_camera_check_timer = 0.2f + 0.1f * (2.0f * tarnok::rand_fraction() - 1.0f);
  if (!combat_target_found())
    return;
  // Renewed by each successful check, even with the framing already on, so a steady fight does not
  // drop out of it.
  combat_camera_hold_timer = 2.0f;
  if (combat_camera_active)
    return;
  floor_camera_xz.set_value(combat_floor_camera_xz, 1.0f);
  floor_camera_y.set_value(combat_floor_camera_y, 1.0f);
  combat_camera_active = true;
}

// One attacker is enough. The flag and the squared distance are tested first, so a line is traced
// only for attackers nearby that have the threat in sight.
bool ai_locomotion_tarnok::combat_target_found() const
{
  const vector3d at = get_my_entity()->get_abs_position();
  const float reach2 = combat_camera_check_radius * combat_camera_check_radius;
  for (const ai_interface* a : owner->get_attackers())
  {
    const entity* them = a ? a->get_my_entity() : nullptr;
    if (!them || !a->get_flag(ai_interface::flag_threat_in_sight) ||
        (them->get_abs_position() - at).length2() > reach2)
      continue;
    line_info sight;
    sight.start = at;
    sight.end = them->get_abs_position();
    if (!sight.check_collision(QUERY_TERRAIN | QUERY_BLOCKS_SIGHT, false))
      return true;
  }
  return false;
}

// Returns this frame's turn in radians, 0 below the threshold. Full tilt gives 5/6 of pi, or 150
// degrees, a second; half tilt gives an eighth of that, 18.75 degrees.
float ai_locomotion_tarnok::manual_turn(float dt, float h)
{
  if (std::fabs(h) < second_stick_push)
    return 0.0f;
  manual_camera_turn = true;
  finished_auto_correct();
  steady_stick_time = 0.0f;
  // Locking again in each frame would move the recorded angle along with the stick, and a slow
  // change could not reach the 30 degrees that release it.
  if (!control_orientation_locked)
    lock_control_orientation(true);
  // A cubic response: fine turns near the threshold, fast ones at full tilt.
  return 5.0f * cam_pi / 6.0f * dt * h * std::fabs(h) * std::fabs(h);
}

// The stick is compared with its angle at the last reset, not in the last frame, so a slow drift
// also adds up to 5 degrees and restarts the count.
void ai_locomotion_tarnok::update_steady_stick(float dt)
{
  const bool unsteady = hero_setting("CAMERA_AUTO_CORRECT", 1.0f) == 0.0f ||
                        stick_gap(stick_angle, steady_stick_angle) >= steady_tolerance ||
                        view_camera() != hero_camera || (owner->threat_locked() && owner->get_desired_threat()) ||
                        hero_camera->get_mode() == tarnok_camera::LOOKAROUND_MODE;
  if (unsteady)
  {
    steady_stick_angle = stick_angle;
    steady_stick_time = 0.0f;
  }
  else
    steady_stick_time += dt;
}

void ai_locomotion_tarnok::send_surface_hint(const vector3d& up) const
{
  hero_camera->set_camera_hint(up.y < ceiling_limit ? hint_ceiling : up.y > floor_limit ? hint_floor : hint_wall);
}

bool ai_locomotion_tarnok::rides_glider() const
{
  const ai_interface* v = owner->get_vehicle_slave();
  const ai_locomotion* l = v ? v->get_locomotion() : nullptr;
  return adv_glider_controls && l && l->get_type() == ai_locomotion::HELICOPTER;
}

bool ai_locomotion_tarnok::villain_flies_glider() const
{
  return rides_glider() && hero_goal && hero_goal->is_player_grimbo();
}

// The order matters: timers and blends first, then combat and tracks, then the second stick, and
// last the function for the hero's mode, which finds the earlier results in camera_frame.
void ai_locomotion_tarnok::update_camera(float dt)
{
  if (!hero_camera)
    return;
  camera_distance_blend_time -= dt;
  combat_camera_hold_timer -= dt;
  combat_camera_check_timer -= dt;
  floor_camera_xz.frame_advance(dt);
  floor_camera_y.frame_advance(dt);
  camera_frame f{};
  // combat_on and combat_off are true for a single frame, the one where the framing changes;
  // camera_for_swinging needs them because it does not send the distance in each frame.
  const bool was_combat = combat_camera_active;
  update_combat_framing();
  f.combat_on = combat_camera_active && !was_combat;
  f.combat_off = was_combat && !combat_camera_active;
  consider_tracked_camera_conditions();
  check_auto_correct_done();
  if (stick_magnitude > 0.0f)
    manual_camera_turn = false;
  f.stick_v = second_stick(player_r_ud_ctrl[0]);
  f.stick_h = second_stick(player_r_lr_ctrl[0]);
  f.turned = std::fabs(f.stick_h) >= second_stick_push;
  f.turn = manual_turn(dt, f.stick_h);
  f.manual_heading = clip_angle(f.turn + hero_camera->get_heading());
  update_steady_stick(dt);
  f.up = get_my_entity()->get_abs_po().get_y_facing();
  send_surface_hint(f.up);
  const bool glider = rides_glider();
  // A dodge is framed as running although its mode is a jump, and so is the glider in whatever
  // mode.
  const eLocoMode effective =
      glider || (mode == LOCO_MODE_JUMPING && dodging) ? LOCO_MODE_STANDING_AND_RUNNING : mode;
  switch (effective)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    camera_for_ground(f, glider);
    break;
  case LOCO_MODE_SWINGING:
    camera_for_swinging(f);
    break;
  case LOCO_MODE_ZIPPING:
    camera_for_zip(f);
    break;
  case LOCO_MODE_FALLING:
  case LOCO_MODE_JUMPING:
    camera_for_air(f);
    break;
  case LOCO_MODE_VEHICLE:
    hero_camera->set_camera_hint(hint_floor);
    auto_correct_allowed = false;
    break;
  case LOCO_MODE_HANGING:
    camera_for_hanging();
    break;
  default:
    hero_camera->set_camera_hint(hint_floor);
    hero_camera->set_y_euler_angle(get_heading(), 0.0f);
    break;
  }
}

// --- Per mode --------------------------------------------------------------------------

void ai_locomotion_tarnok::camera_for_swinging(const camera_frame& f)
{
  auto_correct_allowed = false;
  hero_camera->set_camera_hint(hint_swing);
  // Swing distance follows the floor distance in proportion: a floor distance of 6 against a
  // normal 4 makes it 1.5 times as long. normal_floor_camera_xz must not be 0.
  const float xz = swing_camera_xz * (floor_camera_xz.value / normal_floor_camera_xz);
  // The fight's end blends over a second, its start during a swing moves to the combat distance,
  // and the first swinging frame sets the distance at once. In other frames the last one stands.
  if (f.combat_off)
    send_xz(xz, 1.0f);
  else if (prev_mode == LOCO_MODE_SWINGING)
  {
    if (f.combat_on)
      send_xz(combat_floor_camera_xz, 1.0f);
  }
  else
    send_xz(xz, 0.0f);
  send_y(1.5f * swinger.forward_lean + swing_camera_y, 0.25f);
  hero_camera->set_y_euler_angle(get_heading(), 0.25f);
}

void ai_locomotion_tarnok::camera_for_air(const camera_frame& f)
{
  const bool jump = mode == LOCO_MODE_JUMPING;
  auto_correct_allowed = jump;
  hero_camera->set_camera_hint(jump ? hint_jumping : hint_falling);
  const bool may_turn = !jump || !auto_correct_running;
  const entity* e = get_my_entity();
  if (hero_goal && hero_goal->jump_attack_active && hero_goal->jump_attack_targeted)
  {
    send_xz(0.5f * floor_camera_xz.value, 0.0f);
    send_y(3.0f, 0.075f);
    const entity* threat = owner->get_current_threat().get_entity();
    if (!threat || !may_turn)
      return;
    const vector3d d = normalized(threat->get_abs_position() - e->get_abs_position());
    // A threat at the hero's own position, or straight above or below, gives no usable heading, so
    // the view is left alone.
    if (d.length2() > 0.0f && std::fabs(d.y) < 0.999f)
      hero_camera->set_y_euler_angle(clip_angle(f.turn - get_abs_xz_rotation_to_dir(d)), 0.1f);
    return;
  }
  send_xz(floor_camera_xz.value, 0.0f);
  if (may_turn)
    hero_camera->set_y_euler_angle(f.manual_heading, 0.0f);
  const physical_interface* phys = e->physical_ifc();
  if (!phys || phys->get_velocity().y <= 0.0f)
    send_y(fall_camera_y, jump ? 0.75f : 0.25f);
  else
    send_y(0.0f, 0.0f);
}

void ai_locomotion_tarnok::camera_for_hanging()
{
  hero_camera->set_camera_hint(hint_floor);
  auto_correct_allowed = false;
  send_xz(2.0f, 0.0f);
  send_y(2.0f, 0.0f);
  hero_camera->set_y_euler_angle(get_heading(), 0.25f);
}

void ai_locomotion_tarnok::camera_for_zip(const camera_frame& f)
{
  auto_correct_allowed = false;
  const float current = hero_camera->get_heading();
  if (zip_phase == last_zip_phase && zip_kind < first_grapple_zip)
  {
    hero_camera->set_camera_hint(hint_floor);
    if (f.up.y > floor_limit)
    {
      // The time left of a blend begun earlier is passed on, so repeated calls still finish when
      // that blend was due.
      send_xz(floor_camera_xz.value, camera_distance_blend_time.remaining);
      send_y(floor_camera_y.value, 0.0f);
      hero_camera->set_y_euler_angle(current, 0.0f);
    }
    else if (f.up.y < ceiling_limit)
    {
      handy_ceiling_safe_distance_setter(false);
      // A blocked camera is moved round by 36 degrees a request until it is free. A heading of 3.0
      // becomes 3.63, which is past pi and wraps to -2.66.
      if (hero_camera->colliding)
      {
        float h = current + cam_pi / 5.0f;
        if (h > cam_pi)
          h -= 2.0f * cam_pi;
        hero_camera->set_y_euler_angle(h, 0.1f);
      }
      else if (!auto_correct_running)
        hero_camera->set_y_euler_angle(current, 0.0f);
    }
    else
    {
      hero_camera->set_y_euler_angle(wall_heading(f.up), 0.0f);
      send_xz(wall_camera_xz, 0.0f);
      send_y(wall_camera_y, 0.0f);
    }
    return;
  }
  if (zip_to_ledge_top)
  {
    hero_camera->set_camera_hint(hint_transition);
    hero_camera->set_camera_hint(hint_wall);
    // Kinds below 6 have already returned in this phase, so the later kinds alone get here. The
    // stored blend time lets camera_for_ground go on with the same blend.
    if (zip_phase == last_zip_phase)
    {
      camera_distance_blend_time = 0.4f;
      send_xz(floor_camera_xz.value, 0.4f);
      send_y(floor_camera_y.value, 0.4f);
    }
  }
  if (zip_kind < 2)
  {
    hero_camera->set_camera_hint(hint_vertical_zip);
    const float ny = zip_line.hit_normal.y;
    if (ny >= ceiling_limit && ny <= floor_limit)
    {
      send_xz(5.0f, 0.1f);
      send_y(1.0f, 0.1f);
    }
  }
  hero_camera->set_y_euler_angle(current, 0.0f);
}

// --- On the ground ---------------------------------------------------------------------

bool ai_locomotion_tarnok::handy_ceiling_safe_distance_setter(bool forced)
{
  // Sends the distances itself and returns whether it chose the low framing; camera_for_ground
  // reads false as overhead. In a transition the probe starts just off the surface being reached,
  // since the body is still on its way.
  hero_camera->set_camera_hint(hint_ceiling);
  const vector3d p =
      in_transition ? zip_line.hit_point + zip_line.hit_normal * 0.1f : get_my_entity()->get_abs_position();
  line_info up;
  up.start = p;
  up.end = p + YVEC * 3.0f;
  const bool blocked = up.check_collision(0x611, false);
  // A camera box at the probe's end rules out the low framing, forced or not. With both overhead
  // values at 4, forced gives 1 back and -1 up, a blocked probe 8 and -1.
  if (!in_camera_box(up.end) && (forced || blocked))
  {
    send_xz(overhead_camera_xz * (forced ? 0.25f : 2.0f), 0.25f);
    send_y(-0.25f * overhead_camera_y, 0.25f);
    return true;
  }
  const float v = second_stick(player_r_ud_ctrl[0]);
  send_xz(overhead_camera_xz, 0.25f);
  send_y(overhead_camera_y * (v < second_stick_push ? 1.0f + v : 1.0f), 0.25f);
  return false;
}

bool ai_locomotion_tarnok::wall_to_ceiling_away_from_camera() const
{
  return in_transition && get_my_entity()->get_abs_po().get_y_facing().y < ceiling_limit &&
         dot(zip_line.hit_normal, hero_camera->get_abs_po().get_z_facing()) > 0.0f;
}

void ai_locomotion_tarnok::camera_for_glider(const camera_frame& f)
{
  hero_camera->set_camera_hint(hint_swing);
  send_xz(swing_camera_xz * (floor_camera_xz.value / normal_floor_camera_xz), 0.0f);
  const ai_interface* v = owner->get_vehicle_slave();
  const bool driving = v && v->is_driving();
  const bool inverted = driving && adv_glider_controls && hero_setting("INVERT_GLIDER_CONTROLS", 0.0f) != 0.0f;
  send_y(swing_camera_y + (inverted ? -2.0f : 2.0f) * stick_forward, 0.25f);
  if (driving || stick_side != 0.0f)
  {
    auto_correct_allowed = !driving;
    hero_camera->set_y_euler_angle(get_heading(), driving ? 0.25f : 0.1f);
  }
  else
    hero_camera->set_y_euler_angle(f.manual_heading, 0.0f);
}

void ai_locomotion_tarnok::camera_for_wall(const camera_frame& f)
{
  auto_correct_allowed = false;
  const bool forced = wall_to_ceiling_away_from_camera();
  // The forced case sets its distances here and returns after the heading, so the wall distances
  // below do not overwrite them.
  if (forced)
  {
    handy_ceiling_safe_distance_setter(true);
    hero_camera->set_camera_hint(hint_overhead);
  }
  if (in_transition && zip_line.hit_normal.y > floor_limit)
    camera_distance_blend_time = std::max(camera_distance_blend_time.remaining, 0.3f);
  const float facing_wall = wall_heading(f.up);
  hero_camera->set_y_euler_angle(facing_wall, forced ? 0.1f : 0.25f);
  if (forced)
    return;
  send_xz(wall_camera_xz, 0.25f);
  if (hero_camera->get_mode() != tarnok_camera::NORMAL_MODE)
    return;
  float m = stick_magnitude;
  float a = stick_angle;
  float scale = 1.0f;
  if (m < 0.01f && (std::fabs(f.stick_v) >= second_stick_push || std::fabs(f.stick_h) >= second_stick_push))
  {
    // The second stick looks along the wall while the hero holds still.
    a = clip_angle(cam_pi / 2.0f - safe_atan2(-f.stick_v, f.stick_h));
    // The second stick's length scales the shift, so half a push looks half as far. The hero's own
    // stick leaves scale at 1, whatever its magnitude.
    m = scale = std::sqrt(f.stick_v * f.stick_v + f.stick_h * f.stick_h);
  }
  if (m > 0.0f && !in_transition && (run_input || !get_crawl_char_rel_movement()) &&
      point_within_cam_bounds(get_my_entity()->get_abs_position()))
  {
    float s = 0.0f;
    float c = 0.0f;
    fast_sin_cos_approx(a, &s, &c);
    s *= scale;
    c *= scale;
    // Straight forward (angle 0) gives s 0 and c 1: height -2.6, half the distance, facing the
    // wall. Straight right gives s 1 and c 0: height 0, full distance, turned by 61.5 degrees.
    send_y(-2.604167f * c, 0.25f);
    hero_camera->set_y_euler_angle(clip_angle(1.073787f * s + facing_wall), 0.25f);
    send_xz(wall_camera_xz * (1.0f - 0.5f * std::fabs(c)), 0.25f);
  }
  else
    send_y(wall_camera_y, 0.25f);
}

void ai_locomotion_tarnok::camera_for_moving(const camera_frame& f, bool overhead)
{
  // m is the world heading of the push, r its offset from the camera's heading, from 0 to 2 pi.
  // Forward gives 0, right 3/2 pi, and towards the camera pi.
  const float m = clip_angle(camera_heading + stick_angle);
  const float r = clip_angle(camera_heading - m);
  const bool steady = steady_stick_time > steady_needed && !control_orientation_locked &&
                      hero_setting("CAMERA_AUTO_CORRECT", 1.0f) != 0.0f;
  bool correct = false;
  if (r < 1.840777f || r > 4.442409f)
  {
    // Away from the camera or sideways: the more sideways, the slower the turn behind.
    const float w = 0.25f * (r < 1.5f * cam_pi ? r / (cam_pi / 2.0f) : 1.0f - (r - 1.5f * cam_pi) / (cam_pi / 2.0f));
    // A steady push must also be clearly sideways here: w passes 0.2 at 72 degrees, and running
    // straight away needs no correction because the camera is already behind.
    correct = !overhead && ((steady && w > 0.2f) || (auto_correct_running && !camera_tracked()));
    if (!overhead && !correct)
      hero_camera->set_y_euler_angle(f.turned || control_orientation_locked ? f.manual_heading : m,
                                     f.turned || control_orientation_locked ? 0.0f : 1.0f + w);
  }
  else
  {
    correct = !overhead && ((steady && !track_blocks_auto_correct()) || auto_correct_running);
    if (!overhead && !correct)
      hero_camera->set_y_euler_angle(f.manual_heading, 0.0f);
  }
  if (overhead)
    auto_correct_allowed = false;
  if (correct)
  {
    // Forced, so that repeated calls may continue a running turn. The steady count restarts, and
    // auto_correct_running then keeps the turn going.
    auto_correct_camera(auto_correct_time, true);
    steady_stick_time = 0.0f;
  }
}

void ai_locomotion_tarnok::camera_for_ground(camera_frame& f, bool glider)
{
  auto_correct_allowed = true;
  if (glider)
    camera_for_glider(f);
  hero_camera->set_camera_hint(hint_floor);
  const entity* e = get_my_entity();
  const bool crawling = mode == LOCO_MODE_CROUCHED_AND_CRAWLING;
  // The ceiling helper is called for its effect too: it sends distances, and is skipped on other
  // surfaces. False from it means overhead framing, as does a camera box around the hero with the
  // vent camera on.
  bool overhead = (f.up.y < ceiling_limit && !handy_ceiling_safe_distance_setter(false)) ||
                  (vent_camera_enabled && in_camera_box(e->get_abs_position()));
  send_surface_hint(f.up);
  hero_camera->set_camera_hint(crawling ? hint_crawling : hint_standing);
  if (in_transition)
  {
    hero_camera->set_camera_hint(hint_transition);
    // Mid-transition the spine leads the body onto the new surface.
    if (const entity* spine = hero_member("BIP01 SPINE2"))
      f.up = spine->get_abs_po().get_z_facing();
  }
  // f.up may now be the spine's direction, so a transition takes the new surface's framing before
  // the body has turned; overhead was still decided by the body.
  const bool on_floor = f.up.y > floor_limit;
  const bool on_ceiling = f.up.y < ceiling_limit;
  if (crawling && !on_floor && !on_ceiling)
  {
    camera_for_wall(f);
    return;
  }
  if (!glider)
  {
    const int move_slot = crawling ? one_shot_slot : loop_slot;
    const bool standing_relative = mode == LOCO_MODE_STANDING_AND_RUNNING && get_char_rel_movement() && !run_input;
    if (!slot_finished(move_slot))
    {
      if (!standing_relative)
        camera_for_moving(f, overhead);
    }
    else if (!(crawling && on_ceiling && !handy_ceiling_safe_distance_setter(false)))
    {
      // At rest, a blocked camera is brought round behind the hero, unless the player placed the
      // view with the second stick and has not moved the hero since.
      if (hero_camera->colliding && !manual_camera_turn)
        auto_correct_camera(0.3f, false);
      else if (!auto_correct_running)
        hero_camera->set_y_euler_angle(f.manual_heading, 0.0f);
    }
  }
  if (mode == LOCO_MODE_STANDING_AND_RUNNING || (crawling && on_floor))
  {
    // Overhead distances are set at once; on the floor the rest of camera_distance_blend_time is
    // used. The glider's distances are already set.
    if (overhead)
    {
      send_xz(overhead_camera_xz, 0.0f);
      send_y(overhead_camera_y, 0.0f);
    }
    else if (!glider)
    {
      send_xz(floor_camera_xz.value, camera_distance_blend_time.remaining);
      send_y(floor_camera_y.value, 0.0f);
    }
  }
  else if (crawling && on_ceiling)
  {
    if (wall_to_ceiling_away_from_camera())
    {
      handy_ceiling_safe_distance_setter(true);
      hero_camera->set_camera_hint(hint_overhead);
    }
    else
    {
      handy_ceiling_safe_distance_setter(false);
      hero_camera->set_y_euler_angle(f.manual_heading, 0.0f);
    }
  }
}
