/*
 * Small helpers that pooled hero actions call while they start, run and end. Lookups go from the
 * action to its brain or owning goal and yield null when the type does not match, so callers test
 * the result before using it. The rest choose animation names, decide what an attack may hurt, and
 * wrap physics, sound, script and web line calls so that an absent component or service is passed
 * over. No state is kept here between calls, apart from one constant type name.
 */
#include "hero/hero_actions.h"

#include "ai/ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "core/developer_options.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/grenade.h"
#include "platform/input/input_mgr.h"
#include "level/entity_maker.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

ai_locomotion_tarnok* hero_locomotion_of(const ai_action& action)
{
  const ai_interface* brain = action.get_ai_interface();
  ai_locomotion* l = brain ? brain->get_locomotion() : nullptr;
  // The static_cast has no run-time check, so the HERO type value must be reported only by
  // ai_locomotion_tarnok or a class derived from it.
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<ai_locomotion_tarnok*>(l) : nullptr;
}

// The villains' goals carry the hero goal's type name while some are still stand-ins, so the
// name alone does not make a hero goal.
tarnokX_ai_goal* hero_goal_of(const ai_action& action)
{
  static const pstring hero_type("TARNOKX");
  ai_goal* g = action.get_owner();
  return g && g->get_type() == hero_type ? dynamic_cast<tarnokX_ai_goal*>(g) : nullptr;
}

stringx hero_anim_form(const char* name, const ai_locomotion_tarnok* loco, const ai_interface* brain)
{
  // Hanging is tested before crouching, so a crouched brain that hangs gets "HANG_": "IDLE"
  // becomes "HANG_IDLE", not "CROUCH_IDLE", and the prefixes are never combined.
  if (loco && loco->mode == ai_locomotion_tarnok::LOCO_MODE_HANGING)
    return stringx("HANG_") + stringx(name);
  if (brain && brain->get_flag(ai_interface::flag_crouched))
    return stringx("CROUCH_") + stringx(name);
  return stringx(name);
}

bool on_ground_mode(int loco_mode)
{
  return loco_mode == ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING ||
         loco_mode == ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING;
}

void end_action_animation(entity& hero, int slot)
{
  hero.kill_anim(slot);
  if (entity_anim_tree* t = hero.get_anim_tree(0))
    t->set_time(0.0f);
}

bool hero_move_unlocked(const char* setting)
{
  constexpr int advanced_moves_row = 17;
  return hero_setting(setting, 0.0f) != 0.0f || developer_flag(os_developer_options::COMBOS_ENABLED) ||
         hero_cheat_on(advanced_moves_row);
}

bool hero_attack_hurts(const ai_interface* hero_brain, const entity* e)
{
  if (!e->is_visible())
    return false;
  // A brain settles the answer by itself: a special target that has one is hurt only as an enemy,
  // and with a null hero_brain it is not hurt at all.
  if (const ai_interface* brain = e->ai_ifc())
    return hero_brain && hero_brain->is_enemy(brain);
  return e->is_special_target();
}

bool hero_line_reaches(entity& hero, entity& e)
{
  constexpr unsigned int line = QUERY_SKIP_CAPSULES | QUERY_BEAMABLE | QUERY_ENTITY_COLLISION | QUERY_TERRAIN;
  vector3d hit;
  vector3d normal;
  entity* hit_entity = nullptr;
  // hit_entity starts as null, so a hit that leaves it unset counts as blocked, since null never
  // equals &e.
  return !find_intersection(hero.get_abs_position(), e.get_abs_position(), hero.get_primary_region(), line, &hit,
                            &normal, nullptr, &hit_entity) ||
         hit_entity == &e;
}

bool damageable_and_alive(const entity& e) { return e.damage_ifc() && e.is_alive(); }

void zero_motion(entity* e)
{
  physical_interface* p = e ? e->physical_ifc() : nullptr;
  if (!p)
    return;
  p->set_velocity(ZEROVEC);
  p->set_acceleration_factor(ZEROVEC);
  p->set_acceleration_correction_factor(ZEROVEC, 0);
  p->set_last_acceleration_correction_factor(ZEROVEC);
}

void play_hero_sound(entity* on, const char* group)
{
  if (on && on->sound_ifc())
    on->sound_ifc()->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

uint32_t start_hero_script(const char* signature, const std::vector<script_call_arg>& args)
{
  return g_ai_service_hooks.start_script_function ? g_ai_service_hooks.start_script_function(stringx(signature), args)
                                                  : 0;
}

// The script receives a handle in place of the raw pointer; the number field stays 0.
script_call_arg entity_arg(entity* e) { return {script_call_arg::ENTITY, script_handles::of(e), 0.0f}; }

script_call_arg num_arg(float n) { return {script_call_arg::NUM, 0, n}; }

script_call_arg vector_arg(const vector3d& v) { return {script_call_arg::VECTOR, 0, 0.0f, v}; }

void catch_grenade(grenade& g)
{
  if (g.is_live_grenade() && !g.get_radio_signal())
    g.intercept();
}

rumble_manager* hero_rumble() { return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr; }

void give_back_tube(polytube*& tube)
{
  if (tube && g_world_ptr)
  {
    // The pool decides the way back, and the free flag keeps a pooled tube from being released
    // twice. As the caller's pointer is cleared afterwards, a repeated call does nothing.
    if (!tube->get_owning_pool())
      g_world_ptr->destroy_entity(tube);
    else if (g_entity_maker && !tube->get_ext_flag(EXFLAG_POOL_FREE))
      g_entity_maker->release_entity(tube);
  }
  tube = nullptr;
}
