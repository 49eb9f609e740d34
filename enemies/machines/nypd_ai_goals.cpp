/*
 * Drives a police vehicle's attacks through four goals that compete by the priority they compute.
 * With a living threat the strafe bids 0.75, the hover 0.7 and the hunter 0.65, the first two on
 * condition that the threat has a surface beneath it; a running dive and the rocket test bid 1.
 * The goals that move do so through the owner's goto_position and reached_dest, and all four fire
 * by adding gun and salvo actions to their own action list. Every path through a frame_advance
 * ends in the base version, with or without a threat.
 */
#include "enemies/machines/nypd_ai_goals.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "enemies/enemy_random.h"
#include "enemies/machines/nypd_weapon_ai_actions.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using hunter = nypd_hunterkiller_ai_goal;

// A member needs an entry here to be tunable from a data chunk: handle_chunk passes this table to
// read_tuning and warns about a keyword that is not taken.
constexpr tuning_key<hunter> hunter_keys[] = {
    priority_mod_key<hunter>(),
    whole_key<hunter>("num_rockets", nullptr, &hunter::rocket_count),
    real_key<hunter>("rocket_delay", nullptr, &hunter::rocket_delay),
    real_key<hunter>("rocket_delay_var", nullptr, &hunter::rocket_delay_var),
};

constexpr unsigned int world_query = QUERY_TERRAIN;
constexpr float footing_depth = 2.5f;
constexpr float clear_radius = 3.0f;
constexpr float wall_standoff = 5.0f;
// In radians, about 120 degrees: a wide arc for opening fire in a dive, against the 10 degrees
// wanted when turning to face.
constexpr float fire_arc = 2.094395f;
constexpr float facing_arc = 0.1745329f;
constexpr float default_turn_rate = 5.0f;
constexpr float hover_range = 30.0f;
constexpr float hunt_height = 15.0f;
constexpr float height_slack = 7.5f;
constexpr float gun_range = 25.0f;
constexpr float gun_stop_range = 40.0f;
const vector3d world_up{0.0f, 1.0f, 0.0f};
const vector3d no_dir{0.0f, 0.0f, 0.0f};

// s = 2u - 1.
float signed_draw() { return enemy_random::spread(0.0f, 1.0f); }

// Null stands for both no threat and a dead one, so callers need a single test.
entity* living_threat(const ai_interface& ai)
{
  entity* t = ai.get_current_threat().get_entity();
  return t && t->is_alive() ? t : nullptr;
}

// Whether world geometry lies within 2.5 units of the threat along -up.
bool stands_on_something(const entity& threat, const vector3d& up)
{
  const vector3d from = threat.get_abs_position();
  vector3d hit;
  vector3d normal;
  return find_intersection(from, from - up * footing_depth, threat.get_primary_region(), world_query, &hit, &normal,
                           nullptr, nullptr);
}

// The point, or short of the first wall on the line to it when the point is not clear.
vector3d clear_of_walls(const vector3d& point, const vector3d& trace_from, region_node* region)
{
  vector3d contact;
  // A point with 3 units of clearance is used as it is. Otherwise a wall hit at x = 40 whose
  // normal points toward -x moves the result to x = 35. If the trace meets no wall, the point is
  // returned as given.
  if (in_world(point, clear_radius, no_dir, region, contact, false))
    return point;
  vector3d hit;
  vector3d normal;
  if (find_intersection(trace_from, point, region, world_query, &hit, &normal, nullptr, nullptr))
    return hit + normal * wall_standoff;
  return point;
}

// Turns toward the point, at most dt times the locomotion's turn rate, unless already
// facing it within 10 degrees; true when facing.
bool turn_toward(ai_interface& ai, const vector3d& point, float dt)
{
  if (ai.xz_facing_point(point, facing_arc))
    return true;
  const ai_locomotion* loco = ai.get_locomotion();
  // With dt at 0.02 s and the default rate of 5 the limit is 0.1 radians, so an offset of 0.5 is
  // closed over several frames.
  const float limit = dt * (loco ? loco->max_turn_rate : default_turn_rate);
  ai.apply_rotation(std::clamp(ai.get_xz_rotation_to_point(point), -limit, limit), false);
  return false;
}

// The goal's action list owns the action; callers keep the pointer just to query or dump it. The
// duration set here survives the action's going_into_service, which resets other fields, and a
// negative one means no time limit.
nypd_macgun_fire_ai_action* start_gun(ai_goal& goal, float duration)
{
  nypd_macgun_fire_ai_action* gun = nypd_macgun_fire_ai_action::acquire(&goal);
  gun->duration = duration;
  goal.add_action(gun);
  return gun;
}

void start_homing_salvo(ai_goal& goal, int count)
{
  nypd_df_rocket_salvo_ai_action* salvo = nypd_df_rocket_salvo_ai_action::acquire(&goal);
  salvo->rocket_count = count;
  salvo->targeted = true;
  goal.add_action(salvo);
}

// A vector with almost no horizontal part comes back flattened but unscaled, so callers cannot
// count on unit length.
vector3d flat_unit(vector3d v)
{
  v.y = 0.0f;
  return v.length2() > min_length2 ? normalized(v) : v;
}
} // namespace

nypd_strafe_ai_goal::nypd_strafe_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("NYPD_STRAFE");
}

ai_goal* nypd_strafe_ai_goal::make_copy(ai_interface* to) const { return new nypd_strafe_ai_goal(to); }

// A dive votes 1 without looking at the threat, so a threat that leaps off the ground midway does
// not cost the run its priority. Outside a dive the footing is tested along the world's up, so a
// threat clinging to a wall with no floor close below does not count.
float nypd_strafe_ai_goal::calculate_priority(float)
{
  const entity* threat = living_threat(*owner);
  if (state == diving)
    priority = 1.0f;
  else
    priority = threat && stands_on_something(*threat, world_up) ? 0.75f : 0.0f;
  return priority;
}

void nypd_strafe_ai_goal::going_into_service()
{
  in_service = true;
  state = waiting;
  wait_timer = 0.0f;
}

void nypd_strafe_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  // A climb or dive may have left a distant destination; the vehicle's own position replaces it.
  owner->goto_position(get_my_entity()->get_abs_position(), 3.0f, true, true, false);
  gun_action = nullptr;
  rockets_fired = false;
  state = waiting;
}

// Takes one state step per frame. On entry wait_timer is 0, so the first frame moves on to
// plan_climb and the second issues the climb. Losing the threat before the dive leaves the state
// as it is, to be resumed with the next living threat.
float nypd_strafe_ai_goal::frame_advance(float dt)
{
  const entity* threat = living_threat(*owner);
  if (!threat)
  {
    // A dive at a threat that has died ends, or its vote would hold the vehicle for ever.
    if (state == diving)
      end_the_run();
    return ai_goal::frame_advance(dt);
  }
  switch (state)
  {
  case waiting:
    wait_timer -= dt;
    if (wait_timer <= 0.0f)
      state = plan_climb;
    break;
  case plan_climb:
    plan_the_climb(*threat);
    break;
  case climbing:
    if (owner->reached_dest())
      start_the_dive(*threat);
    break;
  default:
    dive(*threat);
    break;
  }
  return ai_goal::frame_advance(dt);
}

void nypd_strafe_ai_goal::plan_the_climb(const entity& threat)
{
  // The signed draw spans -1 to 1, so the yaw covers the full circle. A draw of 0 puts the climb
  // point 60 units along +z from the threat and 15 units up.
  const float yaw = std::numbers::pi_v<float> * signed_draw();
  const vector3d at = threat.get_abs_position();
  vector3d climb = at + vector3d(std::sin(yaw), 0.0f, std::cos(yaw)) * 60.0f;
  climb.y = at.y + 15.0f;
  // The trace starts 15 units above the threat, level with the climb point, so it runs
  // horizontally and obstacles below that height do not shorten it.
  climb = clear_of_walls(climb, at + world_up * 15.0f, threat.get_primary_region());
  owner->goto_position(climb, 5.0f, true, false, false);
  ai_event_line("nypd %s strafe climbs to <%.2f, %.2f, %.2f>", get_my_entity()->get_name().c_str(), climb.x, climb.y,
                climb.z);
  state = climbing;
}

void nypd_strafe_ai_goal::start_the_dive(const entity& threat)
{
  const entity* me = get_my_entity();
  const vector3d at = threat.get_abs_position();
  // The end of the run is fixed here and does not follow the threat. With the vehicle at (0, 15,
  // -60), the threat at the origin and no wall in the way, the direction is +z and the dive ends
  // at (0, 2, 30), past the threat.
  run_direction = flat_unit(at - me->get_abs_position());
  vector3d point = at + run_direction * 30.0f;
  point.y = at.y + 2.0f;
  point = clear_of_walls(point, me->get_abs_position(), me->get_primary_region());
  owner->goto_position(point, 5.0f, true, false, false);
  ai_event_line("nypd %s strafe dives to <%.2f, %.2f, %.2f>", me->get_name().c_str(), point.x, point.y, point.z);
  rockets_fired = false;
  state = diving;
}

void nypd_strafe_ai_goal::dive(const entity& threat)
{
  if (owner->reached_dest())
  {
    end_the_run();
    return;
  }
  const vector3d at = threat.get_abs_position();
  const bool facing = owner->xz_facing_point(at, fire_arc);
  // Starting the gun takes either the arc or a distance of at most 30 units. A gun that is already
  // running is not stopped by this return.
  if (!facing && (at - get_my_entity()->get_abs_position()).length2() > 30.0f * 30.0f)
    return;
  if (!running_action(gun_action))
    gun_action = start_gun(*this, -1.0f);
  // Rockets need the arc even at close range. The flag is cleared in start_the_dive, which allows
  // one salvo per run.
  if (!rockets_fired && facing)
  {
    rockets_fired = true;
    nypd_pg_rocket_salvo_ai_action* salvo = nypd_pg_rocket_salvo_ai_action::acquire(this);
    salvo->rocket_count = 4;
    add_action(salvo);
  }
}

// Serves both arrival and the loss of the threat. The gun was started without a time limit, so it
// has to be dumped here. The zero wait lets the next climb be planned straight away if a living
// threat remains.
void nypd_strafe_ai_goal::end_the_run()
{
  ai_event_line("nypd %s strafe run ends", get_my_entity()->get_name().c_str());
  state = waiting;
  wait_timer = 0.0f;
  dump_action(gun_action);
  gun_action = nullptr;
}

nypd_hover_fire_ai_goal::nypd_hover_fire_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("NYPD_HOVER_FIRE");
}

ai_goal* nypd_hover_fire_ai_goal::make_copy(ai_interface* to) const { return new nypd_hover_fire_ai_goal(to); }

// Footing is tested along the threat's own y axis, so one clinging to a wall counts as standing,
// unlike in the strafe goal.
float nypd_hover_fire_ai_goal::calculate_priority(float)
{
  const entity* threat = living_threat(*owner);
  priority = threat && stands_on_something(*threat, threat->get_abs_po().get_y_facing()) ? 0.7f : 0.0f;
  return priority;
}

void nypd_hover_fire_ai_goal::going_into_service()
{
  in_service = true;
  attacking = 0;
  burst_step = 0;
  moving = false;
  cooldown = 0.0f;
}

float nypd_hover_fire_ai_goal::frame_advance(float dt)
{
  const entity* threat = living_threat(*owner);
  if (!threat)
    return ai_goal::frame_advance(dt);
  count_down(cooldown, dt);
  const float distance = (threat->get_abs_position() - get_my_entity()->get_abs_position()).length();
  if (owner->reached_dest())
    moving = false;
  if (!moving && !attacking)
    reposition(*threat, distance);
  // moving is brought up to date above, so a vehicle that reposition has just sent off neither
  // turns nor opens a burst in this frame.
  const bool facing = !moving && turn_toward(*owner, threat->get_abs_position(), dt);
  if (cooldown <= 0.0f && facing && distance <= hover_range && !attacking)
  {
    attacking = 1;
    burst_step = 0;
  }
  if (attacking)
    burst(*threat);
  return ai_goal::frame_advance(dt);
}

// The trace runs from the threat outward, so the hit lies on the side of the wall that faces the
// threat: a threat at x = 0 and a wall at x = 40 give a destination at x = 15. With a clear line
// but too much distance the vehicle closes to 25 units, inside the 30 at which a burst may start.
void nypd_hover_fire_ai_goal::reposition(const entity& threat, float distance)
{
  vector3d hit;
  vector3d normal;
  const vector3d at = threat.get_abs_position();
  if (find_intersection(at, get_my_entity()->get_abs_position(), threat.get_primary_region(), world_query, &hit, &normal,
                        nullptr, nullptr))
  {
    owner->goto_position(hit + normal * 25.0f, 5.0f, true, false, false);
    moving = true;
  }
  else if (distance > hover_range)
  {
    owner->goto_position(at, 25.0f, true, false, false);
    moving = true;
  }
}

// Works in two steps: step 0 orders the sweep, the gun and the rockets in one frame, and step 1
// waits for the goal's action list to empty before it starts the cooldown. The 3 s gun sets the
// length, since four rockets at 0.25 s intervals are out after about 0.75 s.
void nypd_hover_fire_ai_goal::burst(const entity& threat)
{
  if (burst_step == 1)
  {
    if (!has_actions())
    {
      attacking = 0;
      burst_step = 0;
      cooldown = 3.0f + signed_draw();
      moving = false;
    }
    return;
  }
  const vector3d me = get_my_entity()->get_abs_position();
  const float height = threat.get_abs_position().y;
  vector3d sweep{me.x, height, me.z};
  // With no move pending the target overshoots the threat's height by 3 units, so the vehicle
  // passes through it: against a threat at y = 10 it goes from 20 to 7, or from 5 to 13.
  if (owner->reached_dest())
    sweep.y = height < me.y ? height - 3.0f : height + 3.0f;
  owner->goto_position(sweep, 1.0f, true, false, false);
  start_gun(*this, 3.0f);
  const int rockets = 2 + enemy_random::choice(3);
  start_homing_salvo(*this, rockets);
  ai_event_line("nypd %s hover-fire burst with %d rockets", get_my_entity()->get_name().c_str(), rockets);
  burst_step = 1;
}

nypd_hunterkiller_ai_goal::nypd_hunterkiller_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("NYPD_HUNTERKILLER");
}

std::span<const tuning_key<hunter>> nypd_hunterkiller_ai_goal::tuning() { return hunter_keys; }

ai_goal* nypd_hunterkiller_ai_goal::make_copy(ai_interface* to) const { return new nypd_hunterkiller_ai_goal(to); }

void nypd_hunterkiller_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

float nypd_hunterkiller_ai_goal::calculate_priority(float)
{
  priority = living_threat(*owner) ? 0.65f : 0.0f;
  return priority;
}

void nypd_hunterkiller_ai_goal::going_into_service()
{
  in_service = true;
  // The first salvo comes within half a second; later ones wait for the tuned delay, 3.5 to 5.5 s
  // by default.
  rocket_timer = 0.5f * std::fabs(signed_draw());
}

void nypd_hunterkiller_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  gun_action = nullptr;
}

float nypd_hunterkiller_ai_goal::frame_advance(float dt)
{
  const entity* threat = living_threat(*owner);
  if (!threat)
    return ai_goal::frame_advance(dt);
  count_down(rocket_timer, dt);
  const vector3d at = threat->get_abs_position();
  const float distance = (at - get_my_entity()->get_abs_position()).length();
  // Height comes first because hold_height sets its own destination, which the approach would
  // overwrite. The approach is ordered every frame from 40 units outward, and nearer than that
  // just on the frame a salvo is due, so the timer has to be tested before the launch below resets
  // it.
  const bool correcting = hold_height(*threat);
  if (!correcting && (distance >= gun_stop_range || rocket_timer <= 0.0f))
    owner->goto_position(at, 30.0f - 5.0f * std::fabs(signed_draw()), true, false, false);
  run_the_gun(distance);
  if (owner->reached_dest() || correcting)
    turn_toward(*owner, at, dt);
  if (rocket_timer <= 0.0f)
  {
    start_homing_salvo(*this, rocket_count);
    rocket_timer = enemy_random::spread(rocket_delay, rocket_delay_var);
  }
  return ai_goal::frame_advance(dt);
}

bool nypd_hunterkiller_ai_goal::hold_height(const entity& threat)
{
  const vector3d me = get_my_entity()->get_abs_position();
  // For a threat at y = 10 the wanted height is 25. From y = 12, dy is 13 and exceeds the slack of
  // 7.5, so the vehicle rises; from y = 20, dy is 5 and it is left alone.
  const float dy = threat.get_abs_position().y + hunt_height - me.y;
  if (std::fabs(dy) <= height_slack)
    return false;
  owner->goto_position(me, 20.0f, true, false, false);
  owner->jockey_to(me + world_up * dy);
  return true;
}

// The gap between 25 and 40 units keeps the gun from flickering on and off: at 30 units a running
// gun goes on and a silent one stays silent.
void nypd_hunterkiller_ai_goal::run_the_gun(float distance)
{
  const bool running = running_action(gun_action);
  if (distance <= gun_range && !running)
    gun_action = start_gun(*this, -1.0f);
  else if (distance >= gun_stop_range && running)
  {
    dump_action(gun_action);
    gun_action = nullptr;
  }
}

nypd_rocket_test_ai_goal::nypd_rocket_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("nypd_rocket_test");
}

ai_goal* nypd_rocket_test_ai_goal::make_copy(ai_interface* to) const { return new nypd_rocket_test_ai_goal(to); }

float nypd_rocket_test_ai_goal::calculate_priority(float)
{
  priority = 1.0f;
  return priority;
}

void nypd_rocket_test_ai_goal::going_into_service()
{
  in_service = true;
  fire_timer = 1.0f;
}

float nypd_rocket_test_ai_goal::frame_advance(float dt)
{
  count_down(fire_timer, dt);
  // An expired timer waits at this test, so without a threat nothing is spent and firing begins on
  // the first frame that has one.
  if (fire_timer <= 0.0f && owner->get_current_threat().get_entity())
  {
    start_gun(*this, 3.0f);
    start_homing_salvo(*this, 4);
    fire_timer = 6.0f;
  }
  return ai_goal::frame_advance(dt);
}
