/*
 * Runs a flying boss as a chain of boolean stage flags that frame_advance tests in a fixed order,
 * one branch a frame: flight to prep, flight to land, landed, shield pending, shielding and taking
 * off. With no flag set it either reacts to lost armour or fights. A finished stage clears its
 * flag and, where another follows, sets that one's, so one stage at most is active. The stages
 * share landing_spot, which each successful marker search overwrites. Animations and attacks are
 * queued as actions, and a drained action list tells a stage that it is over.
 */
#include "enemies/bosses/harrake_circle_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/anim_ai_action.h"
#include "enemies/boss_moves.h"
#include "enemies/bosses/harrake_ai_actions.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "world/intersection_queries.h"
#include "geometry/region.h"
#include "world/region_queries.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using circle = harrake_circle_ai_goal;

// One table backs handle_chunk, set_num and get_num, so a key's name and its field are paired in
// one place. ram_turn_rate and ram_turn_rate_deg write the same field, so whichever is set last
// wins; the default 0.7853982 is a quarter of pi, 45 degrees in radians.
constexpr tuning_key<circle> circle_keys[] = {
    real_key<circle>("attack_delay", "ATTACK_DELAY", &circle::attack_delay),
    real_key<circle>("shield_time", "SHIELD_TIME", &circle::shield_time),
    real_key<circle>("accuracy", "ACCURACY", &circle::accuracy),
    real_key<circle>("max_dist", "MAX_DIST", &circle::max_dist),
    whole_key<circle>("num_feathers", "NUM_FEATHERS", &circle::num_feathers),
    real_key<circle>("ram_velocity", "RAM_VELOCITY", &circle::ram_velocity),
    real_key<circle>("ram_turn_rate", "RAM_TURN_RATE", &circle::ram_turn_rate),
    degrees_key<circle>("ram_turn_rate_deg", nullptr, &circle::ram_turn_rate),
    real_key<circle>("ram_height", "RAM_HEIGHT", &circle::ram_height),
    real_key<circle>("ram_percent", "RAM_PERCENT", &circle::ram_percent),
    priority_mod_key<circle>(),
};

constexpr float circle_busy_vote = 1002.0f;
constexpr float circle_vote = 1.2f;
constexpr float marker_search_radius = 1000.0f;
constexpr unsigned int circle_floor_query = 0x2003;
constexpr float circle_floor_depth = 10.0f;
constexpr float circle_floor_lift = 2.055f;
// A squared distance, compared with length2() to spare the root: 0.09 means 0.3 units.
constexpr float circle_reach2 = 0.09f;
constexpr float circle_arrival_radius = 3.0f;
constexpr int circle_land_slot = 7;
constexpr int circle_idle_slot = 3;
constexpr unsigned circle_boss_signal_1 = 20;
constexpr unsigned circle_boss_signal_2 = 21;
// Indexed by node_type, so the order must follow NODE_PREP, NODE_LAND, NODE_FACE.
constexpr const char* marker_parts[] = {"HARRAKE_PREP", "HARRAKE_LAND", "HARRAKE_FACE"};

class_wide_value<vector3d> circle_sort_position(vector3d{0.0f, 0.0f, 0.0f});

// Every marker with the name part in the regions within the search radius of the entity,
// each once.
std::vector<entity*> markers_around(const entity& me, const char* part)
{
  std::vector<region_node*> regions;
  build_region_list_radius(&regions, me.get_primary_region(), me.get_abs_position(), marker_search_radius, false,
                           nullptr);
  // The name test is a substring match, so a numbered name such as HARRAKE_LAND_003 qualifies. The
  // radius selects regions only; no marker's own distance is tested here.
  std::vector<entity*> found;
  for (region_node* node : regions)
    if (const region* r = region_of(node))
      for (entity* e : r->get_entities())
        if (e && e->is_a_marker() && std::string(e->get_name().c_str()).find(part) != std::string::npos &&
            std::find(found.begin(), found.end(), e) == found.end())
          found.push_back(e);
  return found;
}

// Casts a ray 10 units down from the marker and lifts the hit along the surface normal, so on a
// slope the spot also shifts sideways. A level floor at height 4 gives a spot at 6.055. On a miss
// the spot is left untouched.
bool floor_under(const entity& mark, vector3d& spot)
{
  const vector3d at = mark.get_abs_position();
  vector3d hit{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
  if (!find_intersection(at, at - vector3d{0.0f, circle_floor_depth, 0.0f}, mark.get_primary_region(),
                         circle_floor_query, &hit, &normal, nullptr, nullptr))
    return false;
  spot = hit + normal * circle_floor_lift;
  return true;
}
} // namespace

vector3d& harrake_circle_ai_goal::my_pos() { return circle_sort_position.get(); }

harrake_circle_ai_goal::harrake_circle_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("HARRAKE_CIRCLE");
}

std::span<const tuning_key<harrake_circle_ai_goal>> harrake_circle_ai_goal::tuning() { return circle_keys; }

ai_goal* harrake_circle_ai_goal::make_copy(ai_interface* to) const { return new harrake_circle_ai_goal(to); }

void harrake_circle_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool harrake_circle_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool harrake_circle_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

// Stays true after take_off has refilled the armour, which keeps the busy vote until the boss is
// back in flight.
bool harrake_circle_ai_goal::in_landing_cycle() const
{
  return going_to_prep || going_to_land || landed || shield_pending || shielding || taking_off;
}

// Running actions count as busy too, so an attack is not outbid halfway. A boss without a damage
// interface is treated as having its armour. A dead one falls to the ordinary vote, 1.2 or 0.
float harrake_circle_ai_goal::calculate_priority(float)
{
  const entity* me = get_my_entity();
  const damage_interface* d = me->damage_ifc();
  const bool armour_gone = d && d->get_armor_points().current <= 0;
  // A dead boss is left to the death goal.
  if (me->is_alive() && (in_landing_cycle() || has_actions() || armour_gone))
    priority = circle_busy_vote;
  else
    priority = owner->get_current_threat().get_entity() ? circle_vote : 0.0f;
  return priority;
}

// Zeroing the timer lets the first attack start at once if there is a threat. The stage flags are
// not touched, so a landing cycle carries on from where it stood.
void harrake_circle_ai_goal::going_into_service()
{
  in_service = true;
  attack_timer = 0.0f;
}

bool harrake_circle_ai_goal::find_landing_spot(int type)
{
  const entity* me = get_my_entity();
  // Any type other than prep or face is handled as a landing marker, here and in the test below.
  const char* part = marker_parts[type == NODE_PREP || type == NODE_FACE ? type : NODE_LAND];
  std::vector<entity*> spots = markers_around(*me, part);
  // The shared position is refreshed right before the sort that reads it; a lone marker needs no
  // sort and leaves the old value standing.
  if (spots.size() > 1)
  {
    my_pos() = me->get_abs_position();
    sort_spots_by_distance(spots, my_pos());
  }
  if (type != NODE_PREP && type != NODE_FACE)
  {
    for (const entity* s : spots)
      if (floor_under(*s, landing_spot))
        return true;
    return false;
  }
  if (spots.empty())
    return false;
  landing_spot = spots.front()->get_abs_position();
  return true;
}

void harrake_circle_ai_goal::queue_anim(const char* name, int slot, bool loop)
{
  auto* a = anim_ai_action::acquire(this);
  a->setup(stringx(name), slot, stringx(), loop, false, false, true, false, 1.0f);
  add_action(a);
}

void harrake_circle_ai_goal::set_reactions(bool on) const
{
  owner->set_flag(ai_interface::flag_hit_reactions, on);
  owner->set_flag(ai_interface::flag_knockdowns, on);
}

void harrake_circle_ai_goal::set_gravity(bool on) const
{
  if (physical_interface* p = get_my_entity()->physical_ifc())
    p->set_gravity(on);
}

void harrake_circle_ai_goal::set_immovable(bool on) const
{
  if (physical_interface* p = get_my_entity()->physical_ifc())
    p->set_flag(physical_interface::IMMOVABLE, on);
}

void harrake_circle_ai_goal::set_invulnerable(bool on) const { get_my_entity()->set_ext_flag(EXFLAG_INVULNERABLE, on); }

void harrake_circle_ai_goal::fly_to_spot()
{
  if (ai_locomotion* loco = owner->get_locomotion())
    loco->apply_rotation(loco->get_xz_rotation_to_point(landing_spot));
  owner->goto_position(landing_spot, circle_arrival_radius, true, true, false);
}

// Works in two phases: the long flight until the destination counts as reached, then a close-in
// jockey to the exact spot. The frame that starts the jockey returns false, so arrival is reported
// on a later frame at the earliest.
bool harrake_circle_ai_goal::approach()
{
  if (!jockeying)
  {
    if (owner->reached_dest())
    {
      owner->face_point(landing_spot, 1.0f);
      owner->jockey_to(landing_spot);
      jockeying = true;
    }
    return false;
  }
  if ((get_my_entity()->get_abs_position() - landing_spot).length2() <= circle_reach2)
    return true;
  // A jockey that stopped short is started again. At 0.4 units the squared distance is 0.16, above
  // 0.09, so it retries; at 0.25 it is 0.0625 and the spot counts as reached.
  if (!owner->is_jockeying())
  {
    owner->face_point(landing_spot, 1.0f);
    owner->jockey_to(landing_spot);
  }
  return false;
}

// jockeying must be cleared before the next leg, or approach() would skip the flight and jockey
// all the way. Without a usable landing marker no stage remains set, and the next frame finds the
// armour still gone and starts over.
void harrake_circle_ai_goal::arrive_at_prep()
{
  going_to_prep = false;
  jockeying = false;
  if (!find_landing_spot(NODE_LAND))
    return;
  going_to_land = true;
  fly_to_spot();
}

// LAND plays once while IDLE loops, so the landed stage takes a list of one action or none to mean
// that LAND has ended.
void harrake_circle_ai_goal::touch_down()
{
  jockeying = false;
  going_to_land = false;
  landed = true;
  queue_anim("LAND", circle_land_slot, false);
  queue_anim("IDLE", circle_idle_slot, true);
  set_gravity(true);
}

// The shield action joins the looping IDLE, and the stage ends when the list is back to one.
// Invulnerability, held since the armour went, is lifted here so that the boss can be hurt on the
// ground.
void harrake_circle_ai_goal::start_shield()
{
  auto* shield = harrake_shield_ai_action::acquire(this);
  shield->duration = shield_time;
  add_action(shield);
  shield_pending = false;
  shielding = true;
  set_invulnerable(false);
  set_immovable(true);
}

void harrake_circle_ai_goal::take_off()
{
  entity* me = get_my_entity();
  // The looping IDLE has to be dropped first, because the taking-off stage waits for an empty
  // action list.
  dump_actions();
  me->raise_signal(circle_boss_signal_2);
  queue_anim("TAKEOFF", circle_land_slot, false);
  shielding = false;
  taking_off = true;
  // The armour must be refilled before the cycle ends; otherwise frame_advance would see none left
  // and send the boss straight back to land.
  if (damage_interface* d = me->damage_ifc())
    d->set_armor_points(d->get_armor_points().maximum);
  me->raise_signal(circle_boss_signal_1);
  set_invulnerable(true);
  set_immovable(false);
  owner->get_voice_box().say(pstring("TAKEOFF"), 1.3f, 1.0f);
}

void harrake_circle_ai_goal::back_in_flight()
{
  set_gravity(false);
  taking_off = false;
  set_reactions(true);
  set_invulnerable(false);
  // The full delay applies before the first attack after a landing, unlike on entering service.
  attack_timer = attack_delay;
  if (find_landing_spot(NODE_PREP))
    owner->goto_position(landing_spot, circle_arrival_radius, true, true, false);
}

// Tries a landing marker when there is no prep marker, yet still enters the prep stage;
// arrive_at_prep then searches for the landing spot anew.
void harrake_circle_ai_goal::armour_gone()
{
  if (!find_landing_spot(NODE_PREP) && !find_landing_spot(NODE_LAND))
    return;
  owner->get_voice_box().say(pstring("SUIT_DAMAGED"), 1.3f, 1.0f);
  going_to_prep = true;
  fly_to_spot();
  set_reactions(false);
  set_invulnerable(true);
}

void harrake_circle_ai_goal::attack(entity& threat)
{
  const vector3d at = threat.get_abs_position();
  const vector3d d = at - get_my_entity()->get_abs_position();
  // Height is tested first: a threat 12 units above or below is rammed without a roll, while at 4
  // units ram_percent decides between ram and volley.
  if (std::fabs(d.y) > ram_height || enemy_random::chance_at_most(ram_percent))
  {
    auto* ram = harrake_air_ram_ai_action::acquire(this);
    ram->target_entity = &threat;
    ram->target_point = at;
    ram->speed = ram_velocity;
    ram->turn_rate = ram_turn_rate;
    add_action(ram);
  }
  else
  {
    face_for_volley(*owner, at);
    add_feather_volley(*this, &threat, at, accuracy, num_feathers);
  }
  attack_timer = attack_delay;
}

void harrake_circle_ai_goal::fly_and_attack(float dt)
{
  entity* threat = owner->get_current_threat().get_entity();
  // The timer runs only while no action does, so attack_delay is counted from the end of an
  // attack, not its start.
  if (!has_actions())
  {
    count_down(attack_timer, dt);
    if (attack_timer <= 0.0f && threat)
      attack(*threat);
  }
  if (!threat || has_actions() || !owner->reached_dest())
    return;
  const vector3d at = threat->get_abs_position();
  // With the default leash of 60, a threat 70 units away (4900 against 3600) draws the boss to
  // within 30. Stopping at half the leash leaves slack before the next chase.
  if ((at - get_my_entity()->get_abs_position()).length2() > max_dist * max_dist)
    owner->goto_position(at, 0.5f * max_dist, true, true, false);
}

// The stage flags are tested before the armour because the armour stays at zero from the prep
// flight to the end of the shield; testing it first would restart the cycle every frame.
float harrake_circle_ai_goal::frame_advance(float dt)
{
  const damage_interface* d = get_my_entity()->damage_ifc();
  if (going_to_prep)
  {
    if (approach())
      arrive_at_prep();
  }
  else if (going_to_land)
  {
    if (approach())
      touch_down();
  }
  else if (landed)
  {
    if (actions.size() <= 1)
    {
      landed = false;
      shield_pending = true;
      get_my_entity()->raise_signal(circle_boss_signal_1);
      // From here landing_spot holds the point to face, no longer the place where the boss stands.
      if (find_landing_spot(NODE_FACE) || find_landing_spot(NODE_PREP))
        owner->face_point(landing_spot, 1.0f);
    }
  }
  else if (shield_pending)
    start_shield();
  else if (shielding)
  {
    if (actions.size() <= 1)
      take_off();
  }
  else if (taking_off)
  {
    if (!has_actions())
      back_in_flight();
  }
  else if (d && d->get_armor_points().current <= 0)
    armour_gone();
  else
    fly_and_attack(dt);
  return ai_goal::frame_advance(dt);
}
