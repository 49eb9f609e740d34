/*
 * Runs an armed fighter's combat: choosing a weapon for each hand, drawing, aiming, firing,
 * reloading and putting it away. While there is a threat, frame_advance settles what the hands
 * hold, then points the arms, then attacks, then moves, so each step works on what the one before
 * left. The steps share chosen (what a hand should hold) and current (what it does hold), and the
 * action list makes most inventory steps wait while an action is running. Timers tick in
 * critical_processing, which calculate_priority calls, and out of service the same path holsters
 * the weapons after a delay.
 */
#include "enemies/thugs/commando_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "ai/use_melee_ai_action.h"
#include "ai/weapon_handling_ai_actions.h"
#include "core/script_handle.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "items/melee_item.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float half_pi = 1.570796f;
constexpr uint32_t aiming_flag = ai_interface::flag_head_forced_off;
constexpr unsigned int aim_play_flags = 0x2224;
constexpr float melee_close = 1.5f;
constexpr float clear_ahead = 3.0f;
constexpr float melee_height = 2.5f;
constexpr float line_check_period = 0.1f;

// Right is slot 4 and left slot 5; going_out_of_service kills those two slots by number, so the
// numbers must change together.
int aim_slot(int hand) { return hand == commando_ai_goal::RIGHT ? 4 : 5; }

// Both ends of the range count as inside it.
bool in_range(const handheld_item& item, float dist) { return dist >= item.min_range && dist <= item.max_range; }

commando_ai_goal::eWeapon kind_of(const handheld_item& item)
{
  if (item.is_a_gun())
    return commando_ai_goal::GUN;
  // Rockets are thrown items too, told apart by a weapon flag alone, so this test must split them
  // before melee is assumed.
  if (item.is_a_thrown_item())
    return (item.get_weapon_flags() & thrown_item::ROCKET) ? commando_ai_goal::ROCKET : commando_ai_goal::GRENADE;
  return commando_ai_goal::MELEE;
}

commando_ai_goal::eHand hand_of(const handheld_item& item)
{
  // The spaces are part of the match, so the letter must stand as a word of its own inside the
  // limb name. A name with neither letter falls to the right hand.
  if (item.drawn_limb.find(" R ") >= 0)
    return commando_ai_goal::RIGHT;
  return item.drawn_limb.find(" L ") >= 0 ? commando_ai_goal::LEFT : commando_ai_goal::RIGHT;
}

// Two team words share a side: some side byte is set in both.
bool shares_side(uint32_t a, uint32_t b)
{
  // Starts at the second byte, because the lowest one is the team number that check_friendly_fire
  // compares by itself. The bytes need only be non-zero, not equal: 0x0100 and 0x0200 share a
  // side, 0x0100 and 0x010000 do not. The shift past the top byte leaves 0 and ends the loop.
  for (uint32_t byte = 0xFF00u; byte != 0; byte <<= 8)
    if ((a & byte) && (b & byte))
      return true;
  return false;
}
} // namespace

// Looks the item up by handle on every call. The slot may be filled (item not 0) while this
// returns null, so callers test the result; keep_or_put_away empties such a slot.
handheld_item* commando_ai_goal::commando_weapon::get_item() const
{
  return item ? script_handles::find_as<handheld_item>(item) : nullptr;
}

bool commando_ai_goal::commando_weapon::is(uint32_t ai_class) const
{
  // Any one matching bit is enough when several classes are passed, and an empty slot belongs to
  // no class.
  const handheld_item* i = get_item();
  return i && (i->ai_flags & ai_class) != 0;
}

int commando_ai_goal::compare_usefullness(const void* a, const void* b)
{
  const float ua = static_cast<const commando_weapon*>(a)->usefulness;
  const float ub = static_cast<const commando_weapon*>(b)->usefulness;
  // Positive when b is the more useful, so sorting with it puts the best weapon first.
  return ub > ua ? 1 : (ub < ua ? -1 : 0);
}

commando_ai_goal::commando_ai_goal(ai_interface* owner_in) : slugger2_ai_goal(owner_in)
{
  type_name = pstring("COMMANDO");
  // A random start within the period spreads the line checks of several fighters over different
  // frames.
  friendly_fire_timer = line_check_period * enemy_random::unit();
  sniper_chance_timer = enemy_random::spread(sniper_chance_time, sniper_chance_time_var);
  sniper_bored_timer = enemy_random::spread(sniper_bored_time, sniper_bored_time_var);
}

float commando_ai_goal::draw_arm_reload(int hand) const
{
  return hand == RIGHT ? enemy_random::spread(r_arm_reload_time, r_arm_reload_time_var)
                       : enemy_random::spread(l_arm_reload_time, l_arm_reload_time_var);
}

gun* commando_ai_goal::current_gun(int hand) const
{
  handheld_item* i = current[hand].get_item();
  return i && i->is_a_gun() ? static_cast<gun*>(i) : nullptr;
}

fire_gun_ai_action* commando_ai_goal::running_fire(int hand) const
{
  // The hand keeps an action id instead of a pointer, so a fire action that has ended is simply
  // not found.
  if (fire_action[hand] == 0)
    return nullptr;
  for (ai_action* a : actions)
    if (a->get_id() == fire_action[hand])
      return dynamic_cast<fire_gun_ai_action*>(a);
  return nullptr;
}

void commando_ai_goal::cut_burst(int hand)
{
  if (fire_gun_ai_action* f = running_fire(hand))
  {
    // Zeroes what is left of the burst but leaves the action in the list, so has_actions may still
    // hold after this.
    f->fire_time = 0.0f;
    f->shot_count = 0;
  }
}

bool commando_ai_goal::holding_weapon() const { return current[RIGHT].item != 0 || current[LEFT].item != 0; }

float commando_ai_goal::calculate_priority(float dt)
{
  // The qualified call runs this class's version even on a derived goal; an override of
  // critical_processing is not reached from here.
  commando_ai_goal::critical_processing(dt);
  // Unfinished actions hold the priority at 1 after the threat is gone, so that a draw or a
  // holster under way still has a goal to run it.
  priority = owner->get_current_threat().get_entity() || has_actions() ? 1.0f : 0.0f;
  return priority;
}

float commando_ai_goal::frame_advance(float dt)
{
  if (owner->get_flag(ai_interface::flag_new_threat) && hunter)
    owner->set_flag(ai_interface::flag_threat_locked, owner->get_current_threat().get_entity() != nullptr);
  if (owner->get_current_threat().get_entity())
  {
    // Distance and angle are measured to the last known threat position, not to where the target
    // really is.
    const vector3d at = owner->get_last_threat_pos();
    const float dist = (at - get_my_entity()->get_abs_position()).length();
    const float angle = owner->get_xz_rotation_to_point(at);
    update_inventory(dt, angle, dist);
    aim_arms(dt, angle, dist);
    use_weapons(dt, angle, dist);
    update_movement(dt, angle, dist);
  }
  return ai_goal::frame_advance(dt);
}

void commando_ai_goal::critical_processing(float dt)
{
  slugger2_ai_goal::critical_processing(dt);
  if (!inventory_sorted)
    sort_inventory();
  // In service the arm delays stand still while an action runs. fire_loop sets the delay as a
  // burst starts, so a 2 second burst with a 0.5 second delay leaves at least 2.5 seconds between
  // shots from that hand.
  if (!in_service || !has_actions())
    for (float& t : arm_reload_timer)
      count_down(t, dt);
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    count_down(hold_timer[h], dt);
    if (gun* g = current_gun(h); g && g->is_targeting() && !in_service)
      g->deactivate_targeting();
  }
  count_down(boldness_timer, dt);
  // The aim error holds for an interval and is then redrawn. Without a gun the timer is kept at 0,
  // so the next gun drawn gets a new error at once.
  if (current_gun(RIGHT) || current_gun(LEFT))
  {
    count_down(aim_error_timer, dt);
    if (aim_error_timer <= 0.0f)
    {
      aim_error = draw_aim_error(accuracy);
      aim_error_timer = aim_error_interval(accuracy);
    }
  }
  else
    aim_error_timer = 0.0f;
  count_down(sniper_chance_timer, dt);
  holster_after_combat(dt);
}

void commando_ai_goal::holster_after_combat(float dt)
{
  const entity* me = get_my_entity();
  const bool calm = holding_weapon() && !in_service && me->is_alive() && owner->get_disable_count() == 0 &&
                    !owner->is_prone() && !owner->get_flag(ai_interface::flag_combat_goal) &&
                    (owner->flags2 & ai_interface::flags2_investigating) == 0;
  // Holstering is forgotten only when no action is left, so going_out_of_service can still tell
  // that a holster was cut short.
  if (!calm)
  {
    if (holstering && !has_actions())
      holstering = false;
    return;
  }
  // The second half lets the other hand follow. The right hand's holster ends the loop below by
  // adding an action; once that is over the delay is already 0, and only the holstering mark
  // brings control back here for the left.
  if (!(holster_delay > 0.0f || (holstering && !has_actions())))
    return;
  count_down(holster_delay, dt);
  if (holster_delay <= 0.0f)
  {
    // Rereads which items are really drawn, since current may be out of date by now; it also drops
    // any choice still waiting.
    sort_inventory();
    for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
      if (current[h].item != 0)
        put_away(h);
  }
  holstering = has_actions();
}

void commando_ai_goal::sort_inventory()
{
  entity* me = get_my_entity();
  // The lists are built once and kept until inventory_sorted is cleared. All that follows this
  // block runs on every call and rebuilds current from the drawn items, losing the chosen weapons
  // and stored aimers.
  if (!inventory_sorted)
  {
    for (auto& hand : inventory)
      for (auto& list : hand)
        list.clear();
    for (unsigned i = 0; item* it = me->get_item(i); ++i)
    {
      if (!it->is_a_handheld_item())
        continue;
      auto* held = static_cast<handheld_item*>(it);
      // Only guns, thrown items and melee weapons are weapons to choose from.
      if (!held->is_a_gun() && !held->is_a_thrown_item() && !held->is_a_melee_item())
        continue;
      commando_weapon w;
      w.item = script_handles::of(held);
      w.hand = hand_of(*held);
      w.kind = kind_of(*held);
      inventory[w.hand][w.kind].push_back(w);
    }
    inventory_sorted = true;
  }
  weapon_count = 0;
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    chosen[h] = commando_weapon();
    current[h] = commando_weapon();
  }
  for (auto& hand : inventory)
    for (auto& list : hand)
      for (const commando_weapon& w : list)
      {
        ++weapon_count;
        handheld_item* i = w.get_item();
        if (!i || !i->is_drawn())
          continue;
        // The first drawn item found keeps the hand; any further one drawn for the same hand is
        // holstered.
        if (current[w.hand].item == 0)
          current[w.hand] = w;
        else
          i->holster(true);
      }
}

// Picks one weapon of a kind at random, weighted by usefulness, into chosen. A negative dist
// ignores range and rates every usable weapon 1. When it returns false the earlier choice stands.
bool commando_ai_goal::select_weapon(eHand hand, float dist, eWeapon kind)
{
  const int other = hand == RIGHT ? LEFT : RIGHT;
  const bool busy = current[other].item != 0 || chosen[other].item != 0;
  // A second weapon is allowed only beside dual-class ones, and the new weapon must be dual-class
  // as well, which eligible checks.
  const bool tolerates = (current[other].item == 0 || current[other].is(handheld_item::AI_DUAL)) &&
                         (chosen[other].item == 0 || chosen[other].is(handheld_item::AI_DUAL));
  if (busy && !tolerates)
    return false;
  std::vector<commando_weapon>& list = inventory[hand][kind];
  for (commando_weapon& w : list)
  {
    const handheld_item* i = w.get_item();
    if (!i || (dist >= 0.0f && !in_range(*i, dist)))
      w.usefulness = -1.0f;
    else if (i->is_a_thrown_item() && i->get_count() == 0)
      w.usefulness = -1.0f;
    else if (i->is_a_gun() && static_cast<const gun*>(i)->is_clip_empty() && num_clips == 0)
      w.usefulness = -1.0f;
    else if (dist < 0.0f)
      w.usefulness = 1.0f;
    else
      w.usefulness = range_usefulness(dist, i->min_range, i->max_range, i->ai_flags);
  }
  std::stable_sort(list.begin(), list.end(), [](const commando_weapon& a, const commando_weapon& b) {
    return compare_usefullness(&a, &b) < 0;
  });
  const auto eligible = [&](const commando_weapon& w) {
    return w.usefulness > 0.0f && (!busy || w.is(handheld_item::AI_DUAL));
  };
  float total = 0.0f;
  for (const commando_weapon& w : list)
    total += eligible(w) ? w.usefulness : 0.0f;
  if (total <= 0.0f)
    return false;
  // With usefulness 3 and 1 the total is 4: a draw of 0.5 gives 2 and takes the first, 0.8 gives
  // 3.2 and takes the second.
  const float r = total * enemy_random::unit();
  float sum = 0.0f;
  const commando_weapon* last = nullptr;
  for (const commando_weapon& w : list)
  {
    if (!eligible(w))
      continue;
    sum += w.usefulness;
    last = &w;
    if (r <= sum)
      break;
  }
  // A total above 0 means at least one weapon was eligible, so last is set. It also covers a sum
  // that rounding leaves just under r.
  chosen[hand] = *last;
  return true;
}

void commando_ai_goal::settle_reload()
{
  // The clip is paid for when the actions are over and the gun has rounds, not when the reload
  // starts. A negative num_clips is never reduced yet passes the "not 0" tests, so it acts as an
  // endless supply.
  if (reloading_gun == 0 || has_actions())
    return;
  const gun* g = script_handles::find_as<gun>(reloading_gun);
  if (!g || !g->is_clip_empty())
  {
    if (g && num_clips > 0)
      --num_clips;
    reloading_gun = 0;
  }
}

void commando_ai_goal::update_inventory(float, float, float dist)
{
  // Each step may add an action, and the next one starts only if none was added, so a frame begins
  // at most one draw, holster or reload. A swap therefore takes several frames: put away first,
  // draw once that action has ended.
  settle_reload();
  if (!has_actions() && weapon_count > 0)
    choose_weapons(dist);
  update_melee_mode();
  if (!has_actions())
    draw_chosen();
  if (!has_actions())
    keep_or_put_away(dist);
  if (!has_actions() && combat_mode == HIDING)
    top_up_while_hiding();
}

void commando_ai_goal::choose_weapons(float dist)
{
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    // The hold time protects only a filled hand; an empty one chooses again whenever no action is
    // running.
    if (current[h].item != 0 && hold_timer[h] > 0.0f)
      continue;
    // Indexed by eWeapon, so the order must follow that enum. With gun 2, melee 1, grenade 1 and
    // rocket 0, a grenade has 1 chance in 4; flushing makes that gun 2 against grenade 2, or 1 in
    // 2.
    float weight[4] = {gun_pref, melee_pref, grenade_pref, rocket_pref};
    if (combat_mode == FLUSHING)
    {
      weight[GRENADE] *= 2.0f;
      weight[MELEE] = 0.0f;
    }
    float total = 0.0f;
    for (int k = GUN; k <= ROCKET; ++k)
    {
      if (inventory[h][k].empty())
        weight[k] = 0.0f;
      total += weight[k];
    }
    if (total <= 0.0f)
      continue;
    const float r = total * enemy_random::unit();
    float sum = 0.0f;
    for (int k = GUN; k <= ROCKET; ++k)
    {
      if (weight[k] <= 0.0f)
        continue;
      sum += weight[k];
      if (r <= sum)
      {
        // If no weapon of the drawn kind suits, no other kind is tried this time.
        select_weapon(static_cast<eHand>(h), dist, static_cast<eWeapon>(k));
        break;
      }
    }
    if (chosen[h].item != 0)
      hold_timer[h] = enemy_random::spread(weapon_hold_time, weapon_hold_time_var);
  }
}

void commando_ai_goal::update_melee_mode()
{
  const entity* target = owner->get_current_threat().get_entity();
  const float height = target ? std::fabs(target->get_abs_position().y - get_my_entity()->get_abs_position().y) : 0.0f;
  // Stays true when both hands are empty and nothing is chosen, so a fighter whose weapons are all
  // unsuitable goes over to fists as well.
  bool only_melee = true;
  for (int h = RIGHT; h <= LEFT; ++h)
    for (const commando_weapon* w : {&current[h], &chosen[h]})
      if (w->item != 0 && w->kind != MELEE)
        only_melee = false;
  if (combat_mode == MELEE_MODE)
  {
    if (!only_melee || height > melee_height)
      combat_mode = FIGHTING;
  }
  else if (height <= melee_height && (weapon_count == 0 || only_melee))
    combat_mode = MELEE_MODE;
}

void commando_ai_goal::draw_chosen()
{
  for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
  {
    if (chosen[h].item == 0 || current[h].item != 0)
      continue;
    // The slot is filled before the draw is finished. If the action ends with the item still not
    // drawn, keep_or_put_away empties the slot and the draw can be tried again.
    current[h] = chosen[h];
    draw_item_ai_action* d = draw_item_ai_action::acquire(this);
    d->weapon = current[h].get_item();
    add_action(d);
  }
}

void commando_ai_goal::stop_aiming(int hand, uint32_t flag_keepers)
{
  // Pausing keeps the aimer pointer so that aim_hand can switch it back on; stopping drops it, and
  // aiming must be set up afresh.
  pause_aimer(hand, flag_keepers);
  current[hand].aimer = nullptr;
}

void commando_ai_goal::pause_aimer(int hand, uint32_t flag_keepers)
{
  if (!current[hand].aimer)
    return;
  if (!current[hand].is(flag_keepers))
    owner->set_flag(aiming_flag, false);
  current[hand].aimer->set_active(false);
}

void commando_ai_goal::stop_hand(int hand)
{
  // The weapon stays in the hand. Only the pose, aimer, burst and targeting end, and aim_hand can
  // start them again.
  get_my_entity()->kill_anim(aim_slot(hand));
  stop_aiming(hand);
  cut_burst(hand);
  aiming[hand] = aim_paused[hand] = false;
  if (gun* g = current_gun(hand))
    g->deactivate_targeting();
}

void commando_ai_goal::put_away(int hand, uint32_t flag_keepers)
{
  holster_item_ai_action* a = holster_item_ai_action::acquire(this);
  // The action, the aimer and the gun are all reached through current, so the slot is cleared
  // last.
  a->weapon = current[hand].get_item();
  add_action(a);
  stop_aiming(hand, flag_keepers);
  get_my_entity()->kill_anim(aim_slot(hand));
  if (gun* g = current_gun(hand))
    g->deactivate_targeting();
  if (chosen[hand].same_item(current[hand]))
    chosen[hand] = commando_weapon();
  current[hand] = commando_weapon();
  aiming[hand] = aim_paused[hand] = false;
}

void commando_ai_goal::start_reload(int hand, uint32_t flag_keepers)
{
  // The hand must hold a gun; both callers have checked that.
  reload_gun_ai_action* r = reload_gun_ai_action::acquire(this);
  r->weapon = current_gun(hand);
  add_action(r);
  reloading_gun = script_handles::of(r->weapon);
  if (aiming[hand])
    aim_paused[hand] = true;
  pause_aimer(hand, flag_keepers);
}

void commando_ai_goal::keep_or_put_away(float dist)
{
  for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
  {
    handheld_item* i = current[h].get_item();
    if (current[h].item == 0)
      continue;
    // An item that is gone or no longer drawn needs no holster action, only an empty slot.
    if (!i || !i->is_drawn())
    {
      current[h] = commando_weapon();
      continue;
    }
    // Having no choice counts as agreeing with the weapon in hand.
    const bool same_choice = chosen[h].item == 0 || chosen[h].same_item(current[h]);
    const bool ranged = in_range(*i, dist);
    if (gun* g = current_gun(h))
    {
      // A loaded gun is kept only in range: one good for 5 to 20 is put away at 25. An empty one
      // is reloaded if it is in range, still wanted and clips remain.
      if (!g->is_clip_empty() && ranged && same_choice)
        continue;
      if (same_choice && num_clips != 0 && ranged)
        start_reload(h);
      else
        put_away(h);
    }
    else if (!(ranged && same_choice))
      put_away(h);
  }
}

void commando_ai_goal::top_up_while_hiding()
{
  for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
  {
    if (current[h].item == 0)
      continue;
    gun* g = current_gun(h);
    if (chosen[h].item != 0 && !chosen[h].same_item(current[h]))
    {
      put_away(h);
      continue;
    }
    if (!g)
      continue;
    // The cast avoids integer division: 6 rounds of 30 must give 0.2, not 0, to compare with
    // low_ammo_percent, which is a fraction. A gun with no clip size counts as full.
    const float fill = g->ammo_per_clip > 0 ? static_cast<float>(g->ammo_in_clip) / g->ammo_per_clip : 1.0f;
    if (num_clips != 0 && fill < low_ammo_percent)
      start_reload(h);
    else if (g->safety_on)
    {
      cock_gun_ai_action* c = cock_gun_ai_action::acquire(this);
      c->weapon = g;
      add_action(c);
      if (aiming[h])
        aim_paused[h] = true;
      pause_aimer(h);
    }
  }
}

void commando_ai_goal::aim_arms(float, float angle, float dist)
{
  entity* me = get_my_entity();
  // A target beyond 90 degrees to either side, or a running weapon animation, takes the arms off
  // aiming altogether: bursts are cut and the aimers dropped until a later frame sets them up
  // again.
  if (std::fabs(angle) >= half_pi || !me->anim_finished(weapon_anim_slot))
  {
    for (int h = RIGHT; h <= LEFT; ++h)
      stop_hand(h);
    return;
  }
  for (int h = RIGHT; h <= LEFT; ++h)
    aim_hand(h, dist);
}

void commando_ai_goal::aim_hand(int h, float dist)
{
  entity* me = get_my_entity();
  handheld_item* i = current[h].get_item();
  // The class that forbids aiming wins over the one that forces it.
  const bool aims = i && (i->is_a_gun() || current[h].is(handheld_item::AI_FORCE_AIM)) &&
                    !current[h].is(handheld_item::AI_FORCE_NO_AIM) && in_range(*i, dist);
  if (!aims)
  {
    if (aiming[h])
      stop_hand(h);
    return;
  }
  const int slot = aim_slot(h);
  const bool one_hand = current[h].is(one_handed_classes);
  if (i->is_drawn() && me->anim_finished(slot))
    play_aim_animation(current[h], slot);
  // Aiming begins only once the pose is playing in the hand's slot, so a weapon with no pose
  // animation never counts as aiming. One-handed weapons take an arm aimer; others take the chest
  // aimer and set the owner's flag.
  if (!aiming[h] && i->is_drawn() && me->anim_finished(weapon_anim_slot) && !me->anim_finished(slot))
  {
    if (ai_auto_aim* a = owner->get_aimer(one_hand ? (h == RIGHT ? r_arm_aimer : l_arm_aimer) : chest_aimer))
    {
      if (!one_hand)
        owner->set_flag(aiming_flag, true);
      a->set_active(true);
      a->set_aim_nodes(i->get_visual_item(), nullptr);
      a->set_rot_speed_mod(aim_speed);
      current[h].aimer = a;
    }
    // Set even when the owner has no such aimer, so gun targeting still starts.
    aiming[h] = true;
    aim_paused[h] = false;
  }
  if (aim_paused[h] && me->anim_finished(weapon_anim_slot))
  {
    if (current[h].aimer)
    {
      if (!one_hand)
        owner->set_flag(aiming_flag, true);
      current[h].aimer->set_active(true);
    }
    aim_paused[h] = false;
  }
  if (aiming[h] && !aim_paused[h] && current[h].aimer && current[h].aimer->is_active())
  {
    entity* target = owner->get_current_threat().get_entity();
    vector3d point = target && target->ai_ifc() ? calculate_chest_pos(target, true) : owner->get_last_threat_pos();
    // The error shrinks in proportion below 10: at 4 it is 0.4 of its size, and at 10 the two
    // forms meet at the full error.
    point += dist > 10.0f ? aim_error : aim_error * (0.1f * dist);
    // Moves each hand's point 0.05 to opposite sides, so two weapons do not converge on one spot.
    point += me->get_abs_po().get_x_facing() * (h == RIGHT ? 0.05f : -0.05f);
    current[h].aimer->set_target(point);
  }
  if (gun* g = current_gun(h); g && aiming[h] && !g->is_targeting())
    g->activate_targeting();
}

bool commando_ai_goal::play_aim_animation(commando_weapon& w, int slot)
{
  entity* me = get_my_entity();
  const handheld_item* i = w.get_item();
  if (!me->animation_ifc() || !i)
    return false;
  return play_first_found(*me, hand_anim_names(stringx("AIM_"), stringx("AIM_GUN"), i), slot, aim_play_flags);
}

void commando_ai_goal::watch_line_of_fire(float dt)
{
  count_down(friendly_fire_timer, dt);
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    if (fire_action[h] != 0 && !running_action(fire_action[h]))
      fire_action[h] = 0;
    // Both hands are tested on the same expiry, which is why the timer is reset only after the
    // loop.
    if (friendly_fire_timer <= 0.0f && fire_action[h] != 0 && current_gun(h) && !check_friendly_fire(current[h]))
      cut_burst(h);
  }
  if (friendly_fire_timer <= 0.0f)
    friendly_fire_timer = line_check_period;
}

void commando_ai_goal::raise_armed_block()
{
  block_requested = false;
  if (block_action != 0 && running_action(block_action))
    return;
  raise_block();
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    aim_paused[h] = true;
    pause_aimer(h);
  }
}

void commando_ai_goal::use_weapons(float dt, float angle, float dist)
{
  watch_line_of_fire(dt);
  if (block_requested)
    raise_armed_block();
  entity* target = owner->get_current_threat().get_entity();
  // The block request is handled before this, so a fighter can raise a block even with the target
  // behind.
  if (std::fabs(angle) >= half_pi || !target)
    return;
  if (combat_mode == MELEE_MODE)
  {
    if (has_actions())
      return;
    bool swung = false;
    for (int h = RIGHT; h <= LEFT && !swung; ++h)
    {
      handheld_item* i = current[h].get_item();
      if (arm_reload_timer[h] <= 0.0f && i && current[h].kind == MELEE)
      {
        do_attack(target, dt, angle, dist, static_cast<melee_item*>(i));
        arm_reload_timer[h] = draw_arm_reload(h);
        swung = true;
      }
    }
    // Fists are used only when both hands are empty, not while a held melee weapon waits for its
    // delay.
    if (!swung && attack_timer <= 0.0f && !holding_weapon())
      do_attack(target, dt, angle, dist, nullptr);
    return;
  }
  if (block_action != 0 && running_action(block_action))
    return;
  entity* me = get_my_entity();
  // Probes for an obstacle just ahead and holds the attack if there is one. It is skipped when the
  // target is nearer than the ray's length, since the ray could then reach past it.
  if (dist >= clear_ahead)
  {
    const vector3d from = me->get_abs_position();
    vector3d hit;
    vector3d normal;
    if (find_intersection(from, from + me->get_abs_po().get_facing() * clear_ahead, me->get_primary_region(), 5, &hit,
                          &normal, nullptr, nullptr))
      return;
  }
  const bool two_handed_gun = (current_gun(RIGHT) && !current[RIGHT].is(one_handed_classes)) ||
                              (current_gun(LEFT) && !current[LEFT].is(one_handed_classes));
  // With close_melee_only the guns stay silent at this range even while the punch is not ready,
  // which is why readiness is tested again inside. Without it, the fighter shoots between punches.
  // A two-handed gun always goes on to fire_loop.
  if (dist <= melee_close && !two_handed_gun && (close_melee_only || (!has_actions() && attack_timer <= 0.0f)))
  {
    if (!has_actions() && attack_timer <= 0.0f)
      do_attack(target, dt, angle, dist, nullptr);
  }
  else
    fire_loop(dist);
  block_requested = false;
}

void commando_ai_goal::fire_loop(float dist)
{
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    const handheld_item* i = current[h].get_item();
    if (arm_reload_timer[h] > 0.0f || !i || !i->is_drawn())
      continue;
    // A gun waits for its aimer to be active and, from 3 away, to be turned closely enough to the
    // target; nearer than that the direction is not tested. A gun without an aimer skips both
    // tests.
    if (const ai_auto_aim* a = current[h].aimer; a && current_gun(h))
      if (!a->is_active() || (dist >= clear_ahead && a->get_aim_dot() < 0.75f))
        continue;
    if (!check_friendly_fire(current[h]))
      continue;
    fire_weapon(static_cast<eHand>(h), true, owner->get_last_threat_pos());
    arm_reload_timer[h] = draw_arm_reload(h);
  }
}

bool commando_ai_goal::check_friendly_fire(const commando_weapon& w)
{
  // True means the hand may fire. Weapons other than guns are not checked.
  handheld_item* i = w.get_item();
  if (friendly_fire || !i || !i->is_a_gun())
    return true;
  auto* g = static_cast<gun*>(i);
  g->calculate_target(0.0f, true, vector3d{0.0f, 0.0f, 0.0f});
  const entity* hit = g->get_target_entity();
  const ai_interface* other = hit ? hit->ai_ifc() : nullptr;
  if (!other)
    return true;
  // Team number 0 is no team, so two fighters with 0 are not teammates by this test.
  const bool same_team = (owner->team & 0xFFu) != 0 && (owner->team & 0xFFu) == (other->team & 0xFFu);
  // A declared enemy may be shot even if the two share a side, but being on the same team comes
  // first.
  if (!same_team && (other->team & ~0xFFu & owner->enemy_mask) != 0)
    return true;
  return !(same_team || shares_side(owner->team, other->team));
}

void commando_ai_goal::fire_weapon(eHand hand, bool at_target, const vector3d& point)
{
  handheld_item* i = current[hand].get_item();
  if (!i)
    return;
  entity* me = get_my_entity();
  switch (current[hand].kind)
  {
  case GUN: {
    const commando_weapon& w = current[hand];
    const bool automatic = w.is(handheld_item::AI_AUTOMATIC);
    int base = 1;
    int var = 0;
    // A gun of none of these classes fires a single shot.
    if (w.is(handheld_item::AI_PISTOL))
    {
      base = automatic ? auto_pistol_rounds : pistol_rounds;
      var = automatic ? auto_pistol_rounds_var : pistol_rounds_var;
    }
    else if (w.is(handheld_item::AI_RIFLE))
    {
      base = automatic ? auto_rifle_rounds : rifle_rounds;
      var = automatic ? auto_rifle_rounds_var : rifle_rounds_var;
    }
    else if (w.is(handheld_item::AI_SHOTGUN))
    {
      base = automatic ? auto_shotgun_rounds : shotgun_rounds;
      var = automatic ? auto_shotgun_rounds_var : shotgun_rounds_var;
    }
    fire_gun_ai_action* f = fire_gun_ai_action::acquire(this);
    f->weapon = static_cast<gun*>(i);
    f->fire_time = 0.0f;
    f->cocking = false;
    f->aimer = w.aimer;
    // The variation is itself never reached: base 3 with variation 2 gives 3 or 4 shots.
    f->shot_count = base + (var > 0 ? enemy_random::draw() % var : 0);
    fire_action[hand] = add_action(f);
    break;
  }
  case GRENADE: {
    auto* t = static_cast<thrown_item*>(i);
    throw_grenade_ai_action* a = throw_grenade_ai_action::acquire(this);
    if (at_target)
      a->setup(t, point);
    else
      a->setup(t);
    add_action(a);
    // With the last grenade the choice goes too, since nothing is left to draw. Otherwise the
    // choice stays while the hand is emptied, so draw_chosen can fetch the next one.
    if (chosen[hand].same_item(current[hand]) && t->get_count() == 1)
      chosen[hand] = commando_weapon();
    current[hand] = commando_weapon();
    break;
  }
  case ROCKET: {
    auto* t = static_cast<thrown_item*>(i);
    fire_rocket_ai_action* a = fire_rocket_ai_action::acquire(this);
    entity* target = owner->get_current_threat().get_entity();
    // A rocket follows the target entity only while it is in sight; otherwise it is sent to the
    // given point, or to one 1000 straight ahead when not aimed at the target.
    if (!at_target)
      a->setup(t, me->get_abs_position() + me->get_abs_po().get_facing() * 1000.0f, false);
    else if (target && owner->get_flag(ai_interface::flag_threat_in_sight))
      a->setup(t, target, false);
    else
      a->setup(t, point, false);
    add_action(a);
    break;
  }
  case MELEE: {
    owner->set_attack_target(owner->get_current_threat().get_entity());
    use_melee_ai_action* a = use_melee_ai_action::acquire(this);
    a->setup(static_cast<melee_item*>(i), weapon_anim_slot, DAMAGE_MELEE);
    a->time_scale = melee_attack_speed;
    add_action(a);
    break;
  }
  }
}

void commando_ai_goal::going_into_service()
{
  slugger2_ai_goal::going_into_service();
  owner->flags &= ~(ai_interface::flag_prone_front | ai_interface::flag_prone_back | ai_interface::flag_knocked_down);
  // Guarantees a short pause before the first blow without cutting a longer wait.
  attack_timer = std::max(attack_timer, 0.2f);
  if (owner->get_current_threat().get_entity() && hunter)
    owner->set_flag(ai_interface::flag_threat_locked, true);
  reloading_gun = 0;
  hiding_timer = 0.0f;
  combat_mode = FIGHTING;
  regaining_sight = false;
  sort_inventory();
}

void commando_ai_goal::going_out_of_service()
{
  // Read before holstering is cleared: an interrupted holster resumes after 0.1 seconds, while a
  // finished fight keeps the weapons out for 5.
  holster_delay = holstering ? 0.1f : 5.0f;
  holstering = false;
  entity* me = get_my_entity();
  for (int slot : {0, 4, 5})
    me->kill_anim(slot);
  // Goes through the aimers by name, not through the hands, so one that no hand points to any more
  // is reset as well. This undoes the speed and nodes set by aim_hand.
  for (const pstring* name : {&r_arm_aimer, &l_arm_aimer, &chest_aimer})
    if (ai_auto_aim* a = owner->get_aimer(*name))
    {
      a->set_active(false);
      a->set_rot_speed_mod(1.0f);
      a->restore_aim_nodes();
    }
  for (int h = RIGHT; h <= LEFT; ++h)
  {
    aiming[h] = aim_paused[h] = false;
    if (gun* g = current_gun(h); g && g->is_targeting())
      g->deactivate_targeting();
  }
  reloading_gun = 0;
  hiding_timer = 0.0f;
  owner->set_flag(aiming_flag, false);
  combat_mode = FIGHTING;
  regaining_sight = false;
  slugger2_ai_goal::going_out_of_service();
}
