/*
 * Runs a turret that opens for a threat, aims, fires by script and closes after standing idle. The
 * brain's crouched flag records whether it is open, and close_timer grows while an open turret is
 * out of service. Once that timer reaches its limit, calculate_priority() votes high enough to
 * bring the goal back without a threat, and going_into_service() then starts the closing. While in
 * service, frame_advance() chooses between closing, opening and firing. Scripts run as queued
 * actions, and later stages wait for the queue to empty.
 */
#include "enemies/machines/generic_turret_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <algorithm>
#include <cmath>

namespace
{
using turret = generic_turret_ai_goal;

constexpr tuning_key<turret> turret_keys[] = {
    priority_mod_key<turret>(),
    real_key<turret>("max_dist", "MAX_DIST", &turret::max_dist),
    real_key<turret>("distance_to_threat", "DISTANCE_TO_THREAT", &turret::distance_to_threat),
    real_key<turret>("reload_time", "RELOAD_TIME", &turret::reload_time),
    real_key<turret>("reload_var", "RELOAD_VAR", &turret::reload_var),
    real_key<turret>("wait_to_close_time", "WAIT_TO_CLOSE_TIME", &turret::wait_to_close_time),
};

// Ties one script field to two names: the keyword used in chunk files and the name used by the
// string get and set calls.
struct turret_script_row
{
  const char* keyword;
  const char* script;
  stringx turret::* field;
};
constexpr turret_script_row turret_script_rows[] = {
    {"activate_script", "ACTIVATE_SCRIPT", &turret::activate_script},
    {"deactivate_script", "DEACTIVATE_SCRIPT", &turret::deactivate_script},
    {"fire_script", "FIRE_SCRIPT", &turret::fire_script},
};

constexpr float turret_half_pi = 1.5707964f;
// Far above the 1.0 voted for a threat, so that closing can win service.
constexpr float turret_close_vote = 1002.0f;
constexpr int turret_aim_slot = 4;
constexpr unsigned int turret_aim_flags = 0xa05;
constexpr int turret_sight_flags = 0x21;

const pstring& turret_aimer_name()
{
  static const pstring name("TURRET");
  return name;
}
} // namespace

// The default span is a quarter turn to either side, whose cosine is about 0, so a target anywhere
// in front of the aim passes the fire test.
generic_turret_ai_goal::generic_turret_ai_goal(ai_interface* owner_in)
    : ai_goal(owner_in), attack_span_cos(std::cos(turret_half_pi)), relation(get_my_entity())
{
  type_name = pstring("GENERIC_TURRET");
  if (physical_interface* phys = get_my_entity()->physical_ifc())
    phys->set_flag(physical_interface::IMMOVABLE, true);
}

std::span<const tuning_key<generic_turret_ai_goal>> generic_turret_ai_goal::tuning() { return turret_keys; }

ai_goal* generic_turret_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new generic_turret_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void generic_turret_ai_goal::copy_data(const generic_turret_ai_goal& from)
{
  // max_dist is in the tuning table, so copy_tuning() overwrites it. Saving and restoring it
  // leaves the receiving goal with its own range.
  const float kept_max_dist = max_dist;
  copy_tuning(tuning(), *this, from);
  max_dist = kept_max_dist;
  attack_span_cos = from.attack_span_cos;
  for (const turret_script_row& row : turret_script_rows)
    this->*row.field = from.*row.field;
}

void generic_turret_ai_goal::set_attack_span(float angle) { attack_span_cos = std::cos(angle); }

void generic_turret_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (read_tuning(tuning(), *this, f, keyword))
    return;
  if (keyword == "attack_span")
  {
    float angle = 0.0f;
    serial_in(f, &angle);
    set_attack_span(angle);
    return;
  }
  for (const turret_script_row& row : turret_script_rows)
    if (keyword == row.keyword)
    {
      serial_in(f, &(this->*row.field));
      return;
    }
  warn_unknown_chunk(*this, keyword);
}

bool generic_turret_ai_goal::set_num(const pstring& name, float value)
{
  if (name == pstring("ATTACK_SPAN"))
  {
    set_attack_span(value);
    return true;
  }
  return set_tuning(tuning(), *this, name, value);
}

bool generic_turret_ai_goal::get_num(const pstring& name, float& value) const
{
  if (name == pstring("ATTACK_SPAN"))
  {
    // The clamp keeps acos within its domain. The sign of the angle is lost in the cosine, so a
    // span set as -0.5 reads back as 0.5.
    value = std::acos(std::clamp(attack_span_cos, -1.0f, 1.0f));
    return true;
  }
  return get_tuning(tuning(), *this, name, value);
}

stringx* generic_turret_ai_goal::script_field(const pstring& name)
{
  for (const turret_script_row& row : turret_script_rows)
    if (name == pstring(row.script))
      return &(this->*row.field);
  return nullptr;
}

bool generic_turret_ai_goal::set_ifc_str(const pstring& name, const stringx& value)
{
  stringx* field = script_field(name);
  if (field)
    *field = value;
  return field != nullptr;
}

bool generic_turret_ai_goal::get_ifc_str(const pstring& name, stringx& value) const
{
  const stringx* field = const_cast<generic_turret_ai_goal*>(this)->script_field(name);
  if (field)
    value = *field;
  return field != nullptr;
}

bool generic_turret_ai_goal::is_activated() const { return owner->get_flag(ai_interface::flag_crouched); }

int generic_turret_ai_goal::get_state() const
{
  // Tested first because the timer can run out while the crouched flag is still set, and the
  // turret then counts as closing rather than open.
  if (close_timer >= wait_to_close_time)
    return closing;
  if (!is_activated())
    return closed;
  return aim_pending ? opening : open;
}

void generic_turret_ai_goal::critical_processing(float dt)
{
  if (!in_service && is_activated())
    close_timer += dt;
}

float generic_turret_ai_goal::calculate_priority(float dt)
{
  // The qualified name bypasses virtual dispatch, so an override in a derived goal is not run from
  // here.
  generic_turret_ai_goal::critical_processing(dt);
  // A threat takes precedence over an expired timer. Without one, a timer of 6 against a limit of
  // 5 votes 1002, and a timer of 4 votes 0.
  if (owner->get_current_threat().get_entity())
    priority = 1.0f;
  else
    priority = close_timer >= wait_to_close_time ? turret_close_vote : 0.0f;
  return priority;
}

// The signature is added to the name and has to match the arguments set: "fire" becomes
// "fire(entity,entity)" with a threat and "fire(entity)" without. An empty name queues nothing.
void generic_turret_ai_goal::run_script(const stringx& name, entity* threat)
{
  if (name.length() == 0)
    return;
  script_ai_action* a = script_ai_action::acquire(this);
  a->set_entity_arg(0, get_my_entity());
  if (threat)
  {
    a->function_name = name + "(entity,entity)";
    a->arg_kind = 4;
    a->set_entity_arg(1, threat);
  }
  else
  {
    a->function_name = name + "(entity)";
    a->arg_kind = 1;
  }
  add_action(a);
}

void generic_turret_ai_goal::activate()
{
  owner->set_flag(ai_interface::flag_crouched, true);
  run_script(activate_script, nullptr);
  // Aiming is put off until open_and_fire() finds the opening script finished.
  aim_pending = true;
}

void generic_turret_ai_goal::going_into_service()
{
  in_service = true;
  reload_timer = 0.0f;
  if (owner->get_current_threat().get_entity())
  {
    close_timer = 0.0f;
    if (!is_activated())
      activate();
    aim_pending = true;
    return;
  }
  // Arriving without a threat means closing. close_timer is left as it is, because frame_advance()
  // needs it past the limit to stay in its closing branch until the script ends.
  owner->set_flag(ai_interface::flag_crouched, false);
  get_my_entity()->kill_anim(turret_aim_slot);
  run_script(deactivate_script, nullptr);
}

void generic_turret_ai_goal::going_out_of_service()
{
  close_timer = 0.0f;
  owner->set_aimer_active(turret_aimer_name(), false);
  ai_goal::going_out_of_service();
}

bool generic_turret_ai_goal::in_range() const
{
  // A negative max_dist means unlimited range and exactly zero means no target is in range.
  if (max_dist < 0.0f)
    return true;
  if (max_dist == 0.0f)
    return false;
  return const_cast<target_info&>(relation).distance_to_target(false) <= max_dist;
}

float generic_turret_ai_goal::frame_advance(float dt)
{
  entity* threat = owner->get_current_threat().get_entity();
  // The target is renewed each frame and valid cleared, so distance and sight are worked out
  // afresh for the present threat.
  relation.target = threat;
  relation.valid = 0;
  if (close_timer >= wait_to_close_time)
  {
    owner->set_aimer_active(turret_aimer_name(), false);
    if (!has_actions())
      close_timer = 0.0f;
  }
  else if (!is_activated() && !has_actions())
  {
    owner->set_aimer_active(turret_aimer_name(), false);
    activate();
    close_timer = 0.0f;
  }
  else if (is_activated())
    open_and_fire(dt, threat);
  return ai_goal::frame_advance(dt);
}

void generic_turret_ai_goal::open_and_fire(float dt, entity* threat)
{
  ai_auto_aim* aimer = owner->get_aimer(turret_aimer_name());
  // The aim animation and the aimer start once per request, after the opening script has left the
  // queue.
  if (!has_actions() && aim_pending)
  {
    owner->play_animation("TURRET_AIM", turret_aim_slot, turret_aim_flags, nullptr, true);
    if (aimer)
      aimer->set_active(true);
    aim_pending = false;
  }
  if (aim_pending || !threat)
    return;
  if (aimer)
    aimer->set_target(threat->get_abs_position());
  if (has_actions())
    return;
  // Reached only with no action running, so the time a fire script takes is not counted towards
  // the reload.
  count_down(reload_timer, dt);
  if (reload_timer > 0.0f || !aimer || !relation.has_los_to_target(false, turret_sight_flags) || !in_range())
    return;
  // The reload restarts before the aim is compared with the span, so an attempt outside the span
  // also waits for the next reload.
  reload_timer = enemy_random::spread(reload_time, reload_var);
  if (fire_script.length() && aimer->get_aim_dot() >= attack_span_cos)
    run_script(fire_script, threat);
}
