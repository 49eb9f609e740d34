/*
 * Fires the police vehicle's machine gun and rockets as timed AI actions. Entering service looks
 * the weapon up by name on the vehicle and resets the progress fields; frame_advance then counts
 * down to the next shot and returns true once the action is done. The duration, rocket_count and
 * targeted settings belong to the caller and are left alone on entry. Each launch keeps one order:
 * store the target in thrown_item, call apply_effects, then adjust the guidance of the rocket just
 * spawned.
 */
#include "enemies/machines/nypd_weapon_ai_actions.h"

#include "ai/ai_interface.h"
#include "core/error.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/guidance_system.h"
#include "entity/item.h"
#include "items/thrown_item.h"

namespace
{
constexpr float macgun_interval = 0.1f;
constexpr float salvo_interval = 0.25f;
constexpr float point_guided_accuracy = 0.99f;
constexpr float straight_reach = 4000.0f;
constexpr const char* nypd_gun_mount[2] = {"BARRELBASER", "BARRELBASEL"};

// The brain weapon of that name the vehicle carries, drawn and hidden; a missing one is
// reported with the vehicle's name.
template <class T>
T* find_brain_weapon(entity* vehicle, const char* name)
{
  // The cast gives null for a missing item and for one of another type, so both are reported
  // alike.
  T* weapon = vehicle ? dynamic_cast<T*>(vehicle->find_item_by_name(stringx(name))) : nullptr;
  if (!weapon)
  {
    error("%s item was not added as a brain weapon to %s", name, vehicle ? vehicle->get_name().c_str() : "");
    return nullptr;
  }
  weapon->draw(true);
  weapon->hide();
  return weapon;
}

entity* threat_of(const ai_action& a)
{
  ai_interface* ai = a.get_ai_interface();
  return ai ? ai->get_current_threat().get_entity() : nullptr;
}

// The guidance of the rocket the launcher just fired; null when it has none.
rocket_guidance_sys* last_rocket_guidance(const thrown_item& launcher)
{
  const grenade* rocket = launcher.last_grenade_spawned;
  physical_interface* flight = rocket ? rocket->physical_ifc() : nullptr;
  guidance_system* guidance = flight ? flight->get_guidance_sys() : nullptr;
  if (!guidance || guidance->get_type() != guidance_system::GUIDANCE_ROCKET)
    return nullptr;
  // The type test above is what makes this downcast valid.
  return static_cast<rocket_guidance_sys*>(guidance);
}

void set_homing(rocket_guidance_sys& g, uint32_t mode, bool on)
{
  g.homing = on ? (g.homing | mode) : (g.homing & ~mode);
}

// These are static members shared by all launchers, so they are filled right before each launch
// and not once per salvo.
void hand_launch_target(entity* target, const vector3d& point)
{
  thrown_item::target_ent = target;
  thrown_item::target_hit = point;
  thrown_item::target_norm = vector3d{0.0f, 0.0f, 0.0f};
  thrown_item::target_valid = true;
}

thrown_item* find_launcher(entity* vehicle)
{
  thrown_item* launcher = find_brain_weapon<thrown_item>(vehicle, "NYPDCHOPPER_ROCKET");
  if (launcher)
    launcher->set_count(-1);
  return launcher;
}
} // namespace

void nypd_macgun_fire_ai_action::going_into_service()
{
  ai_action::going_into_service();
  gun = find_brain_weapon<handheld_item>(get_my_entity(), "NYPDCHOPPER_MACHINEGUN");
  shot_timer = 0.0f;
  elapsed = 0.0f;
  barrel_side = 0;
}

bool nypd_macgun_fire_ai_action::frame_advance(float dt)
{
  elapsed += dt;
  shot_timer -= dt;
  // The timer is reset without carrying over the overshoot, so shots are at least 0.1 s apart:
  // with frames of 0.04 s one goes off every third frame.
  if (gun && shot_timer < 0.0f)
  {
    gun->drawn_limb = stringx(nypd_gun_mount[barrel_side]);
    gun->draw(true);
    gun->apply_effects(get_my_entity());
    barrel_side = 1 - barrel_side;
    shot_timer = macgun_interval;
  }
  // Time runs even without a gun, so a limited burst still ends; a negative duration does not end
  // by itself.
  return duration >= 0.0f && elapsed >= duration;
}

void nypd_pg_rocket_salvo_ai_action::going_into_service()
{
  ai_action::going_into_service();
  launcher = find_launcher(get_my_entity());
  shot_timer = 0.0f;
  rockets_fired = 0;
}

bool nypd_pg_rocket_salvo_ai_action::frame_advance(float dt)
{
  const entity* threat = threat_of(*this);
  // Without a launcher there is nothing to fire: waiting for rockets would hold the goal.
  if (!threat || !launcher)
    return true;
  shot_timer -= dt;
  if (shot_timer < 0.0f)
  {
    // No entity is handed over, just the threat's position at this moment, so a moving threat
    // spreads the salvo over several points.
    hand_launch_target(nullptr, threat->get_abs_position());
    launcher->apply_effects(get_my_entity());
    if (rocket_guidance_sys* g = last_rocket_guidance(*launcher))
    {
      g->accuracy = point_guided_accuracy;
      set_homing(*g, guidance_system::HOME_ON_POINT, true);
      set_homing(*g, guidance_system::HOME_ON_ENTITY, false);
    }
    ++rockets_fired;
    shot_timer = salvo_interval;
  }
  return rockets_fired >= rocket_count;
}

void nypd_df_rocket_salvo_ai_action::going_into_service()
{
  ai_action::going_into_service();
  launcher = find_launcher(get_my_entity());
  shot_timer = 0.0f;
  rockets_fired = 0;
}

bool nypd_df_rocket_salvo_ai_action::frame_advance(float dt)
{
  entity* threat = threat_of(*this);
  entity* me = get_my_entity();
  // An untargeted salvo goes on without a threat, as it needs just the vehicle's facing.
  if ((targeted && !threat) || !launcher || !me)
    return true;
  shot_timer -= dt;
  if (shot_timer < 0.0f)
  {
    const vector3d from = me->get_abs_position();
    // The point lies 4000 units out along the line of fire, through the threat when targeted.
    // Homing on it is switched off after the launch, so a targeted rocket steers by the entity and
    // an untargeted one by neither.
    if (targeted)
      hand_launch_target(threat, from + normalized(threat->get_abs_position() - from) * straight_reach);
    else
      hand_launch_target(nullptr, from + me->get_abs_po().get_z_facing() * straight_reach);
    launcher->apply_effects(me);
    if (rocket_guidance_sys* g = last_rocket_guidance(*launcher))
    {
      set_homing(*g, guidance_system::HOME_ON_POINT, false);
      set_homing(*g, guidance_system::HOME_ON_ENTITY, targeted);
    }
    // Counted even when the rocket has no guidance to adjust, so the salvo still comes to an end.
    ++rockets_fired;
    shot_timer = salvo_interval;
  }
  return rockets_fired >= rocket_count;
}
