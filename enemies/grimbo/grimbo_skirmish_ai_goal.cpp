/*
 * Runs the air skirmish as a state machine that serves both the glider and its rider, told apart
 * by glider_role(). Each frame refreshes the threat, the bounds, the mode and the camera, then
 * run_vote lets the conditions bid against the state now held, and run_state advances the winner.
 * The brain keeps state and mode bits in one word beside the priority of the winning bid. Pickup,
 * hailing and dismounting are driven by radio mail and request flags, the other states by
 * distance, sight and patience.
 */
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/path_graph.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <cmath>
#include <limits>

// The hero_swinging hook may be empty. The hero then never counts as swinging, and no dog fight is
// entered.
grimbo_hooks g_grimbo_hooks;

namespace
{
using S = grimbo_skirmish_ai_goal;

constexpr float largest_progress = 3.40282e+38f;
// In radians, 108 degrees: past the side of the camera's view and on toward its back.
constexpr float behind_view_angle = 1.88496f;
constexpr int threat_sight_flags = 0x21;
constexpr int32_t pickup_request = 19;
constexpr float skirmish_notice_seconds = 4.5f;
constexpr float mode_notice_seconds = 10.0f;

// Strafe has no case and would read IDLE, which is why run_state leaves the text alone in that
// state. The references stay valid because the strings are static.
const pstring& brain_state_text(uint32_t state)
{
  static const pstring idle("IDLE");
  static const pstring hover("HOVER");
  static const pstring escape("ESCAPE");
  static const pstring dog_fight("DOG_FIGHT");
  static const pstring pickup("PICKUP");
  static const pstring hailing("HAILING");
  static const pstring dismounting("DISMOUNTING");
  switch (state)
  {
  case S::BRAIN_HOVER:
    return hover;
  case S::BRAIN_ESCAPE:
    return escape;
  case S::BRAIN_DOG_FIGHT:
    return dog_fight;
  case S::BRAIN_PICKUP:
    return pickup;
  case S::BRAIN_HAILING:
    return hailing;
  case S::BRAIN_DISMOUNTING:
    return dismounting;
  default:
    return idle;
  }
}
} // namespace

// Returns false for state 0 or the state already held, and then leaves the priority as it was. A
// real change keeps the mode bits and marks the state as newly entered.
bool grimbo_skirmish_ai_goal::grimbo_brain::set_state(uint32_t state, grimbo_priority_t p)
{
  state &= state_bits;
  if (state == get_state() || state == 0)
    return false;
  word = (word & modifier_bits) | state | MOD_ENTERED;
  priority = p;
  return true;
}

grimbo_skirmish_ai_goal::grimbo_skirmish_ai_goal(ai_interface* owner_in)
    : grimbo_ai_goal(owner_in), threat_info(get_my_entity()), partner_info(get_my_entity()),
      camera_info(get_my_entity())
{
  type_name = pstring("GRIMBO_SKIRMISH");
  damage_link.add(get_my_entity(), grimbo_skirmish_damage_callback, this);
}

grimbo_skirmish_ai_goal::~grimbo_skirmish_ai_goal() = default;

ai_goal* grimbo_skirmish_ai_goal::make_copy(ai_interface* owner_in) const
{
  // Building through the constructor gives the copy its own damage callback on the new owner's
  // entity before copy_data brings over this goal's data.
  auto* copy = new grimbo_skirmish_ai_goal(owner_in);
  copy->copy_data(*this);
  return copy;
}

bool grimbo_skirmish_ai_goal::riding() const { return owner->get_vehicle_slave() != nullptr; }

entity* grimbo_skirmish_ai_goal::ridden_entity() const
{
  const ai_interface* v = owner->get_vehicle_slave();
  return v ? v->get_my_entity() : nullptr;
}

float grimbo_skirmish_ai_goal::calculate_priority(float)
{
  on_grimbo_glider = owner->get_vehicle_name() == stringx("GRIMBO_GLIDER");
  // Requests that no longer apply are dropped before they can raise the priority: a hail needs
  // someone on foot, a dismount someone riding, and the glider itself can want neither.
  if (glider_role() || riding())
    hail_requested = false;
  if (glider_role() || !riding())
    dismount_requested = false;
  const entity* t = owner->get_current_threat().get_entity();
  const ai_radio_message& mail = owner->get_radio().get_message();
  if (hail_requested || dismount_requested)
    priority = 1.1f;
  else if ((glider_role() || riding()) && t && t->is_alive())
    priority = 1.1f;
  else if (glider_role() && !owner->get_vehicle_driver() &&
           (brain.get_state() == BRAIN_PICKUP || (mail.pending && mail.kind == pickup_request)))
    priority = 1.1f;
  else
  {
    priority = 0.0f;
    owner->set_flag(ai_interface::flag_threat_locked, false);
  }
  return priority;
}

void grimbo_skirmish_ai_goal::point_at_threat()
{
  threat_info.target = owner->get_current_threat().get_entity();
  // Clears the cached measurements, which may belong to the previous target.
  threat_info.valid = 0;
  threat_is_hero = threat_info.target && threat_info.target->is_hero();
}

void grimbo_skirmish_ai_goal::going_into_service()
{
  grimbo_ai_goal::going_into_service();
  // A state won with a bid of 4 or more, such as an escape from out of bounds, outlives a break in
  // service; weaker ones start afresh.
  if (brain.priority <= 3)
    brain.reset();
  dog_fight_patience = behind_patience = hover_timer = 0.0f;
  dog_fight_timer = dog_fight_timeout;
  owner->set_flag(ai_interface::flag_threat_locked, owner->get_current_threat().get_entity() != nullptr);
  point_at_threat();
  render_text = brain_state_text(BRAIN_IDLE);
  entity* g = glider_role() ? get_my_entity() : ridden_entity();
  set_glider(g);
  suit_up_grimbo_weapons(glider_role() ? nullptr : get_my_entity());
  suit_up_glider_weapons(g);
  graph = owner->get_current_path_graph();
  // The named entity wins over the graph's first node. With neither, transit_goal keeps its old
  // value.
  if (const entity* goal_entity = g_world_ptr ? g_world_ptr->get_entity(stringx("TRANSIT_GOAL")) : nullptr)
    transit_goal = goal_entity->get_abs_position();
  else if (graph && graph->get_num_nodes() > 0)
    transit_goal = graph->get_node(0)->position;
  listening = true;
  hail_action = 0;
  last_transit_goal = transit_goal;
  transit_progress = largest_progress;
}

void grimbo_skirmish_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  // The state is read before the reset below, because it decides which partner is refused. An
  // unfinished pickup or hail is turned down so that the other side learns of it.
  const uint32_t state = brain.get_state();
  if (state == BRAIN_PICKUP && !owner->get_vehicle_driver())
    refuse_partner_out_of_service("NAK'ing grimbo, out of service");
  else if (state == BRAIN_HAILING && !riding() && partner())
  {
    hail_action = 0;
    refuse_partner_out_of_service("NAK'ing glider, out of service");
  }
  // Without this reset a glider left in BRAIN_PICKUP would go on bidding 1.1 in calculate_priority
  // with no message pending.
  if ((state == BRAIN_PICKUP || state == BRAIN_HAILING || state == BRAIN_DISMOUNTING) && brain.priority <= 5)
    brain.reset();
  listening = false;
  grimbo_ai_goal::going_out_of_service();
}

void grimbo_skirmish_ai_goal::set_mode(uint32_t modifier)
{
  // frame_advance calls this every frame, so the early return keeps the notice from being posted
  // again. Clearing the modifier bits first leaves one mode set at a time.
  if (brain.has(modifier))
    return;
  brain.clear_state_modifier(grimbo_brain::modifier_bits);
  brain.set_modifier(modifier);
  ai_post_message(mode_notice_seconds, "%s",
                  modifier == MOD_SKIRMISH  ? "Lets SKIRMISH"
                  : modifier == MOD_TRANSIT ? "Lets HAULASS"
                                            : "Lets MOVE");
}

bool grimbo_skirmish_ai_goal::check_if_point_invades_personal_space(const vector3d& p) const
{
  const entity* t = threat();
  // personal_space_sq is already squared, so a radius of 10 is stored as 100 and no square root is
  // needed.
  return t && (p - t->get_abs_position()).length2() < personal_space_sq;
}

bool grimbo_skirmish_ai_goal::check_in_world_boundries()
{
  const vector3d at = get_my_entity()->get_abs_position();
  // The box includes its edges. Being too near the threat also counts as out of bounds, so
  // escape_condition answers both cases with its bid of 4.
  bool inside = at.x <= max_x && at.x >= min_x && at.y <= max_y && at.y >= min_y && at.z <= max_z && at.z >= min_z;
  if (const entity* t = threat())
    inside = inside && (at - t->get_abs_position()).length2() >= personal_space_sq;
  // The brain is reset on the frame he leaves the bounds, not on later frames outside, so the
  // escape that follows is not wiped out again.
  if (in_bounds && !inside)
    brain.reset();
  in_bounds = inside;
  return in_bounds;
}

vector3d grimbo_skirmish_ai_goal::camera_facing() const
{
  return camera_info.target ? camera_info.target->get_abs_po().get_z_facing() : vector3d{0.0f, 0.0f, 1.0f};
}

bool grimbo_skirmish_ai_goal::hero_swinging() const
{
  return threat() && g_grimbo_hooks.hero_swinging && g_grimbo_hooks.hero_swinging(threat());
}

bool grimbo_skirmish_ai_goal::in_sight() { return threat() && threat_info.has_los_to_target(false, threat_sight_flags); }

// The line is tested at most once a frame, when first asked for. frame_advance sets its ends and
// clears probe_tested, so it must run before any condition asks.
bool grimbo_skirmish_ai_goal::probe_hit()
{
  if (!probe_tested)
  {
    line_info line;
    line.start = probe_from;
    line.end = probe_to;
    probe_hit_flag = line.check_collision(1, false);
    probe_tested = true;
  }
  return probe_hit_flag;
}

// The distance to the goal measured along the direction of the threat: a goal 50 units off
// straight past the threat gives 50, one 50 units the opposite way gives -50. Without a threat the
// -1 reads as a goal on the far side.
float grimbo_skirmish_ai_goal::dot_to_goal()
{
  if (!threat())
    return -1.0f;
  return dot(*threat_info.unit_vector_self_to_target(false), transit_goal - get_my_entity()->get_abs_position());
}

void grimbo_skirmish_ai_goal::update_behind_patience(float dt)
{
  if (!threat_is_hero)
  {
    behind_patience = 1.0f;
    return;
  }
  const float angle = camera_info.target ? std::abs(camera_info.xz_rotation_to_self(false)) : 0.0f;
  // While he is within 108 degrees of the camera's facing the patience is drawn anew; beyond that
  // it runs down, and at exactly 0 strafe_condition lets him attack. Without a camera the angle is
  // 0, so it never runs down for a hero.
  if (angle < behind_view_angle)
    behind_patience = enemy_random::spread(behind_kivora_patience, patience_variance);
  else
    count_down(behind_patience, dt);
}

float grimbo_skirmish_ai_goal::frame_advance(float dt)
{
  point_at_threat();
  check_in_world_boundries();
  // Values other than 0, 1 and 2 leave the current mode in place.
  if (skirmish_mode == 1.0f)
    set_mode(MOD_SKIRMISH);
  else if (skirmish_mode == 2.0f)
    set_mode(MOD_TRANSIT);
  else if (skirmish_mode == 0.0f)
    set_mode(MOD_MOVE);
  if (!has_actions())
    listening = true;
  if (!get_glider() && riding())
  {
    set_glider(ridden_entity());
    suit_up_glider_weapons(get_glider());
  }
  check_grenade_evasion(dt);
  // An evasion ends on arrival or when the jockeying stops. The speed saved for it must go back
  // here, or the evasion's speed would stay on the locomotion.
  if (evading && (owner->reached_dest() || !owner->is_jockeying()))
  {
    evading = false;
    listening = true;
    if (ai_locomotion* l = owner->get_locomotion())
      l->jockey_speed = saved_jockey_speed;
  }
  graph = owner->get_current_path_graph();
  if (const entity* goal_entity = g_world_ptr ? g_world_ptr->get_entity(stringx("TRANSIT_GOAL")) : nullptr)
    transit_goal = goal_entity->get_abs_position();
  // Progress is measured toward one fixed point, so any move of the goal makes the old figure
  // useless.
  if (transit_goal.x != last_transit_goal.x || transit_goal.y != last_transit_goal.y ||
      transit_goal.z != last_transit_goal.z)
    transit_progress = largest_progress;
  last_transit_goal = transit_goal;
  // Drops what was measured earlier in the frame, so the vote works from positions as they are
  // now.
  threat_info.valid = partner_info.valid = 0;
  camera_info.target = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  camera_info.valid = 0;
  count_down(sight_grace, dt);
  count_down(strafe_timer, dt);
  possibly_taunt_kivora(dt, &threat_info, nullptr);
  const po& me = get_my_entity()->get_abs_po();
  probe_from = me.get_position();
  probe_to = probe_from + me.get_z_facing() * probe_length;
  probe_tested = probe_hit_flag = false;
  if (threat())
    threat_info.unit_vector_self_to_target(false);
  // Must come before run_vote, whose strafe bid reads the patience.
  update_behind_patience(dt);
  run_vote(dt);
  run_state(dt);
  return grimbo_ai_goal::frame_advance(dt);
}

void grimbo_skirmish_ai_goal::run_vote(float dt)
{
  // A bid must beat the best so far, so ties go to the state already held and then to the earlier
  // row. With a held priority of 2, an escape bid of 2 changes nothing, a strafe bid of 4 wins,
  // and hover would then need more than 4.
  static constexpr std::pair<grimbo_condition_t, uint32_t> order[] = {
      {COND_PICKUP, BRAIN_PICKUP}, {COND_HAILING, BRAIN_HAILING}, {COND_DISMOUNTING, BRAIN_DISMOUNTING},
      {COND_DOG_FIGHT, BRAIN_DOG_FIGHT}, {COND_ESCAPE, BRAIN_ESCAPE}, {COND_STRAFE, BRAIN_STRAFE},
      {COND_HOVER, BRAIN_HOVER}};
  grimbo_priority_t best = brain.priority;
  for (const auto& [condition, state] : order)
  {
    // Asking has side effects: the pickup check copies the radio message, and the hailing and
    // dismounting checks clear stale requests.
    const grimbo_priority_t bid = condition_check(dt, condition, true);
    if (bid > best)
    {
      brain.set_state(state, bid);
      best = bid;
    }
  }
}

void grimbo_skirmish_ai_goal::run_state(float dt)
{
  const uint32_t state = brain.get_state();
  if (state != BRAIN_STRAFE)
    render_text = brain_state_text(state);
  switch (state)
  {
  case BRAIN_STRAFE:
    frame_advance_strafing_run(dt);
    break;
  case BRAIN_HOVER:
    frame_advance_hover(dt);
    break;
  case BRAIN_ESCAPE:
    frame_advance_escape(dt);
    break;
  case BRAIN_DOG_FIGHT:
    frame_advance_dog_fight(dt);
    break;
  case BRAIN_PICKUP:
    frame_advance_pickup(dt);
    break;
  case BRAIN_HAILING:
    frame_advance_hailing(dt);
    break;
  case BRAIN_DISMOUNTING:
    frame_advance_dismounting(dt);
    break;
  default:
    break;
  }
}

// With entering true the answer is a bid to start the state; with false it says whether the state
// may go on, and 0 means it may not.
grimbo_skirmish_ai_goal::grimbo_priority_t grimbo_skirmish_ai_goal::condition_check(float dt, grimbo_condition_t c,
                                                                                     bool entering)
{
  switch (c)
  {
  case COND_STRAFE:
    return strafe_condition(entering);
  case COND_HOVER:
    return hover_condition();
  case COND_ESCAPE:
    return escape_condition(entering);
  case COND_DOG_FIGHT:
    return dog_fight_condition(dt, entering);
  case COND_PICKUP:
  {
    if (!entering)
      return pickup_priority;
    const ai_radio_message& mail = owner->get_radio().get_message();
    if (!glider_role() || owner->get_vehicle_driver() || !mail.pending || mail.kind != pickup_request)
      return 0;
    // Kept as a copy, so the pickup does not depend on what the mailbox holds later.
    pickup_message = mail;
    ai_event_line("Received pickup message (We get signal...)");
    ai_post_message(skirmish_notice_seconds, "Received pickup message (We get signal...)");
    return pickup_priority;
  }
  case COND_HAILING:
    if (!entering)
      return hailing_priority;
    if (hail_requested && riding())
      hail_requested = false;
    return !glider_role() && !riding() && hail_requested ? hailing_priority : 0;
  case COND_DISMOUNTING:
    if (!entering)
      return dismount_priority;
    if (dismount_requested && !riding())
      dismount_requested = false;
    return !glider_role() && riding() && dismount_requested ? dismount_priority : 0;
  }
  return 0;
}

grimbo_skirmish_ai_goal::grimbo_priority_t grimbo_skirmish_ai_goal::strafe_condition(bool entering)
{
  if (enable_strafe < 0.01f || !threat() || brain.has(MOD_TRANSIT) || !in_bounds)
    return 0;
  if (!entering)
    return strafe_priority;
  // A distant threat in plain sight bids 4, without waiting for patience. Otherwise he must have
  // stayed out of the camera's view until the patience ran out.
  if (brain.has(MOD_SKIRMISH))
  {
    if (threat_info.distance_to_target(false) > kinda_far && in_sight())
      return 4;
    return behind_patience == 0.0f ? strafe_priority : 0;
  }
  if (brain.has(MOD_MOVE))
    return dot_to_goal() > 0.0f ? strafe_priority : 0;
  return 0;
}

grimbo_skirmish_ai_goal::grimbo_priority_t grimbo_skirmish_ai_goal::hover_condition()
{
  if (brain.has(MOD_TRANSIT) || !in_bounds)
    return 0;
  if (brain.has(MOD_SKIRMISH))
    return hover_priority;
  // In move mode the fallback bid of 1 gives him something to do when the goal lies toward the
  // threat. With no threat dot_to_goal is -1, so the full hover bid is made.
  return dot_to_goal() < 0.0f ? hover_priority : 1;
}

grimbo_skirmish_ai_goal::grimbo_priority_t grimbo_skirmish_ai_goal::escape_condition(bool entering)
{
  if (enable_escape < 0.01f)
    return 0;
  // Comes before the entering test, so an escape already running also keeps its bid of 4 until he
  // is back inside.
  if (!in_bounds)
    return 4;
  if (!entering)
    return escape_priority;
  if (threat() && !(threat_info.distance_to_target(false) > kinda_close))
    return escape_priority;
  return brain.has(MOD_SKIRMISH) ? 0 : 2;
}

bool grimbo_skirmish_ai_goal::hero_in_dog_fight_position(float facing_limit)
{
  // Both must face roughly the same way, with grimbo within a quarter turn of the hero's facing:
  // the hero is on his tail. A limit of 0.5 allows 60 degrees between the facings.
  return threat_is_hero && threat_info.cos_angle_between_facings(false) > facing_limit &&
         std::abs(threat_info.xz_rotation_to_self(false)) < 1.5707964f && hero_swinging();
}

grimbo_skirmish_ai_goal::grimbo_priority_t grimbo_skirmish_ai_goal::dog_fight_condition(float dt, bool entering)
{
  if (enable_dogfight < 0.01f || !threat())
    return 0;
  const bool blocked = probe_hit();
  const bool travelling = brain.has(MOD_MOVE) || brain.has(MOD_TRANSIT);
  const bool direction_ok = !travelling || dot_to_goal() <= 0.0f;
  // The looser 0.3, about 72 degrees, applies when continuing a fight in move or transit mode;
  // entering uses 0.5 in any mode, so a small turn does not end a fight just begun.
  const float facing_limit = travelling ? 0.3f : 0.5f;
  if (!in_bounds)
    return 0;
  const float dist = threat_info.distance_to_target(false);
  if (entering)
    return direction_ok && dist <= kinda_far && hero_in_dog_fight_position(0.5f) && !blocked ? dog_fight_priority : 0;
  // Distance or an obstacle ends the fight at once, with no patience granted.
  if (dist > kinda_far || blocked)
    return 0;
  if (hero_in_dog_fight_position(facing_limit))
    return dog_fight_priority;
  // Zero means no grace period is running, so losing the position draws one. It then counts down
  // and ends at 0.5 rather than 0: a draw of 3 lasts about 2.5. Regaining the position does not
  // refill it, so a later loss uses up the rest.
  if (dog_fight_patience == 0.0f)
  {
    const float patience = brain.has(MOD_SKIRMISH) ? skirmish_dog_fight_patience : transit_dog_fight_patience;
    dog_fight_patience = enemy_random::spread(patience, patience_variance);
    return dog_fight_priority;
  }
  if (dog_fight_patience > 0.5f)
  {
    count_down(dog_fight_patience, dt);
    return dog_fight_priority;
  }
  dog_fight_patience = 0.0f;
  return 0;
}
