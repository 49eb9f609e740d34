// The hero's heading: the camera heading the stick is measured against, the turn toward the
// requested motion by mode, the 180-degree turns and the swing steering.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/target_info.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float heading_pi = std::numbers::pi_v<float>;
// Three quarters of pi, or 135 degrees; from here on a turn is played as a 180-degree animation.
constexpr float big_turn = 2.3561945f;
// Both limits are compared with the height of the hero's up: within about 51 degrees of upright is
// a floor, within about 34 of upside down a ceiling, and the rest is wall.
constexpr float heading_floor_limit = 0.634765625f;
constexpr float heading_ceiling_limit = -0.830078125f;

// Corrects by one full turn at most, enough for the difference of two angles that each lie within
// half a turn: 3.5 becomes -2.78.
float wrap_half_turn(float a)
{
  if (a > heading_pi)
    return a - 2.0f * heading_pi;
  if (a < -heading_pi)
    return a + 2.0f * heading_pi;
  return a;
}

// Moves v toward 0 by step, not past it.
float decay(float v, float step) { return v > 0.0f ? std::max(0.0f, v - step) : std::min(0.0f, v + step); }
} // namespace

void ai_locomotion_tarnok::update_camera_heading()
{
  if (control_orientation_locked)
    return;
  const camera* view = view_camera();
  if (!view)
    return;
  const po& at = view->get_abs_po();
  vector3d f = at.get_z_facing();
  if (std::fabs(f.x) < 0.0001f && std::fabs(f.z) < 0.0001f)
  {
    // Looking straight up or down, the camera's up gives the heading.
    f = at.get_y_facing();
    if (std::fabs(f.x) < 0.0001f && std::fabs(f.z) < 0.0001f)
      return;
  }
  // Reached only when a new heading is about to be written, so a locked or missing camera leaves
  // both values as they were.
  prev_camera_heading = camera_heading;
  // Measured from +z toward +x: facing +z gives 0 and facing +x gives a quarter turn.
  camera_heading = clip_angle(heading_pi / 2.0f - safe_atan2(f.z, f.x));
}

void ai_locomotion_tarnok::apply_rotation(float angle)
{
  if (mode == LOCO_MODE_HANGING)
  {
    // A hanging hero circles the vertical through his anchor. Turning about his own origin would
    // carry his front from under it, and hang_line_cut would break the line.
    vector3d pivot = hang_line.hit_point;
    pivot.y = get_my_entity()->get_abs_position().y;
    ai_locomotion::apply_rotation(angle, pivot);
    return;
  }
  ai_locomotion::apply_rotation(angle);
}

// Applies this frame's turn and returns the step, or the whole remaining angle while an animation
// carries the turn. Hanging, swinging and the latched half turn return 0 even though the heading
// may change.
float ai_locomotion_tarnok::update_heading(float dt)
{
  if (stick_magnitude == 0.0f)
    reverse_turn_latched = false;
  switch (mode)
  {
  case LOCO_MODE_HANGING:
    // One full turn a second with the stick fully sideways.
    apply_rotation(-2.0f * heading_pi * dt * stick_side);
    return 0.0f;
  case LOCO_MODE_SWINGING:
    return steer_swing(dt);
  case LOCO_MODE_STANDING_AND_RUNNING:
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
  case LOCO_MODE_FALLING:
  case LOCO_MODE_JUMPING:
    break;
  default:
    return 0.0f;
  }
  if (stick_magnitude == 0.0f || in_transition)
    return 0.0f;
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
    return turn_crawling(dt);
  if (get_char_rel_movement())
    return reverse_rule(dt);
  return turn_on_ground_or_in_air(dt);
}

// Steering relative to the hero himself. A stick past 0.3 turns him round once; the latch holds
// until it falls under 0.1, so wavering between the two cannot spin him again.
float ai_locomotion_tarnok::reverse_rule(float dt)
{
  if (stick_forward > 0.3f)
  {
    if (!reverse_turn_latched)
      apply_rotation(heading_pi);
    reverse_turn_latched = true;
    return 0.0f;
  }
  if (stick_forward >= 0.1f)
    return 0.0f;
  reverse_turn_latched = false;
  // Half a turn a second at full stick, with nothing up to 0.25: stick 0.5 over 0.02 s gives about
  // -0.031 radians.
  const float t = std::fabs(stick_side) <= 0.25f ? 0.0f : -heading_pi * dt * stick_side;
  apply_rotation(t);
  return t;
}

float ai_locomotion_tarnok::turn_on_ground_or_in_air(float dt)
{
  const float d = get_motion_diff();
  const bool jumping_now = mode == LOCO_MODE_JUMPING;
  const int turn_slot = jumping_now ? traversal_slot : one_shot_slot;
  // In the air only a first jump without a grapple slave may play the big turn; other jumps turn
  // by steps.
  const bool big_turns = mode == LOCO_MODE_STANDING_AND_RUNNING ||
                         (jumping_now && !double_jumped && !owner->get_grapple_slave());
  // A jump also waits for its traversal slot, which the turn would replace, unless he has just
  // broken from a swing.
  if (big_turns && std::fabs(d) >= big_turn && !turn_180_playing &&
      (!jumping_now || swing_break_jump || slot_finished(traversal_slot)))
  {
    // A turn from a run plays the run's own turn, which carries the hero round by itself;
    // from a stand, in a jump, or without that turn in the hero's table, the standing one.
    turn_180_from_idle = true;
    const bool from_run = !jumping_now && run_loop_playing && run_input;
    // play_animation reports whether the hero has this turn; on failure the else branch plays the
    // standing one, and turn_180_from_idle stays true.
    if (from_run && owner->play_animation(pstring("RUN_180_TURN"), one_shot_slot, 0x209, nullptr, false))
    {
      turn_180_from_idle = false;
      get_my_entity()->kill_anim(loop_slot);
    }
    else
      play(swing_break_jump ? "SWING_BREAK_180_TURN" : (jumping_now ? "JUMP_180_TURN" : "IDLE_180_TURN"), turn_slot,
           jumping_now ? 0xa09 : 0x209);
    turn_180_playing = true;
    return d;
  }
  // While the animation turns him no step is added, or he would turn twice. A jump out of a swing
  // is exempt and keeps turning by steps.
  if ((mode == LOCO_MODE_STANDING_AND_RUNNING || jumping_now) && turn_180_playing && !swing_break_jump &&
      !slot_finished(turn_slot))
    return d;
  // The most he may turn this frame. At 0.02 s that is about 0.126, so a wanted 0.5 is spread over
  // four frames.
  float r = 2.0f * heading_pi * dt;
  if (jumping_now && double_jumped)
    r *= 0.5f;
  // Out of a swing he turns nine times as fast while the traversal animation plays and three times
  // after it.
  if (jumping_now && swing_break_jump)
    r *= slot_finished(traversal_slot) ? 3.0f : 9.0f;
  const float step = std::clamp(d, -r, r);
  apply_rotation(step);
  return step;
}

void ai_locomotion_tarnok::turn_about_own_up(float angle)
{
  entity* e = get_my_entity();
  po p = e->get_abs_po();
  const vector3d at = p.get_position();
  po turn;
  turn.set_rot(p.get_y_facing(), angle);
  // The position is taken out before multiplying and put back after, since the rotation would
  // otherwise carry him around the world's origin.
  p.set_position(vector3d{0.0f, 0.0f, 0.0f});
  p = p * turn;
  p.fixup();
  p.set_position(at);
  entity_set_abs_po(e, p);
}

// The angle a crawling hero wants to turn, in the sense of his own up. On a floor it is the plain
// motion difference, on a ceiling its negative because he is upside down, and on a wall it comes
// from the view or, failing that, from his heading.
float ai_locomotion_tarnok::crawl_request(bool& look_around_wall) const
{
  const entity* e = get_my_entity();
  const float up_y = e->get_abs_po().get_y_facing().y;
  look_around_wall = false;
  if (up_y > heading_floor_limit)
    return get_motion_diff();
  if (up_y < heading_ceiling_limit)
    return -get_motion_diff();
  const camera* view = view_camera();
  if (!look_around_view() || !view)
    return wrap_half_turn(get_heading() - stick_angle);
  look_around_wall = true;
  vector3d a = view->get_abs_po().get_z_facing();
  vector3d b = view->get_abs_po().get_y_facing();
  float angle = stick_angle;
  // The camera's up lies along his own up here, so at stick angle zero the turned vector would
  // point straight off the wall. Swapping the axes gives a direction along it, and the angle's
  // sign changes with them.
  if (std::fabs(dot(b, e->get_abs_po().get_y_facing())) >= 0.99999f)
  {
    std::swap(a, b);
    angle = -angle;
  }
  po turn;
  turn.set_rot(a, angle);
  const vector3d v = turn.non_affine_slow_xform(b);
  if (e->physical_ifc())
    return calculate_xz_angle_relative_to_local_po(const_cast<entity*>(e), v);
  const vector3d f = e->get_abs_po().get_z_facing();
  return wrap_half_turn(safe_atan2(-v.x, v.z) - safe_atan2(-f.x, f.z));
}

float ai_locomotion_tarnok::turn_crawling(float dt)
{
  if (get_crawl_char_rel_movement())
  {
    // The same latch and dead zones as reverse_rule, but sideways steps go about his own up so
    // that he stays flat on the wall.
    if (stick_forward > 0.3f)
    {
      if (!reverse_turn_latched)
        apply_rotation(heading_pi);
      reverse_turn_latched = true;
      return 0.0f;
    }
    if (stick_forward >= 0.1f)
      return 0.0f;
    reverse_turn_latched = false;
    const float t = std::fabs(stick_side) <= 0.25f ? 0.0f : -heading_pi * dt * stick_side;
    turn_about_own_up(t);
    return t;
  }
  bool look_around_wall = false;
  const float d = crawl_request(look_around_wall);
  // A traversal animation still playing is left to finish; the angle is reported without being
  // applied.
  if (!slot_finished(traversal_slot))
    return d;
  if (std::fabs(d) >= 0.75f * heading_pi)
  {
    play(tight_space ? "CRAWL_180_TURN_TIGHT" : "CRAWL_180_TURN", traversal_slot, 0xa09);
    turn_180_playing = true;
    // The gait starts again from its first step.
    right_hand = false;
    return d;
  }
  const float step = std::clamp(d, -2.0f * heading_pi * dt, 2.0f * heading_pi * dt);
  turn_about_own_up(step);
  return step;
}

float ai_locomotion_tarnok::steer_swing(float dt)
{
  sTarnokLocoSwinger& s = swinger;
  // During a turnaround the leans and extra length are dropped, so steering starts from neutral
  // afterwards.
  if (swing_turnaround)
  {
    s.forward_lean = s.side_lean = 0.0f;
    swing_length_mod = 1.0f;
    return 0.0f;
  }
  const float spread = max_swing_length_mod - 1.0f;
  if (!swing_break_jump)
  {
    // Holding the button lengthens the web at a quarter of the rate it shortens: the full range
    // takes 4 s out and 1 s back.
    swing_length_mod += button_d.down ? 0.25f * spread * dt : -spread * dt;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    swing_length_mod = std::clamp(swing_length_mod, 1.0f, std::max(1.0f, max_swing_length_mod));
  }
  // The lean grows only while the stick is pushed further than it; otherwise it sinks back toward
  // zero.
  if (stick_forward == 0.0f || swing_break_jump || std::fabs(stick_forward) <= std::fabs(s.forward_lean))
    s.forward_lean = decay(s.forward_lean, 1.5f * dt);
  else
    s.forward_lean += dt * stick_forward;
  const entity* e = get_my_entity();
  const camera* view = view_camera();
  if (hero_camera && hero_camera->get_mode() != 7 && !locked_on_threat())
    s.steer_sign = 1.0f;
  // The steering sense is chosen anew only when a side lean begins or the stick changes side, so a
  // camera moving round him does not reverse a lean midway.
  const bool side_starts = s.side_lean == 0.0f && stick_side != 0.0f;
  const bool side_turns = (prev_stick_side <= 0.0f && 0.0f < stick_side) || (prev_stick_side >= 0.0f && 0.0f > stick_side);
  if ((side_starts || side_turns) && view)
  {
    const vector3d a = e->get_abs_po().get_z_facing();
    const vector3d b = view->get_abs_po().get_z_facing();
    // A camera facing against the hero on the ground plane swaps left and right, so the side lean
    // is reversed to match the screen.
    s.steer_sign = a.x * b.x + a.z * b.z < 0.0f ? -1.0f : 1.0f;
  }
  if (stick_side == 0.0f || swing_break_jump || std::fabs(stick_side) <= std::fabs(s.side_lean))
    s.side_lean = decay(s.side_lean, dt);
  else
    s.side_lean -= s.steer_sign * dt * stick_side;
  s.forward_lean = std::clamp(s.forward_lean, -1.0f, 1.0f);
  s.side_lean = std::clamp(s.side_lean, -1.0f, 1.0f);
  const float y = e->get_abs_position().y;
  // Within 2 units of either height limit, the lean that would carry him further past it is
  // dropped.
  if (y >= max_height - 2.0f && s.forward_lean < 0.0f)
    s.forward_lean = 0.0f;
  if (y <= min_height + 2.0f && s.forward_lean > 0.0f)
    s.forward_lean = 0.0f;
  // A longest web of 1 or less leaves nothing to divide by: the swing steers as the shortest.
  float k = spread > 0.0f ? 1.0f - (swing_length_mod - 1.0f) / spread : 1.0f;
  // Full rate at the shortest web and half at the longest. With a maximum of 1.5 and a current
  // 1.25, k is 0.5 and the factor 0.75.
  s.rope_length += (0.5f * k + 0.5f) * dt * s.forward_lean * s.climb_speed;
  // Set after the rope step, so an attack halves the sideways steering alone.
  if (hero_goal && hero_goal->swing_attack_active)
    k = 0.0f;
  s.swing_yaw += (0.5f * k + 0.5f) * dt * s.side_lean * s.yaw_speed;
  return 0.0f;
}

// Predicts the turn without making it. Unlike update_heading it gives the whole wanted angle, not
// this frame's share, except under the character-relative rules.
float ai_locomotion_tarnok::get_heading_change(float dt) const
{
  const bool counted = mode == LOCO_MODE_STANDING_AND_RUNNING || mode == LOCO_MODE_CROUCHED_AND_CRAWLING ||
                       mode == LOCO_MODE_FALLING || mode == LOCO_MODE_JUMPING;
  if (!counted || stick_magnitude == 0.0f || in_transition)
    return 0.0f;
  const bool sideways_only =
      (mode == LOCO_MODE_STANDING_AND_RUNNING && get_char_rel_movement()) ||
      (mode == LOCO_MODE_CROUCHED_AND_CRAWLING && (get_crawl_char_rel_movement() || get_char_rel_movement()));
  if (sideways_only)
    return std::fabs(stick_side) <= 0.25f ? 0.0f : -heading_pi * dt * stick_side;
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
  {
    bool look_around_wall = false;
    return crawl_request(look_around_wall);
  }
  return get_motion_diff();
}
