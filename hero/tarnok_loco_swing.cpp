// Swinging: the entry, one web per arc attached ahead of and above the hero, the pendulum
// step, bounces off walls, clinging, landing, the exits and the turnaround at the bounds.

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/target_info.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr float swing_pi = std::numbers::pi_v<float>;
// The phase runs from 2048 to 4096 for each web, and swing_step feeds it through 1 + cos(pi *
// phase / 2048), which gives 0 at 2048, 1 at 3072 and 2 at 4096. The rope thus starts at the angle
// it was attached at, hangs at the bottom of the arc at 3072 and ends as far past it.
constexpr float arc_start = 2048.0f;
constexpr float arc_end = 4096.0f;
// Phase units per 1/30 s below which no web swings, so that even a web too long for the
// pendulum's rate ends its arc.
constexpr float least_swing_rate = 10.0f;
// Height above the hero at which the drawn strand ends. The pendulum's pivot is a different point,
// as high above him as the web is long.
constexpr float anchor_height = 40.0f;

// Needs both a flagged contact and a last normal that points down past ceiling_limit. A wall or
// floor contact, or an entity without physics, gives false.
bool ceiling_contact(const physical_interface* phys)
{
  return phys && phys->is_flagged(ai_locomotion_tarnok::contact_bits) &&
         phys->get_last_collision_normal().y < ai_locomotion_tarnok::ceiling_limit;
}
} // namespace

bool ai_locomotion_tarnok::villain_on_helicopter() const
{
  const ai_interface* vehicle = owner->get_vehicle_slave();
  return hero_goal && hero_goal->is_player_grimbo() && vehicle && vehicle->get_locomotion() &&
         vehicle->get_locomotion()->get_type() == HELICOPTER;
}

// Can be true while mode is something else, so the steps below that change the swing test mode
// itself.
bool ai_locomotion_tarnok::swinging() const { return mode == LOCO_MODE_SWINGING || villain_on_helicopter(); }

// Callers stop the loop and one-shot slots before this call, because the idle starts here in
// loop_slot and a later stop would end it. They set in_transition, crouching_in_place and
// transition_facing afterwards. A null transition plays no one-shot.
void ai_locomotion_tarnok::crouch_onto(const vector3d& point, const vector3d& normal, const vector3d& facing_hint,
                                       const char* transition)
{
  entity* e = get_my_entity();
  play("CROUCH_IDLE", loop_slot, 0x205);
  if (entity_anim_tree* anim = e->get_anim_tree(loop_slot))
    anim->frame_advance(0.0f, false);
  if (transition)
    play(transition, traversal_slot, 0x201);
  cling(point, normal, facing_hint);
  prev_mode = mode;
  mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
}

// The facing hint must not run along the normal, or the two cannot span a placement. For walls
// hit_wall passes YVEC, while the ceiling cases pass the hero's own facing. He sits floor_offset
// out from the hit point.
void ai_locomotion_tarnok::cling(const vector3d& point, const vector3d& normal, const vector3d& facing_hint)
{
  entity* e = get_my_entity();
  entity_set_abs_po(e, po(facing_hint, normal, point + normal * floor_offset));
  if (physical_interface* phys = e->physical_ifc())
  {
    // Gravity would pull him off a wall or ceiling, so it goes off before standing is handed to
    // the advanced mode.
    phys->set_gravity(false);
    phys->set_adv_standing(true);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
  }
  e->invalidate_frame_delta();
  mode_changed = true;
}

void ai_locomotion_tarnok::fall_off(const vector3d& point, const vector3d& normal, const vector3d& facing_hint)
{
  entity* e = get_my_entity();
  prev_mode = mode;
  mode = LOCO_MODE_FALLING;
  stop_slots({loop_slot, one_shot_slot});
  play("FALLING", loop_slot, 0xa01);
  mode_changed = true;
  // An upright placement needs a facing that is not vertical. Past 0.99, about 8 degrees from
  // vertical, the hint gives way to the normal, and a vertical normal in turn gives way to the
  // hero's present facing.
  vector3d facing = std::fabs(dot(facing_hint, YVEC)) > 0.99f ? normal : facing_hint;
  if (std::fabs(dot(facing, YVEC)) > 0.99f)
    facing = e->get_abs_po().get_z_facing();
  entity_set_abs_po(e, po(facing, YVEC, point + normal));
}

// Leaves the swing's own clips running. Callers stop the loop afterwards but must spare
// one_shot_slot, where the landing clip has just started. The right_hand flag picks the clip for
// the arm that held the last web.
void ai_locomotion_tarnok::land_from_swing(const vector3d& point, const vector3d& normal)
{
  prev_mode = mode;
  mode = LOCO_MODE_STANDING_AND_RUNNING;
  play(right_hand ? "R_SWING_LAND" : "L_SWING_LAND", one_shot_slot, 0xa09);
  mode_changed = stop_anim_playing = true;
  entity_set_abs_position(get_my_entity(), point + normal * floor_offset);
}

// --- The frame -------------------------------------------------------------------------------

// The entry phase while its animation plays; true when it has taken the frame (left the mode
// or still entering).
bool ai_locomotion_tarnok::swing_entry()
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  // Read before zero_motion below can wipe it, because the ceiling and floor probes still need to
  // know which way he was moving.
  const vector3d v = phys ? phys->get_velocity() : ZEROVEC;
  if (phys)
  {
    phys->set_gravity(!swing_entry_no_gravity);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    // An entry from a crawl hangs in place while its clip plays, and one from the ground must not
    // carry upward speed into the swing.
    if (swing_entry_no_gravity || (swing_entry_from_ground && v.y > 0.0f))
      zero_motion();
  }
  const vector3d p = e->get_abs_position();
  const vector3d s = body_scale();
  // Either sign of upward motion counts. With the velocity just zeroed, the last frame's movement
  // can still show a rise.
  const bool rising = v.y > 0.0f || (e->is_frame_delta_valid() && e->get_frame_delta().get_position().y > 0.0f);
  zip_line.clear();
  zip_line.start = p;
  zip_line.end = p + YVEC * s.y;
  // Probes one body height up, and only while rising, so a ceiling he is merely passing under does
  // not catch him.
  if (rising && zip_line.check_collision(0x2603, false))
  {
    prev_mode = mode;
    // A hero who carries something, or a hit outside the bounds, cannot take the ceiling and falls
    // instead.
    if (!hero_carries() && point_within_bounds(zip_line.hit_point))
    {
      mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
      play("JUMP_TO_CROUCH_CEILING", traversal_slot, 0xa01);
      stop_slots({loop_slot, one_shot_slot});
      right_hand = false;
      transition_facing = e->get_abs_po().get_z_facing();
      if (swing_web_line)
        swing_web_line->set_visible(false);
    }
    else
    {
      mode = LOCO_MODE_FALLING;
      stop_slots({loop_slot, one_shot_slot, traversal_slot});
      stand_upright();
      play("FALLING", loop_slot, 0xa01);
    }
    mode_changed = true;
    return true;
  }
  zip_line.clear();
  zip_line.start = p;
  zip_line.end = p - YVEC * (1.5f * s.y);
  // An entry from the ground is still grounded on its first frames, so for it only downward speed
  // counts as landing. Without that test it would land again before leaving the floor. The probe
  // reaches 1.5 body heights down.
  if (((!swing_entry_from_ground && grounded()) || v.y < 0.0f) && zip_line.check_collision(0x2603, false))
  {
    land_from_swing(zip_line.hit_point, zip_line.hit_normal);
    stop_slots({loop_slot, traversal_slot});
    play_sound_group(e, "JUMP_LAND");
    in_transition = false;
    if (swing_web_line)
      swing_web_line->set_visible(false);
    return true;
  }
  // Once the clip ends this returns false, and process_movement_swinging goes on in the same
  // frame. It sees that in_transition has just dropped and attaches the first web.
  if (slot_finished(traversal_slot))
  {
    e->kill_anim(traversal_slot);
    in_transition = swing_entry_no_gravity = swing_entry_from_ground = false;
  }
  return in_transition;
}

// Starts a new arc at the hero's present place. With after_entry the leans, the length factor and
// the fast flag start afresh; otherwise this web follows a finished arc and keeps them.
void ai_locomotion_tarnok::attach_swing_web(bool after_entry)
{
  entity* e = get_my_entity();
  sTarnokLocoSwinger& s = swinger;
  ++s.web_count;
  if (hero_goal)
    hero_goal->dec_webbing(hero_goal->web_swing_cost * hero_goal->web_cost_mod);
  swing_break_jump = false;
  if (after_entry)
  {
    s.forward_lean = s.side_lean = 0.0f;
    // Only the stick turn in swing_web_exit_taken sets keep_swing_length_mod, so that its next web
    // keeps the length already reached. The flag serves one web and is cleared below.
    if (!keep_swing_length_mod)
      swing_length_mod = 1.0f;
    fast_swing = false;
  }
  else
    swing_turnaround = false;
  keep_swing_length_mod = false;
  // The threshold lies halfway between 1 and the maximum factor. With a maximum of 2, a factor of
  // 1.5 or more gives the fast swing.
  const bool fast = swing_length_mod >= 0.5f * max_swing_length_mod + 0.5f;
  const float length = swing_length * swing_length_mod;
  const po& at = e->get_abs_po();
  const vector3d p = at.get_position();
  const vector3d f = at.get_z_facing();
  // The pivot is half a length ahead and a full length up. For a level facing and a length of 100
  // that is 50 ahead and 100 up, so the rope measures about 111.8 and leans about 26.6 degrees.
  s.attach_point = p + f * (0.5f * length) + YVEC * length;
  // The drawn end is placed apart from the pivot, twice as far ahead on a fast swing. Changing it
  // alters the look of the web and not the motion.
  s.web_anchor = p + f * ((fast ? 2.0f : 1.0f) * 0.5f * length) + YVEC * anchor_height;
  s.rope_length = (s.attach_point - p).length();
  s.rope_dir = (s.attach_point - p) / s.rope_length;
  s.swing_frame.set_po(f, s.rope_dir, ZEROVEC);

  // The hands alternate with each web. Entries clear right_hand, so their first web comes from the
  // right.
  right_hand = !right_hand;
  const std::string anim = std::string(right_hand ? "R_SWING" : "L_SWING") + (fast ? "_FAST" : "");
  // The loop is restarted when the clip's speed class changes, when another slot is still busy or
  // when he was not swinging before. Otherwise it is played with the lighter flags.
  const bool restart = fast != fast_swing || !slot_finished(overlay_slot) || prev_mode != LOCO_MODE_SWINGING ||
                       !slot_finished(one_shot_slot);
  play(anim.c_str(), loop_slot, restart ? 0xa01 : 0x201);
  fast_swing = fast;
  e->kill_anim(one_shot_slot);
  // The swing drives the animation's time.
  if (entity_anim_tree* t = e->get_anim_tree(loop_slot))
  {
    t->set_timescale_factor(0.0f);
    t->set_time(0.0f);
    t->frame_advance(0.0f, false);
  }
  s.hand_bone = hero_member(right_hand ? "BIP01 R HAND" : "BIP01 L HAND");
  s.web_shot_progress = 0.0f;
  if (polytube* tube = swing_web_line)
  {
    const vector3d hand = scaled_position(s.hand_bone) + s.hand_offset;
    const int last = static_cast<int>(tube->get_curve().control_pts.size()) - 1;
    // Point 1 lies a quarter of the way from the hand to the anchor. The last index comes from the
    // curve itself, so the curve must already hold its control points.
    tube->set_control_pt(0, hand);
    tube->set_control_pt(1, s.web_anchor + (hand - s.web_anchor) * 0.75f);
    tube->set_control_pt(last, s.web_anchor);
    tube->set_max_length(0.0f);
    tube->build(10, spline::B_SPLINE);
  }
  // The min keeps a dot product rounded just above 1 from turning acos into NaN. The angle is the
  // rope's tilt from vertical, and the arc sweeps twice that.
  s.swing_amplitude = std::acos(std::min(1.0f, std::fabs(dot(s.rope_dir, YVEC))));
  s.swing_phase = arc_start;
  // Longer ropes swing more slowly. A rope of 100 gives 0.5 * (120 - 10) = 55 units per 1/30 s, so
  // the 2048 units take about 1.2 seconds. From a length of 10000 on, the lower limit of 10
  // applies.
  s.swing_rate = std::max(least_swing_rate, 0.5f * (120.0f - std::sqrt(s.rope_length)));
  s.swing_yaw = s.prev_swing_yaw = 0.0f;
  play_sound_group(e, "WEB_SHOT");
  play_sound_group(e, "WEB_SWING");
  owner->set_aimer_active(l_arm_aimer, false);
  owner->set_aimer_active(r_arm_aimer, false);
  ai_event_line("hero swing web %d from <%.2f, %.2f, %.2f> to <%.2f, %.2f, %.2f>", s.web_count, p.x, p.y, p.z,
                s.attach_point.x, s.attach_point.y, s.attach_point.z);
}

// The pendulum's step: the phase advanced, the rotation of the rope and the place it puts
// the hero, moved there.
vector3d ai_locomotion_tarnok::swing_step(float dt, po& rotation)
{
  entity* e = get_my_entity();
  sTarnokLocoSwinger& s = swinger;
  update_heading(dt);
  // Clamping at arc_end keeps the last pose exact and gives the other methods a value they can
  // test for a finished arc.
  s.swing_phase = std::min(arc_end, s.swing_phase + 30.0f * dt * s.swing_rate);
  const float theta = s.swing_amplitude * (1.0f + std::cos(swing_pi * s.swing_phase / arc_start));
  po about_x;
  about_x.set_rotate_x(theta);
  po about_y;
  about_y.set_rotate_y(s.swing_yaw);
  // At phase 2048 both angles are zero and this equals swing_frame, so the first place computed is
  // where the web was attached and the hero does not jump.
  rotation = about_x * about_y * s.swing_frame;
  if (entity_anim_tree* t = e->get_anim_tree(loop_slot))
    t->set_time((s.swing_phase - arc_start) / arc_start * t->get_control_a().end);
  // Only the yaw gained since the last step turns the body. Going from 0.30 to 0.35 turns it by
  // 0.05, and passing the full yaw would add it again each frame.
  apply_rotation(s.swing_yaw - s.prev_swing_yaw);
  s.prev_swing_yaw = s.swing_yaw;
  const vector3d target = s.attach_point - rotation.get_y_facing() * s.rope_length;
  const vector3d p = e->get_abs_position();
  vector3d move = target - p;
  // At the height limits only movement further out is dropped. A hero already below min_height can
  // still rise, and his sideways motion goes on.
  if ((target.y < min_height && move.y < 0.0f) || (target.y > max_height && move.y > 0.0f))
    move.y = 0.0f;
  entity_set_abs_position(e, p + move);
  // Positions are set directly, so the frame delta is recorded by hand. head_bump reads it to tell
  // whether he is rising.
  e->set_frame_delta_trans(move, dt);
  // Returns the unclamped place, which swing_collisions uses as the end of its cast.
  return target;
}

// Casts along the step just made and sorts the hit by its normal. Walls are dealt with first, then
// floors and ceilings. swing_floor_and_ceiling runs in every case, as it also sets whether the web
// is shown.
void ai_locomotion_tarnok::swing_collisions(const vector3d& from, const vector3d& target, const po& rotation)
{
  entity* e = get_my_entity();
  const physical_interface* phys = e->physical_ifc();
  zip_line.clear();
  zip_line.start = from;
  zip_line.end = target;
  // The cast can miss a surface that the body is touching. A flagged contact then gives a second
  // cast, 5 units from the target against the contact normal, to recover the point and normal.
  if (!zip_line.check_collision(0x2603, false) && phys && phys->is_flagged(contact_bits))
  {
    zip_line.clear();
    zip_line.start = target;
    zip_line.end = target - phys->get_last_collision_normal() * 5.0f;
    zip_line.check_collision(0x2603, false);
  }
  bool floor = false;
  bool ceiling = false;
  if (zip_line.hit)
  {
    const vector3d n = zip_line.hit_normal;
    floor = n.y > floor_limit;
    ceiling = !floor && n.y < ceiling_limit;
    if (!floor && !ceiling)
      hit_wall(rotation);
  }
  swing_floor_and_ceiling(target, floor, ceiling);
}

// Ends in one of three ways: a bounce that keeps the swing going, a cling, or a fall. The last two
// change mode, which stops the floor and ceiling checks that follow.
void ai_locomotion_tarnok::hit_wall(const po& rotation)
{
  entity* e = get_my_entity();
  const vector3d hit = zip_line.hit_point;
  const vector3d n = zip_line.hit_normal;
  const po& at = e->get_abs_po();
  // True when the wall is on his left, as its normal then points to his right.
  const bool side = dot(n, rotation.get_x_facing()) >= 0.0f;
  float steer = stick_side;
  const camera* view = view_camera();
  // With the camera facing him, the stick's right is his left, so its sign is turned.
  if (view && dot(view->get_abs_po().get_z_facing(), at.get_z_facing()) < 0.0f)
    steer = -steer;
  const bool attacking = hero_goal && hero_goal->swing_attack_active;
  // He bounces only when steering away from the wall. An approach within 7.5 degrees of head-on
  // does not bounce, nor does a fast swing or an attack.
  const bool bounce = !attacking && !fast_swing && steer != 0.0f &&
                      dot(n, at.get_z_facing()) > -std::cos(7.5f * swing_pi / 180.0f) &&
                      ((steer > 0.0f && side) || (steer < 0.0f && !side));
  if (bounce)
  {
    vector3d b = hit + n * (0.75f * body_scale().x);
    b.y = at.get_position().y;
    vector3d t = flat_unit(cross(-n, YVEC));
    const vector3d h = flat_unit(rotation.get_z_facing());
    float sign = 1.0f;
    // The wall has two directions along it, and the one closer to his heading is kept. The sign is
    // remembered because the turn must then go the other way.
    if (dot(t, h) < 0.0f)
    {
      t = -t;
      sign = -1.0f;
    }
    // Turns by the angle between heading and wall plus 10 degrees, so he leaves the wall instead
    // of sliding along it. A 30 degree approach turns by 40.
    const float angle = (10.0f * swing_pi / 180.0f + std::acos(std::clamp(dot(t, h), -1.0f, 1.0f))) * sign;
    po turn;
    turn.set_rot(YVEC, angle);
    // The pivot is turned about the bounce point and the frame by the same angle. Rotating only
    // one of them would break the match between rope and pivot that swing_step relies on.
    swinger.attach_point = b + turn.non_affine_slow_xform(swinger.attach_point - b);
    swinger.swing_frame = swinger.swing_frame * turn;
    swinger.side_lean = 0.0f;
    entity_set_abs_po(e, po(t, YVEC, b));
    // The turn has already been made. The sound and clip wait for the one-shot slot, so contacts
    // in quick succession do not restart them.
    if (slot_finished(one_shot_slot))
    {
      play_sound_group(e, "SWING_BOUNCE");
      const std::string anim = std::string(right_hand ? "R_SWING_BOUNCE" : "L_SWING_BOUNCE") + (side ? "_L" : "_R");
      play(anim.c_str(), one_shot_slot, 0xa09);
      mode_changed = true;
    }
    // Clearing the hit lets the floor and ceiling probes run this frame and keeps the web visible.
    zip_line.clear();
    return;
  }
  if (!(zip_line.kind & LINE_NONCRAWL) && !hero_carries() && point_within_bounds(hit))
  {
    stop_slots({loop_slot, one_shot_slot});
    crouch_onto(hit, n, YVEC, right_hand ? "R_SWING_TO_CROUCH" : "L_SWING_TO_CROUCH");
    in_transition = crouching_in_place = true;
    transition_facing = YVEC;
  }
  else
    fall_off(hit, n, n);
}

void ai_locomotion_tarnok::swing_floor_and_ceiling(const vector3d& target, bool floor, bool ceiling)
{
  entity* e = get_my_entity();
  const vector3d s = body_scale();
  const auto probe = [this](const vector3d& from, const vector3d& to) {
    zip_line.clear();
    zip_line.start = from;
    zip_line.end = to;
    return zip_line.check_collision(0x2603, false);
  };
  // Both checks test mode again because hit_wall or a landing may already have ended the swing.
  // The floor probe starts at the target, the ceiling probe at the place he really reached.
  if (mode == LOCO_MODE_SWINGING && (floor || (!zip_line.hit && probe(target, target - YVEC * (0.75f * s.y)))))
  {
    land_from_swing(zip_line.hit_point, zip_line.hit_normal);
    e->kill_anim(loop_slot);
  }
  const vector3d p = e->get_abs_position();
  if (mode == LOCO_MODE_SWINGING && (ceiling || (!zip_line.hit && probe(p, p + YVEC * (0.9f * s.y)))))
  {
    const vector3d facing = e->get_abs_po().get_z_facing();
    if (!hero_carries() && !(zip_line.kind & LINE_NONCRAWL) && point_within_bounds(zip_line.hit_point))
    {
      stop_slots({loop_slot, one_shot_slot});
      crouch_onto(zip_line.hit_point, zip_line.hit_normal, facing, right_hand ? "R_SWING_TO_CROUCH" : "L_SWING_TO_CROUCH");
      in_transition = crouching_in_place = true;
      right_hand = false;
      transition_facing = facing;
    }
    else
      fall_off(zip_line.hit_point, zip_line.hit_normal, facing);
  }
  if (swing_web_line)
    swing_web_line->set_visible(!floor && !ceiling && !zip_line.hit);
}

// One frame of the swing: first the entry clip if one is playing, then either a new web or a
// pendulum step with its collisions. The frame that attaches a web takes no step. Each path that
// stays in the mode ends with the bounds check.
void ai_locomotion_tarnok::process_movement_swinging(float dt)
{
  entity* e = get_my_entity();
  const bool was_entering = in_transition;
  turn_180_playing = turn_180_from_idle = false;
  turn_180_timer = 0.0f;
  if (prev_mode != LOCO_MODE_SWINGING)
    swing_break_jump = false;
  fall_start_y = e->get_abs_position().y;
  if (dot(e->get_abs_po().get_y_facing(), YVEC) < 0.99f)
    stand_upright();
  if (in_transition && swing_entry())
  {
    if (mode == LOCO_MODE_SWINGING)
      check_swing_turnaround();
    return;
  }
  if (physical_interface* phys = e->physical_ifc())
  {
    // The pendulum places him directly, so leftover velocity or gravity would add a second motion
    // on top.
    phys->set_velocity(ZEROVEC);
    phys->set_gravity(false);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
  }
  // A pending break into a jump blocks new webs. Its clip may outlast the arc, and the phase then
  // rests at arc_end.
  if (!swing_break_jump && ((was_entering && !in_transition) || swinger.swing_phase >= arc_end))
  {
    attach_swing_web(was_entering);
    check_swing_turnaround();
    return;
  }
  const vector3d from = e->get_abs_position();
  po rotation;
  const vector3d target = swing_step(dt, rotation);
  swing_collisions(from, target, rotation);
  check_swing_turnaround();
}

// --- The exits -------------------------------------------------------------------------------

bool ai_locomotion_tarnok::do_swing_turn() const
{
  const bool classic = hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f && !playing_grimbo;
  return !classic && button_c.down && jump_pressed;
}

// A short tap on the button, under 0.25 seconds, turns toward the attack target. Targets within
// about 8 degrees of straight up or down are refused, as they give no clear heading.
bool ai_locomotion_tarnok::do_swing_turn_lockon() const
{
  const entity* target = owner->get_attack_target();
  if (!target || !allow_swing_lockon || !button_c.released || button_c.held_time >= 0.25f)
    return false;
  const vector3d d = target->get_abs_position() - get_my_entity()->get_abs_position();
  const float y = d.length2() > min_length2 ? normalized(d).y : d.y;
  return std::fabs(y) < 0.99f;
}

void ai_locomotion_tarnok::exec_swing_turn(const vector3d& dir)
{
  if (mode != LOCO_MODE_SWINGING || swing_break_jump || swing_turnaround || in_transition || fast_swing)
    return;
  entity* e = get_my_entity();
  break_web(false);
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  play("FALL_TO_SWING", traversal_slot, 0xa01);
  const physical_interface* phys = e->physical_ifc();
  const vector3d f = e->get_abs_po().get_z_facing();
  float yaw;
  if (!phys || (!phys->is_flagged(physical_interface::ADV_STANDING) && e->get_abs_po().get_y_facing().y >= 0.999f))
  {
    // Both headings are measured alike and the difference wrapped to the shorter way round. From
    // -170 to 170 degrees gives 340, which becomes -20.
    yaw = safe_atan2(-dir.x, dir.z) - safe_atan2(-f.x, f.z);
    if (yaw > swing_pi)
      yaw -= 2.0f * swing_pi;
    else if (yaw < -swing_pi)
      yaw += 2.0f * swing_pi;
  }
  else
    yaw = calculate_xz_angle_relative_to_local_po(e, dir);
  apply_rotation(yaw);
  in_transition = true;
  // Unlike the stick turn, this one lets the next web fall back to the normal length.
  right_hand = swing_entry_no_gravity = swing_entry_from_ground = keep_swing_length_mod = false;
  prev_mode = LOCO_MODE_FALLING;
  mode = LOCO_MODE_SWINGING;
}

// Handles the exits. A break that has begun stays in the swinging mode until its clip raises the
// signal or ends, and only then becomes a jump.
void ai_locomotion_tarnok::update_mode_swinging(float)
{
  entity* e = get_my_entity();
  const float phase = swinger.swing_phase;
  if (swing_break_jump)
  {
    if (e->signal_raised(anim_action_signal) || slot_finished(one_shot_slot))
    {
      prev_mode = mode;
      mode = LOCO_MODE_JUMPING;
      running_jump = false;
      stop_slots({loop_slot, traversal_slot});
      in_transition = false;
      hide_swing_web_springing_back();
      stand_upright();
      return;
    }
    // A second press during the break asks for a flip, which a carrying hero cannot do.
    if (button_a.pressed && !hero_carries())
      swing_break_flip = true;
  }
  else if (!swing_break_taken(phase) && !swing_turnaround && swing_web_exit_taken())
    return;
  if (head_bump())
    return;
  prev_mode = mode;
  mode = LOCO_MODE_SWINGING;
}

// Starts the break of the swing into a jump; true when it did.
bool ai_locomotion_tarnok::swing_break_taken(float phase)
{
  // A hero who carries something lets go by himself at 3650, about 78 percent through the arc, and
  // may do so even during a turnaround.
  const bool carrying_late = hero_carries() && phase >= 3650.0f;
  if (in_transition || (swing_turnaround && !carrying_late))
    return false;
  // Tested at the end of the arc, before process_movement_swinging would attach another web. If a
  // web costs 5 and 4 are left, the swing breaks here.
  const bool out_of_fluid = phase >= arc_end && hero_goal &&
                            hero_goal->webbing < hero_goal->web_swing_cost * hero_goal->web_cost_mod;
  if (!button_a.pressed && !carrying_late && !out_of_fluid)
    return false;
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  play(right_hand ? "SWING_BREAK_R" : "SWING_BREAK_L", one_shot_slot, 0xa09);
  mode_changed = swing_break_jump = true;
  swing_break_velocity = ZEROVEC;
  in_transition = swing_turnaround = false;
  get_my_entity()->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, false);
  return true;
}

// The zip and the two turns out of a swing; true when one was taken.
bool ai_locomotion_tarnok::swing_web_exit_taken()
{
  entity* e = get_my_entity();
  if (do_zip() && calc_zip(false) && !hero_carries())
  {
    prev_mode = mode;
    mode = LOCO_MODE_ZIPPING;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    in_transition = false;
    hide_swing_web_springing_back();
    return true;
  }
  if (swing_break_jump || in_transition)
    return false;
  if (do_swing_turn() && stick_magnitude > 0.0f)
  {
    break_web(false);
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    play("FALL_TO_SWING", traversal_slot, 0xa01);
    // Falling for the moment, so the turn goes all the way to the stick at once.
    prev_mode = mode;
    mode = LOCO_MODE_FALLING;
    update_heading(1000.0f);
    in_transition = keep_swing_length_mod = true;
    right_hand = swing_entry_no_gravity = swing_entry_from_ground = false;
    prev_mode = LOCO_MODE_FALLING;
    mode = LOCO_MODE_SWINGING;
    return true;
  }
  if (do_swing_turn_lockon())
  {
    const entity* target = owner->get_attack_target();
    exec_swing_turn(normalized(target->get_abs_position() - e->get_abs_position()));
    return true;
  }
  return false;
}

bool ai_locomotion_tarnok::head_bump()
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  const bool contact = ceiling_contact(phys);
  const float rise = e->is_frame_delta_valid() ? e->get_frame_delta().get_position().y : 0.0f;
  // Counts as a bump when rising from a ground entry, or on a ceiling contact while not sinking.
  // The cast below must still find the surface.
  if (!((in_transition && swing_entry_from_ground && rise > 0.0f) || (contact && rise >= 0.0f)))
    return false;
  const vector3d p = e->get_abs_position();
  zip_line.clear();
  zip_line.start = p;
  // A known contact allows a longer probe of 3 body heights. Without one, only 0.75 is searched,
  // so distant ceilings are ignored.
  zip_line.end = p + YVEC * ((contact ? 3.0f : 0.75f) * body_scale().y);
  if (!zip_line.check_collision(0x2603, false))
    return false;
  if (swing_web_line)
    swing_web_line->set_visible(false);
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  double_jumped = dodging = swing_break_jump = false;
  const bool holds = !disable_crawl && !hero_carries() && !(zip_line.kind & LINE_NONCRAWL) &&
                     zip_line.hit_normal.y < ceiling_limit && point_within_bounds(zip_line.hit_point);
  if (holds)
  {
    const vector3d facing = e->get_abs_po().get_z_facing();
    crouch_onto(zip_line.hit_point, zip_line.hit_normal, facing, "JUMP_TO_CROUCH_CEILING");
    in_transition = crouching_in_place = true;
    transition_facing = facing;
    return true;
  }
  if (phys)
    phys->set_velocity(ZEROVEC);
  stand_upright();
  // A surface that will not hold him turns the swing into a jump. Gravity has to be given back
  // below, because swinging switched it off.
  prev_mode = mode = LOCO_MODE_JUMPING;
  play("JUMP_FLY", one_shot_slot, 0xa01);
  if (phys)
  {
    phys->set_gravity(true);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(false);
  }
  mode_changed = true;
  return true;
}

// --- The turnaround --------------------------------------------------------------------------

bool ai_locomotion_tarnok::check_swing_turnaround()
{
  entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  const vector3d p = at.get_position();
  const vector3d f = at.get_z_facing();
  const bool west = p.x < min_x && f.x < 0.0f;
  const bool east = p.x > max_x && f.x > 0.0f;
  const bool south = p.z < min_z && f.z < 0.0f;
  const bool north = p.z > max_z && f.z > 0.0f;
  // The playable villain flies back on his glider instead.
  if (adv_glider_controls && hero_goal && hero_goal->is_player_grimbo())
  {
    if ((west || east || south || north) && !owner->get_vehicle_slave())
      hero_goal->mount_glider();
    return false;
  }
  if (swing_turnaround || !(west || east || south || north))
    return false;
  break_web(false);
  double_jumped = dodging = false;
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  bool push = true;
  switch (mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    say_launch_line();
    play("IDLE_TO_SWING", traversal_slot, 0xa01);
    swing_entry_from_ground = true;
    swing_entry_no_gravity = false;
    push = false;
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
  {
    const vector3d old_up = at.get_y_facing();
    vector3d hit;
    vector3d normal;
    // On an overhang, or with something close above, he drops into the swing. Otherwise the entry
    // holds him without gravity while the clip plays.
    const bool falls = old_up.y < -0.1f ||
                       find_intersection(p, p + YVEC * 4.0f, e->get_primary_region(), 3, &hit, &normal, nullptr, nullptr);
    play(falls ? "FALL_TO_SWING" : "CROUCH_TO_SWING", traversal_slot, 0xa01);
    vector3d facing = f;
    if (std::fabs(dot(facing, YVEC)) > 0.99f)
      facing = old_up;
    // He is lifted 0.75 off the surface along his old up before being stood upright. old_up is a
    // copy, since this call changes the placement it came from.
    entity_set_abs_po(e, po(facing, YVEC, p + old_up * 0.75f));
    swing_entry_no_gravity = !falls;
    swing_entry_from_ground = invert_stick_forward = false;
    push = false;
    break;
  }
  case LOCO_MODE_ZIPPING:
    break_web(false);
    play("FALL_TO_SWING", traversal_slot, 0xa01);
    break;
  case LOCO_MODE_VEHICLE:
    owner->dismount_vehicle();
    stand_upright();
    play("FALL_TO_SWING", traversal_slot, 0xa01);
    break;
  default:
    say_launch_line();
    play(right_hand ? "SWING_BREAK_L" : "SWING_BREAK_R", traversal_slot, 0xa09);
    break;
  }
  if (push)
    swing_entry_from_ground = swing_entry_no_gravity = false;
  prev_mode = mode;
  mode = LOCO_MODE_SWINGING;
  mode_changed = in_transition = true;
  right_hand = swing_break_jump = false;
  // At least one side is set here, so the sum is never zero. Past the west bound alone it is (1,
  // 0, 0), and past west and south together about (0.71, 0, 0.71).
  const vector3d back = normalized(vector3d{(west ? 1.0f : 0.0f) - (east ? 1.0f : 0.0f), 0.0f,
                                            (south ? 1.0f : 0.0f) - (north ? 1.0f : 0.0f)});
  apply_rotation(get_xz_rotation_to_point(e->get_abs_position() + back));
  e->cancel_animated_movement(ZEROVEC, 0.0f);
  // The outward motion must go before the impulse, or it would eat into the push back.
  zero_motion();
  if (push)
    if (physical_interface* phys = e->physical_ifc())
      phys->apply_force_increment(normalized(back + YVEC * 1.5f) * 25.0f, physical_interface::IMPULSE_FORCE,
                                  IGNORE_LOC, 0);
  swing_turnaround = true;
  if (e->sound_ifc())
    owner->get_voice_box().say(pstring("TURNAROUND"), 1.3f, 1.0f);
  ai_event_line("hero turns round at the play area's edge toward <%.2f, %.2f, %.2f>", back.x, back.y, back.z);
  return true;
}
