// The locomotion's routes: navigation-mesh paths and cells, path-graph paths and patrol
// points, the cliff test, the mesh limit and the region bookkeeping after code moves.
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "world/ai_polypath.h"
#include "core/path_graph.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "world/intersection_queries.h"
#include "geometry/portal.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Row of the unlockables table: "Over-sized egos all around!".
constexpr int big_egos_cheat_row = 21;
constexpr float big_ego_scale = 3.0f;
constexpr float mesh_path_clearance = 2.0f;
// Borders that limit_to_mesh may slide against in one call before it puts the entity back where
// the frame began.
constexpr int mesh_limit_corrections = 5;
// Base length of the downward probe in adjust_cur_cell, and the radius above which an entity
// without physics gets a longer one.
constexpr float cell_probe_depth = 2.0f;
constexpr float cliff_probe_lift = 0.1f;
constexpr unsigned int line_probe_flags = QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN;

ai_polypath* level_mesh() { return g_world_ptr ? g_world_ptr->get_polypath() : nullptr; }

// The developer drawing's colours: the destination white, the path graph's path orange, the
// cells magenta.
constexpr color32 destination_colour{255, 255, 255, 255};
constexpr color32 graph_path_colour{255, 160, 0, 255};
constexpr color32 cell_colour{255, 0, 255, 255};
constexpr float debug_beam_width = 0.05f;

// "path: GUARD, 3 waypoints: (4.00 0.00 -1.60) ...", for the event lines.
void path_line(const entity* e, const ai_path& path)
{
  // Tested first so that no string is built while no hook is set.
  if (!g_ai_service_hooks.event_line)
    return;
  // Built whole: a long path would not fit the formatted line.
  std::string text = std::string("path: ") + e->get_name().c_str() + ", " + std::to_string(path.waypoints.size()) +
                     " waypoints:";
  char buffer[64];
  for (const ai_path::waypoint& w : path.waypoints)
  {
    std::snprintf(buffer, sizeof buffer, " (%.2f %.2f %.2f)", w.position.x, w.position.y, w.position.z);
    text += buffer;
  }
  g_ai_service_hooks.event_line(text.c_str());
}

// Draws the member three times as large, whatever scale it had.
void enlarge_member(entity* member)
{
  member->set_rel_po(scaled_in_place(member->get_rel_po(), big_ego_scale));
  member->dirty_family(false);
  member->po_changed();
}
} // namespace

bool ai_line_probe(line_info& q, const vector3d& from, const vector3d& to, bool allow_reverse)
{
  // Cleared before each use so that a hit from an earlier probe cannot be read as this one's;
  // check_for_cliff runs several probes through a single line_info.
  q.clear();
  q.start = from;
  q.end = to;
  return q.check_collision(static_cast<int>(line_probe_flags), allow_reverse);
}

bool ai_segment_blocked(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags)
{
  // The hit point and normal are needed for the query but dropped: callers learn that something
  // blocks the segment, not where.
  vector3d hit;
  vector3d normal;
  return find_intersection(a, b, region, flags, &hit, &normal, nullptr, nullptr);
}

// True means a route now lies in nav_path. False has two meanings, told apart by dest_reachable:
// true when the straight line will do, false when there is no mesh in use or the search failed.
// The clearance and switch arguments are ignored here; the search runs with mesh_path_clearance.
bool ai_locomotion::set_path(const vector3d& target, float, bool)
{
  clear_path();
  dest_reachable = false;
  ai_polypath* mesh = level_mesh();
  if (!use_poly_paths || !mesh)
    return false;
  adjust_cur_cell();
  ai_polypath_cell* target_cell = mesh->closest_cell(target, nullptr, nullptr);
  const vector3d pos = get_my_entity()->get_abs_position();
  // A missing cell at either end is treated like a clear line: there is nothing to search between,
  // so the target counts as reachable and the caller heads straight for it. The null tests come
  // first because los_test is handed both cells.
  if (!cur_cell || !target_cell || mesh->los_test(cur_cell, pos, target_cell, target))
  {
    dest_reachable = true;
    return false;
  }
  dest_reachable = mesh->find_path(nav_path, cur_cell, pos, target_cell, target, mesh_path_clearance);
  if (dest_reachable)
    path_line(get_my_entity(), nav_path);
  return dest_reachable;
}

// The request is counted whether or not a path is found. The walker's stuck test reads that count
// to decide when to stop asking, so a failed search uses up a try as well.
bool ai_locomotion::set_goto_path(float clearance, bool b)
{
  clear_path();
  on_goto_path = set_path(destination, clearance, b);
  ++path_requests;
  return on_goto_path;
}

// cur_cell is a plain pointer into the mesh, so it has to be dropped before the mesh's cells go
// away. The path graph's cur_path is left alone, as it does not depend on the mesh.
void ai_locomotion::forget_mesh()
{
  cur_cell = nullptr;
  nav_path.clear();
  on_goto_path = false;
}

void ai_locomotion::clear_path()
{
  // The path goes back to the graph while its way points are still there; clearing first would
  // leave nothing to hand back. Helicopter and crawl modes skip the return and just clear.
  // nav_path is not touched here.
  if (loco_type != HELICOPTER && loco_type != CRAWL && graph && !cur_path.way_points.empty())
    graph->restore_path(&cur_path);
  cur_path.clear();
}

bool ai_locomotion::get_next_patrol_point(const vector3d& previous, const vector3d& current, vector3d& out) const
{
  if (!graph)
  {
    // Without a graph the caller still gets a usable point, its own current one, along with the
    // false.
    out = current;
    return false;
  }
  return graph->get_next_patrol_point(previous, current, out, patrol_id);
}

bool ai_locomotion::get_nearest_patrol_point(const vector3d& p, vector3d& out) const
{
  if (!graph)
  {
    out = p;
    return false;
  }
  return graph->get_nearest_patrol_point(p, out, patrol_id);
}

// Finds the cell under the entity, cheapest test first: the cell it had, then that cell's
// neighbours, then a search of the whole mesh. With path_cache off it goes straight to the search.
// cur_cell can still be null afterwards, which callers check.
void ai_locomotion::adjust_cur_cell()
{
  ai_polypath* mesh = level_mesh();
  if (!mesh)
    return;
  entity* e = get_my_entity();
  const vector3d pos = e->get_abs_position();
  float depth = cell_probe_depth;
  // The probe has to reach the floor from the entity's origin. A floor offset of 1 gives a depth
  // of 3; without physics a radius of 3 gives 5, while a radius of 2 or less keeps the plain 2.
  if (physical_interface* phys = e->physical_ifc())
    depth += phys->get_floor_offset();
  else if (e->get_radius() > cell_probe_depth)
    depth += e->get_radius();
  const vector3d below = pos - vector3d{0.0f, depth, 0.0f};
  if (path_cache && cur_cell && cur_cell->intersect_segment(pos, below, nullptr))
    return;
  if (path_cache && cur_cell)
    for (ai_polypath_cell* n : cur_cell->neighbour)
      if (n && n->intersect_segment(pos, below, nullptr))
      {
        cur_cell = n;
        return;
      }
  cur_cell = mesh->closest_cell(pos, e->get_primary_region(), e);
}

// In the base this leaves cur_cell alone and just applies the large head and feet of the cheat, on
// visible conglomerates other than the hero. Modes that follow the mesh do so in their override
// and then call this.
void ai_locomotion::update_path_cell(float)
{
  entity* e = get_my_entity();
  if (!g_ai_service_hooks.cheat_on || !g_ai_service_hooks.cheat_on(big_egos_cheat_row))
    return;
  if (!e || !e->is_a_conglomerate() || !e->is_visible() || e->is_hero())
    return;
  // The cast relies on the is_a_conglomerate test above; keep that test ahead of it.
  const auto* body = static_cast<const conglomerate*>(e);
  for (const char* name : {"BIP01 HEAD", "BIP01 R FOOT", "BIP01 L FOOT"})
    if (entity* member = body->get_member(stringx(name)))
      enlarge_member(member);
}

// Recomputes the entity's region when it may have changed: no node is known, the owner holds a
// token, or the entity at its new position touches one of the node's portals. Away from the
// portals the old region still holds and the costlier computation is skipped.
void ai_locomotion::conditional_compute_sector(region_node* node, const vector3d& new_pos) const
{
  entity* e = get_my_entity();
  // Lowered before the early returns, so the request counts as handled even when nothing is
  // recomputed.
  e->set_needs_compute_sector(false);
  if (!g_world_ptr || !g_world_ptr->get_the_terrain())
    return;
  bool recompute = !node || owner->holds_token();
  // The reach is at least 1: an entity of radius 0.3 is tested against the portals as a sphere of
  // radius 1.
  const sphere reach(new_pos, std::max(e->get_radius(), 1.0f));
  if (node)
    for (const auto& edge : node->get_edges())
      recompute = recompute || (*edge.get_data())->touches_sphere(reach);
  if (!recompute)
    return;
  e->compute_sector(*g_world_ptr->get_the_terrain(), false);
  if (entity* d = driver())
    d->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

// Looks dist ahead along the level part of dir for ground no more than 2 below pos; a step down of
// 1.5 is therefore no cliff. If that fails and check_slope is set, it judges the face under the
// edge. The early returns leave normal unwritten; later ones leave it zero unless the second probe
// hits.
bool ai_locomotion::check_for_cliff(const vector3d& pos, const vector3d& dir, float dist, bool check_slope,
                                    vector3d* normal) const
{
  if (ignore_cliffs)
    return false;
  vector3d h{dir.x, 0.0f, dir.z};
  // A direction with almost no level part, 0.01 or shorter, points nowhere to walk and could not
  // be normalized meaningfully.
  if (h.length2() <= 1e-4f)
    return false;
  h.normalize();
  if (normal)
    *normal = vector3d{0.0f, 0.0f, 0.0f};
  const vector3d ahead = pos + h * dist;
  const vector3d below = ahead - vector3d{0.0f, 2.0f, 0.0f};
  line_info q;
  // Ground is the terrain or a walkable object; anything else below is a drop. The probe
  // starts a little above the point so that a floor level with it is crossed, not grazed.
  if (ai_line_probe(q, ahead + vector3d{0.0f, cliff_probe_lift, 0.0f}, below, false) &&
      (!q.hit_entity || q.hit_entity->is_walkable()))
    return false;
  if (!check_slope)
    return true;
  // Probes back from 2 below the point ahead, toward and slightly past the spot under pos: with
  // dist 1 it runs 1.1, ending 0.1 behind. What it hits is the face of the ledge or slope being
  // walked off.
  if (ai_line_probe(q, below, below - h * (1.1f * dist), false))
  {
    if (normal)
      *normal = q.hit_normal;
    // Both vectors are level-or-unit directions, so 0.89 means the face looks along the walk to
    // within about 27 degrees. A sheer wall gives 1 and is a cliff; a 45 degree slope gives about
    // 0.71 and can be walked down.
    return dot(q.hit_normal, h) >= 0.89f;
  }
  // Nothing below and nothing behind: a drop, unless a wall blocks the way there.
  return !ai_line_probe(q, pos, ahead, false);
}

// Measures the mesh route to the target. False, with out untouched, means no route was measured,
// because the straight line is clear or none was found; the walker then uses the straight
// distance. measure indexes the array below unchecked and must be 0 to 3.
bool ai_locomotion::mesh_path_distance(const vector3d& target, int measure, float& out)
{
  ai_polypath* mesh = level_mesh();
  if (!use_poly_paths || !mesh)
    return false;
  adjust_cur_cell();
  ai_polypath_cell* target_cell = mesh->closest_cell(target, nullptr, nullptr);
  const vector3d pos = get_my_entity()->get_abs_position();
  if (!cur_cell || !target_cell || mesh->los_test(cur_cell, pos, target_cell, target))
    return false;
  // A local route, so that asking for a distance leaves the nav_path being followed intact.
  ai_path route;
  if (!mesh->find_path(route, cur_cell, pos, target_cell, target, mesh_path_clearance))
    return false;
  const float values[4] = {route.length(), route.length2(), route.abs_length(), route.abs_length2()};
  out = values[measure];
  return true;
}

float ai_locomotion::path_distance(const vector3d& target)
{
  // The qualified call keeps to the straight-line version even when a derived mode overrides
  // path_distance2; the two abs functions below do the same.
  const float d2 = ai_locomotion::path_distance2(target);
  return d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

float ai_locomotion::path_distance2(const vector3d& target)
{
  const entity* e = get_my_entity();
  return e ? (target - e->get_abs_position()).length2() : 0.0f;
}

float ai_locomotion::abs_path_distance(const vector3d& target) { return ai_locomotion::path_distance(target); }
float ai_locomotion::abs_path_distance2(const vector3d& target) { return ai_locomotion::path_distance2(target); }

// Follows this frame's move in the xz plane, cell by cell from cur_cell. A side with a neighbour
// is crossed; at an outer side the movement against its outward normal is cancelled, the line's
// end is reread and the walk restarts from cur_cell. Without a cell nothing is limited.
void ai_locomotion::limit_to_mesh()
{
  entity* e = get_my_entity();
  const vector3d last = e->get_last_position();
  vector3d now = e->get_abs_position();
  ai_polypath_line line(last.x, last.z, now.x, now.z);
  int corrections = 0;
  ai_polypath_cell* cell = cur_cell;
  while (corrections < mesh_limit_corrections && cell)
  {
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    const int kind = cell->classify_path_to_cell(line, &next, side, nullptr);
    if (kind == ai_polypath_cell::LEAVES_CELL && next)
    {
      cell = next;
      continue;
    }
    if (kind == ai_polypath_cell::LEAVES_CELL)
    {
      e->cancel_animated_movement(cell->outward_normal(side), 0.0f);
      now = e->get_abs_position();
      line.set_end(now.x, now.z);
      ++corrections;
      cell = cur_cell;
      continue;
    }
    // The line does not start in the cell. The move is undone if the old position was over
    // cur_cell; otherwise the cell does not fit the entity and the move is left as it is.
    if (kind == ai_polypath_cell::NOT_IN_CELL && cur_cell->is_point_in_cell_collumn(last))
    {
      entity_set_abs_position(e, last);
      e->invalidate_frame_delta();
    }
    break;
  }
  // A fifth correction is not tested again: the whole move is undone instead, as can happen in a
  // tight corner.
  if (corrections >= mesh_limit_corrections)
  {
    entity_set_abs_position(e, last);
    e->invalidate_frame_delta();
  }
  // Sliding along a border changes the position after the mode placed it, so the mode gets a
  // chance to put it right; the walker snaps to the ground.
  if (corrections > 0)
    correct_limited_movement();
}

// Switches on the cell beams alone; the beam to the destination does not depend on it.
bool g_render_paths = false;

stringx ai_locomotion::render(char, bool paths)
{
  entity* e = get_my_entity();
  if (!e)
    return stringx("No Locomotion");
  const vector3d pos = e->get_abs_position();
  const ai_interface* ridden = owner->get_vehicle_slave();
  // Done before the arrival test, so a character standing idle still shows its cells.
  if (g_render_paths && !e->is_hero() && !ridden)
    render_cells(*e);
  if (owner->reached_dest() || e->is_hero())
    return stringx("Reached dest");
  if (ridden)
  {
    const entity* vehicle = ridden->get_my_entity();
    return stringx("Driving Vehicle [") + (vehicle ? vehicle->get_name().c_str() : "") + "]";
  }
  ai_render_beam(pos, destination, destination_colour, debug_beam_width);
  if (paths)
  {
    // Starts at the second point because each beam joins a point to the one before it; a path of
    // one point draws nothing.
    for (std::size_t i = 1; i < cur_path.way_points.size(); ++i)
      ai_render_beam(cur_path.way_points[i - 1]->position, cur_path.way_points[i]->position, graph_path_colour,
                     debug_beam_width);
    nav_path.render();
  }
  char label[96];
  std::snprintf(label, sizeof label, "<%.2f, %.2f, %.2f> %s", destination.x, destination.y, destination.z,
                running ? "fast" : "slow");
  return stringx(label);
}

void ai_locomotion::render_cells(entity& e) const
{
  const ai_polypath* mesh = level_mesh();
  if (!mesh)
    return;
  const vector3d pos = e.get_abs_position();
  if (cur_cell)
    ai_render_beam(pos, cur_cell->center, cell_colour, debug_beam_width);
  // The second beam appears when a fresh search disagrees with the cached cell, so two beams show
  // that cur_cell differs from the mesh's nearest.
  const ai_polypath_cell* nearest = mesh->closest_cell(pos, e.get_primary_region(), &e);
  if (nearest && nearest != cur_cell)
    ai_render_beam(pos, nearest->center, cell_colour, debug_beam_width);
}
