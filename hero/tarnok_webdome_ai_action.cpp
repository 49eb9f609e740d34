/*
 * Shuts the hero in a web dome, motionless and invulnerable, until its time runs out. setup must
 * come before going_into_service, which attaches the two dome entities to him, freezes him and
 * pays for the web. frame_advance counts the time down and ends it with burst, which hurts those
 * around, or with collapse when a dome entity has gone; do_advanced can strengthen and lengthen
 * the dome meanwhile. The domes are held by handle and looked up at each use, and zeroed handles
 * mean they have been dealt with.
 */
#include "hero/tarnok_webdome_ai_action.h"

#include "ai/ai_interface.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/rumble_manager.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int dome_slot = 10;
constexpr unsigned int dome_create_flags = 0xa01;
constexpr unsigned int dome_loop_flags = 0x205;
constexpr unsigned int dome_destroy_flags = 0x209;
// The gap between rest and push keeps a value near the edge from counting as both: 0.2 releases,
// 0.32 does nothing, 0.4 pushes.
constexpr float dpad_rest = 0.3f;
constexpr float dpad_push = 0.35f;
constexpr unsigned int burst_style_move = 44;
constexpr float slow_motion_chance = 0.25f;
constexpr float dome_stick_tolerance = 3.14159265f / 4.0f;

void place_in_sectors(entity& e)
{
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e.compute_sector(*g_world_ptr->get_the_terrain(), false);
}

void dome_rumble(float intensity, float duration, float ramp_up)
{
  if (rumble_manager* r = hero_rumble())
    r->vibrate(intensity, duration, ramp_up, 0.0f, 1, 0.3f);
}
} // namespace

void tarnok_webdome_ai_action::setup(entity* a, entity* b, bool nuke_in, float damage_in, float range_in,
                                     float duration_in)
{
  dome_a = script_handles::of(a);
  dome_b = script_handles::of(b);
  nuke = nuke_in;
  damage = damage_in;
  range = range_in;
  duration = duration_in;
  advanced = false;
  adv_thread_id = 0;
  stick_released = false;
  dpad_released = false;
  terrain_collisions_were_on = true;
}

entity* tarnok_webdome_ai_action::get_dome_a() const { return script_handles::find_as<entity>(dome_a); }
entity* tarnok_webdome_ai_action::get_dome_b() const { return script_handles::find_as<entity>(dome_b); }

void tarnok_webdome_ai_action::spend(float cost) const
{
  // Costs nothing until hero_goal is set, so going_into_service fetches the goal before it spends.
  if (hero_goal)
    hero_goal->dec_webbing(cost * hero_goal->web_cost_mod);
}

bool tarnok_webdome_ai_action::stick_points_right() const
{
  return hero_loco && hero_loco->get_stick_motion_dir(dome_stick_tolerance) == ai_locomotion_tarnok::LOCO_DIR_RIGHT;
}

float tarnok_webdome_ai_action::dpad_x() const { return hero_loco ? hero_loco->alt_x_axis.state : 0.0f; }

void tarnok_webdome_ai_action::start_init_script() const
{
  start_hero_script("tarnok_web_dome_init(entity,entity,num)",
                    {entity_arg(get_my_entity()), entity_arg(get_dome_a()), num_arg(nuke ? 1.0f : 0.0f)});
}

void tarnok_webdome_ai_action::start_destroy_script() const
{
  start_hero_script("tarnok_web_dome_destroy(entity,entity,entity,num,num)",
                    {entity_arg(get_my_entity()), entity_arg(get_dome_a()), entity_arg(get_dome_b()),
                     num_arg(nuke ? 1.0f : 0.0f), num_arg(advanced ? 1.0f : 0.0f)});
}

void tarnok_webdome_ai_action::let_go_of_domes() const
{
  // Looks the domes up by handle, so it has to run before the handles are zeroed.
  for (entity* d : {get_dome_a(), get_dome_b()})
    if (d)
      entity_set_abs_parent(d, nullptr);
}

// Does not remember what it overwrites; the terrain collision state must be saved before the first
// call.
void tarnok_webdome_ai_action::freeze_hero(entity& hero) const
{
  hero.set_ext_flag(EXFLAG_INVULNERABLE, true);
  if (physical_interface* p = hero.physical_ifc())
    p->set_flag(physical_interface::IMMOVABLE, true);
  hero.set_terrain_collisions_active(false);
}

void tarnok_webdome_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* hero = get_my_entity();
  if (!hero)
    return;
  entity* a = get_dome_a();
  entity* b = get_dome_b();
  // Without both domes neither is placed and the init script does not start.
  if (a && b)
  {
    for (entity* d : {a, b})
    {
      entity_set_abs_po(d, hero->get_abs_po());
      entity_set_abs_parent(d, hero);
      place_in_sectors(*d);
    }
    start_init_script();
  }
  play_hero_sound(hero, "WEB_DOME_CREATE");
  // Read before freeze_hero turns the collisions off; the other way round, going_out_of_service
  // would restore them as off.
  terrain_collisions_were_on = hero->are_terrain_collisions_active();
  freeze_hero(*hero);
  if (ai_interface* brain = get_ai_interface())
    brain->play_animation("WEB_DOME_CREATE", dome_slot, dome_create_flags, nullptr, true);
  hero_goal = hero_goal_of(*this);
  hero_loco = hero_locomotion_of(*this);
  if (hero_loco)
    hero_loco->set_action_holds_controls(true);
  // A stick already held right does not count as a new push; frame_advance must see it leave that
  // direction first. The dpad below follows the same rule.
  stick_released = !stick_points_right();
  dpad_released = dpad_x() < dpad_rest;
  if (hero_goal)
    spend(hero_goal->web_dome_cost);
  dome_rumble(0.5f, duration, 0.5f);
}

bool tarnok_webdome_ai_action::frame_advance(float dt)
{
  entity* hero = get_my_entity();
  if (!hero)
    return true;
  // Repeated every frame, so the hero stays frozen even if something else changes these flags
  // meanwhile.
  freeze_hero(*hero);
  if (!stick_points_right())
    stick_released = true;
  if (dpad_x() < dpad_rest)
    dpad_released = true;
  // The dpad works in both control layouts, the stick only with classic controls. A held push
  // calls this again each frame, and do_advanced ignores the repeats through its advanced flag.
  if (hero_goal && ((dpad_released && dpad_x() > dpad_push) ||
                    (hero_goal->classic_controls_enabled() && stick_released && stick_points_right())))
    hero_goal->execute_web_dome();
  hero->cancel_animated_movement(ZEROVEC, 0.0f);
  ai_interface* brain = get_ai_interface();
  // Starts the loop when the opening animation is over. It depends on the dome still being there,
  // so after burst the closing animation can run out and end the action.
  if (get_dome_a() && hero->anim_finished(dome_slot) && brain)
    brain->play_animation("WEB_DOME_LOOP", dome_slot, dome_loop_flags, nullptr, true);
  duration = std::max(duration - dt, 0.0f);
  physical_interface* p = hero->physical_ifc();
  if (duration > 0.0f && p && !p->is_effectively_standing())
  {
    p->set_allow_manage_standing(true);
    p->manage_standing(true);
  }
  // Without the hook the advanced script counts as finished, so it cannot hold up the burst for
  // good.
  const bool adv_init_running =
      g_ai_service_hooks.script_thread_running && g_ai_service_hooks.script_thread_running(adv_thread_id);
  // Both outcomes zero the handles, so neither can happen twice. A nonzero handle whose entity is
  // no longer found marks a lost dome and leads to collapse. With no domes from the start neither
  // runs.
  if (duration <= 0.0f && get_dome_a() && get_dome_b() && !adv_init_running)
    burst(*hero);
  else if (duration <= 0.0f && (dome_a || dome_b) && !(get_dome_a() && get_dome_b()))
    collapse(*hero);
  // The time being up is not enough: the action stays until the animation in the slot has ended.
  return duration <= 0.0f && hero->anim_finished(dome_slot);
}

void tarnok_webdome_ai_action::burst(entity& hero)
{
  dome_rumble(1.0f, 0.5f, 0.0f);
  // The script takes both domes as arguments, so it starts before the handles are cleared below.
  start_destroy_script();
  let_go_of_domes();
  dome_a = dome_b = 0;
  play_hero_sound(&hero, "WEB_DOME_DESTROY");
  if (ai_interface* brain = get_ai_interface())
    brain->play_animation("WEB_DOME_DESTROY", dome_slot, dome_destroy_flags, nullptr, true);
  hurt_within_range(hero);
}

void tarnok_webdome_ai_action::collapse(entity& hero)
{
  let_go_of_domes();
  // Only the first dome decides whether the script runs; the second may already be gone.
  if (get_dome_a())
    start_destroy_script();
  dome_a = dome_b = 0;
  // The looping stand would hold the hero in the dome for good.
  hero.kill_anim(dome_slot);
}

void tarnok_webdome_ai_action::hurt_within_range(entity& hero)
{
  // A range of 0 or less reaches no one: the falloff would divide by it.
  if (range <= 0.0f)
    return;
  const vector3d at = hero.get_abs_position();
  damage_interface::find_damageable(at, range, damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY, true);
  // Damage callbacks may search again, so the found list is copied first.
  const std::vector<damage_interface*> found = damage_interface::get_found_damageable();
  const ai_interface* brain = hero.ai_ifc();
  int total = 0;
  for (damage_interface* d : found)
  {
    entity* e = d->get_my_entity();
    if (e == &hero || !hero_attack_hurts(brain, e))
      continue;
    const vector3d to = e->get_abs_position() - at;
    const float reach = to.length() / range;
    // Damage falls with the square of the distance: 100 at a range of 10 gives 75 at 5 and 36 at
    // 8.
    const int amount = static_cast<int>(damage * (1.0f - reach * reach));
    total += amount;
    d->apply_damage(&hero, amount, DAMAGE_BLAST, at, normalized(to), 0, pstring(), ZEROVEC);
  }
  // The style move and the slow motion need damage to have been dealt out, so a burst that reaches
  // no one earns neither.
  if (total <= 0)
    return;
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(burst_style_move, total);
  if (tarnok::random() < slow_motion_chance)
    g_matrix_emulator.enter_the_matrix(1.25f, 0.075f);
}

// Upgrades a dome at most once per setup, and only if the move is unlocked. Damage and range are
// replaced by the new values rather than added to.
void tarnok_webdome_ai_action::do_advanced(float damage_in, float range_in, float nuke_damage_mod, float duration_in)
{
  if (advanced || !hero_move_unlocked("ENABLE_ADV_WEB_DOME"))
    return;
  advanced = true;
  damage = damage_in * (nuke ? nuke_damage_mod : 1.0f);
  range = range_in;
  // The upgrade cannot shorten the dome: with 4 seconds left and 3 offered it stays at 4.
  duration = std::max(duration, duration_in);
  dome_rumble(0.95f, duration, 0.8f);
  // The id is kept because frame_advance delays the burst while this script runs.
  adv_thread_id = start_hero_script("tarnok_web_dome_adv_init(entity,entity,entity,num)",
                                    {entity_arg(get_my_entity()), entity_arg(get_dome_a()), entity_arg(get_dome_b()),
                                     num_arg(nuke ? 1.0f : 0.0f)});
  if (hero_goal)
    spend(hero_goal->adv_web_dome_cost);
  play_hero_sound(get_my_entity(), "WEB_DOME_ADV");
}

void tarnok_webdome_ai_action::going_out_of_service()
{
  if (entity* hero = get_my_entity())
  {
    hero->kill_anim(dome_slot);
    hero->set_ext_flag(EXFLAG_INVULNERABLE, false);
    if (physical_interface* p = hero->physical_ifc())
      p->set_flag(physical_interface::IMMOVABLE, false);
    let_go_of_domes();
    // A dome still there means the action was cut short before burst or collapse. It is cleared
    // away by the script without hurting anyone.
    if (get_dome_a())
    {
      start_destroy_script();
      dome_a = dome_b = 0;
    }
    // Asked for afresh: a brain that goes lets its locomotion go before its goals' actions.
    if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
      l->set_action_holds_controls(false);
    end_action_animation(*hero, dome_slot);
    // Puts back the state saved on entry instead of simply turning collisions on, since they may
    // have been off before the dome.
    hero->set_terrain_collisions_active(terrain_collisions_were_on);
  }
  hero_loco = nullptr;
  hero_goal = nullptr;
  ai_action::going_out_of_service();
}
