// Crouching and crawling on floors, walls and ceilings: the crouch loop, the entries, the
// transition blend and its end, the front and support probes, the crawl steps by their root
// motion, and the mode's exits.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

namespace
{
// Holds each bit of body_probe plus 0x0600. The probe ahead and the support probe use this wider
// mask; the checks for room, edges and drops use the narrower one.
constexpr int solid_probe = 0x2603;
constexpr int body_probe = 0x2003;
// Measured for a body scale of 1. crawl_room multiplies it by the vertical scale twice, so a scale
// of 1.1 asks for 1.9 * 1.21, about 2.3.
constexpr float stand_room = 1.9f;

} // namespace

// The line is cleared before each cast, so a reused line holds no earlier contact after a miss.
// Passing the member zip_line therefore replaces the surface that the transition methods read.
bool ai_locomotion_tarnok::crawl_cast(line_info& line, const vector3d& from, const vector3d& to, int flags)
{
  line.clear();
  line.start = from;
  line.end = to;
  return line.check_collision(flags, false);
}

// The position is zeroed before the multiplication and put back afterwards, so the turn changes
// the orientation alone and cannot swing the body around the world origin.
po ai_locomotion_tarnok::turned_about(po p, const vector3d& axis, float angle)
{
  const vector3d at = p.get_position();
  po turn;
  turn.set_rot(axis, angle);
  p.set_position(ZEROVEC);
  p = p * turn;
  p.fixup();
  p.set_position(at);
  return p;
}

// A frame advance of zero seconds applies the pose of an animation that was just started, without
// moving it on in time. A finished slot or one without a tree is skipped.
void ai_locomotion_tarnok::advance_by_nothing(int slot)
{
  entity* e = get_my_entity();
  if (!e->anim_finished(slot))
    if (entity_anim_tree* t = e->get_anim_tree(slot))
      t->frame_advance(0.0f, false);
}

// A level without terrain counts as inside, so callers then keep their pelvis position instead of
// falling back to the surface's hit point.
bool ai_locomotion_tarnok::inside_terrain(const vector3d& p)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  return !t || t->find_sector(p);
}

// Judges the tilt alone, not the mode or the contact. An up component exactly at either limit
// counts as wall.
bool ai_locomotion_tarnok::on_wall() const
{
  const float u = get_my_entity()->get_abs_po().get_y_facing().y;
  return !(u > floor_limit) && !(u < ceiling_limit);
}

// Stricter than the tilt tests used elsewhere in this mode: the hero must also be crawling and
// have standing contact with the surface.
bool ai_locomotion_tarnok::on_ceiling() const
{
  const entity* e = get_my_entity();
  const physical_interface* phys = e->physical_ifc();
  return crawling() && e->get_abs_po().get_y_facing().y < ceiling_limit && phys && phys->is_effectively_standing();
}

// Finds a facing that can form a basis with up. The hero's forward and up are perpendicular, so at
// most one of them can lie along the given up, and the last fallback works. Example: climbing
// straight up a wall with up = YVEC, a wanted (0, 1, 0) is parallel, his forward is the same
// vector, and his own up, pointing out of the wall, is taken.
vector3d ai_locomotion_tarnok::facing_for(vector3d wanted, const vector3d& up) const
{
  const po& at = get_my_entity()->get_abs_po();
  // The comparison is with a squared length, so a wanted direction shorter than 0.1 counts as
  // none.
  if (wanted.length2() < 0.01f)
    wanted = at.get_z_facing();
  if (std::fabs(dot(normalized(wanted), normalized(up))) > 0.99f)
    wanted = at.get_z_facing();
  if (std::fabs(dot(normalized(wanted), normalized(up))) > 0.99f)
    wanted = at.get_y_facing();
  return wanted;
}

// --- Movement --------------------------------------------------------------------------------

void ai_locomotion_tarnok::process_movement_crouched_and_crawling(float dt)
{
  // The order matters: entries are started first, then a running transition is blended or closed,
  // then new transitions are looked for, and last the probes correct the step before an animation
  // is chosen from the result.
  entity* e = get_my_entity();
  if (physical_interface* phys = e->physical_ifc())
  {
    // Crawling moves by root motion along the surface, so gravity and leftover velocity are
    // removed in each step; otherwise they would pull him off walls and ceilings.
    phys->set_gravity(false);
    phys->set_velocity(ZEROVEC);
    phys->set_always_standing(false);
  }
  keep_crouch_loop();
  enter_crawl();
  // Taken after enter_crawl, so an entry started in this step already counts as a transition.
  const bool was_in_transition = in_transition;
  // Saved before the flag is cleared below or by end_transition. choose_crawl_step needs the old
  // value to tell a crouch on the spot from a crawl that has just stopped.
  const bool was_in_place = crouching_in_place;
  if (!in_transition)
    crouching_in_place = false;
  bool transition_ended = false;
  if (in_transition && !slot_finished(traversal_slot))
  {
    blend_transition(dt);
    // The body is pushed out of nearby surfaces while he moves onto a wall or ceiling; a
    // transition onto a floor skips this.
    if (!floor_normal(zip_line.hit_normal))
      keep_body_out_of_surfaces(dt);
  }
  else if (in_transition)
  {
    end_transition();
    transition_ended = was_in_transition;
  }
  transitions_enabled = true;
  if (!in_transition && stick_magnitude > 0.0f)
  {
    if (transitions_enabled)
      check_interior_transition(dt);
    // The exterior check gets its turn only when the interior check neither started a transition
    // nor cleared transitions_enabled.
    if (!in_transition && transitions_enabled)
      check_exterior_transition(dt);
  }
  // Read before probe_crawl_support updates tight_space, so that choose_crawl_step can see the
  // change within this step.
  const bool old_tight = tight_space;
  const bool turn_was_playing = turn_180_playing;
  // Applied to the present and the previous stick alike; flipping one alone would look like a
  // reversal of direction.
  const float sign = invert_stick_forward ? -1.0f : 1.0f;
  const float fwd = sign * stick_forward;
  const float prev_fwd = sign * prev_stick_forward;
  if (!in_transition)
  {
    const vector3d s = body_scale();
    const po& at = e->get_abs_po();
    // Looks ahead along his facing, but only after a step that really moved him. The hit is used
    // up at once, because probe_crawl_support refills zip_line with the surface underneath.
    if (transitions_enabled && e->is_frame_delta_valid() && e->get_frame_delta().get_position().length2() > 0.0f &&
        crawl_cast(zip_line, at.get_position(), at.get_position() + at.get_z_facing() * (0.855f * s.z), solid_probe))
      e->cancel_animated_movement(zip_line.hit_normal, 0.0f);
    probe_crawl_support();
    keep_crawl_above_floor();
    // The flag falls when the turn's slot runs out, which makes turn_ended true in that step and
    // lets the next crawl step or the stop follow directly.
    if (turn_180_playing && slot_finished(traversal_slot))
      turn_180_playing = false;
    update_heading(dt);
  }
  const bool turn_ended = turn_was_playing && !turn_180_playing;
  choose_crawl_step(was_in_place, transition_ended, turn_ended, turn_was_playing, old_tight, fwd, prev_fwd);
}

// While the mode continues and the loop still plays, nothing is touched. The loop is started again
// on entry or once its slot has finished.
void ai_locomotion_tarnok::keep_crouch_loop()
{
  entity* e = get_my_entity();
  if (prev_mode == LOCO_MODE_CROUCHED_AND_CRAWLING && !slot_finished(loop_slot))
    return;
  if (!owner->play_animation(pstring("CROUCH_IDLE"), loop_slot, 0xa05, nullptr, false))
    return;
  if (entity_anim_tree* t = e->get_anim_tree(loop_slot))
  {
    t->reset_root_position();
    t->frame_advance(0.0f, false);
  }
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_gravity(false);
    phys->set_adv_standing(true);
  }
}

// Works from prev_mode, which still names the mode he came from in the first step.
// update_mode_crouched_and_crawling then sets it to the crawling mode, so an entry animation is
// not started again while he stays.
void ai_locomotion_tarnok::enter_crawl()
{
  entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  // Expects the target surface in zip_line. The facing stored here is used when the transition is
  // closed, by end_transition or crawl_transition_end_taken.
  const auto start = [&](const char* anim, const vector3d& facing) {
    report_surface_transition(anim, zip_line.hit_normal);
    play(anim, traversal_slot, 0xa01);
    mode_changed = in_transition = true;
    right_hand = false;
    transition_facing = facing;
  };
  switch (prev_mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    // Holding the button past crouch_hold_time crouches on the spot and keeps his facing.
    // Otherwise he goes onto the wall, and his former up becomes the crawl direction, so he heads
    // upward.
    if (button_e.held_time > crouch_hold_time)
    {
      start("IDLE_TO_CROUCH", at.get_z_facing());
      crouching_in_place = true;
    }
    else
    {
      // The wall-push probe left the wall in zip_line.
      start("RUN_TO_CRAWL", at.get_y_facing());
      crouching_in_place = false;
      calc_crawl_trans(0.5f, false, false, false, false);
    }
    break;
  case LOCO_MODE_FALLING:
    // His up serves as the facing for a landing on a wall. On a floor it is parallel to the
    // normal, and facing_for falls back to his forward.
    start("FALL_TO_CROUCH", at.get_y_facing());
    break;
  case LOCO_MODE_JUMPING:
    // A normal at or above the limit is a floor or wall. Below it the surface is a ceiling, where
    // his forward can be kept.
    if (zip_line.hit_normal.y >= ceiling_limit)
      start("FALL_TO_CROUCH", at.get_y_facing());
    else
      start("JUMP_TO_CROUCH_CEILING", at.get_z_facing());
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    break;
  default:
    // Arrived from another mode already placed on the surface.
    if (!in_transition)
    {
      if (physical_interface* phys = e->physical_ifc())
      {
        phys->set_allow_manage_standing(true);
        phys->manage_standing(true);
      }
      // The delta still spans the old placement. Left valid, it would be taken for a crawl step by
      // the probe ahead, which could then cancel it.
      e->invalidate_frame_delta();
    }
    break;
  }
}

// Moves and turns the body at constant rates until trans_time_left runs out. The step is cut to
// the time left, so the totals come out as planned: with 0.02 left and a dt of 0.033, only 0.02 is
// applied.
void ai_locomotion_tarnok::blend_transition(float dt)
{
  if (trans_time_left <= 0.0f)
    return;
  entity* e = get_my_entity();
  const float step = std::min(dt, trans_time_left);
  trans_time_left = std::max(0.0f, trans_time_left - step);
  po p = e->get_abs_po();
  p.set_position(p.get_position() + trans_move_dir * (trans_move_speed * step));
  if (trans_rot_speed != 0.0f)
    p = turned_about(p, trans_rot_axis, trans_rot_speed * step);
  entity_set_abs_po(e, p);
}

// Casts sideways through the neck and the pelvis, in both directions, and pushes the whole entity
// out of what it hits.
void ai_locomotion_tarnok::keep_body_out_of_surfaces(float dt)
{
  entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  const vector3d n = zip_line.hit_normal;
  vector3d side = at.get_x_facing();
  // The cross product is used only while the body's up is well away from the normal. When they are
  // nearly parallel it would shrink toward zero, and his own sideways axis is used instead.
  if (std::fabs(dot(n, at.get_y_facing())) < 0.9f)
    side = cross(n, at.get_y_facing());
  side.normalize();
  for (const char* member : {"BIP01 NECK", "BIP01 PELVIS"})
    for (const float sign : {1.0f, -1.0f})
    {
      // Read anew for each cast, because an earlier push may have moved the body.
      const vector3d point = scaled_member_position(member);
      line_info probe;
      if (!crawl_cast(probe, point - side * (0.2f * sign), point + side * (0.45f * sign), body_probe))
        continue;
      // The push is the length of the cast that lies beyond the hit. The cast is 0.65 long; a hit
      // 0.5 from its start leaves 0.15, so he moves 0.15 along the hit normal.
      const vector3d push = probe.hit_normal * (probe.end - probe.hit_point).length();
      entity_set_abs_position(e, e->get_abs_position() + push);
      e->set_frame_delta_trans(push, dt);
    }
}

// Replaces the blended pose with an exact one on the target surface, whose normal becomes his up.
// zip_line must still hold that surface.
void ai_locomotion_tarnok::end_transition()
{
  entity* e = get_my_entity();
  const vector3d n = zip_line.hit_normal;
  vector3d p = scaled_member_position("BIP01 PELVIS") + n * 0.5f;
  // A pelvis point that no terrain sector contains is no use as a position, so he is set just off
  // the contact point instead.
  if (!inside_terrain(p))
    p = zip_line.hit_point + n * 0.1f;
  entity_set_abs_po(e, po(facing_for(transition_facing, n), n, p));
  if (!crouching_in_place)
  {
    // The skeleton takes the first crawl pose.
    play(tight_transition ? "CRAWL_TIGHT" : "CRAWL_R", traversal_slot, 0x201);
    advance_by_nothing(traversal_slot);
    e->kill_anim(traversal_slot);
  }
  in_transition = crouching_in_place = false;
  trans_time_left = 0.0f;
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_adv_standing(true);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    // Standing is managed only after the new placement, since contact has to be found against the
    // new surface.
    phys->manage_standing(true);
  }
  e->invalidate_frame_delta();
}

// Casts against his own up, so the same probe serves floors, walls and ceilings. A surface marked
// LINE_NONCRAWL counts as no support.
void ai_locomotion_tarnok::probe_crawl_support()
{
  entity* e = get_my_entity();
  const vector3d up = e->get_abs_po().get_y_facing();
  const auto probe = [&] {
    const vector3d p = e->get_abs_position();
    return crawl_cast(zip_line, p, p - up * (0.2f + floor_offset), solid_probe) && !(zip_line.kind & LINE_NONCRAWL);
  };
  if (probe())
  {
    tight_space = (zip_line.kind & LINE_SMALLCRAWL) != 0;
    support_lost = false;
    return;
  }
  // Stepped over an edge: the step is taken back against the edge's face.
  const vector3d p = e->get_abs_position();
  const vector3d last = e->get_last_position();
  const vector3d move = p - last;
  if (move.length() <= 0.0f)
    e->cancel_animated_movement(ZEROVEC, 0.0f);
  else
  {
    const float d = 0.1f + floor_offset;
    line_info edge;
    // Casts back below the surface from just past his position to just behind the last one. Moving
    // along +x over an edge, the cast meets the edge's face, whose normal is +x; negated, it
    // points against the step, as the normal from the probe ahead does.
    if (crawl_cast(edge, p - up * d + move * 0.01f, last - up * d - move * 0.1f, body_probe))
      e->cancel_animated_movement(-edge.hit_normal, 0.0f);
    else
      e->cancel_animated_movement(ZEROVEC, 0.0f);
  }
  // Probes again from the corrected position. Only if there is still nothing underneath does the
  // mode update treat the hold as lost.
  support_lost = !probe();
}

void ai_locomotion_tarnok::keep_crawl_above_floor()
{
  entity* e = get_my_entity();
  const float y = e->get_abs_position().y;
  // Takes back only a downward step.
  if (e->is_frame_delta_valid() && y < min_height && e->get_frame_delta().get_position().y < 0.0f)
    e->cancel_animated_movement(YVEC, 0.0f);
  // More than 0.5 below min_height all stick movement is cancelled, unless he faces almost
  // straight up. With min_height at 0 and y at -0.6 he can thus still climb back.
  if (stick_magnitude > 0.0f && y < min_height - 0.5f && e->get_abs_po().get_z_facing().y < 0.9f)
    e->cancel_animated_movement(ZEROVEC, 0.0f);
}

// Decides in a fixed order: stop when there is no input, start from rest, let a running step
// finish, and otherwise play the next step with the other hand.
void ai_locomotion_tarnok::choose_crawl_step(bool was_in_place, bool transition_ended, bool turn_ended,
                                             bool turn_was_playing, bool old_tight, float fwd, float prev_fwd)
{
  const bool rel = get_crawl_char_rel_movement();
  const char* stop_anim = tight_space ? "CRAWL_TIGHT_TO_CROUCH" : (right_hand ? "CRAWL_R_TO_CROUCH" : "CRAWL_L_TO_CROUCH");
  const auto stop = [&] {
    play(stop_anim, one_shot_slot, 0xa09);
    mode_changed = true;
  };
  // With character-relative control a purely sideways stick has no forward part and counts as no
  // input.
  if (stick_magnitude <= 0.0f || (rel && std::fabs(fwd) <= 0.0f))
  {
    // The stop plays on the step where the crawl ends: the stick was just released, or a
    // transition or turn finished with no input. A crouch on the spot needs no stop.
    if (!was_in_place && ((prev_stick_magnitude > 0.0f && !turn_180_playing) || transition_ended || turn_ended))
    {
      if (transition_ended)
        right_hand = !right_hand;
      stop();
    }
    return;
  }
  const bool walking_forward = rel && !run_input && fwd >= 0.0f;
  const bool crawling_on = turn_was_playing || turn_180_playing ||
                           (prev_stick_magnitude != 0.0f && prev_mode == LOCO_MODE_CROUCHED_AND_CRAWLING && !was_in_place) ||
                           walking_forward;
  if (!crawling_on)
  {
    play(tight_space ? "CROUCH_TO_CRAWL_TIGHT" : "CROUCH_TO_CRAWL", one_shot_slot, 0xa09);
    mode_changed = true;
    right_hand = false;
    return;
  }
  const bool tightness_changed = old_tight != tight_space;
  // A running step is left to finish unless the space became tight or wide, or a turn has just
  // ended; those switch the animation at once.
  if ((!slot_finished(one_shot_slot) && !tightness_changed && !turn_ended) || walking_forward)
  {
    // Character-relative crawling goes on only while the stick points forward or runs.
    if (rel && ((!run_input && prev_fwd < 0.0f && fwd >= 0.0f) || (prev_run_input && !run_input)))
      stop();
    return;
  }
  // Hands alternate from step to step, but a change of tightness begins again with the right hand.
  right_hand = tightness_changed || !right_hand;
  play(tight_space ? "CRAWL_TIGHT" : (right_hand ? "CRAWL_R" : "CRAWL_L"), one_shot_slot,
       tightness_changed ? 0xa01 : 0x201);
  mode_changed = true;
}

// --- Exits -----------------------------------------------------------------------------------

void ai_locomotion_tarnok::update_mode_crouched_and_crawling(float)
{
  entity* e = get_my_entity();
  // The button must have been released once since the crouch latched. Without this the press that
  // made him crouch could also stand him up.
  if (crouch_latched && !button_e.down)
    crouch_latch_b = true;
  const float up_y = e->get_abs_po().get_y_facing().y;
  const bool floor = up_y > floor_limit;
  const bool ceiling = up_y < ceiling_limit;
  if (check_swing_turnaround())
    return;
  bool room = true;
  // The casts for room are made only when an exit that depends on them is possible in this step;
  // otherwise room stays true.
  if (button_a.pressed || button_d.pressed || button_e.pressed || do_hang() || support_lost)
    room = crawl_room();
  // No drop where there is no room to stand.
  if (support_lost && !room)
    support_lost = false;
  const physical_interface* phys = e->physical_ifc();
  // A jump press is ignored while he is moving over onto a floor, so that transition can end
  // normally.
  const bool to_floor = in_transition && floor_normal(zip_line.hit_normal);
  const bool held = (phys && phys->is_effectively_standing()) || in_transition;
  // He keeps the mode while he is held by contact or a transition and has not asked for a jump
  // that can be granted. With no contact and no transition he lets go, whatever the room.
  if (!support_lost && (!button_a.pressed || !room || to_floor) && held)
  {
    if (crawl_exit_taken(room))
      return;
    prev_mode = mode;
    mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
    return;
  }
  let_go_of_surface(floor, ceiling);
}

// Tests for standing height below and above. Nothing within the height underneath means room;
// otherwise the same height must be free upward from the surface found there.
bool ai_locomotion_tarnok::crawl_room() const
{
  const entity* e = get_my_entity();
  vector3d p = e->get_abs_position();
  // In the middle of a transition off a wall the pelvis tells better than the entity's position
  // where the body is.
  if (on_wall() && in_transition)
    p = scaled_member_position("BIP01 PELVIS");
  const float sy = body_scale().y;
  const float h = stand_room * sy * sy;
  line_info probe;
  if (!crawl_cast(probe, p, p - YVEC * h, body_probe))
    return true;
  // The start is lifted 0.025 off the surface so that the upward cast does not hit the surface it
  // starts from.
  const vector3d q = probe.hit_point + probe.hit_normal * 0.025f;
  return !crawl_cast(probe, q, q + YVEC * h, body_probe);
}

// Exits are tried in order and the first match wins: hang, zip, swing, stand up, end of
// transition. The first four require that no transition is running.
bool ai_locomotion_tarnok::crawl_exit_taken(bool room)
{
  entity* e = get_my_entity();
  const bool now_on_ceiling = e->get_abs_po().get_y_facing().y < ceiling_limit;
  // calc_zip stands last, so it is run only once the other conditions for hanging hold.
  if (!in_transition && !run_input && do_hang() && now_on_ceiling && !grappling() && !holding_object() && room &&
      calc_zip(false))
  {
    prev_mode = mode;
    mode = LOCO_MODE_HANGING;
    if (hero_goal)
      hero_goal->hang_started = true;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    invert_stick_forward = false;
    return true;
  }
  if (!in_transition && do_zip() && calc_zip(zip_started_this_frame) && !grappling())
  {
    prev_mode = mode;
    mode = LOCO_MODE_ZIPPING;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    invert_stick_forward = false;
    return true;
  }
  if (!in_transition && button_d.pressed && e->get_abs_position().y < max_height && room && !grappling())
  {
    swing_from_crawl();
    return true;
  }
  if (!in_transition && room && button_e.pressed && crouch_latched && crouch_latch_b && stick_magnitude <= 0.0f)
  {
    // Read before stand_upright changes his orientation; afterwards the surface he came from could
    // not be told.
    const bool floor = e->get_abs_po().get_y_facing().y > floor_limit;
    stand_upright();
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    prev_mode = mode;
    if (floor)
    {
      mode = LOCO_MODE_STANDING_AND_RUNNING;
      play("CROUCH_TO_IDLE", traversal_slot, 0xa09);
      in_transition = true;
    }
    else
    {
      // A jump already in flight.
      mode = LOCO_MODE_JUMPING;
      // With prev_mode equal to mode the jumping mode sees no fresh entry, so no take-off is
      // played for a hero who is already off the surface.
      prev_mode = mode;
      play("JUMP_FLY", one_shot_slot, 0xa01);
    }
    mode_changed = true;
    invert_stick_forward = false;
    return true;
  }
  return in_transition && crawl_transition_end_taken();
}

// Picks the entry by the space overhead. When he leans past vertical, or something lies within 4
// units above, he enters as if falling; under open sky he pulls up from the crouch without
// gravity.
void ai_locomotion_tarnok::swing_from_crawl()
{
  entity* e = get_my_entity();
  prev_mode = mode;
  mode = LOCO_MODE_SWINGING;
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  const po at = e->get_abs_po();
  bool from_above = true;
  if (at.get_y_facing().y >= -0.1f)
  {
    // Capsules are skipped: the query starts inside the hero's own.
    line_info sky;
    from_above = crawl_cast(sky, at.get_position(), at.get_position() + YVEC * 4.0f, body_probe);
  }
  play(from_above ? "FALL_TO_SWING" : "CROUCH_TO_SWING", traversal_slot, 0xa01);
  mode_changed = true;
  vector3d facing = normalized(at.get_z_facing());
  // A hero climbing straight up a wall faces along YVEC, which cannot be combined with YVEC as up.
  // His own up, pointing away from the wall, is used then.
  if (std::fabs(dot(facing, YVEC)) > 0.99f)
    facing = at.get_y_facing();
  entity_set_abs_po(e, po(facing, YVEC, at.get_position() + at.get_y_facing() * 0.75f));
  zero_motion();
  in_transition = true;
  right_hand = swing_entry_from_ground = false;
  swing_entry_no_gravity = !from_above;
  invert_stick_forward = false;
}

bool ai_locomotion_tarnok::crawl_transition_end_taken()
{
  entity* e = get_my_entity();
  if (!slot_finished(traversal_slot))
  {
    // A transition that may drop is tested early, from nine tenths of its animation; others wait
    // for the slot to finish.
    if (!transition_may_drop || slot_phase(traversal_slot) < 0.9f)
      return false;
    const vector3d pelvis = scaled_member_position("BIP01 PELVIS");
    line_info below;
    if (crawl_cast(below, pelvis, pelvis - YVEC * 1.5f, body_probe))
      return false;
    // Nothing under the fence's far side: he drops off into a jump in flight.
    stop_slots({loop_slot, traversal_slot, one_shot_slot});
    clear_turn_flags();
    in_transition = transition_may_drop = false;
    prev_mode = mode;
    mode = LOCO_MODE_JUMPING;
    prev_mode = mode;
    entity_set_abs_po(e, po(facing_for(transition_facing, YVEC), YVEC, pelvis));
    if (owner->play_animation(pstring("IDLE"), one_shot_slot, 0x201, nullptr, false))
      advance_by_nothing(one_shot_slot);
    play("JUMP_FLY", one_shot_slot, 0xa01);
    release_to_air();
    return true;
  }
  // Transitions that do not lead standing onto a floor return false here and are closed by
  // end_transition in the movement step.
  if (!floor_normal(zip_line.hit_normal) || crouching_in_place || !transition_onto_floor)
    return false;
  // Over onto a floor with room: he stands up.
  stop_slots({loop_slot, one_shot_slot});
  const vector3d n = zip_line.hit_normal;
  vector3d p = scaled_member_position("BIP01 PELVIS");
  if (!inside_terrain(p))
    p = zip_line.hit_point + n * 0.1f;
  // World up is used rather than the surface normal, because he will stand and not crawl.
  entity_set_abs_po(e, po(facing_for(transition_facing, YVEC), YVEC, p));
  in_transition = transition_may_drop = false;
  play("IDLE", traversal_slot, 0x201);
  advance_by_nothing(traversal_slot);
  physical_interface* phys = e->physical_ifc();
  if (phys)
  {
    phys->set_gravity(true);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
  }
  line_info below;
  prev_mode = mode;
  // The ground is looked for again from the final position. If it is not within 1.5 units, scaled
  // with the body, he falls instead of standing on nothing.
  if (!crawl_cast(below, p, p - YVEC * (1.5f * body_scale().y), body_probe))
  {
    play("FALLING", loop_slot, 0xa01);
    mode = LOCO_MODE_FALLING;
  }
  else
  {
    if (phys)
      phys->manage_standing(true);
    e->invalidate_frame_delta();
    mode = LOCO_MODE_STANDING_AND_RUNNING;
  }
  e->kill_anim(traversal_slot);
  e->invalidate_frame_delta();
  return true;
}

// Undoes the crawl's physics settings for flight. The order of calls leaves standing management
// allowed but not active, so that a later landing can use it.
void ai_locomotion_tarnok::release_to_air()
{
  entity* e = get_my_entity();
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_gravity(true);
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(false);
  }
  e->invalidate_frame_delta();
}

// Floors and ceilings move him along his own up; walls turn him to face away. A jump from a floor
// goes to the jumping mode, and each other release becomes a jump already in flight.
void ai_locomotion_tarnok::let_go_of_surface(bool floor, bool ceiling)
{
  entity* e = get_my_entity();
  // A copy, because the moves below change the entity while the old placement is still needed.
  const po at = e->get_abs_po();
  prev_mode = mode;
  mode = LOCO_MODE_FALLING;
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  if (floor || ceiling)
  {
    in_transition = false;
    if (floor && button_a.pressed)
    {
      // A jump from a crouch: the jumping mode's crouching take-off plays, with its wind-up.
      prev_mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
      mode = LOCO_MODE_JUMPING;
      running_jump = false;
    }
    else
      entity_set_abs_position(e, at.get_position() + at.get_y_facing());
    stand_upright();
  }
  else
  {
    vector3d p = at.get_position();
    // During a transition onto a wall or ceiling the entity lags behind the body, so the pelvis is
    // taken when it lies within the terrain.
    if (in_transition && !floor_normal(zip_line.hit_normal))
    {
      const vector3d pelvis = scaled_member_position("BIP01 PELVIS");
      if (inside_terrain(pelvis))
        p = pelvis;
      in_transition = false;
    }
    // Away from the wall.
    entity_set_abs_po(e, po(facing_for(at.get_y_facing(), YVEC), YVEC, p));
  }
  // Skipped for the floor jump, whose mode is already jumping and whose take-off still has to
  // play.
  if (mode == LOCO_MODE_FALLING)
  {
    // A jump already in flight.
    prev_mode = mode;
    mode = LOCO_MODE_JUMPING;
    prev_mode = mode;
    play("JUMP_FLY", one_shot_slot, 0x201);
    release_to_air();
    if (hero_camera && hero_camera->get_mode() == 7)
      hero_camera->set_normal_mode(0.25f, false);
    gravity_mod = 0.5f * max_gravity_mod;
    zero_motion();
    mode_changed = true;
  }
  invert_stick_forward = false;
}
