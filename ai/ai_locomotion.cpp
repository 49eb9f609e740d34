/*
 * Carries out a brain's movement requests on its character and gives the movement modes shared
 * helpers for angles, steps and animations. Setting a destination or a facing mostly records
 * targets and flags; frame_advance acts on them, running process_movement first, then the turn,
 * the jockey step, the mesh limit and the cliff guard. The flags in_service, facing, jockeying and
 * driving decide which of these stages take part. Walking and "FACING" share one animation slot,
 * so a turn's animation must be ended before or kept apart from a walk's. Animations are repeated
 * on the rider when the owner has one.
 */
#include "ai/ai_locomotion.h"

#include "ai/ai_interface.h"
#include "core/transform.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/target_info.h"
#include "entity/physical_interface.h"
#include "geometry/portal.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float yaw_pi = std::numbers::pi_v<float>;
// The full opening angle, 10 degrees: xz_facing_point and xz_facing_dir halve it, which leaves 5
// degrees on each side.
constexpr float five_degrees_either_side = yaw_pi / 18.0f;
} // namespace

float yaw_of(const vector3d& v) { return safe_atan2(-v.x, v.z); }

// One turn is enough because two yaws within [-pi, pi] differ by at most 2 pi. From yaw 2.97 to
// yaw -2.97 the difference is -5.94, which becomes 0.34, the short way round.
float wrap_angle(float a)
{
  if (a > yaw_pi)
    return a - 2.0f * yaw_pi;
  if (a < -yaw_pi)
    return a + 2.0f * yaw_pi;
  return a;
}

// Turns the x and z parts of the three axis rows and leaves the position alone. The forward row
// (0, 0, 1) becomes (-sin, 0, cos), whose yaw_of is the angle itself. Working in the relative
// placement matches the world's vertical only without a parent.
void rotate_about_vertical(entity& e, float angle)
{
  const bool tiny = std::fabs(angle) < 1e-4f;
  const float s = tiny ? 0.0f : std::sin(angle);
  const float c = tiny ? 1.0f : std::cos(angle);
  po p = e.get_rel_po();
  for (int r = 0; r < 3; ++r)
  {
    const float x = p.m[r][0];
    const float z = p.m[r][2];
    p.m[r][0] = x * c - z * s;
    p.m[r][2] = x * s + z * c;
  }
  e.set_rel_po(p);
  e.dirty_family(false);
}

ai_locomotion::ai_locomotion(ai_interface* owner_in, int kind) : owner(owner_in), loco_type(kind)
{
  if (const entity* e = get_my_entity())
  {
    drive_dir = e->get_abs_po().get_facing();
    cell_check_pos = e->get_abs_position();
  }
}

// Null without an owner. The angle, turning and stepping helpers use the result untested, so they
// need a locomotion that has an entity.
entity* ai_locomotion::get_my_entity() const { return owner ? owner->get_my_entity() : nullptr; }

ai_locomotion* ai_locomotion::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion(to, loco_type);
  l->copy(*this);
  return l;
}

// A tuning member not listed here keeps the new object's default, so one that copies should share
// has to be added.
void ai_locomotion::copy(const ai_locomotion& other)
{
  patrol_radius = other.patrol_radius;
  patrol_id = other.patrol_id;
  xz_movement = other.xz_movement;
  walk_speed = other.walk_speed;
  run_speed = other.run_speed;
  max_turn_rate = other.max_turn_rate;
  run_stuck_distance = other.run_stuck_distance;
  walk_stuck_distance = other.walk_stuck_distance;
  repulsion_radius = other.repulsion_radius;
  use_poly_paths = other.use_poly_paths;
  path_cache = other.path_cache;
  limit_to_path = other.limit_to_path;
}

void ai_locomotion::going_into_service()
{
  in_service = true;
  face_before_move = false;
  facing_anim_playing = false;
}

entity* ai_locomotion::driver() const
{
  const ai_interface* d = owner ? owner->get_vehicle_driver() : nullptr;
  return d ? d->get_my_entity() : nullptr;
}

bool ai_locomotion::play_on_driver(const pstring& name, int slot, bool owner_played) const
{
  const stringx vehicle = owner ? owner->get_vehicle_name() : stringx();
  const stringx base = name.unpack_string();
  // On a vehicle named "CAR", "RUN" is looked up as "CAR_RUN"; with an empty vehicle name the
  // plain name is used.
  const stringx full = vehicle.length() ? vehicle + "_" + base : base;
  return play_named_on_driver(pstring(full), slot, anim_flags, false, owner_played) != nullptr;
}

entity_anim_tree* ai_locomotion::play_named_on_driver(const pstring& name, int slot, unsigned int flags,
                                                      bool kill_if_missing, bool owner_played) const
{
  entity* d = driver();
  if (!d || !d->ai_ifc()->play_animation(name, slot, flags, nullptr, kill_if_missing))
    return nullptr;
  const entity_anim_tree* mine = get_my_entity()->get_anim_tree(slot);
  entity_anim_tree* theirs = d->get_anim_tree(slot);
  // Copies the owner's animation time so both figures stay in phase, which makes sense only if the
  // owner's own animation started too.
  if (owner_played && mine && theirs)
    theirs->set_time(mine->get_control_a().time);
  return theirs;
}

void ai_locomotion::kill_slot(int slot) const
{
  if (entity* e = get_my_entity())
    e->kill_anim(slot);
  if (entity* d = driver())
    d->kill_anim(slot);
}

void ai_locomotion::end_facing()
{
  facing = false;
  // The slot also holds walking and running animations, so it is cleared only while the flag marks
  // it as the turn's.
  if (facing_anim_playing)
    kill_slot(facing_slot);
  facing_anim_playing = false;
}

void ai_locomotion::play_facing_anim()
{
  static const pstring name("FACING");
  const bool played = owner->play_animation(name, facing_slot, anim_flags, nullptr, false);
  play_on_driver(name, facing_slot, played);
  facing_anim_playing = true;
}

bool ai_locomotion::frame_advance(float dt)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  // A dead or scene-driven character drops its drive, jockey step and service, and the frame
  // reports true so that nothing waits for an arrival.
  if (!e->is_alive() || e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
  {
    end_drive();
    stop_jockey();
    if (in_service)
      going_out_of_service();
    init_default_animations(true);
    dest_forced = false;
    return true;
  }
  // Taken before the movement, which may end the service or the jockey step; the mesh limit below
  // must still cover the step made in that last frame.
  const bool entry_in_service = in_service;
  const bool entry_jockeying = jockeying;
  // The turn's animation is left over with neither a turn nor a service to use it.
  if (!in_service && !facing && facing_anim_playing)
  {
    kill_slot(facing_slot);
    facing_anim_playing = false;
  }
  bool result = process_movement(dt);
  if (result)
  {
    if (in_service)
      going_out_of_service();
    dest_forced = false;
  }
  // The turn is capped per frame. At rate 5, modifier 1 and dt 1/30 the step is about 0.167, so an
  // angle of 0.4 takes 0.167, 0.167 and then the remaining 0.067; that last frame ends the facing
  // but still applies its rest.
  if (facing)
  {
    if (!facing_anim_playing && e->anim_finished(facing_slot) && !jockeying && !driving)
      play_facing_anim();
    float angle = get_xz_rotation_to_dir(facing_dir);
    const float step = max_turn_rate * dt * turn_speed_mod;
    if (angle > step)
      angle = step;
    else if (angle < -step)
      angle = -step;
    else
      end_facing();
    apply_rotation(angle);
  }
  // While a turn must come first the frame is not reported as finished. When the turn has ended,
  // the service starts, and the base going_into_service clears the flag.
  if (face_before_move)
  {
    result = false;
    if (!facing)
      going_into_service();
  }
  if (jockeying)
  {
    advance_jockey(dt);
    // Outside service the jockey step alone decides the result, so the frame counts as finished
    // once the step has stopped.
    if (!in_service)
      result = !jockeying;
  }
  else
    jockey_stuck_time = 0.0f;
  if (limit_to_path && use_poly_paths && (entry_in_service || entry_jockeying) && e->is_frame_delta_valid() && !driving)
    limit_to_mesh();
  if (loco_type == WALK)
    result = guard_walk_cliffs(result);
  return result;
}

// Tests 0.8 ahead: along the frame's actual movement for a jockey step, toward cur_target for a
// walk. A character following a goto path is exempt.
bool ai_locomotion::guard_walk_cliffs(bool result)
{
  entity* e = get_my_entity();
  const vector3d pos = e->get_abs_position();
  if (jockeying)
  {
    if (e->is_frame_delta_valid() && check_for_cliff(pos, e->get_frame_delta().get_position(), 0.8f, false, nullptr))
      stop_jockey();
    return result;
  }
  vector3d normal;
  if (in_service && !on_goto_path && check_for_cliff(pos, cur_target - pos, 0.8f, true, &normal))
  {
    // The movement is cancelled against the face's normal and the walk ends; true tells the caller
    // it is over although the destination was not reached.
    e->cancel_animated_movement(-normal, 0.0f);
    going_out_of_service();
    return true;
  }
  return result;
}

bool ai_locomotion::set_destination(const vector3d& point, float radius, bool run, bool, bool force)
{
  // Comes before the forced test, so a destination that is then refused has still ended the drive.
  end_drive();
  if (!force && dest_forced)
    return false;
  const entity* e = get_my_entity();
  dest_forced = force;
  leg_start = last_pos = e ? e->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
  destination = point;
  dest_radius = radius;
  const bool there = (point - leg_start).length2() <= radius * radius;
  // A change of gait on the way leaves the service with the old running value and enters it again
  // below with the new one. A new point at the same gait keeps the service going.
  if (!there && in_service && running != run)
    going_out_of_service();
  running = run;
  face_before_move = false;
  end_facing();
  stop_jockey();
  if (there)
  {
    if (in_service)
      going_out_of_service();
    // Already inside the radius, no movement starts, so the forced mark is dropped at once;
    // otherwise it would refuse later unforced destinations.
    dest_forced = false;
  }
  else if (!in_service)
    going_into_service();
  return true;
}

// State is set first and undone by end_facing if the direction is refused. The limit of 0.995 is
// the cosine of about 5.7 degrees, measured from the entity's own up axis in either sense.
bool ai_locomotion::start_facing(const entity& e, const vector3d& dir, float turn_mod)
{
  facing = true;
  facing_dir = dir;
  facing_dir.normalize();
  turn_speed_mod = turn_mod;
  // Straight up or down gives no heading to turn to.
  if (std::fabs(dot(facing_dir, e.get_abs_po().get_y_facing())) >= 0.995f)
  {
    end_facing();
    return false;
  }
  return true;
}

bool ai_locomotion::set_facing(const vector3d& dir, float turn_mod)
{
  const entity* e = get_my_entity();
  // Walking turns by itself toward its target, so a facing is refused in service unless driving. A
  // refusal also ends a turn already under way.
  if (!e || (in_service && !driving) || xz_facing_dir(dir, five_degrees_either_side))
  {
    end_facing();
    return false;
  }
  return start_facing(*e, dir, turn_mod);
}

bool ai_locomotion::set_facing_point(const vector3d& point, float turn_mod)
{
  const entity* e = get_my_entity();
  if (!e || (in_service && !driving) || xz_facing_point(point, five_degrees_either_side))
  {
    end_facing();
    return false;
  }
  // The direction is fixed here; a character that moves during the turn does not re-aim at the
  // point.
  return start_facing(*e, point - e->get_abs_position(), turn_mod);
}

void ai_locomotion::set_speed_modifier(float value)
{
  if (value <= 0.0f)
    return;
  // movement_step reads the value for movement made by code; for the walk and crawl kinds, trees
  // already playing are rescaled below as well.
  speed_modifier = value;
  entity* e = get_my_entity();
  if (!e || (loco_type != WALK && loco_type != CRAWL))
    return;
  for (int slot : {jockey_slot, facing_slot})
    if (!e->anim_finished(slot))
      if (entity_anim_tree* t = e->get_anim_tree(slot))
        t->set_timescale_factor(value);
}

bool ai_locomotion::is_upright() const
{
  const entity* e = get_my_entity();
  if (loco_type == WINGED || loco_type == HELICOPTER || !e->physical_ifc())
    return true;
  // m[1][1] is the vertical part of the entity's up axis; 0.999 allows a lean of about 2.6 degrees
  // before angles are measured in the entity's own plane.
  return !e->physical_ifc()->is_flagged(physical_interface::ADV_STANDING) && e->get_abs_po().m[1][1] >= 0.999f;
}

float ai_locomotion::get_xz_rotation_to_point(const vector3d& point) const
{
  entity* e = get_my_entity();
  const vector3d v = point - e->get_abs_position();
  if (is_upright())
    return wrap_angle(yaw_of(v) - yaw_of(e->get_abs_po().get_facing()));
  return calculate_xz_angle_relative_to_local_po(e, v);
}

float ai_locomotion::get_xz_rotation_to_dir(const vector3d& dir) const
{
  entity* e = get_my_entity();
  if (is_upright())
    return wrap_angle(yaw_of(dir) - yaw_of(e->get_abs_po().get_facing()));
  return calculate_xz_angle_relative_to_local_po(e, dir);
}

float ai_locomotion::get_abs_xz_rotation_to_dir(const vector3d& dir) const
{
  return wrap_angle(yaw_of(dir) - yaw_of(vector3d{0.0f, 0.0f, 1.0f}));
}

bool ai_locomotion::xz_facing_point(const vector3d& point, float tolerance) const
{
  return std::fabs(get_xz_rotation_to_point(point)) <= tolerance * 0.5f;
}

bool ai_locomotion::xz_facing_dir(const vector3d& dir, float tolerance) const
{
  return std::fabs(get_xz_rotation_to_dir(dir)) <= tolerance * 0.5f;
}

void ai_locomotion::apply_rotation(float angle)
{
  entity* e = get_my_entity();
  const bool upright = is_upright();
  // A parent makes relative and absolute placement differ, and a tilted entity turns about its own
  // up axis; both cases go through the absolute placement with the entity's position as pivot.
  if (upright && !e->has_parent())
  {
    rotate_about_vertical(*e, angle);
    return;
  }
  apply_rotation(angle, e->get_abs_position());
}

void ai_locomotion::apply_rotation(float angle, const vector3d& pivot)
{
  entity* e = get_my_entity();
  po turn;
  if (is_upright())
    turn.set_rotate_y(angle);
  else
    turn.set_rot(e->get_abs_po().get_y_facing(), angle);
  turn_about_pivot(*e, turn, pivot);
}

void turn_about_pivot(entity& e, const po& turn, const vector3d& pivot)
{
  po p = e.get_abs_po();
  const vector3d offset = p.get_position() - pivot;
  // The position is zeroed so the product turns the axes only; the offset from the pivot is turned
  // separately. After a half turn, an entity 1 east of the pivot stands 1 west of it, facing the
  // other way.
  p.set_position(vector3d{0.0f, 0.0f, 0.0f});
  p = p * turn;
  p.fixup();
  p.set_position(pivot + turn.non_affine_slow_xform(offset));
  entity_set_abs_po(&e, p);
}

bool ai_locomotion::crossed_point(vector3d point, const vector3d& pos, const vector3d& prev, float radius,
                                  bool xz_only) const
{
  if (radius < 0.0f)
    return false;
  vector3d d1 = point - pos;
  vector3d d2 = point - prev;
  if (xz_only || std::fabs(d1.y) < 1.0f)
    d1.y = d2.y = 0.0f;
  // A negative dot product means the point lies between the two positions. Going from x 0 to x 2
  // past a point at x 1 gives -1 times 1, so a fast mover that skips over a small radius still
  // counts as having reached it.
  return d1.length2() <= radius * radius || dot(d1, d2) < 0.0f;
}


bool ai_locomotion::movement_anim_drives() const
{
  const entity* e = get_my_entity();
  entity_anim_tree* t = e->get_anim_tree(jockeying ? jockey_slot : facing_slot);
  // With no tree in the slot, code has to do the moving.
  if (!t)
    return false;
  constexpr unsigned int rooted_motion = 0x4000;
  return (g_world_ptr && g_world_ptr->eligible_for_frame_advance(t)) || (t->has(rooted_motion) && t->is_root(e));
}

entity_anim_tree* ai_locomotion::play_move_anim(const char* prefix)
{
  const char* name = running ? "RUN" : "WALK";
  const pstring full(prefix ? (stringx(prefix) + name).c_str() : name);
  const bool prefixed = prefix && owner->play_animation(full, facing_slot, anim_flags, nullptr, true);
  const bool played = prefixed || owner->play_animation(pstring(name), facing_slot, anim_flags, nullptr, true);
  // The rider tries the name the owner ended up with, and falls back to the plain one only if that
  // was the prefixed name.
  if (!play_on_driver(prefixed ? full : pstring(name), facing_slot, played) && prefixed)
    play_on_driver(pstring(name), facing_slot, played);
  return played ? get_my_entity()->get_anim_tree(facing_slot) : nullptr;
}

void ai_locomotion::turn_while_moving(float dt)
{
  constexpr float five_degrees = yaw_pi / 36.0f;
  const float a = get_xz_rotation_to_point(cur_target);
  if (std::fabs(a) <= five_degrees)
    return;
  // Squared horizontal distance less the squared radius, so it shrinks to 0 at the edge of the
  // arrival circle.
  const float room = (destination - get_my_entity()->get_abs_position()).xz_length2() - dest_radius * dest_radius;
  // Only a negative radius, which never counts as reached, leaves a mover this close: its turn
  // is not bounded.
  if (room <= 0.0f)
  {
    apply_rotation(a);
    return;
  }
  // The 1 / room term tightens the curve near the goal. With distance 2 and radius 1, room is 3
  // and the rate grows by a third: at rate 5 and dt 0.02 the step is 0.133, or 0.1 when walking.
  // At distance 10 the gain is only about 1 percent.
  float step = max_turn_rate * (1.0f + 1.0f / room) * dt;
  if (!running)
    step *= 0.75f;
  apply_rotation(std::clamp(a, -step, step));
}

vector3d ai_locomotion::movement_direction(bool level) const
{
  const entity* e = get_my_entity();
  // Toward a target the vector keeps its length, the distance left; only the driving direction is
  // of unit length, and it is normalized again after levelling shortens it.
  vector3d dir = driving ? e->get_abs_po().get_facing() : cur_target - e->get_abs_position();
  if (level)
  {
    dir.y = 0.0f;
    if (driving)
      dir.normalize();
  }
  return dir;
}

float ai_locomotion::movement_step(float dt, float remaining) const
{
  const float step = speed_modifier * (running ? run_speed : walk_speed) * dt;
  // The cap prevents overshooting: running at 6 with dt 0.05 gives 0.3, cut to 0.2 if only 0.2
  // remains. A drive has no end point to overshoot.
  return driving ? step : std::fmin(step, remaining);
}

void ai_locomotion::move_entity(const vector3d& step, float dt)
{
  entity* e = get_my_entity();
  const vector3d to = e->get_abs_position() + step;
  entity_set_abs_position(e, to);
  // Recorded as the frame's delta because later stages, such as the jockey cliff test, read the
  // movement from there.
  e->set_frame_delta_trans(step, dt);
  conditional_compute_sector(e->get_primary_region(), to);
}

bool ai_locomotion::start_ground_destination(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  // The qualified call runs the base version, so a mode's override can use this helper without
  // calling itself. A refusal leaves the current target, path and stuck test untouched.
  if (!ai_locomotion::set_destination(point, radius, run, use_path, force))
    return false;
  cur_target = destination;
  stuck_time = 0.0f;
  stuck_check_pos = vector3d{0.0f, 0.0f, 0.0f};
  // Reset before set_goto_path, which counts its own request.
  path_requests = 0;
  if (use_path)
    set_goto_path(0.5f, false);
  else
  {
    clear_path();
    on_goto_path = false;
  }
  return true;
}
