// Zipping: the launch, the web shot at the target, the flight at the zip speed with its
// stuck test, the arrival on a floor, a wall or a ledge top, the zip-line attack with its
// level-script hooks, and the exits.

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/level_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "hero/tarnok_controls.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float zip_speed = 30.0f;
constexpr float zip_attack_reach = 2.0f;
constexpr unsigned int zip_style_move = 52;

// Advances the slot by zero seconds, so no animation time passes. A finished slot, or one without
// a tree, is left alone. The landing and stand-up code calls it straight after play().
void pose_now(entity* e, int slot)
{
  if (!e->anim_finished(slot))
    if (entity_anim_tree* t = e->get_anim_tree(slot))
      t->frame_advance(0.0f, false);
}
} // namespace

// Also true while villain_on_helicopter() holds, whatever the mode, so a true result does not
// prove that mode is LOCO_MODE_ZIPPING or that the zip fields are current.
bool ai_locomotion_tarnok::zipping() const { return mode == LOCO_MODE_ZIPPING || villain_on_helicopter(); }

// The kind's animation: its family followed by the step ("_ZIP_LAUNCH"...), the quick grapple
// by the hand.
std::string ai_locomotion_tarnok::zip_anim(const char* step) const
{
  // Kind 9 needs the hand in the name: with right_hand set, "_ZIP_FLY" gives
  // "GRAPPLE_QUICK_R_ZIP_FLY", while kind 4 gives "FRONT_ZIP_FLY".
  if (zip_kind == 9)
    return std::string(right_hand ? "GRAPPLE_QUICK_R" : "GRAPPLE_QUICK_L") + step;
  return std::string(zip_family(zip_kind)) + step;
}

// Turns the body without moving it. A facing within about 8 degrees of the up axis (cosine above
// 0.99) cannot define a frame, so the body's current y axis replaces it, and then its z axis.
// Those two axes are perpendicular, so they cannot both lie along the new up.
void ai_locomotion_tarnok::reorient(const vector3d& up, vector3d facing)
{
  entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  if (std::fabs(dot(normalized(facing), normalized(up))) > 0.99f)
    facing = at.get_y_facing();
  if (std::fabs(dot(normalized(facing), normalized(up))) > 0.99f)
    facing = at.get_z_facing();
  entity_set_abs_po(e, po(facing, up, at.get_position()));
}

bool ai_locomotion_tarnok::line_entity_alive(line_info& line, uint32_t handle, const char* event)
{
  // A line that hit no entity, such as one on level geometry, always counts as alive. Otherwise
  // the handle must still resolve to the same pointer; the pointer is only compared here, never
  // dereferenced.
  if (!line.hit_entity || script_handles::find_as<entity>(handle) == line.hit_entity)
    return true;
  // The pointer is cleared before break_web() runs. After a false return the zip is over, so
  // callers must leave at once.
  line.hit_entity = nullptr;
  ai_event_line("%s", event);
  break_web(false);
  return false;
}

bool ai_locomotion_tarnok::zip_target_alive()
{
  return line_entity_alive(zip_line, zip_target, "hero zip target left the world; the zip breaks");
}

// Runs one movement step of the zip. Phase 0 is a start from the air, 1 the launch animation on a
// surface, 2 the flight and 3 the arrival. Phase 3 has no step here: zip_exit_taken() waits for
// the landing animation and then picks the next mode.
void ai_locomotion_tarnok::process_movement_zipping(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  const float normal_y = zip_line.hit_normal.y;
  // Gravity needs an upright body and a kind below 6, and acts only during the launch or after
  // landing on a floor. The flight and every grapple kind run without it.
  const bool gravity = e->get_abs_po().get_y_facing().y > floor_limit && zip_kind < 6 &&
                       (zip_phase == 1 || (zip_phase == 3 && normal_y > floor_limit));
  if (phys)
  {
    phys->set_gravity(gravity);
    phys->set_adv_standing((zip_kind == 0 && zip_phase == 1) || (zip_phase == 3 && normal_y <= floor_limit));
    phys->set_always_standing(false);
  }
  // Follows the body's height on each zip frame, so when the zip ends it holds the height of the
  // last zip frame, not that of the launch.
  fall_start_y = e->get_abs_position().y;
  if (zip_phase == 2 || !gravity)
    zero_motion();
  // True only on the first frame: update_mode_zipping() later sets prev_mode to the zipping mode.
  // Until then prev_mode still names the mode the zip began from, which start_zip_phase() needs.
  if (prev_mode != LOCO_MODE_ZIPPING)
    start_zip_phase();
  if (zip_phase == 0 || zip_phase == 1)
    launch_zip(dt);
  else if (zip_phase == 2)
    fly_zip(dt);
}

void ai_locomotion_tarnok::start_zip_phase()
{
  entity* e = get_my_entity();
  web_attached = false;
  e->clear_signal_raised(anim_action_signal);
  const bool from_air = prev_mode == LOCO_MODE_SWINGING || prev_mode == LOCO_MODE_FALLING ||
                        prev_mode == LOCO_MODE_JUMPING || prev_mode == LOCO_MODE_HANGING;
  // From the air there is no launch animation. Phase 0 lasts a single launch_zip() call, which
  // attaches the web and goes straight on to the flight. Kinds 0 to 4 and 9 use the right hand, 5
  // to 8 the left.
  if (from_air)
  {
    e->kill_anim(one_shot_slot);
    zip_phase = 0;
    right_hand = zip_kind < 5 || zip_kind > 8;
    return;
  }
  zip_phase = 1;
  // Out-of-range kinds become 1, the same "VERT" family that zip_family() falls back to.
  if (zip_kind < 0 || zip_kind > 9)
    zip_kind = 1;
  // Quick grapples swap hands from one launch to the next, so right_hand must keep its value
  // between zips.
  if (zip_kind == 9)
    right_hand = !right_hand;
  else
    right_hand = zip_kind <= 4;
  play(zip_anim("_ZIP_LAUNCH").c_str(), one_shot_slot, zip_kind >= 6 ? 0x201 : 0xa01);
  if (zip_kind == 4)
  {
    // Spreads the turn towards the target over the launch animation. An angle of 1.2 over a clip
    // ending at 0.4 gives a rate of 3 per second, which launch_zip() multiplies by dt. A finished
    // slot or a zero length gives rate 0, which also avoids dividing by zero.
    const entity_anim_tree* t = e->get_anim_tree(one_shot_slot);
    const float length = t ? t->get_control_a().end : 0.0f;
    zip_turn_rate = slot_finished(one_shot_slot) || length <= 0.0f
                        ? 0.0f
                        : get_xz_rotation_to_point(zip_line.hit_point) / length;
  }
  else if (zip_kind >= 6)
  {
    set_facing_point(zip_line.hit_point, 2.0f);
    zip_turn_rate = 0.0f;
  }
  mode_changed = true;
}

// Covers phases 0 and 1: fires the web once, turns the body, and begins the flight when the launch
// animation has finished. It returns early if the target entity is gone, since the line's hit
// point then means nothing.
void ai_locomotion_tarnok::launch_zip(float dt)
{
  entity* e = get_my_entity();
  if (!zip_target_alive())
    return;
  zip_line.update();
  // The web leaves the hand when the animation raises its signal, or at the latest when the
  // animation ends. The web_attached test keeps the shot, its sound and its cost to one per zip.
  if (!web_attached && (zip_phase == 0 || slot_finished(one_shot_slot) || e->signal_raised(anim_action_signal)))
    attach_web(zip_line);
  else if (!slot_finished(one_shot_slot))
  {
    if (physical_interface* phys = e->physical_ifc())
    {
      if (zip_kind >= 6)
      {
        phys->set_adv_standing(true);
        phys->set_always_standing(false);
      }
      phys->set_allow_manage_standing(true);
      phys->manage_standing(true);
    }
    e->invalidate_frame_delta();
    if (zip_turn_rate != 0.0f)
      apply_rotation(zip_turn_rate * dt);
  }
  // Applies whatever angle is still left once the animation ends, because the per-frame rate
  // rarely sums to the exact turn. From phase 0 this is the whole turn, made in one step.
  if (zip_kind == 4 && (zip_phase == 0 || slot_finished(one_shot_slot)))
    apply_rotation(get_xz_rotation_to_point(zip_line.hit_point));
  if (web_attached)
    draw_zip_web();
  // In phase 1 the web may already be out while the animation still plays; the flight waits for
  // its end.
  if (zip_phase != 0 && !slot_finished(one_shot_slot))
    return;
  zip_turn_rate = 0.0f;
  zip_phase = 2;
  // The victim list belongs to one flight, so a character hit during an earlier zip can be hit
  // again in this one.
  zip_attack_victims.clear();
  // The first stuck sample gets a longer interval than the 0.15 that fly_zip() sets afterwards.
  zip_stuck_timer = 0.25f;
  zip_stuck_point = e->get_abs_position();
  play(zip_anim("_ZIP_FLY").c_str(), one_shot_slot, 0x201);
  mode_changed = true;
}

void ai_locomotion_tarnok::attach_web(const line_info& line)
{
  entity* e = get_my_entity();
  // Charges the same product that calc_zip() compared with the webbing before it accepted the
  // target. Without a hero_goal the shot costs nothing.
  if (hero_goal)
    hero_goal->dec_webbing(hero_goal->web_zip_cost * hero_goal->web_cost_mod);
  web_attached = true;
  e->clear_signal_raised(anim_action_signal);
  play_sound_group(e, "WEB_SHOT");
  add_web_splat(line);
}

void ai_locomotion_tarnok::draw_zip_web() { draw_web_line(zip_line.hit_point); }

// Stretches the web from the anchor to the hand that fired it. Only the first and last control
// points are set; any between them keep their positions. Does nothing without a tube.
void ai_locomotion_tarnok::draw_web_line(const vector3d& anchor)
{
  polytube* tube = web_line;
  if (!tube)
    return;
  const int last = static_cast<int>(tube->get_curve().control_pts.size()) - 1;
  tube->set_control_pt(0, anchor);
  tube->set_control_pt(last, scaled_member_position(right_hand ? "BIP01 R HAND" : "BIP01 L HAND"));
  // The curve is rebuilt after both ends have moved; before that it would still describe the
  // previous frame's line.
  tube->get_curve().rebuild();
  tube->unforce_regions();
  tube->force_regions(get_my_entity());
  tube->set_visible(true);
}

// Moves the body in a straight line towards the target at constant speed. With dt 0.05 a step is
// 1.5 units: at 10 units left it covers 15 percent of the way, and at 1.0 left the step shrinks to
// 1.0 and the body lands exactly on the goal.
void ai_locomotion_tarnok::fly_zip(float dt)
{
  entity* e = get_my_entity();
  if (!zip_target_alive())
    return;
  zip_line.update();
  const vector3d p = e->get_abs_position();
  // The goal stands off the surface by one body scale along the normal. It is worked out again
  // each frame from the updated line rather than stored at launch.
  const vector3d goal = zip_line.hit_point + zip_line.hit_normal * body_scale().y;
  const vector3d to_goal = goal - p;
  const float left = to_goal.length();
  float step = zip_speed * dt;
  const bool arrive = left < step;
  if (arrive)
    step = left;
  // The test on left avoids a division by zero when the body is already at the goal.
  const vector3d next = left > 0.0f ? p + to_goal * (step / left) : p;
  if (zip_stuck_timer <= 0.0f)
  {
    // Less than one unit of travel since the last sample counts as stuck. At full speed 0.15
    // seconds covers 4.5 units, so a free flight passes easily.
    const bool stuck = (p - zip_stuck_point).length2() < 1.0f;
    zip_stuck_point = p;
    zip_stuck_timer = 0.15f;
    if (stuck)
    {
      ai_event_line("hero zip is stuck; the web breaks");
      break_web(false);
      return;
    }
  }
  vector3d hit;
  vector3d normal;
  // The arriving step is not swept, so the surface being zipped to cannot break the web at the
  // last moment. Every other step must be clear before the body moves.
  if (!arrive && find_intersection(p, next, e->get_primary_region(), 0x2083, &hit, &normal, nullptr, nullptr))
  {
    ai_event_line("hero zip is blocked; the web breaks");
    break_web(false);
    return;
  }
  entity_set_abs_position(e, next);
  e->set_frame_delta_trans(next - p, dt);
  draw_zip_web();
  if (arrive)
    arrive_from_zip();
  else
    run_zip_attack();
}

// Plants the body on the target and plays the landing. A ledge top leaves the body against the
// wall for climb_onto_ledge() to finish; any other target is probed for its real surface, and
// failing to stand there breaks the web.
void ai_locomotion_tarnok::arrive_from_zip()
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  if (web_line)
    web_line->set_visible(false);
  const vector3d hit = zip_line.hit_point;
  const vector3d n = zip_line.hit_normal;
  const auto stand_managed = [phys] {
    if (!phys)
      return;
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
  };
  ai_event_line("hero zip arrives at <%.2f, %.2f, %.2f>%s", hit.x, hit.y, hit.z,
                zip_to_ledge_top ? " on a ledge top" : "");
  if (zip_to_ledge_top)
  {
    // Keeps the direction into the wall for climb_onto_ledge(), which runs only after this
    // animation has ended. Meanwhile the body's up is the wall normal and its facing is world up.
    transition_facing = -n;
    reorient(n, YVEC);
    play("CRAWL_EXT_TRANS_TO_IDLE", one_shot_slot, 0xa01);
    stop_anim_playing = true;
    pose_now(e, one_shot_slot);
    if (phys)
    {
      phys->set_adv_standing(true);
      phys->set_always_standing(false);
    }
    stand_managed();
    // The ground normal is read after standing has been managed, and standing is managed again
    // because the turn changed the body's frame.
    if (phys)
      reorient(phys->get_ground_normal(), e->get_abs_po().get_z_facing());
    stand_managed();
    e->invalidate_frame_delta();
    kill_zip_attack(false);
  }
  else
  {
    // On a floor the body stands along world up even if the floor slopes; on a wall or ceiling its
    // up becomes the surface normal.
    const vector3d up = n.y > floor_limit ? YVEC : n;
    reorient(up, e->get_abs_po().get_z_facing());
    play(zip_anim("_ZIP_LAND").c_str(), one_shot_slot, 0x209);
    pose_now(e, one_shot_slot);
    vector3d ground;
    vector3d ground_normal;
    // Probes from half a unit in front of the hit point to half a unit behind it. If nothing is
    // found, the line's own hit point and normal place the body.
    if (find_intersection(hit + n * 0.5f, hit - n * 0.5f, e->get_primary_region(), 0x2003, &ground, &ground_normal,
                          nullptr, nullptr))
      entity_set_abs_position(e, ground + ground_normal * floor_offset);
    else
      entity_set_abs_position(e, hit + n * floor_offset);
    if (phys)
    {
      phys->set_adv_standing(true);
      phys->set_always_standing(false);
    }
    stand_managed();
    // Without ground under the body the zip fails: the web breaks and a running attack is
    // cancelled rather than landed.
    if (!grounded())
    {
      break_web(false);
      kill_zip_attack(false);
    }
    else
    {
      if (phys)
        reorient(phys->get_ground_normal(), e->get_abs_po().get_z_facing());
      stand_managed();
      e->invalidate_frame_delta();
      kill_zip_attack(true);
    }
  }
  zip_phase = 3;
}

// Runs on each flight frame except the arriving one. The attack can start at any point of the
// flight while the web button is held and the webbing covers its cost; it is paid once and stays
// active until kill_zip_attack().
void ai_locomotion_tarnok::run_zip_attack()
{
  entity* e = get_my_entity();
  if (!zip_attack_active && hero_goal && hero_goal->buttons[tarnok_button::web].down &&
      hero_goal->webbing >= zip_line_attack_cost * hero_goal->web_cost_mod)
  {
    zip_attack_active = true;
    hero_goal->dec_webbing(zip_line_attack_cost * hero_goal->web_cost_mod);
    ai_event_line("hero begins a zip-line attack");
    start_level_hook("tarnok_begin_zip_attack(entity)", e);
  }
  // With damage below 1 the attack still starts, costs webbing and runs its level hook, but hits
  // nobody.
  if (zip_line_damage < 1 || !zip_attack_active)
    return;
  // The characters the hero's enemy mask selects; his own team word would pick his allies.
  std::vector<ai_interface*> near;
  owner->find_ais_by_team(&near, owner->get_enemy_team(), ai_interface::find_in_sight, zip_attack_reach);
  for (ai_interface* ai : near)
  {
    entity* victim = ai->get_my_entity();
    damage_interface* damage = victim->damage_ifc();
    const uint32_t handle = script_handles::of(victim);
    // Each character is hit once per flight. With a reach of 2 and steps of 0.5 (dt 1/60), one
    // passed head-on stays in reach for about eight frames and would otherwise be hurt on each of
    // them.
    if (!damage || !victim->is_alive() || !victim->allow_targeting() ||
        std::find(zip_attack_victims.begin(), zip_attack_victims.end(), handle) != zip_attack_victims.end())
      continue;
    zip_attack_victims.push_back(handle);
    const vector3d at = e->get_abs_position();
    damage->apply_damage(e, zip_line_damage, DAMAGE_BLAST, at, normalized(victim->get_abs_position() - at), 0,
                         pstring(), ZEROVEC);
    if (g_world_hooks.style_add_move)
      g_world_hooks.style_add_move(zip_style_move, zip_line_damage);
    play_sound_group(victim, "IMPACT");
    ai_event_line("hero zip-line attack hits %s for %d", victim->get_name().c_str(), zip_line_damage);
  }
}

// Ends an active attack with exactly one level hook, land or cancel. Landing also needs a surface
// within 3 units below the feet, measured along the body's own up so that walls count; if none is
// found the attack is cancelled even though landed is true.
void ai_locomotion_tarnok::kill_zip_attack(bool landed)
{
  if (!zip_attack_active)
    return;
  zip_attack_active = false;
  entity* e = get_my_entity();
  if (landed && grounded())
  {
    const vector3d p = e->get_abs_position();
    vector3d hit;
    vector3d normal;
    if (find_intersection(p, p - e->get_abs_po().get_y_facing() * 3.0f, e->get_primary_region(), 0x2003, &hit,
                          &normal, nullptr, nullptr))
    {
      ai_event_line("hero lands a zip-line attack");
      start_level_hook("tarnok_land_zip_attack(entity,vector3d,vector3d)", e, hit + normal * 0.01f, normal);
      return;
    }
  }
  ai_event_line("hero cancels a zip-line attack");
  start_level_hook("tarnok_cancel_zip_attack(entity)", e);
}

// --- The exits -------------------------------------------------------------------------------

void ai_locomotion_tarnok::update_mode_zipping(float)
{
  if (check_swing_turnaround())
    return;
  if (zip_exit_taken())
    return;
  prev_mode = mode;
  mode = LOCO_MODE_ZIPPING;
  owner->flags2 |= ai_interface::flags2_no_wound;
}

bool ai_locomotion_tarnok::zip_exit_taken()
{
  entity* e = get_my_entity();
  const vector3d s = body_scale();
  const bool classic = hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f && !playing_grimbo;
  // calc_zip() comes last because it overwrites zip_line and zip_kind even when it fails; the
  // cheaper tests before it keep a running zip's target intact.
  if (classic && do_hang() && !run_input && !hero_carries() && !holding_object() && calc_zip(false))
  {
    // A hang zip: the hang starts as from the air or from the ground.
    const vector3d p = e->get_abs_position();
    vector3d hit;
    vector3d normal;
    const physical_interface* phys = e->physical_ifc();
    // Airborne means not standing and with no ground within 2 units below.
    const bool airborne = !(phys && phys->is_effectively_standing()) &&
                          !find_intersection(p, p - YVEC * 2.0f, e->get_primary_region(), 0x2003, &hit, &normal,
                                             nullptr, nullptr);
    prev_mode = mode;
    mode = airborne ? LOCO_MODE_JUMPING : LOCO_MODE_STANDING_AND_RUNNING;
    // Hanging is entered with prev_mode set to jumping or to standing, never to zipping, so the
    // hang sees a start from the air or from the ground.
    prev_mode = mode;
    mode = LOCO_MODE_HANGING;
    if (hero_goal)
      hero_goal->hang_started = true;
    stop_slots({loop_slot, traversal_slot, one_shot_slot});
    clear_turn_flags();
    return true;
  }
  const bool arrived_and_done = zip_phase == 3 && slot_finished(one_shot_slot);
  if (arrived_and_done && zip_to_ledge_top)
  {
    climb_onto_ledge();
    return true;
  }
  if (arrived_and_done)
  {
    zip_to_ledge_top = false;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    if (web_line)
      web_line->set_visible(false);
    prev_mode = mode;
    // Without the B button held, or for the plain kinds, the zip ends here: standing if the target
    // is a floor with headroom, crouched or crawling otherwise. A wall or ceiling never gives
    // room, whatever the space around it.
    if (zip_kind < 6 || !button_b.down)
    {
      const vector3d q = zip_line.hit_point + zip_line.hit_normal * 0.025f;
      vector3d hit;
      vector3d normal;
      const bool room = zip_line.hit_normal.y > floor_limit &&
                        !find_intersection(q, q + YVEC * (1.9f * s.y * s.y), e->get_primary_region(), 0x2083, &hit,
                                           &normal, nullptr, nullptr);
      if (room)
      {
        mode = LOCO_MODE_STANDING_AND_RUNNING;
        play("CROUCH_TO_IDLE", traversal_slot, 0xa09);
        // The transition flag is set only if the animation is really running, since nothing would
        // be left to wait for otherwise.
        if (!slot_finished(traversal_slot))
        {
          pose_now(e, traversal_slot);
          in_transition = true;
        }
      }
      else
        mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
      return true;
    }
    // The mode must be crawling before calc_zip() is called, because with run input that selects
    // the grapple search. On success prev_mode stays crawling, so the next movement step starts a
    // fresh launch with the other hand. On failure the hero simply stays crawling.
    mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
    if (!supplied_zip_line && stick_magnitude > 0.0f && calc_zip(false))
    {
      zip_kind = 9;
      prev_mode = mode;
      mode = LOCO_MODE_ZIPPING;
    }
    return true;
  }
  if (zip_phase == 2 && button_a.pressed && room_to_let_go(0x2083))
  {
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
    zip_to_ledge_top = false;
    if (web_line)
      web_line->set_visible(false);
    stand_upright();
    prev_mode = mode = LOCO_MODE_JUMPING;
    play("JUMP_FLY", one_shot_slot, 0xa01);
    mode_changed = true;
    if (physical_interface* phys = e->physical_ifc())
    {
      // The flight ran with gravity off, so it has to be turned on again for the fall.
      phys->set_gravity(true);
      phys->set_adv_standing(false);
      phys->set_always_standing(false);
      phys->set_allow_manage_standing(true);
      phys->manage_standing(false);
    }
    ai_event_line("hero lets go of the zip line");
    return true;
  }
  return false;
}

// Letting go mid-zip needs no ground close below, or room above it to jump.
bool ai_locomotion_tarnok::room_to_let_go(unsigned int query_flags) const
{
  const entity* e = get_my_entity();
  const vector3d s = body_scale();
  const float reach = 1.9f * s.y * s.y;
  const vector3d p = e->get_abs_position();
  vector3d below;
  vector3d normal;
  if (!find_intersection(p, p - YVEC * reach, e->get_primary_region(), query_flags, &below, &normal, nullptr,
                         nullptr))
    return true;
  // Measures up from the ground, not from the hero, so the whole gap counts. At scale 1, ground
  // 1.0 below and a ceiling 0.5 above leave 1.5, less than the 1.9 needed, and letting go is
  // refused.
  const vector3d q = below + normal * 0.025f;
  vector3d above;
  return !find_intersection(q, q + YVEC * reach, e->get_primary_region(), query_flags, &above, &normal, nullptr,
                            nullptr);
}

// Finishes a ledge-top zip: stands the body upright at the ledge and hands over to running.
void ai_locomotion_tarnok::climb_onto_ledge()
{
  entity* e = get_my_entity();
  zip_to_ledge_top = false;
  stop_slots({loop_slot, one_shot_slot});
  vector3d facing = transition_facing;
  // The stored facing is unusable if it is zero or nearly vertical. The body's z axis is tried
  // next, and if that is vertical too, its y axis, which is then close to level.
  if (facing.length2() < 0.01f || std::fabs(dot(normalized(facing), YVEC)) > 0.99f)
    facing = e->get_abs_po().get_z_facing();
  if (std::fabs(dot(normalized(facing), YVEC)) > 0.99f)
    facing = e->get_abs_po().get_y_facing();
  transition_facing = facing;
  // The entity moves to where the pelvis bone is. The bone is read before IDLE is played, as a new
  // pose would shift it.
  entity_set_abs_po(e, po(facing, YVEC, scaled_member_position("BIP01 PELVIS")));
  play("IDLE", traversal_slot, 0x201);
  // IDLE is advanced by zero time and then killed, so none of it plays on after the climb.
  if (entity_anim_tree* t = e->get_anim_tree(traversal_slot))
    t->frame_advance(0.0f, false);
  e->kill_anim(traversal_slot);
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_adv_standing(false);
    phys->set_always_standing(false);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
  }
  e->invalidate_frame_delta();
  prev_mode = mode;
  mode = LOCO_MODE_STANDING_AND_RUNNING;
  if (web_line)
    web_line->set_visible(false);
  ai_event_line("hero climbs onto the ledge");
}
