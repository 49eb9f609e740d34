// Surface transitions of a crawling hero: the probes that find an inner corner ahead or an
// outer edge under the feet, the checks that block a step that cannot go on, the one-shot
// that carries him over, and the blend toward the new surface.

#include "ai/ai_hooks.h"
#include "camera/camera.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

// About 0.8. Normals less than 37 degrees apart are treated as one continuing surface and not as a
// corner.
const float loco_cos_37 = std::cos(0.645771861f);

namespace
{
constexpr int probe_flags = 0x2603;
// 10 degrees of heading change in a frame. Above that the step at a corner is blocked, so no
// transition starts in the middle of a sharp turn.
constexpr float max_turn_at_edge = 0.1745329f;
constexpr float side_turn = 0.0872665f;

// A probe is clear when it hits nothing and starts inside the world.
bool clear_cast(line_info& line, const vector3d& from, const vector3d& to)
{
  return !ai_locomotion_tarnok::crawl_cast(line, from, to, probe_flags) && line.start_region;
}

// A surface marked as not crawlable stops a cast but cannot carry him.
bool support_hit(const line_info& line) { return line.hit && !(line.kind & LINE_NONCRAWL); }

struct axes
{
  vector3d position, up, facing, right;
};
// Returns copies, which matters because the checks move the hero and still need his starting axes
// afterwards.
axes axes_of(const po& at) { return {at.get_position(), at.get_y_facing(), at.get_z_facing(), at.get_x_facing()}; }

float forward_length(bool tight, float normal) { return tight ? 0.7f : normal; }

// The transition family's name: tight, an open corner, and the side it turns to.
std::string transition_name(const char* family, bool tight, bool open_corner, bool left, bool right)
{
  std::string name = family;
  if (tight)
    name += "_TIGHT";
  if (open_corner)
    name += "_135";
  if (right)
    name += "_R";
  else if (left)
    name += "_L";
  return name;
}
} // namespace

// A hero who did not move this frame cannot have reached a corner, and a running transition must
// not be started again.
bool ai_locomotion_tarnok::transition_check_may_run() const
{
  const entity* e = get_my_entity();
  return !in_transition && e->is_frame_delta_valid() && e->get_frame_delta().get_position().length2() > 0.0f;
}

void ai_locomotion_tarnok::block_crawl(const vector3d& into)
{
  get_my_entity()->cancel_animated_movement(into, 0.0f);
  zip_line.clear();
}

bool ai_locomotion_tarnok::view_in_hero_camera_mode(int m) const
{
  return hero_camera && hero_camera->get_mode() == m && view_camera() == hero_camera;
}

// For a real corner that has no room to cross. Unlike block_crawl it also switches transitions off
// and leaves the hit in zip_line.
void ai_locomotion_tarnok::hold_back_step(const vector3d& into)
{
  get_my_entity()->cancel_animated_movement(into, 0.0f);
  transitions_enabled = false;
}

// The turn is a dot product with his right axis. From 0.5 in size, 30 degrees off a straight
// approach, the sided clips are used. The clip must be playing before calc_crawl_trans, which
// reads its length.
void ai_locomotion_tarnok::start_corner_transition(const char* family, float turn, bool open_corner, float reach,
                                                   bool normal_as_is)
{
  const float side_limit = std::cos(1.0471976f);
  const bool left = turn <= -side_limit, right = turn >= side_limit;
  play_transition(transition_name(family, tight_transition, open_corner, left, right));
  calc_crawl_trans(reach, normal_as_is, true, left, right);
}

void ai_locomotion_tarnok::report_surface_transition(const char* anim, const vector3d& n)
{
  ai_event_line("hero %s onto the surface facing <%.2f, %.2f, %.2f>", anim, n.x, n.y, n.z);
}

void ai_locomotion_tarnok::play_transition(const std::string& anim)
{
  report_surface_transition(anim.c_str(), zip_line.hit_normal);
  play(anim.c_str(), traversal_slot, 0xa01);
  advance_by_nothing(traversal_slot);
}

// Looks for a surface ahead, then tests in turn whether it can be crawled on, whether there is
// support beyond the corner and whether the way is clear. Only when all of it passes are the hero
// and his flags changed.
void ai_locomotion_tarnok::check_interior_transition(float dt)
{
  if (!transition_check_may_run())
    return;
  entity* e = get_my_entity();
  const axes start = axes_of(e->get_abs_po());
  const vector3d p = start.position, u0 = start.up, f0 = start.facing, x = start.right;
  const vector3d s = body_scale();
  const float reach = (tight_space ? 0.95f : 1.05f) * s.z;
  transition_may_drop = false;
  if (!crawl_cast(zip_line, p, p + f0 * reach, probe_flags))
    return;
  if (std::fabs(get_heading_change(dt)) > max_turn_at_edge)
    return block_crawl(zip_line.hit_normal);
  transition_onto_floor = false;
  if (floor_normal(zip_line.hit_normal))
  {
    // Down a wall toward the floor: room to stand, room to crawl, or none.
    const vector3d g = zip_line.hit_normal;
    // This cast replaces the hit ahead, so the corner used from here on is the one straight below
    // him. The earlier normal is kept in g for blocking the step.
    crawl_cast(zip_line, p, p - YVEC * reach, probe_flags);
    const vector3d q = zip_line.hit_point + zip_line.hit_normal * 0.025f;
    line_info room;
    // Clear for 1.9 body heights means he can stand up. An obstacle nearer than 0.8 blocks the
    // step, and anything between lets him crawl on.
    if (clear_cast(room, q, q + YVEC * (1.9f * s.y)))
      transition_onto_floor = true;
    else if (room.hit && (room.hit_point - q).length() < 0.8f)
      return block_crawl(-g);
  }
  const vector3d h = zip_line.hit_point, n = zip_line.hit_normal;
  const bool standing_up = floor_normal(n) && transition_onto_floor;
  // A surface that cannot be crawled on is still accepted when he is going to stand on it.
  if (((zip_line.kind & LINE_NONCRAWL) && !standing_up) || dot(u0, n) > loco_cos_37)
  {
    zip_line.clear();
    return;
  }
  if (!zip_line.hit)
    return;
  tight_transition = tight_space || (zip_line.kind & LINE_SMALLCRAWL);
  // Shows how slanted his approach is. From 0.5 on, the probes are turned 5 degrees to follow the
  // side he will turn to.
  const float side = dot(x, n);
  const po p0(u0, n, p);
  const po turned = std::fabs(side) >= 0.5f ? turned_about(p0, n, side <= 0.0f ? side_turn : -side_turn) : p0;
  const vector3d pf = turned.get_z_facing(), pf0 = p0.get_z_facing();
  line_info a;
  const auto land = [&](float k) {
    const vector3d from = p + pf * k;
    return crawl_cast(a, from, from - n * 1.2f, probe_flags) && support_hit(a);
  };
  bool found = land(standing_up ? 0.5f : forward_length(tight_transition, 1.2f));
  // When the normal reach finds no support, a shorter one of 0.7 is tried. The tight flag then
  // stays set, so the clip and the later probes match it.
  if (!found && !tight_transition)
  {
    tight_transition = true;
    found = land(0.7f);
  }
  const physical_interface* phys = e->physical_ifc();
  line_info probe;
  // Support that moves relative to what he is riding is refused. The landing point then needs free
  // space above it, and so does the path from the corner.
  found = found && !have_relative_movement(phys ? phys->get_control_parent() : nullptr, a.hit_entity) &&
          clear_cast(probe, a.hit_point + a.hit_normal * 0.1f, a.hit_point + a.hit_normal * (standing_up ? 2.0f : 1.0f)) &&
          clear_cast(probe, h + n * (standing_up ? 1.0f : 0.5f),
                     h + n * (standing_up ? 1.0f : 0.5f) + pf0 * (0.1f + forward_length(tight_transition, 1.2f)));
  if (!found)
    return hold_back_step(n);
  if (!standing_up)
    start_corner_transition("CRAWL_INT_TRANS", -side, dot(u0, n) >= std::cos(1.1780972f), reach, false);
  else
  {
    entity_set_abs_po(e, po(-YVEC, u0, p));
    play_transition(tight_transition ? "CRAWL_INT_TRANS_TO_IDLE_TIGHT" : "CRAWL_INT_TRANS_TO_IDLE");
    calc_crawl_trans(reach, false, false, false, false);
  }
  if (!view_in_hero_camera_mode(tarnok_camera::LOOKAROUND_MODE) && ceiling_normal(n) != ceiling_normal(u0))
    invert_stick_forward = invert_stick_forward ? stick_forward > 0.0f : stick_forward < 0.0f;
  if (view_in_hero_camera_mode(tarnok_camera::AXIS_MODE) && ceiling_normal(n) &&
      dot(hero_camera->get_abs_po().get_z_facing(), e->get_abs_po().get_y_facing()) > 0.0f)
    invert_stick_forward = !invert_stick_forward;
  right_hand = false;
  in_transition = interior_transition = true;
  exterior_transition = false;
  // Around an inner corner, his old up becomes the direction he faces on the new surface.
  transition_facing = u0;
}

void ai_locomotion_tarnok::check_exterior_transition(float dt)
{
  if (!transition_check_may_run())
    return;
  entity* e = get_my_entity();
  const axes start = axes_of(e->get_abs_po());
  const vector3d p = start.position, u0 = start.up, f0 = start.facing, x = start.right;
  const vector3d s = body_scale();
  const float reach = (tight_space ? 0.84f : 0.93f) * s.z;
  // A point just beneath the surface he clings to. The cast runs from ahead back to it, so it
  // meets the outer face of the edge where the surface ends.
  const vector3d under = p - u0 * (0.1f + floor_offset);
  if (!crawl_cast(zip_line, under + f0 * reach, under, probe_flags))
    return;
  if (std::fabs(get_heading_change(dt)) > max_turn_at_edge)
    return block_crawl(-zip_line.hit_normal);
  transition_onto_floor = false;
  if (floor_normal(zip_line.hit_normal))
  {
    // Over the top of a wall: a missed re-probe says nothing of the surface, so the step is
    // blocked against the top found first.
    const vector3d g = zip_line.hit_normal;
    if (!crawl_cast(zip_line, under + YVEC * reach, under, probe_flags))
      return block_crawl(-g);
    const vector3d q = zip_line.hit_point + zip_line.hit_normal * 0.025f;
    line_info room;
    if (clear_cast(room, q, q + YVEC * (1.9f * s.y)))
      transition_onto_floor = true;
    else if (room.hit && (room.hit_point - q).length() < 0.8f)
      return block_crawl(-g);
  }
  const vector3d h = zip_line.hit_point, n = zip_line.hit_normal;
  line_info probe;
  if (entity* edge = zip_line.hit_entity)
  {
    // An edge backed by something other than the entity hit is no edge.
    const bool was_active = edge->are_collisions_active();
    // With the entity's collisions off, the cast can only hit something else behind the face. They
    // must be restored before the early return, or the entity would stay without collisions.
    edge->set_collisions_active(false, false);
    const vector3d q = inside_terrain(h - n * 0.1f) ? h - n * 0.1f : h;
    const bool backed = crawl_cast(probe, q, q + n * 1.5f, probe_flags);
    edge->set_collisions_active(was_active, false);
    if (backed)
    {
      zip_line.clear();
      return;
    }
  }
  const bool standing_up = floor_normal(n) && transition_onto_floor;
  const vector3d lip = h + n * 0.025f;
  if (!zip_line.hit || ((zip_line.kind & LINE_NONCRAWL) && !standing_up) || dot(u0, n) > loco_cos_37 ||
      !clear_cast(probe, lip, lip + u0 * 0.2f))
  {
    zip_line.clear();
    return;
  }
  tight_transition = tight_space || (zip_line.kind & LINE_SMALLCRAWL);
  // Going over the edge he faces down his old normal. On a thin plate the new normal is nearly
  // opposite the old one, so his present facing is used.
  const vector3d facing = std::fabs(dot(-u0, n)) > 0.99f ? f0 : -u0;
  const po p0(facing, n, p);
  const float side = dot(x, n);
  const bool side_turned = !standing_up && std::fabs(side) >= 0.5f;
  const po turned = side_turned ? turned_about(p0, n, side >= 0.0f ? side_turn : -side_turn) : p0;
  const vector3d pf = turned.get_z_facing(), pf0 = p0.get_z_facing();
  // Runs a test once more with the tight lengths if it fails. The flag stays set afterwards and
  // shapes the later tests and the clip's name.
  const auto retried = [&](const auto& test) {
    if (test())
      return true;
    if (tight_transition)
      return false;
    tight_transition = true;
    return test();
  };
  const auto room_ahead = [&] {
    const vector3d from = h + n * 0.2f - pf * 0.5f;
    return clear_cast(probe, from, from + pf * forward_length(tight_transition, 1.4f));
  };
  if (!retried(room_ahead))
    return block_crawl(-n);
  line_info last;
  const auto new_surface = [&] {
    const vector3d b = h + n * 0.1f + pf * forward_length(tight_transition, 1.4f);
    return crawl_cast(last, b, b - n * 0.3f, probe_flags) && last.start_region && support_hit(last);
  };
  bool found = retried(new_surface);
  bool fence = false;
  transition_may_drop = false;
  vector3d fence_end;
  if (!found && floor_normal(n))
  {
    // The failed retry has set the tight flag, so it is worked out again before the fence test.
    tight_transition = tight_space || (zip_line.kind & LINE_SMALLCRAWL);
    const vector3d f = h + n * 0.1f + pf * 0.5f;
    fence_end = f - n * 0.9f;
    // The cast goes down 0.5 past the edge, from 0.1 above the top to 0.8 below it. If it hits
    // instead, a surface within 0.1 of the edge's height still counts as the top.
    if (clear_cast(last, f, fence_end))
      // A thin top with nothing below it: a fence to hop.
      found = fence = transition_may_drop = true;
    else
      found = last.hit && std::fabs(last.hit_point.y - h.y) <= 0.1f;
  }
  const physical_interface* phys = e->physical_ifc();
  found = found && !have_relative_movement(phys ? phys->get_control_parent() : nullptr, last.hit_entity);
  const auto clearance = [&] {
    if (fence)
      return clear_cast(probe, fence_end, fence_end + pf0);
    return clear_cast(probe, last.hit_point + last.hit_normal * 0.1f,
                      last.hit_point + last.hit_normal * (standing_up ? 2.0f : 1.0f));
  };
  bool room = found && clearance();
  // The surface may be fine at full reach but lack headroom there, so both tests are repeated at
  // the shorter one. A fence has no shorter version.
  if (!room && !fence && !tight_transition)
  {
    tight_transition = true;
    room = new_surface() && clearance();
  }
  const auto path = [&] {
    const vector3d from = h + n * (fence ? 0.1f : (standing_up ? 1.0f : 0.5f));
    return clear_cast(probe, from, from + pf0 * (fence ? 1.5f : 0.1f + forward_length(tight_transition, 1.4f)));
  };
  if (!room || !retried(path))
    return hold_back_step(-n);
  if (!standing_up)
    start_corner_transition("CRAWL_EXT_TRANS", side, dot(u0, n) >= std::cos(1.1780972f), reach, true);
  else
  {
    entity_set_abs_po(e, po(YVEC, u0, p));
    play_transition(fence ? "CRAWL_EXT_TRANS_HOP_FENCE_TO_IDLE"
                          : (tight_transition ? "CRAWL_EXT_TRANS_TO_IDLE_TIGHT" : "CRAWL_EXT_TRANS_TO_IDLE"));
    calc_crawl_trans(fence ? 1.25f * s.z : reach, true, false, false, false);
  }
  if (!view_in_hero_camera_mode(tarnok_camera::LOOKAROUND_MODE) && ceiling_normal(n) != ceiling_normal(u0))
    invert_stick_forward = invert_stick_forward ? stick_forward < 0.0f : stick_forward > 0.0f;
  right_hand = false;
  in_transition = exterior_transition = true;
  interior_transition = false;
  transition_facing = -u0;
}

// Works out a blend that turns and slides him to the point where the clip fits the corner. An
// inner corner passes false, since its normal points back at him, and an outer one passes true.
void ai_locomotion_tarnok::calc_crawl_trans(float offset, bool normal_as_is, bool rotate, bool turn_left,
                                            bool turn_right)
{
  entity* e = get_my_entity();
  const entity_anim_tree* tree = e->get_anim_tree(traversal_slot);
  if (!tree || e->anim_finished(traversal_slot))
    return;
  const po& at = e->get_abs_po();
  const vector3d x = at.get_x_facing(), f = at.get_z_facing(), u = at.get_y_facing(), p = at.get_position();
  const vector3d m = normal_as_is ? zip_line.hit_normal : -zip_line.hit_normal;
  // Flattens the direction into the surface he is on. If almost nothing is left it stays
  // unnormalised, which avoids dividing by zero.
  vector3d dir = x * dot(m, x) + f * dot(m, f);
  if (dir.length2() > 1e-10f)
    dir.normalize();
  if (turn_left || turn_right)
  {
    po turn;
    turn.set_rot(u, turn_left ? -std::numbers::pi_v<float> / 4.0f : std::numbers::pi_v<float> / 4.0f);
    dir = turn.non_affine_slow_xform(dir);
  }
  // The blend takes the first quarter of the clip, so a clip of 1.2 seconds blends over 0.3. The
  // speeds are cleared next, so the early return leaves no old motion behind.
  trans_time_left = 0.25f * tree->get_control_a().end;
  trans_rot_axis = u;
  trans_rot_speed = 0.0f;
  trans_move_speed = 0.0f;
  trans_move_dir = ZEROVEC;
  // A one-shot without length has no blend.
  if (trans_time_left <= 0.0f)
    return;
  if (rotate)
  {
    trans_rot_speed = std::acos(std::clamp(dot(dir, f), -1.0f, 1.0f)) / trans_time_left;
    if (dot(dir, x) > 0.0f)
      trans_rot_speed = -trans_rot_speed;
  }
  // The goal lies offset short of the corner. Dropping the part along his up keeps the slide on
  // the surface, and a gap of 0.6 over 0.3 seconds gives a speed of 2.
  vector3d v = zip_line.hit_point - dir * offset - p;
  v -= u * dot(v, u);
  const float length = v.length();
  if (length > 0.0f)
  {
    trans_move_speed = length / trans_time_left;
    trans_move_dir = v / length;
  }
}
