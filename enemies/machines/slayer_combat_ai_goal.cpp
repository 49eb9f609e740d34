/*
 * Carries a fight through one requested attack at a time. calculate_priority advances the reload
 * and aim timers with each vote; frame_advance points relation at the threat and runs
 * update_aimers, update_attacks and update_movement. update_attacks draws an attack into
 * requested_attack and holds it until can_execute_attack agrees; start_attack then queues the
 * actions, and last_attack names the attack while they run. The planted flag freezes aim and
 * turning during flames. Weapons and aimers are looked up on entering service and their pointers
 * kept afterwards.
 */
#include "enemies/machines/slayer_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"

#include <cmath>

namespace
{
using slayer = slayer_combat_ai_goal;

constexpr tuning_key<slayer> slayer_keys[] = {
    priority_mod_key<slayer>(),
    real_key<slayer>("accuracy", "ACCURACY", &slayer::accuracy),
    real_key<slayer>("reload_time", "RELOAD_TIME", &slayer::reload_time),
    real_key<slayer>("reload_time_var", "RELOAD_TIME_VAR", &slayer::reload_time_var),
    whole_key<slayer>("num_gun_shots", "NUM_GUN_SHOTS", &slayer::gun_shots),
    whole_key<slayer>("num_gun_shots_var", "NUM_GUN_SHOTS_VAR", &slayer::gun_shots_var),
    real_key<slayer>("flamer_chance", "FLAMER_CHANCE", &slayer::flamer_chance),
    real_key<slayer>("gun_chance", "GUN_CHANCE", &slayer::gun_chance),
    real_key<slayer>("grenade_chance", "GRENADE_CHANCE", &slayer::grenade_chance),
    real_key<slayer>("taser_chance", "TASER_CHANCE", &slayer::taser_chance),
    real_key<slayer>("melee_chance", "MELEE_CHANCE", &slayer::melee_chance),
    whole_key<slayer>("flamer_damage", "FLAMER_DAMAGE", &slayer::flamer_damage),
    whole_key<slayer>("gun_damage", "GUN_DAMAGE", &slayer::gun_damage),
    whole_key<slayer>("grenade_damage", "GRENADE_DAMAGE", &slayer::grenade_damage),
    whole_key<slayer>("taser_damage", "TASER_DAMAGE", &slayer::taser_damage),
    whole_key<slayer>("melee_damage", "MELEE_DAMAGE", &slayer::melee_damage),
};

constexpr float melee_max_range = 1.5f;
constexpr float melee_desired_range = 0.75f;
constexpr float unarmed_range_seen = 10.0f;
constexpr float unarmed_range_unseen = 5.0f;
constexpr float unarmed_desired_seen = 6.0f;
constexpr float unarmed_desired_unseen = 3.0f;
constexpr int slayer_sight_flags = 0x21;
constexpr float request_time = 5.0f;
constexpr float flame_time = 0.85f;
// Yaw limits are in radians and compared with the absolute angle, so 45 degrees means 45 to either
// side.
constexpr float yaw_75 = 1.308997f;
constexpr float yaw_60 = 1.047198f;
constexpr float yaw_45 = 0.7853982f;
constexpr float yaw_90 = 1.5707964f;
constexpr float turn_tolerance = 0.08726646f;
// An up axis with a y of -0.8 is tipped about 143 degrees from upright.
constexpr float upside_down_y = -0.8f;
constexpr int right_aim_slot = 4;
constexpr int left_aim_slot = 5;
constexpr int punch_slot = 7;
constexpr unsigned int aim_flags = 0xa24;
constexpr unsigned int idle_flags = 0xa05;
constexpr float straight_ahead = 500.0f;
constexpr float hurry_timescale = 1.5f;


// Zero is a real setting and overwrites. The weapon keeps what was written, so making the tunable
// negative later leaves the last written damage in place.
void write_damage(int32_t& weapon_damage, int damage)
{
  if (damage >= 0)
    weapon_damage = damage;
}
} // namespace

slayer_combat_ai_goal::slayer_combat_ai_goal(ai_interface* owner_in) : ai_goal(owner_in), relation(owner_in->get_my_entity())
{
  type_name = pstring("SLAYER_COMBAT");
}

slayer_combat_ai_goal::~slayer_combat_ai_goal() = default;

std::span<const tuning_key<slayer_combat_ai_goal>> slayer_combat_ai_goal::tuning() { return slayer_keys; }

ai_goal* slayer_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new slayer_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void slayer_combat_ai_goal::copy_data(const slayer_combat_ai_goal& from) { copy_tuning(tuning(), *this, from); }

void slayer_combat_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // The shot counts may be written with a fraction, which is dropped.
  const bool shots = keyword == "num_gun_shots";
  // These two keys have table rows as well, so they must be caught before read_tuning to be read
  // as floats.
  if (shots || keyword == "num_gun_shots_var")
  {
    float value = 0.0f;
    serial_in(f, &value);
    (shots ? gun_shots : gun_shots_var) = script_whole(value);
  }
  else if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool slayer_combat_ai_goal::set_num(const pstring& name, float value) { return set_tuning(tuning(), *this, name, value); }

bool slayer_combat_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

float slayer_combat_ai_goal::chance_of(eSlayerAttack a) const
{
  switch (a)
  {
  case flamer: return flamer_chance;
  case gun_attack: return gun_chance;
  case grenade: return grenade_chance;
  case taser: return taser_chance;
  case melee: return melee_chance;
  default: return 0.0f;
  }
}

// last_attack holds a value only from the start of an attack until the first update without
// actions, so 6 covers both reloading and waiting for a window. A running gun_attack, enum value
// 1, gives 2.
int slayer_combat_ai_goal::get_state() const
{
  if (!in_service || !owner->get_current_threat().get_entity())
    return 0;
  return last_attack != no_attack ? last_attack + 1 : num_attacks + 1;
}

void slayer_combat_ai_goal::critical_processing(float dt)
{
  // In service the reload stands still while actions run, so its time passes after an attack and
  // not during it. Out of service it runs regardless.
  if (!in_service || !has_actions())
    count_down(reload_timer, dt);
  count_down(aim_jitter_timer, dt);
}

float slayer_combat_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
  return priority;
}

// Fills only empty slots, so each entry into service retries what was missing before. An item of
// the wrong type counts as missing, because the cast gives null.
void slayer_combat_ai_goal::find_weapons()
{
  entity* me = get_my_entity();
  const auto find_gun = [me](gun*& slot, const char* id) {
    if (!slot)
      slot = dynamic_cast<gun*>(me->find_item_by_id(stringx(id)));
  };
  find_gun(left_gun, "l_gun");
  find_gun(right_gun, "r_gun");
  find_gun(left_flamer, "l_flamer");
  find_gun(right_flamer, "r_flamer");
  find_gun(taser_gun, "taser");
  if (!grenade_item)
    grenade_item = dynamic_cast<thrown_item*>(me->find_item_by_id(stringx("grenade")));
}

// The aimer found is cached in the member passed by reference. Without an aimer the aim animation
// is not played either; without a weapon the aimer is switched on with its nodes left as they are.
void slayer_combat_ai_goal::bind_aimer(ai_auto_aim*& aimer, const char* name, const char* anim, int slot, gun* weapon)
{
  if (!aimer)
    aimer = owner->get_aimer(pstring(name));
  if (!aimer)
    return;
  owner->play_animation(anim, slot, aim_flags, nullptr, true);
  if (weapon)
    aimer->set_aim_nodes(weapon->get_visual_item(), nullptr);
  aimer->set_active(true);
}

void slayer_combat_ai_goal::going_into_service()
{
  in_service = true;
  find_weapons();
  bind_aimer(left_arm_aimer, "L_ARM", "LEFT_GUN_AIM", left_aim_slot, left_gun);
  bind_aimer(right_arm_aimer, "R_ARM", "RIGHT_GUN_AIM", right_aim_slot, right_gun);
  if (!owner->play_animation("COMBAT_IDLE", 0, idle_flags, nullptr, false))
    owner->play_animation("IDLE", 0, idle_flags, nullptr, true);
  requested_attack = last_attack = no_attack;
}

void slayer_combat_ai_goal::going_out_of_service()
{
  entity* me = get_my_entity();
  for (int slot : {0, right_aim_slot, left_aim_slot})
    me->kill_anim(slot);
  for (ai_auto_aim* aimer : {right_arm_aimer, left_arm_aimer})
    if (aimer)
    {
      aimer->set_active(false);
      aimer->restore_aim_nodes();
    }
  in_service = false;
  dump_actions();
  requested_attack = last_attack = no_attack;
}

// The order of the three updates matters: a grenade thrown in update_attacks uses the aim_offset
// kept by update_aimers, and update_movement reads last_attack and planted as update_attacks has
// just left them.
float slayer_combat_ai_goal::frame_advance(float dt)
{
  relation.target = owner->get_current_threat().get_entity();
  relation.valid = 0;
  if (relation.target)
  {
    update_aimers();
    update_attacks(dt);
    update_movement(dt);
  }
  else
    owner->stop_movement(true);
  return ai_goal::frame_advance(dt);
}

bool slayer_combat_ai_goal::line_of_sight() { return relation.has_los_to_target(false, slayer_sight_flags); }

const handheld_item* slayer_combat_ai_goal::range_weapon(eSlayerAttack a) const
{
  switch (a)
  {
  case flamer: return left_flamer;
  case gun_attack: return left_gun;
  case grenade: return grenade_item;
  case taser: return taser_gun;
  default: return nullptr;
  }
}

// An attack whose weapon is missing, and no_attack itself, fall through to the unarmed ranges: 10
// with the target in sight, else 5.
float slayer_combat_ai_goal::get_max_attack_range(eSlayerAttack a)
{
  if (a == melee)
    return melee_max_range;
  if (const handheld_item* w = range_weapon(a))
    return w->max_range;
  return line_of_sight() ? unarmed_range_seen : unarmed_range_unseen;
}

float slayer_combat_ai_goal::get_min_attack_range(eSlayerAttack a) const
{
  const handheld_item* w = range_weapon(a);
  return w ? w->min_range : 0.0f;
}

float slayer_combat_ai_goal::get_desired_attack_range(eSlayerAttack a)
{
  if (a == melee)
    return melee_desired_range;
  if (const handheld_item* w = range_weapon(a))
    return weapon_sweet_spot(w->min_range, w->max_range, w->ai_flags);
  return line_of_sight() ? unarmed_desired_seen : unarmed_desired_unseen;
}

// Each attack owns a stretch of the line from 0 to the sum of the positive chances, so they need
// not add up to 1. The defaults sum to 1.125; a unit draw of 0.4 gives r = 0.45, and the running
// total goes 0.25, 0.425, 0.675, so grenade is picked.
slayer_combat_ai_goal::eSlayerAttack slayer_combat_ai_goal::request_attack() const
{
  float sum = 0.0f;
  for (int a = 0; a < num_attacks; ++a)
    sum += std::max(0.0f, chance_of(static_cast<eSlayerAttack>(a)));
  if (sum <= 0.0f)
    return no_attack;
  const float r = sum * enemy_random::unit();
  float running = 0.0f;
  for (int a = 0; a < num_attacks; ++a)
  {
    const float c = chance_of(static_cast<eSlayerAttack>(a));
    // Needed for a draw of exactly 0: without it, a first attack with chance 0 would pass the test
    // 0 >= 0 and be chosen.
    if (c <= 0.0f)
      continue;
    running += c;
    if (running >= r)
      return static_cast<eSlayerAttack>(a);
  }
  return no_attack;
}

bool slayer_combat_ai_goal::crawl_allows() const
{
  const ai_locomotion* loco = owner->get_locomotion();
  if (!loco || loco->get_type() != ai_locomotion::CRAWL)
    return true;
  return !loco->is_transition() && !static_cast<const ai_locomotion_crawl*>(loco)->is_zipping();
}

// reach scales the maximum range, and the minimum gets 10 percent of slack. Melee with a reach of
// 1.25 works up to 1.25 * 1.5 = 1.875 and has no minimum; a flamer with max_range 8 and a reach of
// 0.75 needs 6 or less.
bool slayer_combat_ai_goal::in_window(eSlayerAttack a, float reach, float yaw_limit)
{
  const float dist = relation.distance_to_target(false);
  return dist <= reach * get_max_attack_range(a) && dist >= 0.9f * get_min_attack_range(a) &&
         std::fabs(relation.xz_rotation_to_target(false)) < yaw_limit && line_of_sight();
}

// A true result for one of the five attacks also proves that the weapons start_attack dereferences
// exist. gun_attack is the one case among them without a crawl test; a grenade skips that test
// only when the body is upside down.
bool slayer_combat_ai_goal::can_execute_attack(eSlayerAttack a)
{
  switch (a)
  {
  case flamer: return left_flamer && right_flamer && crawl_allows() && in_window(a, 0.75f, yaw_75);
  case gun_attack: return left_gun && right_gun && in_window(a, 1.25f, yaw_75);
  case grenade: {
    const bool upside_down = get_my_entity()->get_abs_po().get_y_facing().y < upside_down_y;
    return grenade_item && (upside_down || crawl_allows()) && in_window(a, 1.25f, yaw_60);
  }
  case taser: return taser_gun && crawl_allows() && in_window(a, 1.25f, yaw_45);
  case melee: return crawl_allows() && in_window(a, 1.25f, yaw_45);
  case no_attack: return false;
  }
  return in_window(a, 1.25f, yaw_90);
}

void slayer_combat_ai_goal::fire(gun* weapon, float time, int shots)
{
  fire_gun_ai_action* f = fire_gun_ai_action::acquire(this);
  f->weapon = weapon;
  f->fire_time = time;
  f->shot_count = shots;
  f->cocking = false;
  f->aimer = nullptr;
  add_action(f);
}

void slayer_combat_ai_goal::throw_grenade()
{
  write_damage(grenade_item->damage, grenade_damage);
  throw_grenade_ai_action* t = throw_grenade_ai_action::acquire(this);
  t->setup(grenade_item, relation.target->get_abs_position() + aim_offset);
  add_action(t);
}

void slayer_combat_ai_goal::punch()
{
  owner->set_attack_target(relation.target);
  attack_ai_action* p = attack_ai_action::acquire(this);
  p->setup(stringx("PUNCH"), punch_slot, stringx("PUNCH"), false, false, true, true, false, 1.0f);
  p->damage_type = DAMAGE_MELEE;
  p->reach = 0.0f;
  p->damage_mod = 1.0f;
  p->fixed_damage = melee_damage;
  add_action(p);
  owner->stop_movement(true);
}

// Call only after can_execute_attack has returned true for the same attack and with
// relation.target set, as weapons and target are used here without a null test.
void slayer_combat_ai_goal::start_attack(eSlayerAttack a)
{
  switch (a)
  {
  case flamer:
    write_damage(left_flamer->damage, flamer_damage);
    write_damage(right_flamer->damage, flamer_damage);
    fire(left_flamer, flame_time, -1);
    fire(right_flamer, flame_time, -1);
    owner->stop_movement(true);
    flags |= planted;
    break;
  case gun_attack: {
    write_damage(left_gun->damage, gun_damage);
    write_damage(right_gun->damage, gun_damage);
    // One draw serves both guns. With 5 shots, a variance of 4 and a draw of 0.6, the sum is 7.4,
    // cut to 7.
    const int shots =
        static_cast<int>(static_cast<float>(gun_shots) + static_cast<float>(gun_shots_var) * enemy_random::signed_unit());
    fire(left_gun, 0.0f, shots);
    fire(right_gun, 0.0f, shots);
    break;
  }
  case grenade: throw_grenade(); break;
  case taser:
    write_damage(taser_gun->damage, taser_damage);
    fire(taser_gun, 0.0f, 1);
    break;
  case melee: punch(); break;
  case no_attack: break;
  }
}

void slayer_combat_ai_goal::update_attacks(float dt)
{
  if (has_actions())
    return;
  // Reached once the last action is gone, and placed before the reload test so that aiming and
  // turning are free again during the reload.
  last_attack = no_attack;
  flags &= ~planted;
  if (reload_timer > 0.0f)
    return;
  // Without the timed redraw, a request whose weapon is missing would block the other attacks. The
  // timer runs down only on frames where the check below fails.
  if (requested_attack == no_attack || attack_request_timer <= 0.0f)
  {
    requested_attack = request_attack();
    attack_request_timer = request_time;
  }
  if (!can_execute_attack(requested_attack))
  {
    count_down(attack_request_timer, dt);
    return;
  }
  reload_timer = enemy_random::spread(reload_time, reload_time_var);
  start_attack(requested_attack);
  last_attack = requested_attack;
  requested_attack = no_attack;
}

void slayer_combat_ai_goal::update_aimers()
{
  if (accuracy < 1.0f)
  {
    // The error is held until the timer, counted down in critical_processing, runs out; a new draw
    // every frame would make the arms shake.
    if (aim_jitter_timer <= 0.0f)
    {
      aim_offset = draw_aim_error(accuracy);
      aim_jitter_timer = aim_error_interval(accuracy);
    }
  }
  else
    aim_offset = ZEROVEC;
  if (flags & planted)
    return;
  if (line_of_sight())
  {
    const vector3d at = relation.target->get_abs_position() + aim_offset;
    for (ai_auto_aim* aimer : {right_arm_aimer, left_arm_aimer})
      if (aimer)
        aimer->set_target(at);
    return;
  }
  // With the target out of sight the arms aim at points 500 ahead, each moved 0.1 to its own side,
  // which keeps them nearly parallel.
  const po& frame = get_my_entity()->get_abs_po();
  const vector3d ahead = frame.get_position() + frame.get_facing() * straight_ahead;
  if (right_arm_aimer)
    right_arm_aimer->set_target(ahead + frame.get_x_facing() * 0.1f);
  if (left_arm_aimer)
    left_arm_aimer->set_target(ahead - frame.get_x_facing() * 0.1f);
}

void slayer_combat_ai_goal::update_movement(float)
{
  entity* me = get_my_entity();
  const vector3d threat = relation.target->get_abs_position();
  // No turn is ordered on the way to a destination unless the robot is jockeying. Angles up to 5
  // degrees are left alone, and running actions slow the turn from 1.0 to 0.1.
  if (!(flags & planted) && (owner->reached_dest() || owner->is_jockeying()) &&
      std::fabs(relation.xz_rotation_to_target(false)) > turn_tolerance)
    owner->face_point(threat, has_actions() ? 0.1f : 1.0f);

  const po& frame = me->get_abs_po();
  const vector3d here = frame.get_position();
  const vector3d forward = frame.get_facing();
  const vector3d side = frame.get_x_facing();
  const float dist = relation.distance_to_target(false);
  const eSlayerAttack a = last_attack != no_attack ? last_attack : requested_attack;
  if (a != no_attack)
  {
    const float desired = get_desired_attack_range(a);
    const float reach = get_max_attack_range(a);
    // Between the two distances no new order is given. For melee that means walking in from 0.9 *
    // 1.5 = 1.35 or more and backing off below 0.75.
    if (dist >= 0.9f * reach && !has_actions())
      owner->goto_position(threat, desired, true, true, false);
    else if (dist < desired && !has_actions())
      owner->jockey_to(here - forward * 3.0f + side * (2.0f * enemy_random::signed_unit()));
  }
  else if (owner->reached_dest() && !owner->is_jockeying())
  {
    if (dist > 10.0f)
      owner->goto_position(threat, 4.0f, true, true, false);
    else if (dist < 3.0f)
    {
      // Drawn ahead of the sum because C++ does not fix which of two calls in one expression runs
      // first, and the random sequence would depend on it. With s and the unit draw both 0.5, the
      // move is 1 sideways and 4.5 back.
      const float s = enemy_random::signed_unit();
      owner->jockey_to(here + side * (2.0f * s) - forward * (3.0f * (1.0f + enemy_random::unit())));
    }
    else
    {
      const float s = enemy_random::signed_unit();
      owner->jockey_to(here + side * (3.0f * s) + forward * (2.0f * enemy_random::unit()));
    }
  }
  // Set again on each update while the animation in the jockey slot plays, so one started by a
  // later jockey_to is sped up too.
  if (me->get_anim_tree(ai_locomotion::jockey_slot) && !me->anim_finished(ai_locomotion::jockey_slot))
    me->get_anim_tree(ai_locomotion::jockey_slot)->set_timescale_factor(hurry_timescale);
}
