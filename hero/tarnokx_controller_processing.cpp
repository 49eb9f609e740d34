// The hero goal's button decision tree: the branch that applies first starts at most one
// action and ends the call.

#include "ai/activate_switch_ai_action.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/combo_move_ai_action.h"
#include "ai/grapple_ai_actions.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/manip_obj.h"
#include "entity/switch_obj.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/manip_actions.h"
#include "hero/tarnok_grapple_ai_actions.h"
#include "hero/tarnok_jump_attack_ai_action.h"
#include "hero/tarnok_swing_attack_ai_action.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_weblaser_ai_action.h"
#include "hero/tarnok_webshot_ai_action.h"
#include "hero/tarnokx_ai_goal.h"

#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;

// Pushes must exceed this value, not just reach it. The web choices on the ground and in the air
// share it.
constexpr float stick_push = 0.35f;
constexpr int switch_anim_slot = 7;
// The carry animation plays here from the pickup until held_object_branch kills the slot on the
// throw.
constexpr int carry_slot = 11;
// The hero entity's flag that a switch action gives up.
constexpr uint32_t switch_clear_flag = 0x04000000;

// The board shows nothing; the sample run's event lines carry its text.
void post_action_line(const char* kind, const entity* target)
{
  if (target)
    ai_event_line("%s Target entity: %s", kind, target->get_name().c_str());
  else
    ai_event_line("%s Target entity: NULL", kind);
}

// The carry animation's variant, its play flags adjusted by the variant's own; none kills
// the slot.
void play_carry_animation(entity& hero, bool light)
{
  animation_interface* anims = hero.animation_ifc();
  int variant = 0;
  // The name stays empty both without an animation interface and when the lookup yields nothing,
  // so the single length test below covers the two cases.
  const stringx name = anims ? anims->extract_random_anim_info_id_map_anim(
                                   pstring(light ? "MANIP_CARRY_LIGHT" : "MANIP_CARRY_HEAVY"), nullptr, nullptr,
                                   nullptr, &variant)
                             : stringx();
  if (name.length() == 0)
  {
    hero.kill_anim(carry_slot);
    return;
  }
  // The variant's bits are applied in order, and the last one wins over the second. A variant of
  // 0x04000000 gives 0x226 and 0x08000000 gives 0xA24, but 0x08000000 together with 0x10000000
  // sets 0x800 and clears it again, leaving 0x224.
  unsigned int flags = 0x224;
  if (variant & 0x04000000)
    flags |= 0x2;
  if (variant & 0x08000000)
    flags |= 0x800;
  if (variant & 0x10000000)
    flags &= ~0x800u;
  hero.play_anim(carry_slot, name, 0.0f, flags, -1);
}
} // namespace

void tarnokX_ai_goal::face(const entity* target, float speed)
{
  if (target)
    owner->face_point(target->get_abs_position(), speed);
}

void tarnokX_ai_goal::start_switch_action(entity* target)
{
  activate_switch_ai_action* a = activate_switch_ai_action::acquire(this);
  // The cast yields null for a target that is not a switch_obj, and the action is then set up with
  // that null.
  a->set_switch(dynamic_cast<switch_obj*>(target));
  a->setup(stringx("HIT_SWITCH"), switch_anim_slot, stringx(), false, false, false, true, false, 1.0f);
  if (entity* hero = get_my_entity())
    hero->set_flag(switch_clear_flag, false);
  add_action(a);
  face(target, 2.0f);
  post_action_line("_ACTION_SWITCH", target);
}

// The target may be null: the throw still starts, but the hero does not turn and the camera is
// left alone. The object is handed straight to the action, so one thrown directly by a kick need
// not have been the held object first.
void tarnokX_ai_goal::start_throw(entity* target, manip_obj* object, bool fast)
{
  manip_throw_ai_action* a = manip_throw_ai_action::acquire(this);
  a->setup(target, object, fast);
  add_action(a);
  throw_action = a;
  if (locomotion)
    locomotion->attack_flag = true;
  if (target)
  {
    face(target, 2.0f);
    if (locomotion)
      locomotion->auto_correct_camera(target->get_abs_position(), 0.4f, true);
  }
  post_action_line("_ACTION_MANIP_THROW", target);
}

// The object must not be null, as it is used without a test; pickup_branch checks it. Once it is
// recorded as held, held_object_branch claims the controller calls until it is thrown.
void tarnokX_ai_goal::start_pickup(manip_obj* object)
{
  set_held_object(object);
  object->frame_advance(0.0f);
  if (entity* hero = get_my_entity())
    play_carry_animation(*hero, object->is_light());
  manip_pickup_ai_action* a = manip_pickup_ai_action::acquire(this);
  a->setup(object);
  add_action(a);
  if (locomotion)
    locomotion->attack_flag = true;
  face(object, 2.0f);
  post_action_line("_ACTION_MANIP_PICKUP", object);
}

// --- The tree -------------------------------------------------------------------------------

void tarnokX_ai_goal::frame_advance_controller_processing(float dt)
{
  // This request lasts for one call: classic_air_web_hold has to raise it again each time while
  // the button stays down.
  web_request_flags[1] = false;
  // The branches read this pointer rather than asking again, so it must be refreshed before them.
  // It can be null, which those that run before the transition test check for themselves.
  locomotion = get_hero_locomotion();
  controller_branches(dt);
  // This is evaluated after the branches, so that a tap_fire left from the previous frame can
  // still hold back the laser in the frame the button is released. Only afterwards does the
  // released button clear it.
  const bool holding_air_web = !has_actions() && buttons[tarnok_button::web].down && off_ground_web_ready() &&
                               classic_controls_enabled();
  if (!holding_air_web)
    tap_fire = web_request_flags[3] = false;
}

// The order of the tests is the priority. A pending switch comes before anything carried, ridden
// or held, those come before webs, and webs before combos. Moving a branch changes which action a
// shared button starts.
bool tarnokX_ai_goal::controller_branches(float dt)
{
  if (entity* s = get_switch_target())
  {
    start_switch_action(s);
    // Clearing the request once it has been started keeps the next frame from starting the same
    // switch again.
    switch_target = 0;
    return true;
  }
  // These three claim the frame even when no button is pressed, so a hero with his hands full
  // reaches neither webs nor combos.
  if (carried_ai_branch() || ridden_ai_branch() || held_object_branch())
    return true;
  if (web_attack_selected())
  {
    frame_advance_web_attack(dt);
    return true;
  }
  if (web_button_branch(dt))
    return true;
  // Past this test the locomotion is known to exist. The crawl, swing and jump branches and the
  // web laser rely on that and use it unchecked.
  if (!locomotion || locomotion->is_transition())
    return false;
  if (locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING)
  {
    frame_advance_combo_attack(dt);
    return true;
  }
  if (crawl_branch() || swing_attack_branch() || jump_attack_branch())
    return true;
  airborne_web_branch(dt);
  classic_air_web_hold();
  return false;
}

bool tarnokX_ai_goal::carried_ai_branch()
{
  ai_interface* carried = owner->get_grapple_slave();
  if (!carried)
    return false;
  // Someone being carried takes the whole frame, whatever is pressed. A punch counts only while
  // standing or running; in other modes the frame is still claimed and nothing starts.
  if (!buttons[tarnok_button::punch].pressed || !locomotion || locomotion->mode != loco::LOCO_MODE_STANDING_AND_RUNNING)
    return true;
  if (allow_putdown)
  {
    add_action(grapple_putdown_ai_action::acquire(this));
    locomotion->attack_flag = true;
  }
  else
    carried->get_voice_box().say(pstring("PUTDOWN_DENY"), 1.2f, 1.0f);
  return true;
}

bool tarnokX_ai_goal::ridden_ai_branch()
{
  ai_interface* ridden = owner->get_vehicle_slave();
  // Returning false here lets this player go on to the later branches while riding.
  if (!ridden || is_player_grimbo())
    return false;
  if (buttons[tarnok_button::punch].pressed)
  {
    tarnok_grapple_punch_ai_action* a = tarnok_grapple_punch_ai_action::acquire(this);
    a->setup(grapple_punch_right);
    add_action(a);
    // Flipping the flag after each punch alternates the hands. Punch is tested first, so pressing
    // both buttons gives a punch and no slam.
    grapple_punch_right = !grapple_punch_right;
  }
  else if (buttons[tarnok_button::kick].pressed && can_be_slammed(*ridden))
    add_action(tarnok_grapple_slam_ai_action::acquire(this));
  return true;
}

bool tarnokX_ai_goal::held_object_branch()
{
  manip_obj* held = get_held_object();
  if (!held)
    return false;
  if (!buttons[tarnok_button::punch].pressed && !buttons[tarnok_button::kick].pressed)
    return true;
  // The best target may be null, which start_throw accepts, so the object can be thrown with
  // nobody to aim at.
  start_throw(calc_best_target(action_throw, false), held, false);
  if (entity* hero = get_my_entity())
    hero->kill_anim(carry_slot);
  // With the handle at 0, the next call should find nothing held and pass on to the other
  // branches.
  held_object = 0;
  return true;
}

bool tarnokX_ai_goal::web_attack_selected() const
{
  const game_button& web = buttons[tarnok_button::web];
  const game_button& modifier = buttons[tarnok_button::web_modifier];
  // Letting go of the modifier still selects a web attack if the web button is down or was
  // released in the same frame; letting go of it alone does not. Classic controls ignore the
  // modifier, but the four requests below select the attack under either scheme.
  const bool selected = !classic_controls_enabled() && (modifier.down || (modifier.released && (web.down || web.released)));
  return selected || impact_web_requested || yank_web_requested || web_spikes_requested || web_dome_requested;
}

bool tarnokX_ai_goal::web_button_branch(float dt)
{
  if (!buttons[tarnok_button::web].pressed || is_player_grimbo() || !locomotion || locomotion->is_transition())
    return false;
  // Hanging, only once he hangs on the line (the hang's phase 2).
  const bool on_the_line = locomotion->mode == loco::LOCO_MODE_HANGING && locomotion->zip_phase == 2;
  if (!on_ground_mode(locomotion->mode) && !on_the_line)
    return false;
  const float lr = locomotion->stick_x_axis.state;
  const float ud = locomotion->stick_y_axis.state;
  // Sideways is tested before up and down, so a diagonal wins as a sideways push: 0.5 across with
  // -0.9 along the other axis gives the dome, not the impact web.
  if (std::fabs(lr) > stick_push || std::fabs(ud) > stick_push)
  {
    if (lr < -stick_push)
      execute_web_spikes();
    else if (lr > stick_push)
      execute_web_dome();
    else if (ud < -stick_push)
      execute_impact_web();
    else
      execute_yank_web();
    // The attack just requested is advanced in the same frame, since this branch returns before
    // the next call could pick it up.
    frame_advance_web_attack(dt);
    return true;
  }
  // The press is claimed even when no shot starts, so it does not fall through to a combo. The
  // price is scaled: a cost of 10 with a modifier of 0.5 needs 5 units of webbing.
  if (!has_actions() && webbing >= web_shot_cost * web_cost_mod && web_tie_enabled)
    start_web_shot();
  return true;
}

// The caller must have checked the locomotion. Without a target the shot is still made, and in the
// look-around view the hero turns to the point looked at instead.
void tarnokX_ai_goal::start_web_shot()
{
  entity* target = calc_best_target(action_web_shot, false);
  tarnok_webshot_ai_action* a = tarnok_webshot_ai_action::acquire(this);
  a->setup(target);
  add_action(a);
  if (target)
  {
    face(target, 2.0f);
    locomotion->auto_correct_camera(target->get_abs_position(), 0.4f, true);
  }
  else if (locomotion->look_around_view())
    owner->face_point(look_around_to, 2.0f);
  post_action_line("_ACTION_WEB_SHOT", target);
}

bool tarnokX_ai_goal::crawl_branch()
{
  if (locomotion->mode != loco::LOCO_MODE_CROUCHED_AND_CRAWLING)
    return false;
  // Crawling claims the frame whether or not an attack starts, which keeps the swing, jump and air
  // web branches out of this mode. A restart delay still running blocks the punch.
  if (has_actions() || !buttons[tarnok_button::punch].pressed || combo_restart_delay > 0.0f)
    return true;
  entity* threat = calc_best_target(action_melee, false);
  owner->set_current_threat(threat);
  combo_move_ai_action* a = combo_move_ai_action::acquire(this);
  a->setup(COMBO_PUNCH_C, threat, false, true);
  combo_action = a;
  add_action(a);
  set_combo_attack_target(threat);
  post_action_line("_ACTION_ATTACK", threat);
  return true;
}

// One swing attack a swing, except late in the swing after the one attacked.
bool tarnokX_ai_goal::swing_attack_branch()
{
  const game_button& kick = buttons[tarnok_button::kick];
  const int swing = locomotion->swinger.web_count;
  if (!swing_attack_enabled || swing_attack_active || has_actions() || !(kick.down || kick.pressed) ||
      locomotion->mode != loco::LOCO_MODE_SWINGING || swing < 0)
    return false;
  // A fresh press is accepted at an earlier phase of the swing than a button that is merely held
  // down.
  const float late_phase = kick.pressed ? 2218.6667f : 2389.3333f;
  // With swing 3 attacked, swing 3 is refused, swing 4 is due only past the late phase, and swing
  // 5 is due at once because 3 is below 4. A negative record makes the attack due, and so does a
  // count back at 0 after an attack on a later swing.
  const bool due = (swing == 0 && swing_attack_swing != 0) || swing_attack_swing < 0 ||
                   swing_attack_swing < swing - 1 ||
                   (swing_attack_swing == swing - 1 && locomotion->swinger.swing_phase > late_phase);
  if (!due)
    return false;
  swing_attack_active = true;
  swing_attack_swing = swing;
  tarnok_swing_attack_ai_action* a = tarnok_swing_attack_ai_action::acquire(this);
  a->setup(buttons[tarnok_button::punch].pressed);
  add_action(a);
  return true;
}

// The locomotion's dodge blocks a jump attack; a running or swing-break jump aims it.
bool tarnokX_ai_goal::jump_attack_branch()
{
  const bool punch = buttons[tarnok_button::punch].pressed;
  // Out of a swing only a punch will do, and at least one second must have passed since the last
  // jump attack. Kicks while swinging belong to swing_attack_branch, which is tried first.
  const bool from_swing =
      locomotion->mode == loco::LOCO_MODE_SWINGING && punch && time_since_jump_attack >= 1.0f;
  const bool jumping = locomotion->mode == loco::LOCO_MODE_JUMPING;
  if (!jump_attack_enabled || jump_attack_active || has_actions() || !(punch || buttons[tarnok_button::kick].pressed) ||
      (jumping && locomotion->dodging) ||
      !((jumping && !locomotion->double_jumped) || locomotion->mode == loco::LOCO_MODE_FALLING || from_swing))
    return false;
  entity* target = calc_best_target(action_jump_attack, false);
  // A fall or a plain standing jump attacks unaimed even when a target was found: the action then
  // gets a null target and the hero does not turn.
  const bool aimed =
      target && (from_swing || (jumping && (locomotion->running_jump || locomotion->swing_break_jump)));
  locomotion->break_web(!aimed);
  tarnok_jump_attack_ai_action* a = tarnok_jump_attack_ai_action::acquire(this);
  a->setup(punch, aimed ? target : nullptr, 10.0f, 5.0f);
  add_action(a);
  jump_attack_active = true;
  jump_attack_targeted = aimed;
  // update_combo_trails reads this to choose between the left hand and the right foot.
  jump_attack_punch = punch;
  if (aimed)
    face(target, 3.0f);
  time_since_jump_attack = 0.0f;
  post_action_line("_ACTION_FLYING_ATTACK", aimed ? target : nullptr);
  return true;
}

bool tarnokX_ai_goal::off_ground_web_ready() const
{
  // A true result also proves that the locomotion exists, so callers must test this before they
  // use it.
  if (!locomotion || locomotion->is_transition() || on_ground_mode(locomotion->mode))
    return false;
  return locomotion->mode != loco::LOCO_MODE_ZIPPING && locomotion->mode != loco::LOCO_MODE_HANGING;
}

void tarnokX_ai_goal::airborne_web_branch(float dt)
{
  if (!off_ground_web_ready() || has_actions() || is_player_grimbo())
    return;
  const game_button& web = buttons[tarnok_button::web];
  const float ud = locomotion->stick_y_axis.state;
  // Under classic controls the held button belongs to classic_air_web_hold, so the laser waits for
  // the release. A press counts there only with the stick pushed far enough for the impact web.
  const bool triggered =
      classic_controls_enabled() ? web.released || (web.pressed && ud < -stick_push) : web.pressed;
  if (!triggered)
    return;
  if (ud < -stick_push)
  {
    execute_impact_web();
    frame_advance_web_attack(dt);
  }
  else if (web_laser_enabled && !tap_fire && webbing >= web_laser_cost * web_cost_mod)
    start_web_laser();
}

void tarnokX_ai_goal::start_web_laser()
{
  entity* target = calc_best_target(action_web_laser, false);
  if (!target)
    return;
  const entity* hero = get_my_entity();
  // Switches and grenades do not use the lock found for the current threat. They get their own
  // distance and cone test against the target chosen here.
  const bool small = target->get_flavor() == SWITCH || target->is_a_grenade();
  bool lock = laser_lock && !small;
  if (small && hero)
  {
    const vector3d to = target->get_abs_position() - hero->get_abs_position();
    const float len = to.length();
    // Scaling the cosine by the length avoids a division: at distance 10 with a cosine of 0.5, the
    // target must lie at least 5 units along the facing direction. A target at practically the
    // same position has no direction and counts as locked.
    const bool in_cone = len <= web_laser_lockon_dist &&
                         dot(hero->get_abs_po().get_facing(), to) >= web_laser_lockon_cos * len;
    lock = len <= 0.0001f || in_cone;
  }
  tarnok_weblaser_ai_action* a = tarnok_weblaser_ai_action::acquire(this);
  a->setup(target, !(locomotion->mode == loco::LOCO_MODE_SWINGING && locomotion->right_hand), lock,
           static_cast<int>(web_laser_damage));
  add_action(a);
  post_action_line("_ACTION_WEB_LASER", target);
}

void tarnokX_ai_goal::classic_air_web_hold()
{
  const game_button& web = buttons[tarnok_button::web];
  if (!classic_controls_enabled() || !off_ground_web_ready() || has_actions() || !web.down)
    return;
  if (locomotion->mode != loco::LOCO_MODE_SWINGING)
    web_request_flags[1] = true;
  // A new press clears the latch. It is set once the stick is seen away from forward, so a stick
  // already held forward when the button goes down does not fire until it leaves that direction
  // and comes back.
  if (web.pressed)
    web_request_flags[3] = false;
  const bool up = locomotion->get_stick_motion_dir(stick_dir_tolerance) == loco::LOCO_DIR_FORWARD;
  if (!web_request_flags[3] && !up)
    web_request_flags[3] = true;
  // The other push needs no latch and fires as soon as it passes the threshold.
  if (locomotion->stick_y_axis.state < -stick_push || (web_request_flags[3] && up))
  {
    execute_impact_web();
    buttons[tarnok_button::web].held_time = 0.0f;
    // This keeps the later release from also firing the laser. Clearing the latch next means that
    // another forward push must again start from elsewhere.
    tap_fire = true;
    web_request_flags[3] = false;
  }
}

// --- On foot ---------------------------------------------------------------------------------

void tarnokX_ai_goal::frame_advance_combo_attack(float)
{
  const bool punch = buttons[tarnok_button::punch].pressed;
  if (has_actions())
    return;
  // A punch tries a switch, then a civilian, then an object, and only then a combo. A kick skips
  // the first two. A civilian without an AI interface is passed over and the search goes on.
  if (punch)
    if (entity* s = calc_best_target(action_switch, false))
    {
      start_switch_action(s);
      return;
    }
  if (punch)
    if (entity* civ = calc_best_target(action_civ_pickup, false))
      if (ai_interface* brain = civ->ai_ifc())
      {
        grapple_pickup_ai_action* a = grapple_pickup_ai_action::acquire(this);
        a->set_slave(brain);
        add_action(a);
        if (locomotion)
          locomotion->attack_flag = true;
        post_action_line("_ACTION_CIV_PICKUP", civ);
        return;
      }
  if (!pickup_branch())
    combo_branch();
}

bool tarnokX_ai_goal::pickup_branch()
{
  const bool punch = buttons[tarnok_button::punch].pressed;
  const bool kick = buttons[tarnok_button::kick].pressed;
  if (!punch && !kick)
    return false;
  // The cast gives null both for no target and for one that cannot be handled as an object, and
  // either way the button is left to the combo.
  auto* object = dynamic_cast<manip_obj*>(calc_best_target(action_manip_pickup, false));
  if (!object)
    return false;
  // A punch lifts the object whatever its weight, also when kick is pressed with it. A kick lifts
  // a heavy object too, but sends a light one flying at once without making it the held object.
  if (punch || !object->is_light())
    start_pickup(object);
  else
  {
    entity* target = calc_best_target(action_throw, false);
    object->frame_advance(0.0f);
    start_throw(target, object, true);
  }
  return true;
}
