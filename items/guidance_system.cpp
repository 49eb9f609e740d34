/*
 * Flies a rocket frame by frame once launch has drawn its delays and switched gravity off. Each
 * frame runs the timers down, keeps or replaces the target when homing on entities, turns the nose
 * once the guidance delay is over, and last sets the velocity anew along the nose. The guidance
 * timer serves twice: as the delay after launch and as the pause after a search that found
 * nothing. A target entity feeds the target point, and the steering works from that point alone.
 */
#include "items/guidance_system.h"

#include "core/random.h"
#include "core/script_handle.h"
#include "core/transform.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Radians of half a turn: turn factors count half-turns.
constexpr float half_turn = std::numbers::pi_v<float>;
// After a search that found nothing the next comes this long later, give or take the spread.
constexpr float retry_delay = 0.65f;
constexpr float retry_delay_var = 0.25f;

float spread() { return 2.0f * tarnok::rand_fraction() - 1.0f; }

// A vector of length 0.00001 or less is left as it is, since it has no usable direction to scale
// up.
void normalize_if_long(vector3d& v)
{
  if (v.length2() > 1e-10f)
    v.normalize();
}

void tick_down(float& time, float t) { time = std::max(0.0f, time - t); }

guidance_system* make_rocket(physical_interface* owner) { return new rocket_guidance_sys(owner); }

// The physics components make rocket guidance through this from the start.
[[maybe_unused]] const bool rocket_maker_set = (g_guidance_makers.rocket = make_rocket, true);
} // namespace

// Null forgets the entity but leaves the target point where it was.
void rocket_guidance_sys::set_target(const entity* e)
{
  target = e ? script_handles::of(const_cast<entity*>(e)) : 0;
  if (e)
    target_point = e->get_abs_position();
}

entity* rocket_guidance_sys::get_target() const { return script_handles::find_as<entity>(target); }

void rocket_guidance_sys::set_launcher(thrown_item* item) { launcher = item ? script_handles::of(item) : 0; }

thrown_item* rocket_guidance_sys::get_launcher() const { return script_handles::find_as<thrown_item>(launcher); }

// With a delay of 0.5 and a variance of 0.2 the draw lies between 0.3 and 0.7.
void rocket_guidance_sys::launch(const vector3d& dir, float force)
{
  speed = force;
  guidance_time = guidance_delay + guidance_delay_var * spread();
  accel_time = accel_delay + accel_delay_var * spread();
  wobble_time = 0.0f;
  physics->set_gravity(false);
  guidance_system::launch(dir, force);
}

void rocket_guidance_sys::wobble()
{
  vector3d axis{spread(), spread(), spread()};
  normalize_if_long(axis);
  const float sense = tarnok::rand() % 2 == 0 ? -1.0f : 1.0f;
  physics->set_angular_velocity(sense * half_turn * turn_factor * axis);
  wobble_time = wobble_timer + wobble_timer_var * spread();
}

void rocket_guidance_sys::frame_advance(float t)
{
  // A negative thrust time must not reach tick_down, which would raise it to 0 and turn endless
  // thrust into spent thrust.
  if (thrust_time >= 0.0f)
    tick_down(thrust_time, t);
  tick_down(wobble_time, t);
  tick_down(guidance_time, t);
  tick_down(accel_time, t);

  const entity& body = *physics->get_my_entity();
  const vector3d p = body.get_abs_position();
  const vector3d forward = body.get_abs_po().get_z_facing();
  if (homing & HOME_ON_ENTITY)
    keep_or_find_target();
  if ((homing & (HOME_ON_ENTITY | HOME_ON_POINT)) && guidance_time <= 0.0f)
    steer(t, p, forward);
  // The facing is read again because steer may have turned the body; the earlier forward would
  // push along the old nose.
  thrust(t, physics->get_my_entity()->get_abs_po().get_z_facing());
}

bool rocket_guidance_sys::may_home_on(const entity& e) const
{
  if (!(e.is_visible() || e.is_hero()) || !e.allow_targeting())
    return false;
  // Once the launcher is gone no target rule applies, and the visibility and targeting tests
  // decide alone.
  const thrown_item* item = get_launcher();
  return !item || grenade_target_rule(*item, e);
}

void rocket_guidance_sys::keep_or_find_target()
{
  const entity* kept = get_target();
  if (kept && may_home_on(*kept))
    return;
  target = 0;
  if (guidance_time > 0.0f)
    return;
  const entity& body = *physics->get_my_entity();
  find_target(body.get_abs_position(), body.get_abs_po().get_z_facing());
  if (!target)
    guidance_time = retry_delay + retry_delay_var * spread();
}

// Ahead and near scores best, behind and far worst; a better candidate counts only with a
// clear line to it.
void rocket_guidance_sys::find_target(const vector3d& p, const vector3d& forward)
{
  entity& body = *physics->get_my_entity();
  const bool collisions_were_active = body.are_collisions_active();
  // The rocket's own collisions are off so that lines starting at its centre do not stop at the
  // rocket itself. Leave the loop only by its end, or the restore below it is missed.
  body.set_collisions_active(false, false);
  damage_interface::find_damageable(p, search_radius, damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY,
                                    true);
  // The found list is copied: the line tests below may search again.
  const std::vector<damage_interface*> found = damage_interface::get_found_damageable();
  float best = -3.4028235e38f;
  for (damage_interface* d : found)
  {
    entity* e = d ? d->get_my_entity() : nullptr;
    if (!e || !may_home_on(*e))
      continue;
    const vector3d v = e->get_abs_position() - p;
    const float dist = v.length();
    if (dist <= 0.0001f)
      continue;
    const float c = dot(forward, v / dist);
    // Straight ahead at 10 scores 0.1 and at 20 scores 0.05. Behind, with a cosine of -0.5, the
    // scores are -5 and -10; dividing there would make the farther one win.
    const float score = c > 0.0f ? c / dist : c * dist;
    if (score <= best)
      continue;
    vector3d hit, normal;
    entity* blocker = nullptr;
    const vector3d to = e->get_abs_position();
    if (find_intersection(p, to, body.get_primary_region(), QUERY_TERRAIN, &hit, &normal, nullptr, nullptr))
      continue;
    // The line may well end on the candidate itself, so only another entity counts as a blocker.
    if (find_intersection(p, to, body.get_primary_region(), QUERY_BEAMABLE, &hit, &normal, nullptr, &blocker) &&
        blocker != e)
      continue;
    best = score;
    set_target(e);
  }
  body.set_collisions_active(collisions_were_active, false);
}

void rocket_guidance_sys::face(const vector3d& dir, const vector3d& p)
{
  entity* body = physics->get_my_entity();
  po placement;
  placement.set_facing(dir);
  placement.set_position(p);
  entity_set_abs_po(body, placement);
  body->po_changed();
  physics->set_angular_velocity(ZEROVEC);
}

void rocket_guidance_sys::steer(float t, const vector3d& p, vector3d forward)
{
  const entity* aim = get_target();
  if (!aim && !(homing & HOME_ON_POINT))
  {
    if (wobble_time <= 0.0f)
      wobble();
    return;
  }
  if (aim && (homing & HOME_ON_ENTITY))
    target_point = aim->get_abs_position();
  vector3d to = target_point - p;
  if (to.length2() == 0.0f)
    return;
  to.normalize();
  normalize_if_long(forward);
  const float along = dot(to, forward);
  if (accuracy < 0.0f)
    face(to, p);
  else if (accuracy >= 1.0f)
  {
    // Beyond 1 either way acos gives no number, and at exactly 1 or -1 the cross product gives no
    // axis.
    if (along <= -1.0f || along >= 1.0f)
      return;
    vector3d axis = cross(to, forward);
    // Rounding can leave the dot short of 1 on a line already flown: no axis, no turn.
    if (axis.length2() <= min_length2)
    {
      face(forward, p);
      return;
    }
    normalize_if_long(axis);
    po turn;
    // The smaller angle prevents overshoot: at 0.35 half-turns a second a frame of 0.1 allows
    // about 0.11 radians, so a target 0.05 off is met exactly.
    turn.set_rot(axis, std::min(std::acos(along), half_turn * turn_factor * t));
    face(turn.non_affine_slow_xform(forward), p);
  }
  else if (accuracy > 0.0f && along <= accuracy)
  {
    vector3d axis = cross(to, forward);
    normalize_if_long(axis);
    physics->set_angular_velocity(half_turn * turn_factor * axis);
  }
  else if (wobble_time <= 0.0f)
    wobble();
}

void rocket_guidance_sys::thrust(float t, vector3d forward)
{
  // Clearing the velocity first keeps the impulses from adding up over the frames; growth comes
  // only through speed.
  physics->set_velocity(ZEROVEC);
  if (thrust_time == 0.0f)
    return;
  normalize_if_long(forward);
  physics->apply_force_increment(speed * forward, physical_interface::IMPULSE_FORCE, ZEROVEC, 0);
  if (accel_time <= 0.0f)
    speed += t * accel_factor;
}
