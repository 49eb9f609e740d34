/*
 * Webbing arrives through add_webbing, which feeds a meter or, in damage mode, a carry of hit
 * points, and normally marks the frame as webbed. calculate_priority turns that mark into a vote,
 * and trap_active then holds the vote until the breakout animation ends. frame_advance reads the
 * mark to choose between holding, draining and breaking out, then clears it, so webbing counts
 * only for the next advance. Leaving service clears the meter, the carry and the flags these
 * methods share.
 */
#include "enemies/reactions/web_trap_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"

#include <cmath>

namespace
{
using trap = web_trap_ai_goal;

// Each non_ entry points at the same field as its switch, so a pair is one setting. Copying,
// script access and chunk reading all go through this table, so a number added here reaches them
// without further code.
constexpr tuning_key<trap> web_trap_keys[] = {
    real_key<trap>("trap_time", "TRAP_TIME", &trap::trap_time),
    real_key<trap>("decay_factor", "DECAY_FACTOR", &trap::decay_factor),
    switch_key<trap>("fatal", "FATAL", &trap::fatal),
    unset_key<trap>("non_fatal", &trap::fatal),
    switch_key<trap>("hp_based", "HP_BASED", &trap::hp_based),
    unset_key<trap>("non_hp_based", &trap::hp_based),
    real_key<trap>("min_hp_percent", "MIN_HP_PERCENT", &trap::min_hp_percent),
    switch_key<trap>("does_damage", "DOES_DAMAGE", &trap::does_damage),
    unset_key<trap>("non_damage", &trap::does_damage),
    priority_mod_key<trap>(),
};

constexpr float trap_vote = 1.95f;
constexpr int trap_slot = 9;
constexpr unsigned int trap_loop_flags = 0xa05;
constexpr unsigned int trap_once_flags = 0xa01;
// A trap starts this far full.
constexpr float first_fill = 0.01f;
// Each hit point of a hit takes this share of the trap time off the meter.
constexpr float hit_drain = 0.01f;
constexpr uint32_t trap_posture_flags = ai_interface::flag_laid_while_prone | ai_interface::flag_prone_front |
                                   ai_interface::flag_prone_back | ai_interface::flag_knocked_down;
constexpr uint32_t trap_webbed_mark = ai_interface::flags2_report_requested;
constexpr uint32_t web_source_mark = ai_interface::flags2_investigate_pos;
constexpr uint32_t skip_wounded_mark = ai_interface::flags2_no_wound;
constexpr unsigned being_webbed_signal = 37;

// The hero's breakout tuning speeds the drain; 1 without a hero goal.
float breakout_speed()
{
  entity* hero = world_hero();
  float mod = 1.0f;
  // Asked for on each timed drain step, so a change in the hero's tuning also acts on a trap that
  // is already running.
  if (hero && hero->ai_ifc() && hero->ai_ifc()->get_goal_num(pstring("TARNOKX"), pstring("TIE_BREAKOUT_SPEED_MOD"), mod))
    return mod;
  return 1.0f;
}
} // namespace

web_trap_ai_goal::web_trap_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("web_trap"); }

std::span<const tuning_key<web_trap_ai_goal>> web_trap_ai_goal::tuning() { return web_trap_keys; }

ai_goal* web_trap_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new web_trap_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void web_trap_ai_goal::copy_data(const web_trap_ai_goal& from)
{
  // Only tuning is copied; meter, carry and flags keep their defaults, so a copy starts untrapped.
  // The strings are not in the table and need their own lines.
  copy_tuning(tuning(), *this, from);
  attach_node = from.attach_node;
  web_script = from.web_script;
  breakout_script = from.breakout_script;
}

void web_trap_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // The string keys share no keyword with the table, so taking them first changes no match.
  if (keyword == "attach_node")
    serial_in(f, &attach_node);
  else if (keyword == "web_script")
    serial_in(f, &web_script);
  else if (keyword == "breakout_script")
    serial_in(f, &breakout_script);
  else if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool web_trap_ai_goal::set_num(const pstring& name, float value) { return set_tuning(tuning(), *this, name, value); }

bool web_trap_ai_goal::get_num(const pstring& name, float& value) const
{
  // These two are worked out from the running trap and can only be read, since set_num knows just
  // the table.
  if (name == pstring("TRAP_PERCENT"))
    value = get_trap_percent();
  else if (name == pstring("BEING_WEBBED"))
    value = being_webbed ? 1.0f : 0.0f;
  else
    return get_tuning(tuning(), *this, name, value);
  return true;
}

entity* web_trap_ai_goal::get_attach_node() { return member_or_self(*get_my_entity(), attach_node); }

// A fraction, not a percentage: 0.5 s in a 2 s trap gives 0.25. A trap time of 0 gives 0 instead
// of a division by zero.
float web_trap_ai_goal::get_trap_percent() const { return trap_time > 0.0f ? trap_meter / trap_time : 0.0f; }

int web_trap_ai_goal::get_state() const
{
  if (!in_service)
    return 0;
  // The order matters: a breakout outranks the other states, and the meter is looked at only when
  // neither flag applies.
  if (breaking_out)
    return breaking;
  if (being_webbed)
    return filling;
  return full_anim_played && trap_meter >= trap_time ? full : draining;
}

float web_trap_ai_goal::calculate_priority(float)
{
  // Webbing taken before service does not build up; it only raises the vote, and service entry
  // sets the starting fill.
  if (!in_service)
    trap_meter = 0.0f;
  priority = webbed_this_frame || trap_active ? trap_vote : 0.0f;
  return priority;
}

void web_trap_ai_goal::play(const char* name, unsigned int flags)
{
  // The trap's animations share one slot, which is also the slot frame_advance watches for the end
  // of the breakout and service exit clears.
  owner->play_animation(pstring(crouched_name(*owner, name).c_str()), trap_slot, flags, nullptr, true);
}

void web_trap_ai_goal::start_script(const stringx& name) const
{
  // An empty name means no script. A name "foo" starts "foo(entity)" with this character as its
  // argument.
  if (name.length() > 0)
    start_level_hook(name + "(entity)", {hook_entity(get_my_entity())});
}

void web_trap_ai_goal::going_into_service()
{
  in_service = true;
  owner->flags &= ~trap_posture_flags;
  being_webbed = trap_active = true;
  full_anim_played = breaking_out = false;
  get_my_entity()->raise_signal(being_webbed_signal);
  play("WEB_TRAP", trap_loop_flags);
  owner->stop_movement(true);
  trap_meter = first_fill * trap_time;
  start_script(web_script);
}

// The result tells the caller whether the webbing still has an effect: false for a dead or hidden
// character, during a breakout, and once the meter is full. In damage mode it is false when the
// hit has killed.
bool web_trap_ai_goal::add_webbing(float amount, entity* webber)
{
  entity* me = get_my_entity();
  if (!me->is_alive() || !me->is_visible())
    return false;
  if (webber)
  {
    owner->flags2 |= web_source_mark;
    owner->investigate_pos = webber->get_abs_position();
  }
  owner->flags2 |= trap_webbed_mark;
  if (breaking_out)
    return false;
  if (does_damage)
  {
    add_damage(amount, webber);
    webbed_this_frame = true;
    return me->is_alive();
  }
  fill(amount);
  return webbed_this_frame;
}

void web_trap_ai_goal::add_damage(float amount, entity* webber)
{
  // With no trap time to spread it over, the webbing deals the whole hit points at once.
  const float full_hp = get_my_entity()->get_full_hit_points();
  // A whole trap time of webbing adds up to the full hit points: 0.1 s at 50 hit points and a 2 s
  // trap adds 2.5, of which 2 are dealt and 0.5 waits.
  damage_carry += trap_time > 0.0f ? amount * full_hp / trap_time : full_hp;
  if (damage_carry >= 1.0f)
    deal_carry(webber);
}

void web_trap_ai_goal::deal_carry(entity* source)
{
  entity* me = get_my_entity();
  const float whole = std::floor(damage_carry);
  damage_carry -= whole;
  if (damage_interface* d = me->damage_ifc())
    d->apply_damage(source, static_cast<int>(whole), DAMAGE_PLAIN, me->get_abs_position(), YVEC, 0, pstring(), ZEROVEC);
}

void web_trap_ai_goal::fill(float amount)
{
  trap_meter += amount;
  if (trap_meter < trap_time)
  {
    webbed_this_frame = true;
    return;
  }
  // Clearing the mark makes add_webbing return false and lets the next advance start draining,
  // even if webbing still comes in.
  being_webbed = webbed_this_frame = false;
  trap_meter = trap_time;
  if (!full_anim_played)
  {
    full_anim_played = true;
    play("WEB_TRAP_FULL", trap_loop_flags);
  }
  if (!fatal)
    return;
  // An emptied meter sends the next frame_advance straight to the breakout, which in turn lets the
  // vote go.
  if (decay_factor > 0.0f)
    trap_meter = 0.0f;
  entity* me = get_my_entity();
  if (damage_interface* d = me->damage_ifc())
    d->set_hit_points(0);
  me->raise_signal(entity::DESTROYED);
}

void web_trap_ai_goal::drain(float dt)
{
  being_webbed = false;
  // A hit replaces the timed drain for that frame and ignores dt: 10 points on a 2 s trap take off
  // 0.2. Without hits, a full 2 s meter at the default decay of 0.25 and speed 1 lasts 8 s.
  if (owner->get_flag(ai_interface::flag_hit))
    trap_meter -= trap_time * hit_drain * static_cast<float>(owner->get_last_damage().amount);
  else
    trap_meter -= breakout_speed() * dt * decay_factor;
}

void web_trap_ai_goal::break_out()
{
  being_webbed = false;
  trap_meter = 0.0f;
  breaking_out = true;
  play("WEB_TRAP_BREAK", trap_once_flags);
  start_script(breakout_script);
}

float web_trap_ai_goal::frame_advance(float dt)
{
  if (does_damage)
  {
    // Damage mode has no meter to run down, so the first frame without webbing ends the trap.
    if (!webbed_this_frame && !breaking_out)
      break_out();
  }
  else if (!breaking_out && decay_factor > 0.0f && (!webbed_this_frame || owner->get_flag(ai_interface::flag_hit)))
  {
    if (trap_meter > 0.0f)
      drain(dt);
    // A meter that runs out, to 0 or below, lets the character go: it never stays shut at 0.
    if (trap_meter <= 0.0f)
      break_out();
  }
  // Dropping trap_active ends the vote at the next bid; until then the goal keeps its hold through
  // the whole breakout animation.
  if (breaking_out && get_my_entity()->anim_finished(trap_slot))
    trap_active = false;
  webbed_this_frame = false;
  owner->flags2 |= skip_wounded_mark;
  return ai_goal::frame_advance(dt);
}

void web_trap_ai_goal::going_out_of_service()
{
  in_service = false;
  dump_actions();
  webbed_this_frame = being_webbed = false;
  trap_meter = 0.0f;
  get_my_entity()->kill_anim(trap_slot);
  // A trap cut short by another goal has not run its breakout script yet; break_out has already
  // started it otherwise. This must be tested before breaking_out is cleared below.
  if (!breaking_out)
    start_script(breakout_script);
  if (does_damage && damage_carry > 0.0f)
  {
    // The carry is below 1 here, so the result lies between 1 and 1.5 and exactly one point is
    // dealt: 0.3 becomes 1. The webber is not remembered, so the character itself is the source.
    damage_carry = std::max(1.0f, damage_carry + 0.5f);
    deal_carry(get_my_entity());
  }
  damage_carry = 0.0f;
  trap_active = full_anim_played = breaking_out = false;
}
