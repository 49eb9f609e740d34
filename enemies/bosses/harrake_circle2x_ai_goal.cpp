/*
 * Flies the boss around its threat, picks its attacks, and lands it to recharge once its armour is
 * gone. The sequence runs from normal flight to a prep point, a landing spot, the shield, takeoff
 * and back to normal. calculate_priority also does the timer work, which must go on while the goal
 * is out of service. frame_advance refreshes the target and then runs the code for the current
 * state. Ids of queued actions tell when a landing, shield, takeoff or ram has ended, and
 * landing_spot is the destination shared by the flight states and the spot search.
 */
#include "enemies/bosses/harrake_circle2x_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_winged.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "core/error.h"
#include "enemies/boss_moves.h"
#include "enemies/bosses/harrake_ai_actions.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

namespace
{
using harrake = harrake_circle2X_ai_goal;

// One table serves loading, set_num and get_num, so a new setting needs only a new row. Two rows
// write ram_turn_rate, which is used in radians per second; the degrees row takes 45 for about
// 0.785.
constexpr tuning_key<harrake> harrake_keys[] = {
    real_key<harrake>("reload_time", "RELOAD_TIME", &harrake::reload_time),
    real_key<harrake>("reload_time_var", "RELOAD_TIME_VAR", &harrake::reload_time_var),
    real_key<harrake>("shield_time", "SHIELD_TIME", &harrake::shield_time),
    real_key<harrake>("shield_time_var", "SHIELD_TIME_VAR", &harrake::shield_time_var),
    real_key<harrake>("ram_recharge_time", "RAM_RECHARGE_TIME", &harrake::ram_recharge_time),
    real_key<harrake>("ram_recharge_time_var", "RAM_RECHARGE_TIME_VAR", &harrake::ram_recharge_time_var),
    real_key<harrake>("accuracy", "ACCURACY", &harrake::accuracy),
    real_key<harrake>("max_dist", "MAX_DIST", &harrake::max_dist),
    real_key<harrake>("min_feather_dist", "MIN_FEATHER_DIST", &harrake::min_feather_dist),
    whole_key<harrake>("num_feathers", "NUM_FEATHERS", &harrake::num_feathers),
    real_key<harrake>("taunt_time", "TAUNT_TIME", &harrake::taunt_time),
    real_key<harrake>("taunt_time_var", "TAUNT_TIME_VAR", &harrake::taunt_time_var),
    real_key<harrake>("taunt_chance", "TAUNT_CHANCE", &harrake::taunt_chance),
    real_key<harrake>("ram_velocity", "RAM_VELOCITY", &harrake::ram_velocity),
    real_key<harrake>("ram_turn_rate", "RAM_TURN_RATE", &harrake::ram_turn_rate),
    degrees_key<harrake>("ram_turn_rate_deg", nullptr, &harrake::ram_turn_rate),
    real_key<harrake>("ram_chance", "RAM_CHANCE", &harrake::ram_chance),
    real_key<harrake>("feather_chance", "FEATHER_CHANCE", &harrake::feather_chance),
    real_key<harrake>("grenade_chance", "GRENADE_CHANCE", &harrake::grenade_chance),
    priority_mod_key<harrake>(),
};

// LAND and TAKEOFF share this slot, and the volley action uses the same number. The idle loop's
// slot is also the ram's.
constexpr int takeoff_slot = 7;
constexpr int idle_slot = 3;
constexpr unsigned landing_signal_1 = 20;
constexpr unsigned landing_signal_2 = 21;
constexpr unsigned int node_query = 0x2003;
constexpr int clearance_query = 0x2002;
constexpr float clearance_radius = 4.0f;
constexpr float clearance_half = 4.0f;
constexpr float land_probe_depth = 10.0f;
constexpr float land_lift = 0.9f;
// Compared with a squared length, so it stands for a distance of 0.3.
constexpr float landed_reach2 = 0.09f;
const vector3d no_offset{0.0f, 0.0f, 0.0f};

// Shared by all goals of this class. It is written just before each sort, so it means nothing
// between sorts.
class_wide_value<vector3d> last_sort_position(vector3d{0.0f, 0.0f, 0.0f});

// True when something lies between the two points, with hit and normal describing it. The path
// tests want false, while the floor probe wants true.
bool node_blocked(const vector3d& from, const vector3d& to, region_node* region, vector3d& hit, vector3d& normal)
{
  return find_intersection(from, to, region, node_query, &hit, &normal, nullptr, nullptr);
}

// The floor below a landing node, lifted off it; none within reach.
bool floor_below(const entity& node, vector3d& spot)
{
  const vector3d at = node.get_abs_position();
  vector3d hit = no_offset;
  vector3d normal = no_offset;
  if (!node_blocked(at, at - vector3d{0.0f, land_probe_depth, 0.0f}, node.get_primary_region(), hit, normal))
    return false;
  // A floor at height 2 with its normal straight up gives a spot at 2.9.
  spot = hit + normal * land_lift;
  return true;
}
} // namespace

vector3d& harrake_circle2X_ai_goal::my_pos() { return last_sort_position.get(); }

harrake_circle2X_ai_goal::harrake_circle2X_ai_goal(ai_interface* owner_in)
    : ai_goal(owner_in), target(get_my_entity())
{
  type_name = pstring("HARRAKE_CIRCLE2X");
  // Starting with a full delay keeps the boss from attacking at once. Tuning is read after
  // construction, so this first delay uses the default values.
  reload_timer = enemy_random::spread(reload_time, reload_time_var);
  taunt_timer = enemy_random::spread(taunt_time, taunt_time_var);
}

std::span<const tuning_key<harrake_circle2X_ai_goal>> harrake_circle2X_ai_goal::tuning() { return harrake_keys; }

ai_goal* harrake_circle2X_ai_goal::make_copy(ai_interface* to) const { return new harrake_circle2X_ai_goal(to); }

// A keyword missing from the table only causes a warning, and loading goes on.
void harrake_circle2X_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool harrake_circle2X_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool harrake_circle2X_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

entity* harrake_circle2X_ai_goal::threat() const { return owner->get_current_threat().get_entity(); }

// The landing sequence gets 1002 so that other goals do not break it off halfway. A dead or
// disabled boss loses that claim and falls back to the ordinary 1.2 with a threat or 0 without.
float harrake_circle2X_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const entity* me = get_my_entity();
  if (thought_state != THOUGHT_NORMAL && me && me->is_alive() && owner->get_disable_count() <= 0)
    priority = 1002.0f;
  else
    priority = threat() ? 1.2f : 0.0f;
  return priority;
}

// Called from calculate_priority, so it cannot assume the goal is in service.
void harrake_circle2X_ai_goal::critical_processing(float dt)
{
  if (ai_interface* driver = owner->get_vehicle_slave())
  {
    // Restarted on each call while the boss has a vehicle, so a full delay follows the dismount.
    reload_timer = enemy_random::spread(reload_time, reload_time_var);
    const damage_interface* d = get_my_entity()->damage_ifc();
    const bool armour_gone = d && d->get_armor_points().current <= 0;
    // Out of service, lost armour is the reason to dismount. In service, it is a landing sequence
    // already under way.
    if ((!in_service && armour_gone) || (in_service && thought_state != THOUGHT_NORMAL))
      driver->dismount_vehicle();
  }
  else if (actions.empty())
    count_down(reload_timer, dt);
  // The recharge stands still while the ram runs, so its delay counts from the end of the ram.
  // Likewise the reload timer above runs only with no action queued.
  if (ram_action && running_action(ram_action))
    return;
  ram_action = 0;
  count_down(ram_recharge_timer, dt);
}

// The markers are looked up once and kept for later services. winged_loco is null for any other
// kind of locomotion, and the steering helpers then do nothing.
void harrake_circle2X_ai_goal::going_into_service()
{
  ai_goal::going_into_service();
  set_vehicle_factor(1.0f);
  set_gravity(false);
  if (prep_points.empty())
    prep_points = numbered_markers("HARRAKE_PREP");
  if (land_points.empty())
    land_points = numbered_markers("HARRAKE_LAND");
  grenade_item = get_my_entity()->find_item_by_id(stringx("harr_gren"));
  winged_loco = dynamic_cast<ai_locomotion_winged*>(owner->get_locomotion());
  owner->set_flag(ai_interface::flag_threat_locked, threat() != nullptr);
  // The tracked actions went with the last service: a landing or shield left half done
  // moves on instead of waiting for them forever.
  if (thought_state == THOUGHT_SHIELD && !land_action && !shield_action)
    thought_state = THOUGHT_TAKEOFF;
}

// Clears the ids because the actions they name are dumped below. thought_state is kept, so a
// landing can resume in the next service.
void harrake_circle2X_ai_goal::going_out_of_service()
{
  takeoff_action = land_action = shield_action = ram_action = 0;
  set_gravity(false);
  get_my_entity()->set_character_collisions_active(true);
  set_vehicle_factor(1.0f);
  reset_multipliers();
  ai_goal::going_out_of_service();
  dump_actions();
}

float harrake_circle2X_ai_goal::frame_advance(float dt)
{
  ai_goal::frame_advance(dt);
  // Set before the state code, which steers and attacks by target.target.
  target.target = threat();
  target.valid = 0;
  // During the landing sequence character collisions are on and the vehicle goal's factor is 0, so
  // it cannot compete.
  get_my_entity()->set_character_collisions_active(thought_state != THOUGHT_NORMAL);
  set_vehicle_factor(thought_state == THOUGHT_NORMAL ? 1.0f : 0.0f);
  possibly_taunt(dt);
  switch (thought_state)
  {
  case THOUGHT_NORMAL:
    frame_normal(dt);
    break;
  case THOUGHT_GO_TO_PREP:
  case THOUGHT_GO_TO_LAND:
    update_movement(dt);
    break;
  case THOUGHT_SHIELD:
    frame_shield();
    break;
  case THOUGHT_TAKEOFF:
    frame_takeoff();
    break;
  }
  return priority;
}

// Sets the flags again each tick, which undoes what the landing sequence left behind. If no prep
// point is found, the state stays normal and the next tick tries again.
void harrake_circle2X_ai_goal::frame_normal(float dt)
{
  entity* me = get_my_entity();
  me->set_ext_flag(EXFLAG_INVULNERABLE, false);
  set_armour_only(true);
  set_reactions(true);
  const damage_interface* d = me->damage_ifc();
  if (d && d->get_armor_points().current <= 0)
    begin_landing();
  else
  {
    // Attacks come before movement, so an attack added now already stops this tick's new movement
    // orders.
    do_attacks(dt);
    update_movement(dt);
  }
}

// Runs in two parts: first it waits for the landing animation and raises the shield, then it waits
// for the shield and takes off. Zeroing an id once it is handled keeps its part from running
// twice.
void harrake_circle2X_ai_goal::frame_shield()
{
  entity* me = get_my_entity();
  if (land_action && !running_action(land_action))
  {
    land_action = 0;
    raise(landing_signal_1);
    auto* shield = harrake_shield_ai_action::acquire(this);
    shield->duration = enemy_random::spread(shield_time, shield_time_var);
    shield_action = add_action(shield);
    // Hit points can be damaged only in this phase; takeoff turns the armour rule on again.
    set_armour_only(false);
    return;
  }
  if (!shield_action || running_action(shield_action))
    return;
  set_gravity(false);
  thought_state = THOUGHT_TAKEOFF;
  shield_action = 0;
  // Lasts until frame_takeoff returns to normal flight. It also lets the dive after takeoff skip
  // its wall test.
  me->set_ext_flag(EXFLAG_INVULNERABLE, true);
  set_armour_only(true);
  // The looping idle queued at landing would otherwise stay, and frame_takeoff waits for an empty
  // action list.
  dump_actions();
  raise(landing_signal_2);
  takeoff_action = queue_anim("TAKEOFF", takeoff_slot, false);
  raise(landing_signal_1);
  owner->get_voice_box().say(pstring("TAKEOFF"), 1.5f, 1.0f);
}

// First the takeoff animation ends and the leaving dive is added, then the dive ends and normal
// flight resumes. Without a prep point no dive is added and the next tick goes straight to normal.
// A service resumed with no actions ends up there too.
void harrake_circle2X_ai_goal::frame_takeoff()
{
  if (takeoff_action && !running_action(takeoff_action))
  {
    takeoff_action = 0;
    if (find_landing_spot(NODE_PREP))
      start_leaving_dive();
    return;
  }
  if (!actions.empty())
    return;
  set_reactions(true);
  get_my_entity()->set_ext_flag(EXFLAG_INVULNERABLE, false);
  thought_state = THOUGHT_NORMAL;
}

// Aims past the nearest usable prep point, so the boss flies through it instead of stopping there.
// With unit at 0.5 the overshoot is 3 + 3.5 = 6.5 units, before the random offset.
void harrake_circle2X_ai_goal::start_leaving_dive()
{
  const vector3d p = landing_spot;
  const vector3d d = normalized(p - get_my_entity()->get_abs_position());
  const float s = 3.0f + 7.0f * enemy_random::unit();
  const float ox = 5.0f * enemy_random::signed_unit();
  const float oy = 5.0f * enemy_random::unit();
  const float oz = 5.0f * enemy_random::signed_unit();
  auto* ram = harrake_air_ram_ai_action::acquire(this);
  // The pooled action may still hold an earlier target. With none set it flies to the fixed point
  // and gets no homing time.
  ram->target_entity = nullptr;
  ram->target_point = p + d * s + vector3d{ox, oy, oz};
  ram->speed = ram_velocity;
  ram->turn_rate = ram_turn_rate;
  ram_action = add_action(ram);
  ram_recharge_timer = enemy_random::spread(ram_recharge_time, ram_recharge_time_var);
  reload_timer = enemy_random::spread(reload_time, reload_time_var);
}

// Returns the action's id, which the state code later passes to running_action.
unsigned int harrake_circle2X_ai_goal::queue_anim(const char* name, int slot, bool loop)
{
  auto* a = anim_ai_action::acquire(this);
  a->setup(stringx(name), slot, stringx(), loop, false, false, true, false, 1.0f);
  return add_action(a);
}

// Steering

void harrake_circle2X_ai_goal::update_movement(float)
{
  switch (thought_state)
  {
  case THOUGHT_NORMAL:
    move_normal();
    break;
  case THOUGHT_GO_TO_PREP:
    move_to_prep();
    break;
  case THOUGHT_GO_TO_LAND:
    move_to_land();
    break;
  default:
    break;
  }
}

void harrake_circle2X_ai_goal::move_normal()
{
  // The approach states raise braking and turning; without the reset those factors would last into
  // normal flight.
  reset_multipliers();
  entity* t = target.target;
  // Without a target there is nothing to keep station on.
  if (!t)
    return;
  const vector3d at = t->get_abs_position();
  forward_rule(at, 15.0f);
  // Turning grows with speed: a forward factor of 3 gives a turn factor of 4.5, so a faster boss
  // does not swing too wide.
  if (winged_loco)
    winged_loco->turn_factor_mod = 1.5f * winged_loco->forward_speed_mod;
  vertical_rule(at);
  // A running attack controls the boss, so only the speed factors above are updated and no new
  // destination is given.
  if (!actions.empty())
    return;
  const bool los = target.has_los_to_target(true, 1);
  const bool clear = clear_to_fly();
  const float dist2 = (at - get_my_entity()->get_abs_position()).length2();
  // Near enough, in sight and with room around, the boss only adjusts its height. Lack of room
  // comes next, sending it to a prep point even when the target is visible.
  if (los && clear && dist2 <= max_dist * max_dist)
    keep_station();
  else if (!clear)
  {
    if (find_landing_spot(NODE_PREP))
      owner->goto_position(landing_spot, 4.0f, true, true, false);
    else
      error("No valid prep points for Harrake!");
  }
  else if (!los)
    owner->goto_position(at, 5.0f, true, true, false);
  else
    owner->goto_position(at, 0.5f * max_dist, true, true, false);
}

bool harrake_circle2X_ai_goal::clear_to_fly() const
{
  const entity* me = get_my_entity();
  const vector3d at = me->get_abs_position();
  vector3d contact = no_offset;
  if (!in_world(at, clearance_radius, no_offset, me->get_primary_region(), contact, false))
    return false;
  const po& frame = me->get_abs_po();
  for (const vector3d& axis : {frame.get_y_facing(), frame.get_z_facing(), frame.get_x_facing()})
  {
    line_info line;
    line.start = at - axis * clearance_half;
    line.end = at + axis * clearance_half;
    line.start_region = me->get_primary_region();
    if (line.check_collision(clearance_query, true))
      return false;
  }
  return true;
}

void harrake_circle2X_ai_goal::keep_station()
{
  // A new height is chosen only when the last move has ended; otherwise the random goal would
  // change each tick.
  if (!owner->get_flag(ai_interface::flag_reached_dest) || owner->is_jockeying())
    return;
  const vector3d me = get_my_entity()->get_abs_position();
  const float y = target.target->get_abs_position().y + 5.0f * enemy_random::signed_unit();
  // Small differences are ignored. With the boss at 20 and a chosen height of 20.5 nothing
  // happens, while 22 moves it straight up.
  if (std::fabs(y - me.y) > 1.0f)
    owner->jockey_to(vector3d{me.x, y, me.z});
}

// On arrival, picks the landing spot and sends the boss there. If none is found the state does not
// change and the next tick searches again.
void harrake_circle2X_ai_goal::move_to_prep()
{
  if (owner->get_flag(ai_interface::flag_reached_dest))
  {
    if (!find_landing_spot(NODE_LAND))
    {
      error("No valid land points for Harrake!");
      return;
    }
    thought_state = THOUGHT_GO_TO_LAND;
    face_at_once(landing_spot);
    owner->goto_position(landing_spot, 5.0f, true, true, false);
    set_reactions(false);
    return;
  }
  approach_spot(15.0f);
}

// Flies to the spot with goto_position, then closes the last stretch with jockey_to, and lands
// only within 0.3 units. While a jockey move is under way and the spot is not reached, it just
// waits.
void harrake_circle2X_ai_goal::move_to_land()
{
  const bool arrived = owner->get_flag(ai_interface::flag_reached_dest);
  const bool jockeying = owner->is_jockeying();
  if (!arrived && !jockeying)
  {
    approach_spot(10.0f);
    return;
  }
  const vector3d spot = landing_spot;
  if ((spot - get_my_entity()->get_abs_position()).length2() <= landed_reach2)
  {
    thought_state = THOUGHT_SHIELD;
    owner->stop_movement(false);
    // The landing spot is no longer needed here, so it may be overwritten. Facing the prep point
    // turns the boss toward its way out.
    if (find_landing_spot(NODE_PREP))
      face_at_once(landing_spot);
    set_gravity(true);
    // Only the landing animation's id is kept. The idle loops on until frame_shield dumps the
    // actions.
    land_action = queue_anim("LAND", takeoff_slot, false);
    queue_anim("IDLE", idle_slot, true);
    return;
  }
  if (!jockeying)
  {
    // The search for a prep point to face writes its result into landing_spot, so the real spot is
    // saved and put back before the jockey move.
    const vector3d land_at = landing_spot;
    if (find_landing_spot(NODE_PREP))
      owner->face_point(landing_spot, 1.0f);
    landing_spot = land_at;
    owner->jockey_to(landing_spot);
  }
}

void harrake_circle2X_ai_goal::approach_spot(float base) const
{
  forward_rule(landing_spot, base);
  vertical_rule(landing_spot);
  if (!winged_loco)
    return;
  // Set after the two rules, since the turn factor here is fixed and does not depend on speed.
  winged_loco->air_brakes_mod = 2.0f;
  winged_loco->blend_speed_mod = 2.0f;
  winged_loco->turn_factor_mod = 4.0f;
}

// Leaves normal flight only if there is a prep point to go to. Hit reactions and knockdowns go off
// so that a hit cannot interrupt the way down.
void harrake_circle2X_ai_goal::begin_landing()
{
  if (!find_landing_spot(NODE_PREP))
  {
    error("No valid prep points for Harrake!");
    return;
  }
  thought_state = THOUGHT_GO_TO_PREP;
  const damage_interface* d = get_my_entity()->damage_ifc();
  if (d && d->get_armor_points().current <= 0)
    owner->get_voice_box().say(pstring("SUIT_DAMAGED"), 1.3f, 1.0f);
  face_at_once(landing_spot);
  owner->goto_position(landing_spot, 1.0f, true, true, false);
  set_reactions(false);
}

// Writes landing_spot only when it returns true. A prep node is used as it stands, while a land
// node must also have a floor within 10 units below it. It fails on an empty list, or when no land
// node qualifies and the nearest one has no floor.
bool harrake_circle2X_ai_goal::find_landing_spot(node_type type)
{
  std::vector<entity*>* nodes = type == NODE_LAND ? &land_points : type == NODE_PREP ? &prep_points : nullptr;
  if (!nodes || nodes->empty())
    return false;
  entity* me = get_my_entity();
  const vector3d from = me->get_abs_position();
  if (nodes->size() > 1)
  {
    my_pos() = from;
    // Sorts the member list itself, nearest first, so the first node that passes is the nearest
    // usable one and front() serves the fallback.
    sort_spots_by_distance(*nodes, my_pos());
  }
  for (entity* node : *nodes)
  {
    vector3d hit = no_offset;
    vector3d normal = no_offset;
    if (node_blocked(from, node->get_abs_position(), me->get_primary_region(), hit, normal))
      continue;
    if (type == NODE_PREP)
    {
      landing_spot = node->get_abs_position();
      return true;
    }
    vector3d spot = no_offset;
    if (floor_below(*node, spot))
    {
      landing_spot = spot;
      return true;
    }
  }
  // None reachable: the nearest serves, a landing node only over a floor.
  const entity* nearest = nodes->front();
  if (type == NODE_PREP)
  {
    landing_spot = nearest->get_abs_position();
    return true;
  }
  vector3d spot = no_offset;
  if (!floor_below(*nearest, spot))
    return false;
  landing_spot = spot;
  return true;
}

// Attacks

void harrake_circle2X_ai_goal::do_attacks(float)
{
  // A running action blocks a new attack even when the timer has run out.
  if (reload_timer > 0.0f || !actions.empty())
    return;
  const eAttack attack = query_attack(thought_state);
  if (attack != NO_ATTACK)
    execute_attack(attack);
}

harrake_circle2X_ai_goal::eAttack harrake_circle2X_ai_goal::query_attack(eThoughtState state)
{
  entity* t = target.target;
  if (state != THOUGHT_NORMAL || !t)
    return NO_ATTACK;
  const float dist2 = (t->get_abs_position() - get_my_entity()->get_abs_position()).length2();
  // The order matches the two arrays below and must stay the same. Distances are compared squared,
  // which avoids a square root.
  const bool eligible[] = {
      ram_chance > 0.0f && ram_recharge_timer <= 0.0f,
      feather_chance > 0.0f && dist2 >= min_feather_dist * min_feather_dist,
      grenade_chance > 0.0f && grenade_item && grenade_item->get_count() != 0,
  };
  const float chances[] = {ram_chance, feather_chance, grenade_chance};
  const eAttack attacks[] = {ATTACK_RAM, ATTACK_FEATHER, ATTACK_GRENADE};
  float total = 0.0f;
  for (int i = 0; i < 3; ++i)
    total += eligible[i] ? chances[i] : 0.0f;
  if (total <= 0.0f)
    return NO_ATTACK;
  // The draw covers only the eligible chances, so they need not add up to 1. With chances 0.5, 0.3
  // and 0.2 and no ram ready, the total is 0.5. A unit of 0.7 gives 0.35, which passes the
  // feathers' 0.3 and picks the grenade.
  const float x = total * enemy_random::unit();
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i)
  {
    if (!eligible[i])
      continue;
    sum += chances[i];
    if (x <= sum)
      return attacks[i];
  }
  return NO_ATTACK;
}

// Returns false while another action is queued. NO_ATTACK counts as success and leaves the timers
// alone.
bool harrake_circle2X_ai_goal::execute_attack(eAttack attack)
{
  if (!actions.empty())
    return false;
  if (attack == NO_ATTACK)
    return true;
  entity* me = get_my_entity();
  entity* t = target.target;
  const vector3d at = t ? t->get_abs_position() : me->get_abs_position();
  if (attack == ATTACK_RAM)
  {
    auto* ram = harrake_air_ram_ai_action::acquire(this);
    ram->target_entity = t;
    if (t)
      ram->target_point = at;
    ram->speed = ram_velocity;
    ram->turn_rate = ram_turn_rate;
    ram_action = add_action(ram);
    // Set at launch, but it does not count down until the ram has ended.
    ram_recharge_timer = enemy_random::spread(ram_recharge_time, ram_recharge_time_var);
  }
  else if (attack == ATTACK_FEATHER)
  {
    // Facing comes first; the volley then decides between its front and back animation by the same
    // test.
    face_for_volley(*owner, at);
    add_feather_volley(*this, t, at, accuracy, num_feathers);
  }
  else if (attack == ATTACK_GRENADE)
  {
    auto* toss = throw_grenade_ai_action::acquire(this);
    toss->setup(dynamic_cast<thrown_item*>(grenade_item), at);
    add_action(toss);
  }
  // Shared by all three attacks, so any one of them delays the next.
  reload_timer = enemy_random::spread(reload_time, reload_time_var);
  return !actions.empty();
}

void harrake_circle2X_ai_goal::possibly_taunt(float dt)
{
  count_down(taunt_timer, dt);
  const entity* t = threat();
  if (taunt_timer > 0.0f || !t || !t->is_hero() || owner->get_voice_box().is_speaking())
    return;
  const damage_interface* d = t->damage_ifc();
  // Taunts answer a hit the hero has just taken, so the timer alone is not enough.
  if (!d || !d->is_flagged(damage_interface::HIT_LAST_FRAME))
    return;
  // A failed roll leaves the timer run out, so the next hit gets another roll.
  if (!enemy_random::chance(taunt_chance))
    return;
  taunt_timer = enemy_random::spread(taunt_time, taunt_time_var);
  say_taunt(*owner, 1.0f, 0.0f);
}

// Settings

void harrake_circle2X_ai_goal::set_vehicle_factor(float factor) const
{
  if (ai_goal* vehicle = owner->get_goal(pstring("VEHICLE")))
    vehicle->priority_mod = factor;
}

void harrake_circle2X_ai_goal::set_reactions(bool on) const
{
  owner->set_flag(ai_interface::flag_hit_reactions, on);
  owner->set_flag(ai_interface::flag_knockdowns, on);
}

// The two settings always change together: on for flight, off while the shield exposes the hit
// points.
void harrake_circle2X_ai_goal::set_armour_only(bool on) const
{
  if (damage_interface* d = get_my_entity()->damage_ifc())
  {
    d->set_ifc_num(pstring("ALLOW_ARMOR"), on ? 1.0f : 0.0f);
    d->set_ifc_num(pstring("ARMOR_ONLY"), on ? 1.0f : 0.0f);
  }
}

// Covers the seven factors that the steering code may change. A new factor has to be added to this
// list, or its value would outlast the state that set it.
void harrake_circle2X_ai_goal::reset_multipliers() const
{
  if (!winged_loco)
    return;
  for (float ai_locomotion_winged::* m :
       {&ai_locomotion_winged::blend_speed_mod, &ai_locomotion_winged::air_brakes_mod,
        &ai_locomotion_winged::forward_speed_mod, &ai_locomotion_winged::backward_speed_mod,
        &ai_locomotion_winged::up_speed_mod, &ai_locomotion_winged::down_speed_mod,
        &ai_locomotion_winged::turn_factor_mod})
    winged_loco->*m = 1.0f;
}

void harrake_circle2X_ai_goal::forward_rule(const vector3d& point, float base) const
{
  if (!winged_loco)
    return;
  const vector3d d = point - get_my_entity()->get_abs_position();
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  // Counts how many base distances lie beyond the first, by horizontal distance only. With base
  // 15, 30 units or less gives 1, 45 gives 2, and 60 or more gives the cap of 3.
  const float f = (h - base) / base;
  winged_loco->forward_speed_mod = f > 1.0f ? std::min(f, 3.0f) : 1.0f;
}

void harrake_circle2X_ai_goal::vertical_rule(const vector3d& point) const
{
  if (!winged_loco)
    return;
  const float dy = point.y - get_my_entity()->get_abs_position().y;
  // Within 10 units of height both factors stay at 1. Going down 20 units gives (20 - 5) / 5 = 3.
  float v = (std::fabs(dy) - 5.0f) / 5.0f;
  if (v <= 1.0f)
  {
    winged_loco->up_speed_mod = 1.0f;
    winged_loco->down_speed_mod = 1.0f;
    return;
  }
  if (dy > 5.0f)
    v = 5.0f;
  if (dy > 0.0f)
    winged_loco->up_speed_mod = v;
  else
    winged_loco->down_speed_mod = v;
}

void harrake_circle2X_ai_goal::set_gravity(bool on) const
{
  if (physical_interface* p = get_my_entity()->physical_ifc())
    p->set_gravity(on);
}

// Applies the whole turn in one go, and only about the vertical axis, unlike the face_point calls
// elsewhere. The landing sequence uses it before setting off to a new spot.
void harrake_circle2X_ai_goal::face_at_once(const vector3d& point) const
{
  if (ai_locomotion* loco = owner->get_locomotion())
    loco->apply_rotation(loco->get_xz_rotation_to_point(point));
}

void harrake_circle2X_ai_goal::raise(unsigned signal) const { get_my_entity()->raise_signal(signal); }
