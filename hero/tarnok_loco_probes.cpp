// The hero's late locomotion update, once the world's collisions have placed him for the
// frame: the terrain safety, the wall-push and vault probes the mode updates read, the web
// lines kept on the hand, and the extras that rescale the body.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr float web_radius = 0.05f;
constexpr float swing_web_speed = 1.5f;
constexpr float fast_swing_web_speed = 6.0f;
// How much of the way from the anchor to the hand the swing web sags at its middle point.
constexpr float web_sag = 0.75f;

// Does nothing for a body that is not a conglomerate or lacks the member, so callers need not test
// first.
void rescale_member(entity* body, const char* name, float k)
{
  if (!body->is_a_conglomerate())
    return;
  if (entity* member = static_cast<conglomerate*>(body)->get_member(stringx(name)))
    member->set_rel_po(scaled_in_place(member->get_rel_po(), k));
}

// The squared movement of the unit axes under a frame movement.
float axis_movement(const po& delta)
{
  float sum = 0.0f;
  // A shift moves all three axis points, so it counts three times: 0.02 gives 0.0012, just over
  // the limit used below.
  for (const vector3d& axis : {XVEC, YVEC, ZVEC})
    sum += (delta.slow_xform(axis) - axis).length2();
  return sum;
}

bool moves(const entity* e) { return e && e->is_frame_delta_valid() && axis_movement(e->get_frame_delta()) > 0.001f; }

// Draws the tube in the hero's regions.
void follow_hero_regions(polytube* tube, entity* hero)
{
  tube->unforce_regions();
  tube->force_regions(hero);
}
} // namespace

// Compares this frame's movement of two entities. A null entity or an invalid delta counts as
// still, so a hero without a control parent compares as standing on fixed ground.
bool have_relative_movement(const entity* a, const entity* b)
{
  const bool a_moves = moves(a);
  const bool b_moves = moves(b);
  if (a_moves != b_moves)
    return true;
  if (!a_moves)
    return false;
  // Both move: taking b's movement out of a's leaves nearly nothing when they ride together, and
  // then the answer is false.
  const po b_inverse = b->get_frame_delta().inverse();
  return axis_movement(a->get_frame_delta() * b_inverse) > 0.001f;
}

// The probes multiply their reach by this, so they grow and shrink with the drawn body.
vector3d ai_locomotion_tarnok::body_scale() const { return get_my_entity()->get_render_scale(); }

entity* ai_locomotion_tarnok::hero_member(const char* name) const
{
  const entity* e = get_my_entity();
  return e->is_a_conglomerate() ? static_cast<const conglomerate*>(e)->get_member(stringx(name)) : nullptr;
}

// Members are placed unscaled, so the offset is scaled in the hero's own space to find where the
// member is drawn. At scale 2 a hand 0.5 to the side comes out at 1.0. Without a member it gives
// the hero's position.
vector3d ai_locomotion_tarnok::scaled_position(const entity* member) const
{
  const po& at = get_my_entity()->get_abs_po();
  if (!member)
    return at.get_position();
  const vector3d local = at.inverse_xform(member->get_abs_position());
  const vector3d s = body_scale();
  return at.slow_xform(vector3d{local.x * s.x, local.y * s.y, local.z * s.z});
}

vector3d ai_locomotion_tarnok::scaled_member_position(const char* member) const
{
  return scaled_position(hero_member(member));
}

bool ai_locomotion_tarnok::combo_running() const
{
  return hero_goal && hero_goal->get_combo_action() && hero_goal->running_action(hero_goal->get_combo_action());
}

void ai_locomotion_tarnok::update_path_cell(float dt)
{
  // Comes first because it may move the hero, and the probes and web ends below start from where
  // he stands.
  keep_inside_terrain();
  switch (mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    // Must run before probe_vault, which reads wall_push_time to give way to a wall being pushed.
    probe_wall_push(dt);
    probe_vault(dt);
    break;
  case LOCO_MODE_SWINGING:
    keep_swing_web_on_hand(dt);
    break;
  case LOCO_MODE_ZIPPING:
  case LOCO_MODE_HANGING:
    // Zips and hangs share the phase counter; the line is held on the hand only in phase 2.
    if (zip_phase == 2)
      keep_web_line_on_hand();
    break;
  case LOCO_MODE_FALLING:
  case LOCO_MODE_JUMPING:
    probe_air_wall(dt);
    break;
  case LOCO_MODE_NONE:
  case LOCO_MODE_DISABLED:
    wall_push_time = vault_timer = 0.0f;
    break;
  default:
    break;
  }
  // Clears time gathered before the mode changed, so a later run cannot vault on an old count.
  if (mode != LOCO_MODE_STANDING_AND_RUNNING || holding_object())
    vault_timer = 0.0f;
  update_yank_webs(dt);
  update_tie_webs(dt);
  const float radius = web_radius * body_scale().y;
  for (polytube* tube : {web_line, swing_web_line})
    if (tube)
      tube->set_tube_radius(radius);
  scale_for_extras();
}

// Records the last position inside a terrain sector and puts the hero back there when he leaves
// it. Nothing is restored until one has been recorded, nor while he has a vehicle slave; scene
// animations skip the test.
void ai_locomotion_tarnok::keep_inside_terrain()
{
  entity* e = get_my_entity();
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  if (e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN) || !t)
    return;
  const po& at = e->get_abs_po();
  const vector3d p = at.get_position();
  // A hero whose origin is at his feet stands on the floor's plane and may sink a hair
  // into it as he moves: the test is made a little above the origin, along his up.
  if (t->find_sector(p + at.get_y_facing() * sector_test_lift))
  {
    last_valid_position = p;
    no_valid_position = false;
  }
  // Only a position inside is recorded: one outside would hold the hero where he stands.
  else if (!no_valid_position && !owner->get_vehicle_slave())
    entity_set_abs_position(e, last_valid_position);
}

// Counts how long the hero has run against a wall he could crawl on; any frame that fails a test
// starts the count again. The hit stays in zip_line, which other moves share.
void ai_locomotion_tarnok::probe_wall_push(float dt)
{
  entity* e = get_my_entity();
  const bool free = !disable_crawl && !in_transition && !grappling() && !is_jockeying() && run_input &&
                    !holding_object() && !combo_running();
  if (!free)
  {
    wall_push_time = 0.0f;
    return;
  }
  const po& at = e->get_abs_po();
  const vector3d s = body_scale();
  const vector3d facing = at.get_z_facing();
  zip_line.clear();
  zip_line.start = at.get_position() + YVEC * (0.5f * s.y);
  zip_line.end = zip_line.start + facing * s.z;
  const physical_interface* phys = e->physical_ifc();
  // The wall must face him within about 26 degrees, allow crawling, lie within bounds and not move
  // relative to what he stands on.
  const bool pushing = zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
                       dot(zip_line.hit_normal, facing) < -0.9f && point_within_bounds(zip_line.hit_point) &&
                       !have_relative_movement(phys ? phys->get_control_parent() : nullptr, zip_line.hit_entity);
  wall_push_time = pushing ? wall_push_time + dt : 0.0f;
}

// Counts how long a vaultable obstacle has been ahead, with four probes: a low one must hit, a
// higher one must pass over, one down finds whether there is a top to stand on, and the last needs
// free space beyond.
void ai_locomotion_tarnok::probe_vault(float dt)
{
  if (wall_push_time != 0.0f || !run_input || in_transition || grappling() || holding_object() || combo_running())
  {
    vault_timer = 0.0f;
    return;
  }
  const po& at = get_my_entity()->get_abs_po();
  const vector3d s = body_scale();
  const vector3d facing = at.get_z_facing();
  const vector3d p = at.get_position();
  line_info probe;
  probe.start = p - YVEC * (0.35f * s.y);
  probe.end = probe.start + facing * s.z;
  // The face must be within about 18 degrees of head on, stricter than for a wall push.
  if (!probe.check_collision(0x2603, false) || dot(probe.hit_normal, facing) > -0.95f)
  {
    vault_timer = 0.0f;
    return;
  }
  const vector3d face = probe.hit_point;
  probe.clear();
  // Starts half a body before the face and ends one and a half beyond it, at 0.4 above the low
  // hit. For an origin at height 1 and scale 1 the low hit is at 0.65 and this one runs at 1.05.
  probe.start = face + YVEC * (0.4f * s.y) - facing * (0.5f * s.z);
  probe.end = probe.start + facing * (2.0f * s.z);
  if (probe.check_collision(0x2603, false))
  {
    vault_timer = 0.0f;
    return;
  }
  vector3d q = face + facing * (0.5f * s.z);
  q.y = probe.end.y;
  probe.clear();
  probe.start = q;
  probe.end = q - YVEC;
  // A hit means a ledge to land on; a miss means a thin obstacle with a drop behind it, and the
  // room is then tested at the probe's own height.
  vault_is_ledge = probe.check_collision(0x2603, false);
  const vector3d room_from = vault_is_ledge ? probe.hit_point + YVEC * s.y : q;
  probe.clear();
  probe.start = room_from;
  probe.end = room_from + facing * (1.5f * s.z);
  vault_timer = probe.check_collision(0x2603, false) ? 0.0f : vault_timer + dt;
}

void ai_locomotion_tarnok::probe_air_wall(float dt)
{
  if (stick_magnitude <= 0.1f || grappling() || holding_object())
  {
    wall_push_time = 0.0f;
    return;
  }
  const po& at = get_my_entity()->get_abs_po();
  const vector3d facing = at.get_z_facing();
  zip_line.clear();
  zip_line.start = at.get_position();
  zip_line.end = zip_line.start + facing * body_scale().z;
  // Looser than on the ground: about 41 degrees from head on is enough, and the wall's own
  // movement is not considered.
  const bool catching = zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
                        dot(zip_line.hit_normal, facing) < -0.75f && point_within_bounds(zip_line.hit_point);
  wall_push_time = catching ? wall_push_time + dt : 0.0f;
}

void ai_locomotion_tarnok::keep_swing_web_on_hand(float dt)
{
  polytube* tube = swing_web_line;
  if (!tube || !tube->is_visible())
    return;
  sTarnokLocoSwinger& s = swinger;
  // This web has the hand at point 0 and the anchor at the last point, the reverse of web_line
  // below.
  const vector3d hand = scaled_position(s.hand_bone) + s.hand_offset;
  tube->set_control_pt(0, hand);
  if (s.web_shot_progress < 1.0f)
  {
    // The shot reaches full length in two thirds of a second, or a sixth in a fast swing.
    s.web_shot_progress += dt * (fast_swing ? fast_swing_web_speed : swing_web_speed);
    tube->set_max_length(s.web_shot_progress * (s.attach_point - hand).length());
  }
  else
    tube->set_max_length(-1.0f);
  const int last = static_cast<int>(tube->get_curve().control_pts.size()) - 1;
  // The middle point sits straight below or above the anchor at three quarters of the height
  // difference: anchor at 10 and hand at 2 put it at 4.
  tube->set_control_pt(1, s.web_anchor + YVEC * (web_sag * (hand.y - s.web_anchor.y)));
  tube->set_control_pt(last, s.web_anchor);
  // The curve is rebuilt after its points move, or the tube would keep the old shape.
  tube->get_curve().rebuild();
  follow_hero_regions(tube, get_my_entity());
}

// Only the hand's end is moved; the anchor's end stays where it was last drawn. The hand is the
// one right_hand names, and the line is shown only once it is in place.
void ai_locomotion_tarnok::keep_web_line_on_hand()
{
  polytube* tube = web_line;
  if (!tube)
    return;
  const int last = static_cast<int>(tube->get_curve().control_pts.size()) - 1;
  tube->set_control_pt(last, scaled_member_position(right_hand ? "BIP01 R HAND" : "BIP01 L HAND"));
  tube->get_curve().rebuild();
  follow_hero_regions(tube, get_my_entity());
  tube->set_visible(true);
}

void ai_locomotion_tarnok::scale_for_extras()
{
  entity* e = get_my_entity();
  if (hero_cheat_on(23))
    for (const char* name : {"BIP01 HEAD", "BIP01 R FOOT", "BIP01 L FOOT"})
      rescale_member(e, name, 3.0f);
  // The head shrinks only while the view really is the hero's own camera, so other cameras still
  // see it whole.
  if (hero_cheat_on(24) && hero_camera && view_camera() == hero_camera)
    rescale_member(e, "BIP01 HEAD", 0.01f);
  if (hero_cheat_on(22) && glider_widget_ptr)
    if (ai_interface* vehicle = owner->get_vehicle_slave())
      if (entity* v = vehicle->get_my_entity())
      {
        entity_set_abs_po(v, scaled_in_place(v->get_abs_po(), 0.35f));
        // The hero's factor is the inverse of the vehicle's (0.35 * 2.857 = 1), so the two cancel
        // where his placement hangs from the vehicle's.
        e->set_rel_po(scaled_in_place(e->get_rel_po(), 2.857142925f));
      }
}
