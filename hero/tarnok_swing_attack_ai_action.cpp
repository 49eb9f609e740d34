/*
 * Kicks along the arc of a web swing and hurts what the hero passes. going_into_service starts the
 * animation, takes the damage from it and notes which hand holds the line. frame_advance then
 * gathers enemies and brainless objects each frame and hands them to damage_ent, which uses
 * hit_list and reaches to strike a target once at most. The controls taken at the start are given
 * back in going_out_of_service, so the two must stay paired.
 */
#include "hero/tarnok_swing_attack_ai_action.h"

#include "ai/ai_interface.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/world_hooks.h"

#include <algorithm>

namespace
{
constexpr int swing_attack_slot = 7;
constexpr unsigned int swing_attack_flags = 0xa05;
// The swing's own animation, let finish when the attack ends.
constexpr int swing_slot = 2;
constexpr unsigned int swing_release_flag = 0x800;
constexpr float swing_min_reach = 2.0f;
// Multiplies the whole reach: a flyer of radius 1 is hit from 2 * 1.5 = 3 away.
constexpr float swing_flyer_reach_mod = 1.5f;
constexpr int swing_nearby_search = 0x50010;
constexpr unsigned int swing_hit_reaction_flags = ai_interface::flag_prone_front | ai_interface::flag_prone_back;
constexpr unsigned int swing_style_move = 48;
constexpr float swing_slow_motion_chance = 0.25f;

// Accepts null, so reaches can pass a vehicle slave without checking it first.
bool swing_flies(const ai_interface* brain)
{
  const ai_locomotion* l = brain ? brain->get_locomotion() : nullptr;
  return l && (l->get_type() == ai_locomotion::WINGED || l->get_type() == ai_locomotion::HELICOPTER);
}

} // namespace

void tarnok_swing_attack_ai_action::setup(bool punch_in) { punch = punch_in; }

void tarnok_swing_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  hero_goal = hero_goal_of(*this);
  if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
  {
    l->set_action_holds_controls(true);
    // Kept to notice a new swing: frame_advance ends the kick once the locomotion's hand differs.
    swing_hand = l->right_hand;
  }
  int anim_damage = 0;
  if (ai_interface* brain = get_ai_interface())
    brain->play_animation("SWING_ATTACK", swing_attack_slot, swing_attack_flags, nullptr, false, &anim_damage);
  const float mod = hero_goal ? hero_goal->combo_damage_mod : 1.0f;
  // Adding 0.5 before the cast rounds to nearest: 15 * 1.25 = 18.75 becomes 19. Without a brain
  // anim_damage stays 0, and so does the damage.
  damage = static_cast<int32_t>(static_cast<float>(anim_damage) * mod + 0.5f);
  hit_list.clear();
  play_hero_sound(get_my_entity(), "ATTACK");
}

bool tarnok_swing_attack_ai_action::frame_advance(float)
{
  entity* hero = get_my_entity();
  const ai_interface* hero_brain = get_ai_interface();
  if (hero && hero_brain)
  {
    // Damage callbacks may add or remove brains and search again, so both lists are copied.
    const std::vector<ai_interface*> brains = ai_interface::get_all();
    for (ai_interface* brain : brains)
    {
      entity* e = brain->get_my_entity();
      if (e && e != hero && hero_brain->is_enemy(brain) && damageable_and_alive(*e) && e->is_visible())
        damage_ent(e);
    }
    // This second search is for things without a brain. Those with one are skipped below, so a
    // friendly character it finds is not struck as an object.
    hero->find_entities(swing_nearby_search, hero->get_abs_position(), swing_min_reach, hero->get_primary_region(),
                        true);
    const std::vector<entity*> found = *entity::found_entities;
    for (entity* e : found)
      if (e != hero && !e->ai_ifc() && damageable_and_alive(*e))
        damage_ent(e);
  }
  const ai_locomotion_tarnok* l = hero_locomotion_of(*this);
  // Tested after the strikes, so the last frame still hits. A phase of 3584 is three quarters of
  // the way from 2048 to 4096.
  return !l || l->right_hand != swing_hand || l->mode != ai_locomotion_tarnok::LOCO_MODE_SWINGING ||
         l->swinger.swing_phase > last_phase;
}

bool tarnok_swing_attack_ai_action::reaches(entity& hero, entity& e) const
{
  const vector3d at = hero.get_abs_position();
  // Large targets are reached from farther off: radius 3 gives 3, radius 0.5 still gives 2. The
  // squared comparison comes before the line test, which runs only for targets near enough.
  float reach = std::max(e.get_radius(), swing_min_reach);
  const ai_interface* brain = e.ai_ifc();
  if (swing_flies(brain) || (brain && swing_flies(brain->get_vehicle_slave())))
    reach *= swing_flyer_reach_mod;
  return (e.get_abs_position() - at).length2() <= reach * reach && hero_line_reaches(hero, e);
}

bool tarnok_swing_attack_ai_action::damage_ent(entity* e)
{
  entity* hero = get_my_entity();
  const uint32_t handle = script_handles::of(e);
  if (!hero || !e || std::find(hit_list.begin(), hit_list.end(), handle) != hit_list.end() || !reaches(*hero, *e))
    return false;
  // Recorded before the damage is applied, so a callback that comes back here cannot strike the
  // same target twice. A target that takes no damage stays listed too, while one out of reach is
  // not listed and may be struck later in the arc.
  hit_list.push_back(handle);
  const vector3d to = e->get_abs_position() - hero->get_abs_position();
  // Two coinciding positions give no direction to normalize, so the hero's facing stands in.
  const vector3d dir = to.length2() < 1e-6f ? hero->get_abs_po().get_facing() : normalized(to);
  const ai_interface* brain = e->ai_ifc();
  const bool reacting = brain && brain->get_flag(swing_hit_reaction_flags);
  damage_interface* d = e->damage_ifc();
  const int dealt = d ? d->apply_damage(hero, damage, reacting ? DAMAGE_MELEE : DAMAGE_BLAST, hero->get_abs_position(),
                                        dir, 0, pstring(), ZEROVEC)
                      : 0;
  if (dealt <= 0)
    return false;
  if (get_owner()->need_hit_info())
    get_owner()->set_hit_info(e, damage, DAMAGE_BLAST, 0x80);
  play_hero_sound(e, "IMPACT");
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(swing_style_move, dealt);
  if (tarnok::random() < swing_slow_motion_chance)
    g_matrix_emulator.enter_the_matrix(1.25f, 0.075f);
  return true;
}

void tarnok_swing_attack_ai_action::going_out_of_service()
{
  if (entity* hero = get_my_entity())
  {
    // The swing animation in slot 2 is only flagged, while the kick's own slot is killed outright.
    if (entity_anim_tree* swing = hero->get_anim_tree(swing_slot); swing && !swing->is_finished())
      swing->set_flag(static_cast<anim_flags_t>(swing_release_flag));
    hero->kill_anim(swing_attack_slot);
  }
  if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
    l->set_action_holds_controls(false);
  hit_list.clear();
  hero_goal = nullptr;
  ai_action::going_out_of_service();
}
