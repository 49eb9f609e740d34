/*
 * Puts a gunman's controls over the hero goal, and the guns' drawn state links the steps. Entering
 * service looks the guns up among the character's items; the weapon choice then draws and holsters
 * them, and the aiming, firing and reloading steps work from whichever are drawn. Controller
 * processing refreshes the locomotion pointer, ends unwanted continuous fire, aims the arms, and
 * then lets weapon choice, firing, reloading or the hero's own controls have the frame, in that
 * order of precedence.
 */
#include "hero/player_zelborethug_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "core/error.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_camera_calls.h"
#include "hero/tarnok_controls.h"
#include "items/gun.h"

#include <initializer_list>

namespace
{
using loco = ai_locomotion_tarnok;
namespace button = tarnok_button;

constexpr unsigned aim_play_flags = 0x2224;
constexpr float arm_rot_speed = 10.0f;
// With no target, each arm aims at a point this far ahead of the character, moved aim_side towards
// its own side.
constexpr float aim_reach = 500.0f;
constexpr float aim_side = 0.15f;

// Null both for a missing item and for one that is not a gun, so the cast is reached only after
// is_a_gun has agreed.
gun* carried_gun(const entity& me, const char* id)
{
  item* it = me.find_item_by_id(stringx(id));
  return it && it->is_a_gun() ? static_cast<gun*>(it) : nullptr;
}

bool drawn(const gun* g) { return g && g->is_drawn(); }

// apply_effects both starts and stops continuous fire here, so callers use this test to know which
// of the two a call will do.
bool continuous_fire_running(const gun* g) { return g && g->is_continuous_fire() && g->is_activated(); }

// A pair's guns are drawn when holstered and holstered when drawn, the other pair put away.
void toggle_pair(gun* first, gun* second, gun* away_first, gun* away_second)
{
  for (gun* g : {away_first, away_second})
    if (g)
      g->holster(true);
  for (gun* g : {first, second})
    if (g)
    {
      if (g->is_drawn())
        g->holster(true);
      else
        g->draw(true);
    }
}
} // namespace

player_zelborethug_ai_goal::player_zelborethug_ai_goal(ai_interface* owner_in)
    : tarnokX_ai_goal(owner_in, false, false, false)
{
  for (bool* attack : {&web_tie_enabled, &web_spikes_enabled, &adv_web_spikes_enabled, &web_dome_enabled,
                       &adv_web_dome_enabled, &impact_web_enabled, &adv_impact_web_enabled, &web_laser_enabled,
                       &web_yank_enabled, &jump_attack_enabled, &swing_attack_enabled})
    *attack = false;
}

ai_goal* player_zelborethug_ai_goal::make_copy(ai_interface* owner_in) const
{
  // Only the hero goal's data is copied. The copy's gun pointers stay null until its own
  // going_into_service finds them on its character.
  auto* copy = new player_zelborethug_ai_goal(owner_in);
  copy->tarnokX_ai_goal::copy_data(*this);
  return copy;
}

float player_zelborethug_ai_goal::calculate_priority(float dt)
{
  // The work is a side effect of asking for the priority, which itself is constant; each further
  // call would run critical_processing again.
  critical_processing(dt);
  priority = 1.0f;
  return priority;
}

float player_zelborethug_ai_goal::frame_advance(float dt)
{
  // This button belongs to this class, so it is updated here, before the hero goal's step, to be
  // current for controller processing run from there.
  reload_button.update(dt);
  return tarnokX_ai_goal::frame_advance(dt);
}

void player_zelborethug_ai_goal::report_missing(const char* what, bool& reported) const
{
  // aim_arm can arrive here every frame, so the caller's flag keeps the warning to one for each
  // missing thing.
  if (reported)
    return;
  reported = true;
  const entity* me = get_my_entity();
  warning("player_zelborethug: %s has no %s", me ? me->get_name().c_str() : "?", what);
}

void player_zelborethug_ai_goal::going_into_service()
{
  if (const entity* me = get_my_entity())
  {
    // The order of the rows matters: row i reports through missing_reported[i], 0 to 3, and the
    // grenade takes 4.
    struct lookup
    {
      gun* player_zelborethug_ai_goal::* field;
      const char* id;
      const char* what;
    } guns[] = {{&player_zelborethug_ai_goal::left_pistol, "l_pistol", "gun 'l_pistol'"},
                {&player_zelborethug_ai_goal::right_pistol, "r_pistol", "gun 'r_pistol'"},
                {&player_zelborethug_ai_goal::left_mp5, "l_mp5", "gun 'l_mp5'"},
                {&player_zelborethug_ai_goal::right_mp5, "r_mp5", "gun 'r_mp5'"}};
    int i = 0;
    for (const lookup& l : guns)
    {
      this->*l.field = carried_gun(*me, l.id);
      if (!(this->*l.field))
        report_missing(l.what, missing_reported[i]);
      else
        (this->*l.field)->holster(true);
      ++i;
    }
    grenade = me->find_item_by_id(stringx("r_grenade"));
    if (!grenade)
      report_missing("item 'r_grenade'", missing_reported[4]);
  }
  tarnokX_ai_goal::going_into_service();
}

ai_auto_aim* player_zelborethug_ai_goal::arm_aimer(bool right) const
{
  static const pstring left_name("L_ARM");
  static const pstring right_name("R_ARM");
  return owner->get_aimer(right ? right_name : left_name);
}

bool player_zelborethug_ai_goal::aiming_stance() const
{
  // A jump that turns into a fall changes the mode to falling, which ends the stance.
  const ai_locomotion_tarnok* l = locomotion;
  // Without a locomotion there is no stance, which lowers the arms and blocks firing.
  return l && (l->mode == loco::LOCO_MODE_STANDING_AND_RUNNING || l->mode == loco::LOCO_MODE_JUMPING);
}

bool player_zelborethug_ai_goal::play_aim_animation(item* weapon, bool right, int slot)
{
  entity* me = get_my_entity();
  if (!me || !weapon)
    return false;
  const stringx side(right ? "_R" : "_L");
  const stringx name = weapon->name;
  // Names run from the most specific to the most general. For a weapon named X in the right hand
  // they are AIM_X_R, AIM_X, AIM_GUN_R and AIM_GUN.
  return play_first_found(*me,
                          {stringx("AIM_") + name + side, stringx("AIM_") + name, stringx("AIM_GUN") + side,
                           stringx("AIM_GUN")},
                          slot, aim_play_flags);
}

void player_zelborethug_ai_goal::stop_continuous_fire()
{
  // While the fire button is down nothing is stopped. This runs before the weapon choice can end
  // the frame, so letting go of the button stops the guns even with the modifier held.
  if (buttons[button::web].down)
    return;
  for (gun* g : {left_mp5, right_mp5, left_pistol, right_pistol})
    if (continuous_fire_running(g))
      g->apply_effects(get_my_entity());
}

void player_zelborethug_ai_goal::aim_arm(bool right, bool stance)
{
  ai_auto_aim* aimer = arm_aimer(right);
  if (!aimer)
  {
    report_missing(right ? "'R_ARM' aimer" : "'L_ARM' aimer", aimer_reported[right ? 1 : 0]);
    return;
  }
  gun* pistol = right ? right_pistol : left_pistol;
  gun* mp5 = right ? right_mp5 : left_mp5;
  const int slot = right ? right_aim_slot : left_aim_slot;
  entity* me = get_my_entity();
  // A combo action takes the right arm away from aiming; the left arm goes on.
  const bool free_arm = !right || !get_combo_action();
  if (stance && free_arm && (drawn(pistol) || drawn(mp5)))
  {
    // The aimer's active state marks an arm already raised, so the animation starts once and not
    // every frame.
    if (aimer->is_active())
      return;
    // The pistol decides the animation if both guns count as drawn. A true result also means me is
    // not null.
    if (play_aim_animation(drawn(pistol) ? pistol : mp5, right, slot))
      if (entity_anim_tree* t = me->get_anim_tree(slot))
        t->frame_advance(0.0f, false);
    aimer->set_active(true);
    aimer->set_rot_speed_mod(arm_rot_speed);
  }
  else if (aimer->is_active())
  {
    me->kill_anim(slot);
    aimer->set_active(false);
    aimer->restore_aim_nodes();
  }
}

void player_zelborethug_ai_goal::aim_targets()
{
  // aim_arm has already run this frame, so is_active tells which arms are up now. The look-around
  // point comes first, then the best target, then a point ahead.
  ai_auto_aim* left = arm_aimer(false);
  ai_auto_aim* right = arm_aimer(true);
  const bool left_on = left && left->is_active();
  const bool right_on = right && right->is_active();
  if (!left_on && !right_on)
    return;
  kill_fidget();
  reset_fidget();
  const auto aim_both = [&](const vector3d& p) {
    if (left_on)
      left->set_target(p);
    if (right_on)
      right->set_target(p);
  };
  if (locomotion && hero_camera_mode(locomotion->get_camera()) == hero_camera_mode_id::look_around)
  {
    aim_both(look_around_to);
    owner->face_point(look_around_to, 2.0f);
    return;
  }
  if (const entity* target = calc_best_target(action_villain_target, false))
  {
    aim_both(target->get_abs_position());
    return;
  }
  const po& at = get_my_entity()->get_abs_po();
  // At the origin, facing along z with x to the side, the right arm gets (0.15, 0, 500) and the
  // left (-0.15, 0, 500).
  const vector3d ahead = at.get_position() + at.get_z_facing() * aim_reach;
  if (right_on)
    right->set_target(ahead + at.get_x_facing() * aim_side);
  if (left_on)
    left->set_target(ahead - at.get_x_facing() * aim_side);
}

bool player_zelborethug_ai_goal::choose_weapons()
{
  // With the modifier down the result is true even if no gun changes, so a held modifier also
  // keeps the frame from firing, reloading and the hero's controls.
  if (!buttons[button::web_modifier].down)
    return false;
  if (has_actions())
    return true;
  if (buttons[button::punch].pressed)
  {
    // Must be read before toggle_pair changes the drawn states: when the pistols come out, the
    // right one shoots first.
    if (left_pistol && !left_pistol->is_drawn())
      left_pistol_next = false;
    if (right_pistol && !right_pistol->is_drawn())
      left_pistol_next = false;
    toggle_pair(left_pistol, right_pistol, left_mp5, right_mp5);
  }
  else if (!buttons[button::web].pressed && !buttons[button::jump].pressed && buttons[button::kick].pressed)
    toggle_pair(left_mp5, right_mp5, left_pistol, right_pistol);
  return true;
}

void player_zelborethug_ai_goal::fire(bool pressed, bool held)
{
  entity* me = get_my_entity();
  if (pressed)
  {
    // One shot for each press. With both pistols drawn and left_pistol_next false, the right one
    // fires and sets it true; the next press fires the left and clears it.
    gun* shot = drawn(left_pistol) && left_pistol_next ? left_pistol
                : drawn(right_pistol) && !left_pistol_next ? right_pistol
                                                            : nullptr;
    if (shot)
    {
      if (shot->safety_on)
        shot->remove_safety();
      left_pistol_next = shot == right_pistol;
      shot->apply_effects(me);
    }
  }
  // A running gun is passed over because another apply_effects would stop it.
  if (held)
    for (gun* g : {left_mp5, right_mp5})
      if (drawn(g) && g->is_reloaded() && !continuous_fire_running(g))
        g->apply_effects(me);
}

void player_zelborethug_ai_goal::reload()
{
  for (gun* g : {left_pistol, right_pistol, left_mp5, right_mp5})
    if (drawn(g))
      g->reload_clip();
}

void player_zelborethug_ai_goal::frame_advance_controller_processing(float dt)
{
  // aiming_stance reads this pointer, so it is refreshed first.
  locomotion = get_hero_locomotion();
  const bool stance = aiming_stance();
  stop_continuous_fire();
  aim_arm(false, stance);
  aim_arm(true, stance);
  aim_targets();
  if (choose_weapons())
    return;
  const game_button& fire_button = buttons[button::web];
  // Outside the stance the fire button is not taken here, and unless reload is pressed it reaches
  // the hero goal.
  if ((fire_button.down || fire_button.pressed) && stance)
    fire(fire_button.pressed, fire_button.down);
  else if (reload_button.pressed)
    reload();
  else
    tarnokX_ai_goal::frame_advance_controller_processing(dt);
}
