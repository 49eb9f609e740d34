/*
 * Moves an armed thug according to its combat mode, and holds the tuning table of the goal.
 * update_movement runs one handler per call, and the handlers change combat_mode themselves, so a
 * new mode takes over movement on a later call. Fighting is the hub: it leads to sniping, hiding,
 * hunting or flushing, and these lead back to it, flushing by way of hunting. A handler that
 * starts a journey sets the mode with it, and reached_dest later tells it that the journey is
 * over. The handlers restart sniper_chance_timer and boldness_timer but do not count them down.
 */
#include "ai/ai_interface.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "entity/entity.h"
#include "entity/item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using armed = commando_ai_goal;

// One table serves copying, chunk reading and the named get and set, so a tunable missing here is
// lost on a copied goal. The unset keys share their field with a switch key and turn it off.
constexpr tuning_key<armed> commando_keys[] = {
    whole_key<armed>("clips", "NUM_CLIPS", &armed::num_clips),
    real_key<armed>("aim_speed", "AIM_SPEED", &armed::aim_speed),
    real_key<armed>("boldness", "BOLDNESS", &armed::boldness),
    real_key<armed>("accuracy", "ACCURACY", &armed::accuracy),
    real_key<armed>("gun_pref", "GUN_PREF", &armed::gun_pref),
    real_key<armed>("melee_pref", "MELEE_PREF", &armed::melee_pref),
    real_key<armed>("grenade_pref", "GRENADE_PREF", &armed::grenade_pref),
    real_key<armed>("rocket_pref", "ROCKET_PREF", &armed::rocket_pref),
    real_key<armed>("l_arm_reload_time", "L_ARM_RELOAD_TIME", &armed::l_arm_reload_time),
    real_key<armed>("l_arm_reload_time_var", "L_ARM_RELOAD_TIME_VAR", &armed::l_arm_reload_time_var),
    real_key<armed>("r_arm_reload_time", "R_ARM_RELOAD_TIME", &armed::r_arm_reload_time),
    real_key<armed>("r_arm_reload_time_var", "R_ARM_RELOAD_TIME_VAR", &armed::r_arm_reload_time_var),
    real_key<armed>("boldness_time", "BOLDNESS_TIME", &armed::boldness_time),
    real_key<armed>("boldness_time_var", "BOLDNESS_TIME_VAR", &armed::boldness_time_var),
    real_key<armed>("flush_chance", "FLUSH_CHANCE", &armed::flush_chance),
    real_key<armed>("hiding_time", "HIDING_TIME", &armed::hiding_time),
    real_key<armed>("hiding_time_var", "HIDING_TIME_VAR", &armed::hiding_time_var),
    real_key<armed>("flush_time", "FLUSH_TIME", &armed::flush_time),
    real_key<armed>("flush_time_var", "FLUSH_TIME_VAR", &armed::flush_time_var),
    real_key<armed>("weapon_hold_time", "WEAPON_HOLD_TIME", &armed::weapon_hold_time),
    real_key<armed>("weapon_hold_time_var", "WEAPON_HOLD_TIME_VAR", &armed::weapon_hold_time_var),
    flag_key<armed>("friendly_fire", "FRIENDLY_FIRE", &armed::friendly_fire),
    real_key<armed>("low_ammo_percent", "LOW_AMMO_PERCENT", &armed::low_ammo_percent),
    whole_key<armed>("auto_pistol_rounds", "AUTO_PISTOL_ROUNDS", &armed::auto_pistol_rounds),
    whole_key<armed>("auto_pistol_rounds_var", "AUTO_PISTOL_ROUNDS_VAR", &armed::auto_pistol_rounds_var),
    whole_key<armed>("pistol_rounds", "PISTOL_ROUNDS", &armed::pistol_rounds),
    whole_key<armed>("pistol_rounds_var", "PISTOL_ROUNDS_VAR", &armed::pistol_rounds_var),
    whole_key<armed>("auto_rifle_rounds", "AUTO_RIFLE_ROUNDS", &armed::auto_rifle_rounds),
    whole_key<armed>("auto_rifle_rounds_var", "AUTO_RIFLE_ROUNDS_VAR", &armed::auto_rifle_rounds_var),
    whole_key<armed>("rifle_rounds", "RIFLE_ROUNDS", &armed::rifle_rounds),
    whole_key<armed>("rifle_rounds_var", "RIFLE_ROUNDS_VAR", &armed::rifle_rounds_var),
    whole_key<armed>("auto_shotgun_rounds", "AUTO_SHOTGUN_ROUNDS", &armed::auto_shotgun_rounds),
    whole_key<armed>("auto_shotgun_rounds_var", "AUTO_SHOTGUN_ROUNDS_VAR", &armed::auto_shotgun_rounds_var),
    whole_key<armed>("shotgun_rounds", "SHOTGUN_ROUNDS", &armed::shotgun_rounds),
    whole_key<armed>("shotgun_rounds_var", "SHOTGUN_ROUNDS_VAR", &armed::shotgun_rounds_var),
    flag_key<armed>("close_melee_only", "CLOSE_MELEE_ONLY", &armed::close_melee_only),
    switch_key<armed>("commander", "COMMANDER", &armed::commander),
    unset_key<armed>("non_commander", &armed::commander),
    switch_key<armed>("hunter", "HUNTER", &armed::hunter),
    unset_key<armed>("non_hunter", &armed::hunter),
    real_key<armed>("sniper_chance", "SNIPER_CHANCE", &armed::sniper_chance),
    real_key<armed>("sniper_chance_time", "SNIPER_CHANCE_TIME", &armed::sniper_chance_time),
    real_key<armed>("sniper_chance_time_var", "SNIPER_CHANCE_TIME_VAR", &armed::sniper_chance_time_var),
    real_key<armed>("sniper_bored_time", "SNIPER_BORED_TIME", &armed::sniper_bored_time),
    real_key<armed>("sniper_bored_time_var", "SNIPER_BORED_TIME_VAR", &armed::sniper_bored_time_var),
    real_key<armed>("sniper_bored_chance", "SNIPER_BORED_CHANCE", &armed::sniper_bored_chance),
};

constexpr float shuffle_step = 4.0f;
constexpr float keep_margin = 2.0f;
constexpr float arrival = 2.0f;
constexpr float snipe_too_close = 3.0f;
// About 30 degrees, in radians.
constexpr float ahead_angle = 0.5235988f;

// The sweet spot of the hand's weapon; 0 for an empty hand.
float hand_sweet_spot(const commando_ai_goal::commando_weapon& w)
{
  const handheld_item* i = w.get_item();
  return i ? weapon_sweet_spot(i->min_range, i->max_range, i->ai_flags) : 0.0f;
}
} // namespace

std::span<const tuning_key<commando_ai_goal>> commando_ai_goal::tuning() { return commando_keys; }

ai_goal* commando_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new commando_ai_goal(to);
  // Tuning is all that travels to the copy: inventory, timers and combat mode start from their
  // defaults.
  g->copy_data(*this);
  return g;
}

void commando_ai_goal::copy_data(const commando_ai_goal& from)
{
  // The base call copies the melee keys and the hit effects, which this table does not list.
  copy_tuning(tuning(), *this, from);
  slugger2_ai_goal::copy_data(from);
}

void commando_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // Keywords not in this table go to the base goal, which warns about those it does not know
  // either.
  if (!read_tuning(tuning(), *this, f, keyword))
    slugger2_ai_goal::handle_chunk(f, keyword);
}

bool commando_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value) || slugger2_ai_goal::set_num(name, value);
}

bool commando_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value) || slugger2_ai_goal::get_num(name, value);
}

// Shifts the mode by one, so FIGHTING reports 1 and SNIPING 6. The numbering differs from the base
// goal's states.
int commando_ai_goal::get_state() const { return 1 + combat_mode; }

bool commando_ai_goal::can_snipe() const
{
  const ai_locomotion* loco = owner->get_locomotion();
  if (!loco || !owner->get_current_path_graph() || sniper_chance <= 0.0f)
    return false;
  // One hand with anything other than a melee weapon is enough.
  for (const commando_weapon& w : current)
    if (w.item != 0 && w.kind != MELEE)
      return true;
  return false;
}

vector3d commando_ai_goal::choose_sniper_point(const vector3d& target)
{
  // Starting from its own position means that a search that writes no point returns the place
  // where it stands, which start_sniping treats as no move.
  vector3d result = get_my_entity()->get_abs_position();
  float lo = -1.0f;
  float hi = -1.0f;
  // Takes the larger minimum and the larger maximum of the two hands. Weapons of 2 to 10 and 5 to
  // 30 give 5 to 30; an empty hand adds -1 and so changes nothing.
  for (const commando_weapon& w : current)
  {
    const handheld_item* i = w.get_item();
    lo = std::max(lo, i ? i->min_range : -1.0f);
    hi = std::max(hi, i ? i->max_range : -1.0f);
  }
  // Only an item whose minimum exceeds its maximum gets here: 5 and 3 become 3 to 5. A negative
  // maximum is left as it is.
  if (lo > hi && hi >= 0.0f)
    std::swap(lo, hi);
  owner->find_ambush_pt(0xc4, target, result, lo, hi);
  return result;
}

vector3d commando_ai_goal::hide_from_point() const
{
  // Picks one attacker at random, so repeated calls may give different points. With no attackers,
  // or a picked one without an entity, the last known threat position stands in.
  const auto& attackers = owner->get_attackers();
  if (attackers.empty())
    return owner->get_last_threat_pos();
  const ai_interface* a = attackers[static_cast<std::size_t>(enemy_random::choice(static_cast<int>(attackers.size())))];
  const entity* e = a ? a->get_my_entity() : nullptr;
  return e ? e->get_abs_position() : owner->get_last_threat_pos();
}

void commando_ai_goal::face_threat()
{
  // Turns only while standing or jockeying, so that a run along a path keeps its own heading, and
  // not during a combo.
  if ((owner->is_jockeying() || owner->reached_dest()) && !owner->get_flag(ai_interface::flag_combo_running))
    owner->face_point(owner->get_last_threat_pos(), 1.0f);
}

void commando_ai_goal::update_movement(float dt, float angle, float dist)
{
  switch (combat_mode)
  {
  case FIGHTING:
    move_fighting(dist);
    break;
  case MELEE_MODE:
    slugger2_ai_goal::update_movement(dt, angle, dist);
    break;
  case HIDING:
    move_hiding(dt);
    break;
  case HUNTING:
    move_hunting();
    break;
  case FLUSHING:
    move_flushing(dt);
    break;
  case SNIPING:
    move_sniping(dt, angle, dist);
    break;
  default:
    break;
  }
}

void commando_ai_goal::start_sniping(bool anywhere)
{
  const entity* target = owner->get_current_threat().get_entity();
  sniper_point = choose_sniper_point(target ? target->get_abs_position() : owner->get_last_threat_pos());
  // Less than 0.1 away counts as already there, and the mode stays unchanged. By then sniper_point
  // has been overwritten.
  if (!anywhere && (sniper_point - get_my_entity()->get_abs_position()).length2() < 0.01f)
    return;
  combat_mode = SNIPING;
  sniper_bored_timer = enemy_random::spread(sniper_bored_time, sniper_bored_time_var);
  owner->goto_position(sniper_point, arrival, true, true, false);
}

// Without a cover point nothing changes, not even the mode, so a caller must have set a mode that
// is fit to continue in.
void commando_ai_goal::run_for_cover(const vector3d& from)
{
  vector3d cover;
  if (!owner->find_cover_pt(from, cover))
    return;
  owner->goto_position(cover, arrival, true, true, false);
  combat_mode = HIDING;
  hiding_timer = enemy_random::spread(hiding_time, hiding_time_var);
  owner->get_voice_box().say(VOICE_RUN, 1.0f, 1.0f, -1.0f);
}

void commando_ai_goal::move_fighting(float dist)
{
  const po& frame = get_my_entity()->get_abs_po();
  if (!owner->is_jockeying() && owner->reached_dest())
  {
    // Both draws are stored first because the language does not fix the order in which the
    // operands of a sum are evaluated. Draws of 0.5 and -0.25 shift it 2 along its x axis and 1
    // backwards.
    const float side = enemy_random::signed_unit();
    const float ahead = enemy_random::signed_unit();
    owner->jockey_to(frame.get_position() + frame.get_x_facing() * (side * shuffle_step) +
                     frame.get_z_facing() * (ahead * shuffle_step));
  }
  const bool in_sight = owner->get_flag(ai_interface::flag_threat_in_sight);
  if (in_sight && sniper_chance_timer <= 0.0f)
  {
    // The chance is drawn before can_snipe is asked, and the timer restarts whatever the result,
    // so a failed try also waits a full period.
    if (enemy_random::chance_at_most(sniper_chance) && can_snipe())
      start_sniping();
    sniper_chance_timer = enemy_random::spread(sniper_chance_time, sniper_chance_time_var);
  }
  const bool settled = owner->reached_dest() || owner->is_jockeying();
  // start_sniping may have changed the mode just above; the choices below would then overwrite its
  // journey.
  if (combat_mode == FIGHTING)
  {
    if (!in_sight && settled)
    {
      // Sight is lost and it has nowhere left to go: it either waits to flush the threat out or
      // walks to where the threat was last known to be.
      if (enemy_random::chance_at_most(flush_chance))
      {
        combat_mode = FLUSHING;
        flush_timer = enemy_random::spread(flush_time, flush_time_var);
        hold_timer[RIGHT] = hold_timer[LEFT] = 0.0f;
      }
      else
      {
        owner->goto_position(owner->get_last_threat_pos(), arrival, true, true, false);
        combat_mode = HUNTING;
      }
    }
    else if (settled && boldness_timer <= 0.0f)
    {
      // A passed boldness draw means standing its ground, so a higher boldness makes running for
      // cover rarer. The timer restarts either way.
      boldness_timer = enemy_random::spread(boldness_time, boldness_time_var);
      if (!enemy_random::chance_at_most(boldness))
        run_for_cover(hide_from_point());
    }
    else if (holding_weapon())
      keep_distance(dist);
  }
  face_threat();
}

void commando_ai_goal::keep_distance(float dist)
{
  // With two weapons the sweet spots are averaged: 8 and 12 give 10. With one, the empty hand adds
  // 0 and the sum is used unhalved.
  const bool both = current[RIGHT].item != 0 && current[LEFT].item != 0;
  const float preferred = (hand_sweet_spot(current[RIGHT]) + hand_sweet_spot(current[LEFT])) * (both ? 0.5f : 1.0f);
  // Positive when too far, negative when too close. With a preferred distance of 10, the wanted
  // distance is 12: from 18 on it runs in, below 11 it backs off, above 15 it steps forward once
  // it has arrived, and from 11 to 15 it holds its place.
  const float excess = dist - (preferred + keep_margin);
  entity* me = get_my_entity();
  const po& frame = me->get_abs_po();
  if (excess >= 6.0f)
    owner->goto_position(owner->get_last_threat_pos(), preferred + keep_margin, true, true, false);
  else if (excess < -1.0f)
  {
    if (!owner->reached_dest() && !owner->is_jockeying())
      owner->stop_movement(false);
    const vector3d from = frame.get_position();
    vector3d hit;
    vector3d normal;
    // Probes a short way behind its back. If something is there it stops rather than backing into
    // it; otherwise the negative excess turns the step along its facing into a step backwards.
    if (!find_intersection(from, from - frame.get_z_facing() * 0.75f, me->get_primary_region(), 1, &hit, &normal,
                           nullptr, nullptr))
      owner->jockey_to(from + frame.get_z_facing() * excess);
    else if (owner->is_jockeying())
      owner->stop_movement(false);
  }
  else if (excess > 3.0f && owner->reached_dest())
    owner->jockey_to(frame.get_position() + frame.get_z_facing() * excess);
}

void commando_ai_goal::move_hiding(float dt)
{
  // The hiding time runs only after it has reached cover, and only while the threat is out of
  // sight.
  if (!owner->reached_dest())
    return;
  if (owner->get_flag(ai_interface::flag_threat_in_sight))
  {
    // Set before the draw because run_for_cover leaves the mode alone when it finds no cover; it
    // would otherwise go on hiding in plain view.
    combat_mode = FIGHTING;
    if (!enemy_random::chance_at_most(boldness))
      run_for_cover(owner->get_last_threat_pos());
  }
  else
  {
    count_down(hiding_timer, dt);
    if (hiding_timer <= 0.0f)
    {
      // Time is up: it moves to an ambush point, or failing that to the last threat position. The
      // journey is made in fighting mode, so it can react on the way.
      vector3d ambush;
      const bool found = owner->find_ambush_pt(8, hide_from_point(), ambush, -1.0f, -1.0f);
      owner->goto_position(found ? ambush : owner->get_last_threat_pos(), arrival, true, true, false);
      combat_mode = FIGHTING;
    }
  }
  face_threat();
}

void commando_ai_goal::move_hunting()
{
  if (owner->get_flag(ai_interface::flag_threat_in_sight))
  {
    owner->stop_movement(false);
    combat_mode = FIGHTING;
  }
  else if (owner->reached_dest())
  {
    // The trail ended without a sighting. A hunter drops its lock on the threat; others keep it.
    // Fighting mode then decides again between flushing and hunting.
    if (hunter)
      owner->set_flag(ai_interface::flag_threat_locked, false);
    combat_mode = FIGHTING;
  }
}

void commando_ai_goal::move_flushing(float dt)
{
  count_down(flush_timer, dt);
  const bool in_sight = owner->get_flag(ai_interface::flag_threat_in_sight);
  if (!in_sight && flush_timer > 0.0f)
    return;
  // A sighting also passes through hunting, whose next call sees the flag and switches to
  // fighting. No journey is started then, as it would be stopped at once.
  combat_mode = HUNTING;
  if (!in_sight)
    owner->goto_position(owner->get_last_threat_pos(), arrival, true, true, false);
}

void commando_ai_goal::move_sniping(float dt, float angle, float dist)
{
  if (!owner->reached_dest())
    return;
  // Boredom counts only from arrival at the sniper point. A negative sniper_bored_time turns it
  // off, as the test further down shows.
  count_down(sniper_bored_timer, dt);
  const bool in_sight = owner->get_flag(ai_interface::flag_threat_in_sight);
  if (dist < snipe_too_close)
  {
    // A sniper moving on takes the new point even where it stands.
    if (enemy_random::chance_at_most(sniper_chance) && can_snipe())
      start_sniping(true);
    else
      combat_mode = FIGHTING;
  }
  else if (sniper_bored_time >= 0.0f && sniper_bored_timer <= 0.0f)
  {
    // Restarted before the draw, so a sniper that decides to stay waits another full period
    // instead of drawing on every call.
    sniper_bored_timer = enemy_random::spread(sniper_bored_time, sniper_bored_time_var);
    if (enemy_random::chance(sniper_bored_chance))
    {
      combat_mode = in_sight ? FIGHTING : HUNTING;
      if (!in_sight)
        owner->goto_position(owner->get_last_threat_pos(), arrival, true, true, false);
    }
  }
  else if (std::fabs(angle) < ahead_angle && !owner->is_jockeying() && !in_sight)
  {
    owner->goto_position(owner->get_last_threat_pos(), arrival, true, true, false);
    combat_mode = HUNTING;
  }
  face_threat();
}
