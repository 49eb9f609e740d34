/*
 * Drives the melee fight of a street thug: closing in, side-stepping, punching or swinging an
 * item, and blocking. calculate_priority runs the upkeep first, which counts the timers and
 * decides whether to block an announced attack; frame_advance then raises the block, moves, and
 * attacks once attack_timer has run out. The two halves meet in block_requested, which the upkeep
 * sets and frame_advance consumes. do_attack marks an attack as started, and update_movement uses
 * that mark to back away when it is over. Derived goals reuse these steps, so several calls name
 * this class explicitly or take an optional item.
 */
#include "enemies/thugs/slugger2_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "ai/block_ai_action.h"
#include "ai/use_melee_ai_action.h"
#include "enemies/enemy_random.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/physical_interface.h"
#include "items/melee_item.h"
#include "geometry/collision_tests.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

namespace
{
using thug = slugger2_ai_goal;

// Used for copying, chunk reading and named access alike, so a tunable needs one entry here to
// work in all of them.
constexpr tuning_key<thug> slugger2_keys[] = {
    real_key<thug>("reload_time", "RELOAD_TIME", &thug::reload_time),
    real_key<thug>("reload_time_var", "RELOAD_TIME_VAR", &thug::reload_time_var),
    real_key<thug>("move_time", "MOVE_TIME", &thug::move_time),
    real_key<thug>("move_time_var", "MOVE_TIME_VAR", &thug::move_time_var),
    real_key<thug>("melee_attack_speed", "MELEE_ATTACK_SPEED", &thug::melee_attack_speed),
    real_key<thug>("melee_damage_mod", "MELEE_DAMAGE_MOD", &thug::melee_damage_mod),
    real_key<thug>("base_block_chance", "BASE_BLOCK_CHANCE", &thug::base_block_chance),
    real_key<thug>("max_block_chance", "MAX_BLOCK_CHANCE", &thug::max_block_chance),
    real_key<thug>("block_time", "BLOCK_TIME", &thug::block_time),
    real_key<thug>("block_time_var", "BLOCK_TIME_VAR", &thug::block_time_var),
    real_key<thug>("block_damage_mod", "BLOCK_DAMAGE_MOD", &thug::block_damage_mod),
    real_key<thug>("block_reload_time", "BLOCK_RELOAD_TIME", &thug::block_reload_time),
    real_key<thug>("block_reload_time_var", "BLOCK_RELOAD_TIME_VAR", &thug::block_reload_time_var),
    real_key<thug>("movement_speed", "MOVEMENT_SPEED", &thug::movement_speed),
    priority_mod_key<thug>(),
};

// Squared distances on the ground, to be compared with xz_distance2: 5, 2.5, 4 and 7 units in this
// order. Changing one means squaring the new distance.
constexpr float near_range2 = 25.0f;
constexpr float close_enough2 = 6.25f;
constexpr float mid_range2 = 16.0f;
constexpr float far_range2 = 49.0f;
constexpr float climb_limit = 2.0f;
constexpr float side_step_length = 2.5f;
constexpr float punch_reach = 1.75f;
constexpr float item_reach_factor = 0.75f;
// Blocks, swings and punches all play in this one slot.
constexpr int attack_slot = 7;
constexpr unsigned int combat_idle_flags = 0xa05;
constexpr uint32_t posture_flags =
    ai_interface::flag_prone_front | ai_interface::flag_prone_back | ai_interface::flag_knocked_down;
constexpr int sight_line_flags = 0x2005;

// Hit flags of a blow.
constexpr unsigned hit_explosive = 0x10;
constexpr unsigned hit_r_hand = 0x20;
constexpr unsigned hit_l_hand = 0x40;
constexpr unsigned hit_r_foot = 0x80;
constexpr unsigned hit_l_foot = 0x100;
constexpr unsigned hit_taunt = 0x200;
constexpr unsigned hit_small = 0x800;
constexpr unsigned hit_medium = 0x1000;
constexpr unsigned hit_large = 0x2000;
constexpr int damage_blast = 6;

void copy_shared_effect(cached_special_effect& to, const cached_special_effect* from)
{
  // A shared effect may be absent; the goal's own effect then stays as it was constructed.
  if (from)
    to.copy_from(*from);
}

// The member that struck, by the blow's limb bits; the character itself without one.
entity* striking_limb(entity& me, unsigned flags)
{
  if (!me.is_a_conglomerate())
    return &me;
  // The first matching bit wins, so a blow flagged with both hands (0x60) counts as the right
  // hand. Without a limb bit, or when the member is not found, the character itself is used.
  const char* name = (flags & hit_r_hand)   ? "BIP01 R HAND"
                     : (flags & hit_l_hand) ? "BIP01 L HAND"
                     : (flags & hit_r_foot) ? "BIP01 R FOOT"
                     : (flags & hit_l_foot) ? "BIP01 L FOOT"
                                            : nullptr;
  entity* member = name ? static_cast<conglomerate&>(me).get_member(stringx(name)) : nullptr;
  return member ? member : &me;
}

// Leaves height out, so a target on a ledge overhead counts as near; callers test the height
// separately against climb_limit.
float xz_distance2(const vector3d& a, const vector3d& b)
{
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return dx * dx + dz * dz;
}
} // namespace

slugger2_ai_goal::slugger2_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("slugger2");
  // Each goal keeps its own copies, because it advances and spawns them itself.
  copy_shared_effect(large_hit_fx, ai_interface::generic_large_melee_hit_fx());
  copy_shared_effect(small_hit_fx, ai_interface::generic_small_melee_hit_fx());
}

slugger2_ai_goal::~slugger2_ai_goal() = default;

std::span<const tuning_key<slugger2_ai_goal>> slugger2_ai_goal::tuning() { return slugger2_keys; }

ai_goal* slugger2_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new slugger2_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void slugger2_ai_goal::copy_data(const slugger2_ai_goal& from)
{
  // Timers, block state and movement marks are not copied, so the new goal starts its fight
  // afresh.
  copy_tuning(tuning(), *this, from);
  large_hit_fx.copy_from(from.large_hit_fx);
  small_hit_fx.copy_from(from.small_hit_fx);
}

void slugger2_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // Derived goals pass on the keywords they do not know, so this is where an unknown one is
  // reported.
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool slugger2_ai_goal::set_num(const pstring& name, float value) { return set_tuning(tuning(), *this, name, value); }

bool slugger2_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

entity* slugger2_ai_goal::live_target() const
{
  // A dead threat counts as none, which drops the priority to 0 and ends movement and attacks.
  entity* t = owner->get_current_threat().get_entity();
  return t && t->is_alive() ? t : nullptr;
}

int slugger2_ai_goal::get_state() const
{
  // Asked first because a block is itself a running action and would otherwise be reported as an
  // attack.
  if (block_action != 0 && running_action(block_action))
    return blocking;
  if (action_running())
    return attacking;
  if (!live_target())
    return no_target;
  return closing_in || regaining_sight ? closing : circling;
}

bool slugger2_ai_goal::allow_block() const { return base_block_chance > 0.0f && block_reload_timer <= 0.0f; }

float slugger2_ai_goal::calculate_priority(float dt)
{
  // Upkeep comes first so that a block decided in this very call already raises the priority to 1.
  // The qualified name runs this class's version even when a derived goal overrides it.
  slugger2_ai_goal::critical_processing(dt);
  if (owner->get_flag(ai_interface::flag_new_threat) || block_requested)
    priority = 1.0f;
  else
    priority = live_target() ? 0.75f : 0.0f;
  return priority;
}

void slugger2_ai_goal::critical_processing(float dt)
{
  // In service the timer stands still while an action runs, so the reload starts after the blow: a
  // 0.5 second punch with a 1 second reload allows the next attack after 1.5 seconds.
  if (!in_service || !action_running())
    count_down(attack_timer, dt);
  // A finished block is forgotten before the next test, so its reload starts counting in the same
  // call. raise_block sets that timer at the start of the block, and it waits until the end.
  if (block_action != 0 && !running_action(block_action))
    block_action = 0;
  if (block_action == 0)
    count_down(block_reload_timer, dt);
  large_hit_fx.frame_advance(dt);
  small_hit_fx.frame_advance(dt);
  decide_block();
  const ai_goal* current = owner->get_current_goal();
  // The walking speed is left alone while the goal in service, whichever it is, has actions.
  if (ai_locomotion* loco = owner->get_locomotion(); loco && !(current && current->has_actions()))
    loco->set_speed_modifier(movement_speed);
}

void slugger2_ai_goal::decide_block()
{
  const entity* me = get_my_entity();
  const physical_interface* phys = me->physical_ifc();
  // Whatever rules out a block also withdraws one already requested but not yet raised.
  if (!allow_block() || !me->is_alive() || (phys && !phys->is_effectively_standing()) || owner->is_prone())
  {
    block_requested = false;
    return;
  }
  const ai_radio_message& m = owner->get_radio().get_message();
  const entity* target = owner->get_current_threat().get_entity();
  // Reacts to an attack announced by its current threat; other senders are ignored. The null test
  // matters because a missing sender would otherwise equal a missing target.
  if (!m.pending || m.kind != RADIO_ATTACK_BEGIN || !target || m.get_sender_entity() != target)
    return;
  // The message's parameter scales the chance up to the cap: a base of 0.2 with parameter 3 would
  // give 0.6, but a maximum of 0.5 limits it to 0.5.
  const float chance = std::min(base_block_chance * static_cast<float>(m.param), max_block_chance);
  if (enemy_random::chance_at_most(chance))
  {
    owner->flags2 |= ai_interface::flags2_no_wound;
    block_requested = true;
  }
}

void slugger2_ai_goal::raise_block()
{
  // Drops the running actions first, so a punch in progress gives way to the block, which uses the
  // same slot.
  dump_actions();
  block_ai_action* b = block_ai_action::acquire(this);
  b->setup(crouched_name(*owner, "BLOCK"), attack_slot, stringx(""), true, false, false, true, false, 1.0f);
  b->block_time = enemy_random::spread(block_time, block_time_var);
  b->blocked_damage_scale = block_damage_mod;
  b->keep_knockdown = true;
  block_action = add_action(b);
  block_reload_timer = enemy_random::spread(block_reload_time, block_reload_time_var);
}

float slugger2_ai_goal::frame_advance(float dt)
{
  if (block_requested)
  {
    // The request is used up even when a block is already running, so it cannot raise a second one
    // afterwards.
    block_requested = false;
    if (!(block_action != 0 && running_action(block_action)))
      raise_block();
  }
  if (entity* target = live_target())
  {
    const vector3d at = target->get_abs_position();
    const float dist = (at - get_my_entity()->get_abs_position()).length();
    const float angle = owner->get_xz_rotation_to_point(at);
    // Movement goes before the attack, so an order that do_attack gives to approach or stop is the
    // later one. The null item means bare fists.
    update_movement(dt, angle, dist);
    if (attack_timer <= 0.0f)
      do_attack(target, dt, angle, dist, nullptr);
  }
  return ai_goal::frame_advance(dt);
}

void slugger2_ai_goal::step_near(entity& target, float dxz2)
{
  const vector3d at = target.get_abs_position();
  const bool arrived = owner->reached_dest() && !owner->is_jockeying();
  // The first case that fits wins. Within 2.5 units an approach ends; beyond 4 it starts a new
  // one, which half the time is marked to end at 2.5; otherwise it side-steps whenever move_timer
  // has run out. Both kinds of new move wait until the last one is over.
  if (closing_in && dxz2 <= close_enough2)
  {
    owner->stop_jockey();
    closing_in = false;
  }
  else if (dxz2 > mid_range2 && arrived)
  {
    owner->jockey_to(at);
    closing_in = enemy_random::chance(0.5f);
  }
  else if (move_timer <= 0.0f && arrived)
  {
    const float a = std::fabs(enemy_random::signed_unit());
    const bool even = enemy_random::draw() % 2 == 0;
    const po& frame = get_my_entity()->get_abs_po();
    owner->jockey_to(frame.get_position() + side_step_offset(frame, a, even, side_step_length));
    move_timer = enemy_random::spread(move_time, move_time_var);
  }
}

void slugger2_ai_goal::update_movement(float dt, float, float)
{
  entity* target = live_target();
  if (!target)
    return;
  entity* me = get_my_entity();
  const vector3d at = target->get_abs_position();
  const vector3d here = me->get_abs_position();
  // The passed angle and distance are unused: the bands below need the distance on the ground,
  // with height apart.
  const float dxz2 = xz_distance2(here, at);
  const float dy = at.y - here.y;
  count_down(move_timer, dt);
  if (block_action != 0 && running_action(block_action))
    owner->stop_movement(false);
  else
  {
    // Happens once per attack, after its action has ended: it steps back, away from where it
    // faces.
    if (attack_started && !action_running())
    {
      attack_started = false;
      owner->jockey_dir_time(me->get_abs_po().get_facing() * -1.0f, 1.0f);
    }
    if (dxz2 <= near_range2)
      step_near(*target, dxz2);
    else if (dxz2 > far_range2 && dy < climb_limit)
    {
      owner->goto_position(at, 5.0f, true, true, false);
      // Clears the mark so that do_attack does not take this run for one begun to regain sight and
      // stop it.
      regaining_sight = false;
    }
    else
    {
      owner->jockey_to(at);
      closing_in = true;
    }
  }
  if (!owner->get_flag(ai_interface::flag_combo_running) && (owner->reached_dest() || owner->is_jockeying()))
    owner->face_point(at, 0.5f);
}

bool slugger2_ai_goal::eyes_meet(entity& target) const
{
  entity* me = get_my_entity();
  line_info line;
  line.start = calculate_eye_pos(me, false);
  line.end = calculate_eye_pos(&target, false);
  // Both bodies are taken out of the collision test, or the line between the eyes would hit them.
  // Their earlier settings are restored instead of switched on, as either may have been off
  // before. An early return in between would leave them off.
  const bool mine = me->are_collisions_active();
  const bool theirs = target.are_collisions_active();
  me->set_collisions_active(false, false);
  target.set_collisions_active(false, false);
  const bool blocked = line.check_collision(sight_line_flags, false);
  me->set_collisions_active(mine, false);
  target.set_collisions_active(theirs, false);
  return !blocked;
}

void slugger2_ai_goal::do_attack(entity* target, float, float, float dist, melee_item* item)
{
  if (!target)
    return;
  const vector3d at = target->get_abs_position();
  if (!eyes_meet(*target))
  {
    // Without a clear line no blow is struck and attack_timer stays at zero, so the attack is
    // tried again on the next frame.
    if (!owner->reached_dest())
    {
      owner->goto_position(at, 1.0f, true, true, false);
      regaining_sight = true;
    }
    return;
  }
  // An item lengthens the reach by three quarters of its range: a range of 2 gives 1.75 + 1.5 =
  // 3.25.
  const float reach = item ? punch_reach + item_reach_factor * item->ext_range : punch_reach;
  const float dy = at.y - get_my_entity()->get_abs_position().y;
  if (dist > reach)
  {
    if (dy < climb_limit)
    {
      // Sight is back, so the path run that was begun to regain it ends and a direct approach
      // takes over.
      if (regaining_sight && !owner->reached_dest() && !owner->is_jockeying())
      {
        regaining_sight = false;
        owner->stop_movement(false);
      }
      owner->jockey_to(at);
    }
    return;
  }
  // The timer is not touched here, so a target too high or an action still running only delays the
  // attack.
  if (dy >= climb_limit || action_running())
    return;
  owner->stop_jockey();
  owner->set_attack_target(target);
  attack_timer = enemy_random::spread(reload_time, reload_time_var);
  say_taunt(*owner, 1.0f, -1.0f);
  if (item)
  {
    use_melee_ai_action* swing = use_melee_ai_action::acquire(this);
    swing->setup(item, attack_slot, DAMAGE_MELEE);
    swing->time_scale = melee_attack_speed;
    add_action(swing);
  }
  else
  {
    attack_ai_action* punch = attack_ai_action::acquire(this);
    punch->setup(stringx("PUNCH"), attack_slot, stringx(""), false, false, true, true, false, melee_attack_speed);
    punch->damage_type = DAMAGE_MELEE;
    punch->reach = 0.0f;
    punch->damage_mod = melee_damage_mod;
    add_action(punch);
  }
  attack_started = true;
}

void slugger2_ai_goal::set_hit_info(entity* victim, int, int type, unsigned flags)
{
  if (!victim)
    return;
  entity* me = get_my_entity();
  const vector3d limb = striking_limb(*me, flags)->get_abs_position();
  const vector3d victim_at = victim->get_abs_position();
  vector3d dir = victim_at - limb;
  // A limb exactly at the victim's position has no direction; its own facing is used then, which
  // avoids dividing by zero.
  const float length = dir.length();
  dir = length > 0.0001f ? dir * (1.0f / length) : me->get_abs_po().get_facing();
  vector3d point = limb;
  vector3d hit_point;
  vector3d normal;
  // The segment starts 10 units before the victim's position so that it enters the body from
  // outside and finds the surface facing the blow. The effect then sits just off that surface,
  // along its normal. Without a hit it appears at the limb.
  if (collide_segment_entity(victim_at - dir * 10.0f, victim_at, victim, &hit_point, &normal, 0.0f, true))
  {
    point = hit_point + normal * 0.01f;
    dir = normal;
  }
  // Small or medium bits overrule everything else: 0x2000 alone is heavy, but 0x2800 is not, and
  // neither is a blast flagged medium.
  const bool heavy = (type == damage_blast || (flags & (hit_explosive | hit_large)) != 0) &&
                     (flags & (hit_small | hit_medium)) == 0;
  (heavy ? large_hit_fx : small_hit_fx)
      .spawn(false, point, dir, nullptr, victim, nullptr, vector3d{0.0f, 0.0f, 0.0f}, true, true);
  // A heavy hit brings a taunt about half the time, a blow with the taunt bit every time.
  if ((heavy && enemy_random::chance_at_most(0.5f)) || (flags & hit_taunt) != 0)
    owner->get_voice_box().say(VOICE_TAUNT, 0.8f, 1.0f, 0.0f);
}

void slugger2_ai_goal::going_into_service()
{
  in_service = true;
  owner->flags &= ~posture_flags;
  // Falls back to the plain idle for characters without a combat idle.
  if (!owner->play_animation("COMBAT_IDLE", 0, combat_idle_flags, nullptr, true))
    owner->play_animation("IDLE", 0, combat_idle_flags, nullptr, true);
  move_timer = enemy_random::spread(move_time, move_time_var);
  // Zero lets it strike on its first frame in service, while the first side step waits for a drawn
  // time.
  attack_timer = 0.0f;
  owner->set_flag(ai_interface::flag_combat_goal, true);
}

void slugger2_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  // Undoes what entering service set up: the idle animation in slot 0, any movement begun since,
  // and the combat flag.
  stop_slot0_anim();
  owner->stop_movement(false);
  owner->set_flag(ai_interface::flag_combat_goal, false);
}
