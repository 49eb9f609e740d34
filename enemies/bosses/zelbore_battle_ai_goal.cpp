/*
 * Runs the boss's fight as a small state machine: a frame refreshes the timers and the target's
 * range, lets hits, grenades or health change the current thought, then hands over to that
 * thought's handler. Handlers either steer the body and arms directly or set up a pooled attack
 * action and wait until no action is left. Journeys are cut into numbered legs, run to a take-off
 * marker, blast jump, run on, arrive, so a thought can be left and the journey picked up later.
 * The damage callback and the grenade check only request a dodge; the next frame acts on it. The
 * target's squared distance is cached per frame, so the frame counter must advance before the
 * first range check.
 */
#include "enemies/bosses/zelbore_battle_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "enemies/bosses/zelbore_ai_actions.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using zelbore = zelbore_battle_ai_goal;

// Ties an AI file keyword and a script name to one member. The two names can differ by more than
// case: shooty_patience in the file is SHOOTY_PATIENCE_DELAY in script.
constexpr tuning_key<zelbore> zelbore_keys[] = {
    real_key<zelbore>("comfort_threshhold", "COMFORT_THRESHHOLD", &zelbore::comfort_threshhold),
    real_key<zelbore>("enraged_threshhold", "ENRAGED_THRESHHOLD", &zelbore::enraged_threshhold),
    real_key<zelbore>("melee_threshhold", "MELEE_THRESHHOLD", &zelbore::melee_threshhold),
    real_key<zelbore>("melee_timeout", "MELEE_TIMEOUT", &zelbore::melee_timeout),
    real_key<zelbore>("melee_distance_scalifier", "MELEE_DISTANCE_SCALIFIER", &zelbore::melee_distance_scalifier),
    real_key<zelbore>("melee_escape_multiplier", "MELEE_ESCAPE_MULTIPLIER", &zelbore::melee_escape_multiplier),
    real_key<zelbore>("melee_escape_spread_in_radians", "MELEE_ESCAPE_SPREAD_IN_RADIANS",
                      &zelbore::melee_escape_spread_in_radians),
    real_key<zelbore>("melee_dodge_chance", "MELEE_DODGE_CHANCE", &zelbore::melee_dodge_chance),
    real_key<zelbore>("explosive_dodge_chance", "EXPLOSIVE_DODGE_CHANCE", &zelbore::explosive_dodge_chance),
    real_key<zelbore>("train_jump_chance", "TRAIN_JUMP_CHANCE", &zelbore::train_jump_chance),
    real_key<zelbore>("potshot_delay", "POTSHOT_DELAY", &zelbore::potshot_delay),
    real_key<zelbore>("potshot_delay_var", "POTSHOT_DELAY_VAR", &zelbore::potshot_delay_var),
    real_key<zelbore>("shooty_reload_delay", "SHOOTY_RELOAD_DELAY", &zelbore::shooty_reload_delay),
    real_key<zelbore>("shooty_reload_delay_var", "SHOOTY_RELOAD_DELAY_VAR", &zelbore::shooty_reload_delay_var),
    real_key<zelbore>("shooty_patience", "SHOOTY_PATIENCE_DELAY", &zelbore::shooty_patience),
    real_key<zelbore>("shooty_patience_var", "SHOOTY_PATIENCE_DELAY_VAR", &zelbore::shooty_patience_var),
    whole_key<zelbore>("shooty_number", "SHOOTY_NUMBER", &zelbore::shooty_number),
    whole_key<zelbore>("shooty_variance", "SHOOTY_VARIANCE", &zelbore::shooty_variance),
    real_key<zelbore>("blast_ring_hit_frequency", "BLAST_RING_HIT_FREQUENCY", &zelbore::blast_ring_hit_frequency),
    real_key<zelbore>("spinner_duration", "SPINNER_DURATION", &zelbore::spinner_duration),
    real_key<zelbore>("spinner_variance", "SPINNER_VARIANCE", &zelbore::spinner_variance),
    real_key<zelbore>("dizzy_duration", "DIZZY_DURATION", &zelbore::dizzy_duration),
    real_key<zelbore>("dizzy_variance", "DIZZY_VARIANCE", &zelbore::dizzy_variance),
    real_key<zelbore>("spinner_hit_frequency", "SPINNER_HIT_FREQUENCY", &zelbore::spinner_hit_frequency),
    whole_key<zelbore>("spinner_damage", "SPINNER_DAMAGE", &zelbore::spinner_damage),
    real_key<zelbore>("spinner_radius", "SPINNER_RADIUS", &zelbore::spinner_radius),
    real_key<zelbore>("spinner_force", "SPINNER_FORCE", &zelbore::spinner_force),
};

// The shake keys come between the spinner's and the blasts' in the AI file's order.
struct shake_key
{
  // Matched by handle_chunk when the AI file is read; script access goes through the second name
  // instead.
  const char* keyword;
  const char* script;
  // Two member pointers reach one float: record picks the shake_info inside the goal and part
  // picks the field inside that, as in (this->*k.record).*k.part.
  shake_info zelbore::* record;
  float shake_info::* part;
};

constexpr shake_key shake_keys[] = {
    {"spinner_shake_falloff", "SPINNER_SHAKE_FALLOFF", &zelbore::spinner_shake, &shake_info::falloff},
    {"spinner_shakeosity", "SPINNER_SHAKEOSITY", &zelbore::spinner_shake, &shake_info::shakeosity},
    {"spinner_shake_time", "SPINNER_SHAKE_TIME", &zelbore::spinner_shake, &shake_info::time},
    {"strong_blast_shake_falloff", "STRONG_BLAST_SHAKE_FALLOFF", &zelbore::strong_blast_shake, &shake_info::falloff},
    {"strong_blast_shakeosity", "STRONG_BLAST_SHAKEOSITY", &zelbore::strong_blast_shake, &shake_info::shakeosity},
    {"strong_blast_shake_time", "STRONG_BLAST_SHAKE_TIME", &zelbore::strong_blast_shake, &shake_info::time},
    {"weak_blast_shake_falloff", "WEAK_BLAST_SHAKE_FALLOFF", &zelbore::weak_blast_shake, &shake_info::falloff},
    {"weak_blast_shakeosity", "WEAK_BLAST_SHAKEOSITY", &zelbore::weak_blast_shake, &shake_info::shakeosity},
    {"weak_blast_shake_time", "WEAK_BLAST_SHAKE_TIME", &zelbore::weak_blast_shake, &shake_info::time},
    {"gauntlet_shake_falloff", "GAUNTLET_SHAKE_FALLOFF", &zelbore::gauntlet_shake, &shake_info::falloff},
    {"gauntlet_shakeosity", "GAUNTLET_SHAKEOSITY", &zelbore::gauntlet_shake, &shake_info::shakeosity},
    {"gauntlet_shake_time", "GAUNTLET_SHAKE_TIME", &zelbore::gauntlet_shake, &shake_info::time},
};

// Kept apart from zelbore_keys, so handle_chunk, set_num and get_num each have to search both
// tables; tuning() returns only the first one.
constexpr tuning_key<zelbore> blast_keys[] = {
    whole_key<zelbore>("strong_blast_damage", "STRONG_BLAST_DAMAGE", &zelbore::strong_blast_damage),
    real_key<zelbore>("strong_blast_radius", "STRONG_BLAST_RADIUS", &zelbore::strong_blast_radius),
    real_key<zelbore>("strong_blast_force", "STRONG_BLAST_FORCE", &zelbore::strong_blast_force),
    whole_key<zelbore>("weak_blast_damage", "WEAK_BLAST_DAMAGE", &zelbore::weak_blast_damage),
    real_key<zelbore>("weak_blast_radius", "WEAK_BLAST_RADIUS", &zelbore::weak_blast_radius),
    real_key<zelbore>("weak_blast_force", "WEAK_BLAST_FORCE", &zelbore::weak_blast_force),
};

// Searches by script name only and gives null for a name that is no shake key, which tells the
// callers to go on to the other tables.
const shake_key* find_shake(const pstring& name)
{
  for (const shake_key& k : shake_keys)
    if (name == pstring(k.script))
      return &k;
  return nullptr;
}

constexpr float zelbore_taunt_time = 8.0f;
constexpr float zelbore_taunt_spread = 2.0f;
constexpr float zelbore_taunt_chance = 0.6f;
constexpr float grenade_reach = 20.0f;
// A squared distance, compared with length2: 6.0 lets the jump start within about 2.45 m of the
// take-off marker.
constexpr float battle_take_off_reach2 = 6.0f;
// Height difference in metres above which a journey needs a blast jump instead of a plain run;
// train journeys use the much lower train_threshold.
constexpr float move_threshold = 6.0f;
constexpr float train_threshold = 1.0f;
constexpr float train_height_match = 2.0f;
constexpr float face_turn = 2.5f;
constexpr float half_pi = 1.5707963f;
constexpr int redraws = 11;
// Attacks 0 and 1 are rings, 2 is the spinner and the rest jump away, so six choices give the jump
// three of the six draws, while the four of travel_choices give it one.
constexpr int escape_choices = 6;
constexpr int travel_choices = 4;
constexpr unsigned int ambush_flags = 16;
constexpr int left_arm_slot = 4;
constexpr int right_arm_slot = 5;
constexpr unsigned int arm_flags = 0xa05;
constexpr int damage_melee = 3;
constexpr int damage_blast = 6;

// These values sit at file scope and not in the goal, so goals of this type work on the same ones,
// and reset_volatile_state_info leaves them as they are.
class_wide_value<unsigned int> last_checked_frame(0);
class_wide_value<unsigned int> last_seen_escape(0);
class_wide_value<int> previous_choice(-1);
class_wide_value<int> shooty_stage(0);
class_wide_value<int> last_move_range(0);

// ENRAGED has no entry and gives null, so callers must test the result before using it as text.
const char* thought_name(int t)
{
  switch (t)
  {
  case zelbore::IDLE:
    return "IDLE";
  case zelbore::MELEE:
    return "MELEE";
  case zelbore::ESCAPE:
    return "ESCAPE";
  case zelbore::MOVE:
    return "MOVE";
  case zelbore::TRAIN_JUMP:
    return "TRAIN_JUMP";
  case zelbore::SHOOTY:
    return "SHOOTY";
  case zelbore::SHOOTY_TRAIN:
    return "SHOOTY_TRAIN";
  default:
    return nullptr;
  }
}

// Turns about the vertical axis and keeps the height: (0, 0, 1) turned by half pi becomes (1, 0,
// 0).
vector3d turned_about_up(const vector3d& v, float angle)
{
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// The partner of a numbered marker: the other level's marker of the same number.
entity* partner_of(const entity& spot, const char* prefix, const char* level, const std::vector<entity*>& others)
{
  const stringx& name = spot.get_name();
  // A shorter name would put the start of the substr below zero.
  if (name.length() < 3)
    return nullptr;
  // The last three characters are the number: JUMP_UPPER_001 with prefix JUMP and level _LOWER_
  // looks for JUMP_LOWER_001. Matching by name works in whatever order the lists are, which
  // matters because find_jump_spot sorts them in place.
  const stringx partner = stringx(prefix) + level + name.substr(name.length() - 3, 3);
  for (entity* e : others)
    if (e && e->get_name() == partner)
      return e;
  return nullptr;
}
} // namespace

zelbore_battle_ai_goal::zelbore_battle_ai_goal(ai_interface* owner_in) : slugger2_ai_goal(owner_in)
{
  type_name = pstring("ZELBORE_BATTLE");
  reset_volatile_state_info();
  taunt_timer = enemy_random::spread(zelbore_taunt_time, zelbore_taunt_spread);
  // Drawn from the default tuning, as the AI file's keys can only be read into a finished object;
  // stage 0 of frame_advance_shooty draws it again with the loaded values.
  shooty_patience_timer = enemy_random::spread(shooty_patience, shooty_patience_var);
  // Registered for the goal's whole life, not per service, so the callback also arrives while
  // another goal runs; is_listening decides whether it counts. The goal itself travels as the user
  // data.
  damage_link.add(get_my_entity(), zelbore_battle_damage_callback, this);
}

zelbore_battle_ai_goal::~zelbore_battle_ai_goal() = default;

std::span<const tuning_key<zelbore_battle_ai_goal>> zelbore_battle_ai_goal::tuning() { return zelbore_keys; }

// The constructor registers the copy's own damage callback for its new owner before copy_data
// runs.
ai_goal* zelbore_battle_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new zelbore_battle_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Tries the main table, the shake keys and the blast keys in turn; the base class sees only
// keywords that none of them claims.
void zelbore_battle_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (read_tuning(tuning(), *this, f, keyword))
    return;
  for (const shake_key& k : shake_keys)
    if (keyword == k.keyword)
    {
      serial_in(f, &((this->*k.record).*k.part));
      return;
    }
  if (!read_tuning(std::span<const tuning_key<zelbore>>(blast_keys), *this, f, keyword))
    slugger2_ai_goal::handle_chunk(f, keyword);
}

bool zelbore_battle_ai_goal::set_num(const pstring& name, float value)
{
  if (const shake_key* k = find_shake(name))
  {
    (this->*k->record).*k->part = value;
    return true;
  }
  if (set_tuning(tuning(), *this, name, value) ||
      set_tuning(std::span<const tuning_key<zelbore>>(blast_keys), *this, name, value))
  {
    // comfort_dist2 caches the square that range checks use, so a script change has to renew it
    // here. File values need no such step, as going_into_service computes the square.
    if (name == pstring("COMFORT_THRESHHOLD"))
      comfort_dist2 = comfort_threshhold * comfort_threshhold;
    return true;
  }
  return slugger2_ai_goal::set_num(name, value);
}

bool zelbore_battle_ai_goal::get_num(const pstring& name, float& value) const
{
  if (const shake_key* k = find_shake(name))
  {
    value = (this->*k->record).*k->part;
    return true;
  }
  return get_tuning(tuning(), *this, name, value) ||
         get_tuning(std::span<const tuning_key<zelbore>>(blast_keys), *this, name, value) ||
         slugger2_ai_goal::get_num(name, value);
}

void zelbore_battle_ai_goal::reset_volatile_state_info()
{
  // Leg 3 is the arrival leg, so no run or jump is pending until run_and_jump_goto sets another
  // one.
  travel_leg = 3;
  start_spot = nullptr;
  end_spot = nullptr;
  // A negative value marks the distance as stale; refresh_target_dist2 computes it on the next
  // demand.
  target_dist2 = -1.0f;
  leg_started = false;
  face_while_moving = false;
  jump_in_progress = false;
  escape_jump_in_progress = false;
  travelling = false;
  arrived = false;
}

// Called from calculate_priority and not from frame_advance, so the attack cooldown also runs down
// while the goal is merely being weighed against others.
void zelbore_battle_ai_goal::critical_processing(float dt) { count_down(attack_timer, dt); }

// Gives 0 without a living target, 1 with one and 1002 while a dodge is pending. The high value
// lasts until frame_advance clears evade_requested, which lets a dodge requested out of service
// bring the goal back in.
float zelbore_battle_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const entity* t = target();
  const entity* me = get_my_entity();
  if (t && t->is_alive())
    priority = evade_requested && me && me->is_alive() ? 1002.0f : 1.0f;
  else
    priority = 0.0f;
  return priority;
}

void zelbore_battle_ai_goal::going_into_service()
{
  slugger2_ai_goal::going_into_service();
  const struct
  {
    const char* family;
    std::vector<entity*>* list;
  } families[] = {{"JUMP_UPPER", &jump_upper_spots},
                  {"JUMP_LOWER", &jump_lower_spots},
                  {"TOP_TRAIN_UPPER", &train_upper_spots},
                  {"TOP_TRAIN_LOWER", &train_lower_spots}};
  // Markers are looked up only while a list is empty, so a filled list is kept from one service to
  // the next.
  for (const auto& f : families)
    if (f.list->empty())
      *f.list = numbered_markers(f.family);
  comfort_dist2 = comfort_threshhold * comfort_threshhold;
  left_arm_aimer = owner->get_aimer(pstring("L_ARM"));
  right_arm_aimer = owner->get_aimer(pstring("R_ARM"));
  // Aimers turn at half speed until activate_aimers raises an arm and sets 50;
  // going_out_of_service puts the factor back to 1.
  for (ai_auto_aim* a : {left_arm_aimer, right_arm_aimer})
    if (a)
      a->set_rot_speed_mod(0.5f);
  aimers_active = false;
  left_arm_aiming = false;
  right_arm_aiming = false;
  owner->set_flag(ai_interface::flag_threat_locked, target() != nullptr);
  // Shots and arm aiming follow the target held at this moment, even if the current threat changes
  // later. Movement and range use target(), which follows the threat.
  service_target = script_handles::of(target());
}

void zelbore_battle_ai_goal::going_out_of_service()
{
  lower_arms();
  for (ai_auto_aim* a : {left_arm_aimer, right_arm_aimer})
    if (a)
      a->set_rot_speed_mod(1.0f);
  // The action belongs to a pool that may hand it out again, so the pointer must not outlive the
  // service.
  spinner_action = nullptr;
  slugger2_ai_goal::going_out_of_service();
}

// Hits during a hit reaction count too, even when the goal is out of service, so the boss can
// dodge out of a reaction.
bool zelbore_battle_ai_goal::is_listening() const
{
  if (!listening)
    return false;
  return in_service || in_hit_reaction(*owner);
}

// Adds the hit to the running total but returns the total from before it.
int zelbore_battle_ai_goal::apply_melee_damage(unsigned int amount)
{
  const int before = melee_damage;
  melee_damage += static_cast<int>(amount);
  return before;
}

// The pointer alone is not enough: it stays set after the spin ends until the next frame_advance
// drops it.
bool zelbore_battle_ai_goal::is_spinning() const
{
  return spinner_action && running_action(static_cast<const ai_action*>(spinner_action));
}

// Sets the thought at once and also leaves a flag, which raises the priority, stops further
// grenade checks and makes the next frame_advance set ESCAPE again in case the thought has changed
// meanwhile.
void zelbore_battle_ai_goal::request_evade()
{
  evade_requested = true;
  set_thought(ESCAPE);
}

void zelbore_battle_damage_callback(signaller*, const char* user_data)
{
  auto* goal = reinterpret_cast<zelbore_battle_ai_goal*>(const_cast<char*>(user_data));
  entity* me = goal->get_my_entity();
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!d || !goal->is_listening() || !me->is_alive())
    return;
  damage_info& hit = d->edit_last_hit();
  // Clamped before the conversion, since a negative amount would turn into a huge unsigned number.
  const unsigned int amount = static_cast<unsigned int>(std::max(0, hit.amount));
  if (hit.type == damage_melee)
  {
    // A melee dodge needs enough damage taken beforehand, a lucky draw and no running spin. A
    // dodged hit is zeroed in the record and not added to the total; any other hit counts toward
    // the next dodge.
    if (goal->too_much_melee_damage() && enemy_random::chance_at_most(goal->melee_dodge_chance) &&
        !goal->is_spinning())
    {
      hit.amount = 0;
      goal->request_evade();
    }
    else
      goal->apply_melee_damage(amount);
    goal->reset_melee_timer();
  }
  else if (hit.type == damage_blast)
  {
    // Blasts need no earlier damage to be dodged, but those that land feed the same total as melee
    // hits.
    if (enemy_random::chance_at_most(goal->explosive_dodge_chance) && !goal->is_spinning())
    {
      hit.amount = 0;
      goal->request_evade();
    }
    else
      goal->apply_melee_damage(amount);
  }
}

void zelbore_battle_ai_goal::check_grenade_evasion(float dt)
{
  const entity* me = get_my_entity();
  if (evade_requested || !me)
    return;
  // By index: a dodge may change the list.
  const std::vector<grenade*>& all = thrown_item::all_grenades;
  for (std::size_t i = 0; i < all.size() && !evade_requested; ++i)
  {
    grenade* g = all[i];
    if (!g || !g->is_live_grenade())
      continue;
    const vector3d d = me->get_abs_position() - g->get_abs_position();
    const thrown_item* weapon = g->get_weapon();
    // The weapon's blast radius widens the reach: a radius of 3 makes 23 m, compared as 529
    // squared.
    const float r = grenade_reach + (weapon ? weapon->radius : 0.0f);
    if (d.length2() > r * r)
      continue;
    const physical_interface* phys = g->physical_ifc();
    // d points from the grenade to the boss, so a positive dot product means it is flying closer.
    // A grenade without physics counts as coming.
    const bool coming = !phys || dot(d, phys->get_velocity()) > 0.0f;
    // FAR and MID describe the fight target's distance, not the grenade's: with a far target only
    // approaching grenades count, at middle range all within reach do, and with a close target
    // none does.
    const bool counts = (coming && condition_check(dt, FAR)) || condition_check(dt, MID);
    // The draw repeats for each counting grenade on each frame, so small chances add up: 0.1 a
    // frame gives about 96 percent over 30 frames.
    if (counts && enemy_random::chance(explosive_dodge_chance))
    {
      // Said once a dodge: the grenade asks again each frame it stays near.
      const entity* from = weapon ? weapon->get_owner() : nullptr;
      if (thought != ESCAPE)
        ai_event_line("zelbore %s dodges a grenade of %s", me->get_name().c_str(),
                      from ? from->get_name().c_str() : "no one");
      request_evade();
    }
  }
}

entity* zelbore_battle_ai_goal::target() const { return owner->get_current_threat().get_entity(); }

entity* zelbore_battle_ai_goal::live_service_target() const
{
  // Looked up through the handle on every call instead of keeping a pointer, and a dead target
  // counts as none.
  entity* t = script_handles::find_as<entity>(service_target);
  return t && t->is_alive() ? t : nullptr;
}

// Without a threat the boss's own position is returned, so the distance becomes 0 and the range
// reads CLOSE for a positive comfort distance.
vector3d zelbore_battle_ai_goal::target_position() const
{
  const entity* t = target();
  return t ? t->get_abs_position() : get_my_entity()->get_abs_position();
}

void zelbore_battle_ai_goal::refresh_target_dist2()
{
  if (target_dist2 < 0.0f)
    target_dist2 = (target_position() - get_my_entity()->get_abs_position()).length2();
}

// RANGE answers with one of CLOSE, MID and FAR; the other conditions answer with themselves when
// they hold and with 0 when not, so results can be used as booleans.
int zelbore_battle_ai_goal::condition_check(float, thought_condition_t c)
{
  // The first check after frame_count advances discards the cached distance; later checks in that
  // frame share one value.
  if (last_checked_frame.get() != frame_count)
  {
    target_dist2 = -1.0f;
    last_checked_frame = frame_count;
  }
  // The bounds are squares: a comfort_threshhold of 5 gives 25, so CLOSE ends at 5 m and MID at
  // the root of 50, about 7.07 m, not at 10 m.
  const float r = comfort_dist2;
  switch (c)
  {
  case RANGE:
    refresh_target_dist2();
    return target_dist2 < r ? CLOSE : target_dist2 < 2.0f * r ? MID : FAR;
  case CLOSE:
    refresh_target_dist2();
    return target_dist2 < r ? CLOSE : 0;
  case MID:
    refresh_target_dist2();
    return target_dist2 >= r && target_dist2 < 2.0f * r ? MID : 0;
  case FAR:
    refresh_target_dist2();
    return target_dist2 >= 2.0f * r ? FAR : 0;
  case MELEE_TIMER:
    return melee_timer > 0.0f ? MELEE_TIMER : 0;
  case TARGET_SEEN:
    return owner->get_flag(ai_interface::flag_threat_in_sight) ? TARGET_SEEN : 0;
  case HEALTHY:
  {
    const damage_interface* d = get_my_entity()->damage_ifc();
    // Without a damage interface the points are 0, which is healthy only for a threshold of 0 or
    // less.
    const float points = d ? static_cast<float>(d->get_hit_points().current) : 0.0f;
    return points >= enraged_threshhold ? HEALTHY : 0;
  }
  }
  return 0;
}

void zelbore_battle_ai_goal::set_thought(int state)
{
  if (thought != state)
    ai_event_line("zelbore %s thought %s", get_my_entity()->get_name().c_str(),
                  thought_name(state) ? thought_name(state) : "ENRAGED");
  thought = state;
}

void zelbore_battle_ai_goal::possibly_taunt()
{
  const entity* t = target();
  const damage_interface* d = t ? t->damage_ifc() : nullptr;
  // Speaks only about a hero that was hit in the last frame, and never over a line already being
  // spoken.
  if (taunt_timer > 0.0f || !t || !t->is_hero() || !d || !d->is_flagged(damage_interface::HIT_LAST_FRAME) ||
      owner->get_voice_box().is_speaking())
    return;
  if (enemy_random::chance(zelbore_taunt_chance))
    say_taunt(*owner, 1.0f, 0.0f);
  // Drawn again even when the chance failed, so a failed draw also costs the full wait.
  taunt_timer = enemy_random::spread(zelbore_taunt_time, zelbore_taunt_spread);
}

float zelbore_battle_ai_goal::frame_advance(float dt)
{
  if (spinner_action && !is_spinning())
    spinner_action = nullptr;
  // Has to come before check_grenade_evasion and the range check, or they would work with the last
  // frame's distance.
  ++frame_count;
  // Clamped to exactly 0, which run_leg relies on when it tests potshot_timer == 0.0f.
  for (float* t : {&melee_timer, &potshot_timer, &shooty_reload_timer, &taunt_timer})
    *t = std::max(0.0f, *t - dt);
  possibly_taunt();
  check_grenade_evasion(dt);
  // This call also fills target_dist2, which is read directly just below and in the melee handler.
  const auto range = static_cast<thought_condition_t>(condition_check(dt, RANGE));
  target_rotation = owner->get_xz_rotation_to_point(target_position());
  // The scalifier applies to the square, so 0.25 means half the comfort distance. ESCAPE is left
  // out so that a close target does not refill the timer the escape has just cleared.
  if (range == CLOSE && thought != ESCAPE && target_dist2 < comfort_dist2 * melee_distance_scalifier)
    melee_timer = melee_timeout;
  if (evade_requested)
  {
    evade_requested = false;
    set_thought(ESCAPE);
  }
  if (!(thought & ENRAGED) && !condition_check(dt, HEALTHY))
    set_thought(ENRAGED);
  else
    think(range);
  update_aiming();
  if (face_while_moving)
    owner->face_point(target_position(), face_turn);
  dispatch(dt, range);
  // Done for every thought, because blast_jump_away switches to MOVE at once and the escape
  // handler no longer runs to clear the flag.
  if (escape_jump_in_progress && !has_actions())
    escape_jump_in_progress = false;
  return ai_goal::frame_advance(dt);
}

void zelbore_battle_ai_goal::think(thought_condition_t range)
{
  // Tests the MELEE bit instead of equality, so a thought that includes the bit is not replaced.
  if (!(thought & MELEE) && condition_check(0.0f, MELEE_TIMER))
    set_thought(MELEE);
  if (thought != IDLE || has_actions())
    return;
  // With a visible target that is not close, a shooty_chance of 0.5 and a train_jump_chance of 0.2
  // give 50 percent SHOOTY, 10 percent TRAIN_JUMP and 40 percent MOVE. A hidden or close target
  // leaves only the last two.
  if (condition_check(0.0f, TARGET_SEEN) && range != CLOSE && enemy_random::chance(shooty_chance))
    set_thought(SHOOTY);
  else
    set_thought(enemy_random::chance_at_most(train_jump_chance) ? TRAIN_JUMP : MOVE);
}

// SHOOTY, MOVE and TRAIN_JUMP keep the arms as they are; the other thoughts lower them before
// anything else, so an arm raised on a journey does not stay up in melee.
void zelbore_battle_ai_goal::dispatch(float dt, thought_condition_t range)
{
  if (const char* name = thought_name(thought))
    render_text = pstring(name);
  switch (thought)
  {
  case SHOOTY:
  case SHOOTY_TRAIN:
    frame_advance_shooty(dt, range);
    break;
  case MOVE:
    frame_advance_move(dt, range);
    break;
  case TRAIN_JUMP:
    frame_advance_move_train_jump(dt, range);
    break;
  case MELEE:
    lower_arms();
    if (!condition_check(dt, MELEE_TIMER))
      set_thought(IDLE);
    else
      frame_advance_melee(dt);
    break;
  case ESCAPE:
    lower_arms();
    frame_advance_melee_escape(dt);
    break;
  case ENRAGED:
    lower_arms();
    frame_advance_enraged(dt);
    break;
  case IDLE:
    lower_arms();
    break;
  default:
    break;
  }
}

void zelbore_battle_ai_goal::frame_advance_enraged(float) { set_thought(IDLE); }

void zelbore_battle_ai_goal::frame_advance_melee(float dt)
{
  // An escape since the last melee frame starts the damage total afresh, so the next melee dodge
  // has to be earned again.
  if (last_seen_escape.get() != escape_count)
  {
    last_seen_escape = escape_count;
    melee_damage = 0;
  }
  entity* t = target();
  if (!t || !t->is_alive())
    return;
  const float dist = target_dist2 > 0.0f ? std::sqrt(target_dist2) : target_dist2;
  update_movement(dt, target_rotation, dist);
  if (attack_timer <= 0.0f && owner->reached_dest())
    do_attack(t, dt, target_rotation, dist, nullptr);
}

void zelbore_battle_ai_goal::frame_advance_melee_escape(float)
{
  if (escape_jump_in_progress)
  {
    if (!has_actions())
    {
      escape_jump_in_progress = false;
      melee_timer = 0.0f;
      set_thought(MOVE);
    }
    return;
  }
  ++escape_count;
  // Rings and the spinner leave the thought at ESCAPE, so unless something else changes it,
  // another attack is drawn when they end, until a jump away sets MOVE.
  kick_in_close_quarter_attack(escape_choices);
  melee_timer = 0.0f;
}

void zelbore_battle_ai_goal::kick_in_close_quarter_attack(int choices)
{
  int choice = enemy_random::choice(choices);
  // Avoids repeating the last attack but gives up after 11 redraws, so the loop is bounded and a
  // repeat stays possible. The starting value -1 matches no choice.
  for (int i = 0; i < redraws && choice == previous_choice.get(); ++i)
    choice = enemy_random::choice(choices);
  previous_choice = choice;
  if (has_actions())
    return;
  entity* me = get_my_entity();
  if (choice == 0 || choice == 1)
  {
    const bool weak = choice == 1;
    auto* ring = weak ? acquire_ring(this, true, blast_ring_hit_frequency, weak_blast_damage, weak_blast_radius,
                                     weak_blast_force)
                      : acquire_ring(this, false, blast_ring_hit_frequency, strong_blast_damage, strong_blast_radius,
                                     strong_blast_force);
    // Must be set before add_action, because acquire_ring leaves the shake as the pool gave it.
    ring->shake = weak ? weak_blast_shake : strong_blast_shake;
    ai_event_line("zelbore %s attack %s", me->get_name().c_str(), weak ? "weak ring" : "strong ring");
    add_action(ring);
  }
  else if (choice == 2)
  {
    auto* spin = zelbore_spinner_ai_action::acquire(this);
    spin->centre = me->get_abs_position();
    spin->spin_duration = spinner_duration;
    spin->spin_variance = spinner_variance;
    spin->dizzy_duration = dizzy_duration;
    spin->dizzy_variance = dizzy_variance;
    spin->pulse_interval = spinner_hit_frequency;
    spin->damage = spinner_damage;
    spin->radius = spinner_radius;
    spin->force = spinner_force;
    spin->shake = spinner_shake;
    spin->sound = 0;
    // Remembered so that is_spinning can keep the damage callback from dodging out of the spin.
    spinner_action = spin;
    ai_event_line("zelbore %s attack spinner", me->get_name().c_str());
    add_action(spin);
    melee_damage = 0;
  }
  else
    blast_jump_away();
}

// Stage 0 faces the target, 1 waits for a sight of it or for patience to run out, 2 fires the
// volley and 3 waits until the actions end. A lost or dead target drops back to IDLE from any
// stage.
void zelbore_battle_ai_goal::frame_advance_shooty(float dt, thought_condition_t)
{
  if (!live_service_target())
  {
    set_thought(IDLE);
    return;
  }
  // A reference to the file-scope value, so the assignments below carry over to the next frame.
  int& stage = shooty_stage.get();
  if (stage == 0)
  {
    update_aiming();
    aimers_active = true;
    stage = 1;
    owner->face_point(target_position(), 1.0f);
    shooty_patience_timer = enemy_random::spread(shooty_patience, shooty_patience_var);
  }
  else if (stage == 1)
  {
    if (condition_check(dt, TARGET_SEEN))
      stage = 2;
    else if (shooty_patience_timer > 0.0f)
      count_down(shooty_patience_timer, dt);
    else
    {
      take_a_potshot();
      stage = 3;
    }
  }
  else if (stage == 2)
  {
    fire_shock_blast();
    stage = 3;
  }
  else if (stage == 3 && !has_actions())
  {
    stage = 0;
    // After shooting from a train, the markers change roles for the way back. Starting at leg 1
    // skips the run, as the boss should be standing by the former landing marker; if it is too far
    // off, that leg ends the journey.
    if (thought == SHOOTY_TRAIN && start_spot && end_spot)
    {
      std::swap(start_spot, end_spot);
      travel_destination = end_spot->get_abs_position();
      travelling = true;
      arrived = false;
      travel_leg = 1;
    }
    lower_arms();
    set_thought(MOVE);
  }
}

void zelbore_battle_ai_goal::fire_arm(const char* item_name)
{
  entity* me = get_my_entity();
  const entity* aim_at = live_service_target();
  // The cast gives null for a missing item as well as for one that is not a gun, and the arm then
  // does not fire.
  gun* g = dynamic_cast<gun*>(me->find_item_by_name(stringx(item_name)));
  if (!g || !aim_at)
    return;
  g->calculate_target(0.0f, true, vector3d(0.0f, 0.0f, 0.0f));
  if (!g->get_target_entity())
  {
    // When the gun finds no entity by itself, the shot goes toward the service target; point and
    // normal start with usable values in case the computation leaves them alone.
    entity* hit = nullptr;
    vector3d point = aim_at->get_abs_position();
    vector3d normal(0.0f, 1.0f, 0.0f);
    owner->compute_combat_target(aim_at->get_abs_position(), &hit, &point, &normal, g, 1.0f);
    g->set_target(hit, point, normal);
  }
  make_shake(gauntlet_shake, me->get_abs_position());
  me->use_item(g);
}

bool zelbore_battle_ai_goal::take_a_potshot()
{
  if (!live_service_target())
    return false;
  update_aiming();
  // Only raised arms fire. With both down nothing is shot, yet the delay is drawn again and the
  // result is true.
  if (left_arm_aiming)
    fire_arm("ZELBORE_GAUNTLETL");
  if (right_arm_aiming)
    fire_arm("ZELBORE_GAUNTLETR");
  potshot_timer = enemy_random::spread(potshot_delay, potshot_delay_var);
  return true;
}

bool zelbore_battle_ai_goal::fire_shock_blast()
{
  if (!live_service_target())
    return false;
  if (!has_actions())
  {
    auto* volley = zelbore_blast_ai_action::acquire(this);
    // Truncated after the spread and kept at 1 or more: number 4, variance 2 and a draw of 0.7
    // make 5.4, so 5 shots; a draw of -0.9 makes 2.2, so 2.
    const float drawn = static_cast<float>(shooty_number) +
                        static_cast<float>(shooty_variance) * enemy_random::signed_unit();
    volley->shots = std::max(1, static_cast<int>(drawn));
    volley->weak = false;
    volley->shake = gauntlet_shake;
    ai_event_line("zelbore %s attack volley %d", get_my_entity()->get_name().c_str(), volley->shots);
    add_action(volley);
  }
  shooty_reload_timer = enemy_random::spread(shooty_reload_delay, shooty_reload_delay_var);
  return true;
}

void zelbore_battle_ai_goal::update_aiming()
{
  if (!aimers_active)
    return;
  // Standing still, the whole body turns to the target; only during a leg or a jump do the arms
  // aim by themselves.
  if (!leg_started && !jump_in_progress && !escape_jump_in_progress)
  {
    owner->face_point(target_position(), 1.0f);
    return;
  }
  // One arm covers each front quarter: 0.5 rad raises the left, -0.5 or exactly 0 the right, and
  // 2.0, which is behind the shoulder, neither.
  if (target_rotation >= -half_pi && target_rotation <= 0.0f)
    activate_aimers(false, true);
  else if (target_rotation > 0.0f && target_rotation <= half_pi)
    activate_aimers(true, false);
  else
    activate_aimers(false, false);
}

void zelbore_battle_ai_goal::activate_aimers(bool left, bool right)
{
  entity* me = get_my_entity();
  const entity* aim_at = script_handles::find_as<entity>(service_target);
  const struct
  {
    bool raise;
    // A reference to the goal's own flag, so the assignment at the end of the loop updates the
    // member although the table is const.
    bool& aiming;
    ai_auto_aim* aimer;
    const char* anim;
    int slot;
  } arms[] = {{left, left_arm_aiming, left_arm_aimer, "L_ARM_BLAST", left_arm_slot},
              {right, right_arm_aiming, right_arm_aimer, "R_ARM_BLAST", right_arm_slot}};
  for (const auto& arm : arms)
  {
    if (arm.raise)
    {
      // Repeated on every call while the arm is up, which also lets the aimer's target follow a
      // moving enemy.
      owner->play_animation(arm.anim, arm.slot, arm_flags, nullptr, true);
      if (arm.aimer)
      {
        arm.aimer->set_active(true);
        arm.aimer->set_rot_speed_mod(50.0f);
        if (aim_at)
          arm.aimer->set_target(aim_at->get_abs_position());
      }
    }
    else if (arm.aiming)
    {
      if (arm.aimer)
        arm.aimer->set_active(false);
      me->kill_anim(arm.slot);
    }
    arm.aiming = arm.raise;
  }
}

// Does nothing more once the arms are down, so handlers can call it every frame.
void zelbore_battle_ai_goal::lower_arms()
{
  if (aimers_active)
    activate_aimers(false, false);
  aimers_active = false;
}

// Travel

void zelbore_battle_ai_goal::while_moving(thought_condition_t range)
{
  // A leg begun by sidling while facing the target turns into a plain run once the target is far.
  // It does not change back within the leg.
  if (!face_while_moving || range != FAR)
    return;
  face_while_moving = false;
  const vector3d p = travel_leg == 0 && start_spot ? start_spot->get_abs_position() : travel_destination;
  owner->goto_position(p, 1.0f, true, true, false);
}

void zelbore_battle_ai_goal::frame_advance_move(float, thought_condition_t range)
{
  if (has_actions())
  {
    while_moving(range);
    return;
  }
  if (travelling)
  {
    if (arrived)
    {
      set_thought(IDLE);
      travelling = false;
      arrived = false;
    }
    else if (range == CLOSE && range != last_move_range.get())
    {
      last_move_range = range;
      kick_in_close_quarter_attack(travel_choices);
      // Replaces even the MOVE set by a jump away. travelling stays set, so the next MOVE resumes
      // the journey at the same leg.
      set_thought(IDLE);
    }
    else
      continue_running_and_jumping();
    return;
  }
  update_aiming();
  aimers_active = true;
  vector3d point;
  if (owner->find_ambush_pt(ambush_flags, target_position(), point, comfort_threshhold, -1.0f))
  {
    last_move_range = range;
    run_and_jump_goto(point, "JUMP", jump_upper_spots, jump_lower_spots, move_threshold,
                      get_my_entity()->get_abs_position());
  }
  else
    set_thought(MELEE);
}

void zelbore_battle_ai_goal::plan_train_jump()
{
  update_aiming();
  aimers_active = true;
  // The draw stays within the smaller family; an empty one gives no train jump.
  const int count = static_cast<int>(std::min(train_upper_spots.size(), train_lower_spots.size()));
  if (count > 0)
  {
    const std::size_t i = static_cast<std::size_t>(enemy_random::choice(std::min(count, travel_choices)));
    // The boss must stand within 2 m of the lower marker's height for a train jump; otherwise it
    // attacks on the spot.
    if (std::fabs(train_lower_spots[i]->get_abs_position().y - get_my_entity()->get_abs_position().y) <=
        train_height_match)
    {
      const vector3d destination = train_upper_spots[i]->get_abs_position();
      // The destination is also the reference point, so the landing is picked by distance from
      // there, whereas MOVE picks it by distance from the boss.
      run_and_jump_goto(destination, "TOP_TRAIN", train_upper_spots, train_lower_spots, train_threshold,
                        destination);
      return;
    }
  }
  kick_in_close_quarter_attack(travel_choices);
  set_thought(IDLE);
}

void zelbore_battle_ai_goal::frame_advance_move_train_jump(float, thought_condition_t range)
{
  if (has_actions())
  {
    while_moving(range);
    return;
  }
  if (!travelling)
  {
    plan_train_jump();
    return;
  }
  if (arrived)
  {
    set_thought(SHOOTY_TRAIN);
    travelling = false;
    arrived = false;
  }
  else
    continue_running_and_jumping();
}

// Plans a journey by height: with a threshold of 6, a rise of 7 jumps from a lower to an upper
// marker, a drop of 7 the other way round, and a difference of 4 is just a run. Both callers ask
// only when no journey is on, so a failed plan returns false.
bool zelbore_battle_ai_goal::run_and_jump_goto(const vector3d& destination, const char* prefix,
                                               std::vector<entity*>& upper, std::vector<entity*>& lower,
                                               float threshold, const vector3d& reference)
{
  arrived = false;
  const float dy = destination.y - get_my_entity()->get_abs_position().y;
  if (dy > threshold || dy < -threshold)
  {
    const bool going_up = dy > threshold;
    entity* landing = find_jump_spot(going_up ? upper : lower, reference);
    if (!landing)
      return travelling;
    entity* take_off = partner_of(*landing, prefix, going_up ? "_LOWER_" : "_UPPER_", going_up ? lower : upper);
    // A landing without a partner gives no journey.
    if (!take_off)
      return travelling;
    end_spot = landing;
    start_spot = take_off;
    travel_destination = destination;
    // A jump journey runs through legs 0, 1, 2 and 3 in order; a plain run enters at leg 2.
    travel_leg = 0;
    travelling = true;
    ai_event_line("zelbore %s journey %s to %s", get_my_entity()->get_name().c_str(),
                  start_spot->get_name().c_str(), end_spot->get_name().c_str());
  }
  else
  {
    travel_destination = destination;
    travel_leg = 2;
    travelling = true;
    ai_event_line("zelbore %s journey run to <%.2f, %.2f, %.2f>", get_my_entity()->get_name().c_str(), destination.x,
                  destination.y, destination.z);
  }
  return travelling;
}

entity* zelbore_battle_ai_goal::find_jump_spot(std::vector<entity*>& spots, const vector3d& reference)
{
  if (spots.size() > 1)
    sort_spots_by_distance(spots, reference);
  return spots.empty() ? nullptr : spots.front();
}

// The first call gives the movement order and later calls wait for it to finish, taking a potshot
// whenever the delay is over and the target is in sight.
void zelbore_battle_ai_goal::run_leg(const vector3d& point, int next_leg)
{
  if (leg_started)
  {
    if (owner->reached_dest())
    {
      leg_started = false;
      face_while_moving = false;
      travel_leg = next_leg;
    }
    else if (potshot_timer == 0.0f && condition_check(0.0f, TARGET_SEEN))
      take_a_potshot();
    return;
  }
  // The same bound as between MID and FAR: nearer than that, the boss keeps its face to the target
  // on the way.
  if (target_dist2 < 2.0f * comfort_dist2)
  {
    face_while_moving = true;
    owner->jockey_to(point);
  }
  else
  {
    face_while_moving = false;
    owner->goto_position(point, 1.0f, true, true, false);
  }
  leg_started = true;
}

void zelbore_battle_ai_goal::start_blast_jump(const vector3d& destination)
{
  auto* jump = acquire_blast_jump(this, destination, zelbore_blast_jump_ai_action::to_point_ballistic,
                                  weak_blast_damage, weak_blast_radius, weak_blast_force);
  jump->shake = weak_blast_shake;
  ai_event_line("zelbore %s attack blast jump", get_my_entity()->get_name().c_str());
  add_action(jump);
}

bool zelbore_battle_ai_goal::continue_running_and_jumping()
{
  refresh_target_dist2();
  entity* me = get_my_entity();
  switch (travel_leg)
  {
  case 0:
    if (start_spot)
      run_leg(start_spot->get_abs_position(), 1);
    else
      travel_leg = 3;
    break;
  case 1:
    // This leg is passed twice: first to start the jump, then, once the action has ended, to go on
    // to the run.
    if (jump_in_progress)
    {
      if (!has_actions())
      {
        jump_in_progress = false;
        travel_leg = 2;
      }
    }
    else if (start_spot && end_spot &&
             (me->get_abs_position() - start_spot->get_abs_position()).length2() <= battle_take_off_reach2 && !has_actions())
    {
      start_blast_jump(end_spot->get_abs_position());
      jump_in_progress = true;
    }
    else
      travel_leg = 3;
    break;
  case 2:
    run_leg(travel_destination, 3);
    break;
  case 3:
    // Leg 3 may be called again before the handler consumes arrived, so the event is reported only
    // once.
    if (!arrived)
    {
      const vector3d at = me->get_abs_position();
      ai_event_line("zelbore %s journey arrived at <%.2f, %.2f, %.2f>", me->get_name().c_str(), at.x, at.y, at.z);
    }
    arrived = true;
    owner->face_point(target_position(), 1.0f);
    break;
  default:
    break;
  }
  return arrived;
}

void zelbore_battle_ai_goal::blast_jump_away()
{
  entity* me = get_my_entity();
  vector3d dir = flat_direction(me->get_abs_position() - target_position());
  if (melee_escape_spread_in_radians > 0.0f)
    dir = turned_about_up(dir, melee_escape_spread_in_radians * enemy_random::signed_unit() * 0.5f);
  const vector3d destination = me->get_abs_position() + dir * melee_escape_multiplier;
  if (has_actions())
    return;
  start_blast_jump(destination);
  escape_jump_in_progress = true;
  // MOVE waits while the jump action runs and only then plans or continues a journey.
  set_thought(MOVE);
}
