// Standing and running: the hero's ground mode. He moves by the root motion of his walk,
// run, start, stop and turn animations; the stick only chooses which plays.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr float strafe_turn_rate = 2.0f;
constexpr float ground_floor_limit = 0.634765625f;
const vector3d ground_up{0.0f, 1.0f, 0.0f};
} // namespace

// True for walking as well as running: any stick deflection counts, and crouched mode qualifies
// too.
bool ai_locomotion_tarnok::running() const
{
  return (mode == LOCO_MODE_STANDING_AND_RUNNING || mode == LOCO_MODE_CROUCHED_AND_CRAWLING) && stick_magnitude > 0.0f;
}

bool ai_locomotion_tarnok::on_ground() const
{
  if (mode == LOCO_MODE_HANGING)
    return false;
  // Grounded alone is not enough. The y of his up axis must exceed the limit, so a tilt past about
  // 50.6 degrees from upright (cosine 0.6348) fails.
  return get_my_entity()->get_abs_po().get_y_facing().y > ground_floor_limit && grounded();
}

bool ai_locomotion_tarnok::get_char_rel_movement() const
{
  return hero_setting("CHAR_REL_MOVEMENT", 0.0f) != 0.0f || hero_cheat_on(24);
}

bool ai_locomotion_tarnok::get_crawl_char_rel_movement() const
{
  return hero_setting("CRAWL_CHAR_REL_MOVEMENT", 0.0f) != 0.0f || hero_cheat_on(24);
}

bool ai_locomotion_tarnok::point_within_bounds(const vector3d& p) const
{
  // The edges count as inside, and height is ignored.
  return min_x <= p.x && p.x <= max_x && min_z <= p.z && p.z <= max_z;
}

bool ai_locomotion_tarnok::holding_object() const { return hero_goal && hero_goal->get_held_object(); }

bool ai_locomotion_tarnok::held_object_allows_moving() const
{
  // Empty hands always allow moving. The right side runs just when holding_object() is true, which
  // has already proved hero_goal non-null.
  return !holding_object() || hero_goal->held_object_allows_moving();
}

bool ai_locomotion_tarnok::grappling() const { return owner->get_grapple_slave() != nullptr; }

// Needs the lock and a desired threat, so callers that have passed this test use
// get_desired_threat() without a null check.
bool ai_locomotion_tarnok::locked_on_threat() const { return owner->threat_locked() && owner->get_desired_threat(); }

void ai_locomotion_tarnok::clear_turn_flags()
{
  turn_180_playing = turn_180_from_idle = start_anim_playing = false;
  turn_180_timer = 0.0f;
}

void ai_locomotion_tarnok::stop_ground_slots()
{
  entity* e = get_my_entity();
  e->kill_anim(loop_slot);
  e->kill_anim(traversal_slot);
  e->kill_anim(one_shot_slot);
}

// Kills all three slots, so read anything that depends on a playing animation first, and start the
// next mode's animation afterwards. It leaves in_transition and vaulting alone.
void ai_locomotion_tarnok::common_ground_reset()
{
  stop_ground_slots();
  clear_turn_flags();
  stop_jockey();
}

// --- The mode update -------------------------------------------------------------------

bool ai_locomotion_tarnok::vault_drops_into_air()
{
  entity* e = get_my_entity();
  vector3d hit;
  vector3d normal;
  const vector3d at = e->get_abs_position();
  // Casts 1.5 units straight down in world space, whatever his tilt. A floor 1 unit below is hit
  // and gives false; one 2 units below is missed and gives true.
  return !find_intersection(at, at - ground_up * 1.5f, e->get_primary_region(), 0x2003, &hit, &normal, nullptr,
                            nullptr);
}

void ai_locomotion_tarnok::leave_vault_into_air()
{
  stop_ground_slots();
  clear_turn_flags();
  in_transition = false;
  // The second pass copies JUMPING into prev_mode, so both fields end as JUMPING and the ground
  // mode is no longer visible in prev_mode.
  for (int i = 0; i < 2; ++i)
  {
    prev_mode = mode;
    mode = LOCO_MODE_JUMPING;
  }
  play("JUMP_FLY", one_shot_slot, 0xa01);
  if (physical_interface* phys = get_my_entity()->physical_ifc())
  {
    // process_movement_standing_and_running() turns gravity off during a vault, so it has to come
    // back on here or he would not drop.
    phys->set_gravity(true);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(false);
  }
}

// Step 4 of the update: the slot-9 traversal under way. True when the hero left into the air.
bool ai_locomotion_tarnok::try_vault_exit()
{
  entity* e = get_my_entity();
  if (!slot_finished(traversal_slot))
  {
    // A hurdle can be left early, from 80% of its animation, once there is no floor below. A ledge
    // vault always plays to its end.
    if (vaulting && !vault_is_ledge && slot_phase(traversal_slot) >= 0.8f && vault_drops_into_air())
    {
      leave_vault_into_air();
      return true;
    }
    return false;
  }
  // The traversal has finished. The transition ends here even if it was not a vault; the rest of
  // the function deals with vaults.
  reset_base_time();
  in_transition = false;
  if (!vaulting)
    return false;
  vaulting = false;
  physical_interface* phys = e->physical_ifc();
  if (phys)
    phys->set_allow_manage_standing(true);
  // Second drop test, for a hurdle that ends over a gap. A ledge vault skips it and goes straight
  // back to managed standing.
  if (!vault_is_ledge && vault_drops_into_air())
  {
    leave_vault_into_air();
    return true;
  }
  if (phys)
    phys->manage_standing(true);
  e->invalidate_frame_delta();
  return false;
}

// Tries the ways out of the ground mode in priority order: fall, jump, hang, zip, swing, crouch,
// then crawl from pushing a wall. The first that fits sets the mode and returns true, which tells
// the update not to set it back to standing.
bool ai_locomotion_tarnok::ground_exit_taken(float)
{
  entity* e = get_my_entity();
  const bool held = holding_object();
  const auto leave = [this](eLocoMode to) {
    prev_mode = mode;
    mode = to;
    common_ground_reset();
    return true;
  };
  // A short loss of footing is forgiven. With 0.03 s ticks the time reads 0.03, 0.06, 0.09, then
  // 0.12, so he falls on the fourth. The update holds the timer at zero during a transition, so a
  // vault cannot trigger this.
  if (unsupported_time > 0.1f)
  {
    unsupported_time = 0.0f;
    prev_mode = mode;
    mode = LOCO_MODE_FALLING;
    common_ground_reset();
    in_transition = false;
    play("FALLING", loop_slot, 0xa01);
    mode_changed = true;
    return true;
  }
  // A jump press with punch or kick held counts as a jump as long as the hero goal is in control
  // and has no action or combo under way.
  const bool combo_jump = jump_pressed && hero_goal && hero_goal->punch_or_kick_down() && !hero_goal->has_actions() &&
                          !hero_goal->get_combo_action() && owner->get_current_goal() == hero_goal;
  if (!in_transition && !held && (button_a.pressed || dragon_punch_request || dragon_kick_request || combo_jump))
  {
    // Must be read before leave(), whose reset kills the loop slot and would make this false every
    // time.
    running_jump = !slot_finished(loop_slot);
    return leave(LOCO_MODE_JUMPING);
  }
  // calc_zip() stands last so that it runs after the cheaper conditions have passed. Hanging is
  // tried before zipping and is refused while the run input is held.
  if (!in_transition && !run_input && do_hang() && !grappling() && !held && calc_zip(false))
  {
    if (hero_goal)
      hero_goal->hang_started = true;
    return leave(LOCO_MODE_HANGING);
  }
  if (!in_transition && do_zip() && !grappling() && !held && calc_zip(zip_started_this_frame))
    return leave(LOCO_MODE_ZIPPING);
  const po& at = e->get_abs_po();
  const vector3d p = at.get_position();
  if (!in_transition && button_d.pressed && p.y < max_height && !leaving_bounds() && !held)
  {
    prev_mode = mode;
    mode = LOCO_MODE_SWINGING;
    // Slots are cleared before the launch animation starts, since that animation uses the
    // traversal slot and would be killed by a later reset.
    stop_ground_slots();
    say_launch_line();
    play(stick_magnitude <= 0.1f ? "IDLE_TO_SWING" : "RUN_TO_SWING", traversal_slot, 0xa01);
    mode_changed = true;
    if (physical_interface* phys = e->physical_ifc())
    {
      vector3d v = phys->get_velocity();
      // Horizontal speed carries into the swing and vertical speed does not: (3, -2, 4) becomes
      // (3, 0, 4).
      v.y = 0.0f;
      phys->set_velocity(v);
      const vector3d zero{0.0f, 0.0f, 0.0f};
      phys->set_acceleration_factor(zero);
      phys->set_acceleration_correction_factor(zero, 0);
      phys->set_last_acceleration_correction_factor(zero);
    }
    in_transition = true;
    right_hand = swing_entry_no_gravity = false;
    swing_entry_from_ground = true;
    clear_turn_flags();
    stop_jockey();
    return true;
  }
  // Holding the button crouches him once. The latch blocks another crouch until the update sees
  // the button released, so leaving the crouch with it still held does not re-enter it.
  if (!disable_crawl && !in_transition && button_e.held_time > crouch_hold_time && unsupported_time == 0.0f &&
      !crouch_latched && !grappling() && !held)
  {
    zip_line.clear();
    zip_line.start = p;
    // Probes 2 units along his own down axis, not the world's. The surface hit must allow crawling
    // and lie within the bounds.
    zip_line.end = p - at.get_y_facing() * 2.0f;
    if (zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
        point_within_bounds(zip_line.hit_point))
    {
      crouch_latched = true;
      return leave(LOCO_MODE_CROUCHED_AND_CRAWLING);
    }
  }
  if (!disable_crawl && wall_push_time >= crawl_transition_time)
  {
    // Pushing with stick_forward positive flips the inversion: at 0.6, false becomes true and true
    // becomes false. A negative value keeps whatever was set, and zero clears it.
    invert_stick_forward = (!invert_stick_forward && stick_forward > 0.0f) || (invert_stick_forward && stick_forward < 0.0f);
    prev_mode = mode;
    mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
    stop_ground_slots();
    clear_turn_flags();
    return true;
  }
  return false;
}

// Picks the mode for this tick. Any helper that returns true has already set the mode, so the
// early returns keep the last two lines from overwriting it.
void ai_locomotion_tarnok::update_mode_standing_and_running(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  // Without footing he loses horizontal speed but keeps his fall: (3, -2, 4) becomes (0, -2, 0).
  // The time adds up for the fall test in ground_exit_taken().
  if (phys && !phys->is_effectively_standing() && !in_transition)
  {
    vector3d v = phys->get_velocity();
    v.x = v.z = 0.0f;
    phys->set_velocity(v);
    unsupported_time += dt;
  }
  else
    unsupported_time = 0.0f;
  if (crouch_latched && !button_e.down)
    crouch_latched = crouch_latch_b = false;
  if (in_transition && try_vault_exit())
    return;
  if (stop_anim_playing && slot_finished(one_shot_slot))
  {
    reset_base_time();
    stop_anim_playing = false;
  }
  if (check_swing_turnaround())
    return;
  if (ground_exit_taken(dt))
    return;
  prev_mode = mode;
  mode = LOCO_MODE_STANDING_AND_RUNNING;
}

// --- The mode's movement ---------------------------------------------------------------

bool ai_locomotion_tarnok::view_camera_faces_hero() const
{
  const camera* view = view_camera();
  // True when camera and hero face less than 90 degrees apart; false without a camera.
  return view && dot(view->get_abs_po().get_z_facing(), get_my_entity()->get_abs_po().get_z_facing()) > 0.0f;
}

void ai_locomotion_tarnok::face_locked_threat()
{
  if (in_transition || action_holds_controls || !locked_on_threat())
    return;
  entity* desired = owner->get_desired_threat();
  entity* current = owner->get_current_threat().get_entity();
  // Turns him when there is no current threat or it is the desired one. While a different threat
  // is current, his facing is left alone.
  if (!current || current == desired)
    owner->face_point(desired->get_abs_position(), strafe_turn_rate);
}

// Follows up turn and start animations that have just finished. It must run before movement is
// chosen, because choose_ground_loop() starts nothing while either flag is set.
void ai_locomotion_tarnok::end_one_shots()
{
  entity* e = get_my_entity();
  if (turn_180_playing && slot_finished(one_shot_slot))
  {
    turn_180_playing = false;
    // A turn made on the run leads into a stop, a loop or the jockey, depending on the stick. A
    // turn from idle has no follow-up and just resets the base time.
    if (!turn_180_from_idle)
    {
      if (stick_magnitude <= 0.0f)
      {
        play("RUN_180_TURN_TO_IDLE", one_shot_slot, 0x209);
        stop_anim_playing = true;
      }
      else if (held_object_allows_moving())
      {
        play(run_input ? "RUN" : "WALK", loop_slot, run_input ? 0x205 : 0xa05);
        run_loop_playing = run_input;
      }
      else
      {
        play("JOCKEY_F", loop_slot, 0xa05);
        run_loop_playing = false;
      }
    }
    else
    {
      turn_180_from_idle = false;
      turn_180_timer = 0.0f;
      e->kill_anim(loop_slot);
      reset_base_time();
    }
  }
  if (start_anim_playing && slot_finished(one_shot_slot))
  {
    start_anim_playing = false;
    // Walking input matches neither branch: with the flag cleared and no loop playing,
    // move_on_ground() picks the walk in the same tick.
    if (run_input)
    {
      play("RUN", loop_slot, 0x205);
      run_loop_playing = true;
    }
    else if (stick_magnitude == 0.0f)
    {
      play("RUN_TO_IDLE_RIGHT", one_shot_slot, 0x209);
      stop_anim_playing = true;
    }
  }
}

void ai_locomotion_tarnok::choose_ground_loop()
{
  entity* e = get_my_entity();
  stop_jockey();
  const bool char_rel = get_char_rel_movement();
  if (char_rel && !run_input && stick_forward == 0.0f)
  {
    e->kill_anim(loop_slot);
    if (start_anim_playing)
    {
      e->kill_anim(one_shot_slot);
      start_anim_playing = false;
    }
    mode_changed = true;
    return;
  }
  const bool backwards = char_rel && !run_input && stick_forward > 0.0f && view_camera_faces_hero();
  if (!held_object_allows_moving())
  {
    play("JOCKEY_F", loop_slot, 0xa05);
    start_anim_playing = false;
    // Recorded even though no run loop plays, because move_on_ground() compares this flag with
    // run_input to detect a change.
    run_loop_playing = run_input;
  }
  else if (!start_anim_playing && !turn_180_playing)
  {
    // Running has three starts: JUMP_TO_RUN after landing from a jump, straight into RUN after
    // another moving landing such as a vault, and IDLE_TO_RUN otherwise. Walking goes straight to
    // its loop.
    const bool landing_run = run_input && landed_moving && prev_mode == LOCO_MODE_JUMPING;
    if (!run_input || (landed_moving && prev_mode != LOCO_MODE_JUMPING))
    {
      play(run_input ? "RUN" : "WALK", loop_slot, backwards ? 0xa07 : 0xa05);
      landed_moving = start_anim_playing = false;
      run_loop_playing = run_input;
    }
    else
    {
      // Sampled before the new animation fills the one-shot slot and before the loop is killed;
      // either would change the answer.
      const bool both_idle = slot_finished(loop_slot) && slot_finished(one_shot_slot);
      play(landing_run ? "JUMP_TO_RUN" : "IDLE_TO_RUN", one_shot_slot, both_idle ? 0x209 : 0xa09);
      start_anim_playing = true;
      landed_moving = false;
      e->kill_anim(loop_slot);
    }
  }
  mode_changed = true;
}

void ai_locomotion_tarnok::strafe()
{
  entity* e = get_my_entity();
  if (!slot_finished(loop_slot))
    e->kill_anim(loop_slot);
  const po& at = e->get_abs_po();
  // Positive stick_forward points against his facing: side 0 and forward 1 give minus his z axis,
  // a step backwards.
  jockey_dir_time(at.get_x_facing() * stick_side - at.get_z_facing() * stick_forward, 1.0f);
  face_locked_threat();
  run_loop_playing = false;
}

void ai_locomotion_tarnok::move_on_ground(float)
{
  if (locked_on_threat() && !run_input)
  {
    strafe();
    return;
  }
  const bool char_rel = get_char_rel_movement();
  // Counts a direct sign change between ticks, such as 0.4 to -0.3. A tick at exactly 0 in between
  // hides it.
  const bool forward_turned = (prev_stick_forward > 0.0f && stick_forward < 0.0f) ||
                              (prev_stick_forward < 0.0f && stick_forward > 0.0f);
  const bool loop_plays = !slot_finished(loop_slot);
  const bool changed = run_input != prev_run_input || run_loop_playing != run_input || is_jockeying() ||
                       (char_rel && forward_turned);
  // A loop already playing is kept unless something changed, so it is not restarted every tick.
  if ((loop_plays && changed) || (!loop_plays && stick_magnitude > 0.0f))
    choose_ground_loop();
}

void ai_locomotion_tarnok::stand_still()
{
  entity* e = get_my_entity();
  if (stick_magnitude == 0.0f)
    landed_moving = false;
  if (!start_anim_playing)
  {
    if (run_loop_playing && !slot_finished(loop_slot))
    {
      if (in_transition)
        e->kill_anim(one_shot_slot);
      else
      {
        // The stop animation follows the stride: phase 0.1 or 0.9 gives RIGHT, 0.5 gives LEFT,
        // 0.25 gives MID. Read it before the loop is killed below.
        const float f = slot_phase(loop_slot);
        const char* stop = (f <= 0.125f || f >= 0.875f)  ? "RUN_TO_IDLE_RIGHT"
                           : (f >= 0.375f && f <= 0.625f) ? "RUN_TO_IDLE_LEFT"
                                                          : "RUN_TO_IDLE_MID";
        play(stop, one_shot_slot, 0x209);
        stop_anim_playing = true;
      }
    }
  }
  else
  {
    start_anim_playing = false;
    e->kill_anim(loop_slot);
    // A start that is nearly done (87.5% or more) is answered with a stop animation; an earlier
    // one is just cut off.
    if (!slot_finished(one_shot_slot) && slot_phase(one_shot_slot) >= 0.875f && !in_transition)
    {
      play("RUN_TO_IDLE_RIGHT", one_shot_slot, 0x209);
      stop_anim_playing = true;
    }
    else
      e->kill_anim(one_shot_slot);
  }
  if (!slot_finished(loop_slot))
    e->kill_anim(loop_slot);
  stop_jockey();
  face_locked_threat();
  run_loop_playing = false;
}

void ai_locomotion_tarnok::process_movement_standing_and_running(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  if (in_transition)
  {
    if (phys)
    {
      const vector3d zero{0.0f, 0.0f, 0.0f};
      // Physics motion is cleared on each transition tick so that it does not add to the
      // animation's own movement.
      phys->set_velocity(zero);
      phys->set_acceleration_factor(zero);
      phys->set_acceleration_correction_factor(zero, 0);
      phys->set_last_acceleration_correction_factor(zero);
    }
  }
  else
    vaulting = false;
  if (phys)
  {
    phys->set_gravity(!vaulting);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
  }
  // Coming from another mode he may be tilted, so he is set upright with his facing and position
  // kept.
  if (prev_mode != LOCO_MODE_STANDING_AND_RUNNING)
    entity_set_abs_po(e, po(e->get_abs_po().get_z_facing(), ground_up, e->get_abs_position()));
  // When locked on and not running, face_locked_threat() steers him instead.
  if (!(locked_on_threat() && !run_input))
    update_heading(dt);
  end_one_shots();
  // With character-relative control, sideways stick alone does not count as moving, unless he is
  // locked on and can strafe.
  const bool moving = !in_transition && stick_magnitude != 0.0f &&
                      (!get_char_rel_movement() || locked_on_threat() || stick_forward != 0.0f);
  if (moving)
    move_on_ground(dt);
  else
    stand_still();
  // A ledge triggers sooner than a hurdle: a timer of 0.15 starts a ledge vault but not a hurdle.
  const float vault_threshold = vault_is_ledge ? 0.1f : 0.2f;
  if (vault_timer >= vault_threshold && !holding_object())
  {
    in_transition = true;
    vaulting = true;
    play(vault_is_ledge ? "RUN_1M_LEDGE" : "RUN_1M_HURDLE", traversal_slot, 0xa09);
    // If the stick stays pushed, this lets him go straight into RUN after the vault without
    // IDLE_TO_RUN. stand_still() clears it once the stick is at zero.
    landed_moving = true;
    vault_timer = 0.0f;
  }
  if (in_transition && vaulting)
  {
    vector3d hit;
    vector3d normal;
    // Tests the path covered since the last position, not just the end point, so a wall crossed
    // within one tick is still found and the animated movement cancelled against its normal.
    if (find_intersection(e->get_last_position(), e->get_abs_position(), e->get_primary_region(), 0x2003, &hit,
                          &normal, nullptr, nullptr))
      e->cancel_animated_movement(normal, 0.0f);
  }
  if (!slot_finished(loop_slot) && is_facing())
    facing = false;
}
