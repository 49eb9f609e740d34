/*
 * Steps grimbo's glider weapons and his hand throws as small state machines, a little on each
 * frame. A glider weapon starts working when weapon_stage is 1 and finishes through
 * end_glider_weapon, which puts the shared stage and active weapon back to idle. A hand throw
 * takes two steps: the request stores the item's script handle and queues a draw action, and
 * frame_advance_throw_grenade turns it into the real throw once the draw has stopped running. The
 * timers are compared with exactly 0, so the steps depend on countdowns that stop at 0 and don't
 * run below it.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "ai/weapon_handling_ai_actions.h"
#include "core/script_handle.h"
#include "enemies/grimbo/grimbo_ai_goal.h"
#include "entity/entity.h"
#include "entity/target_info.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"

namespace
{
// Compared with squared lengths, so a vector no longer than 0.00001 counts as having no direction.
constexpr float aim_min_length2 = 1e-10f;
constexpr float blade_reach = 1000.0f;
constexpr unsigned blade_sight_flags = 5;
constexpr unsigned mine_sight_flags = 0x2003;

// A vector too short to have a direction comes back unchanged instead of being divided by almost
// nothing, so callers can't count on unit length.
vector3d mine_unit_if_long(const vector3d& v) { return v.length2() > aim_min_length2 ? v / v.length() : v; }

stringx side_prefix(bool forwards) { return stringx(forwards ? "FRONT_" : "BACK_"); }
} // namespace

void grimbo_fire_rocket_ai_action::setup(thrown_item* item, entity* aimed_at, bool forwards)
{
  fire_rocket_ai_action::setup(item, aimed_at, false);
  // Written after the base setup, so it replaces any prefix that setup leaves.
  anim_prefix = side_prefix(forwards);
}

// The timers and shot counters keep their values.
void grimbo_ai_goal::end_glider_weapon()
{
  weapon_stage = 0;
  active_weapon = NO_WEAPON;
}

// Forgets the request and not the item: the object itself is untouched, and a new throw can be
// accepted.
void grimbo_ai_goal::clear_throw()
{
  pending_throw_item = 0;
  draw_action_id = 0;
  throw_kind = 0;
}

// A weapon whose glider or launchers have left the world ends at its next step.
void grimbo_ai_goal::frame_advance_machine_guns(float)
{
  if (weapon_stage == 1)
  {
    gun* guns[2] = {dynamic_cast<gun*>(get_glider_weapon(L_AC)), dynamic_cast<gun*>(get_glider_weapon(R_AC))};
    // Both guns must be found before either fires, so the loss of one doesn't lead to a one-sided
    // burst.
    if (!guns[0] || !guns[1])
    {
      end_glider_weapon();
      return;
    }
    for (gun* g : guns)
    {
      fire_gun_ai_action* a = fire_gun_ai_action::acquire(this);
      a->weapon = g;
      a->fire_time = weapon_duration;
      a->shot_count = -1;
      a->cocking = false;
      a->aimer = nullptr;
      add_action(a);
    }
    // The same duration as the fire actions get, so stage 3 simply waits out the burst. This
    // weapon has no stage 2.
    weapon_timer = weapon_duration;
    weapon_stage = 3;
  }
  else if (weapon_stage == 3 && weapon_timer == 0.0f)
    end_glider_weapon();
}

void grimbo_ai_goal::launch_blade(glider_slot s)
{
  auto* blade = dynamic_cast<thrown_item*>(get_glider_weapon(s));
  const entity* me = get_my_entity();
  fire_rocket_ai_action* a = fire_rocket_ai_action::acquire(this);
  a->weapon = blade;
  a->launch_dir = me->get_abs_po().get_z_facing();
  a->launch_speed = glider_blade_launch_force;
  a->target = 0;
  a->keep_direction = true;
  const vector3d from = me->get_abs_position();
  a->aim_point = from + a->launch_dir * blade_reach;
  vector3d hit;
  vector3d normal;
  // Something in the way replaces the far point with one a normal's length beyond the struck
  // surface, since the normal is subtracted from the hit.
  if (find_intersection(from, a->aim_point, me->get_primary_region(), blade_sight_flags, &hit, &normal, nullptr,
                        nullptr))
    a->aim_point = hit - normal;
  a->world_aim = true;
  a->keep_item_launch = false;
  a->anim_prefix = stringx();
  a->fire_mark = 0;
  add_action(a);
}

void grimbo_ai_goal::frame_advance_rocket_blades(float)
{
  // A stage that leads straight into another sets again, so a new run, or a finished reload, gets
  // from stage 1 to its launch within one frame.
  for (bool again = true; again;)
  {
    again = false;
    switch (weapon_stage)
    {
    case 1:
      shots_fired = 0.0f;
      weapon_stage = 2;
      salvo_timer = weapon_timer = 0.0f;
      again = true;
      break;
    case 2:
      // shots_fired counts pairs, not blades: with a salvo size of 3, six blades leave before the
      // reload begins.
      if (shots_fired >= glider_blade_salvo_size)
      {
        weapon_stage = 3;
        weapon_timer = glider_blade_reload_time;
        blade_salvos_fired += 1.0f;
      }
      else if (salvo_timer == 0.0f)
      {
        // Checked for both sides before the first launch, because launch_blade itself takes its
        // blade as given.
        if (!get_glider_weapon(L_BLADE) || !get_glider_weapon(R_BLADE))
        {
          end_glider_weapon();
          return;
        }
        launch_blade(L_BLADE);
        launch_blade(R_BLADE);
        salvo_timer = glider_blade_salvo_reload_time;
        shots_fired += 1.0f;
      }
      break;
    case 3:
      // Tested before the reload timer, so the weapon ends after its last salvo without waiting
      // for a reload that nothing would follow.
      if (blade_salvos_fired >= blade_salvos)
        end_glider_weapon();
      else if (weapon_timer == 0.0f)
      {
        weapon_stage = 1;
        again = true;
      }
      break;
    default:
      break;
    }
  }
}

void grimbo_ai_goal::frame_advance_smoke_screen(float)
{
  if (weapon_stage == 1)
  {
    // The level script makes the screen and is told how long it lasts; the timer keeps the weapon
    // active for the same time.
    start_level_hook(stringx("glider_smoke_screen(entity,num)"),
                     {hook_entity(get_glider()), hook_num(weapon_duration)});
    weapon_timer = weapon_duration;
    weapon_stage = 3;
  }
  else if (weapon_stage == 3 && weapon_timer == 0.0f)
    end_glider_weapon();
}

// Takes speed and direction from the launcher instead of aiming. The caller must have checked that
// the slot holds a thrown item.
void grimbo_ai_goal::throw_napalm(glider_slot s)
{
  auto* launcher = dynamic_cast<thrown_item*>(get_glider_weapon(s));
  throw_grenade_ai_action* a = throw_grenade_ai_action::acquire(this);
  a->weapon = launcher;
  a->launch_speed = launcher->launch_force;
  a->launch_dir = launcher->launch_vec;
  a->world_aim = false;
  a->anim_prefix = stringx();
  a->throw_mark = 0;
  add_action(a);
}

void grimbo_ai_goal::frame_advance_napalm_run(float)
{
  if (weapon_stage != 1)
    return;
  // Tested before salvo_timer, so the run ends on the step after its last shot and skips the
  // pause. The weapon stays in stage 1 until then.
  if (shots_fired >= napalm_shots)
  {
    end_glider_weapon();
    return;
  }
  if (salvo_timer != 0.0f)
    return;
  const glider_slot side = napalm_left_next ? L_NAPALM : R_NAPALM;
  if (!dynamic_cast<thrown_item*>(get_glider_weapon(side)))
  {
    end_glider_weapon();
    return;
  }
  throw_napalm(side);
  // Flipped after a throw, so the sides alternate: four shots are two from each launcher.
  napalm_left_next = !napalm_left_next;
  salvo_timer = glider_napalm_salvo_reload_time;
  shots_fired += 1.0f;
}

// True means that the draw was queued, not that the throw will happen; the item can still be lost
// before it.
bool grimbo_ai_goal::throw_grimbo_grenade(thrown_item* it, const vector3d& point, bool forwards)
{
  if (pending_throw_item != 0)
  {
    // Left over from a throw cut short: forgotten, and this request dropped with it.
    if (throw_kind == 0)
      clear_throw();
    return false;
  }
  pending_throw_item = script_handles::of(it);
  throw_in_front = forwards;
  throw_target_point = point;
  throw_kind = 1;
  draw_item_ai_action* draw = draw_item_ai_action::acquire(this);
  draw->weapon = it;
  draw_action_id = add_action(draw);
  return true;
}

// The mine is sent at a point ahead of the threat; without a threat it keeps its own launch.
void grimbo_ai_goal::aim_proximity_mine(thrown_item& mine)
{
  const entity* threat = owner->get_current_threat().get_entity();
  if (!threat)
    return;
  const entity* me = get_my_entity();
  // Measured along the threat's facing: a threat at the origin facing (0, 0, 1) with a distance of
  // 10 gives (0, 0, 10).
  const vector3d mine_point =
      threat->get_abs_position() + mine_unit_if_long(threat->get_abs_po().get_z_facing()) * prox_mine_dist;
  const vector3d from = me->get_abs_position();
  vector3d v = mine_unit_if_long(mine_point - from);
  vector3d hit;
  vector3d normal;
  // An obstacle bends the throw away from its surface: direction (0, 0, 1) with normal (0, 1, 0)
  // gives (0, 0.5, 1), which is brought back to unit length below.
  if (find_intersection(from, mine_point, me->get_primary_region(), mine_sight_flags, &hit, &normal, nullptr, nullptr))
    v = v + normal * 0.5f;
  mine.launch_vec = mine_unit_if_long(v);
  mine.launch_force = proximity_mine_launch_force;
  mine.thrust_duration = proximity_mine_thrust_duration;
}

bool grimbo_ai_goal::throw_grimbo_rocket(thrown_item* it, bool forwards)
{
  if (pending_throw_item != 0)
  {
    if (throw_kind == 0)
      clear_throw();
    return false;
  }
  pending_throw_item = script_handles::of(it);
  throw_in_front = forwards;
  // The mine is known by being the very item in its slot. It is aimed before the draw starts, and
  // it uses the BACK_ animations whatever the caller asked for.
  if (it == get_grimbo_weapon(PROXIMITY_MINE_SLOT))
  {
    aim_proximity_mine(*it);
    throw_in_front = false;
  }
  draw_item_ai_action* draw = draw_item_ai_action::acquire(this);
  draw->weapon = it;
  draw_action_id = add_action(draw);
  throw_kind = 2;
  return true;
}

void grimbo_ai_goal::frame_advance_throw_grenade(float)
{
  if (running_action(draw_action_id))
    return;
  thrown_item* it = get_pending_throw_item();
  // The item went with the draw: the throw ends with nothing thrown.
  if (!it)
  {
    clear_throw();
    return;
  }
  if (throw_kind == 1)
  {
    // One vector holds both strength and direction: (0, 3, 4) becomes a launch speed of 5 along
    // (0, 0.6, 0.8).
    const vector3d v = it->calculate_target_vector(throw_target_point, get_my_entity()->get_abs_position());
    const float force = v.length();
    // No force and no direction to throw with: the grenade stays in hand.
    if (v.length2() <= aim_min_length2)
    {
      clear_throw();
      return;
    }
    grimbo_throw_grenade_ai_action* a = grimbo_throw_grenade_ai_action::acquire(this);
    a->weapon = it;
    a->launch_dir = v / force;
    a->launch_speed = force;
    a->world_aim = true;
    a->anim_prefix = side_prefix(throw_in_front);
    a->throw_mark = 0;
    add_action(a);
    clear_throw();
  }
  else if (throw_kind == 2)
  {
    grimbo_fire_rocket_ai_action* a = grimbo_fire_rocket_ai_action::acquire(this);
    // The target is read now, after the draw, and not when the throw was requested; without one
    // the rocket gets null.
    a->setup(it, target ? target_entity() : nullptr, throw_in_front);
    add_action(a);
    clear_throw();
  }
}
