/*
 * Builds a boss fight on top of the commando goal. frame_advance refreshes the target, carries out
 * a requested evasion, picks a state from distance and sight when no action is running, and then
 * lets the commando goal advance; use_weapons acts on that state. Hits come in through the damage
 * callback, which either asks for an evasion or adds to melee_damage_taken. Both raise the vote,
 * and enough damage leads to a flashbang and a spell of hiding with boldness at 0.
 */
#include "enemies/thugs/bossthug_combat_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/anim_ai_action.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int move_slot = 9;
constexpr int weapon_move_slot = 7;
// Marks the boss thug as busy with a throw for the rest of the world.
constexpr uint32_t throwing_entity_flag = 0x2000;
constexpr uint32_t reaction_flags = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;
constexpr uint32_t skip_reaction_flags = ai_interface::flags2_no_wound | ai_interface::flags2_dodging;
constexpr float special_height = 2.0f;
// The angles are in radians: 22.5 degrees here, then 20, 30 and 40.
constexpr float special_angle = 0.3926991f;
constexpr float turn_angle = 0.3490658f;
constexpr float punch_angle = 0.5235988f;
constexpr float aimed_angle = 0.6981317f;
constexpr float roll_chance = 0.75f;
constexpr float roll_length = 3.0f;
constexpr int roll_line_flags = 0x2003;
constexpr float grenade_margin = 20.0f;
constexpr float taunt_spread = 2.0f;
constexpr float terrified_height = 8.0f;

constexpr tuning_key<bossthug_combat_ai_goal> bossthug_keys[] = {
    real_key<bossthug_combat_ai_goal>("melee_threshhold", "MELEE_THRESHHOLD", &bossthug_combat_ai_goal::melee_threshhold),
    real_key<bossthug_combat_ai_goal>("hide_time", "HIDE_TIME", &bossthug_combat_ai_goal::hide_time),
    real_key<bossthug_combat_ai_goal>("hide_time_var", "HIDE_TIME_VAR", &bossthug_combat_ai_goal::hide_time_var),
    real_key<bossthug_combat_ai_goal>("berserk_chance", "BERSERK_CHANCE", &bossthug_combat_ai_goal::berserk_chance),
    real_key<bossthug_combat_ai_goal>("melee_dodge_chance", "MELEE_DODGE_CHANCE",
                                      &bossthug_combat_ai_goal::melee_dodge_chance),
    real_key<bossthug_combat_ai_goal>("explosive_dodge_chance", "EXPLOSIVE_DODGE_CHANCE",
                                      &bossthug_combat_ai_goal::explosive_dodge_chance),
};

void say_line(ai_interface& ai, const char* line) { ai.get_voice_box().say(pstring(line), 1.0f, 1.0f); }
} // namespace

bossthug_combat_ai_goal::bossthug_combat_ai_goal(ai_interface* owner_in)
    : commando_ai_goal(owner_in), relation(get_my_entity())
{
  type_name = pstring("BOSSTHUG_COMBAT");
  // Set after the commando constructor has run, so these replace its preferences. The punch and
  // the flashbang do not depend on them, as this class starts them itself.
  gun_pref = 1.0f;
  melee_pref = 0.0f;
  grenade_pref = 0.0f;
  rocket_pref = 0.0f;
  taunt_timer = enemy_random::spread(taunt_time, taunt_spread);
  // The callback gets this raw pointer back as its user data, so the link must not outlive the
  // goal. A copy is built through this constructor and so hooks up its own.
  damage_link.add(get_my_entity(), bossthug_combat_damage_callback, this);
}

std::span<const tuning_key<bossthug_combat_ai_goal>> bossthug_combat_ai_goal::tuning() { return bossthug_keys; }

ai_goal* bossthug_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new bossthug_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Covers the table's numbers only; damage taken, timers and state start fresh in the copy.
void bossthug_combat_ai_goal::copy_data(const bossthug_combat_ai_goal& from) { copy_tuning(tuning(), *this, from); }

void bossthug_combat_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    commando_ai_goal::handle_chunk(f, keyword);
}

bool bossthug_combat_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value) || commando_ai_goal::set_num(name, value);
}

bool bossthug_combat_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value) || commando_ai_goal::get_num(name, value);
}

void bossthug_combat_ai_goal::critical_processing(float dt)
{
  // calculate_priority calls this, so the taunt timer also runs down while another goal is in
  // service.
  count_down(taunt_timer, dt);
  commando_ai_goal::critical_processing(dt);
}

float bossthug_combat_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const bool threat = owner->get_current_threat().get_entity() != nullptr;
  // Either trigger lifts the vote to evade_priority until frame_advance has dealt with it:
  // do_evade clears the request and start_flashbang the damage.
  if (threat && get_my_entity()->is_alive() && (melee_damage_taken >= melee_threshhold || evade_request))
    priority = evade_priority;
  else
    priority = threat ? 1.0f : 0.0f;
  return priority;
}

void bossthug_combat_ai_goal::going_into_service()
{
  state = WEAPONS;
  listening = true;
  commando_ai_goal::going_into_service();
}

void bossthug_combat_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  listening = false;
  commando_ai_goal::going_out_of_service();
}

void bossthug_combat_ai_goal::apply_melee_damage(unsigned int amount)
{
  // Once the total has raised the vote, further hits are not added. With a threshold of 20, two
  // hits of 12 make 24, and the count stays there until the flashbang sets it to 0.
  if (priority != evade_priority)
    melee_damage_taken += static_cast<float>(amount);
}

bool bossthug_combat_ai_goal::is_listening() const
{
  if (!listening)
    return false;
  return in_service || in_hit_reaction(*owner);
}

void bossthug_combat_ai_goal::evade()
{
  // The evasion itself waits for the next frame_advance, because this can be called from the
  // damage callback or in the middle of a frame.
  owner->flags2 |= skip_reaction_flags;
  evade_request = true;
}

bool bossthug_combat_ai_goal::target_seen()
{
  return relation.target && owner->get_eyes().check_ent(relation.target, 0.0f);
}

float bossthug_combat_ai_goal::target_angle()
{
  // No target gives 0, which passes each "small enough" test, so a small angle does not prove that
  // there is a target. A large one does.
  return relation.target ? std::fabs(relation.xz_rotation_to_target(false)) : 0.0f;
}

float bossthug_combat_ai_goal::frame_advance(float dt)
{
  entity* me = get_my_entity();
  // Refreshed before anything else, since the evasion, the taunt and the range checks below all
  // measure against this target.
  relation.target = owner->get_current_threat().get_entity();
  relation.valid = 0;
  count_down(hide_timer, dt);
  if (evade_request)
    do_evade();
  // Undoes what an evasion or a flashbang throw switched off, once its action has ended. A roll
  // begun just above counts as an action, so listening stays off for it.
  if (!has_actions())
  {
    listening = true;
    me->set_flag(throwing_entity_flag, false);
    owner->set_flag(reaction_flags, true);
  }
  if (taunt_timer <= 0.0f && relation.target && relation.target->is_hero() && !owner->get_voice_box().is_speaking())
    possibly_taunt_kivora(relation.target);
  // Hiding is left out because it lasts by its timer and not by its actions; deciding anew would
  // end it at once.
  if (!has_actions() && state != HIDING_MOVE)
    state = DECIDING;
  if (state == HIDING_MOVE && hide_timer <= 0.0f)
  {
    // Hiding is over, so the values that start_flashbang replaced come back.
    boldness = kept_boldness();
    hiding_time = kept_hiding_time();
    state = WEAPONS;
  }
  check_grenade_evasion(dt);
  if (melee_damage_taken >= melee_threshhold)
  {
    state = HIDING_MOVE;
    // The state changes at once but the throw waits for the running action to end. The total stays
    // over the threshold meanwhile, so this branch is taken again on each frame until the throw.
    if (!has_actions() && hide_timer <= 0.0f)
      start_flashbang(dt);
  }
  else if (state == DECIDING)
    decide_move();
  return commando_ai_goal::frame_advance(dt);
}

void bossthug_combat_ai_goal::start_flashbang(float)
{
  // Must be cleared here, or the next frame would take the flashbang branch again and the vote
  // would stay raised.
  melee_damage_taken = 0.0f;
  throw_flashbang();
  // A second flashbang while boldness is still 0 must not overwrite the saved values with the
  // hiding ones.
  if (boldness != 0.0f)
  {
    saved_boldness = boldness;
    saved_hiding_time = hiding_time;
    nerve_saved = true;
  }
  boldness = 0.0f;
  boldness_timer = 0.0f;
  hide_timer = hide_time;
  hiding_time = enemy_random::spread(hide_time, hide_time_var);
}

void bossthug_combat_ai_goal::decide_move()
{
  // The fallback for an unseen target and for the middle distance. With a punch range of 3 and a
  // special range of 10, a target at 6 leaves WEAPONS, one at 12 gives FAR and one at 2 gives
  // CLOSE.
  state = WEAPONS;
  if (target_seen())
  {
    const float dist = relation.distance_to_target(false);
    if (dist > special_range)
      state = FAR;
    else if (dist < punch_range)
      state = CLOSE;
  }
  owner->set_attack_target(owner->get_current_threat().get_entity());
}

void bossthug_combat_ai_goal::reset_attack_timers()
{
  attack_timer = enemy_random::spread(reload_time, reload_time_var);
  arm_reload_timer[RIGHT] = draw_arm_reload(RIGHT);
  arm_reload_timer[LEFT] = draw_arm_reload(LEFT);
}

void bossthug_combat_ai_goal::use_weapons(float dt, float angle, float dist)
{
  switch (state)
  {
  case FAR:
  {
    const entity* threat = owner->get_current_threat().get_entity();
    // The far move needs a target in sight, within 2 units of height and within 22.5 degrees of
    // straight ahead.
    if (!has_actions() && attack_timer <= 0.0f && threat &&
        std::fabs(threat->get_abs_position().y - get_my_entity()->get_abs_position().y) <= special_height &&
        target_angle() <= special_angle && target_seen())
    {
      vorrindash();
      reset_attack_timers();
    }
    break;
  }
  case CLOSE:
    // Turning starts above 20 degrees while attacks are allowed below 30, so between the two the
    // boss can strike while still turning.
    if (relation.target && target_angle() > turn_angle)
      owner->face_point(relation.target->get_abs_position(), 1.0f);
    if (!has_actions() && target_angle() < punch_angle && attack_timer <= 0.0f)
    {
      // With a berserk_chance of 0.3, a draw of 0.5 punches and a draw of 0.2 goes berserk.
      if (enemy_random::unit() > berserk_chance)
        bossthug_punch();
      else
        bossthug_berserk();
      reset_attack_timers();
    }
    break;
  case HIDING_MOVE:
    if (owner->reached_dest() && !has_actions() && target_seen())
    {
      // Arriving with the target in view ends the hiding early: a timer of 0 makes the next
      // frame_advance restore the kept values and leave this state.
      hide_timer = 0.0f;
      combat_mode = FIGHTING;
      boldness = kept_boldness();
    }
    // Restarted on each hiding frame, so a fresh interval has to pass before the first attack
    // afterwards.
    reset_attack_timers();
    break;
  default:
    if (target_seen())
      commando_ai_goal::use_weapons(dt, angle, dist);
    break;
  }
}

void bossthug_combat_ai_goal::do_evade()
{
  owner->flags2 |= skip_reaction_flags;
  evade_request = false;
  // Movement stops first, then the boss turns to the target, if there is one, and goes deaf to new
  // triggers until the evasive action has ended.
  owner->stop_movement(false);
  if (relation.target)
    owner->face_point(relation.target->get_abs_position(), 3.0f);
  listening = false;
  const entity* me = get_my_entity();
  evade_line.start = me->get_abs_position();
  // Probes 3 units along the character's x axis. Something in the way selects side 1, the left
  // roll; a clear line selects the right one.
  evade_line.end = evade_line.start + me->get_abs_po().get_x_facing() * roll_length;
  // A draw of 0.6 rolls, while 0.9 falls back shooting instead.
  if (enemy_random::unit() <= roll_chance)
    bossthug_roll(evade_line.check_collision(roll_line_flags, false) ? 1 : 0);
  else
    bossthug_fallback_shoot();
}

void bossthug_combat_ai_goal::bossthug_roll(int side)
{
  anim_ai_action* roll = anim_ai_action::acquire(this);
  roll->setup(stringx(side == 0 ? "ROLL_R" : "ROLL_L"), move_slot, stringx("ATTACK"), false, false, false, true, false,
              1.0f);
  roll->stay_in_world = true;
  add_action(roll);
}

void bossthug_combat_ai_goal::bossthug_punch()
{
  attack_ai_action* punch = attack_ai_action::acquire(this);
  punch->setup(stringx("PUNCH"), weapon_move_slot, stringx("ATTACK"), false, false, true, true, false, 1.0f);
  punch->damage_type = DAMAGE_MELEE;
  punch->reach = 0.0f;
  punch->damage_mod = 1.0f;
  add_action(punch);
  // Remembered so that a later taunt can match the move that hit the hero.
  last_move = PUNCH_MOVE;
}

// Shared by the flashbang and the pistol moves. The action is filled in completely before
// add_action hands it over.
void bossthug_combat_ai_goal::use_item(const char* item_id, const char* anim, bool aimed)
{
  use_weapon_and_animation_ai_action* a = use_weapon_and_animation_ai_action::acquire(this);
  a->weapon = get_my_entity()->find_item_by_id(stringx(item_id));
  a->anim_name = stringx(anim);
  a->anim_slot = weapon_move_slot;
  a->wound_flag = false;
  a->knockdown_flag = false;
  a->aim_at_threat = aimed;
  a->inaccuracy = 1.0f;
  add_action(a);
}

void bossthug_combat_ai_goal::throw_flashbang()
{
  entity* me = get_my_entity();
  use_item("r_flashbang", "THROW_GRENADE", false);
  // The mark and the disabled reactions last as long as the throw: frame_advance reverses both
  // when no action is left.
  me->set_flag(throwing_entity_flag, true);
  owner->set_flag(reaction_flags, false);
  start_level_hook(stringx("bossthug_throw_flashbang(entity)"), {hook_entity(me)});
  last_move = FLASHBANG_MOVE;
}

void bossthug_combat_ai_goal::use_pistol(const char* anim, bool aimed)
{
  use_item("r_m9tactical", anim, aimed);
  last_move = PISTOL_MOVE;
}

// The shot is made in any case, but it is aimed only when the target is within 40 degrees.
void bossthug_combat_ai_goal::bossthug_fallback_shoot() { use_pistol("FALL_BACK_SHOOT", target_angle() <= aimed_angle); }

void bossthug_combat_ai_goal::pistol_move(const char* anim)
{
  // Beyond 20 degrees this only turns the boss and starts no action; the caller restarts the
  // attack timers either way. An angle above 0 also proves that relation.target is set, so it can
  // be used without a test.
  if (target_angle() > turn_angle)
  {
    owner->face_point(relation.target->get_abs_position(), 0.5f);
    return;
  }
  use_pistol(anim, true);
}

void bossthug_combat_ai_goal::bossthug_berserk() { pistol_move("BERSERK"); }

void bossthug_combat_ai_goal::vorrindash() { pistol_move("CAP_YO_ASS"); }

void bossthug_combat_ai_goal::possibly_taunt_kivora(entity* hero)
{
  entity* me = get_my_entity();
  if (!hero)
    return;
  const damage_interface* d = hero->damage_ifc();
  // The hero was hit in the last frame, so the line fits the last move. If its random draw fails,
  // the chain runs on to the general taunt: after a punch that is half of the time.
  if (d && d->is_flagged(damage_interface::HIT_LAST_FRAME))
  {
    if (last_move == PUNCH_MOVE && enemy_random::chance(0.5f))
      say_line(*owner, "gun_empty");
    else if (last_move == PISTOL_MOVE && enemy_random::chance(0.4f))
      say_line(*owner, "gun_shoot");
    else if (last_move == FLASHBANG_MOVE)
      say_line(*owner, "flashbang");
    else
      owner->get_voice_box().say(VOICE_TAUNT, 1.0f, 1.0f, -1.0f);
    taunt_timer = enemy_random::spread(taunt_time, taunt_spread);
  }
  else if (std::fabs(hero->get_abs_position().y - me->get_abs_position().y) >= terrified_height)
  {
    say_line(*owner, "terrified");
    taunt_timer = enemy_random::spread(taunt_time, taunt_spread);
  }
  else if (last_move == FLASHBANG_MOVE)
    say_line(*owner, "flashbang");
}

void bossthug_combat_ai_goal::check_grenade_evasion(float)
{
  scan_approaching_grenades(
      get_my_entity()->get_abs_position(), grenade_margin, [this] { return is_listening(); },
      [this](grenade&) {
        // Each grenade reported gets its own draw. evade only files a request, and do_evade has
        // already had its turn this frame, so the move begins on the next one.
        if (enemy_random::chance(explosive_dodge_chance))
          evade();
      });
}

void bossthug_combat_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<bossthug_combat_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  ai_interface* ai = me ? me->ai_ifc() : nullptr;
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!ai || !d)
    return;
  // A copy, taken for reading; a change to the hit has to go through edit_last_hit, as below.
  const damage_info hit = d->get_last_hit();
  if (!goal->is_listening())
  {
    const physical_interface* phys = me->physical_ifc();
    const bool down = ai->is_prone() || (ai->flags2 & ai_interface::flags2_exploding);
    // A goal that is not listening still handles the hit if the character is wounded, or if it is
    // prone or exploding while effectively standing on something.
    if (!(ai->flags2 & ai_interface::flags2_wounded) && !(down && phys && phys->is_effectively_standing()))
      return;
  }
  // Hits during a running action, or on the way to a destination without jockeying, neither
  // trigger a dodge nor add to the damage count.
  if (!me->is_alive() || !(ai->reached_dest() || ai->is_jockeying()) || goal->has_actions())
    return;
  float dodge_chance = 0.0f;
  if (hit.type == DAMAGE_MELEE)
    dodge_chance = goal->melee_dodge_chance;
  else if (hit.type == DAMAGE_BLAST)
    dodge_chance = goal->explosive_dodge_chance;
  else
    return;
  if (enemy_random::chance_at_most(dodge_chance))
  {
    // A dodged hit is reduced to 0 for whatever reads it after this callback, and it adds nothing
    // to the damage count.
    d->edit_last_hit().amount = 0;
    goal->evade();
  }
  else
    goal->apply_melee_damage(static_cast<unsigned int>(std::max(0, hit.amount)));
}
