// The hero goal's combo attacks: the combos started on foot, and the combo action's calls
// back into the goal for a hit's damage multiplier, its coded steps and its hit effects.

#include "ai/ai_combo_data.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_voice_box.h"
#include "ai/combo_move_ai_action.h"
#include "core/random.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/manip_obj.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/manip_actions.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/thrown_item.h"
#include "geometry/collision_tests.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;

constexpr float combo_stick_push = 0.35f;
// Without a target a combo's impact web flies this far ahead.
constexpr float straight_web_reach = 1000.0f;

// Decides which moves may spend a web spike in calculate_combo_damage_mod. The cases are raw enum
// values, so renumbering eComboMoveType would silently change the answer.
bool is_punch(eComboMoveType type)
{
  switch (static_cast<int>(type))
  {
  case 0: case 5: case 6: case 7: case 12: case 14: return true;
  default: return false;
  }
}

// A vector no longer than about 0.00001 is returned unchanged, which avoids dividing by zero.
// Callers can therefore get a result that is not of unit length.
vector3d unit_when_long(const vector3d& v) { return v.length2() > 1e-10f ? v / v.length() : v; }

// The limb a move strikes with, by its flags; the hero itself when it names none.
entity* striking_limb(entity& hero, unsigned int flags)
{
  // The first matching flag wins, in the order right hand, left hand, right foot, left foot. The
  // result is never null: a hero without that member stands in for it himself.
  const char* member = (flags & combo_move::r_hand)   ? "BIP01 R HAND"
                       : (flags & combo_move::l_hand) ? "BIP01 L HAND"
                       : (flags & combo_move::r_foot) ? "BIP01 R FOOT"
                       : (flags & combo_move::l_foot) ? "BIP01 L FOOT"
                                                      : nullptr;
  if (member && hero.is_a_conglomerate())
    if (entity* limb = static_cast<conglomerate&>(hero).get_member(stringx(member)))
      return limb;
  return &hero;
}

// The limb's point as the hero is drawn: scaled about his origin in his own axes.
vector3d drawn_point(const entity& hero, const vector3d& p)
{
  // The point goes into the hero's frame, is scaled per axis and comes back to the world. With a
  // render scale of 1 on each axis it ends where it began.
  const po& frame = hero.get_abs_po();
  const vector3d s = hero.get_render_scale();
  const vector3d local = frame.inverse_xform(p);
  return frame.slow_xform(vector3d(local.x * s.x, local.y * s.y, local.z * s.z));
}

void post_attack_line(const entity* target)
{
  if (target)
    ai_event_line("_ACTION_ATTACK Target entity: %s", target->get_name().c_str());
  else
    ai_event_line("_ACTION_ATTACK Target entity: NULL");
}
} // namespace

// --- Starting combos --------------------------------------------------------------------------

void tarnokX_ai_goal::start_combo(eComboMoveType type, entity* target)
{
  // The combo's blows strike the brain's melee target, so the chosen target must become it.
  owner->set_attack_target(target);
  combo_move_ai_action* a = combo_move_ai_action::acquire(this);
  // The action is set up before add_action hands it to the goal. The target may be null, as it is
  // for the directional combos.
  a->setup(type, target, false, true);
  combo_action = a;
  add_action(a);
  set_combo_attack_target(target);
  post_attack_line(target);
}

// Starts an attack on a fresh press of punch or kick, and does nothing while combo_restart_delay
// is running. If both are pressed together, punch wins.
void tarnokX_ai_goal::combo_branch()
{
  const bool punch = buttons[tarnok_button::punch].pressed;
  const bool kick = buttons[tarnok_button::kick].pressed;
  if (!locomotion || !(punch || kick) || combo_restart_delay > 0.0f)
    return;
  const float lr = locomotion->stick_x_axis.state;
  const float ud = locomotion->stick_y_axis.state;
  if (std::fabs(ud) > combo_stick_push || std::fabs(lr) > combo_stick_push)
    directional_combo(punch, lr, ud);
  else
  {
    // Only the centred stick searches for a target; a pushed stick chooses the move by direction
    // instead. The search may find nothing, and the combo then starts with a null target.
    entity* target = calc_best_target(action_melee, false);
    owner->set_current_threat(target);
    start_combo(punch ? COMBO_PUNCH : COMBO_KICK, target);
  }
  // Refreshed after either path, so it tells whether the stick was pointing right when this attack
  // began.
  stick_right_latch = locomotion->get_stick_motion_dir(stick_dir_tolerance) == loco::LOCO_DIR_RIGHT;
}

void tarnokX_ai_goal::directional_combo(bool punch, float lr, float ud)
{
  if (lr < -combo_stick_push)
    start_combo(punch ? COMBO_PUNCH_L : COMBO_KICK_L, nullptr);
  else if (lr > combo_stick_push)
    start_combo(punch ? COMBO_PUNCH_R : COMBO_KICK_R, nullptr);
  else if (ud < -combo_stick_push)
  {
    // The locomotion performs the dragon attacks itself.
    locomotion->dragon_punch_request = punch;
    // Exactly one of the two requests is true afterwards, and no combo action is created.
    locomotion->dragon_kick_request = !punch;
  }
  else
    start_combo(punch ? COMBO_PUNCH_B : COMBO_KICK_B, nullptr);
}

// --- While an attack runs ------------------------------------------------------------------------

void tarnokX_ai_goal::chain_combo_input()
{
  // The cast gives null both when there is no combo action and when it is of another kind, so one
  // test covers both.
  auto* combo = dynamic_cast<combo_move_ai_action*>(get_combo_action());
  if (!combo || combo_restart_delay > 0.0f)
    return;
  // Paired by index with chain_kinds, and its order is the priority. At most one move is added per
  // call: punch and web pressed together add only COMBO_PUNCH.
  constexpr int chain_buttons[] = {tarnok_button::punch, tarnok_button::kick, tarnok_button::jump, tarnok_button::web};
  constexpr eComboMoveType chain_kinds[] = {COMBO_PUNCH, COMBO_KICK, COMBO_JUMP, COMBO_SPECIAL};
  for (int i = 0; i < 4; ++i)
    if (buttons[chain_buttons[i]].pressed)
    {
      combo->add_move(chain_kinds[i], false);
      return;
    }
}

// Holding kick 0.4 seconds or more after a throw picks up another light object and throws it at
// once. The next object is checked before the running throw is dumped, so a failed search leaves
// that throw alone.
void tarnokX_ai_goal::chain_fast_throw()
{
  auto* running = running_action(throw_action) ? dynamic_cast<manip_throw_ai_action*>(throw_action) : nullptr;
  if (!running || !running->is_thrown() || running->get_time_since_throw() < 0.4f ||
      !buttons[tarnok_button::kick].down)
    return;
  auto* next = dynamic_cast<manip_obj*>(calc_best_target(action_manip_pickup, false));
  if (!next || !next->is_light())
    return;
  entity* target = calc_best_target(action_throw, false);
  next->frame_advance(0.0f);
  dump_action(running);
  start_throw(target, next, true);
}

// The second test runs last and overrides the first: a wounded hero on the ground with a combo has
// the flag set and then cleared. If neither test applies, the flag keeps its value.
void tarnokX_ai_goal::update_attack_flag()
{
  if (!locomotion)
    return;
  const bool jumping = locomotion->mode == loco::LOCO_MODE_JUMPING;
  if (combo_action && !jumping)
    locomotion->attack_flag = true;
  if (!has_actions() || wound_reaction || (jumping && combo_action))
    locomotion->attack_flag = false;
}

// --- The combo action's calls -------------------------------------------------------------------

float tarnokX_ai_goal::calculate_combo_damage_mod(eComboMoveType type, combo_move*, entity*)
{
  // The bonuses multiply. A punch with a spike modifier of 1.5, strength at 2 and a combo modifier
  // of 1 gives 3.
  float m = 1.0f;
  if (is_punch(type) && web_spikes_left > 0)
  {
    // Asking for the multiplier spends a spike, so call this once per blow.
    --web_spikes_left;
    // The first state flag chooses the advanced modifier over the plain one; the second applies
    // the nuke modifier on top of either.
    m *= web_spikes_state[0] ? adv_web_spike_damage_mod : web_spike_damage_mod;
    m *= web_spikes_state[1] ? nuke_web_damage_mod : 1.0f;
  }
  if (strength_timer > 0.0f)
    m *= strength_damage_mod;
  return m * combo_damage_mod;
}

// Code 0 fires the impact web and returns 0, since that path reports no damage. Any other code
// strikes the target directly and returns what apply_damage gives, or 0 without a hero or a damage
// interface.
int tarnokX_ai_goal::process_code_combo(int code, combo_move& move, entity* target, int damage, eDamageType type,
                                        const vector3d& direction)
{
  entity* hero = get_my_entity();
  if (code == 0)
  {
    fire_combo_impact_web(target, damage);
    return 0;
  }
  damage_interface* d = target ? target->damage_ifc() : nullptr;
  if (!d || !hero)
    return 0;
  return d->apply_damage(hero, damage, type, hero->get_abs_position(), direction, static_cast<int>(move.move_flags),
                         move.wounded_anim, vector3d{0.0f, 0.0f, 0.0f});
}

void tarnokX_ai_goal::fire_combo_impact_web(entity* target, int damage)
{
  entity* hero = get_my_entity();
  item* it = get_impact_web_item();
  // The thrown-item test must precede the static_cast below, which checks nothing itself.
  if (!can_use_impact_web() || !hero || !it || !it->is_a_thrown_item())
    return;
  auto& web = static_cast<thrown_item&>(*it);
  // Too little fluid still fires, spending what there is.
  const float cost = std::min(impact_web_cost * web_cost_mod, webbing);
  // The launch direction and speed are borrowed for this shot and put back at the end, so the
  // item's own settings outlast it.
  const vector3d saved_dir = web.launch_vec;
  const float saved_speed = web.launch_force;
  const vector3d from = hero->get_abs_position();
  const vector3d aim = target ? target->get_abs_position() : from + hero->get_abs_po().get_z_facing() * straight_web_reach;
  const vector3d dir = unit_when_long(aim - from);
  web.launch_vec = unit_when_long(web.invert_launch_vec(dir));
  web.damage = damage;
  // These are static members shared by all thrown items, so they must be filled in before
  // apply_effects runs.
  thrown_item::target_hit = aim;
  thrown_item::target_norm = -dir;
  thrown_item::target_ent = target;
  thrown_item::target_valid = true;
  web.apply_effects(hero);
  // The cost was capped by the fluid on hand: a price of 30 with 12 left spends 12.
  dec_webbing(cost);
  web.launch_vec = unit_when_long(saved_dir);
  web.launch_force = saved_speed;
}

void tarnokX_ai_goal::set_hit_info(entity* target, int damage, int type, unsigned int flags)
{
  entity* hero = get_my_entity();
  if (!target || !hero)
    return;
  ++hits_landed;
  // Counted for the hero's line; held at the top of its range however long the fight.
  damage_dealt = static_cast<int32_t>(std::clamp<std::int64_t>(std::int64_t{damage_dealt} + damage, INT32_MIN, INT32_MAX));
  const entity* limb = striking_limb(*hero, flags);
  const vector3d to = target->get_abs_position() - limb->get_abs_position();
  // When limb and target almost coincide there is no usable direction, so the hero's facing is
  // used.
  const vector3d dir = to.length() > 0.0001f ? to / to.length() : hero->get_abs_po().get_z_facing();
  vector3d point = drawn_point(*hero, limb->get_abs_position());
  vector3d hit;
  vector3d normal;
  // Looks for the target's surface along the last 10 units before its position. A hit moves the
  // effect there, lifted 0.01 off the surface; a miss leaves it at the limb as drawn.
  if (collide_segment_entity(target->get_abs_position() - dir * 10.0f, target->get_abs_position(), target, &hit, &normal,
                             0.0f, true))
    point = hit + normal * 0.01f;
  // An explicit small or medium flag overrides everything that would make the hit big, so a
  // DAMAGE_BLAST marked small_hit still spawns hit_effect_a.
  const bool sized = flags & (combo_move::small_hit | combo_move::medium_hit);
  const bool big = (type == DAMAGE_BLAST || (flags & (combo_move::explosive | combo_move::big_hit))) && !sized;
  const entity* cam = view_camera();
  // Turns the effect against the camera's facing, or against the hero's when there is no camera.
  const vector3d facing = cam ? -cam->get_abs_po().get_z_facing() : -hero->get_abs_po().get_z_facing();
  (big ? hit_effect_b : hit_effect_a)
      .spawn(false, point, facing, nullptr, target, nullptr, vector3d(0.0f, 0.0f, 0.0f), true, true);
  ai_voice_box& voice = owner->get_voice_box();
  // A move flagged as a taunt always speaks. Otherwise only a big hit can, about half the time and
  // not while the voice is already busy.
  const bool taunts = (flags & combo_move::taunt) || (big && tarnok::rand_fraction() <= 0.5f && !voice.is_speaking());
  if (taunts)
    voice.say(VOICE_TAUNT, 0.9f, 1.0f, 0.0f);
}
