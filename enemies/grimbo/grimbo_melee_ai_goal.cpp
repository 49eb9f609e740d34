/*
 * Runs grimbo's melee behaviour by keeping one attack mode and turning it into actions. Each frame
 * the goal takes up the current threat, clears a finished mode, then picks a new one from sight,
 * height, distance and random rolls, or from the damage he has taken. use_weapons turns the mode
 * into a grab, combo, punch, blur or ground zero action, while update_movement keeps the commando
 * movement out of a blur or close approach. Item flags changed on entry are restored on exit, and
 * hit reactions switched off for a combo come back when it ends or is cut short.
 */
#include "enemies/grimbo/grimbo_melee_ai_goal.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "items/thrown_item.h"

#include <cmath>
#include <string>

namespace
{

constexpr float forced_high_priority = 1002.0f;
constexpr float ground_zero_reach = 3.0f;
constexpr float ranged_least_distance = 6.0f;
// Radians, about 20 degrees to either side of straight ahead.
constexpr float grab_facing_limit = 0.349066f;
constexpr float melee_height_limit = 4.0f;
constexpr int melee_sight_flags = 0x21;
constexpr int plain_attack_slot = 7;
constexpr uint32_t melee_reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;
constexpr uint32_t owner_safe = thrown_item::DONT_HIT_OWNER;
// The eight names in owner_safe_items use bits 0x01 to 0x80 in list order, so the two nested
// munitions start at 0x100. A ninth name would collide with this bit.
constexpr uint32_t sub_munition_bit = 0x100;
constexpr uint32_t second_sub_munition_bit = 0x200;
// Must match the place of "guided_pumpkin" in the list: eighth, so 1 shifted left seven times.
constexpr uint32_t guided_pumpkin_bit = 0x80;

// The throwables the goal marks owner-safe, by bit.
constexpr const char* owner_safe_items[] = {"proximity_grenade", "mirv_grenade",  "pumpkin_missile",
                                            "pumpkin_pie",       "proximity_mine", "flash_bang",
                                            "halluc_grenade",    "guided_pumpkin"};

// Returns null both when the item is not carried and when it is not a handheld, so callers need
// only one test.
handheld_item* carried_handheld(const entity& me, const char* id)
{
  item* it = me.find_item_by_id(stringx(id));
  return it && it->is_a_handheld_item() ? static_cast<handheld_item*>(it) : nullptr;
}

thrown_item* sub_munition(handheld_item* it)
{
  return it && it->is_a_thrown_item() ? static_cast<thrown_item*>(it)->mirv_item : nullptr;
}

// Sets the owner-safe flag, noting the bit when the item did not have it.
void mark_owner_safe(handheld_item* it, uint32_t bit, uint32_t& marked)
{
  // A null item is skipped without noting a bit, so callers can pass lookups that found nothing.
  if (!it)
    return;
  // An item that already had the flag leaves its bit clear, and restore_weapon_information then
  // leaves that flag alone.
  if (!(it->get_weapon_flags() & owner_safe))
    marked |= bit;
  it->set_handheld_flag(owner_safe, true);
}

void clear_owner_safe(handheld_item* it)
{
  if (it)
    it->set_handheld_flag(owner_safe, false);
}
} // namespace

grimbo_melee_ai_goal::grimbo_melee_ai_goal(ai_interface* owner_in) : commando_ai_goal(owner_in), threat(get_my_entity())
{
  type_name = pstring("GRIMBO_MELEE");
  gun_pref = 0.0f;
  melee_pref = 0.0f;
  grenade_pref = 1.0f;
  rocket_pref = 0.7f;
  trails.make(get_my_entity(), "grimbo_melee");
  damage_link.add(get_my_entity(), grimbo_melee_damage_callback, this);
  counter_locked = false;
}

grimbo_melee_ai_goal::~grimbo_melee_ai_goal() = default;

ai_goal* grimbo_melee_ai_goal::make_copy(ai_interface* owner_in) const
{
  // The constructor gives the copy its own trails and damage callback, tied to the new owner's
  // entity; the commando data is copied over afterwards.
  auto* copy = new grimbo_melee_ai_goal(owner_in);
  copy->commando_ai_goal::copy_data(*this);
  return copy;
}

combo_move_ai_action* grimbo_melee_ai_goal::live_combo() const
{
  // combo_action is the id from add_action, with 0 for no combo. Looking it up each time gives
  // null once the action has gone, so no pointer to a pooled action is kept.
  return combo_action == 0 ? nullptr : dynamic_cast<combo_move_ai_action*>(find_action(combo_action));
}

void grimbo_melee_ai_goal::critical_processing(float dt)
{
  // Damage taken as a vehicle slave is dropped, so it cannot set off a forced response after he
  // gets off.
  if (owner->get_vehicle_slave())
    damage_taken = 0.0f;
  // The counter lock lasts as long as the goal has actions; with none left it is released here.
  if (counter_locked && !has_actions())
    counter_locked = false;
  commando_ai_goal::critical_processing(dt);
}

// Runs critical_processing first so that a stale counter lock or damage from a vehicle does not
// count. Being a vehicle slave beats everything and gives 0. A counter attack, or enough damage
// with a living grimbo and a threat, gives 1002; otherwise a threat alone gives 1.
float grimbo_melee_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const entity* t = owner->get_current_threat().get_entity();
  if (owner->get_vehicle_slave())
    priority = 0.0f;
  else if (counter_locked)
    priority = forced_high_priority;
  else if (t && get_my_entity()->is_alive() && damage_taken >= melee_threshhold)
    priority = forced_high_priority;
  else
    priority = t ? 1.0f : 0.0f;
  return priority;
}

void grimbo_melee_ai_goal::draw_blur_cooldown()
{
  blur_cooldown = enemy_random::spread(blur_attack_time, blur_attack_time_var);
}

void grimbo_melee_ai_goal::going_into_service()
{
  attack_mode = MELEE_NO_TARGET;
  listening = true;
  draw_blur_cooldown();
  set_weapon_information();
  stuck_position = get_my_entity()->get_abs_position();
  stuck_timer = 0.0f;
  commando_ai_goal::going_into_service();
}

// The blur action runs the finish hook itself as it ends, once per blur that started; the goal
// only gives back the locomotion's speed.
void grimbo_melee_ai_goal::end_blur()
{
  if (ai_locomotion* l = owner->get_locomotion())
    l->set_speed_modifier(1.0f);
}

void grimbo_melee_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  disable_combo_trails();
  restore_weapon_information();
  // Tested before the base class runs, so a blur cut short does not leave grimbo with a changed
  // speed.
  if (attack_mode == MELEE_BLUR)
    end_blur();
  counter_locked = false;
  listening = false;
  const bool combo_cut = combo_action != 0;
  commando_ai_goal::going_out_of_service();
  // A combo cut short gives back the reactions it took, once its action has gone.
  if (combo_cut)
    owner->set_flag(melee_reactions, true);
  combo_action = 0;
}

void grimbo_melee_ai_goal::update_stuck_timer(float dt)
{
  const vector3d at = get_my_entity()->get_abs_position();
  const ai_locomotion* l = owner->get_locomotion();
  const float stuck_distance = l ? l->walk_stuck_distance : 0.0f;
  // Squared lengths are compared to avoid a square root. With no locomotion the limit is 0 and the
  // test passes, so the timer stays at 0. Arriving also counts as progress, since standing at the
  // destination is not being stuck.
  if (owner->reached_dest() || (at - stuck_position).length2() >= stuck_distance * stuck_distance)
  {
    stuck_position = at;
    stuck_timer = 0.0f;
  }
  else
    stuck_timer += dt;
}

// Called on frames without actions. It closes a finished combo and clears the mode so that
// choose_mode can pick again. A blur not yet arrived keeps its mode.
void grimbo_melee_ai_goal::mode_upkeep()
{
  listening = true;
  // Whatever mode the frames of the combo chose meanwhile, its end gives the reactions back.
  if (combo_action != 0)
  {
    owner->set_flag(melee_reactions, true);
    combo_action = 0;
    disable_combo_trails();
  }
  if (attack_mode != MELEE_CLOSE_RANGE && moving_to_attack && owner->reached_dest())
  {
    if (attack_mode == MELEE_BLUR)
      draw_blur_cooldown();
    attack_mode = MELEE_NONE;
    moving_to_attack = false;
  }
  if (attack_mode != MELEE_BLUR)
    attack_mode = MELEE_NONE;
}

void grimbo_melee_ai_goal::point_at_threat()
{
  threat.target = owner->get_current_threat().get_entity();
  threat.valid = 0;
}

float grimbo_melee_ai_goal::frame_advance(float dt)
{
  // Comes first because the mode choice and the attacks below read threat.target.
  point_at_threat();
  count_down(blur_cooldown, dt);
  update_stuck_timer(dt);
  // During a counter attack the commando layer and the mode choice are skipped, and only the basic
  // goal step runs. The blur cooldown and stuck timer above still advance.
  if (counter_locked)
  {
    ai_goal::frame_advance(dt);
    return priority;
  }
  if (!has_actions())
    mode_upkeep();
  check_grenade_evasion(dt);
  update_combo_trails(dt);
  // The forced response waits until no action is running. It takes the place of choose_mode for
  // this frame, so its mode is not overwritten.
  if (damage_taken >= melee_threshhold && !has_actions())
    forced_response();
  else if (attack_mode == MELEE_NONE)
    choose_mode();
  return commando_ai_goal::frame_advance(dt);
}

void grimbo_melee_ai_goal::forced_response()
{
  // Without a target the distance is set to the reach itself, which fails the test below and so
  // leads to a blur rather than a ground zero.
  const float dist = threat.target ? threat.distance_to_target(false) : ground_zero_reach;
  if (dist < ground_zero_reach)
    attack_mode = allow_ground_zero != 0.0f ? MELEE_GROUND_ZERO : MELEE_BLUR;
  else
    attack_mode = MELEE_BLUR;
  // Covers both ways of reaching a blur above, so with blur and ground zero disallowed the answer
  // is a close attack.
  if (attack_mode == MELEE_BLUR && allow_blur_attack == 0.0f)
    attack_mode = MELEE_CLOSE_RANGE;
  // Spends the damage; otherwise the threshold would still be met and force another response once
  // this one ended.
  damage_taken = 0.0f;
  disable_combo_trails();
}

bool grimbo_melee_ai_goal::target_in_sight()
{
  return threat.target && threat.has_los_to_target(false, melee_sight_flags);
}

bool grimbo_melee_ai_goal::y_delta_okay() const
{
  const entity* t = threat.target;
  return t && std::fabs(t->get_abs_position().y - get_my_entity()->get_abs_position().y) <= melee_height_limit;
}

void grimbo_melee_ai_goal::choose_mode()
{
  if (!target_in_sight())
  {
    attack_mode = MELEE_NO_TARGET;
    return;
  }
  // Checked before height, so a blur can be chosen against a target far above or below. A failed
  // roll also returns: the mode stays MELEE_NONE and the cooldown stays spent, so the next choice
  // rolls again.
  if (allow_blur_attack != 0.0f && blur_cooldown <= 0.0f)
  {
    if (enemy_random::chance_at_most(blur_attack_chance))
      attack_mode = MELEE_BLUR;
    return;
  }
  if (!y_delta_okay())
  {
    attack_mode = MELEE_RANGED;
    return;
  }
  // Beyond long_range he is not near. Up to short_range, or from half of medium_range on, he is.
  // Only the gap between is left to chance: with short_range 3 and medium_range 10, for example, a
  // target at 4 is rolled for and one at 6 is near.
  const float dist = threat.distance_to_target(false);
  bool near = false;
  if (dist > long_range)
    near = false;
  else if (dist <= short_range || dist >= 0.5f * medium_range)
    near = true;
  else
    near = !enemy_random::chance(blur_attack_chance);
  if (near)
    choose_near(dist);
  else
    attack_mode = allow_blur_attack != 0.0f && dist < medium_range ? MELEE_BLUR : MELEE_RANGED;
}

void grimbo_melee_ai_goal::choose_near(float dist)
{
  // choose_mode counts distances up to long_range as near, so those between medium_range and
  // long_range end here as ranged.
  if (dist > medium_range)
  {
    attack_mode = MELEE_RANGED;
    return;
  }
  if (dist > short_range)
    attack_mode = MELEE_CLOSE_RANGE;
  else if (std::fabs(threat.xz_rotation_to_target(false)) <= grab_facing_limit &&
           enemy_random::chance_at_most(grab_chance))
    attack_mode = MELEE_GRAB;
  else
    attack_mode = MELEE_CLOSE_RANGE;
  owner->set_attack_target(threat.target);
}

void grimbo_melee_ai_goal::use_weapons(float dt, float angle, float dist)
{
  entity* t = threat.target;
  const bool idle = !has_actions();
  switch (attack_mode)
  {
  case MELEE_GRAB:
    if (idle && t && t->ai_ifc() && target_in_sight())
      start_grab(*t);
    break;
  case MELEE_CLOSE_RANGE:
    if (idle && t)
      grimbo_melee_close_range();
    break;
  case MELEE_BLUR:
    // start_blur sets moving_to_attack, which keeps a second blur from starting until the first
    // one has arrived.
    if (!moving_to_attack && idle && t)
      start_blur(*t);
    break;
  case MELEE_GROUND_ZERO:
    if (idle)
      start_ground_zero();
    break;
  // Covers the ranged mode and the frames with no mode or no target. Weapons are used only with
  // the target in sight and at least 6 units away.
  default:
    if (t && target_in_sight() && threat.distance_to_target(false) >= ranged_least_distance)
      commando_ai_goal::use_weapons(dt, angle, dist);
    break;
  }
}

void grimbo_melee_ai_goal::start_grab(entity& target)
{
  auto* grab = grimbo_grab_attack_ai_action::acquire(this);
  grab->set_target(&target);
  // Draws other than 0 and 1 give a slam, so with four even draws half the grabs are slams. The
  // pick-up into a hold has its own taunt chance.
  switch (enemy_random::choice(4))
  {
  case 0:
    grab->grab_move = grimbo_grab_attack_ai_action::GRAB_PICK_UP_GLIDER;
    grab->taunt_chance = choking_taunt_chance;
    break;
  case 1:
    grab->grab_move = grimbo_grab_attack_ai_action::GRAB_PICK_UP_THROW;
    grab->taunt_chance = taunt_chance;
    break;
  default:
    grab->grab_move = grimbo_grab_attack_ai_action::GRAB_SLAM;
    grab->taunt_chance = taunt_chance;
    break;
  }
  grab->hurt_timer = enemy_random::spread(1.0f, 0.5f);
  grab->damage = 20;
  grab->released = false;
  grab->press_count = 0;
  add_action(grab);
}

void grimbo_melee_ai_goal::start_blur(entity& target)
{
  auto* blur = grimbo_blur_attack_ai_action::acquire(this);
  blur->speed_factor = tunable_blur_speed_mod;
  blur->set_target(&target);
  add_action(blur);
  moving_to_attack = true;
}

void grimbo_melee_ai_goal::grimbo_blur_attack()
{
  if (!has_actions() && threat.target)
    start_blur(*threat.target);
}

// One radius for the push and the blast: the blast's.
void grimbo_melee_ai_goal::start_ground_zero()
{
  auto* gz = grimbo_ground_zero_ai_action::acquire(this);
  // Taken once at the start, so the waves stay centred where the move began.
  gz->center = get_my_entity()->get_abs_position();
  gz->radius = 15.0f;
  gz->wave_time_base = 4.0f;
  gz->wave_time_spread = 1.0f;
  gz->damage = 30.0f;
  gz->wave_time = enemy_random::spread(gz->wave_time_base, gz->wave_time_spread);
  gz->blasts_left = enemy_random::chance(0.2f) ? 2 : 1;
  gz->hold_timer = false;
  gz->end_now = false;
  add_action(gz);
  // Damage taken before the move does not count towards the next forced response.
  damage_taken = 0.0f;
}

void grimbo_melee_ai_goal::update_movement(float dt, float angle, float dist)
{
  // A blur or a close approach has its own destination, so the commando movement is not run over
  // it. Arrival ends the mode, and for a blur draws a new cooldown.
  if (attack_mode == MELEE_BLUR)
  {
    if (owner->reached_dest())
    {
      moving_to_attack = false;
      attack_mode = MELEE_NONE;
      draw_blur_cooldown();
    }
    return;
  }
  if (attack_mode == MELEE_CLOSE_RANGE)
  {
    if (owner->reached_dest())
    {
      moving_to_attack = false;
      attack_mode = MELEE_NONE;
    }
    return;
  }
  commando_ai_goal::update_movement(dt, angle, dist);
}

void grimbo_melee_ai_goal::grimbo_melee_close_range()
{
  entity* t = threat.target;
  if (!t)
    return;
  // Too far to strike, so he only walks closer and adds no action here. The stopping radius is 1
  // or 0 by a random draw, which varies how close he comes.
  if (threat.distance_to_target(false) > short_range)
  {
    const float radius = enemy_random::unit() > 0.4f ? 1.0f : 0.0f;
    owner->goto_position(t->get_abs_position(), radius, true, true, false);
    moving_to_attack = true;
    return;
  }
  if (enemy_random::chance(close_attack_chance))
  {
    start_combo(*t);
    return;
  }
  owner->face_point(t->get_abs_position(), 3.0f);
  auto* punch = attack_ai_action::acquire(this);
  punch->setup(stringx("PUNCH"), plain_attack_slot, stringx("ATTACK"), false, false, true, true, false, 1.0f);
  add_action(punch);
}

void grimbo_melee_ai_goal::start_combo(entity& target)
{
  if (ai_interface* their = target.ai_ifc())
    their->stop_movement(true);
  // mode_upkeep switches these back on after the combo, or going_out_of_service when it is cut
  // short. Both go by combo_action, so it must be set whenever the flags are cleared.
  owner->set_flag(melee_reactions, false);
  // Below 0.3 is a kick, below 0.7 a dragon kick, the rest a punch. A draw of 0.5 gives a dragon
  // kick followed by two kicks; 0.9 gives a punch followed by one more punch.
  const float r = enemy_random::unit();
  auto* combo = combo_move_ai_action::acquire(this);
  eComboMoveType kind = COMBO_PUNCH;
  int follow_ups = 1;
  if (r < 0.3f)
    kind = COMBO_KICK;
  else if (r < 0.7f)
  {
    kind = COMBO_DRAGON_KICK;
    follow_ups = 2;
  }
  const eComboMoveType follow = kind == COMBO_PUNCH ? COMBO_PUNCH : COMBO_KICK;
  combo->setup(kind, nullptr, false, true);
  combo_action = add_action(combo);
  for (int i = 0; i < follow_ups; ++i)
    combo->add_move(follow, false);
}

void grimbo_melee_ai_goal::update_combo_trails(float) { trails.update(live_combo()); }

void grimbo_melee_ai_goal::disable_combo_trails() { trails.disable(); }

void grimbo_melee_ai_goal::set_weapon_information()
{
  weapon_flags_set = 0;
  const entity* me = get_my_entity();
  uint32_t bit = 1;
  handheld_item* last = nullptr;
  for (const char* id : owner_safe_items)
  {
    last = carried_handheld(*me, id);
    mark_owner_safe(last, bit, weapon_flags_set);
    bit <<= 1;
  }
  // last now holds the final entry of the list, the guided pumpkin, whose munition and that one's
  // own munition are marked too. Another name at the end of the list would change which item is
  // followed.
  thrown_item* sub = sub_munition(last);
  mark_owner_safe(sub, sub_munition_bit, weapon_flags_set);
  mark_owner_safe(sub_munition(sub), second_sub_munition_bit, weapon_flags_set);
}

void grimbo_melee_ai_goal::restore_weapon_information()
{
  const entity* me = get_my_entity();
  uint32_t bit = 1;
  for (const char* id : owner_safe_items)
  {
    // Items are looked up again by id instead of being kept by pointer, so one he no longer
    // carries comes back null and is skipped.
    if (weapon_flags_set & bit)
      clear_owner_safe(carried_handheld(*me, id));
    bit <<= 1;
  }
  if (weapon_flags_set & guided_pumpkin_bit)
  {
    thrown_item* sub = sub_munition(carried_handheld(*me, "guided_pumpkin"));
    if (weapon_flags_set & sub_munition_bit)
      clear_owner_safe(sub);
    if (weapon_flags_set & second_sub_munition_bit)
      clear_owner_safe(sub_munition(sub));
  }
  // With the bits cleared, a second call changes no item.
  weapon_flags_set = 0;
}
