/*
 * Holds on to one victim and runs two separate countdowns against it, one for punches and one for
 * threats. calculate_priority() finds the victim and stores its handle; the other methods turn
 * that handle back into an entity whenever they need it and must expect null. frame_advance()
 * walks, punches, threatens and turns according to the squared distance, and leaving service drops
 * the victim and the forced look.
 */
#include "ai/threaten_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"

#include <algorithm>

namespace
{
constexpr float threaten_priority = 0.6f;
// Both reaches are squared for length2(): punches land within 2, threats within 3.
constexpr float threaten_punch_reach2 = 4.0f;
constexpr float threaten_reach2 = 9.0f;
constexpr float threaten_approach_arrival = 1.5f;
constexpr float threaten_facing_tolerance = 0.5235988f;
constexpr float threaten_turn_rate = 3.14159265f;
constexpr int threaten_anim_slot = 7;
constexpr float threaten_search_radius = 9999.0f;
// Nearest, and seen by the eyes with their ranges widened.
constexpr unsigned int threaten_search_flags = 0x9;

// Draws evenly around the mean: 4 with a spread of 1 gives 3 to 5 seconds.
float threaten_spread_draw(float mean, float spread) { return mean + spread * (2.0f * tarnok::rand_fraction() - 1.0f); }

struct threaten_names
{
  pstring attack_time{"ATTACK_TIME"};
  pstring attack_time_var{"ATTACK_TIME_VAR"};
  pstring threaten_time{"THREATEN_TIME"};
  pstring threaten_time_var{"THREATEN_TIME_VAR"};
};
const threaten_names& threaten_keys()
{
  static const threaten_names names;
  return names;
}
} // namespace

threaten_ai_goal::threaten_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("threaten"); }

// Only the four settings are carried over; the copy starts with no victim and with its timers at
// zero.
ai_goal* threaten_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new threaten_ai_goal(to);
  g->attack_time = attack_time;
  g->attack_time_var = attack_time_var;
  g->threaten_time = threaten_time;
  g->threaten_time_var = threaten_time_var;
  return g;
}

void threaten_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // Pairs each keyword with the member it fills, so a new setting needs one more row here, and
  // also a line in value_of() and make_copy().
  const struct
  {
    const char* keyword;
    float* field;
  } fields[] = {{"attack_time", &attack_time},
                {"attack_time_var", &attack_time_var},
                {"threaten_time", &threaten_time},
                {"threaten_time_var", &threaten_time_var}};
  for (const auto& k : fields)
    if (keyword == k.keyword)
    {
      serial_in(f, k.field);
      return;
    }
  ai_goal::handle_chunk(f, keyword);
}

// The one lookup behind set_num() and get_num(); null means the name is not one of these settings
// and goes on to the base.
float* threaten_ai_goal::value_of(const pstring& name)
{
  const threaten_names& k = threaten_keys();
  if (name == k.attack_time)
    return &attack_time;
  if (name == k.attack_time_var)
    return &attack_time_var;
  if (name == k.threaten_time)
    return &threaten_time;
  if (name == k.threaten_time_var)
    return &threaten_time_var;
  return nullptr;
}

bool threaten_ai_goal::set_num(const pstring& name, float value)
{
  float* v = value_of(name);
  if (!v)
    return ai_goal::set_num(name, value);
  *v = value;
  return true;
}

bool threaten_ai_goal::get_num(const pstring& name, float& value) const
{
  // The cast only lets a const method share value_of(); the value is read and not written.
  float* v = const_cast<threaten_ai_goal*>(this)->value_of(name);
  if (!v)
    return ai_goal::get_num(name, value);
  value = *v;
  return true;
}

entity* threaten_ai_goal::get_victim() const { return script_handles::find_as<entity>(victim); }

float threaten_ai_goal::calculate_priority(float)
{
  // A live victim is kept even if another character comes nearer; the search runs only when there
  // is none. When it finds nobody the handle becomes 0.
  if (owner->get_disable_count() > 0)
    victim = 0;
  else if (const entity* v = get_victim(); !v || !v->is_alive())
  {
    const ai_interface* found = owner->find_ai_by_team(victim_teams, threaten_search_flags, threaten_search_radius);
    victim = found ? script_handles::of(found->get_my_entity()) : 0;
  }
  // Looked up again because the handle may have just been cleared or replaced.
  const entity* v = get_victim();
  priority = v && v->is_alive() ? threaten_priority : 0.0f;
  return priority;
}

void threaten_ai_goal::going_into_service()
{
  in_service = true;
  play_combat_idle();
  // Fresh draws on entry, so with the default times neither a punch nor a threat comes at once.
  attack_timer = threaten_spread_draw(attack_time, attack_time_var);
  threaten_timer = threaten_spread_draw(threaten_time, threaten_time_var);
}

// Restarts only the punch countdown; the one for threats runs on.
void threaten_ai_goal::punch(entity* v)
{
  owner->set_attack_target(v);
  attack_timer = threaten_spread_draw(attack_time, attack_time_var);
  attack_ai_action* a = attack_ai_action::acquire(this);
  a->setup(stringx("PUNCH"), threaten_anim_slot, stringx(""), false, false, true, true, false, 1.0f);
  add_action(a);
}

void threaten_ai_goal::threaten(entity* v)
{
  owner->set_attack_target(v);
  threaten_timer = threaten_spread_draw(threaten_time, threaten_time_var);
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(stringx("THREATEN"), threaten_anim_slot, stringx("THREATEN"), false, false, false, true, false, 1.0f);
  add_action(a);
  // Sent as the animation is queued, not at a set moment within it.
  owner->send_message(v->ai_ifc(), ai_radio_message(owner, RADIO_HURT, 1.0f));
}

void threaten_ai_goal::turn_toward(const entity& v, float dt) const
{
  const vector3d at = v.get_abs_position();
  if (owner->xz_facing_point(at, threaten_facing_tolerance))
    return;
  // The turn is capped at half a circle a second: 0.1 s allows about 0.31 radians.
  const float limit = threaten_turn_rate * dt;
  owner->apply_rotation(std::clamp(owner->get_xz_rotation_to_point(at), -limit, limit), false);
}

float threaten_ai_goal::frame_advance(float dt)
{
  attack_timer = std::max(0.0f, attack_timer - dt);
  threaten_timer = std::max(0.0f, threaten_timer - dt);
  entity* v = get_victim();
  const entity* me = get_my_entity();
  // The victim can die or leave the world after the vote, so it is checked again before use. The
  // base still advances, which keeps actions already started going.
  if (!v || !v->is_alive() || !me)
  {
    victim = 0;
    owner->end_forced_look();
    return ai_goal::frame_advance(dt);
  }
  owner->force_lookat(v, true);
  // At a distance of 2.5 the square is 6.25: too far to punch, so it walks on, but near enough to
  // threaten. At 1.5 the square is 2.25 and both are open.
  const float d2 = (v->get_abs_position() - me->get_abs_position()).length2();
  if (d2 <= threaten_punch_reach2)
  {
    if (attack_timer <= 0.0f && !has_actions())
      punch(v);
  }
  else
    owner->goto_position(v->get_abs_position(), threaten_approach_arrival, true, true, false);
  // has_actions() is asked again here because punch() may have added an action just above.
  if (d2 <= threaten_reach2 && threaten_timer <= 0.0f && !has_actions())
    threaten(v);
  turn_toward(*v, dt);
  return ai_goal::frame_advance(dt);
}

void threaten_ai_goal::going_out_of_service()
{
  stop_slot0_anim();
  // The next vote then searches afresh instead of returning to the old victim.
  victim = 0;
  owner->end_forced_look();
  ai_goal::going_out_of_service();
}
