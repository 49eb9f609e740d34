/*
 * Runs grimbo's fight from cover as a machine of modes: frame_advance picks and ends them, and
 * use_weapons acts on the current one. Two countdowns pace it, attack_timer for the burst and
 * hide_timer for the stay in cover. The damage callback adds to damage_taken, which can end a
 * burst early and also lifts the goal's priority. Hiding is done by changing the inherited
 * boldness and hiding_time, so the values saved by prep_for_hide have to be put back when the hide
 * ends.
 */
#include "enemies/grimbo/grimbo_hide_ai_goal.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/grenade.h"

namespace
{
using H = grimbo_hide_ai_goal;

// Also serves as a mark: apply_melee_damage compares priority with this exact value to tell that a
// hide is already forced.
constexpr float hide_forced_priority = 1002.0f;
constexpr float hide_dodge_length = 3.0f;
constexpr int hide_dodge_query_flags = 0x2003;
constexpr float hide_grenade_margin = 20.0f;
constexpr int hide_roll_slot = 9;
constexpr int hide_punch_slot = 7;
constexpr uint32_t hide_cover_reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;

// Three of the script names that set a value differ from those that read it.
const H::hide_key hide_key_rows[] = {
    {"melee_threshhold", "MELEE_THRESHHOLD", "MELEE_THRESHHOLD", &H::melee_threshhold},
    {"evasion_chance", "EVASION_CHANCE", "EVASION_CHANCE", &H::evasion_chance},
    {"comfort_threshhold", "COMFORT_THRESHHOLD", "TUNABLE_COMFORT_THRESHHOLD", &H::comfort_threshhold},
    {"explosive_dodge_chance", "EXPLOSIVE_DODGE_CHANCE", "TUNABLE_EXPLOSIVE_DODGE_CHANCE",
     &H::explosive_dodge_chance},
    {"combo_chance", "COMBO_CHANCE", "TUNABLE_COMBO_CHANCE", &H::combo_chance},
    {"short_range", "SHORT_RANGE", "SHORT_RANGE", &H::short_range},
    {"mediun_range", "MEDIUM_RANGE", "MEDIUM_RANGE", &H::medium_range},
    {"long_range", "LONG_RANGE", "LONG_RANGE", &H::long_range},
    {"hide_time", "HIDE_TIME", "HIDE_TIME", &H::hide_time},
    {"hide_time_var", "HIDE_TIME_VAR", "HIDE_TIME_VAR", &H::hide_time_var},
    {"attack_time", "ATTACK_TIME", "ATTACK_TIME", &H::attack_time},
    {"hide_attack_var", "ATTACK_TIME_VAR", "ATTACK_TIME_VAR", &H::attack_time_var},
};

class_wide_value<bool> hide_melee_attack(false);
} // namespace

std::span<const grimbo_hide_ai_goal::hide_key> grimbo_hide_ai_goal::hide_keys() { return hide_key_rows; }

bool& grimbo_hide_ai_goal::melee_attack() { return hide_melee_attack.get(); }

grimbo_hide_ai_goal::grimbo_hide_ai_goal(ai_interface* owner_in) : commando_ai_goal(owner_in), threat(get_my_entity())
{
  type_name = pstring("GRIMBO_HIDE");
  gun_pref = 0.0f;
  melee_pref = 0.0f;
  grenade_pref = 1.0f;
  rocket_pref = 0.0f;
  saved_boldness = boldness;
  saved_hiding_time = hiding_time;
  trails.make(get_my_entity(), "grimbo_hide");
  // The goal travels as the callback's user pointer and is cast back there, so the link must not
  // outlive the goal.
  damage_link.add(get_my_entity(), grimbo_hide_damage_callback, this);
}

grimbo_hide_ai_goal::~grimbo_hide_ai_goal() = default;

ai_goal* grimbo_hide_ai_goal::make_copy(ai_interface* owner_in) const
{
  auto* copy = new grimbo_hide_ai_goal(owner_in);
  copy->commando_ai_goal::copy_data(*this);
  return copy;
}

void grimbo_hide_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // The table is tried before the base class, so a keyword listed in it takes precedence over the
  // same word there.
  for (const hide_key& k : hide_key_rows)
    if (keyword == k.keyword)
    {
      serial_in(f, &(this->*k.field));
      return;
    }
  commando_ai_goal::handle_chunk(f, keyword);
}

bool grimbo_hide_ai_goal::set_num(const pstring& name, float value)
{
  // Handled apart from the table, whose rows point at float fields; a value other than 0 counts as
  // true.
  static const pstring force_name("FORCE_IN_SERVICE");
  if (name == force_name)
  {
    force_in_service = value != 0.0f;
    return true;
  }
  for (const hide_key& k : hide_key_rows)
    if (name == pstring(k.set_name))
    {
      this->*k.field = value;
      return true;
    }
  return commando_ai_goal::set_num(name, value);
}

bool grimbo_hide_ai_goal::get_num(const pstring& name, float& value) const
{
  static const pstring force_name("FORCE_IN_SERVICE");
  if (name == force_name)
  {
    value = force_in_service ? 1.0f : 0.0f;
    return true;
  }
  // Matches get_name where set_num matches set_name: a script sets TUNABLE_COMBO_CHANCE but reads
  // the same field as COMBO_CHANCE.
  for (const hide_key& k : hide_key_rows)
    if (name == pstring(k.get_name))
    {
      value = this->*k.field;
      return true;
    }
  return commando_ai_goal::get_num(name, value);
}

combo_move_ai_action* grimbo_hide_ai_goal::live_combo() const
{
  // Looked up by id on each call, since the action may have ended after the id was stored.
  return combo_action == 0 ? nullptr : dynamic_cast<combo_move_ai_action*>(find_action(combo_action));
}

void grimbo_hide_ai_goal::critical_processing(float dt) { commando_ai_goal::critical_processing(dt); }

float grimbo_hide_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const bool has_target = owner->get_current_threat().get_entity() != nullptr;
  // Damage counts only for a living grimbo with a threat, while the script's force flag needs
  // neither. With the default threshold of 90, hits of 50 and 40 are enough, as reaching it
  // exactly counts.
  if ((has_target && get_my_entity()->is_alive() && damage_taken >= melee_threshhold) || force_in_service)
    priority = hide_forced_priority;
  else
    priority = has_target ? 1.0f : 0.0f;
  return priority;
}

void grimbo_hide_ai_goal::going_into_service()
{
  attack_mode = HIDE_NONE;
  listening = true;
  commando_ai_goal::going_into_service();
}

void grimbo_hide_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  // Trails are otherwise refreshed from frame_advance, so they are put out here and not left lit.
  trails.disable();
  commando_ai_goal::going_out_of_service();
}

void grimbo_hide_ai_goal::point_at_threat()
{
  threat.target = owner->get_current_threat().get_entity();
  threat.valid = 0;
}

void grimbo_hide_ai_goal::draw_attack_timer() { attack_timer = enemy_random::spread(attack_time, attack_time_var); }

// A boldness of 0 doubles as the mark of a hide in progress, so a second call redraws the time
// without overwriting the saved values with those of the hide. hiding_time and hide_timer get the
// same draw, which starts the inherited behaviour and this goal's countdown equal.
void grimbo_hide_ai_goal::prep_for_hide()
{
  // A hide begun while grimbo already hides keeps the values saved before it.
  if (boldness != 0.0f)
  {
    saved_boldness = boldness;
    saved_hiding_time = hiding_time;
  }
  boldness = 0.0f;
  boldness_timer = 0.0f;
  hiding_time = hide_timer = enemy_random::spread(hide_time, hide_time_var);
}

bool grimbo_hide_ai_goal::target_seen() { return threat.target && owner->get_eyes().check_ent(threat.target, 0.0f); }

float grimbo_hide_ai_goal::frame_advance(float dt)
{
  point_at_threat();
  const bool idle = !has_actions();
  if (melee_attack() && idle)
    melee_attack() = false;
  count_down(hide_timer, dt);
  count_down(attack_timer, dt);
  if (attack_mode == HIDE_HIDING && owner->reached_dest())
    owner->set_flag(hide_cover_reactions, true);
  // With his actions done outside a hide he drops back to HIDE_NONE, so that choose_mode can judge
  // the distance afresh below. This is also where dodging is allowed again after evade has
  // switched it off.
  if (idle && attack_mode != HIDE_HIDING)
  {
    listening = true;
    if (attack_mode == HIDE_CLOSE_RANGE)
      combo_action = 0;
    trails.disable();
    attack_mode = HIDE_NONE;
  }
  // A new burst time has to be drawn before the test further down, or the spent attack_timer would
  // send him straight back into hiding.
  if (attack_mode == HIDE_HIDING && hide_timer <= 0.0f)
  {
    boldness = saved_boldness;
    hiding_time = saved_hiding_time;
    attack_mode = HIDE_NONE;
    draw_attack_timer();
  }
  check_grenade_evasion(dt);
  update_combo_trails(dt);
  // The mode changes at once, but the hide is prepared only after running actions have finished.
  // Once attack_timer is spent, this branch is taken on later steps of the hide too; the
  // hide_timer test keeps them from drawing a new hide.
  if (damage_taken >= melee_threshhold || attack_timer <= 0.0f)
  {
    attack_mode = HIDE_HIDING;
    trails.disable();
    if (!has_actions() && hide_timer <= 0.0f)
    {
      damage_taken = 0.0f;
      prep_for_hide();
    }
  }
  else if (attack_mode == HIDE_NONE)
    choose_mode();
  const float result = commando_ai_goal::frame_advance(dt);
  // Comes after the base class's step, so movement begun there is stopped while a blow is under
  // way.
  if (melee_attack() && has_actions())
  {
    owner->stop_movement(true);
    if (threat.target)
      owner->face_point(threat.target->get_abs_position(), 3.0f);
  }
  return result;
}

void grimbo_hide_ai_goal::choose_mode()
{
  if (!target_seen())
  {
    attack_mode = HIDE_RANGED;
    prep_for_hide();
    return;
  }
  // The limit itself counts as close: with the default of 2, a distance of 2.0 leads to blows and
  // 2.1 to the ranged mode.
  attack_mode = threat.distance_to_target(false) > short_range ? HIDE_RANGED : HIDE_CLOSE_RANGE;
}

void grimbo_hide_ai_goal::use_weapons(float dt, float angle, float dist)
{
  switch (attack_mode)
  {
  case HIDE_CLOSE_RANGE:
    if (threat.target && !has_actions())
      grimbo_hide_close_range();
    break;
  case HIDE_HIDING:
    if (owner->reached_dest() && !has_actions() && target_seen())
      end_hide_early();
    keep_weapons_unready();
    break;
  default:
    if (target_seen())
      commando_ai_goal::use_weapons(dt, angle, dist);
    break;
  }
}

// Found at his cover with the target in view: the next frame ends the hide.
void grimbo_hide_ai_goal::end_hide_early()
{
  // The zero makes frame_advance leave the hiding mode, and hiding_time is restored there, not
  // here.
  hide_timer = 0.0f;
  combat_mode = FIGHTING;
  boldness = saved_boldness;
  draw_attack_timer();
}

// Each weapon needs a full pause after the hide.
void grimbo_hide_ai_goal::keep_weapons_unready()
{
  // The class name is needed: plain attack_timer is this goal's own burst countdown, which hides
  // the base member of the same name. The reloads are drawn anew on each step of the hide, so they
  // can't run out in cover.
  slugger2_ai_goal::attack_timer = enemy_random::spread(reload_time, reload_time_var);
  arm_reload_timer[RIGHT] = enemy_random::spread(r_arm_reload_time, r_arm_reload_time_var);
  arm_reload_timer[LEFT] = enemy_random::spread(l_arm_reload_time, l_arm_reload_time_var);
}

void grimbo_hide_ai_goal::grimbo_hide_close_range()
{
  entity* t = threat.target;
  if (!t)
    return;
  owner->set_attack_target(t);
  if (enemy_random::chance(combo_chance))
  {
    auto* combo = combo_move_ai_action::acquire(this);
    combo->setup(COMBO_PUNCH, nullptr, false, true);
    // The id lets live_combo find the combo for the trails. The plain punch below stores none and
    // lights no trail.
    combo_action = add_action(combo);
    combo->add_move(COMBO_KICK, false);
  }
  else
  {
    owner->face_point(t->get_abs_position(), 0.5f);
    auto* punch = attack_ai_action::acquire(this);
    punch->setup(stringx("PUNCH"), hide_punch_slot, stringx("ATTACK"), false, false, true, true, false, 1.0f);
    add_action(punch);
  }
  melee_attack() = true;
}

void grimbo_hide_ai_goal::update_combo_trails(float) { trails.update(live_combo()); }

void grimbo_hide_ai_goal::disable_combo_trails() { trails.disable(); }

// Being in service isn't required during a hit reaction, so he can dodge then too, as long as
// listening is set.
bool grimbo_hide_ai_goal::is_listening() const { return listening && (in_service || in_hit_reaction(*owner)); }

void grimbo_hide_ai_goal::apply_melee_damage(unsigned int amount)
{
  // Uses the priority from the last calculate_priority, so several hits before the next one can
  // add up beyond the threshold.
  if (priority != hide_forced_priority)
    damage_taken += static_cast<float>(amount);
}

bool grimbo_hide_ai_goal::side_clear(int side)
{
  const po& frame = get_my_entity()->get_abs_po();
  // Side 0 is tested along the x facing and side 1 against it: from the origin with facing (1, 0,
  // 0), the lines end at (3, 0, 0) and (-3, 0, 0).
  vector3d step = frame.get_x_facing() * hide_dodge_length;
  if (side == 1)
    step = -step;
  dodge_line.start = frame.get_position();
  dodge_line.end = dodge_line.start + step;
  return !dodge_line.check_collision(hide_dodge_query_flags, false);
}

// Unlike the melee goal's, a dodge may roll while a blow runs and has no blur to fall back on.
void grimbo_hide_ai_goal::evade()
{
  // A hit between frames may come after the target has left the world.
  point_at_threat();
  listening = false;
  int side = enemy_random::choice(2);
  if (side_clear(side))
  {
    grimbo_hide_roll(side);
    return;
  }
  // Reached when the first side is blocked. The other side is tried next, and a blow is the last
  // resort, struck only when no action is running.
  damage_taken = 0.0f;
  side = 1 - side;
  if (side_clear(side))
    grimbo_hide_roll(side);
  else if (!has_actions())
    grimbo_hide_close_range();
}

void grimbo_hide_ai_goal::grimbo_hide_roll(int side)
{
  auto* roll = anim_ai_action::acquire(this);
  roll->setup(stringx(side != 0 ? "ROLL_L" : "ROLL_R"), hide_roll_slot, stringx(), false, false, false, true, false,
              1.0f);
  roll->stay_in_world = true;
  add_action(roll);
}

// What grimbo should do about a near grenade is not settled: the draws keep the random
// sequence the reaction would see.
void grimbo_hide_ai_goal::check_grenade_evasion(float)
{
  scan_approaching_grenades(
      get_my_entity()->get_abs_position(), hide_grenade_margin, [this] { return is_listening(); },
      [this](grenade& g) {
        if (g.get_weapon())
          enemy_random::chance(explosive_dodge_chance);
      });
}

void grimbo_hide_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<grimbo_hide_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  if (!me || !me->has_damage_ifc())
    return;
  // This is the stored hit itself and not a copy, so a dodge cancels the damage by writing 0 into
  // it.
  damage_info& record = me->damage_ifc()->edit_last_hit();
  const damage_info hit = record;
  // The chance stands last, so no random number is used up unless a dodge is possible.
  if (goal->is_listening() && me->is_alive() && enemy_random::chance_at_most(goal->evasion_chance))
  {
    record.amount = 0;
    goal->evade();
    return;
  }
  // Negative amounts become 0 first; converted to unsigned, -5 would turn into a huge number and
  // force a hide at once.
  goal->apply_melee_damage(static_cast<unsigned int>(hit.amount > 0 ? hit.amount : 0));
}
