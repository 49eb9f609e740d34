/*
 * Two goals built on one pattern: while no action runs, a timer counts down, and once it has run
 * out a target's position is read and an attack is queued there. The timer stands still during an
 * action. The defensive goal bids by the distance to its threat and takes its numbers from a
 * tuning table, while the test goal bids a constant and uses fixed numbers.
 */
#include "enemies/bosses/harrake_side_ai_goals.h"

#include "ai/ai_interface.h"
#include "ai/grenade_ai_actions.h"
#include "enemies/bosses/harrake_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "items/thrown_item.h"

namespace
{
using defensive = harrake_defensive_ai_goal;

constexpr tuning_key<defensive> defensive_keys[] = {
    real_key<defensive>("fire_delay", "FIRE_DELAY", &defensive::fire_delay),
    real_key<defensive>("accuracy", "ACCURACY", &defensive::accuracy),
    real_key<defensive>("max_dist", "MAX_DIST", &defensive::max_dist),
    whole_key<defensive>("num_feathers", "NUM_FEATHERS", &defensive::num_feathers),
    priority_mod_key<defensive>(),
};

constexpr float active_priority = 1.2f;
// Above the defensive goal's 1.2, so the test goal outbids it whenever both are present.
constexpr float test_priority = 10.0f;
constexpr float test_interval = 10.0f;
constexpr float test_spread = 6.0f;
constexpr int test_feathers = 6;
} // namespace

// Defensive goal

harrake_defensive_ai_goal::harrake_defensive_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("HARRAKE_DEFENSIVE");
}

std::span<const tuning_key<harrake_defensive_ai_goal>> harrake_defensive_ai_goal::tuning() { return defensive_keys; }

ai_goal* harrake_defensive_ai_goal::make_copy(ai_interface* to) const { return new harrake_defensive_ai_goal(to); }

void harrake_defensive_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool harrake_defensive_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool harrake_defensive_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

void harrake_defensive_ai_goal::going_into_service()
{
  ai_goal::going_into_service();
  // The item is looked up only while none is stored; attack() copes with a missing one.
  if (!grenade_item)
    grenade_item = get_my_entity()->find_item_by_id(stringx("harr_gren"));
  attack_timer = 0.0f;
}

float harrake_defensive_ai_goal::calculate_priority(float)
{
  const entity* threat = owner->get_current_threat().get_entity();
  const bool in_range =
      threat && (threat->get_abs_position() - get_my_entity()->get_abs_position()).length() < max_dist;
  // A running attack keeps the bid up even when the threat steps out of range. The range test is
  // strict: with max_dist 60, a threat at exactly 60 counts as outside.
  priority = !actions.empty() || in_range ? active_priority : 0.0f;
  return priority;
}

float harrake_defensive_ai_goal::frame_advance(float dt)
{
  if (actions.empty())
  {
    count_down(attack_timer, dt);
    entity* threat = owner->get_current_threat().get_entity();
    if (attack_timer <= 0.0f && threat)
      attack(*threat);
  }
  return ai_goal::frame_advance(dt);
}

// The volley is given a position but no target entity. If the draw falls to the grenade and the
// stored item is null or not a thrown_item, nothing is queued, yet the delay is still spent.
void harrake_defensive_ai_goal::attack(entity& threat)
{
  const vector3d at = threat.get_abs_position();
  face_for_volley(*owner, at);
  if (enemy_random::unit() > 0.5f)
    add_feather_volley(*this, nullptr, at, accuracy, num_feathers);
  else if (auto* grenades = dynamic_cast<thrown_item*>(grenade_item))
  {
    auto* toss = throw_grenade_ai_action::acquire(this);
    toss->setup(grenades, at);
    add_action(toss);
  }
  attack_timer = fire_delay;
}

// Test goal

harrake_test_ai_goal::harrake_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("HARRAKE_TEST");
}

ai_goal* harrake_test_ai_goal::make_copy(ai_interface* to) const { return new harrake_test_ai_goal(to); }

float harrake_test_ai_goal::calculate_priority(float)
{
  priority = test_priority;
  return priority;
}

void harrake_test_ai_goal::going_into_service()
{
  ai_goal::going_into_service();
  // Replaces the field's initial 5 seconds, so the first volley comes a full interval after
  // entering service.
  attack_timer = test_interval;
}

float harrake_test_ai_goal::frame_advance(float dt)
{
  if (actions.empty())
  {
    count_down(attack_timer, dt);
    // Aims at the hero, not at the current threat. With no hero the timer stays run out, and the
    // volley goes off on the first frame that has one.
    const entity* hero = world_hero();
    if (attack_timer <= 0.0f && hero)
    {
      add_feather_volley(*this, nullptr, hero->get_abs_position(), test_spread, test_feathers);
      attack_timer = test_interval;
    }
  }
  return ai_goal::frame_advance(dt);
}
