// The crawl's route planner: a zip route over the level's crawl path graph, a trail over the
// surfaces' corners, or a pattern for the pair of start and destination surfaces, each made
// into a list of pooled commands.
#include "ai/ai_interface.h"
#include "ai/ai_loco_command.h"
#include "ai/ai_locomotion_crawl.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/target_info.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr unsigned int route_solid_flags = QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN;
constexpr unsigned int route_entity_flags = QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION;
constexpr unsigned int dest_sphere_flags = 0x2803;
// 135 degrees in radians. A turn larger than this gets a facing command of its own before the
// goto.
constexpr float big_turn = 2.356194496154785f;
// Counted down before it is tested, so the tenth surface met gives up and a trail has at most nine
// corners before its destination.
constexpr int trail_budget = 10;

enum class surface_kind
{
  floor,
  ceiling,
  wall
};

// Takes the y of a unit surface normal. 0.9 is about 26 degrees from vertical, so a steeper slope
// counts as a wall.
surface_kind kind_of(float up_y)
{
  if (up_y >= 0.9f)
    return surface_kind::floor;
  if (up_y <= -0.9f)
    return surface_kind::ceiling;
  return surface_kind::wall;
}

// Removes the part of v along n, which must have unit length for this to leave a vector in the
// surface.
vector3d tangential(const vector3d& v, const vector3d& n) { return v - n * dot(v, n); }

} // namespace

// Finds a surface within the radius of c, first in the terrain by line casts and then among the
// entities. Each hit shrinks the search radius, so a later one has to lie within the distance of
// the last. hit_region and hit_entity are passed to the entity test alone; a terrain hit does not
// write them.
bool find_hack_sphere_intersection(const vector3d& c, float radius, region_node* start, unsigned int flags,
                                   vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  float best = radius;
  bool found = false;
  const auto report = [&](const vector3d& h, const vector3d& n) {
    if (hit)
      *hit = h;
    if (normal)
      *normal = n;
    best = (h - c).length();
    found = true;
  };
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  if ((flags & QUERY_TERRAIN) && t)
    for (const vector3d& axis : {-YVEC, YVEC, XVEC, -XVEC, ZVEC, -ZVEC})
    {
      // The axis cast reaches 5 units further than the radius because a slanted face can be near
      // yet lie far along the axis. With radius 1 and a 45 degree face 0.9 away, the axis meets it
      // at about 1.27; the second cast, straight against its normal, finds it at 0.9.
      vector3d h1;
      vector3d n1;
      if (!t->find_intersection(c, c + axis * (best + 5.0f), h1, n1))
        continue;
      vector3d h2;
      vector3d n2;
      if (t->find_intersection(c, c - n1 * best, h2, n2))
        report(h2, n2);
      else if ((h1 - c).length() < best)
        report(h1, n1);
    }
  if (start && (flags & QUERY_ANY_ENTITY))
  {
    vector3d h;
    vector3d n;
    // The terrain bit is taken out because the terrain is already done, and the radius is the
    // shrunken one, so an entity has to compete with the terrain hit.
    if (find_sphere_intersection(c, best, start, flags & ~static_cast<unsigned int>(QUERY_TERRAIN), &h, &n,
                                 hit_region, hit_entity))
      report(h, n);
  }
  return found;
}

bool ai_locomotion_crawl::zip_draw(float chance) const { return tarnok::rand_fraction() <= chance; }

// The route shares one random offset. Taking out its part along n shifts the landing within the
// surface instead of off it.
vector3d ai_locomotion_crawl::landing_point(const vector3d& target, const vector3d& n) const
{
  return target + tangential(dest_offset, n);
}

// Appends a zip when the way to land_from is clear and a surface lies between land_from and
// land_to. The command is acquired after both tests, so on false the list is unchanged and the
// caller can walk instead.
bool ai_locomotion_crawl::try_zip(const vector3d& from, const vector3d& land_from, const vector3d& land_to)
{
  entity* e = get_my_entity();
  if (ai_segment_blocked(from, land_from, e->get_primary_region(), route_solid_flags))
    return false;
  line_info landing;
  if (!ai_line_probe(landing, land_from, land_to, false))
    return false;
  zip_ai_loco_command* z = zip_ai_loco_command::acquire(this);
  z->setup(landing, zip_attach_node, zip_material.get(), get_zip_hook(), zip_speed, line_speed, show_zip_line);
  append(z);
  return true;
}

void ai_locomotion_crawl::append_goto(const vector3d& point, float radius, bool pathed)
{
  goto_ai_loco_command* g = pathed ? pathed_goto_ai_loco_command::acquire(this) : goto_ai_loco_command::acquire(this);
  g->setup(point, running, radius, true, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"), stringx("WALK_WALL"));
  append(g);
}

void ai_locomotion_crawl::append_turn(const vector3d& point)
{
  facing_ai_loco_command* f = facing_ai_loco_command::acquire(this);
  f->setup_pos(point, max_turn_rate);
  append(f);
}

// Unlike try_zip this tests nothing: the point has to be a fit target already.
void ai_locomotion_crawl::append_zip_to_point(const vector3d& point)
{
  zip_ai_loco_command* z = zip_ai_loco_command::acquire(this);
  z->setup(point, zip_attach_node, zip_material.get(), get_zip_hook(), zip_speed, line_speed, show_zip_line);
  append(z);
}

// Looks under the line at a quarter, half and three quarters of its length, from half a unit above
// it to one unit below. One place with neither terrain nor entity there makes a gap; on an 8 unit
// line the places are at 2, 4 and 6.
bool ai_locomotion_crawl::gap_between(const vector3d& from, const vector3d& to, const vector3d& up) const
{
  region_node* region = get_my_entity()->get_primary_region();
  for (float share : {0.25f, 0.5f, 0.75f})
  {
    const vector3d p = from + (to - from) * share;
    const vector3d a = p + up * 0.5f;
    const vector3d b = p - up;
    if (!ai_segment_blocked(a, b, region, QUERY_TERRAIN) &&
        !ai_segment_blocked(a, b, region, route_entity_flags))
      return true;
  }
  return false;
}

// Empties the list. A command still in service is handed back through old without being released,
// and the caller must retire and release it once the new route exists; the rest are released here.
void ai_locomotion_crawl::dump_route_for_plan(ai_loco_command*& old)
{
  old = nullptr;
  for (auto it = commands.begin(); it != commands.end(); it = commands.erase(it))
  {
    if (it == commands.begin() && (*it)->is_in_service())
      old = *it;
    else
    {
      if ((*it)->is_in_service())
        (*it)->going_out_of_service(nullptr);
      (*it)->release();
    }
  }
}

// Replaces the route. The old one is taken down first, init_crawl_info then refreshes what the
// choice reads, and the first planner that fits fills the list: a zip route already found, a trail
// over corners, a late search for a zip route, or the pattern for the two surfaces.
void ai_locomotion_crawl::construct_command_list()
{
  ai_loco_command* old = nullptr;
  dump_route_for_plan(old);
  init_crawl_info();
  const bool both_floors = dest_reachable && dest_up_y >= 0.8f && start_up_y >= 0.8f;
  std::vector<crawl_trail_pt> trail;
  if (allow_zip && aux_path_found)
    construct_aux_zip(cur_path, destination);
  else if (calc_crawl_trail(trail, get_my_entity()->get_abs_position(), start_up, destination, dest_normal))
    construct_trail(trail);
  else
  {
    bool zipped = false;
    // Asks for a route within about 14 degrees of the start surface's plane and with a gap in it,
    // which cannot simply be crawled. zip_considered keeps a search that init_crawl_info already
    // made from being repeated.
    if (!both_floors && !zip_considered && std::fabs(dot(route_dir, start_up)) < 0.25f &&
        gap_between(start_pos, start_pos + route_dir * route_len, start_up))
    {
      zip_considered = true;
      aux_path_found = find_aux_path(destination);
      if (aux_path_found)
      {
        construct_aux_zip(cur_path, destination);
        zipped = true;
      }
    }
    if (!zipped)
      construct_surface_pair();
  }
  // The two commands are shown to each other for the hand-over, the old one going out before the
  // new one comes in. Releasing the old one has to wait until both calls are done.
  if (old)
    old->going_out_of_service(commands.empty() ? nullptr : commands.front());
  if (!commands.empty())
    commands.front()->going_into_service(old);
  if (old)
    old->release();
  replan = false;
}

// Picks by destination first and then by start: a start normal with y 1 and a destination normal
// with y 0 lead to construct_ground_to_wall.
void ai_locomotion_crawl::construct_surface_pair()
{
  const surface_kind from = kind_of(start_up_y);
  switch (kind_of(dest_up_y))
  {
  case surface_kind::floor:
    if (from == surface_kind::floor)
      construct_ground_to_ground();
    else if (from == surface_kind::ceiling)
      construct_ceiling_to_ground();
    else
      construct_wall_to_ground();
    break;
  case surface_kind::ceiling:
    if (from == surface_kind::floor)
      construct_ground_to_ceiling();
    else if (from == surface_kind::ceiling)
      construct_ceiling_to_ceiling();
    else
      construct_wall_to_ceiling();
    break;
  case surface_kind::wall:
    if (from == surface_kind::floor)
      construct_ground_to_wall();
    else if (from == surface_kind::ceiling)
      construct_ceiling_to_wall();
    else
      construct_wall_to_wall();
    break;
  }
}

void ai_locomotion_crawl::init_crawl_info()
{
  entity* e = get_my_entity();
  cur_target = destination;
  stuck_time = 0.0f;
  stuck_check_pos = vector3d{0.0f, 0.0f, 0.0f};
  path_requests = 0;
  set_goto_path(0.5f, false);
  cur_path.clear();
  const po& p = e->get_abs_po();
  // Starts as the crawler's own up direction, which stays if no surface is found near the
  // destination and the destination is not reachable.
  dest_normal = normalized(p.get_y_facing());
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  region_node* dest_region = t ? t->find_sector_node(destination) : nullptr;
  vector3d n;
  if (dest_region &&
      find_hack_sphere_intersection(destination, dest_radius, dest_region, dest_sphere_flags, nullptr, &n, nullptr, nullptr))
    dest_normal = n;
  else if (dest_reachable)
    dest_normal = YVEC;
  start_right = p.get_x_facing();
  start_up = p.get_y_facing();
  start_fwd = p.get_facing();
  start_pos = p.get_position();
  dest_up_y = dest_normal.y;
  start_up_y = start_up.y;
  const vector3d to_dest = destination - start_pos;
  route_len = to_dest.length();
  // Start and destination can coincide; the facing then stands in, which avoids dividing by zero.
  route_dir = route_len > 0.0001f ? to_dest / route_len : start_fwd;
  aux_path_found = zip_considered = false;
  const bool both_floors = dest_reachable && dest_up_y >= 0.8f && start_up_y >= 0.8f;
  if (allow_zip && g_world_ptr && g_world_ptr->get_aux_crawl_path() && !both_floors)
  {
    region_node* region = e->get_primary_region();
    const bool blocked =
        ai_segment_blocked(start_pos, destination, region, QUERY_TERRAIN) ||
        ai_segment_blocked(start_pos, destination, region, route_entity_flags);
    // The draw comes after the forced switch and before the sight line, as it always has.
    if (force_zip_use_path || zip_draw(calc_zip_percent(0.75f * route_len)) || blocked)
    {
      aux_path_found = find_aux_path(destination);
      // Set even when no route was found, so construct_command_list does not search again.
      zip_considered = true;
    }
  }
  pull_waypoints_taut();
  // Needs the waypoints, so it has to follow pull_waypoints_taut.
  first_turn = get_xz_rotation_to_point(waypoint_count > 0 ? waypoint_pos(0) : destination);
  if (physical_interface* phys = e->physical_ifc())
    floor_offset = phys->get_floor_offset();
  const float r1 = tarnok::random();
  const float r2 = tarnok::random();
  const float r3 = tarnok::random();
  vector3d v{2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r1 - 1.0f};
  // Components close to zero become 0.01, so the vector has a length and can be normalised.
  for (float* c : {&v.x, &v.y, &v.z})
    if (std::fabs(*c) < 0.01f)
      *c = 0.01f;
  const float r4 = tarnok::random();
  // r4 sets how far the offset reaches: 0.25 gives 0.8 of dest_radius, 0.5 gives the whole of it.
  if (v.length2() > 1e-10f)
    v = normalized(v) * (0.8f * dest_radius * (0.75f + r4));
  dest_offset = v;
}

// Thins the navigation path to the waypoints needed to keep sight from one to the next. Off a goto
// path the list stays empty and waypoint_count is 0, which the planners read as a direct route.
void ai_locomotion_crawl::pull_waypoints_taut()
{
  waypoints.clear();
  ai_polypath* mesh = g_world_ptr ? g_world_ptr->get_polypath() : nullptr;
  // The path's points after its start, which is where the crawler stands.
  std::vector<vector3d> points;
  for (const ai_path::waypoint& w : nav_path.waypoints)
    points.push_back(w.position);
  if (!points.empty())
    points.erase(points.begin());
  if (on_goto_path && !points.empty())
  {
    vector3d from = start_pos;
    std::size_t at = 0;
    while (at < points.size())
    {
      // The furthest following waypoint still in sight of this one.
      std::size_t reach = at;
      if (mesh)
        for (std::size_t k = at + 1; k < points.size(); ++k)
          if (mesh->los_test(mesh->closest_cell(points[at], nullptr, nullptr), points[at],
                             mesh->closest_cell(points[k], nullptr, nullptr), points[k]))
            reach = k;
      const vector3d step = points[reach] - from;
      const float l2 = step.length2();
      // The path's start was erased from points but still counts in nav_path, hence reach + 1. A
      // step of almost no length is stored without normalising.
      waypoints.push_back({reach + 1, l2 > 1e-5f ? step / std::sqrt(l2) : step, l2 > 1e-5f ? std::sqrt(l2) : l2});
      from = points[reach];
      at = reach + 1;
    }
  }
  waypoint_count = static_cast<int>(waypoints.size());
}

void ai_locomotion_crawl::steer_from(const crawl_waypoint& w)
{
  // The stored index is at least 1, so one less is still a place on the path, at the lowest its
  // start.
  nav_path.set_start_point(nav_path.waypoint_at(w.waypoint - 1));
}

// The entry must exist in waypoints; the destination stands in when its index is no longer on the
// path.
vector3d ai_locomotion_crawl::waypoint_pos(std::size_t entry) const
{
  const ai_path::iterator w = nav_path.waypoint_at(waypoints[entry].waypoint);
  return w != nav_path.waypoints.end() ? w->position : destination;
}

// Needs at least one waypoint, as the last one is read near the end. Legs before reached are taken
// as already covered, and from is where the crawler will stand by then. A leg is zipped if the
// draw and try_zip both succeed, and otherwise walked.
void ai_locomotion_crawl::construct_waypoint_legs(std::size_t reached, vector3d from)
{
  const std::size_t count = static_cast<std::size_t>(waypoint_count);
  for (std::size_t k = reached; k < count; ++k)
  {
    const vector3d w = waypoint_pos(k);
    const vector3d land = landing_point(w, dest_normal);
    if (!(allow_zip && zip_draw(calc_zip_percent(waypoints[k].length)) && try_zip(from, land, land - dest_normal * 10.0f)))
      append_goto(w, k + 1 == count ? dest_radius : 1.0f, false);
    from = w;
  }
  const vector3d land = landing_point(destination, dest_normal);
  if (allow_zip && zip_draw(calc_zip_percent((destination - from).length())) &&
      try_zip(from, land, land - dest_normal * 10.0f))
  {
    // The zip leaves the path, so the route ends with a plain goto and on_goto_path is cleared.
    // Without the zip, the path is steered from the last waypoint and followed to the end.
    append_goto(destination, dest_radius, false);
    on_goto_path = false;
    return;
  }
  steer_from(waypoints[count - 1]);
  append_goto(destination, dest_radius, true);
}

void ai_locomotion_crawl::append_final_goto(bool big, const vector3d& turn_target)
{
  if (big)
    append_turn(turn_target);
  append_goto(destination, dest_radius, on_goto_path);
}

void ai_locomotion_crawl::construct_default()
{
  bool big = std::fabs(first_turn) > big_turn;
  const vector3d target = waypoint_count > 0 ? waypoint_pos(0) : destination;
  std::size_t reached = 0;
  vector3d from = start_pos;
  // Surfaces more than about 26 degrees apart have the zip tried without a draw.
  if (allow_zip && (dot(dest_normal, start_up) < 0.9f || zip_draw(calc_zip_percent((target - start_pos).length()))))
  {
    const vector3d land = landing_point(target, dest_normal);
    if (try_zip(start_pos, land, land - dest_normal * 10.0f))
    {
      reached = 1;
      // The next leg starts from the landing point, raised off the surface by the crawler's floor
      // offset.
      from = land + dest_normal * floor_offset;
      if (on_goto_path)
      {
        if (waypoint_count > 0)
          steer_from(waypoints.front());
        // With fewer than two waypoints no further leg exists to turn into, and the first turn was
        // measured from the place the zip has left.
        if (waypoint_count < 2)
          big = false;
      }
    }
  }
  // After a zip to the first of three waypoints, legs are made from entry 1 on. With no waypoint,
  // or just the one already reached, the final goto is enough.
  if (static_cast<std::size_t>(waypoint_count) > reached)
    construct_waypoint_legs(reached, from);
  else
    append_final_goto(big, target);
}

void ai_locomotion_crawl::construct_ground_to_ground()
{
  if (waypoint_count > 0)
  {
    construct_waypoint_legs(0, start_pos);
    return;
  }
  bool big = std::fabs(first_turn) > big_turn;
  const vector3d land = landing_point(destination, dest_normal);
  // The zip is appended before on_goto_path is looked at, so off a path the route has both the zip
  // and any big turn.
  if (allow_zip && zip_draw(calc_zip_percent(route_len)) && try_zip(start_pos, land, land - dest_normal * 10.0f) &&
      on_goto_path)
    big = false;
  append_final_goto(big, destination);
}

// Decides, once a zip to the first waypoint is in the list, whether a big turn must follow. Off a
// path the first turn still decides. On one, the angle between the first two legs does: 150
// degrees is 2.62, more than big_turn, so the crawler turns to the second waypoint, which is put
// in turn_target.
bool ai_locomotion_crawl::restart_after_drop_zip(vector3d& turn_target)
{
  if (!on_goto_path)
    return std::fabs(first_turn) > big_turn;
  if (waypoint_count > 0)
    steer_from(waypoints.front());
  if (waypoint_count < 2)
    return false;
  turn_target = waypoint_pos(1);
  return std::fabs(calculate_xz_angle_relative_to_local_po(po_identity_matrix, waypoints[0].dir, waypoints[1].dir)) >
         big_turn;
}

void ai_locomotion_crawl::construct_ceiling_to_ground()
{
  bool big = std::fabs(first_turn) > big_turn;
  vector3d turn_target = waypoint_count > 0 ? waypoint_pos(0) : destination;
  const vector3d land = landing_point(turn_target, dest_normal);
  // No draw here: when zips are allowed the drop is tried each time, and the goto below is all
  // that is left if it fails.
  if (allow_zip && try_zip(start_pos, land, land - dest_normal * 10.0f))
    big = restart_after_drop_zip(turn_target);
  append_final_goto(big, turn_target);
}

void ai_locomotion_crawl::construct_wall_to_ground()
{
  bool big = std::fabs(first_turn) > big_turn;
  vector3d turn_target = waypoint_count > 0 ? waypoint_pos(0) : destination;
  // One unit off the destination surface over the landing, so both the sight test and the downward
  // cast start clear of it.
  const vector3d above = landing_point(turn_target, dest_normal) + dest_normal;
  region_node* region = get_my_entity()->get_primary_region();
  bool can_land = false;
  if (allow_zip)
  {
    if (!ai_segment_blocked(start_pos, above, region, route_solid_flags))
      can_land = true;
    else
    {
      // First up to the surface over the target, then down onto it.
      line_info up_line;
      if (ai_line_probe(up_line, above, above + vector3d{0.0f, 10000.0f, 0.0f}, false))
      {
        // Half a unit off the surface found, so the segment test does not end on that surface and
        // report it as a block.
        const vector3d q = up_line.hit_point + up_line.hit_normal * 0.5f;
        if (!ai_segment_blocked(start_pos, q, region, route_solid_flags))
        {
          zip_ai_loco_command* z = zip_ai_loco_command::acquire(this);
          z->setup(up_line, zip_attach_node, zip_material.get(), get_zip_hook(), zip_speed, line_speed, show_zip_line);
          append(z);
          can_land = true;
        }
      }
    }
  }
  if (can_land)
  {
    line_info landing;
    if (ai_line_probe(landing, above, above - dest_normal * 10.0f, false))
    {
      zip_ai_loco_command* z = zip_ai_loco_command::acquire(this);
      z->setup(landing, zip_attach_node, zip_material.get(), get_zip_hook(), zip_speed, line_speed, show_zip_line);
      append(z);
      big = restart_after_drop_zip(turn_target);
    }
  }
  append_final_goto(big, turn_target);
}

void ai_locomotion_crawl::construct_trail(const std::vector<crawl_trail_pt>& trail)
{
  vector3d from = start_pos;
  for (std::size_t i = 0; i < trail.size(); ++i)
  {
    const crawl_trail_pt& t = trail[i];
    const bool last = i + 1 == trail.size();
    const vector3d p = landing_point(t.pos, t.normal);
    // Corner points need a surface within half a unit of the trail, on either side. The last point
    // is cast from itself up to 10 units deep, as the destination may lie further off its surface.
    const vector3d land_from = last ? p : p + t.normal * 0.5f;
    const vector3d land_to = last ? p - t.normal * 10.0f : p - t.normal * 0.5f;
    if (!(allow_zip && zip_draw(calc_zip_percent((t.pos - from).length())) && try_zip(from, land_from, land_to)))
      append_goto(t.pos, last ? dest_radius : 0.75f, false);
    from = t.pos + t.normal * floor_offset;
  }
}

// Follows surfaces from start to destination, one corner a round. A cast ahead finds the next
// surface; the walk towards it looks for an edge to go over first, and without one the crawler
// climbs onto the surface that was hit. A cast that hits nothing ends the trail with the
// destination. On false the trail is empty and another planner takes over.
bool ai_locomotion_crawl::calc_crawl_trail(std::vector<crawl_trail_pt>& trail, const vector3d& from,
                                           const vector3d& from_up, const vector3d& to, const vector3d& to_normal)
{
  trail.clear();
  const vector3d dir = normalized(to - from);
  // Within about 8 degrees of straight up or down the direction gives no usable heading along the
  // surface.
  if (std::fabs(dot(dir, from_up)) > 0.99f)
    return false;
  vector3d up = from_up;
  vector3d fwd = po(dir, up, ZEROVEC).get_facing();
  vector3d pos = from;
  vector3d cast_from = from;
  vector3d cast_to = to;
  int budget = trail_budget;
  line_info q;
  bool first = true;
  while (ai_line_probe(q, cast_from, cast_to, false))
  {
    if (--budget <= 0)
    {
      trail.clear();
      return false;
    }
    const vector3d hit = q.hit_point;
    const vector3d n = q.hit_normal;
    // The heading on the new surface comes from the old up, so from a floor onto a wall the
    // crawler goes up it. If both surfaces face nearly the same or opposite ways, up is no use
    // there and the old heading is kept.
    const vector3d q_fwd = po(std::fabs(dot(up, n)) > 0.99f ? fwd : up, n, ZEROVEC).get_facing();
    const vector3d inner = hit + q_fwd * int_finish_dist + n * floor_offset;
    // A hit surface facing the same way as the current one is a step up or down, so the edge
    // search covers the whole cast; otherwise it stops at the hit.
    const float walk = dot(up, n) > 0.99f ? (cast_to - cast_from).length() : (hit - cast_from).length();
    line_info probe;
    // There has to be a surface under the finishing point, or the climb has nowhere to end.
    if (!ai_line_probe(probe, inner + n, inner + q_fwd - n, false))
    {
      trail.clear();
      return false;
    }
    bool outer = false;
    bool failed = false;
    vector3d edge;
    vector3d edge_n;
    vector3d step_point = pos;
    // Moves on one unit at a time: a walk of 3.5 gives three steps, with 2.5, 1.5 and 0.5
    // remaining.
    for (float remaining = walk - 1.0f; remaining >= 0.0f; remaining -= 1.0f, step_point += fwd)
    {
      const vector3d foot = step_point - up * (0.1f + floor_offset);
      // Casts back from one unit ahead at a depth just under the surface. A hit is a side face,
      // which means the surface ends within this step.
      if (!ai_line_probe(probe, foot + fwd, foot, false))
        continue;
      edge = probe.hit_point;
      edge_n = probe.hit_normal;
      line_info check;
      // Something in the way just above the surface ends the whole attempt.
      if (ai_line_probe(check, step_point + up * 0.2f, step_point + up * 0.2f + fwd, true))
      {
        failed = true;
        break;
      }
      const vector3d over = edge + edge_n * 0.1f;
      // Something over the edge covers it, so this is no corner to go round and the walk goes on.
      if (ai_line_probe(check, over + up * (1.0f + floor_offset), over, false))
        continue;
      const vector3d down = edge + edge_n * 0.3f - up;
      // The side face must still be there a unit further down for the crawler to have something to
      // hold; if not, the inner corner is taken.
      outer = ai_line_probe(check, down, down - edge_n, false);
      break;
    }
    if (failed)
    {
      trail.clear();
      return false;
    }
    if (outer)
    {
      const vector3d r_fwd = po(std::fabs(dot(up, edge_n)) > 0.99f ? fwd : -up, edge_n, ZEROVEC).get_facing();
      // Headings more than about 139 degrees away from the straight line to the destination lead
      // back, and the trail is dropped.
      if (dot(dir, r_fwd) < -0.75f)
      {
        trail.clear();
        return false;
      }
      pos = edge + r_fwd * ext_finish_dist + edge_n * floor_offset;
      trail.push_back({pos, edge_n});
      fwd = r_fwd;
      up = edge_n;
    }
    else
    {
      if (dot(dir, q_fwd) < -0.75f)
      {
        trail.clear();
        return false;
      }
      trail.push_back({inner, n});
      pos = inner;
      fwd = q_fwd;
      up = n;
    }
    cast_from = pos;
    // On a surface that faces like the destination's, aim at the destination itself; on any other,
    // keep to the heading and see what it runs into.
    cast_to = dot(up, to_normal) > 0.9f ? to : pos + fwd * 500.0f;
    first = false;
  }
  // The very first cast was clear, so there is no corner and no trail to build.
  if (first)
    return false;
  trail.push_back({to, to_normal});
  return true;
}

vector3d ai_locomotion_crawl::aux_zip_target(const vector3d& from, const vector3d& q, bool shorten, vector3d& normal) const
{
  region_node* region = get_my_entity()->get_primary_region();
  const vector3d dir = normalized(q - from);
  vector3d hit;
  vector3d n;
  // Casts 2 units past q to reach the surface behind it. Without one q itself is the target and
  // normal keeps the caller's value.
  if (!find_intersection(from, q + dir * 2.0f, region, QUERY_TERRAIN, &hit, &n, nullptr, nullptr))
    return q;
  vector3d target = hit + n * 0.1f;
  normal = n;
  vector3d v = tangential(dest_offset, n);
  if (shorten && v.length2() > 0.75f * 0.75f)
    v = normalized(v) * 0.75f;
  vector3d hit2;
  vector3d n2;
  // Casts again at the shifted point, so the final target lies on a surface even where the shift
  // crosses a corner. On a miss the unshifted hit stays.
  if (find_intersection(from, target + v + dir * 0.5f + n * 0.15f, region, QUERY_TERRAIN, &hit2, &n2, nullptr, nullptr))
  {
    target = hit2 + n2 * 0.1f;
    normal = n2;
  }
  return target;
}

void ai_locomotion_crawl::construct_aux_zip(const path& route, const vector3d& dest)
{
  vector3d line_start = start_pos;
  std::size_t first = 0;
  if (!route.way_points.empty())
  {
    const vector3d p = route.way_points.front()->position;
    const vector3d d = p - start_pos;
    // The first point is walked to if the crawler is already there, or if it lies close to the
    // plane of the start surface with no gap on the way. The zero length test comes first because
    // such a vector cannot be normalised.
    if (d.length2() == 0.0f || (std::fabs(dot(normalized(d), start_up)) < 0.25f && !gap_between(start_pos, p, start_up)))
    {
      append_turn(p);
      append_goto(p, dest_radius, false);
      line_start = p;
      first = 1;
    }
  }
  vector3d landed = start_pos;
  vector3d landed_normal = start_up;
  for (std::size_t i = first; i < route.way_points.size(); ++i)
  {
    const vector3d q = route.way_points[i]->position;
    landed = aux_zip_target(line_start, q, true, landed_normal);
    append_zip_to_point(landed);
    // The next cast starts at the route point and not at the landing on the surface behind it.
    line_start = q;
  }
  // Walks the rest when the last surface faces within about 41 degrees of the destination's and
  // nothing is missing in between; otherwise one more zip ends the route.
  if (dot(landed_normal, dest_normal) > 0.75f && !gap_between(landed, dest, landed_normal))
  {
    append_turn(dest);
    append_goto(dest, dest_radius, false);
    return;
  }
  append_zip_to_point(aux_zip_target(landed, dest, false, landed_normal));
}
