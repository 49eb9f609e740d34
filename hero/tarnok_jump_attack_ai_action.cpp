/*
 * Carries out a leaping punch or kick, either steered at a chosen target or striking whatever foe
 * comes within reach. setup stores the request, going_into_service takes the body away from
 * physics and freezes the clip, frame_advance flies, looks for a victim and lands at most one
 * blow, and going_out_of_service gives the body back. The target handle tells the two kinds apart
 * throughout: zero means untargeted, while a handle that no longer resolves ends the flight. A
 * targeted flight is over once travelled reaches distance, so a hit ends it by setting the two
 * equal.
 */
#include "hero/tarnok_jump_attack_ai_action.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cfloat>

namespace
{
using loco = ai_locomotion_tarnok;

constexpr int jump_attack_slot = 7;
constexpr unsigned int jump_attack_flags = 0x201;
constexpr float jump_min_reach = 2.0f;
constexpr int jump_nearby_search = 0x50010;
// The combo damage move types of a jump punch and a jump kick.
constexpr int jump_punch_move = 12;
constexpr int jump_kick_move = 13;
constexpr unsigned int jump_hit_flag = 0x200000;
constexpr unsigned int jump_punch_hit_flag = 0x20;
constexpr unsigned int jump_kick_hit_flag = 0x80;
constexpr unsigned int jump_hit_reaction_flags = ai_interface::flag_prone_front | ai_interface::flag_prone_back;
constexpr unsigned int jump_punch_style_move = 47;
constexpr unsigned int jump_kick_style_move = 46;
constexpr float jump_slow_motion_chance = 0.25f;
constexpr float jump_rebound_force = 20.0f;
// The web dome's slot: no rebound while it plays.
constexpr int jump_dome_slot = 10;
const vector3d jump_up_axis{0.0f, 1.0f, 0.0f};

// The reach is the other body's radius with a floor of 2, so small targets can still be hit:
// radius 0.5 gives 2, radius 3 gives 3.
float jump_reach_of(const entity& e) { return std::max(e.get_radius(), jump_min_reach); }

} // namespace

// Has to run before going_into_service, which resolves the handle and adds the overshoot to the
// flight.
void tarnok_jump_attack_ai_action::setup(bool punch_in, entity* target_in, float turn_rate_in, float overshoot_in)
{
  punch = punch_in;
  target = script_handles::of(target_in);
  turn_rate = std::max(turn_rate_in, 0.0f);
  overshoot = std::max(overshoot_in, 1.0f);
}

// Looks the handle up afresh on each call. Null means either that there was no target or that it
// is gone; the handle itself tells which.
entity* tarnok_jump_attack_ai_action::get_target() const
{
  return target ? script_handles::find_as<entity>(target) : nullptr;
}

void tarnok_jump_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  hero_goal = hero_goal_of(*this);
  hero_loco = hero_locomotion_of(*this);
  entity* hero = get_my_entity();
  entity* t = get_target();
  // A target lost before the start turns the attack into an untargeted one, because later code
  // tests the handle.
  if (!t)
    target = 0;
  travelled = 0.0f;
  distance = 1.0f;
  if (hero && t)
  {
    direction = t->get_abs_position() - hero->get_abs_position();
    distance = direction.length();
    direction = normalized(direction);
    // fly places the hero directly, so gravity and physics must not move him as well.
    // going_out_of_service switches both on again.
    if (physical_interface* p = hero->physical_ifc())
      p->set_flag(physical_interface::GRAVITY | physical_interface::ENABLED, false);
    if (hero_loco)
      hero_loco->set_action_holds_controls(true);
    get_ai_interface()->set_attack_target(t);
  }
  hit = false;
  // The length is fixed here and not measured again as the target moves: a gap of 12 with an
  // overshoot of 5 makes a flight of 17.
  distance += overshoot;
  ai_interface* brain = get_ai_interface();
  const char* anim = punch ? "JUMP_PUNCH" : "JUMP_KICK";
  const bool playing =
      brain && brain->play_animation(anim, jump_attack_slot, jump_attack_flags, nullptr, false, &anim_damage);
  // With no clip there is no damage figure, and strike then works out an amount of 0.
  if (!playing)
    anim_damage = 0;
  if (playing && t)
    if (entity_anim_tree* tree = hero->get_anim_tree(jump_attack_slot))
    {
      // A time scale of 0 keeps the clip from running by itself; pose_by_progress sets its time
      // from the distance flown.
      tree->set_timescale_factor(0.0f);
      tree->set_time(0.0f);
      tree->frame_advance(0.0f, false);
    }
  play_hero_sound(hero, "ATTACK");
}

float tarnok_jump_attack_ai_action::fly(entity& hero, entity& t, float dt)
{
  // The last step is cut to what remains: at 40 units a second and a dt of 0.05 a step is 2, or
  // 1.5 when 1.5 is left.
  const float step = std::min(flight_speed * dt, distance - travelled);
  const vector3d at = hero.get_abs_position();
  // The pull is added to the old unit direction before normalising, so the path bends gradually. A
  // turn rate of 10 and a dt of 0.02 weigh the pull at 0.2 against 1.
  direction += normalized(t.get_abs_position() - at) * (turn_rate * dt);
  if (direction.length2() > 1e-20f)
    direction = normalized(direction);
  const vector3d move = direction * step;
  entity_set_abs_position(&hero, at + move);
  hero.set_frame_delta_trans(move, dt);
  travelled += step;
  pose_by_progress(hero);
  return (t.get_abs_position() - hero.get_abs_position()).length2();
}

void tarnok_jump_attack_ai_action::pose_by_progress(entity& hero) const
{
  entity_anim_tree* tree = hero.get_anim_tree(jump_attack_slot);
  if (!tree || tree->is_finished())
    return;
  const float length = tree->get_control_a().end;
  // Distance less overshoot is the gap at the start, so the clip runs its length in two thirds of
  // the approach. For a gap of 12 it is half done after 4 units, and beyond 8 it is held at 99
  // percent.
  float time = length * (1.5f * travelled / (distance - overshoot));
  if (time > length)
    time = 0.99f * length;
  tree->set_time(time);
  tree->frame_advance(0.0f, false);
}

// Besides returning the victim this turns direction toward it, which strike passes on as the
// direction of the blow. With no victim d2 comes back as FLT_MAX and reach is unchanged.
entity* tarnok_jump_attack_ai_action::find_victim(entity& hero, float& d2, float& reach)
{
  const ai_interface* hero_brain = get_ai_interface();
  const vector3d at = hero.get_abs_position();
  entity* best = nullptr;
  float best_d2 = FLT_MAX;
  const auto consider = [&](entity& e) {
    const vector3d to = e.get_abs_position() - at;
    const float e_d2 = to.length2();
    // Distance is tested first, so the line check is spent only on candidates nearer than the best
    // so far.
    if (e_d2 >= best_d2 || !hero_line_reaches(hero, e))
      return;
    best = &e;
    best_d2 = e_d2;
    // A victim at practically the same spot gives no usable direction, so the hero's facing stands
    // in.
    direction = e_d2 < 1e-6f ? hero.get_abs_po().get_facing() : normalized(to);
    reach = jump_reach_of(e);
  };
  for (ai_interface* brain : ai_interface::get_all())
  {
    entity* e = brain->get_my_entity();
    if (e && e != &hero && hero_brain->is_enemy(brain) && damageable_and_alive(*e) && e->is_visible())
      consider(*e);
  }
  if (!best)
  {
    hero.find_entities(jump_nearby_search, at, jump_min_reach, hero.get_primary_region(), true);
    // The search result sits behind a shared static pointer, so the loop walks its own copy.
    const std::vector<entity*> found = *entity::found_entities;
    for (entity* e : found)
    {
      const ai_interface* brain = e->ai_ifc();
      if (e != &hero && (!brain || hero_brain->is_enemy(brain)) && damageable_and_alive(*e) && e->is_visible())
        consider(*e);
    }
  }
  d2 = best_d2;
  return best;
}

bool tarnok_jump_attack_ai_action::frame_advance(float dt)
{
  entity* hero = get_my_entity();
  ai_interface* brain = get_ai_interface();
  // These conditions also make finished return true, so the action ends without a move or a blow.
  if (!hero || !brain || brain->get_disable_count() > 0)
    return finished();
  entity* t = get_target();
  entity* victim = nullptr;
  float d2 = FLT_MAX;
  float reach = jump_min_reach;
  if (t)
  {
    d2 = fly(*hero, *t, dt);
    reach = jump_reach_of(*t);
    victim = t;
  }
  else if (!target && !hit)
    victim = find_victim(*hero, d2, reach);
  const physical_interface* p = hero->physical_ifc();
  // Touching the target counts as a hit even when the two centres are farther apart than the
  // reach.
  const bool bumped = t && p && p->is_flagged(loco::contact_bits) && p->get_last_collided_entity() == t;
  if (victim && !hit && (d2 <= reach * reach || bumped))
    strike(*hero, *victim);
  return finished();
}

void tarnok_jump_attack_ai_action::strike(entity& hero, entity& victim)
{
  // Set before the early returns, so a victim that cannot be damaged still uses up the attack.
  hit = true;
  travelled = distance;
  damage_interface* d = victim.damage_ifc();
  if (!d)
    return;
  combo_move no_move;
  const float mod = get_owner()->calculate_combo_damage_mod(
      static_cast<eComboMoveType>(punch ? jump_punch_move : jump_kick_move), &no_move, &victim);
  // Adding 0.5 before the cut rounds to the nearest whole number: 15 at a factor of 1.25 is 18.75
  // and deals 19.
  const int amount = static_cast<int>(static_cast<float>(anim_damage) * mod + 0.5f);
  const ai_interface* victim_brain = victim.ai_ifc();
  const bool targeted = target != 0;
  const bool knock_away = targeted && !punch && !(victim_brain && victim_brain->get_flag(jump_hit_reaction_flags));
  const unsigned int limb = punch ? jump_punch_hit_flag : jump_kick_hit_flag;
  const int dealt = d->apply_damage(&hero, amount, knock_away ? DAMAGE_BLAST : DAMAGE_MELEE, hero.get_abs_position(),
                                    direction, static_cast<int>(jump_hit_flag | limb), pstring(), ZEROVEC);
  if (dealt <= 0)
    return;
  ai_event_line("hero jump %s hits %s for %d", punch ? "punch" : "kick", victim.get_name().c_str(), dealt);
  play_hero_sound(&victim, "IMPACT");
  if (get_owner()->need_hit_info())
    get_owner()->set_hit_info(&victim, dealt, punch || !targeted ? DAMAGE_MELEE : DAMAGE_BLAST,
                              punch ? 0x40u : 0x80u);
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(punch ? jump_punch_style_move : jump_kick_style_move, dealt);
  if (targeted && !punch && tarnok::random() < jump_slow_motion_chance)
    g_matrix_emulator.enter_the_matrix(1.25f, 0.075f);
}

// A targeted flight goes by distance because its clip is frozen; an untargeted one goes by the
// clip.
bool tarnok_jump_attack_ai_action::finished() const
{
  const ai_interface* brain = get_ai_interface();
  const entity* hero = get_my_entity();
  if (!brain || !hero || brain->get_disable_count() > 0)
    return true;
  // A target that has left the world ends the flight.
  if (target ? travelled >= distance || !get_target() : hero->anim_finished(jump_attack_slot))
    return true;
  const ai_locomotion_tarnok* l = hero_locomotion_of(*this);
  return !l || !(l->jumping() || l->falling());
}

void tarnok_jump_attack_ai_action::going_out_of_service()
{
  entity* hero = get_my_entity();
  if (hero)
    hero->kill_anim(jump_attack_slot);
  // The handle is tested, not the entity, so the hero gets his physics and controls back even if
  // the target has vanished.
  if (target && hero)
  {
    entity* t = get_target();
    ai_interface* brain = get_ai_interface();
    // Cleared only if it is still the target set at the start, so a newer choice survives.
    if (brain && t && brain->get_attack_target() == t)
      brain->set_attack_target(nullptr);
    if (physical_interface* p = hero->physical_ifc())
    {
      p->set_flag(physical_interface::GRAVITY | physical_interface::ENABLED, true);
      // Motion is cleared before rebound adds its impulse; the other way round the push would be
      // lost.
      zero_motion(hero);
      if (hero_goal && hero_goal->jump_attack_timer > 0.0f)
      {
        if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
        {
          l->set_desired_mode(loco::LOCO_MODE_FALLING, true);
          // The request for falling is checked, not assumed: jump_attack_landing, which slows the
          // landing clip, is set only for a hero in the air or accepted into an air mode.
          const bool airborne_asked = l->desired_mode == loco::LOCO_MODE_FALLING ||
                                      l->desired_mode == loco::LOCO_MODE_JUMPING;
          if (l->jumping() || l->falling() ||
              ((l->mode == loco::LOCO_MODE_NONE || l->desired_mode_forced) && airborne_asked))
            l->jump_attack_landing = true;
        }
        hero_goal->jump_attack_timer = 0.0f;
      }
      else
        rebound(*hero, t);
    }
    hero->cancel_animated_movement(ZEROVEC, 0.0f);
    if (ai_locomotion_tarnok* l = hero_locomotion_of(*this))
      l->set_action_holds_controls(false);
  }
  target = 0;
  hero_goal = nullptr;
  hero_loco = nullptr;
  ai_action::going_out_of_service();
}

void tarnok_jump_attack_ai_action::rebound(entity& hero, const entity* t)
{
  if (hit && t && hero.anim_finished(jump_dome_slot))
  {
    const vector3d away = normalized(hero.get_abs_position() - t->get_abs_position());
    // Three parts up to one part away: for a level away vector the force of 20 splits into about
    // 19 up and 6.3 outward.
    const vector3d b = normalized(away * 0.25f + jump_up_axis * 0.75f) * jump_rebound_force;
    hero.physical_ifc()->apply_force_increment(b, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  }
  // The timer is reset whether or not a push was given.
  if (hero_goal)
    hero_goal->reset_jump_attack_time();
}
