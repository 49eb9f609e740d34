// Hanging from a ceiling on a web line: the request, attaching, climbing up and letting down
// along the line with its loop sound, the breaks, dropping to the floor or into a fall, and
// climbing onto the ceiling, where crawling takes over.

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "hero/tarnok_controls.h"
#include "platform/sound/sox_sound.h"

#include <algorithm>
#include <cmath>

namespace
{
// In body heights: drop_from_line multiplies it by the hero's vertical scale.
constexpr float floor_probe_length = 3.0f;
// Line climbed per second with the stick at 1. At half stick and a frame of 0.02 s the step is 5 *
// 0.02 * 0.5 = 0.05.
constexpr float climb_rate = 5.0f;
constexpr float hand_reach = 0.3f;
constexpr float line_slack = 1.08f;
// Squared, so the hero's front may drift 0.2 sideways from under the anchor.
constexpr float break_distance2 = 0.04f;
// Lifts the end of the line-of-sight test off the anchor's own surface, which the test would
// otherwise hit.
constexpr float anchor_clearance = 0.025f;
// Climbing slower than this (the stick within 0.1 of centre) is silent.
constexpr float silent_climb_speed = 0.5f;
// Moved further than this (squared) by something else this frame, the hero loses the line.
constexpr float moved_limit2 = 1e-8f;
// The upright limits are cosines: 0.999 is about 2.6 degrees off, 0.95 about 18 and 0.99 about 8.
constexpr float upright_limit = 0.999f;
constexpr float leave_upright_limit = 0.95f;
constexpr float settle_upright_limit = 0.99f;

// Lets the physics settle the hero on what lies under him, pulled onto it when forced.
void settle(physical_interface* phys, bool force)
{
  phys->set_allow_manage_standing(true);
  phys->manage_standing(force);
}

void set_standing_flags(physical_interface* phys, bool gravity, bool adv_standing)
{
  phys->set_gravity(gravity);
  phys->set_adv_standing(adv_standing);
  phys->set_always_standing(false);
}
} // namespace

// Also true for a villain on the helicopter, whatever the mode, so it is no substitute for testing
// the mode.
bool ai_locomotion_tarnok::hanging() const { return mode == LOCO_MODE_HANGING || villain_on_helicopter(); }

bool ai_locomotion_tarnok::do_hang() const
{
  // The classic scheme needs a nonzero setting and does not apply while playing_grimbo is set.
  const bool classic = hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f && !playing_grimbo;
  if (!classic)
    return button_c.down && button_b.pressed && !supplied_zip_line;
  if (!hero_goal)
    return false;
  // In phase 1 of a kind 1 zip, holding the web button is enough to turn the zip into a hang.
  if (mode == LOCO_MODE_ZIPPING && zip_kind == 1 && zip_phase == 1 && hero_goal->buttons[tarnok_button::web].down)
    return true;
  // The web shot under way, or the web button held in the air.
  const bool web_shot = hero_goal->web_request_flags[0] || hero_goal->web_request_flags[1];
  return web_shot && zip_pressed;
}

// Gives the hero a new up while keeping his position and, where possible, his facing. A facing
// nearly parallel to the new up cannot serve, so his old up replaces it: facing (0,1,0) with up
// (0,1,0) gives 1, over either limit.
void ai_locomotion_tarnok::orient_up(const vector3d& up, float limit)
{
  entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  vector3d facing = at.get_z_facing();
  facing.normalize();
  if (std::fabs(dot(facing, up)) > limit)
    facing = at.get_y_facing();
  entity_set_abs_po(e, po(facing, up, at.get_position()));
}

// Starts an animation and advances its tree by zero time, so it is evaluated now and not on the
// next advance. A slot that already reads as finished is left alone.
void ai_locomotion_tarnok::play_posed(const char* anim, int slot, unsigned int flags)
{
  entity* e = get_my_entity();
  play(anim, slot, flags);
  if (!e->anim_finished(slot))
    if (entity_anim_tree* t = e->get_anim_tree(slot))
      t->frame_advance(0.0f, false);
}

void ai_locomotion_tarnok::stop_hanging_sound()
{
  if (hanging_sound == 0)
    return;
  // The sound may have ended by itself, so the handle is tested before stopping; it is zeroed
  // either way, which makes repeated calls harmless.
  if (soxIsSoundPlaying(hanging_sound))
    soxStopSound(hanging_sound);
  hanging_sound = 0;
}

// --- The exits -------------------------------------------------------------------------------

void ai_locomotion_tarnok::update_mode_hanging(float)
{
  // Hit reactions are switched on at the top of each update and off again below only while the
  // hero hangs in phase 2, so each exit leaves them on.
  owner->set_flag(ai_interface::flag_hit_reactions, true);
  // A hang begun this frame (a mode request) starts in the movement step first.
  if (prev_mode != LOCO_MODE_HANGING)
    return;
  // Phase 3 is the animation off the line, for a floor or a ceiling alike; the mode changes only
  // once it has ended.
  if (zip_phase == 3 && slot_finished(one_shot_slot))
  {
    end_hang();
    return;
  }
  // A zip from the line aims at its anchor, which must still be in the world.
  if (zip_phase != 3 && !line_entity_alive(hang_line, hang_target, "hero hang anchor left the world; the line breaks"))
    return;
  if (zip_phase == 2 && jump_pressed)
  {
    // With no room to let go the jump is ignored and he hangs on. A false drop_from_line has
    // already set the falling mode, so returning here keeps the last lines from writing the hang
    // back; a true one has moved to phase 3, and the hang goes on until its animation ends.
    if (room_to_let_go(0x2003) && !drop_from_line())
      return;
  }
  else if (do_zip() && calc_zip(false) && !grappling())
  {
    prev_mode = mode;
    mode = LOCO_MODE_ZIPPING;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    return;
  }
  if (zip_phase == 2)
    owner->set_flag(ai_interface::flag_hit_reactions, false);
  prev_mode = mode;
  mode = LOCO_MODE_HANGING;
}

void ai_locomotion_tarnok::end_hang()
{
  entity* e = get_my_entity();
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  if (web_line)
    web_line->set_visible(false);
  // Onto a ceiling or a steep surface the hero crawls on; onto a floor he stands.
  const bool crawl = hang_line.hit_normal.y <= floor_limit;
  prev_mode = mode;
  mode = crawl ? LOCO_MODE_CROUCHED_AND_CRAWLING : LOCO_MODE_STANDING_AND_RUNNING;
  if (physical_interface* phys = e->physical_ifc())
  {
    // A crawling hero gets advanced standing in place of gravity, which would pull him off the
    // surface; the flags go in before settling.
    set_standing_flags(phys, !crawl, crawl);
    settle(phys, crawl);
  }
  e->invalidate_frame_delta();
}

// True when the hero keeps hanging or drops to a floor; false when there is no floor within
// reach and he falls.
bool ai_locomotion_tarnok::drop_from_line()
{
  entity* e = get_my_entity();
  line_info probe;
  probe.start = e->get_abs_position();
  probe.end = probe.start - YVEC * (floor_probe_length * body_scale().y);
  // A surface too steep to stand on counts as a gap too, and the hero falls.
  if (probe.check_collision(0x2603, false) && probe.hit_normal.y > floor_limit)
  {
    // The floor replaces the anchor so that end_hang reads the floor's normal and picks standing.
    hang_line = probe;
    hang_target = script_handles::of(probe.hit_entity);
    land_from_line();
    return true;
  }
  ai_event_line("hero drops from the line over a gap");
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  zip_to_ledge_top = false;
  if (web_line)
    web_line->set_visible(false);
  enter_falling();
  mode_changed = true;
  return false;
}

// Starts phase 3 over a floor. The caller must have put that floor in hang_line first;
// update_mode_hanging calls end_hang when the animation finishes.
void ai_locomotion_tarnok::land_from_line()
{
  entity* e = get_my_entity();
  if (web_line)
    web_line->set_visible(false);
  orient_up(YVEC, leave_upright_limit);
  play_posed("HANG_TO_IDLE", one_shot_slot, 0x209);
  stop_anim_playing = true;
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_gravity(true);
    settle(phys, false);
  }
  e->invalidate_frame_delta();
  zip_phase = 3;
}

// --- The movement ----------------------------------------------------------------------------

void ai_locomotion_tarnok::process_movement_hanging(float dt)
{
  entity* e = get_my_entity();
  // Gravity goes off each frame of the hang, phase 3 included, so leave_line has to turn it on
  // again for a landing hero.
  if (physical_interface* phys = e->physical_ifc())
    set_standing_flags(phys, false, false);
  const bool upright = dot(e->get_abs_po().get_y_facing(), YVEC) > upright_limit;
  // Only an upright hero in phase 3, one landing on a floor, keeps his motion; on the line or
  // turned to a ceiling it is cleared.
  if (zip_phase != 3 || !upright)
    zero_motion();
  if (prev_mode != LOCO_MODE_HANGING)
  {
    start_hang();
    return;
  }
  switch (zip_phase)
  {
  // Phase 0 is a hang begun in the air and phase 1 one begun from a surface, which has an
  // animation to wait for.
  case 0:
  case 1:
    attach_hang();
    break;
  case 2:
    hang_on_line(dt);
    break;
  case 3:
    leave_line();
    break;
  default:
    break;
  }
}

// Takes over the zip's line and target as the anchor and chooses the phase from the mode the hero
// came from. It runs once, since it ends by making prev_mode equal to mode.
void ai_locomotion_tarnok::start_hang()
{
  entity* e = get_my_entity();
  hang_line = zip_line;
  hang_target = zip_target;
  // The line left to climb before the ceiling, not below zero. At scale 1 and 5 units from the
  // anchor it is 5 - 1.08 = 3.92.
  const float slack_length =
      std::max(0.0f, (e->get_abs_position() - hang_line.hit_point).length() - line_slack * body_scale().y);
  const auto start_attaching = [this, e](int phase) {
    zip_phase = phase;
    web_attached = false;
    // A signal left from an earlier animation would otherwise attach the web before the hand is
    // ready.
    e->clear_signal_raised(anim_action_signal);
    right_hand = true;
  };
  switch (prev_mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    start_attaching(1);
    play("IDLE_TO_HANG", one_shot_slot, 0xa01);
    mode_changed = true;
    hang_length = slack_length;
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    start_attaching(1);
    stand_upright();
    play_posed("CRAWL_TO_HANG", one_shot_slot, 0x201);
    mode_changed = true;
    // A crawler starts right under the ceiling, so there is nothing to climb: the first push up
    // sends him back onto it.
    hang_length = 0.0f;
    break;
  case LOCO_MODE_SWINGING:
  case LOCO_MODE_FALLING:
  case LOCO_MODE_JUMPING:
    e->kill_anim(one_shot_slot);
    start_attaching(0);
    hang_length = slack_length;
    break;
  default:
    break;
  }
  // Started: the mode writes itself again, so the exits run from the next frame on.
  prev_mode = mode;
}

// Attaching and hanging both call this before they read hang_line, and must stop for the frame
// when it returns false.
bool ai_locomotion_tarnok::refresh_hang_line()
{
  if (!line_entity_alive(hang_line, hang_target, "hero hang anchor left the world; the line breaks"))
    return false;
  hang_line.update();
  return true;
}

void ai_locomotion_tarnok::attach_hang()
{
  entity* e = get_my_entity();
  if (!refresh_hang_line())
    return;
  // The web goes on at once from the air, else at the animation's signal; the finished test covers
  // an animation that ends without the signal being seen.
  if (!web_attached && (zip_phase == 0 || slot_finished(one_shot_slot) || e->signal_raised(anim_action_signal)))
    attach_web(hang_line);
  if (web_attached)
    draw_web_line(hang_line.hit_point);
  if (zip_phase != 0 && !slot_finished(one_shot_slot))
    return;
  play("HANG_IDLE", one_shot_slot, zip_phase == 0 ? 0x205 | 0x800 : 0x205);
  mode_changed = true;
  zip_phase = 2;
}

// Tells whether the hang must end, from three tests: an outside push, sideways drift from the
// anchor, and something between hero and anchor. It only reports; hang_on_line breaks the web.
bool ai_locomotion_tarnok::hang_line_cut() const
{
  const entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  if (e->is_frame_delta_valid() && e->get_frame_delta().get_position().length2() > moved_limit2)
  {
    ai_event_line("hero is moved off his line; the line breaks");
    return true;
  }
  // The point in front of the hero, not his origin, must stay under the anchor. Offsets of 0.15 in
  // both x and z give 0.045, over 0.04, and break the line.
  const vector3d front = at.get_position() + at.get_z_facing() * (hand_reach * body_scale().z);
  const float dx = hang_line.hit_point.x - front.x;
  const float dz = hang_line.hit_point.z - front.z;
  if (dx * dx + dz * dz > break_distance2)
  {
    ai_event_line("hero drifts from under his anchor; the line breaks");
    return true;
  }
  vector3d hit;
  vector3d normal;
  const vector3d anchor = hang_line.hit_point + hang_line.hit_normal * anchor_clearance;
  if (!find_intersection(at.get_position(), anchor, e->get_primary_region(), 0x2083, &hit, &normal, nullptr, nullptr))
    return false;
  ai_event_line("hero is cut off from his anchor; the line breaks");
  return true;
}

void ai_locomotion_tarnok::hang_on_line(float dt)
{
  entity* e = get_my_entity();
  if (!refresh_hang_line())
    return;
  if (hang_line_cut())
  {
    break_web(false);
    return;
  }
  const vector3d s = body_scale();
  // The stick pushed up (negative) climbs; the line left above the hero runs out at the top.
  float climb = climb_rate * dt * stick_forward;
  // Less line is left than this step would climb: with 0.06 left and a climb of -0.1 the step is
  // cut to -0.06 and the hero goes onto the ceiling.
  const bool top = climb < 0.0f && hang_length < -climb;
  if (top)
    climb = -hang_length;
  const vector3d p = e->get_abs_position();
  vector3d target = p - YVEC * climb;
  hang_length += climb * s.y;
  keep_climb_sound(dt, climb);
  bool landed = false;
  // Only letting down looks for a floor. The probe reaches one body height below the new position,
  // so he lands before his body sinks in.
  if (!top && climb > 0.0f)
  {
    line_info probe;
    probe.start = p;
    probe.end = target - YVEC * s.y;
    if (probe.check_collision(0x2603, false))
    {
      landed = probe.hit_normal.y > floor_limit;
      if (landed)
      {
        // Places his origin one unit off the floor along its normal, and the floor becomes
        // hang_line for end_hang to read.
        target = probe.hit_point + probe.hit_normal;
        hang_line = probe;
        hang_target = script_handles::of(probe.hit_entity);
      }
      else
      {
        // Too steep to stand on: the line does not pay out.
        target = p;
        hang_length -= climb;
      }
    }
  }
  entity_set_abs_position(e, target);
  e->set_frame_delta_trans(target - p, dt);
  if (top)
    climb_onto_ceiling();
  else if (landed)
    land_from_line();
  else
  {
    update_heading(dt);
    draw_web_line(hang_line.hit_point);
  }
}

void ai_locomotion_tarnok::keep_climb_sound(float dt, float climb)
{
  // The dt test comes first because the speed divides by it. Stick 0.05 gives 0.25, which is
  // silent.
  if (dt <= 0.0f || std::fabs(climb / dt) <= silent_climb_speed)
  {
    stop_hanging_sound();
    return;
  }
  if (hanging_sound != 0 && soxIsSoundPlaying(hanging_sound))
    return;
  sound_interface* sound = get_my_entity()->sound_ifc();
  const sg_entry* played = sound ? sound->play_3d_sound_grp(pstring("HANG_WEB_LOOP"), 1.0f, 1.0f) : nullptr;
  // Zero when there is no sound interface or nothing played, so the next climbing frame tries
  // again.
  hanging_sound = played ? played->last_sound : 0;
}

void ai_locomotion_tarnok::climb_onto_ceiling()
{
  entity* e = get_my_entity();
  if (web_line)
    web_line->set_visible(false);
  // His up must match the ceiling's normal before the forced settle, which looks for a surface
  // under him.
  orient_up(hang_line.hit_normal, leave_upright_limit);
  report_surface_transition("HANG_TO_CRAWL_CEILING", hang_line.hit_normal);
  play_posed("HANG_TO_CRAWL_CEILING", one_shot_slot, 0x209);
  physical_interface* phys = e->physical_ifc();
  if (phys)
  {
    phys->set_adv_standing(true);
    phys->set_always_standing(false);
    settle(phys, true);
  }
  // Phase 3 is reached only with the ceiling really underfoot; otherwise the web breaks, also for
  // a hero with no physical interface.
  if (!phys || !phys->is_effectively_standing())
  {
    ai_event_line("hero finds nothing to crawl on at the top of his line; the line breaks");
    break_web(false);
    return;
  }
  orient_up(phys->get_ground_normal(), settle_upright_limit);
  settle(phys, true);
  e->invalidate_frame_delta();
  zip_phase = 3;
}

// Runs each frame of phase 3. A hero on a ceiling has his up pointing down, so he returns early
// with gravity off; a landing one gets gravity back after process_movement_hanging has cleared it.
void ai_locomotion_tarnok::leave_line()
{
  entity* e = get_my_entity();
  stop_hanging_sound();
  if (dot(e->get_abs_po().get_y_facing(), YVEC) <= upright_limit)
    return;
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_gravity(true);
    settle(phys, false);
  }
}
