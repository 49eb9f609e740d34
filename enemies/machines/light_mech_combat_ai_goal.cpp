/*
 * Runs a fight as a small state machine: frame_advance picks a thought from the threat's distance
 * band, sight and the mech's health, then hands the frame to that thought's handler. Damage,
 * grenades and the hero's swing attack break in by setting request flags or the thought itself,
 * and the move handler works the requests off. going_into_service must run first, since it sets up
 * the weapons, the damage callback and the squared band limit that the frames use. Two targets are
 * in play: the brain's present threat, refreshed each frame, and the engaged one, kept until it
 * leaves the world.
 */
#include "enemies/machines/light_mech_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/ai_point_search.h"
#include "ai/anim_ai_action.h"
#include "ai/swing_attack_face.h"
#include "core/script_handle.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_random.h"
#include "enemies/machines/light_mech_spin_ai_action.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using mech = light_mech_combat_ai_goal;

// Copying, chunk reading and script access all walk this one table, so a new real or flag setting
// needs its row here and no other code.
constexpr tuning_key<mech> mech_keys[] = {
    real_key<mech>("comfort_threshhold", "COMFORT_THRESHHOLD", &mech::comfort_threshhold),
    real_key<mech>("distance_to_threat", "DISTANCE_TO_THREAT", &mech::distance_to_threat),
    real_key<mech>("firing_delay", "FIRING_DELAY", &mech::firing_delay),
    real_key<mech>("accuracy", "ACCURACY", &mech::accuracy),
    real_key<mech>("firing_variance", "FIRING_VARIANCE", &mech::firing_variance),
    real_key<mech>("ppc_damage", "PPC_DAMAGE", &mech::ppc_damage),
    real_key<mech>("tracking_time", "TRACKING_TIME", &mech::tracking_time),
    real_key<mech>("health_threshhold", "HEALTH_THRESHHOLD", &mech::health_threshhold),
    real_key<mech>("melee_threshhold", "MELEE_THRESHHOLD", &mech::melee_threshhold),
    real_key<mech>("close_range_chance", "CLOSE_RANGE_CHANCE", &mech::close_range_chance),
    real_key<mech>("melee_dodge_chance", "MELEE_DODGE_CHANCE", &mech::melee_dodge_chance),
    real_key<mech>("explosive_dodge_chance", "EXPLOSIVE_DODGE_CHANCE", &mech::explosive_dodge_chance),
    real_key<mech>("web_goo_dodge_chance", "WEB_GOO_DODGE_CHANCE", &mech::web_goo_dodge_chance),
    real_key<mech>("spin_attack_chance", "SPIN_ATTACK_CHANCE", &mech::spin_attack_chance),
    real_key<mech>("max_y_delta", "MAX_Y_DELTA", &mech::max_y_delta),
    real_key<mech>("stay_time", "STAY_TIME", &mech::stay_time),
    real_key<mech>("stay_time_var", "STAY_TIME_VAR", &mech::stay_time_var),
    real_key<mech>("aim_speed_mod", "AIM_SPEED_MOD", &mech::aim_speed_mod),
    real_key<mech>("distance_to_run", "DISTANCE_TO_RUN", &mech::distance_to_run),
    flag_key<mech>("allow_evasion", "ALLOW_EVASION", &mech::allow_evasion),
    flag_key<mech>(nullptr, "FIRE_NOW", &mech::fire_now),
    flag_key<mech>(nullptr, "FIRE_MISSILE_NOW", &mech::fire_missile_now),
    priority_mod_key<mech>(),
};

// The unsigned values, outside the shared table, which keeps signed whole numbers.
struct count_row
{
  const char* keyword;
  const char* script;
  uint32_t mech::* field;
};
constexpr count_row mech_counts[] = {
    {"num_guns_active", "NUM_GUNS_ACTIVE", &mech::num_guns_active},
    {"num_rounds", "NUM_ROUNDS", &mech::num_rounds},
};

constexpr int mech_idle_slot = 0;
constexpr unsigned int mech_idle_flags = 0x205;
constexpr int mech_punch_slot = 7;
constexpr unsigned int mech_line_flags = 0x2003;
// Squared, to be compared with length2: the swing attack is reacted to within 30 units.
constexpr float mech_swing_reach2 = 900.0f;
constexpr float mech_half_pi = 1.570796f;
constexpr float mech_evade_length = 5.0f;
constexpr float mech_give_up_time = 3.0f;
constexpr float mech_grenade_margin = 10.0f;
constexpr float mech_spin_damage = 30.0f;

// Shared by every light mech goal: the frame count condition_check saw last and the move
// thought's give-up timer.
class_wide_value<uint32_t> last_frame_seen(0);
class_wide_value<float> give_up_timer(mech_give_up_time);

// A script number as a count: truncated, saturated at the unsigned range; negative and NaN
// give 0.
uint32_t script_count(float value)
{
  // Written as a negated test so that NaN, which fails every comparison, also ends up here.
  if (!(value > 0.0f))
    return 0;
  // As a float the unsigned maximum rounds up to 4294967296, so the test must be >= to keep that
  // value away from the cast, whose result would be undefined. The next lower float, 4294967040,
  // fits.
  if (value >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

} // namespace

light_mech_combat_ai_goal::light_mech_combat_ai_goal(ai_interface* owner_in)
    : ai_goal(owner_in), relation(get_my_entity())
{
  type_name = pstring("LIGHT_MECH_COMBAT");
}

light_mech_combat_ai_goal::~light_mech_combat_ai_goal() = default;

std::span<const tuning_key<light_mech_combat_ai_goal>> light_mech_combat_ai_goal::tuning() { return mech_keys; }

ai_goal* light_mech_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new light_mech_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void light_mech_combat_ai_goal::copy_data(const light_mech_combat_ai_goal& from)
{
  // Only tuning is copied. Timers, the thought, the engaged threat and the weapon pointers stay as
  // the new goal's own defaults until it goes into service.
  copy_tuning(tuning(), *this, from);
  for (const count_row& row : mech_counts)
    this->*row.field = from.*row.field;
}

void light_mech_combat_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (read_tuning(tuning(), *this, f, keyword))
    return;
  for (const count_row& row : mech_counts)
    if (keyword == row.keyword)
    {
      // A count from a chunk is stored as read; only script values pass through script_count.
      serial_in(f, &(this->*row.field));
      return;
    }
  warn_unknown_chunk(*this, keyword);
}

bool light_mech_combat_ai_goal::set_num(const pstring& name, float value)
{
  // The counts are looked up first because the shared table has no row for them. A script value of
  // 3.7 is stored as 3, and -2 as 0.
  for (const count_row& row : mech_counts)
    if (name == pstring(row.script))
    {
      this->*row.field = script_count(value);
      return true;
    }
  return set_tuning(tuning(), *this, name, value);
}

bool light_mech_combat_ai_goal::get_num(const pstring& name, float& value) const
{
  for (const count_row& row : mech_counts)
    if (name == pstring(row.script))
    {
      value = static_cast<float>(this->*row.field);
      return true;
    }
  return get_tuning(tuning(), *this, name, value);
}

entity* light_mech_combat_ai_goal::engaged_threat() const { return script_handles::find_as<entity>(engaged); }

float light_mech_combat_ai_goal::calculate_priority(float dt)
{
  // Asking for the priority also advances the four cooldown timers. The class-qualified call runs
  // this version even when a subclass overrides critical_processing.
  light_mech_combat_ai_goal::critical_processing(dt);
  priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
  return priority;
}

void light_mech_combat_ai_goal::critical_processing(float dt)
{
  count_down(stay_timer, dt);
  count_down(swing_dodge_cooldown, dt);
  count_down(aim_error_timer, dt);
  count_down(grenade_check_cooldown, dt);
}

void light_mech_combat_ai_goal::going_into_service()
{
  in_service = true;
  entity* me = get_my_entity();
  const char* left_ids[] = {"l_ppc_1", "l_ppc_2", "l_ppc_3", "l_ppc_4"};
  const char* right_ids[] = {"r_ppc_1", "r_ppc_2", "r_ppc_3", "r_ppc_4"};
  for (int i = 0; i < 4; ++i)
  {
    // The cast gives null when the item is missing or of another kind, so an empty entry is normal
    // and fire_side leaves it out.
    left_ppc[i] = dynamic_cast<gun*>(me->find_item_by_id(stringx(left_ids[i])));
    right_ppc[i] = dynamic_cast<gun*>(me->find_item_by_id(stringx(right_ids[i])));
  }
  left_missile = dynamic_cast<thrown_item*>(me->find_item_by_id(stringx("l_missile")));
  right_missile = dynamic_cast<thrown_item*>(me->find_item_by_id(stringx("r_missile")));
  // Cleared so that activate_aimers looks the arms up again the first time it needs them.
  left_aimer = nullptr;
  right_aimer = nullptr;
  // Held as a script handle instead of a pointer, so that engaged_threat can give null once the
  // entity has left the world.
  engaged = script_handles::of(owner->get_current_threat().get_entity());
  owner->play_animation("IDLE", mech_idle_slot, mech_idle_flags, nullptr, true);
  // The callback gets this goal back as its user data, so the link has to be removed when the goal
  // leaves service.
  damage_link.add(me, light_mech_combat_damage_callback, this);
  // A full timer delays the first fire decision by tracking_time, 3 seconds by default, counted
  // only while the thought is shoot.
  tracking_timer = tracking_time;
  // Derived once here: the default 10 gives 100. A later script change to comfort_threshhold moves
  // the close limit at once, but this one only at the next entry into service.
  far_threshold = comfort_threshhold * comfort_threshhold;
  armed = true;
  if (stay_time > 0.0f)
    stay_timer = enemy_random::spread(stay_time, stay_time_var);
}

void light_mech_combat_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(mech_idle_slot);
  damage_link.remove();
  // Besides switching the aimers off, this ends the aim animations and forgets the volley ids of
  // the arms that were on.
  activate_aimers(false, false);
  ai_goal::going_out_of_service();
}

void light_mech_combat_ai_goal::evade()
{
  // The request is only acted on by the move handler, so the thought has to change with it.
  evade_request = true;
  thought = move;
}

void light_mech_combat_ai_goal::grenade_evade()
{
  grenade_evade_request = true;
  thought = move;
}

bool light_mech_combat_ai_goal::too_much_melee_damage() const
{
  // Stays true until a move frame sets the total back to 0, so frame_advance keeps asking for a
  // reposition until then.
  return static_cast<float>(melee_damage_taken) >= melee_threshhold;
}

void light_mech_combat_ai_goal::apply_melee_damage(unsigned int amount) { melee_damage_taken += amount; }

bool light_mech_combat_ai_goal::check_for_swing_attack() const { return hero_swing_attack_running(relation.target); }

bool light_mech_combat_ai_goal::y_delta_okay() const
{
  return relation.target && std::fabs(relation.target->get_abs_position().y - get_my_entity()->get_abs_position().y) <= 1.5f;
}

uint32_t light_mech_combat_ai_goal::condition_check(float, thought_condition_t c)
{
  if (frame_count != last_frame_seen.get())
  {
    // A changed frame count drops the cached distance. -1 can mark it as unknown because a squared
    // distance is never negative.
    last_frame_seen = frame_count;
    cached_distance2 = -1.0f;
  }
  if (c == seen)
    return owner->get_flag(ai_interface::flag_eyes_detected) ? static_cast<uint32_t>(seen) : 0u;
  if (c == healthy)
  {
    // Without a damage interface the mech counts as having 0 points, which is healthy only when
    // the threshold is 0 or less.
    const damage_interface* d = get_my_entity()->damage_ifc();
    const float points = d ? static_cast<float>(d->get_hit_points().current) : 0.0f;
    return points >= health_threshhold ? static_cast<uint32_t>(healthy) : 0u;
  }
  if (c != close && c != middle && c != far && c != band)
    return 0;
  if (cached_distance2 < 0.0f)
  {
    const entity* t = engaged_threat();
    // A threat gone from the world is out of every reach.
    cached_distance2 = t ? (t->get_abs_position() - get_my_entity()->get_abs_position()).length2()
                         : std::numeric_limits<float>::max();
  }
  const float d2 = cached_distance2;
  // Both limits are compared with the squared distance. With the default 10, close is below 20
  // (about 4.5 units), middle below 100 (10 units) and far the rest. With a threshold of 2 or less
  // the middle band is empty, because close is tested first.
  const uint32_t in_band = d2 < 2.0f * comfort_threshhold ? close : d2 < far_threshold ? middle : far;
  if (c == band)
    return in_band;
  // The three bands exclude one another, so exactly one of close, middle and far is answered with
  // its own value.
  return in_band == c ? static_cast<uint32_t>(c) : 0u;
}

float light_mech_combat_ai_goal::frame_advance(float dt)
{
  // The target is taken anew each frame and may be null, so the handlers test it before use.
  relation.target = owner->get_current_threat().get_entity();
  relation.valid = 0;
  // An engaged threat that has left the world gives way to the brain's present one.
  if (!engaged_threat())
    engaged = script_handles::of(relation.target);
  ++frame_count;
  const auto in_band = static_cast<thought_condition_t>(condition_check(dt, band));
  // Low health interrupts only a deciding mech, while too much melee damage interrupts any
  // thought.
  if ((thought == decide && condition_check(dt, healthy) != healthy) || too_much_melee_damage())
  {
    // A deciding mech that has reached its destination is let through. Otherwise a mech with low
    // health would be sent off again on every arrival and never get to attack.
    if (!(thought == decide && owner->reached_dest()))
    {
      thought = move;
      reposition_request = true;
    }
  }
  // No new choice is made while an action still runs, so a spin or volley plays out first. A
  // threat at distance 7 (squared 49, middle) is shot at even unseen; at 12 it must be seen, and a
  // close one that is unseen makes the mech move.
  if (thought == decide && !has_actions())
  {
    if (in_band == close && condition_check(dt, seen) == seen)
      thought = y_delta_okay() ? punch : move;
    else if (in_band == middle || (in_band == far && condition_check(dt, seen) == seen))
      thought = shoot;
    else
      thought = move;
  }
  if (grenade_check_cooldown <= 0.0f)
    check_grenade_evasion(dt);
  // Like the grenade check, this may replace the thought, so both come before the dispatch and
  // take effect in the same frame.
  react_to_swing_attack();
  if (thought == move)
    frame_advance_move(dt, in_band);
  else if (thought == shoot)
    frame_advance_shooty(dt, in_band);
  else if (thought == punch)
    frame_advance_punch();
  else if (thought == spin)
    frame_advance_spin();
  ai_goal::frame_advance(dt);
  return priority;
}

void light_mech_combat_ai_goal::react_to_swing_attack()
{
  // Past this test the target is known to be the hero, which is why the code below uses it without
  // a null check.
  if (has_actions() || swing_dodge || !check_for_swing_attack())
    return;
  if ((relation.target->get_abs_position() - get_my_entity()->get_abs_position()).length2() > mech_swing_reach2 ||
      relation.xz_rotation_to_self(false) > mech_half_pi || swing_dodge_cooldown > 0.0f)
    return;
  // One roll serves the whole reaction. When it misses the dodge chance a cooldown starts, so a
  // single swing attack is not rolled against again every frame.
  const float r = enemy_random::unit();
  if (r <= spin_attack_chance)
    thought = spin;
  if (r < explosive_dodge_chance)
  {
    thought = move;
    swing_dodge = true;
  }
  else
    swing_dodge_cooldown = enemy_random::spread(4.0f, 1.0f);
}

vector3d light_mech_combat_ai_goal::clear_point(const vector3d& to) const
{
  entity* me = get_my_entity();
  vector3d hit;
  vector3d normal;
  // Only the straight line from the mech's own position is tested. With nothing in the way the
  // point comes back unchanged.
  if (find_intersection(me->get_abs_position(), to, me->get_primary_region(), mech_line_flags, &hit, &normal, nullptr,
                        nullptr))
    return hit + normal * 0.5f;
  return to;
}

void light_mech_combat_ai_goal::send_to(const vector3d& to, float radius)
{
  const entity* t = engaged_threat();
  // The distance that counts is the one to the engaged threat, not to the destination. The default
  // distance_to_run of 8 is exceeded above a squared 64; without an engaged threat the 0 never
  // exceeds it.
  const float d2 = t ? (t->get_abs_position() - get_my_entity()->get_abs_position()).length2() : 0.0f;
  owner->goto_position(clear_point(to), radius, d2 > distance_to_run * distance_to_run, true, false);
}

void light_mech_combat_ai_goal::face_engaged(float turn)
{
  if (const entity* t = engaged_threat())
    owner->face_point(t->get_abs_position(), turn);
}

void light_mech_combat_ai_goal::start_spin()
{
  owner->set_attack_target(relation.target);
  light_mech_spin_ai_action* s = light_mech_spin_ai_action::acquire(this);
  s->start_position = get_my_entity()->get_abs_position();
  s->damage = mech_spin_damage;
  s->hit_enabled = true;
  add_action(s);
}

void light_mech_combat_ai_goal::frame_advance_spin()
{
  if (has_actions())
    return;
  start_spin();
  // Deciding can follow at once, because frame_advance makes no choice until the spin action has
  // ended.
  thought = decide;
}

void light_mech_combat_ai_goal::frame_advance_punch()
{
  // The punch spans many frames: start the action, wait here while it runs, then choose what
  // follows. punch_started tells its own action from one left over from an earlier thought.
  if (has_actions() && punch_started)
    return;
  if (punch_started)
  {
    punch_started = false;
    // After a punch the mech repositions six times in ten; otherwise it decides anew and may punch
    // again.
    if (enemy_random::chance(0.6f))
    {
      thought = move;
      reposition_request = true;
    }
    else
      thought = decide;
    return;
  }
  if (has_actions())
    return;
  owner->set_attack_target(relation.target);
  if (relation.target)
    owner->face_point(relation.target->get_abs_position(), 0.5f);
  attack_ai_action* p = attack_ai_action::acquire(this);
  p->setup(stringx("PUNCH"), mech_punch_slot, stringx("PUNCH_ATTACK"), false, false, true, true, false, 1.0f);
  add_action(p);
  punch_started = true;
}

void light_mech_combat_ai_goal::evade_step()
{
  // Only an evade after a hit may turn into a spin; a grenade always gets the sidestep, if evasion
  // is allowed.
  if (evade_request && !has_actions() && enemy_random::chance(spin_attack_chance))
    start_spin();
  else
  {
    if (allow_evasion && !owner->is_jockeying())
    {
      vector3d point;
      generate_evade_point(point);
      owner->jockey_to(point);
    }
    volley_started = false;
  }
  // Both requests are cleared even when no sidestep could start, so one hit or grenade gets one
  // attempt. The thought stays move, and wander_step returns it to decide.
  evade_request = false;
  grenade_evade_request = false;
}

void light_mech_combat_ai_goal::swing_dodge_step()
{
  // The first frame starts the sidestep and sets moving; later frames do nothing until the
  // jockeying ends, and then the branch below closes the dodge.
  if (!owner->is_jockeying() && !moving)
  {
    const float r = enemy_random::unit();
    const float d = enemy_random::spread(6.0f, 2.0f);
    const po& frame = get_my_entity()->get_abs_po();
    const vector3d side = frame.get_x_facing() * (r >= 0.5f ? d : -d);
    owner->jockey_to(clear_point(frame.get_position() + side));
    moving = true;
  }
  else if (moving && !owner->is_jockeying())
  {
    face_engaged(0.75f);
    thought = decide;
    moving = false;
    swing_dodge = false;
    swing_dodge_cooldown = enemy_random::spread(4.0f, 2.0f);
  }
}

void light_mech_combat_ai_goal::wander_step()
{
  // Arriving counts only while the give-up timer still has time. Once it has run out, the code
  // goes on to pick a new spot even if the mech is still moving.
  if ((owner->reached_dest() || owner->is_jockeying()) && give_up_timer.get() > 0.0f)
  {
    face_engaged(0.75f);
    thought = decide;
    moving = false;
    return;
  }
  if ((moving && give_up_timer.get() > 0.0f) || swing_dodge)
    return;
  const entity* t = engaged_threat();
  if (!t)
    return;
  vector3d to;
  // With the defaults, seven times in ten the goal is a point 5 units along the threat's z facing;
  // otherwise it is a point found within 20 units of the threat.
  if (enemy_random::unit() >= close_range_chance)
    to = t->get_abs_position() + t->get_abs_po().get_z_facing() * (0.5f * comfort_threshhold);
  else
    to = find_point_within_radius(t->get_abs_position(), 2.0f * comfort_threshhold, {1.0f, 0.01f, 1.0f});
  // Until stay_timer runs out no new destination is given, which keeps the mech from changing
  // place too often.
  if (stay_timer <= 0.0f)
  {
    send_to(to, 1.0f);
    stay_timer = enemy_random::spread(stay_time, stay_time_var);
  }
  moving = true;
  volley_started = false;
}

void light_mech_combat_ai_goal::frame_advance_move(float dt, thought_condition_t)
{
  // The timer belongs to all light mechs together, so two of them moving at once use up its 3
  // seconds in about 1.5.
  count_down(give_up_timer.get(), dt);
  // One step runs per frame, in order of urgency: evading, repositioning, the swing dodge, then
  // wandering.
  if (evade_request || grenade_evade_request)
    evade_step();
  else if (reposition_request)
  {
    reposition_request = false;
    if (const entity* t = engaged_threat())
    {
      send_to(find_point_within_radius(t->get_abs_position(), 2.0f * comfort_threshhold, {1.0f, 0.01f, 1.0f}), 1.0f);
      moving = true;
    }
  }
  else if (swing_dodge && allow_evasion)
    swing_dodge_step();
  else
    wander_step();
  // The move answers the damage taken, so the total starts over. If it stayed, frame_advance would
  // force a reposition every frame.
  if (too_much_melee_damage())
    melee_damage_taken = 0;
  // Refilled only after the steps, because wander_step reads an empty timer as the sign to give
  // up.
  if (give_up_timer.get() <= 0.0f)
    give_up_timer = mech_give_up_time;
}

void light_mech_combat_ai_goal::generate_evade_point(vector3d& out)
{
  const po& frame = get_my_entity()->get_abs_po();
  const vector3d p = frame.get_position();
  const vector3d a = p + frame.get_x_facing() * mech_evade_length;
  const vector3d b = p - frame.get_x_facing() * mech_evade_length;
  const vector3d up = p + frame.get_y_facing() * mech_evade_length;
  auto clear = [&](const vector3d& to) {
    line_info line;
    line.start = p;
    line.end = to;
    return !line.check_collision(mech_line_flags, false);
  };
  // Stands when both sides are blocked, so the caller gets a point in any case.
  out = a;
  // The +x side is tried first and the other only if that is blocked. Upward is considered only
  // once a side is clear, and then taken half the time if it is clear too.
  for (const vector3d& side : {a, b})
    if (clear(side))
    {
      out = enemy_random::chance(0.5f) && clear(up) ? up : side;
      return;
    }
}

void light_mech_combat_ai_goal::check_grenade_evasion(float dt)
{
  if (evade_request)
    return;
  const vector3d at = get_my_entity()->get_abs_position();
  scan_approaching_grenades(
      at, mech_grenade_margin, [this] { return !evade_request; },
      [&](grenade& g) {
        float chance = web_goo_dodge_chance;
        const thrown_item* weapon = g.get_weapon();
        const physical_interface* phys = weapon ? weapon->physical_ifc() : nullptr;
        // A weapon at rest with its y axis nearly upright doubles the chance: the default 0.4
        // becomes 0.8.
        if (phys && phys->is_effectively_standing() && weapon->get_abs_po().get_y_facing().y > 0.8f)
          chance *= 2.0f;
        // A close threat prevents the grenade dodge. A failed roll sets no cooldown, so the next
        // frame checks again.
        if (enemy_random::chance(chance) && (condition_check(dt, far) == far || condition_check(dt, middle) == middle))
        {
          grenade_evade();
          grenade_check_cooldown = enemy_random::spread(3.0f, 0.5f);
        }
      });
}

void light_mech_combat_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<light_mech_combat_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!d)
    return;
  const damage_info hit = d->get_last_hit();
  if (!goal->armed || !me->is_alive())
    return;
  // Clamped before the cast: a negative amount such as -5 would turn into 4294967291 and pass the
  // melee threshold at once.
  const auto amount = static_cast<unsigned int>(std::max(0, hit.amount));
  float dodge_chance = 0.0f;
  if (hit.type == DAMAGE_MELEE)
    dodge_chance = goal->melee_dodge_chance;
  else if (hit.type == DAMAGE_BLAST)
    dodge_chance = goal->explosive_dodge_chance;
  else
    return;
  const bool dodged = enemy_random::chance_at_most(dodge_chance);
  // A blast from a hero in the middle of a swing attack cannot be dodged. It is counted like any
  // failed roll, so the melee total also holds blast damage.
  if (dodged && !(hit.type == DAMAGE_BLAST && hero_swing_attack_running(hit.get_attacker())))
  {
    // A dodged hit is set to 0 on the damage interface itself, since hit is a local copy, and it
    // adds nothing to the melee total.
    d->edit_last_hit().amount = 0;
    goal->evade();
  }
  else
    goal->apply_melee_damage(amount);
}
