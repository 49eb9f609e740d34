/*
 * A pull is stored by setup, bid for by calculate_priority and carried out in service: a short
 * hold in the idle animation, then the exploded goal's flight. launch_delay tells the two stages
 * apart, and the exploded goal's own entry and exit run only for the flight. A second pull during
 * service sets reyank, and frame_advance then leaves and re-enters the goal without the hold.
 */
#include "enemies/reactions/web_yank_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "enemies/enemy_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
constexpr float yank_vote = 1001.1f;
constexpr float wall_rest_vote = 1.0f;
constexpr float upright_y = 0.8f;
constexpr unsigned int hold_idle_flags = 0x805;
constexpr unsigned int yank_style_move = 43;
// The brain's radio calls for help on a webbed character.
constexpr uint32_t webbed_mark = ai_interface::flags2_report_requested;
} // namespace

web_yank_ai_goal::web_yank_ai_goal(ai_interface* owner_in) : exploded_ai_goal(owner_in) { type_name = pstring("WEB_YANK"); }

ai_goal* web_yank_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new web_yank_ai_goal(to);
  // Only tuning goes to the copy; a pull in progress stays with this goal.
  g->copy_data(*this);
  g->attach_node = attach_node;
  g->limit_to_walls = limit_to_walls;
  return g;
}

void web_yank_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "attach_node")
    serial_in(f, &attach_node);
  else if (keyword == "limit_to_walls")
    limit_to_walls = true;
  else
    exploded_ai_goal::handle_chunk(f, keyword);
}

void web_yank_ai_goal::setup(const vector3d& direction, float speed, int damage, bool hold, entity* puller)
{
  held = hold;
  yank_pending = true;
  const float length2 = direction.length2();
  // A direction of (3, 4, 0) becomes (0.6, 0.8, 0). One of almost no length is kept as it is,
  // since scaling it would divide by nearly zero.
  launch_dir = length2 > 1e-10f ? direction * (1.0f / std::sqrt(length2)) : direction;
  // The flight's impulse is a force: the character's mass times the speed leaves it at the speed.
  const physical_interface* phys = get_my_entity()->physical_ifc();
  launch_force = speed * (phys ? phys->get_mass() : 1.0f);
  impact_damage = damage;
  // A pull that arrives in service makes the next frame restart the flight; otherwise the pull
  // waits for the vote.
  reyank = in_service;
  puller_position = puller ? puller->get_abs_position() : get_my_entity()->get_abs_position();
}

entity* web_yank_ai_goal::get_attach_node() { return member_or_self(*get_my_entity(), attach_node); }

// The threshold of 0.8 allows a lean of about 37 degrees from the vertical.
bool web_yank_ai_goal::upright() const { return get_my_entity()->get_abs_po().get_y_facing().y > upright_y; }

float web_yank_ai_goal::calculate_priority(float)
{
  // Resting on a wall keeps the vote its frame left, so the death goal and others can win;
  // a new pull takes it off the wall.
  if (!wall_stop || yank_pending)
  {
    priority = 0.0f;
    if (exploding || yank_pending || launch_delay > 0.0f)
      priority = !held && fall_timer > free_flight_limit ? 0.0f : yank_vote;
  }
  const physical_interface* phys = get_my_entity()->physical_ifc();
  // Tested last, so it overrides the vote chosen above.
  if (limit_to_walls && upright() && phys && phys->is_effectively_standing())
    priority = 0.0f;
  // A pull bids once; from then on the hold timer or the flight has to keep the vote up.
  yank_pending = false;
  return priority;
}

void web_yank_ai_goal::going_into_service()
{
  launch_delay = reyank ? 0.0f : hold_time;
  wall_stop = false;
  owner->flags2 |= webbed_mark;
  entity* e = get_my_entity();
  if (launch_delay > 0.0f)
  {
    // The exploded goal's entry is put off until launch, so its state that others read, such as
    // landing and bounces, is reset here by hand.
    in_service = true;
    owner->play_animation("IDLE", 0, hold_idle_flags, nullptr, true);
    owner->stop_movement(true);
    landing = false;
    bounces = 0;
  }
  else
    exploded_ai_goal::going_into_service();
  e->set_character_collisions_active(false);
}

void web_yank_ai_goal::style_the_launch() const
{
  if (impact_damage > 0 && g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(yank_style_move, impact_damage);
}

void web_yank_ai_goal::launch()
{
  get_my_entity()->kill_anim(0);
  // Ends the hold's service first, so that the exploded goal is entered afresh.
  in_service = false;
  dump_actions();
  exploded_ai_goal::going_into_service();
  style_the_launch();
}

void web_yank_ai_goal::deal_impact()
{
  entity* e = get_my_entity();
  owner->flags2 |= webbed_mark;
  if (sound_interface* s = e->sound_ifc())
    s->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
  if (damage_interface* d = e->damage_ifc(); d && d->get_hit_points().current > 0)
  {
    d->apply_damage(e, impact_damage, DAMAGE_MELEE, puller_position, YVEC, 0, pstring(), ZEROVEC);
    owner->flags2 |= ai_interface::flags2_keep_damage;
  }
  // Zero marks the damage as spent, so later bounces of the same flight deal nothing.
  impact_damage = 0;
}

void web_yank_ai_goal::rest_on_wall()
{
  wall_stop = true;
  // Far below the yank vote, so other goals can take over while the character rests.
  priority = wall_rest_vote;
}

float web_yank_ai_goal::frame_advance(float dt)
{
  if (wall_stop && !reyank)
  {
    if (!upright())
      priority = wall_rest_vote;
    return priority;
  }
  if (reyank)
  {
    going_out_of_service();
    // going_out_of_service has just cleared both flags. reyank must be set again before the entry,
    // which reads it to skip the hold, and yank_pending again for the next bid.
    yank_pending = reyank = true;
    going_into_service();
    reyank = false;
    style_the_launch();
  }
  if (launch_delay > 0.0f)
  {
    count_down(launch_delay, dt);
    if (launch_delay <= 0.0f)
      launch();
  }
  priority = 0.0f;
  // Not an else of the countdown above: when the hold runs out, the flight gets its first step in
  // the same frame.
  if (launch_delay <= 0.0f)
  {
    priority = exploded_ai_goal::frame_advance(dt);
    if (impact_damage > 0 && bounces > 0)
      deal_impact();
    if (limit_to_walls && bounces > 0 && !upright())
      rest_on_wall();
  }
  else
    ai_goal::frame_advance(dt);
  if (held)
  {
    entity* e = get_my_entity();
    fall_timer = 0.0f;
    launch_pos = e->get_abs_position();
    if (physical_interface* phys = e->physical_ifc())
      phys->set_allow_manage_standing(false);
    owner->flags2 |= webbed_mark;
  }
  return priority;
}

void web_yank_ai_goal::going_out_of_service()
{
  reyank = yank_pending = false;
  entity* e = get_my_entity();
  // During the hold the exploded goal was never entered, so its exit is skipped and only the
  // hold's own animation and actions are cleared.
  if (launch_delay <= 0.0f)
    exploded_ai_goal::going_out_of_service();
  else
  {
    e->kill_anim(0);
    in_service = false;
    dump_actions();
  }
  launch_delay = 0.0f;
  e->set_character_collisions_active(true);
}
