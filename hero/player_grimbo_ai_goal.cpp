/*
 * Runs the player villain on top of the hero goal: the constructor builds a hidden glider and a
 * pool of drones, and each frame one control branch gets to act. The branches are tried in a fixed
 * order, and the first to return true keeps the later ones and the hero's own controls from
 * running. Everything is paid from the hero's webbing, which the attacks check with can_pay before
 * they start. Drones move from the ready list to the launched list on release and come back
 * through their fade callback. Entities are kept as script handles and resolved again at each use,
 * so one that is gone shows up as null.
 */
#include "hero/player_grimbo_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/follow_ai_goal.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/level_hooks.h"
#include "hero/player_grimbo_ai_actions.h"
#include "hero/tarnok_controls.h"
#include "items/thrown_item.h"
#include "level/entity_maker.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using loco = ai_locomotion_tarnok;
namespace button = tarnok_button;

constexpr const char* glider_dir = "items\\entities\\";
constexpr const char* glider_file = "plrglider";
constexpr const char* drone_dir = "characters\\plrrazorbat\\";
constexpr const char* drone_file = "plrrazorbat";
constexpr unsigned int villain_make_flags = 0x81;
// Masks everything above the low eight bits. set_sides replaces those upper bits and leaves the
// low byte of a team or enemy mask as it was.
constexpr uint32_t side_bits = ~0xFFu;
constexpr uint32_t neut_1_side = 0x10000u;
constexpr uint32_t hero_ally_side = 0x4000u;
constexpr uint32_t evil_sides = 0xFF000000u;
// Also becomes the raised maximum of every drone, which makes it the damage kill_drone deals.
constexpr int glider_points = 666;
constexpr int drone_points = 5;
constexpr int query_flags = 0x2003;
// Limits ending in 2 are compared with squared lengths: 1.21 is 1.1 units, drone_range2 is 50
// units and burn_forget2 is 3 units.
constexpr float glider_drift2 = 1.21f;
// In radians, about 2.5 degrees.
constexpr float glider_turn_limit = 0.0436332f;
constexpr float drone_range2 = 2500.0f;
constexpr float burn_radius = 2.0f;
// Wider than burn_radius on purpose of the hit list: an entity burnt at 2 units must get more than
// 3 units away before it can be burnt again, so hovering at the edge does not repeat the damage.
constexpr float burn_forget2 = 9.0f;
constexpr int burn_damage_type = 6;
constexpr int recall_damage_type = 1;
// Doubles as a marker: kill_speed_attack resets an animation only if its timescale still equals
// exactly this value.
constexpr float speed_anim_scale = 3.0f;
constexpr float energy_floor = 1.0f;
constexpr float villain_line_priority = 0.001f;
constexpr float combo_missile_reach = 1000.0f;
constexpr float missile_reach = 500.0f;
constexpr int look_around_camera = 7;

// One pumpkin weapon of the modifier's table.
struct pumpkin_row
{
  int button;
  thrown_item* player_grimbo_ai_goal::* item;
  float player_grimbo_ai_goal::* cost;
  bool grenade;
  // The row is skipped while this many of the item's grenades are live; with a limit of 2, a third
  // proximity pumpkin has to wait.
  int live_limit;
  // The hand used when standing on the ground. In the air or on a vehicle the hands alternate
  // instead.
  bool right_on_foot;
  const char* line;
};
// Searched from the top, and the first row that is pressed, owned, affordable and under its live
// limit wins, so the order settles which weapon fires when two buttons go down together.
const pumpkin_row pumpkin_rows[] = {
    {button::punch, &player_grimbo_ai_goal::prox_pumpkin_item, &player_grimbo_ai_goal::prox_pumpkin_cost, true, 2, true,
     "FIRE_PUMPKIN_BOMB"},
    {button::web, &player_grimbo_ai_goal::guided_pumpkin_item, &player_grimbo_ai_goal::guided_pumpkin_cost, false, 1,
     false, "FIRE_HOMING_PUMPKIN"},
    {button::jump, &player_grimbo_ai_goal::mirv_pumpkin_item, &player_grimbo_ai_goal::mirv_pumpkin_cost, true, 1, false,
     "FIRE_MIRV_PUMPKIN"},
    {button::kick, &player_grimbo_ai_goal::rocket_pumpkin_item, &player_grimbo_ai_goal::rocket_pumpkin_cost, false, 3,
     true, "FIRE_PUMPKIN_MISSILE"},
};

// Ties one cost field to its two spellings: the keyword read by handle_chunk and the name used by
// set_num and get_num. A row added to the table is picked up by all three.
struct cost_key
{
  const char* keyword;
  const char* script;
  float player_grimbo_ai_goal::* field;
};
const cost_key cost_keys[] = {
    {"razorbat_cost", "RAZORBAT_COST", &player_grimbo_ai_goal::razorbat_cost},
    {"prox_pumpkin_cost", "PROX_PUMPKIN_COST", &player_grimbo_ai_goal::prox_pumpkin_cost},
    {"guided_pumpkin_cost", "GUIDED_PUMPKIN_COST", &player_grimbo_ai_goal::guided_pumpkin_cost},
    {"mirv_pumpkin_cost", "MIRV_PUMPKIN_COST", &player_grimbo_ai_goal::mirv_pumpkin_cost},
    {"rocket_pumpkin_cost", "ROCKET_PUMPKIN_COST", &player_grimbo_ai_goal::rocket_pumpkin_cost},
    {"speed_attack_cost", "SPEED_ATTACK_COST", &player_grimbo_ai_goal::speed_attack_cost},
};
const char* const speed_damage_name = "SPEED_ATTACK_DAMAGE";

bool roll_below(float chance) { return static_cast<float>(std::rand()) / 32767.0f < chance; }

entity* held_entity(uint32_t handle) { return script_handles::find_as<entity>(handle); }

// A villain's entity from its file, registered with the world; null, reported, when the
// file makes nothing.
entity* make_villain_entity(const char* dir, const char* name)
{
  entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(
                                      stringx(dir) + name, entity_id::make_unique_id(), po_identity_matrix, stringx(),
                                      villain_make_flags, nullptr)
                                : nullptr;
  if (!made)
  {
    warning("player_grimbo: '%s%s' could not be made", dir, name);
    return nullptr;
  }
  // Without a world the entity is still returned, only not registered.
  if (g_world_ptr)
    g_world_ptr->add_dynamic_instanced_entity(made);
  return made;
}

void set_sides(ai_interface& ai, uint32_t team, uint32_t enemies)
{
  // With team 0x00000203 and side 0x4000 the result is 0x00004003: the low byte 03 stays and the
  // rest is replaced.
  ai.team = (ai.team & ~side_bits) | team;
  ai.enemy_mask = (ai.enemy_mask & ~side_bits) | enemies;
}

void restore_points(entity& e, int points)
{
  if (damage_interface* d = e.damage_ifc())
  {
    const bounded_points& hp = d->get_hit_points();
    // std::clamp is undefined when its upper bound is below its lower one, so the upper bound is
    // first raised to at least the minimum.
    d->set_hit_points(std::clamp(points, hp.minimum, std::max(hp.minimum, hp.maximum)));
  }
}

// A vector shorter than about 0.00001 comes back unchanged, which avoids a division by zero when
// two positions coincide.
vector3d unit_or_zero(const vector3d& v) { return v.length2() > 1e-10f ? v * (1.0f / v.length()) : v; }

// Whether the line from the first point to the second hits, and where.
bool line_hits(const vector3d& from, const vector3d& to, vector3d& hit, vector3d& normal)
{
  line_info line;
  line.start = from;
  line.end = to;
  if (!line.check_collision(query_flags, false))
    return false;
  // Written only on a hit, so callers can keep their default position when the line is clear.
  hit = line.hit_point;
  normal = line.hit_normal;
  return true;
}
} // namespace

player_grimbo_ai_goal::player_grimbo_ai_goal(ai_interface* owner_in) : tarnokX_ai_goal(owner_in, false, false, false)
{
  // Turns off the inherited web attacks through their addresses, so that the hero's controls,
  // which still run when no branch here claims the frame, find them disabled.
  for (bool* attack : {&web_tie_enabled, &web_spikes_enabled, &adv_web_spikes_enabled, &web_dome_enabled,
                       &adv_web_dome_enabled, &impact_web_enabled, &adv_impact_web_enabled, &web_laser_enabled,
                       &web_yank_enabled, &jump_attack_enabled, &swing_attack_enabled})
    *attack = false;
  web_charge_level = 15.0f;
  web_charge_rate = 1.25f;
  classic_controls_off = true;
  entity* me = get_my_entity();
  if (me && !me->has_time_ifc())
    me->create_time_ifc();
  make_glider();
  ready_razorbats.reserve(razorbat_count);
  launched_razorbats.reserve(razorbat_count);
  // A drone file that makes nothing makes nothing five times: reported once.
  for (int i = 0; i < razorbat_count; ++i)
    if (!make_drone())
      break;
  if (me && !me->script_data_ifc())
    me->create_script_data_ifc();
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->load_glider_bg_widget();
  // Stays false unless the goal's data holds the using_brel keyword.
  using_brel = false;
  remap_controls();
}

player_grimbo_ai_goal::~player_grimbo_ai_goal()
{
  // The drones outlive the goal: their callbacks must not.
  for (const auto& [drone, id] : fade_links)
    if (entity* e = held_entity(drone))
      e->signal_ptr(entity::FADED_OUT)->kill_callback(id);
}

// The glider is made once, disabled, invisible, untargetable and invulnerable, and waits like that
// until mount_glider brings it out. If it cannot be made, the handle stays 0 and mounting does
// nothing.
void player_grimbo_ai_goal::make_glider()
{
  entity* g = make_villain_entity(glider_dir, glider_file);
  if (!g)
    return;
  if (ai_interface* ai = g->ai_ifc())
  {
    ai->push_disable();
    set_sides(*ai, neut_1_side, evil_sides);
    ai->visibility_mod = 0.0f;
    ai->ignored_by_triggers = true;
    ai->get_radio().on = false;
  }
  g->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
  g->set_visible(false);
  if (!g->has_time_ifc())
    g->create_time_ifc();
  damage_interface* d = g->damage_ifc() ? g->damage_ifc() : g->create_damage_ifc();
  d->set_max_hit_points(glider_points);
  d->set_hit_points(glider_points);
  g->set_ext_flag(EXFLAG_INVULNERABLE, true);
  if (!g->script_data_ifc())
    g->create_script_data_ifc();
  glider = script_handles::of(g);
}

// Reuses a goal the drone's brain already has and otherwise adds one: FOLLOW is built here, other
// types come from the villain goal hook. The numbers are set in both cases, so they override what
// an existing goal held.
void player_grimbo_ai_goal::set_up_drone_goal(entity& drone, const char* type,
                                              std::initializer_list<std::pair<const char*, float>> nums, bool leader)
{
  ai_interface* ai = drone.ai_ifc();
  ai_goal* g = ai->get_goal(pstring(type));
  if (!g)
  {
    std::unique_ptr<ai_goal> made;
    if (std::string(type) == "FOLLOW")
      made = std::make_unique<follow_ai_goal>(ai);
    else if (g_hero_hooks.make_villain_goal)
      made.reset(g_hero_hooks.make_villain_goal(type, ai));
    // Reached when the hook is not installed or returns null; the drone is kept and simply lacks
    // this goal.
    if (!made)
    {
      warning("player_grimbo: no '%s' goal for drone %s", type, drone.get_name().c_str());
      return;
    }
    g = ai->add_goal(std::move(made));
  }
  for (const auto& [name, value] : nums)
    g->set_num(pstring(name), value);
  // The leader is given by entity name, not by pointer or handle.
  if (leader && get_my_entity())
    g->set_str(pstring("LEADER"), get_my_entity()->get_name());
}

// Builds one drone, hidden, disabled and without collisions, and queues it as ready.
// release_razorbat undoes these states at launch.
bool player_grimbo_ai_goal::make_drone()
{
  entity* d = make_villain_entity(drone_dir, drone_file);
  if (!d)
    return false;
  ai_interface* ai = d->ai_ifc();
  if (!ai)
  {
    warning("player_grimbo: drone '%s%s' has no brain", drone_dir, drone_file);
    return false;
  }
  set_sides(*ai, hero_ally_side, evil_sides);
  ai->ignored_by_triggers = true;
  d->set_visible(false);
  ai->push_disable();
  set_up_drone_goal(*d, "FOLLOW", {{"MAX_DIST", 5.0f}}, true);
  set_up_drone_goal(*d, "RAZORBAT_COMBAT", {{"ATTACK_TIME", 2.0f}, {"ATTACK_TIME_VAR", 1.0f}, {"DAMAGE_AMOUNT", 5.0f}},
                    false);
  set_up_drone_goal(*d, "RAZORBAT_REPAIR", {}, false);
  d->set_collisions_active(false, true);
  damage_interface* dmg = d->damage_ifc();
  // A drone without a damage interface gets one with 5 points; one that brings its own keeps its
  // file's points for the next step.
  if (!dmg)
  {
    dmg = d->create_damage_ifc();
    dmg->set_max_hit_points(drone_points);
    dmg->set_hit_points(drone_points);
  }
  // The first drone fixes the launch points for all of them. This must come before the maximum is
  // raised: a drone made with 5 points records 5 here, then gets a maximum of 666 while its points
  // go back to 5. Read afterwards, the value would be 666.
  if (razorbat_hit_points == -1)
    razorbat_hit_points = dmg->get_hit_points().maximum;
  dmg->set_max_hit_points(glider_points);
  restore_points(*d, razorbat_hit_points);
  if (!d->script_data_ifc())
    d->create_script_data_ifc();
  if (!d->has_time_ifc())
    d->create_time_ifc();
  const uint32_t handle = script_handles::of(d);
  ready_razorbats.push_back(handle);
  class signal* faded = d->signal_ptr(entity::FADED_OUT);
  // The goal's own address travels as the callback's user data. The returned id is stored with the
  // handle so that the destructor can remove the callback.
  if (faded)
    fade_links.emplace_back(handle, faded->add_callback(razorbat_fade_callback, reinterpret_cast<char*>(this), false));
  return true;
}

entity* player_grimbo_ai_goal::get_glider() const { return held_entity(glider); }

// Resolves the handles into a new vector. Stale handles are skipped but not removed, so the result
// can be shorter than ready_razorbats.
std::vector<entity*> player_grimbo_ai_goal::ready_drones() const
{
  std::vector<entity*> out;
  for (uint32_t h : ready_razorbats)
    if (entity* e = held_entity(h))
      out.push_back(e);
  return out;
}

std::vector<entity*> player_grimbo_ai_goal::launched_drones() const
{
  std::vector<entity*> out;
  for (uint32_t h : launched_razorbats)
    if (entity* e = held_entity(h))
      out.push_back(e);
  return out;
}

// The constructor already gives the copy its own glider and drones, so copy_data only has to carry
// over tuning. The result is a raw owning pointer for the caller.
ai_goal* player_grimbo_ai_goal::make_copy(ai_interface* owner_in) const
{
  auto* copy = new player_grimbo_ai_goal(owner_in);
  copy->copy_data(*this);
  return copy;
}

void player_grimbo_ai_goal::copy_data(const player_grimbo_ai_goal& from)
{
  prox_pumpkin_cost = from.prox_pumpkin_cost;
  guided_pumpkin_cost = from.guided_pumpkin_cost;
  mirv_pumpkin_cost = from.mirv_pumpkin_cost;
  rocket_pumpkin_cost = from.rocket_pumpkin_cost;
  speed_attack_cost = from.speed_attack_cost;
  speed_attack_damage = from.speed_attack_damage;
  tarnokX_ai_goal::copy_data(from);
}

void player_grimbo_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  for (const cost_key& k : cost_keys)
    if (keyword == k.keyword)
    {
      serial_in(f, &(this->*k.field));
      return;
    }
  if (keyword == "speed_attack_damage")
    serial_in(f, &speed_attack_damage);
  else if (keyword == "using_brel")
    using_brel = true;
  else
    tarnokX_ai_goal::handle_chunk(f, keyword);
}

// Looks through the cost table first, then the speed attack damage, and passes any other name to
// the hero goal, whose answer is returned.
bool player_grimbo_ai_goal::set_num(const pstring& name, float value)
{
  for (const cost_key& k : cost_keys)
    if (name == pstring(k.script))
    {
      this->*k.field = value;
      return true;
    }
  if (name == pstring(speed_damage_name))
  {
    // Truncated toward zero, saturated at the int range; NaN gives 0.
    speed_attack_damage = std::isnan(value) ? 0
                          : value >= 2147483647.0f ? INT32_MAX
                          : value <= -2147483648.0f ? INT32_MIN
                                                    : static_cast<int32_t>(value);
    return true;
  }
  return tarnokX_ai_goal::set_num(name, value);
}

bool player_grimbo_ai_goal::get_num(const pstring& name, float& value) const
{
  for (const cost_key& k : cost_keys)
    if (name == pstring(k.script))
    {
      value = this->*k.field;
      return true;
    }
  if (name == pstring(speed_damage_name))
  {
    // A float cannot hold every int32_t exactly: a damage saturated at 2147483647 reads back as
    // 2147483648.0.
    value = static_cast<float>(speed_attack_damage);
    return true;
  }
  return tarnokX_ai_goal::get_num(name, value);
}

// The override of critical_processing does not call the hero's version, so both are called here,
// this class's first. The priority itself is constant.
float player_grimbo_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  tarnokX_ai_goal::critical_processing(dt);
  priority = 1.0f;
  return priority;
}

void player_grimbo_ai_goal::going_into_service()
{
  const entity* me = get_my_entity();
  struct lookup
  {
    thrown_item* player_grimbo_ai_goal::* slot;
    const char* id;
  } lookups[] = {{&player_grimbo_ai_goal::prox_pumpkin_item, "proximity_grenade"},
                 {&player_grimbo_ai_goal::guided_pumpkin_item, "guided_pumpkin"},
                 {&player_grimbo_ai_goal::mirv_pumpkin_item, "mirv_grenade"},
                 {&player_grimbo_ai_goal::rocket_pumpkin_item, "pumpkin_missile"}};
  // Fills only the slots that are still empty, so an item missing now is looked for again the next
  // time the goal enters service.
  for (const lookup& l : lookups)
    if (!(this->*l.slot) && me)
    {
      item* it = me->find_item_by_id(stringx(l.id));
      // The type check guards the downcast. An id that is absent or names another kind of item
      // leaves null, and pumpkin_branch skips that weapon.
      this->*l.slot = it && it->is_a_thrown_item() ? static_cast<thrown_item*>(it) : nullptr;
    }
  tarnokX_ai_goal::going_into_service();
}

// Ends the flame sound and the attack, and puts the jump scales back to 1 so that no speed boost
// is left on the locomotion.
void player_grimbo_ai_goal::going_out_of_service()
{
  tarnokX_ai_goal::going_out_of_service();
  kill_speed_attack();
  set_jump_scales(1.0f, 1.0f, 1.0f, 1.0f);
}

// Assigns the factors instead of multiplying them in, so calling this every frame does not build
// up.
void player_grimbo_ai_goal::set_jump_scales(float force, float double_force, float speed, float double_speed)
{
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
  {
    l->jump_force_mod = force;
    l->double_jump_force_mod = double_force;
    l->jump_xz_speed_mod = speed;
    l->double_jump_xz_speed_mod = double_speed;
  }
}

void player_grimbo_ai_goal::charge(float cost) { dec_webbing(cost); }

void player_grimbo_ai_goal::say_sometimes(const char* line, float chance)
{
  if (roll_below(chance))
    owner->get_voice_box().say(pstring(line), villain_line_priority, 1.0f);
}

// The two buttons of this class are updated before the hero's frame runs, so whatever it calls
// reads this frame's presses.
float player_grimbo_ai_goal::frame_advance(float dt)
{
  glider_button.update(dt);
  razorbat_button.update(dt);
  return tarnokX_ai_goal::frame_advance(dt);
}

void player_grimbo_ai_goal::frame_advance_controller_processing(float dt)
{
  locomotion = get_hero_locomotion();
  // Short-circuits at the first branch that returns true. A running speed attack ends here when no
  // branch wants the frame; if the razorbat branch takes it, the attack goes on. closing_steps
  // runs either way.
  if (!mount_branch() && !razorbat_branch() && !pumpkin_branch() && !speed_attack_branch())
  {
    kill_speed_attack();
    tarnokX_ai_goal::frame_advance_controller_processing(dt);
  }
  closing_steps(dt);
}

bool player_grimbo_ai_goal::mount_branch()
{
  if (!glider_button.pressed || owner->get_vehicle_slave() || has_actions())
    return false;
  say_sometimes("GLIDER_ACTIVATE", 0.1f);
  mount_glider();
  return true;
}

bool player_grimbo_ai_goal::razorbat_branch()
{
  // With the modifier held the press means recall, which costs nothing, so the energy check is
  // waived for it.
  const bool modifier = buttons[button::web_modifier].down;
  if (!razorbat_button.pressed || !(can_pay(razorbat_cost) || modifier) || has_actions() ||
      owner->get_grapple_slave())
    return false;
  if (modifier)
  {
    recall_razorbats();
    return true;
  }
  // The press is used up even when no drone is ready, so the later branches do not act on it.
  if (ready_drones().empty() || !can_pay(razorbat_cost))
    return true;
  // Nothing is charged at this point: release_razorbat takes the cost once a drone really leaves.
  auto* release = grimbo_release_razorbat_ai_action::acquire(this);
  release->player_goal = this;
  release->right_hand = right_hand_next;
  add_action(release);
  right_hand_next = !right_hand_next;
  return true;
}

void player_grimbo_ai_goal::kill_drone(entity& drone)
{
  damage_interface* d = drone.damage_ifc();
  entity* me = get_my_entity();
  if (!d || !me)
    return;
  // Deals the drone's maximum, normally 666, which is at least as much as the points it has left.
  // The handle stays in the launched list until the fade callback moves it.
  d->apply_damage(me, d->get_hit_points().maximum, static_cast<eDamageType>(recall_damage_type), me->get_abs_position(),
                  me->get_abs_po().get_z_facing(), 0, pstring(), vector3d{0.0f, 0.0f, 0.0f});
}

void player_grimbo_ai_goal::recall_razorbats()
{
  int killed = 0;
  // Iterates over a separate vector, so a fade callback that edits launched_razorbats cannot upset
  // the loop. Drones already dead but still listed are passed over and earn no refund.
  for (entity* drone : launched_drones())
    if (drone->is_alive())
    {
      kill_drone(*drone);
      ++killed;
    }
  // Half the launch cost comes back per drone killed: three drones at cost 5 and a cost modifier
  // of 1 return 7.5.
  inc_webbing(0.5f * cost_of(razorbat_cost) * static_cast<float>(killed));
}

// Claims the frame whenever the modifier is held and the player is not grappled, even if nothing
// is thrown. This keeps the face buttons from also triggering the speed attack or the hero's
// moves.
bool player_grimbo_ai_goal::pumpkin_branch()
{
  if (!buttons[button::web_modifier].down || owner->get_grapple_slave())
    return false;
  if (has_actions())
    return true;
  entity* me = get_my_entity();
  const bool on_foot = locomotion && (locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING ||
                                      locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  const bool looking = locomotion && locomotion->get_camera() && locomotion->get_camera()->get_mode() == look_around_camera;
  for (const pumpkin_row& row : pumpkin_rows)
  {
    thrown_item* it = this->*row.item;
    if (!buttons[row.button].pressed || !it || !can_pay(this->*row.cost) ||
        it->get_num_live_grenades(true) >= row.live_limit)
      continue;
    entity* target = calc_best_target(action_villain_target, false);
    kill_speed_attack();
    const vector3d at = me->get_abs_position();
    const vector3d ahead = me->get_abs_po().get_z_facing();
    const bool mirv = row.item == &player_grimbo_ai_goal::mirv_pumpkin_item;
    const bool guided = row.item == &player_grimbo_ai_goal::guided_pumpkin_item;
    // In the look-around camera the proximity and rocket pumpkins go to the point looked at. The
    // guided one still takes the target, and the mirv ignores both.
    const bool at_look = looking && !mirv && !guided;
    entity* aimed_at = at_look || mirv ? nullptr : target;
    // Distance of the point straight ahead that is used when there is neither a target nor a look
    // point: 15 units for the mirv, 10 for the proximity pumpkin, 500 for the missiles.
    const float reach = mirv ? 15.0f : row.grenade ? 10.0f : missile_reach;
    const vector3d aim = at_look ? look_around_to : aimed_at ? aimed_at->get_abs_position() : at + ahead * reach;
    ai_action* action = nullptr;
    stringx* prefix = nullptr;
    if (row.grenade)
    {
      auto* a = grimbo_pumpkin_grenade_ai_action::acquire(this);
      // The price is fixed when the button is pressed, so a later change of the cost modifier does
      // not affect this throw.
      a->cost = cost_of(this->*row.cost);
      a->setup(it, aim);
      prefix = &a->anim_prefix;
      action = a;
    }
    else
    {
      auto* a = grimbo_pumpkin_missile_ai_action::acquire(this);
      a->cost = cost_of(this->*row.cost);
      // With a target the entity itself is handed over; otherwise only a fixed point is.
      if (aimed_at)
        a->setup(it, aimed_at, false);
      else
        a->setup(it, aim, false);
      prefix = &a->anim_prefix;
      action = a;
    }
    // He turns only when there is something to aim at, so a throw straight ahead, the mirv's
    // included, leaves his facing alone.
    if ((at_look || aimed_at) && on_foot)
      owner->face_point(aim, 2.0f);
    const physical_interface* phys = me->physical_ifc();
    // Riding, lacking physics or not standing selects the flying animations and keeps the
    // alternating hand; on the ground the row decides the hand.
    if (owner->get_vehicle_slave() || !phys || !phys->is_effectively_standing())
      *prefix = stringx("FLY_");
    else
    {
      *prefix = stringx();
      right_hand_next = row.right_on_foot;
    }
    // The limb must be named before draw, and from the same right_hand_next value; the flip comes
    // after it. A proximity pumpkin thrown on foot is drawn in the right hand and leaves the left
    // one next.
    it->drawn_limb = stringx(right_hand_next ? "BIP01 R HAND" : "BIP01 L HAND");
    it->draw(true);
    right_hand_next = !right_hand_next;
    add_action(action);
    say_sometimes(row.line, 0.05f);
    return true;
  }
  return true;
}

// The full cost is needed to start but not to continue: once active, the attack may run on until
// closing_steps finds the energy at its floor.
bool player_grimbo_ai_goal::speed_attack_branch()
{
  if (!buttons[button::web].down || owner->get_vehicle_slave() || !locomotion ||
      locomotion->mode != loco::LOCO_MODE_STANDING_AND_RUNNING ||
      !(speed_attack_active || can_pay(speed_attack_cost)) || !locomotion->run_input || has_actions())
    return false;
  // Charged once at the start, on top of the running drain: with cost 10 and modifier 1, 5 at once
  // and then 10 per unit of dt.
  if (!speed_attack_active)
    charge(0.5f * cost_of(speed_attack_cost));
  execute_speed_attack();
  return true;
}

void player_grimbo_ai_goal::execute_speed_attack()
{
  // Called on every frame the button is held, so the hook, the sound and the line must start only
  // on the first.
  if (speed_attack_active)
    return;
  speed_attack_active = true;
  entity* me = get_my_entity();
  start_level_hook("plr_grimbo_blur_attack_start(entity)", me);
  if (me && me->sound_ifc())
    if (sg_entry* e = me->sound_ifc()->play_looping_3d_sound_grp(pstring("FLAME"), 1.0f, 1.0f))
      flame_sound = e->last_sound;
  say_sometimes("FIRE_FLAMING_FEET", 0.05f);
}

// Can be called with no attack running; then it only clears the hit list. With one running it
// stops the sound, tells the level script and restores the animation speed.
void player_grimbo_ai_goal::kill_speed_attack()
{
  if (speed_attack_active)
  {
    if (flame_sound)
      sound_interface::stop_sound(flame_sound);
    flame_sound = 0;
    speed_attack_active = false;
    entity* me = get_my_entity();
    start_level_hook("plr_grimbo_blur_attack_finish(entity)", me);
    // The timescale is reset only while it still has the value closing_steps gave it, so an
    // animation playing at another speed is left alone.
    if (locomotion && locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING && me)
      if (entity_anim_tree* t = me->get_anim_tree(2); t && !t->is_finished() && t->get_control_a().timescale == speed_anim_scale)
        t->set_timescale_factor(1.0f);
  }
  // Forgetting the hits lets the next attack burn the same entities again.
  speed_attack_hits.clear();
}

void player_grimbo_ai_goal::closing_steps(float dt)
{
  entity* me = get_my_entity();
  if (!me)
    return;
  const vector3d at = me->get_abs_position();
  // Drops entities that are gone or more than 3 units away, which makes the latter burnable again
  // if they return.
  std::erase_if(speed_attack_hits, [&](uint32_t h) {
    const entity* e = held_entity(h);
    return !e || (e->get_abs_position() - at).length2() > burn_forget2;
  });
  if (speed_attack_active)
  {
    // The boost outlasts the attack during a jump: leaving the ground ends the attack, but the
    // reset below waits until the jumping mode is over, so a running leap keeps its speed.
    set_jump_scales(1.5f, 0.75f, 3.0f, 3.0f);
    charge(cost_of(speed_attack_cost) * dt);
    // Checked after this frame's drain, and the attack ends before it can burn anyone this frame.
    if (webbing <= energy_floor)
    {
      kill_speed_attack();
      return;
    }
    if (locomotion && locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING)
      for (int s : {2, 3})
        if (entity_anim_tree* t = me->get_anim_tree(s); t && !t->is_finished())
          t->set_timescale_factor(speed_anim_scale);
    // With a damage of 0 or less the attack still gives speed and drains energy but burns nobody.
    if (speed_attack_damage > 0)
      burn_near(*me);
  }
  else if (!(locomotion && locomotion->mode == loco::LOCO_MODE_JUMPING))
    set_jump_scales(1.0f, 1.0f, 1.0f, 1.0f);
}

void player_grimbo_ai_goal::burn_near(entity& me)
{
  const vector3d at = me.get_abs_position();
  damage_interface::find_damageable(at, burn_radius, damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY,
                                    true);
  // A copy: a burnt entity's own callbacks may search again.
  const std::vector<damage_interface*> found = damage_interface::get_found_damageable();
  for (damage_interface* d : found)
  {
    entity* e = d->get_my_entity();
    if (!e || e == &me || !e->is_visible())
      continue;
    const ai_interface* ai = e->ai_ifc();
    // Anything with a brain must be an enemy; an object without one must be a special target.
    if (!(ai ? owner->is_enemy(ai) : e->is_special_target()))
      continue;
    const uint32_t h = script_handles::of(e);
    if (std::find(speed_attack_hits.begin(), speed_attack_hits.end(), h) != speed_attack_hits.end())
      continue;
    // Recorded before the damage is dealt, so a callback of the victim that leads back here finds
    // it already listed and does not burn it twice.
    speed_attack_hits.push_back(h);
    d->apply_damage(&me, speed_attack_damage, static_cast<eDamageType>(burn_damage_type), at,
                    unit_or_zero(e->get_abs_position() - at), 0, pstring(), vector3d{0.0f, 0.0f, 0.0f});
    if (sound_interface* s = e->sound_ifc())
      s->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
  }
}

// Serves both the button and keep_glider_with_rider, so it checks its own conditions. Actions are
// dumped and animations killed before the player is attached to the glider.
void player_grimbo_ai_goal::mount_glider()
{
  entity* g = get_glider();
  entity* me = get_my_entity();
  if (owner->get_vehicle_slave() || !g || !me || !g->ai_ifc())
    return;
  kill_speed_attack();
  dump_actions();
  g->ai_ifc()->pop_disable();
  entity_set_abs_po(g, me->get_abs_po());
  // Aims one unit below the player. If the ground lies between, say 0.4 units down, the glider
  // goes one unit above that hit, 0.6 above the player's position, instead of into the floor.
  vector3d p = me->get_abs_position() - vector3d{0.0f, 1.0f, 0.0f};
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  // Outside every terrain sector the glider keeps the player's own placement set above.
  if (t && t->find_sector(p))
  {
    vector3d hit;
    vector3d normal;
    if (line_hits(me->get_abs_position(), p, hit, normal))
      p = hit + vector3d{0.0f, 1.0f, 0.0f};
    entity_set_abs_position(g, p);
  }
  if (t)
    g->compute_sector(*const_cast<terrain*>(t), false);
  g->invalidate_frame_delta();
  g->set_visible(true);
  if (g->physical_ifc())
    g->add_position_increment(vector3d{0.0f, 0.0f, 0.0f});
  for (int slot = 1; slot <= 10; ++slot)
    me->kill_anim(slot);
  owner->stop_movement(true);
  owner->mount_vehicle(g->ai_ifc());
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->set_desired_mode(loco::LOCO_MODE_VEHICLE, true);
  if (g->is_a_conglomerate())
    static_cast<conglomerate*>(g)->frame_done_including_members();
}

void player_grimbo_ai_goal::release_razorbat()
{
  entity* me = get_my_entity();
  // Checked again because the release gesture takes time after the press, and the energy or the
  // drones may have changed meanwhile.
  if (ready_razorbats.empty() || !can_pay(razorbat_cost) || !me)
    return;
  entity* drone = held_entity(ready_razorbats.front());
  // Removed before it is known to exist: a handle whose drone is gone is dropped for good, at no
  // cost, and this call launches nothing.
  ready_razorbats.erase(ready_razorbats.begin());
  if (!drone)
    return;
  launched_razorbats.push_back(script_handles::of(drone));
  charge(cost_of(razorbat_cost));
  // Restores a reused drone to the shared starting points recorded by make_drone.
  restore_points(*drone, razorbat_hit_points);
  const vector3d from = me->get_abs_position();
  vector3d launch = from + vector3d{0.0f, 1.5f, 0.0f};
  vector3d hit;
  vector3d normal;
  // Keeps the drone out of a low ceiling: with one 1 unit overhead and its normal pointing down,
  // the launch point is 0.5 above the player instead of 1.5.
  if (line_hits(from, launch, hit, normal))
    launch = hit + normal * 0.5f;
  po placed = me->get_abs_po();
  placed.set_position(launch);
  entity_set_abs_po(drone, placed);
  drone->invalidate_frame_delta();
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    drone->compute_sector(*g_world_ptr->get_the_terrain(), false);
  drone->set_visible(true);
  ai_interface* ai = drone->ai_ifc();
  if (ai && ai->get_disable_count() > 0)
    ai->pop_disable();
  drone->set_collisions_active(true, true);
  // Set after the general switch, which turns collisions on: the drone should hit terrain but pass
  // through characters.
  drone->set_character_collisions_active(false);
  drone->set_terrain_collisions_active(true);
  drone->set_ext_flag(EXFLAG_NOT_TARGETABLE, false);
  if (physical_interface* phys = drone->physical_ifc())
    phys->set_gravity(false);
  // A drone without a target is launched all the same, just with no destination given.
  if (entity* target = calc_best_target(action_villain_release, false); target && ai)
  {
    const vector3d to = target->get_abs_position() + vector3d{0.0f, 1.0f, 0.0f};
    vector3d dest = to;
    // If something blocks the line to the target, the drone is sent to a point off the obstacle's
    // surface, not through it.
    if (line_hits(from, to, hit, normal))
      dest = hit + normal;
    ai->goto_position(dest, 3.0f, true, true, false);
  }
  say_sometimes("FIRE_RAZORBAT", 0.1f);
}

void player_grimbo_ai_goal::drone_faded(entity* drone)
{
  const uint32_t h = script_handles::of(drone);
  std::erase(launched_razorbats, h);
  // Joins at the back while launches take from the front, so the drones are used in rotation.
  ready_razorbats.push_back(h);
}

void razorbat_fade_callback(signaller* drone, const char* goal)
{
  // The user data is the goal pointer that make_drone registered, which is why the callback must
  // be removed before the goal is destroyed.
  auto* g = reinterpret_cast<player_grimbo_ai_goal*>(const_cast<char*>(goal));
  g->drone_faded(static_cast<entity*>(drone));
}

void player_grimbo_ai_goal::keep_glider_with_rider()
{
  entity* g = get_glider();
  entity* me = get_my_entity();
  if (!g || !me)
    return;
  const bool ridden = g->ai_ifc() && owner->get_vehicle_slave() == g->ai_ifc();
  if (ridden != g->is_visible())
    g->set_visible(ridden);
  // During a scene animation the rider may be moved away from the glider, so the correction is
  // held back.
  if (!ridden || me->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    return;
  const po& at = me->get_abs_po();
  const bool drifted = (g->get_abs_position() - at.get_position()).length2() > glider_drift2;
  // Measured to a point 10 units ahead of the player, which gives the angle between the glider's
  // heading and his.
  const float turn = g->ai_ifc()->get_xz_rotation_to_point(at.get_position() + at.get_z_facing() * 10.0f);
  if (drifted || std::fabs(turn) > glider_turn_limit)
  {
    // mount_glider refuses while a vehicle is ridden, so he has to dismount first. The new
    // placement is normally 1 unit away, squared 1.0 and under the 1.21 limit, so it does not
    // trigger again at once.
    owner->dismount_vehicle();
    mount_glider();
  }
}

void player_grimbo_ai_goal::keep_drones(float)
{
  entity* me = get_my_entity();
  // Launched drones share the player's time dilation, with negative values raised to 0; without a
  // time interface they run at 1.
  const float factor = me && me->time_ifc() ? std::max(0.0f, me->time_ifc()->get_time_dilation()) : 1.0f;
  // While the player's brain is disabled, a factor of 0 takes the priority from the drones' combat
  // and repair goals.
  const float mod = owner->get_disable_count() > 0 ? 0.0f : 1.0f;
  for (entity* drone : launched_drones())
  {
    if (drone->is_alive() && me)
    {
      // A drone more than 50 units away is killed without the refund a recall gives.
      if ((drone->get_abs_position() - me->get_abs_position()).length2() > drone_range2)
        kill_drone(*drone);
      else if (drone->time_ifc())
        drone->time_ifc()->set_time_dilation(factor);
    }
    if (ai_interface* ai = drone->ai_ifc())
      for (const char* type : {"RAZORBAT_COMBAT", "RAZORBAT_REPAIR"})
        if (ai_goal* g = ai->get_goal(pstring(type)))
          g->priority_mod = mod;
  }
}

// Puts back every frame what must hold throughout, so a change made elsewhere to the swing, zip,
// crawl or sense settings does not last.
void player_grimbo_ai_goal::critical_processing(float dt)
{
  keep_glider_with_rider();
  entity* me = get_my_entity();
  entity* g = get_glider();
  if (g && g->ai_ifc() && owner->get_vehicle_slave() == g->ai_ifc())
    owner->flags2 |= ai_interface::flags2_no_wound;
  if (g && g->time_ifc() && me && me->time_ifc())
    g->time_ifc()->set_time_dilation(std::max(0.0f, me->time_ifc()->get_time_dilation()));
  keep_drones(dt);
  classic_controls_off = true;
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->disable_swing = l->disable_zip = l->disable_crawl = true;
  script_sense_level = code_sense_level = sense_level = shown_sense_level = 0.0f;
}

int player_grimbo_ai_goal::process_code_combo(int code, combo_move& move, entity* target, int damage, eDamageType type,
                                              const vector3d& direction)
{
  // Only step 0 is handled here; on that step the damage, type and direction passed in are not
  // used.
  if (code != 0)
    return tarnokX_ai_goal::process_code_combo(code, move, target, damage, type, direction);
  entity* me = get_my_entity();
  thrown_item* it = rocket_pumpkin_item;
  if (!me || !it)
    return 0;
  // The combo is never refused for lack of energy: with 4 left and a cost of 10 it takes 4 and
  // still fires.
  const float cost = std::min(cost_of(rocket_pumpkin_cost), webbing);
  // The item is shared with the ordinary pumpkin missile, so its launch direction and force are
  // saved here and put back after the shot.
  const vector3d saved_dir = it->launch_vec;
  const float saved_force = it->launch_force;
  const vector3d from = me->get_abs_position();
  const vector3d aim = target ? target->get_abs_position() : from + me->get_abs_po().get_z_facing() * combo_missile_reach;
  const vector3d dir = unit_or_zero(aim - from);
  it->launch_vec = unit_or_zero(it->invert_launch_vec(dir));
  // These statics pass the aim to the item and must be set before apply_effects. With no target
  // the entity is null and the point lies 1000 units ahead.
  thrown_item::target_hit = aim;
  thrown_item::target_norm = -dir;
  thrown_item::target_ent = target;
  thrown_item::target_valid = true;
  it->apply_effects(me);
  charge(cost);
  it->launch_vec = unit_or_zero(saved_dir);
  it->launch_force = saved_force;
  return 0;
}
