/*
 * Carries out two blows on a grappled enemy, each as an action that starts paired animations,
 * waits for the strike and then cleans up. The hero's animation fills in the damage, and a nonzero
 * value means the blow is still to land; clearing it keeps the strike to one. The punch asks the
 * brain each frame whom it holds, while the slam lets the enemy go at the start and must remember
 * it by handle. What the slam switches off on the hero stays off until it leaves service.
 */
#include "hero/tarnok_grapple_ai_actions.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "entity/world_hooks.h"

namespace
{
constexpr int grapple_punch_slot = 9;
constexpr int grapple_slam_slot = 12;
constexpr unsigned int grapple_flags = 0x209;
constexpr int grapple_strike_event = 1;
constexpr float grapple_slam_start = 0.02f;
constexpr unsigned int grapple_punch_style_move = 38;
constexpr unsigned int grapple_slam_style_move = 39;
constexpr float grapple_slam_slow_motion_chance = 0.3f;
// What the slam takes from the hero's brain while it runs.
constexpr uint32_t grapple_hero_slam_flags = ai_interface::flag_knockdowns | ai_interface::flag_hit_reactions;
const char* const grapple_slam_reaction = "TARNOK_GRAPPLE_SLAM";

// Standing managed with gravity on for the call, as the physics expects it.
void grapple_manage_standing_with_gravity(entity& e, bool force)
{
  physical_interface* p = e.physical_ifc();
  if (!p)
    return;
  const bool gravity = p->is_flagged(physical_interface::GRAVITY);
  p->set_flag(physical_interface::GRAVITY, true);
  p->manage_standing(force);
  p->set_flag(physical_interface::GRAVITY, gravity);
}

vector3d grapple_toward(const entity& from, const entity& to)
{
  const vector3d d = to.get_abs_position() - from.get_abs_position();
  // Positions that coincide give no direction, so the tiny difference is returned as it is instead
  // of being divided by a length near zero.
  return d.length2() < 1e-20f ? d : normalized(d);
}

void grapple_play_started(ai_interface& brain, const stringx& name, int slot, int* damage)
{
  entity* e = brain.get_my_entity();
  // damage is filled by play_animation and may be null for a reaction. Only an animation that did
  // start is moved on to grapple_slam_start, which puts hero and victim at the same point.
  if (brain.play_animation(pstring(name.c_str()), slot, grapple_flags, nullptr, false, damage) && e)
    if (entity_anim_tree* t = e->get_anim_tree(slot))
      t->frame_advance(grapple_slam_start, false);
}
} // namespace

bool can_be_slammed(const ai_interface& held)
{
  const entity* e = held.get_my_entity();
  animation_interface* anims = e ? e->animation_ifc() : nullptr;
  // A non-empty result means the reaction is mapped; a brain without an entity or animation
  // interface gives false.
  return anims && anims->extract_random_anim_info_id_map_anim(pstring(grapple_slam_reaction), nullptr, nullptr,
                                                              nullptr, nullptr)
                       .length() > 0;
}

// --- Punch ---------------------------------------------------------------------------------

void tarnok_grapple_punch_ai_action::setup(bool right) { right_fist = right; }

void tarnok_grapple_punch_ai_action::going_into_service()
{
  ai_action::going_into_service();
  // Cleared before the early return, so a punch that finds nobody held has nothing to strike with.
  damage = 0;
  ai_interface* brain = get_ai_interface();
  entity* hero = get_my_entity();
  ai_interface* held = brain ? brain->get_vehicle_slave() : nullptr;
  if (!held || !hero)
    return;
  // The held brain may itself hold something, and that name joins both animations. If the held
  // name is A and nothing is under it, the right fist plays A_GRAPPLE_PUNCH_R and
  // GRAPPLE_PUNCH_R_REACT; with B under it, A_B_GRAPPLE_PUNCH_R and B_GRAPPLE_PUNCH_R_REACT.
  const ai_interface* under = held->get_vehicle_slave();
  const stringx under_name = under ? under->get_vehicle_name() : stringx();
  stringx hero_anim = held->get_vehicle_name();
  stringx react;
  if (under_name.length() > 0)
  {
    hero_anim += "_";
    hero_anim += under_name;
    react = under_name + stringx("_");
  }
  hero_anim += right_fist ? "_GRAPPLE_PUNCH_R" : "_GRAPPLE_PUNCH_L";
  react += right_fist ? "GRAPPLE_PUNCH_R_REACT" : "GRAPPLE_PUNCH_L_REACT";
  brain->play_animation(pstring(hero_anim.c_str()), grapple_punch_slot, grapple_flags, nullptr, false, &damage);
  // An event left set by an earlier animation would make the punch land on its first frame.
  hero->set_anim_event(grapple_strike_event, false);
  held->play_animation(pstring(react.c_str()), grapple_punch_slot, grapple_flags, nullptr, false);
}

bool tarnok_grapple_punch_ai_action::frame_advance(float)
{
  entity* hero = get_my_entity();
  ai_interface* brain = get_ai_interface();
  if (!hero || !brain)
    return true;
  ai_interface* held = brain->get_vehicle_slave();
  // The end of the animation counts as well as the event, so a punch whose event never comes still
  // lands. An enemy no longer held is not struck.
  if (held && damage != 0 && (hero->get_anim_event(grapple_strike_event) || hero->anim_finished(grapple_punch_slot)))
  {
    hero->set_anim_event(grapple_strike_event, false);
    if (entity* enemy = held->get_my_entity(); enemy && enemy->damage_ifc())
      strike(*hero, *enemy);
    // Cleared even if the enemy had no damage interface: there is one attempt.
    damage = 0;
  }
  const ai_locomotion_tarnok* l = hero_locomotion_of(*this);
  return hero->anim_finished(grapple_punch_slot) || (l && l->vehicle_force_break);
}

void tarnok_grapple_punch_ai_action::strike(entity& hero, entity& enemy)
{
  combo_move no_move;
  const float mod = get_owner()->calculate_combo_damage_mod(COMBO_PUNCH, &no_move, &enemy);
  // Adding 0.5 before the cast rounds to the nearest whole number: damage 10 with a modifier of
  // 1.25 is 12.5 and becomes 13.
  const int amount = static_cast<int>(static_cast<float>(damage) * mod + 0.5f);
  const int dealt = enemy.damage_ifc()->apply_damage(&hero, amount, DAMAGE_MELEE, hero.get_abs_position(),
                                                     grapple_toward(hero, enemy), 0, pstring(), ZEROVEC);
  // A blow that took nothing off gives no hit information, sound or style move.
  if (dealt <= 0)
    return;
  if (get_owner()->need_hit_info())
    get_owner()->set_hit_info(&enemy, dealt, DAMAGE_MELEE, right_fist ? 0x20u : 0x40u);
  play_hero_sound(&enemy, "IMPACT");
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(grapple_punch_style_move, dealt);
}

void tarnok_grapple_punch_ai_action::going_out_of_service()
{
  // The punch can end early when the hold breaks, so its animation may still be playing here.
  if (entity* hero = get_my_entity())
    hero->kill_anim(grapple_punch_slot);
  ai_action::going_out_of_service();
}

// --- Slam ----------------------------------------------------------------------------------

entity* tarnok_grapple_slam_ai_action::get_victim() const { return script_handles::find_as<entity>(victim); }

void tarnok_grapple_slam_ai_action::going_into_service()
{
  ai_action::going_into_service();
  damage = 0;
  victim = 0;
  ai_interface* brain = get_ai_interface();
  entity* hero = get_my_entity();
  if (!brain || !hero)
    return;
  // Turned off for the length of the slam; going_out_of_service turns these flags on again.
  brain->set_flag(grapple_hero_slam_flags, false);
  // Everything that needs the held brain is done before dismount_vehicle below, which ends the
  // hold.
  ai_interface* held = brain->get_vehicle_slave();
  if (held)
  {
    grapple_play_started(*brain, held->get_vehicle_name() + stringx("_GRAPPLE_SLAM"), grapple_slam_slot, &damage);
    // The victim's animation has one fixed name, unlike the hero's, so can_be_slammed can look for
    // it beforehand.
    grapple_play_started(*held, stringx(grapple_slam_reaction), grapple_slam_slot, nullptr);
    entity* v = held->get_my_entity();
    // The strike comes frames after the release, when the enemy may be gone, so get_victim looks
    // the handle up each time and the strike checks for null.
    victim = script_handles::of(v);
    zero_motion(v);
    // The victim lies on its back, so the opposite prone flag is cleared along with setting this
    // one.
    held->set_flag(ai_interface::flag_prone_back | ai_interface::flag_knocked_down, true);
    held->set_flag(ai_interface::flag_prone_front, false);
  }
  brain->stop_movement(false);
  brain->dismount_vehicle();
  // Forced once, straight after the dismount; the later frames call it without force.
  grapple_manage_standing_with_gravity(*hero, true);
  hold_still(*hero);
  // Reported at the start with the animation's own damage, whereas the punch reports what was
  // really dealt.
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(grapple_slam_style_move, damage);
  // Has to be paired with the release in going_out_of_service, or the controls stay held.
  if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
    l->set_action_holds_controls(true);
  hero->set_anim_event(grapple_strike_event, false);
  if (tarnok::random() < grapple_slam_slow_motion_chance)
    g_matrix_emulator.enter_the_matrix(2.5f, 0.25f);
}

void tarnok_grapple_slam_ai_action::hold_still(entity& hero)
{
  hero.set_character_collisions_active(false);
  zero_motion(&hero);
  zero_motion(get_victim());
}

bool tarnok_grapple_slam_ai_action::frame_advance(float)
{
  entity* hero = get_my_entity();
  if (!hero)
    return true;
  grapple_manage_standing_with_gravity(*hero, false);
  // Repeated every frame, so that motion picked up since the last one cannot carry the two bodies
  // away from their paired animations.
  hold_still(*hero);
  // As with the punch, event or end triggers it, but the damage goes out without a combo modifier.
  if (damage != 0 && (hero->get_anim_event(grapple_strike_event) || hero->anim_finished(grapple_slam_slot)))
  {
    hero->set_anim_event(grapple_strike_event, false);
    entity* v = get_victim();
    if (v && v->damage_ifc())
    {
      v->damage_ifc()->apply_damage(hero, damage, DAMAGE_PLAIN, hero->get_abs_position(), grapple_toward(*hero, *v), 0,
                                    pstring(), ZEROVEC);
      play_hero_sound(v, "IMPACT");
    }
    damage = 0;
  }
  return hero->anim_finished(grapple_slam_slot);
}

void tarnok_grapple_slam_ai_action::going_out_of_service()
{
  if (entity* hero = get_my_entity())
  {
    end_action_animation(*hero, grapple_slam_slot);
    // Undoes hold_still, which switched the hero's character collisions off on each frame of the
    // slam.
    hero->set_character_collisions_active(true);
  }
  if (ai_interface* brain = get_ai_interface())
    brain->set_flag(grapple_hero_slam_flags, true);
  if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
    l->set_action_holds_controls(false);
  victim = 0;
  ai_action::going_out_of_service();
}
