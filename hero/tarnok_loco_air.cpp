// Falling and jumping: the exits of both air modes, every kind of take-off, the double jump,
// dodges, air control, and the landing with its feedback by drop height.

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"

#include <algorithm>
#include <cmath>

namespace
{
// A collision normal below this counts as a ceiling overhead.
constexpr float air_ceiling = -0.83f;
// Means that no drop is being measured. land stores it, and the next airborne update replaces it
// with the hero's height, provided that is above -5000.
constexpr float no_fall_height = -5000.0f;

// Moves v toward 0 by step, not past it.
float toward_zero(float v, float step) { return v > 0.0f ? std::max(0.0f, v - step) : std::min(0.0f, v + step); }
} // namespace

// --- Shared pieces ---------------------------------------------------------------------------

vector3d ai_locomotion_tarnok::flat_unit(vector3d v)
{
  // A nearly vertical vector is returned short instead of being normalised, which avoids dividing
  // by a length near zero. Callers must not count on unit length.
  v.y = 0.0f;
  return v.length2() > min_length2 ? v.normalize() : v;
}

// Being outside the bounds is not enough; the hero must also face farther out on that axis. Past
// max_x with a facing x of -0.5 he is on his way back, and that side does not count.
bool ai_locomotion_tarnok::leaving_bounds() const
{
  const po& at = get_my_entity()->get_abs_po();
  const vector3d p = at.get_position();
  const vector3d f = at.get_z_facing();
  return (p.x < min_x && f.x < 0.0f) || (p.x > max_x && f.x > 0.0f) || (p.z < min_z && f.z < 0.0f) ||
         (p.z > max_z && f.z > 0.0f);
}

// The overlay slot is not among these, so a clip playing there goes on.
void ai_locomotion_tarnok::kill_air_animations() { stop_slots({loop_slot, one_shot_slot, traversal_slot}); }

void ai_locomotion_tarnok::dump_air_action()
{
  if (hero_goal && hero_goal->get_air_action())
    hero_goal->dump_action(hero_goal->get_air_action());
}

void ai_locomotion_tarnok::say_launch_line()
{
  ai_voice_box& voice = owner->get_voice_box();
  // A line being spoken is not interrupted, and the roll must come out at 0.35 or less.
  if (!voice.is_speaking() && static_cast<float>(tarnok::rand()) / 32767.0f <= 0.35f)
    voice.say(pstring("JUMP_LAUNCH"), 0.001f, 1.0f);
}

void ai_locomotion_tarnok::slide_along_wall(vector3d& v) const
{
  const physical_interface* phys = get_my_entity()->physical_ifc();
  if (!phys || !phys->is_flagged(contact_bits))
    return;
  const vector3d n = flat_unit(phys->get_last_collision_normal());
  const float d = dot(n, v);
  vector3d p = v;
  if (d <= 0.0f)
  {
    // Takes away the part of the motion that runs into the wall and keeps the part along it: with
    // normal (1, 0, 0), a horizontal velocity of x -3 and z 4 becomes x 0 and z 4.
    p = n * d;
    if (v.length2() < p.length2())
      p = v;
  }
  v.x -= p.x;
  v.z -= p.z;
  // The vertical speed is read back from the body, so contact with a wall does not change a rise
  // or fall.
  v.y = phys->get_velocity().y;
}

void ai_locomotion_tarnok::impulse(bool vehicle_rule)
{
  entity* e = get_my_entity();
  // The signal that released this take-off is used up, so it cannot release another.
  e->clear_signal_raised(anim_action_signal);
  physical_interface* phys = e->physical_ifc();
  if (!phys)
    return;
  vector3d v = phys->get_velocity();
  // Vertical speed and leftover acceleration are cleared first, so the jump does not depend on how
  // the hero was rising or falling. Horizontal speed is kept.
  v.y = 0.0f;
  phys->set_velocity(v);
  phys->set_acceleration_factor(ZEROVEC);
  phys->set_acceleration_correction_factor(ZEROVEC, 0);
  phys->set_last_acceleration_correction_factor(ZEROVEC);
  vector3d d = YVEC;
  // Up minus forward, normalised, points half up and half back, which throws the hero away from
  // the vehicle at 45 degrees with the same total force.
  if (vehicle_rule && vehicle_jump_off)
    d = normalized(YVEC - flat_unit(e->get_abs_po().get_z_facing()));
  phys->apply_force_increment(d * (jump_force * jump_force_mod), physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  // A negative value keeps fly from taking the last jump's rising speed for the top of this one.
  last_vertical_speed = -1.0f;
}

// --- Landing -------------------------------------------------------------------------------

void ai_locomotion_tarnok::land()
{
  entity* e = get_my_entity();
  // Read before the mode is overwritten, since the clip, its speed and the cleanup below depend on
  // it.
  const bool from_jump = mode == LOCO_MODE_JUMPING;
  prev_mode = mode;
  mode = LOCO_MODE_STANDING_AND_RUNNING;
  play_sound_group(e, "JUMP_LAND");
  stop_slots({loop_slot, one_shot_slot});
  if (from_jump)
  {
    e->kill_anim(traversal_slot);
    double_jumped = dodging = false;
  }
  // fall_start_y holds the highest point since the hero left the ground, so the drop counts from
  // the peak. It is then reset so the next fall starts its own measure.
  const float drop = fall_start_y - e->get_abs_position().y;
  fall_start_y = no_fall_height;
  const char* anim = nullptr;
  // A plain fall of 2 or less plays no clip, and neither does a jump landed with the stick pushed,
  // so the hero runs on. A landing after a jump attack plays one in both cases.
  if (!from_jump && (drop > 2.0f || jump_attack_landing))
    anim = "LAND";
  else if (from_jump && (stick_magnitude < 0.1f || jump_attack_landing))
    anim = swing_break_jump ? "SWING_BREAK_LAND" : "JUMP_LAND";
  if (anim)
  {
    play(anim, traversal_slot, 0xa09);
    if (jump_attack_landing)
      if (entity_anim_tree* t = e->get_anim_tree(traversal_slot))
        t->set_timescale_factor(from_jump ? 0.5f : 0.45f);
    in_transition = mode_changed = true;
    landed_moving = false;
  }
  else
    landed_moving = true;
  // Cleared only here because the choice of clip and its slowing read the flag above; the same
  // holds for swing_break_jump.
  jump_attack_landing = false;
  if (from_jump)
    swing_break_jump = false;
  landing_feedback(drop);
  if (from_jump)
    dump_air_action();
}

void ai_locomotion_tarnok::landing_feedback(float drop)
{
  struct feedback
  {
    float rumble, rumble_time, jolt;
    int bounces;
    float decay;
  };
  if (drop < fall_height_medium)
  {
    ai_event_line("hero lands from a drop of %.2f", drop);
    return;
  }
  // A drop of exactly fall_height_medium already gets the weaker set and one of exactly
  // fall_height_long the stronger. The camera jolts even where there is no rumble device.
  const feedback f = drop < fall_height_long ? feedback{0.5f, 0.4f, 1.0f, 1, 0.7f} : feedback{1.0f, 0.5f, 2.0f, 2, 0.3f};
  if (input_mgr::instance)
    if (rumble_manager* rumble = input_mgr::instance->get_rumble_manager())
      rumble->vibrate(f.rumble, f.rumble_time, 0.0f, 0.0f, 1, 0.3f);
  jolt_camera(f.jolt, f.bounces, f.decay);
  ai_event_line("hero lands from a drop of %.2f: rumble %.1f for %.1f s, camera jolt %.1f x%d", drop, f.rumble,
                f.rumble_time, f.jolt, f.bounces);
}

// --- The exits -----------------------------------------------------------------------------

// The hang, zip and swing exits both modes share; true when one was taken. Jumping also
// waits for the take-off and clears its jump state.
bool ai_locomotion_tarnok::web_exit_taken(bool out_of_bounds)
{
  entity* e = get_my_entity();
  const bool jumping_now = mode == LOCO_MODE_JUMPING;
  // During the wind-up the hero has not left the ground yet, so no web exit is open to him.
  if (jumping_now && jump_windup)
    return false;
  const physical_interface* phys = e->physical_ifc();
  const float vy = phys ? phys->get_velocity().y : 0.0f;
  // prev_mode has to be stored before mode changes, as the movement code tells the first frame of
  // a mode by it.
  const auto leave = [this, jumping_now](eLocoMode to) {
    prev_mode = mode;
    mode = to;
    if (jumping_now)
      double_jumped = dodging = false;
  };
  const bool no_target = !(hero_goal && hero_goal->get_combo_attack_target());
  // A hang needs a hero who is not running, carries nothing and has no combo target. If it is
  // refused, the zip below is still tried under its own conditions.
  if (do_hang() && !run_input && !hero_carries() && no_target && calc_zip(false))
  {
    leave(LOCO_MODE_HANGING);
    if (hero_goal)
      hero_goal->hang_shot = true;
    kill_air_animations();
    if (jumping_now)
    {
      swing_break_jump = false;
      dump_air_action();
    }
    return true;
  }
  if (do_zip() && calc_zip(false) && !hero_carries())
  {
    leave(LOCO_MODE_ZIPPING);
    kill_air_animations();
    if (jumping_now)
    {
      swing_break_jump = false;
      dump_air_action();
    }
    return true;
  }
  // While he rises from a swing break, a button still held from the swing must not put him
  // straight back on a line, so a fresh press is needed. Otherwise holding it is enough.
  const bool swing_request = jumping_now && swing_break_jump && vy > 0.0f ? button_d.pressed : button_d.down;
  if (!swing_request || e->get_abs_position().y >= max_height || out_of_bounds)
    return false;
  leave(LOCO_MODE_SWINGING);
  if (jumping_now)
    kill_air_animations();
  else
    stop_slots({loop_slot, one_shot_slot});
  const char* anim = jumping_now && vy > 0.0f ? "JUMP_TO_SWING" : "FALL_TO_SWING";
  if (vy >= 0.0f)
    play(anim, traversal_slot, 0xa01);
  else
    play(anim, overlay_slot, 0xa09);
  mode_changed = in_transition = true;
  right_hand = swing_entry_no_gravity = swing_entry_from_ground = false;
  if (jumping_now)
  {
    swing_break_jump = false;
    dump_air_action();
  }
  // A descending entry plays on the overlay slot, and the falling branch above left the traversal
  // slot running, so that slot is stopped here.
  if (vy < 0.0f)
    e->kill_anim(traversal_slot);
  return true;
}

// The grab of the wall the air probe faces, after wall_push_time of contact.
bool ai_locomotion_tarnok::wall_grab_taken()
{
  // Contact of 0.1 or less is treated as a brush against the wall.
  if (disable_crawl || wall_push_time <= 0.1f)
    return false;
  if (mode == LOCO_MODE_FALLING)
  {
    stop_slots({loop_slot, one_shot_slot});
    prev_mode = mode;
    mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
    return true;
  }
  if (jump_windup)
    return false;
  kill_air_animations();
  double_jumped = dodging = swing_break_jump = false;
  dump_air_action();
  // No probe is cast here: the wall point and normal are those already in zip_line, so callers
  // must not clear it beforehand.
  crouch_onto(zip_line.hit_point, zip_line.hit_normal, YVEC, nullptr);
  transition_facing = YVEC;
  return true;
}

bool ai_locomotion_tarnok::air_turnaround_taken(bool& out_of_bounds)
{
  // Written before the early return, so the caller has a valid answer in either case.
  out_of_bounds = leaving_bounds();
  // Keeps the peak: leaving the ground at 3, rising to 7 and landing at 2 gives a drop of 5.
  fall_start_y = std::max(fall_start_y, get_my_entity()->get_abs_position().y);
  if (check_swing_turnaround())
    return true;
  owner->flags2 |= ai_interface::flags2_no_wound;
  return false;
}

void ai_locomotion_tarnok::update_mode_falling(float)
{
  bool out = false;
  if (air_turnaround_taken(out))
    return;
  // Landing is tested before the web exits, so a grounded hero lands even with the swing button
  // held.
  if (grounded())
  {
    land();
    return;
  }
  // The first exit that succeeds ends the chain, so the order here is the order of preference.
  if (web_exit_taken(out) || wall_grab_taken() || vehicle_mount_taken())
    return;
  // From the second falling update on, prev_mode is also FALLING, which ends the first-frame setup
  // in process_movement_falling.
  prev_mode = mode;
  mode = LOCO_MODE_FALLING;
}

bool ai_locomotion_tarnok::try_ceiling_crawl()
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  if (!phys)
    return false;
  const float vy = phys->get_velocity().y;
  const bool contact = phys->is_flagged(contact_bits) && phys->get_last_collision_normal().y < air_ceiling;
  // Rising is enough once the wind-up is over. During the wind-up, or at a vertical speed of 0,
  // the hero must really be touching something overhead.
  if (!((!jump_windup && vy > 0.0f) || (contact && vy >= 0.0f)))
    return false;
  zip_line.clear();
  zip_line.start = e->get_abs_position();
  // With contact the probe is 3 body scales long, without it 0.75, so a ceiling is not taken from
  // far below.
  zip_line.end = zip_line.start + YVEC * ((contact ? 3.0f : 0.75f) * body_scale().y);
  // The surface must face nearly straight down: a normal with y -0.95 passes and one with y -0.7
  // is refused.
  if (!zip_line.check_collision(0x2603, false) || (zip_line.kind & LINE_NONCRAWL) ||
      zip_line.hit_normal.y >= air_ceiling || !point_within_bounds(zip_line.hit_point))
    return false;
  if (disable_crawl || !button_a.down || hero_carries())
  {
    // Nothing to hold on to: the head stops the rise.
    phys->set_velocity(ZEROVEC);
    // True although the mode has not changed, so the remaining exits are skipped for this update.
    return true;
  }
  kill_air_animations();
  double_jumped = dodging = swing_break_jump = false;
  // Taken before crouch_onto puts the hero on the ceiling, and used again as transition_facing.
  const vector3d facing = e->get_abs_po().get_z_facing();
  crouch_onto(zip_line.hit_point, zip_line.hit_normal, facing, "JUMP_TO_CROUCH_CEILING");
  in_transition = arrived_from_jump = true;
  transition_facing = facing;
  return true;
}

// Lands, or when the hero rose into a ceiling he can hold with the jump button, takes to it.
void ai_locomotion_tarnok::land_or_take_ceiling()
{
  entity* e = get_my_entity();
  const physical_interface* phys = e->physical_ifc();
  zip_line.clear();
  zip_line.start = e->get_abs_position();
  zip_line.end = zip_line.start + YVEC * (3.0f * body_scale().y);
  // The hit fields are read only after check_collision has succeeded; before that they hold
  // nothing from this probe.
  const bool ceiling_above = !disable_crawl && phys && phys->get_velocity().y >= 0.0f && phys->is_flagged(contact_bits) &&
                             button_a.down && !hero_carries() && phys->get_last_collision_normal().y < air_ceiling &&
                             zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
                             zip_line.hit_normal.y < air_ceiling && point_within_bounds(zip_line.hit_point);
  if (!ceiling_above)
  {
    land();
    return;
  }
  kill_air_animations();
  double_jumped = dodging = swing_break_jump = jump_attack_landing = false;
  prev_mode = mode;
  mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
  dump_air_action();
}

// The dodge's end: the hero falls or stands where it left him.
void ai_locomotion_tarnok::end_dodge()
{
  kill_air_animations();
  double_jumped = dodging = landed_moving = swing_break_jump = jump_attack_landing = false;
  prev_mode = mode;
  if (!grounded())
  {
    mode = LOCO_MODE_FALLING;
    stand_upright();
    // process_movement_falling starts no clip, so the falling loop has to be started here.
    play("FALLING", loop_slot, 0xa01);
    mode_changed = true;
  }
  else
    mode = LOCO_MODE_STANDING_AND_RUNNING;
  dump_air_action();
}

void ai_locomotion_tarnok::update_mode_jumping(float)
{
  bool out = false;
  if (air_turnaround_taken(out))
    return;
  // A dodge cannot be cut short by landing or by a web exit; its clip must finish first. The wall
  // grab and the ceiling below stay open to it.
  if (dodging)
  {
    owner->flags2 |= ai_interface::flags2_dodging;
    if (slot_finished(one_shot_slot))
    {
      end_dodge();
      return;
    }
  }
  else if (!jump_windup && grounded())
  {
    land_or_take_ceiling();
    return;
  }
  else if (web_exit_taken(out))
    return;
  if (wall_grab_taken() || try_ceiling_crawl())
    return;
  // A vehicle is mounted only after the wind-up, and the air action is dropped since the jump ends
  // there.
  if (!jump_windup && vehicle_mount_taken())
  {
    dump_air_action();
    return;
  }
  // Marks the take-off as done: with prev_mode at JUMPING, process_movement_jumping goes to fly
  // from now on.
  prev_mode = mode;
  mode = LOCO_MODE_JUMPING;
}

// --- Falling -------------------------------------------------------------------------------

void ai_locomotion_tarnok::process_movement_falling(float dt)
{
  entity* e = get_my_entity();
  // 0.99 is the cosine of about 8 degrees; a smaller tilt is left alone.
  if (dot(e->get_abs_po().get_y_facing(), YVEC) < 0.99f)
    stand_upright();
  turn_180_playing = turn_180_from_idle = false;
  turn_180_timer = 0.0f;
  // A fall starts at a third of the full gravity factor: a maximum of 3 gives 1 on the first
  // frame.
  if (prev_mode != LOCO_MODE_FALLING)
    gravity_mod = 0.33333f * max_gravity_mod;
  physical_interface* phys = e->physical_ifc();
  if (!phys)
    return;
  phys->set_gravity(true);
  phys->set_adv_standing(false);
  phys->set_always_standing(false);
  update_heading(dt);
  vector3d f = e->get_abs_po().get_z_facing();
  f.y = 0.0f;
  if (f.length2() > min_length2)
    f.normalize();
  const vector3d suck = process_vehicle_suckin(dt);
  // Horizontal speed is set outright from the stick, so a fall carries no momentum of its own:
  // half stick gives 3.75. Vertical speed stays with physics.
  vector3d v{7.5f * stick_magnitude * f.x + suck.x, phys->get_velocity().y, 7.5f * stick_magnitude * f.z + suck.z};
  slide_along_wall(v);
  phys->set_velocity(v);
}

// --- Jumping -------------------------------------------------------------------------------

void ai_locomotion_tarnok::process_movement_jumping(float dt)
{
  entity* e = get_my_entity();
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_gravity(true);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
  }
  if (dot(e->get_abs_po().get_y_facing(), YVEC) < 0.99f)
    stand_upright();
  if (turn_180_playing && !swing_break_jump && slot_finished(traversal_slot))
    turn_180_playing = false;
  // prev_mode picks the kind of take-off, which is meant for the first frame of the jump; the next
  // update that stays in this mode moves on to fly.
  switch (prev_mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    take_off_from_ground();
    break;
  case LOCO_MODE_VEHICLE:
    take_off_from_vehicle();
    break;
  case LOCO_MODE_SWINGING:
    take_off_from_swing();
    break;
  default:
    fly(dt);
    break;
  }
}

void ai_locomotion_tarnok::take_off_from_ground()
{
  entity* e = get_my_entity();
  const float a = alt_y_axis.state;
  const float b = alt_x_axis.state;
  const bool from_ground = prev_mode == LOCO_MODE_STANDING_AND_RUNNING;
  // Launcher requests come before dodges and plain jumps. The launcher only sets up a wind-up
  // here; the impulse follows from fly.
  if (from_ground && (dragon_punch_request || dragon_kick_request) && !(hero_goal && hero_goal->get_air_action()))
  {
    if (hero_goal)
      hero_goal->start_launcher(dragon_punch_request);
    e->clear_signal_raised(anim_action_signal);
    jump_windup = true;
    dodging = swing_break_jump = double_jumped = dragon_punch_request = dragon_kick_request = false;
  }
  else if (from_ground && (std::fabs(a) > 0.35f || std::fabs(b) > 0.35f) && !hero_carries() &&
           !(hero_goal && hero_goal->get_combo_attack_target()))
  {
    dragon_punch_request = dragon_kick_request = false;
    // Sideways wins over forward and back: with a at -0.5 and b at 0.4 the hero dodges right.
    const char* anim = b < -0.35f ? "DODGE_LEFT" : (b > 0.35f ? "DODGE_RIGHT" : (a < -0.35f ? "DODGE_FORWARD" : "DODGE_BACK"));
    play(anim, one_shot_slot, 0xa09);
    mode_changed = true;
    // A dodge has no wind-up and gets no impulse, and fly leaves it alone until end_dodge.
    jump_windup = false;
    say_launch_line();
    dodging = true;
    swing_break_jump = double_jumped = false;
  }
  else
  {
    say_launch_line();
    dragon_punch_request = dragon_kick_request = dodging = false;
    const bool crouched = prev_mode == LOCO_MODE_CROUCHED_AND_CRAWLING;
    play(crouched ? "CROUCH_JUMP_TAKEOFF" : (running_jump ? "RUN_JUMP_TAKEOFF" : "JUMP_TAKEOFF"), one_shot_slot, 0xa09);
    mode_changed = true;
    // A running jump leaves the ground at once. Standing and crouched jumps wait in fly for the
    // clip's signal, or for its end.
    jump_windup = crouched || !running_jump;
    if (!jump_windup)
      impulse(false);
  }
  // A signal left by an earlier clip would end the new wind-up too soon.
  e->clear_signal_raised(anim_action_signal);
  swing_break_jump = double_jumped = false;
}

void ai_locomotion_tarnok::take_off_from_vehicle()
{
  entity* e = get_my_entity();
  say_launch_line();
  // A grappling hero stays attached through the wind-up and is dismounted in fly; otherwise he is
  // pushed off immediately.
  if (owner->get_vehicle_slave())
  {
    play((owner->get_vehicle_name() + "_GRAPPLE_JUMP").c_str(), one_shot_slot, 0x209);
    mode_changed = true;
    jump_windup = true;
  }
  else
  {
    jump_windup = false;
    stand_upright();
    impulse(true);
  }
  e->clear_signal_raised(anim_action_signal);
  swing_break_jump = double_jumped = dodging = false;
}

void ai_locomotion_tarnok::take_off_from_swing()
{
  entity* e = get_my_entity();
  say_launch_line();
  jump_windup = false;
  e->cancel_animated_movement(ZEROVEC, 0.0f);
  // The old motion is cleared so that the launch depends on the force below alone.
  zero_motion();
  // k goes from 0 to 1 as the line lengthens, and the forward force from 0.5 to 1.5 times its
  // base. With a maximum of 1.5 and a length factor of 1.25, k is 0.5 and the factor 1. The guard
  // avoids dividing by a value near 0.
  const float k = max_swing_length_mod <= 1.1f ? 0.0f : (swing_length_mod - 1.0f) / (max_swing_length_mod - 1.0f);
  const vector3d force =
      YVEC * swing_break_force + e->get_abs_po().get_z_facing() * ((k + 0.5f) * swing_break_momentum_force);
  swing_break_velocity = force;
  physical_interface* phys = e->physical_ifc();
  if (phys)
    phys->apply_force_increment(force, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  last_vertical_speed = -1.0f;
  if (swing_break_flip && !hero_carries())
  {
    swing_break_flip = false;
    play(swing_break_jump ? "SWING_BREAK_FLIP" : "JUMP_FLIP", one_shot_slot, 0xa09);
    // The flip uses up the double jump, so fly will not grant another.
    double_jumped = true;
    if (phys)
      phys->apply_force_increment(YVEC * swing_break_double_jump_force, physical_interface::IMPULSE_FORCE, IGNORE_LOC,
                                  0);
  }
}

void ai_locomotion_tarnok::fly(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  if (dodging || !phys)
    return;
  swing_break_flip = false;
  // The end of the clip is a fallback for a missing signal, but it waits while the hero goal still
  // has actions running.
  if (jump_windup && (e->signal_raised(anim_action_signal) ||
                      (slot_finished(one_shot_slot) && (!hero_goal || !hero_goal->has_actions()))))
  {
    if (owner->get_vehicle_slave())
    {
      // He must be off the vehicle before the impulse is applied.
      owner->dismount_vehicle();
      stand_upright();
    }
    jump_windup = false;
    impulse(true);
  }
  if (jump_windup)
  {
    vector3d v = phys->get_velocity();
    // The hero stays on the spot while he winds up.
    v.x = v.z = 0.0f;
    phys->set_velocity(v);
    return;
  }
  update_heading(dt);
  const vector3d v = phys->get_velocity();
  const vector3d f = flat_unit(e->get_abs_po().get_z_facing());
  // Catches the top of the jump, as when the speed goes from 0.4 to -0.1, and eases the start of
  // the descent to half the full gravity factor. A double jump skips this.
  if (v.y < 0.0f && last_vertical_speed > 0.0f && !double_jumped)
    gravity_mod = 0.5f * max_gravity_mod;
  last_vertical_speed = v.y;
  // The press counts only while he is still rising, and once per jump.
  if (v.y > 0.0f && jump_pressed && !double_jumped && !hero_carries() && !vehicle_jump_off)
  {
    play(swing_break_jump ? "SWING_BREAK_FLIP" : "JUMP_FLIP", one_shot_slot, 0xa09);
    double_jumped = true;
    const float force = swing_break_jump ? swing_break_double_jump_force : double_jump_force * double_jump_force_mod;
    phys->apply_force_increment(YVEC * force, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  }
  const entity_anim_tree* shot = e->get_anim_tree(one_shot_slot);
  if (!shot || (slot_finished(one_shot_slot) && shot->get_control_a().has(0x8)))
  {
    play(swing_break_jump ? "SWING_BREAK_FLY" : "JUMP_FLY", one_shot_slot, 0xa01);
    mode_changed = true;
    // Character collisions come on again only when the flying clip takes over, after the jump off
    // the vehicle.
    if (vehicle_jump_off)
      e->set_character_collisions_active(true);
  }
  const float speed = double_jumped ? double_jump_xz_move_speed * double_jump_xz_speed_mod
                                    : jump_xz_move_speed * jump_xz_speed_mod;
  const vector3d m = f * (stick_magnitude * speed);
  vector3d base{0.0f, v.y, 0.0f};
  if (swing_break_jump)
  {
    float r = 5.0f * dt;
    const float c = dot(flat_unit(m), flat_unit(swing_break_velocity));
    // Steering against the carried motion makes it fade faster: at right angles it loses 5 units a
    // second, straight against it 10.
    if (c < 0.0f)
      r *= 1.0f + std::fabs(c);
    swing_break_velocity.x = toward_zero(swing_break_velocity.x, r);
    swing_break_velocity.z = toward_zero(swing_break_velocity.z, r);
    // The carried speed is the base and the stick is added to it, so letting go of the stick does
    // not stop the hero after a swing.
    base = vector3d{swing_break_velocity.x, v.y, swing_break_velocity.z};
  }
  vector3d next = base + m + process_vehicle_suckin(dt);
  // Applied last, so the carried speed and the pull of a vehicle are held back by the wall as
  // well.
  slide_along_wall(next);
  phys->set_velocity(next);
}
