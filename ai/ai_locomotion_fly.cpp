/*
 * Flies an entity: it tilts and turns the body, ramps or integrates its speed, and slides its
 * moves along obstacles. Turning sets a target bank, which process_movement eases into the pose on
 * later frames. Two velocities are kept apart: velocity is built up by thrusters and brakes and
 * changes through them only in newtonian mode, while move_velocity records the last move made and
 * feeds the acceleration ramp. A move passes through adjust_movement, which calls
 * handle_collisions before placing the entity.
 */
#include "ai/ai_locomotion_fly.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "core/transform.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace
{
constexpr float fly_pi = std::numbers::pi_v<float>;
constexpr float fly_degree = 0.017453292f;
constexpr float fly_stuck_limit = 0.75f;
constexpr float fly_aim_tolerance = 30.0f * fly_degree;
// In radians, about 2.5 degrees; smaller heading errors are left alone by turn_and_bank.
constexpr float fly_turn_threshold = 0.04363323f;

struct fly_names
{
  pstring accel{"ACCEL"};
  pstring decel{"DECEL"};
  pstring pitch_speed{"PITCH_SPEED"};
  pstring bank_speed{"BANK_SPEED"};
  pstring max_pitch{"MAX_PITCH"};
  pstring max_bank{"MAX_BANK"};
  pstring avoidance_radius{"AVOIDANCE_RADIUS"};
  pstring pitch_base_forward{"PITCH_BASE_FORWARD"};
  pstring bank_mod{"BANK_MOD"};
  pstring flying_avoid_rad{"FLYING_AVOID_RAD"};
};

const fly_names& fly_keys()
{
  static const fly_names names;
  return names;
}

// The named floats of the mode, by field.
struct fly_named_float
{
  // Both columns are member pointers, so the table can be constexpr although the pstrings are
  // built only on the first call of fly_keys.
  pstring fly_names::* name;
  float ai_locomotion_fly::* value;
};

constexpr fly_named_float fly_named_floats[] = {
    {&fly_names::accel, &ai_locomotion_fly::accel},
    {&fly_names::decel, &ai_locomotion_fly::decel},
    {&fly_names::pitch_speed, &ai_locomotion_fly::pitch_speed},
    {&fly_names::bank_speed, &ai_locomotion_fly::bank_speed},
    {&fly_names::max_pitch, &ai_locomotion_fly::max_pitch},
    {&fly_names::max_bank, &ai_locomotion_fly::max_bank},
    {&fly_names::avoidance_radius, &ai_locomotion_fly::avoidance_radius},
    {&fly_names::bank_mod, &ai_locomotion_fly::bank_mod},
    {&fly_names::flying_avoid_rad, &ai_locomotion_fly::flying_avoid_rad},
};

const fly_named_float* fly_named(const pstring& name)
{
  const fly_names& k = fly_keys();
  const auto row = std::find_if(std::begin(fly_named_floats), std::end(fly_named_floats),
                                [&](const fly_named_float& f) { return name == k.*(f.name); });
  return row == std::end(fly_named_floats) ? nullptr : row;
}
} // namespace

// Moves a value toward a goal without overshooting: 0.9 toward 1.0 by 0.3 gives 1.0, not 1.2. The
// step must not be negative, or the value moves away from the goal.
float approach(float from, float to, float step)
{
  return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

unsigned int ai_locomotion_fly::thruster::id_counter = 0;

// Skips 0 when the counter wraps, because add_thruster and set_thruster return 0 for a refusal.
unsigned int ai_locomotion_fly::thruster::next_id()
{
  if (++id_counter == 0)
    ++id_counter;
  return id_counter;
}

// Angles are in radians: both tilts may reach 90 degrees and change by 30 degrees a second. The
// top velocity starts at the base's run speed.
ai_locomotion_fly::ai_locomotion_fly(ai_interface* owner_in, int kind)
    : ai_locomotion(owner_in, kind), max_bank(fly_pi / 2.0f), bank_speed(fly_pi / 6.0f), max_pitch(fly_pi / 2.0f),
      pitch_speed(fly_pi / 6.0f), max_velocity(run_speed)
{
}

ai_locomotion* ai_locomotion_fly::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_fly(to, loco_type);
  l->copy(*this);
  return l;
}

// Motion state such as thrusters, velocity and the current pitch and bank is not carried over, so
// the copy flies with its own.
void ai_locomotion_fly::copy(const ai_locomotion_fly& from)
{
  ai_locomotion::copy(from);
  pitch_speed = from.pitch_speed;
  bank_speed = from.bank_speed;
  max_pitch = from.max_pitch;
  max_bank = from.max_bank;
  max_velocity = from.max_velocity;
  avoid_entities = from.avoid_entities;
  avoidance_radius = from.avoidance_radius;
  code_banking = from.code_banking;
  animation_banking = from.animation_banking;
  code_pitching = from.code_pitching;
  animation_pitching = from.animation_pitching;
  pitch_base_forward = from.pitch_base_forward;
  accel = from.accel;
  decel = from.decel;
  force_col_checks = from.force_col_checks;
  flying_avoid_rad = from.flying_avoid_rad;
}

void ai_locomotion_fly::going_out_of_service()
{
  target_bank = 0.0f;
  target_pitch = 0.0f;
  in_service = false;
}

void ai_locomotion_fly::handle_chunk(chunk_file& f, const stringx& keyword)
{
  // Degree and radian keywords share one field, and the last column converts: max_bank_deg 45 is
  // stored as about 0.785.
  static constexpr scaled_float_keyword<ai_locomotion_fly> floats[] = {
      {"accel", &ai_locomotion_fly::accel, 1.0f},
      {"decel", &ai_locomotion_fly::decel, 1.0f},
      {"pitch_speed", &ai_locomotion_fly::pitch_speed, 1.0f},
      {"pitch_speed_deg", &ai_locomotion_fly::pitch_speed, fly_degree},
      {"bank_speed", &ai_locomotion_fly::bank_speed, 1.0f},
      {"bank_speed_deg", &ai_locomotion_fly::bank_speed, fly_degree},
      {"avoidance_radius", &ai_locomotion_fly::avoidance_radius, 1.0f},
      {"max_pitch", &ai_locomotion_fly::max_pitch, 1.0f},
      {"max_pitch_deg", &ai_locomotion_fly::max_pitch, fly_degree},
      {"max_bank", &ai_locomotion_fly::max_bank, 1.0f},
      {"max_bank_deg", &ai_locomotion_fly::max_bank, fly_degree},
      {"flying_avoid_rad", &ai_locomotion_fly::flying_avoid_rad, 1.0f},
  };
  struct fly_switch
  {
    const char* word;
    bool ai_locomotion_fly::* flag;
    bool state;
  };
  static constexpr fly_switch switches[] = {
      {"code_banking", &ai_locomotion_fly::code_banking, true},
      {"no_code_banking", &ai_locomotion_fly::code_banking, false},
      {"animation_banking", &ai_locomotion_fly::animation_banking, true},
      {"no_animation_banking", &ai_locomotion_fly::animation_banking, false},
      {"code_pitching", &ai_locomotion_fly::code_pitching, true},
      {"no_code_pitching", &ai_locomotion_fly::code_pitching, false},
      {"animation_pitching", &ai_locomotion_fly::animation_pitching, true},
      {"no_animation_pitching", &ai_locomotion_fly::animation_pitching, false},
      {"pitch_base_forward", &ai_locomotion_fly::pitch_base_forward, true},
      {"pitch_base_up", &ai_locomotion_fly::pitch_base_forward, false},
      {"avoid_entities", &ai_locomotion_fly::avoid_entities, true},
      {"ignore_entities", &ai_locomotion_fly::avoid_entities, false},
      {"force_col_checks", &ai_locomotion_fly::force_col_checks, true},
      {"no_col_checks", &ai_locomotion_fly::force_col_checks, false},
  };
  if (read_scaled_float(*this, f, keyword, floats))
    return;
  for (const fly_switch& row : switches)
    if (keyword == row.word)
    {
      this->*(row.flag) = row.state;
      return;
    }
  ai_locomotion::handle_chunk(f, keyword);
}

// Angles are taken in radians here, with no degree variant as in handle_chunk. The switch is
// truncated to an integer first, so 0.5 turns it off and -1 turns it on.
bool ai_locomotion_fly::set_num(const pstring& name, float value)
{
  if (name == fly_keys().pitch_base_forward)
    pitch_base_forward = static_cast<int>(value) != 0;
  else if (const fly_named_float* row = fly_named(name))
    this->*(row->value) = value;
  else
    return ai_locomotion::set_num(name, value);
  return true;
}

bool ai_locomotion_fly::get_num(const pstring& name, float& value) const
{
  if (name == fly_keys().pitch_base_forward)
    value = pitch_base_forward ? 1.0f : 0.0f;
  else if (const fly_named_float* row = fly_named(name))
    value = this->*(row->value);
  else
    return ai_locomotion::get_num(name, value);
  return true;
}

// Rebuilds the rotation from the yaw alone and then adds pitch and bank, so tilts do not pile up
// from frame to frame. last_pos must still hold the previous frame's position; it is read here but
// not advanced. Returns true once the flyer has been stuck for fly_stuck_limit seconds.
bool ai_locomotion_fly::process_movement(float dt)
{
  entity* e = get_my_entity();
  const vector3d p = e->get_abs_position();
  const vector3d moved = normalized(p - last_pos);
  // The horizontal share of the direction of motion: 0 straight up, about 0.71 in a 45 degree
  // climb. It scales the bank, and the pitch when that is based on forward motion.
  const float h = jockeying ? 1.0f : std::sqrt(moved.x * moved.x + moved.z * moved.z);
  po r;
  r.set_rotate_y(wrap_angle(yaw_of(e->get_abs_po().get_facing())));
  cur_pitch = approach(cur_pitch, pitch_base_forward ? target_pitch * h : target_pitch, pitch_speed * dt);
  bool tilted = false;
  if (code_pitching && cur_pitch != 0.0f)
  {
    po pitch;
    pitch.set_rotate_x(cur_pitch);
    r = pitch * r;
    tilted = true;
  }
  // The bank fades out whenever the flyer stands still.
  cur_bank = approach(cur_bank, target_bank * h, bank_speed * dt);
  if (code_banking && cur_bank != 0.0f)
  {
    po bank;
    bank.set_rotate_z(cur_bank);
    r = bank * r;
    tilted = true;
  }
  if (tilted)
    r.fixup();
  r.set_position(p);
  entity_set_abs_po(e, r);
  // The distance is compared with one frame's movement, not with a speed. A limit of zero or less
  // turns the test off, and one frame of sufficient movement restarts the timer.
  const float stuck = running ? run_stuck_distance : walk_stuck_distance;
  if (stuck > 0.0f && (p - last_pos).length2() <= stuck * stuck)
    fly_stuck_time += dt;
  else
    fly_stuck_time = 0.0f;
  return fly_stuck_time >= fly_stuck_limit;
}

// Repeating the current state returns early, so running thrusters and brakes survive it. Switching
// on starts a drive if there is none; switching off does not end the drive here, and velocity
// keeps its value either way.
void ai_locomotion_fly::engage_newtonian_physics(bool on)
{
  if (on == newtonian)
    return;
  newtonian = on;
  if (on && !driving)
    begin_drive(true);
  disengage_brakes();
  kill_thrusters();
}

// Thrusters in nearly the same direction, within about 2.6 degrees, do not add up: the new one
// replaces the old and gets a new id, so the old id no longer finds anything. Returns 0 outside
// newtonian mode.
unsigned int ai_locomotion_fly::add_thruster(const vector3d& dir_in, float force, float time)
{
  if (!newtonian)
    return 0;
  const vector3d dir = normalized(dir_in);
  disengage_brakes();
  for (thruster& t : thrusters)
    if (dot(t.dir, dir) >= 0.999f)
    {
      t = {thruster::next_id(), dir, force, time};
      return t.id;
    }
  thrusters.push_back({thruster::next_id(), dir, force, time});
  return thrusters.back().id;
}

// Retunes the thruster with this id in place. An unknown or burnt-out id adds a thruster under a
// new id, so the caller must keep the returned value.
unsigned int ai_locomotion_fly::set_thruster(unsigned int id, const vector3d& dir_in, float force, float time)
{
  if (!newtonian)
    return 0;
  const vector3d dir = normalized(dir_in);
  disengage_brakes();
  for (thruster& t : thrusters)
    if (t.id == id)
    {
      t = {id, dir, force, time};
      return id;
    }
  thrusters.push_back({thruster::next_id(), dir, force, time});
  return thrusters.back().id;
}

bool ai_locomotion_fly::thruster_exists(unsigned int id) const
{
  return std::any_of(thrusters.begin(), thrusters.end(), [id](const thruster& t) { return t.id == id; });
}

void ai_locomotion_fly::kill_thruster(unsigned int id)
{
  const auto it = std::find_if(thrusters.begin(), thrusters.end(), [id](const thruster& t) { return t.id == id; });
  if (it != thrusters.end())
    thrusters.erase(it);
}

// Changes the velocity at once, without dt. The direction is not normalized, so its length scales
// the amount.
void ai_locomotion_fly::thrust(const vector3d& dir, float amount)
{
  if (!newtonian)
    return;
  disengage_brakes();
  velocity += dir * amount;
  speed = velocity.length();
  cap_velocity();
}

// Applies the burns first, then the brakes, then the velocity cap, so the cap holds for the result
// of the whole frame.
void ai_locomotion_fly::process_thrusters(float dt)
{
  if (!newtonian)
    return;
  for (auto it = thrusters.begin(); it != thrusters.end();)
  {
    // A thruster pushes only for the time it has left: force 10 with 0.05 seconds left in a 0.1
    // second frame adds 0.5, and the thruster is then erased.
    const float share = dt > it->time ? it->time : dt;
    velocity += it->dir * (it->force * share);
    it->time = std::max(0.0f, it->time - dt);
    it = it->time <= 0.0f ? thrusters.erase(it) : std::next(it);
  }
  speed = velocity.length();
  if (brake_rate > 0.0f)
  {
    if (speed > 0.0f)
    {
      // Shortens the velocity and keeps its direction: speed 10 at a brake rate of 5 over 0.1
      // seconds becomes 9.5, a factor of 0.95.
      const float slower = std::max(0.0f, speed - brake_rate * dt);
      velocity *= slower / speed;
      speed = slower;
    }
    // The brakes let go once the flyer has stopped.
    if (speed <= 0.0f)
      brake_rate = -1.0f;
  }
  cap_velocity();
}

// Picks a constant rate that stops the flyer in the given time: speed 12 over 3 seconds brakes by
// 4 a second. A time of zero or less stops it at once. Thrusters go first, as they would push
// against the brakes; adding one later releases the brakes again.
void ai_locomotion_fly::engage_brakes(float time)
{
  if (!newtonian)
    return;
  kill_thrusters();
  if (time > 0.0f)
  {
    brake_rate = speed / time;
    return;
  }
  brake_rate = -1.0f;
  speed = 0.0f;
  velocity = vector3d{0.0f, 0.0f, 0.0f};
}

// Works outside newtonian mode too. Clearing move_velocity makes the next acceleration ramp start
// from rest, and the physical interface is cleared so that no motion is left there.
void ai_locomotion_fly::kill_velocity()
{
  kill_thrusters();
  move_velocity = velocity = vector3d{0.0f, 0.0f, 0.0f};
  speed = 0.0f;
  entity* e = get_my_entity();
  if (physical_interface* phys = e ? e->physical_ifc() : nullptr)
  {
    const vector3d zero{0.0f, 0.0f, 0.0f};
    phys->set_velocity(zero);
    phys->set_acceleration_factor(zero);
    phys->set_acceleration_correction_factor(zero, 0);
    phys->set_last_acceleration_correction_factor(zero);
  }
}

void ai_locomotion_fly::set_max_velocity(float v)
{
  max_velocity = std::fabs(v);
  cap_velocity();
}

// Relies on speed being the current length of velocity, so code that changes velocity must refresh
// speed before calling this.
void ai_locomotion_fly::cap_velocity()
{
  if (speed <= max_velocity)
    return;
  velocity *= max_velocity / speed;
  speed = max_velocity;
}

// Tests the segment against terrain, and against entities on request. hit and normal may be null
// and are written only when something is hit.
bool ai_locomotion_fly::cast(const vector3d& from, const vector3d& to, bool entities, vector3d* hit,
                             vector3d* normal) const
{
  const entity* e = get_my_entity();
  vector3d h;
  vector3d n;
  const unsigned int flags = entities ? QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN : QUERY_TERRAIN;
  if (!find_intersection(from, to, e ? e->get_primary_region() : nullptr, flags, &h, &n, nullptr, nullptr))
    return false;
  if (hit)
    *hit = h;
  if (normal)
    *normal = n;
  return true;
}

// True for a capsule body unless force_col_checks is set; adjust_movement and handle_collisions
// then skip their own casts.
bool ai_locomotion_fly::world_collides_it() const
{
  const collision_geometry* g = get_my_entity()->get_colgeom();
  return !force_col_checks && g && g->get_type() == collision_geometry::CAPSULE;
}

// Turns a wished move into the one made: ramp the speed, push off side walls, slide along
// obstacles, then place the entity. In newtonian mode the ramp is skipped, since thrusters and
// brakes already shape the speed.
void ai_locomotion_fly::adjust_movement(const vector3d& move, float dt)
{
  entity* e = get_my_entity();
  vector3d d = move;
  // A frame without time has no speeds to ramp between: the move goes as asked, and the
  // velocity stays what it was.
  if (!newtonian && dt > 0.0f)
  {
    const float desired = move.length() / dt;
    const float current = move_velocity.length();
    // An accel of zero or less means no ramp. At speed 4 with accel 10, a 0.1 second frame allows
    // speed 5, so a wish for 8 becomes a move of 0.5.
    if (desired > current && accel > 0.0f)
    {
      const float s = current + accel * dt;
      if (s < desired)
        d = normalized(move) * (s * dt);
    }
    else if (desired < current && decel > 0.0f)
    {
      const float s = current - decel * dt;
      // A move close to zero has no usable direction, so the flyer coasts on along its last one
      // while it slows.
      if (s > desired)
        d = normalized(move.length() > 1e-4f ? move : move_velocity) * (s * dt);
    }
  }
  if (d.length2() > 0.0f)
  {
    const vector3d p = e->get_abs_position();
    if (!world_collides_it())
    {
      // A negative setting derives the radius from the entity, with 1 as fallback. An explicit 0
      // leaves out the side probes, but the forward cast still runs.
      float r = flying_avoid_rad >= 0.0f ? flying_avoid_rad : 0.75f * e->get_radius();
      if (r <= 0.0f && flying_avoid_rad < 0.0f)
        r = 1.0f;
      // The casts start inside the entity's own body, so its collisions are off until the last of
      // them and then return to their former state.
      const bool was_on = e->are_collisions_active();
      e->set_collisions_active(false, false);
      if (r > 0.0f)
      {
        // Pushed off side walls: the full side axis, as the entity leans.
        const vector3d side = e->get_abs_po().get_x_facing();
        if (cast(p, p + side * r))
          d -= side * (2.0f * dt);
        if (cast(p, p - side * r))
          d += side * (2.0f * dt);
      }
      handle_collisions(&d, r);
      e->set_collisions_active(was_on, false);
    }
    entity_set_abs_position(e, p + d);
    e->set_frame_delta_trans(d, dt);
  }
  // Stores the move after ramp and collisions, so a flyer held up by a wall speeds up again from
  // what it really achieved.
  if (dt > 0.0f)
    move_velocity = d / dt;
}

// Bends the move along what it would hit, looking a radius beyond its end. After five blocked
// casts the move is cancelled. The caller must have switched the entity's own collisions off when
// entities are tested.
void ai_locomotion_fly::handle_collisions(vector3d* move, float radius)
{
  if (world_collides_it())
    return;
  vector3d& d = *move;
  const vector3d p = get_my_entity()->get_abs_position();
  const bool entities = avoid_entities || owner->holds_token();
  vector3d u = normalized(d);
  for (int slide = 0; slide < 5; ++slide)
  {
    vector3d n;
    if (!cast(p, p + d + u * radius, entities, nullptr, &n))
      return;
    // Takes out the part going into the surface and leaves 0.1 away from it: a move of (1, -0.5,
    // 0) onto a floor with normal (0, 1, 0) becomes (1, 0.1, 0).
    d -= n * (dot(n, d) - 0.1f);
    u = normalized(d);
  }
  d = vector3d{0.0f, 0.0f, 0.0f};
}

bool ai_locomotion_fly::set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  if (!ai_locomotion::set_destination(point, radius, run, use_path, force))
    return false;
  cur_target = destination;
  avoiding = false;
  fly_stuck_time = 0.0f;
  const entity* e = get_my_entity();
  // The order matters: the path search runs only when the straight line is blocked. If no path is
  // found the destination is still accepted and the flyer heads straight for it.
  on_goto_path = g_world_ptr && g_world_ptr->get_aux_fly_path() && e && cast(e->get_abs_position(), destination) &&
                 find_aux_path(destination);
  return true;
}

bool ai_locomotion_fly::find_aux_path(const vector3d& point)
{
  path_graph* aux = g_world_ptr ? g_world_ptr->get_aux_fly_path() : nullptr;
  entity* e = get_my_entity();
  if (!aux || !e)
    return false;
  // The graph's nodes are chosen in line of sight, which the flyer's own body must not block.
  const bool was_on = e->are_collisions_active();
  e->set_collisions_active(false, false);
  const bool found = aux->find_path(e->get_abs_position(), point, &cur_path, 0);
  e->set_collisions_active(was_on, false);
  return found;
}

// Not a pure query: when flight is allowed, it also zeroes the physical velocity so that it does
// not add to the moves made here. An entity without a physical interface may fly; one under
// gravity may not.
bool ai_locomotion_fly::physics_allows_flight() const
{
  physical_interface* phys = get_my_entity()->physical_ifc();
  if (!phys)
    return true;
  if (phys->is_flagged(physical_interface::GRAVITY))
    return false;
  phys->set_velocity(vector3d{0.0f, 0.0f, 0.0f});
  return true;
}

// Chooses this frame's target, from the path if there is one and then adjusted by
// calculate_flying_path_point, and returns whether the destination was reached.
bool ai_locomotion_fly::aim_and_arrive(const vector3d& p)
{
  cur_target = destination;
  if (on_goto_path)
  {
    region_node* region = nullptr;
    if (!cur_path.get_next_way_point(p, last_pos, 3.0f, &cur_target, &region, xz_movement))
    {
      clear_path();
      on_goto_path = false;
      cur_target = destination;
    }
  }
  cur_target = calculate_flying_path_point(cur_target);
  // While the target is a way point or a detour, the leg start follows the flyer, so the arrival
  // test measures the last leg from where it began.
  if (cur_target.x != destination.x || cur_target.y != destination.y || cur_target.z != destination.z)
    leg_start = p;
  return crossed_point(destination, p, leg_start, dest_radius, xz_movement);
}

// Turns toward the target within the turn rate and sets the bank for process_movement to ease
// into. While driving it only banks toward the facing direction and does not rotate the body.
void ai_locomotion_fly::turn_and_bank(const vector3d& p, float dt, float factor, bool hold_near_destination)
{
  float a = 0.0f;
  if (!driving)
    a = get_xz_rotation_to_point(cur_target);
  else if (facing)
    a = get_xz_rotation_to_dir(facing_dir);
  if (std::fabs(a) <= fly_turn_threshold)
  {
    target_bank = 0.0f;
    return;
  }
  if (!driving)
  {
    const float dx = destination.x - p.x;
    const float dz = destination.z - p.z;
    const float across2 = dx * dx + dz * dz;
    // With the hold on, a flyer within 1 unit horizontally keeps its heading, as the bearing
    // swings wildly that close.
    if (!hold_near_destination || across2 > 1.0f)
    {
      // The turn limit grows near the arrival radius so the flyer does not circle its target: q of
      // 4 gives 1.25 times the rate, 0.25 gives 5 times. Inside the radius the plain rate applies.
      const float q = across2 - dest_radius * dest_radius;
      const float limit = max_turn_rate * (q > 0.0f ? 1.0f + 1.0f / q : 1.0f) * factor * dt;
      a = std::clamp(a, -limit, limit);
      apply_rotation(a);
    }
  }
  // Tested after the rotation above, so the bank levels as soon as the target is within 30
  // degrees.
  const bool facing_aim =
      driving ? xz_facing_dir(facing_dir, fly_aim_tolerance) : xz_facing_point(cur_target, fly_aim_tolerance);
  target_bank = facing_aim ? 0.0f : (a < 0.0f ? 1.0f : -1.0f) * max_bank * bank_mod;
}

// Points the horizontal part of a move along the body's facing and keeps its length and the height
// change: (3, 2, 4) facing +z becomes (0, 2, 5).
vector3d ai_locomotion_fly::onto_facing(const vector3d& move) const
{
  vector3d facing_flat = get_my_entity()->get_abs_po().get_facing();
  facing_flat.y = 0.0f;
  facing_flat.normalize();
  const vector3d turned = facing_flat * move.xz_length();
  return {turned.x, move.y, turned.z};
}
