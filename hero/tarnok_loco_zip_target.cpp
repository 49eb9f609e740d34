// Zip targeting: where a zip can go from here, casting straight up, along the stick, over
// and under ledges while crawling, and sliding the target clear of nearby walls.

#include "ai/ai_hooks.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>
#include <numbers>

namespace
{
// The distance a target keeps from walls, measured along both axes of the surface it lies on.
constexpr float wall_clearance = 0.5f;
constexpr float target_lift = 0.025f;

const terrain* level_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

bool inside_terrain(const vector3d& p)
{
  // Without a world or a terrain no point counts as inside, which also switches off the second try
  // in get_axis_correction_delta().
  const terrain* t = level_terrain();
  return t && t->find_sector(p);
}

bool cast(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags, vector3d* hit)
{
  vector3d normal;
  return find_intersection(a, b, region, flags, hit, &normal, nullptr, nullptr);
}

// A hit that can serve as a surface, or one on a floor.
bool usable_or_floor(const line_info& l)
{
  return !(l.kind & LINE_NONCRAWL) || l.hit_normal.y > ai_locomotion_tarnok::floor_limit;
}
} // namespace

const char* ai_locomotion_tarnok::zip_family(int kind)
{
  // The order is fixed: zip_kind indexes this table, and the zip code tests the numbers directly,
  // with 4 turning towards the target, 6 and above grappling, and 9 being the quick grapple.
  static const char* const families[] = {"CROUCH_VERT", "VERT",         "LEFT",         "RIGHT",        "FRONT",
                                         "BACK",        "GRAPPLE_UP",   "GRAPPLE_DOWN", "GRAPPLE_SIDE", "GRAPPLE_QUICK"};
  return kind >= 0 && kind < static_cast<int>(std::size(families)) ? families[kind] : "VERT";
}

// Finds how far to slide a point along one axis so that it stands reach away from a wall. With
// reach 0.5 and a wall 0.3 ahead, delta is 0.3 - 0.5 = -0.2, a step back. Walls on both sides
// return false, as there is no room. With no wall it returns true and leaves delta untouched, so
// the caller must zero it first.
bool get_axis_correction_delta(const vector3d& point, const vector3d& axis, region_node* region, float reach,
                               vector3d& delta)
{
  vector3d hit_a;
  vector3d hit_b;
  bool a = cast(point, point + axis * reach, region, 0x2003, &hit_a);
  bool b = cast(point, point - axis * reach, region, 0x2003, &hit_b);
  if (!a && !b)
  {
    // The point may sit just inside a surface: try again from a little behind it.
    const vector3d from_a = point - axis * 0.15f;
    const vector3d from_b = point + axis * 0.15f;
    // The shifted start must lie inside the terrain, or the cast would begin beyond the level and
    // could report a surface from its far side.
    a = inside_terrain(from_a) && cast(from_a, point + axis * reach, region, 0x2003, &hit_a);
    b = inside_terrain(from_b) && cast(from_b, point - axis * reach, region, 0x2003, &hit_b);
  }
  if (a && b)
    return false;
  if (a)
    delta = hit_a - axis * reach - point;
  else if (b)
    delta = hit_b + axis * reach - point;
  return true;
}

bool ai_locomotion_tarnok::grapple_zip() const { return mode == LOCO_MODE_ZIPPING && zip_kind >= 6; }

// Picks the search from the input and mode, and leaves the result in zip_line, zip_kind and
// zip_target. The searches write to zip_line and zip_kind as they go, so a false return does not
// mean the old target is still there.
bool ai_locomotion_tarnok::calc_zip(bool force_vertical)
{
  if (hero_goal && hero_goal->webbing < hero_goal->web_zip_cost * hero_goal->web_cost_mod)
    return false;
  if (supplied_zip_line && !force_vertical)
  {
    const po& at = get_my_entity()->get_abs_po();
    zip_line = *supplied_zip_line;
    zip_line.update();
    const vector3d up = at.get_y_facing();
    const vector3d d = normalized(zip_line.hit_point - at.get_position());
    // A surface whose normal lies within about 26 degrees of the body's up takes the quick
    // grapple. Otherwise a target within 45 degrees of straight up is a vertical zip, and anything
    // else a front zip.
    zip_kind = dot(zip_line.hit_normal, up) > 0.9f ? 9 : (dot(d, up) >= std::cos(std::numbers::pi_v<float> / 4.0f) ? 1 : 4);
    return accept_zip(zip_line.hit);
  }
  if (!run_input || mode == LOCO_MODE_HANGING || force_vertical)
    return accept_zip(vertical_zip_search());
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
    return accept_zip(grapple_zip_search());
  return accept_zip(directed_zip_search());
}

bool ai_locomotion_tarnok::accept_zip(bool found)
{
  if (!found)
    return false;
  // The handle is stored beside the raw pointer so that zip_target_alive() can later tell whether
  // the entity still exists.
  zip_target = script_handles::of(zip_line.hit_entity);
  const vector3d& p = zip_line.hit_point;
  ai_event_line("hero zip target %s at <%.2f, %.2f, %.2f>", zip_family(zip_kind), p.x, p.y, p.z);
  return true;
}

// Searches along the body's own up, or, for a hang, straight up in the world from a point slightly
// ahead. A hero who is already hanging keeps the current line.
bool ai_locomotion_tarnok::vertical_zip_search()
{
  const entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  const bool crouched = mode == LOCO_MODE_CROUCHED_AND_CRAWLING;
  if ((!do_hang() || (crouched && at.get_y_facing().y >= ceiling_limit)) && mode != LOCO_MODE_HANGING)
  {
    zip_line.clear();
    zip_line.start = e->get_last_position();
    zip_line.end = zip_line.start + at.get_y_facing() * zip_length;
    zip_kind = crouched ? 0 : 1;
    if (!zip_line.check_collision(0x2603, false) || (zip_line.kind & LINE_NONCRAWL))
      return false;
    const bool airborne = mode == LOCO_MODE_JUMPING || mode == LOCO_MODE_FALLING;
    // Compares squares: from the ground a surface within 0.8 units (0.8 * 0.8 = 0.64) is too close
    // to zip to. In the air any distance will do.
    if (!airborne && (zip_line.hit_point - zip_line.start).length2() <= 0.64f)
      return false;
    return correct_zip_target_pos(&zip_line);
  }
  if (mode == LOCO_MODE_HANGING)
  {
    // No cast is made here: zip_line is taken as it stands, and accept_zip() reads its target from
    // it.
    zip_kind = 1;
    return true;
  }
  // A hang zip: only a ceiling above a point a little ahead will do.
  zip_line.clear();
  const float offset = body_scale().z * (crouched ? 0.37f : 0.3f);
  zip_line.start = e->get_last_position() + at.get_z_facing() * offset;
  zip_line.end = zip_line.start + YVEC * zip_length;
  if (!zip_line.check_collision(0x2603, false) || (zip_line.kind & LINE_NONCRAWL) ||
      zip_line.hit_normal.y >= ceiling_limit)
    return false;
  return correct_zip_target_pos(&zip_line);
}

// Tries four casts in turn: ahead, over an obstacle, down at the far end, and back under the edge.
// Each overwrites zip_line, so whichever succeeds last leaves its own result there.
bool ai_locomotion_tarnok::grapple_zip_search()
{
  const entity* e = get_my_entity();
  const po& at = e->get_abs_po();
  const vector3d p = at.get_position();
  const vector3d f = at.get_z_facing();
  const vector3d u = at.get_y_facing();
  const float reach = grapple_zip_length;
  zip_to_ledge_top = false;
  const auto cast_zip_line = [this](const vector3d& from, const vector3d& to, bool from_end) {
    zip_line.clear();
    zip_line.start = from;
    zip_line.end = to;
    return zip_line.check_collision(0x2603, from_end);
  };
  const bool ahead_hit = cast_zip_line(p, p + f * reach, false);
  bool good = ahead_hit && usable_or_floor(zip_line) && correct_zip_target_pos(&zip_line);
  if (ahead_hit && !good)
  {
    // Over the obstacle ahead.
    const vector3d over = zip_line.hit_point + zip_line.hit_normal;
    // Starts one unit out from the obstacle and casts 2 units down in the body's frame. The
    // landing point must be more than 2 units away (squared, 4.0).
    good = cast_zip_line(over, over - u * 2.0f, false) && (zip_line.hit_point - p).length2() > 4.0f &&
           usable_or_floor(zip_line) && correct_zip_target_pos(&zip_line);
  }
  if (!good && !ahead_hit)
  {
    // Down at the far end of the reach.
    const vector3d far_end = p + f * reach;
    good = cast_zip_line(far_end + u, far_end - u * 2.0f, false) && !(zip_line.kind & LINE_NONCRAWL) &&
           correct_zip_target_pos(&zip_line);
  }
  if (!good && cast_zip_line(p - u + f * reach, p - u, true) && !(zip_line.kind & LINE_NONCRAWL))
  {
    // Back under the edge: the face below it, or the top of a ledge with room above.
    const vector3d hit = zip_line.hit_point;
    const vector3d n = zip_line.hit_normal;
    // A ledge top must be a floor in the world yet nearly at right angles to the body's up (cosine
    // below 0.35, about 70 degrees or more), as when the hero crawls on a wall below it.
    zip_to_ledge_top = n.y > floor_limit && std::fabs(dot(u, n)) < 0.35f && !hero_cheat_on(22);
    line_info beside;
    // The line just outside the face must be clear while the one a unit behind it must hit, which
    // shows that the surface really has an edge there. The second cast replaces zip_line, so hit
    // and n were copied beforehand.
    beside.start = hit + n * 0.1f + u * 2.0f;
    beside.end = hit + n * 0.1f;
    const bool beside_hit = beside.check_collision(0x2603, true);
    const bool top_hit = cast_zip_line(hit - n + u * 2.0f, hit - n, true);
    if (!top_hit || beside_hit)
      zip_to_ledge_top = false;
    else if ((zip_line.hit_point - p).length2() < 4.0f)
    {
      // Clearing the line also drops its hit, so the final test below rejects a ledge closer than
      // 2 units.
      zip_line.clear();
      zip_to_ledge_top = false;
    }
    if (zip_to_ledge_top)
    {
      line_info headroom;
      headroom.start = hit + n * 0.1f;
      headroom.end = headroom.start + YVEC * (1.9f * body_scale().y);
      zip_to_ledge_top = !hero_cheat_on(22) && !headroom.check_collision(0x2603, false);
    }
    good = zip_line.hit && (zip_to_ledge_top || !(zip_line.kind & LINE_NONCRAWL)) && correct_zip_target_pos(&zip_line);
  }
  if (!good)
    return false;
  zip_kind = 9;
  const vector3d clear_way = f.y > 0.0f ? -f : f;
  vector3d ahead;
  // The longer grapple animations need 6 clear units ahead, or behind if the body faces upwards;
  // otherwise kind 9 stays. Steep facings give 6 (up) or 7 (down), the rest 8.
  if (!disable_cosmetic_zip && !cast(p, p + clear_way * 6.0f, e->get_primary_region(), 3, &ahead))
    zip_kind = f.y > floor_limit ? 6 : (f.y < ceiling_limit ? 7 : 8);
  return true;
}

bool ai_locomotion_tarnok::directed_zip_search()
{
  const po& at = get_my_entity()->get_abs_po();
  vector3d flat = at.get_z_facing();
  flat.y = 0.0f;
  flat.normalize();
  // The stick's direction: the facing's heading less the motion difference.
  const float heading = std::atan2(flat.x, flat.z) - get_motion_diff();
  const vector3d d{std::sin(heading), 0.0f, std::cos(heading)};
  zip_kind = 1;
  if (stick_magnitude > 0.0f)
  {
    const eTarnokLocoDir dir = get_motion_dir(1.256637f);
    if (dir >= LOCO_DIR_LEFT && dir <= LOCO_DIR_BACK)
      zip_kind = 4;
  }
  zip_line.clear();
  zip_line.start = at.get_position();
  zip_line.end = zip_line.start + d * zip_length;
  return zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
         correct_zip_target_pos(&zip_line);
}

// Slides the target along its surface until it keeps clear of walls, and rejects it if that is
// impossible or it lies below min_height. The line is changed only at the end, apart from a
// missing region that is filled in.
bool ai_locomotion_tarnok::correct_zip_target_pos(line_info* line)
{
  if (!line || !line->hit || line->hit_point.y < min_height)
    return false;
  const vector3d n = line->hit_normal;
  // Builds a frame with the surface normal as up. World up cannot be its facing on a floor or
  // ceiling, where the two are parallel, so the x axis is used there.
  const po frame(std::fabs(dot(n, YVEC)) > 0.99f ? XVEC : YVEC, n, line->hit_point);
  const vector3d q = line->hit_point + n * target_lift;
  if (!line->hit_region)
  {
    const terrain* t = level_terrain();
    line->hit_region = t ? t->find_sector_node(q) : nullptr;
    if (!line->hit_region)
      return false;
  }
  // Both start at zero because an axis without a wall leaves its delta unset, and the two are then
  // added together.
  vector3d side{0.0f, 0.0f, 0.0f};
  vector3d along{0.0f, 0.0f, 0.0f};
  if (!get_axis_correction_delta(q, frame.get_x_facing(), line->hit_region, wall_clearance, side) ||
      !get_axis_correction_delta(q, frame.get_z_facing(), line->hit_region, wall_clearance, along))
    return false;
  const vector3d shift = side + along;
  if (shift.length2() == 0.0f)
    return true;
  vector3d below;
  // The shifted point must still have surface under it. The cast starts 0.025 above and ends 0.075
  // below, so a target pushed past an edge is refused.
  if (!cast(q + shift, q + shift - n * 0.1f, line->hit_region, 0x2003, &below))
    return false;
  line->hit_point += shift;
  if (line->hit_entity)
  {
    const po& held = line->hit_entity->get_abs_po();
    const vector3d d = line->hit_point - held.get_position();
    // The point is stored again in the entity's own axes so that it agrees with the shifted
    // hit_point.
    line->local_point = {dot(d, held.get_x_facing()), dot(d, held.get_y_facing()), dot(d, held.get_z_facing())};
  }
  return true;
}
