/*
 * Finds walking routes over a mesh of triangles seen from above, in x and z. Adding a triangle
 * relinks the cells by their shared edges; closest_cell then turns positions into cells, which
 * los_test and find_path take as their ends. The search fills an ai_path with a point on each edge
 * crossed plus the destination, and get_way_point hands these out as the mover passes them. Edge i
 * runs from corner i to the next, and the same index selects its normal and its neighbour.
 */
#include "ai/ai_polypath.h"

#include "core/path.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace
{
// Points this close to an edge count as on it, inside the cell.
constexpr float cell_edge_slack = 1e-4f;
// Corners this close in x and z are one corner when cells are joined.
constexpr float shared_corner_slack = 1e-3f;
// Waypoints count as reached within this of the mover, heights aside.
constexpr float waypoint_reach = 0.5f;

// Twice the triangle's area, positive when a, b, c run counter-clockwise with x to the right and z
// up: (0,0), (1,0), (0,1) gives 1.
float signed_area_xz(const vector3d& a, const vector3d& b, const vector3d& c)
{
  return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

bool same_corner(const vector3d& a, const vector3d& b)
{
  return std::fabs(a.x - b.x) <= shared_corner_slack && std::fabs(a.z - b.z) <= shared_corner_slack;
}

// Where along the edge p1 to p2 (0 to 1) the line through a and b crosses it; 0.5 when
// they run parallel.
float crossing_along_edge(const vector3d& p1, const vector3d& p2, const vector3d& a, const vector3d& b)
{
  // For an edge from (0,0) to (4,0) and a line from (1,-1) to (1,1), denom is 8 and the result 2 /
  // 8 = 0.25, the point x = 1. A line that misses the edge gives a value outside 0..1, so the
  // caller has to clamp it.
  const float ex = p2.x - p1.x;
  const float ez = p2.z - p1.z;
  const float lx = b.x - a.x;
  const float lz = b.z - a.z;
  const float denom = ex * lz - ez * lx;
  if (std::fabs(denom) < 1e-8f)
    return 0.5f;
  return ((a.x - p1.x) * lz - (a.z - p1.z) * lx) / denom;
}

float path_sum(const vector3d& start, const std::vector<vector3d>& points, std::size_t from)
{
  float sum = 0.0f;
  vector3d at = start;
  for (std::size_t i = from; i < points.size(); ++i)
  {
    sum += (points[i] - at).length();
    at = points[i];
  }
  return sum;
}
} // namespace

// Tells whether the line ends in this cell, leaves it or misses it. The line's end.y holds a z.
// The out values are written only for LEAVES_CELL, and the neighbour may be null at the mesh's
// border.
int ai_polypath_cell::classify_path_to_cell(const ai_polypath_line& line, ai_polypath_cell** out_next, eCellSide& side,
                                            vector2d* hit) const
{
  // The part of the line inside the cell, clipped edge by edge.
  const float dx = line.end.x - line.start.x;
  const float dz = line.end.y - line.start.y;
  float t_in = 0.0f;
  float t_out = 1.0f;
  int exit_edge = -1;
  for (int i = 0; i < 3; ++i)
  {
    const vector3d& n = edge_normal(i);
    // Normals point outwards, so num is how far the start lies outside the edge and den how fast
    // the line moves outwards.
    const float num = (line.start.x - corners[i].x) * n.x + (line.start.y - corners[i].z) * n.z;
    const float den = dx * n.x + dz * n.z;
    if (std::fabs(den) < 1e-12f)
    {
      if (num > cell_edge_slack)
        return NOT_IN_CELL;
      continue;
    }
    // Where the line meets the edge moved out by the slack. Outward crossings lower t_out and
    // inward ones raise t_in. In the cell (0,0), (4,0), (0,4), a line from (1,1) to (1,-3) has num
    // -1 and den 4 on edge 0, so it leaves there at about t = 0.25.
    const float t = -(num - cell_edge_slack) / den;
    if (den > 0.0f)
    {
      if (t < t_out)
      {
        t_out = t;
        exit_edge = i;
      }
    }
    else
      t_in = std::max(t_in, t);
  }
  if (t_in > t_out)
    return NOT_IN_CELL;
  // No edge was crossed outwards before t = 1, so the end point is inside.
  if (exit_edge < 0)
    return ENDS_IN_CELL;
  side = static_cast<eCellSide>(exit_edge);
  if (out_next)
    *out_next = next[exit_edge];
  if (hit)
    *hit = vector2d{line.start.x + dx * t_out, line.start.y + dz * t_out};
  return LEAVES_CELL;
}

// Ignores height. A clockwise triangle has inward normals and a flat one has no inside, so both
// are refused before the edge test.
bool ai_polypath_cell::is_point_in_cell_collumn(const vector3d& p) const
{
  if (signed_area_xz(corners[0], corners[1], corners[2]) <= 0.0f)
    return false;
  for (int i = 0; i < 3; ++i)
  {
    const vector3d& n = edge_normal(i);
    if ((p.x - corners[i].x) * n.x + (p.z - corners[i].z) * n.z > cell_edge_slack)
      return false;
  }
  return true;
}

float ai_polypath_cell::height_at(float x, float z) const
{
  const vector3d n = cross(corners[1] - corners[0], corners[2] - corners[0]);
  // A triangle standing on edge has no single height at x, z; the first corner's height avoids a
  // division by zero.
  if (std::fabs(n.y) < 1e-8f)
    return corners[0].y;
  return corners[0].y - (n.x * (x - corners[0].x) + n.z * (z - corners[0].z)) / n.y;
}

bool ai_polypath_cell::intersect_segment(const vector3d& a, const vector3d& b, vector3d* out) const
{
  const vector3d n = cross(corners[1] - corners[0], corners[2] - corners[0]);
  const float da = dot(a - corners[0], n);
  const float db = dot(b - corners[0], n);
  if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f))
    return false;
  // The distances to the plane share one scale, which cancels out: 6 and -2 give 6 / 8 = 0.75 of
  // the way. They are equal here only when both are 0, with the segment lying in the plane, and
  // then a is the point tested.
  const vector3d p = da == db ? a : a + (b - a) * (da / (da - db));
  if (!is_point_in_cell_collumn(p))
    return false;
  if (out)
    *out = p;
  return true;
}

// Worked out on first use and kept, so corners must not change once a normal has been asked for.
// Outward only for counter-clockwise corners.
const vector3d& ai_polypath_cell::edge_normal(int i) const
{
  if (!normals_known[i])
  {
    const vector3d& p1 = corners[i];
    const vector3d& p2 = corners[(i + 1) % 3];
    const vector3d d = normalized(vector3d{p2.x - p1.x, 0.0f, p2.z - p1.z});
    normals[i] = vector3d{d.z, 0.0f, -d.x};
    normals_known[i] = true;
  }
  return normals[i];
}

void ai_path::clear()
{
  waypoints.clear();
  current = 0;
  restarted = false;
}

bool ai_path::get_way_point(const vector3d& pos, const vector3d& last_pos, vector3d& out)
{
  // Skips several passed waypoints in one call but stops at the last, which is tested separately
  // below.
  while (current < waypoints.size() && current + 1 < waypoints.size() &&
         crossed_point(waypoints[current], pos, last_pos, waypoint_reach, true))
    ++current;
  if (current >= waypoints.size() ||
      (current + 1 == waypoints.size() && crossed_point(waypoints[current], pos, last_pos, waypoint_reach, true)))
  {
    // Marks the path as finished, so later calls return false until the path is cleared or
    // restarted. An empty path ends here too, and out is left unwritten.
    current = waypoints.size();
    return false;
  }
  out = waypoints[current];
  return true;
}

void ai_path::set_start_point(std::size_t waypoint)
{
  // An index past the end is cut to the size, which leaves the path finished.
  current = std::min(waypoint, waypoints.size());
  restarted = true;
}

// Counts from start straight to the current waypoint, then along the rest. With start at the
// origin and waypoints (3,0,0) and (3,0,4) it is 7 at first and 5 once the second is current.
float ai_path::length() const { return path_sum(start, waypoints, current); }
float ai_path::length2() const
{
  const float l = length();
  return l * l;
}
float ai_path::abs_length() const { return path_sum(start, waypoints, 0); }
float ai_path::abs_length2() const
{
  const float l = abs_length();
  return l * l;
}

// Takes the cell as it is: corners must already run counter-clockwise, and centre and radius must
// be filled in. add_triangle sees to both itself.
void ai_polypath::add_cell(const ai_polypath_cell& cell)
{
  cells.push_back(cell);
  join_cells();
}

void ai_polypath::add_triangle(const vector3d& a, const vector3d& b, const vector3d& c)
{
  ai_polypath_cell cell;
  // Swapping b and c turns a clockwise triangle round, which the normals and the joining rely on.
  const bool ccw = signed_area_xz(a, b, c) > 0.0f;
  cell.corners[0] = a;
  cell.corners[1] = ccw ? b : c;
  cell.corners[2] = ccw ? c : b;
  cell.centre = (a + b + c) * (1.0f / 3.0f);
  for (const vector3d& p : cell.corners)
    cell.radius = std::max(cell.radius, (p - cell.centre).length());
  cells.push_back(cell);
  join_cells();
}

// Drops the old links and compares each pair of cells edge by edge, so the cost of an addition
// grows with the square of the cell count.
void ai_polypath::join_cells()
{
  for (ai_polypath_cell& c : cells)
    for (ai_polypath_cell*& n : c.next)
      n = nullptr;
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j)
      for (int ei = 0; ei < 3; ++ei)
        for (int ej = 0; ej < 3; ++ej)
        {
          ai_polypath_cell& a = cells[i];
          ai_polypath_cell& b = cells[j];
          // Two counter-clockwise neighbours run along their shared edge in opposite directions,
          // hence the crossed corners. Whole edges must match; a corner touching the middle of
          // another edge makes no link.
          if (same_corner(a.corners[ei], b.corners[(ej + 1) % 3]) && same_corner(a.corners[(ei + 1) % 3], b.corners[ej]))
          {
            a.next[ei] = &b;
            b.next[ej] = &a;
          }
        }
}

// Switches whole cells whose bounding sphere touches the given one. Links stay in place, so the
// searches have to test active themselves.
void ai_polypath::activate_cells_by_sphere(const vector3d& centre, float radius, bool on)
{
  for (ai_polypath_cell& cell : cells)
  {
    const float reach = radius + cell.radius;
    if ((cell.centre - centre).length2() <= reach * reach)
      cell.active = on;
  }
}

ai_polypath_cell* ai_polypath::closest_cell(const vector3d& p, region_node*, entity*) const
{
  const ai_polypath_cell* best = nullptr;
  float best_height = std::numeric_limits<float>::max();
  // Among cells above or below the point the nearest in height wins: with floors at 0 and 5, a
  // point at height 4 gets the upper one.
  for (const ai_polypath_cell& c : cells)
    if (c.active && c.is_point_in_cell_collumn(p))
    {
      const float h = std::fabs(p.y - c.height_at(p.x, p.z));
      if (h < best_height)
      {
        best_height = h;
        best = &c;
      }
    }
  if (!best)
  {
    // Off the mesh, the cell with the nearest centre serves instead. The result is null only if no
    // cell qualifies, as when none is active.
    float best_d2 = std::numeric_limits<float>::max();
    for (const ai_polypath_cell& c : cells)
      if (c.active && (c.centre - p).length2() < best_d2)
      {
        best_d2 = (c.centre - p).length2();
        best = &c;
      }
  }
  return const_cast<ai_polypath_cell*>(best);
}

// Follows the line from cell to cell through the links. It succeeds only if the line ends in
// to_cell itself, and fails at a border or an inactive cell.
bool ai_polypath::los_test(ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                           const vector3d& to) const
{
  const ai_polypath_line line(from.x, from.z, to.x, to.z);
  ai_polypath_cell* cell = from_cell;
  // A line visits each cell at most once.
  for (std::size_t steps = 0; cell && steps <= cells.size(); ++steps)
  {
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    const int kind = cell->classify_path_to_cell(line, &next, side, nullptr);
    if (kind == ai_polypath_cell::ENDS_IN_CELL)
      return cell == to_cell;
    if (kind != ai_polypath_cell::LEAVES_CELL || !next || !next->active)
      return false;
    cell = next;
  }
  return false;
}

// A breadth-first search, so the route crosses the fewest cells, which need not be the shortest
// way. Both cells must belong to this mesh. On failure out is left with no waypoints; when both
// cells are the same, its only waypoint is to.
bool ai_polypath::find_path(ai_path& out, ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                            const vector3d& to, float clearance) const
{
  out.clear();
  out.start = from;
  if (!from_cell || !to_cell)
    return false;
  std::vector<int> parent(cells.size(), -1);
  std::vector<bool> seen(cells.size(), false);
  std::deque<std::size_t> open{index_of(from_cell)};
  seen[index_of(from_cell)] = true;
  while (!open.empty() && !seen[index_of(to_cell)])
  {
    const std::size_t at = open.front();
    open.pop_front();
    for (const ai_polypath_cell* n : cells[at].next)
      if (n && n->active && !seen[index_of(n)])
      {
        seen[index_of(n)] = true;
        parent[index_of(n)] = static_cast<int>(at);
        open.push_back(index_of(n));
      }
  }
  if (!seen[index_of(to_cell)])
    return false;
  std::vector<std::size_t> chain;
  // Walks back from the goal until the starting cell, whose parent is still -1, and then gets
  // reversed.
  for (int at = static_cast<int>(index_of(to_cell)); at >= 0; at = parent[static_cast<std::size_t>(at)])
    chain.push_back(static_cast<std::size_t>(at));
  std::reverse(chain.begin(), chain.end());
  for (std::size_t k = 0; k + 1 < chain.size(); ++k)
  {
    const ai_polypath_cell& c = cells[chain[k]];
    for (int i = 0; i < 3; ++i)
      if (c.next[i] == &cells[chain[k + 1]])
      {
        const vector3d& p1 = c.corners[i];
        const vector3d& p2 = c.corners[(i + 1) % 3];
        const float len = (p2 - p1).length();
        float t = 0.5f;
        // Keeps the point at least clearance from both corners: on an edge of 4 with clearance 1,
        // a crossing at 0.1 moves to 0.25. An edge too short for that is crossed at its middle,
        // and the check also keeps the clamp's limits in order.
        if (len > 2.0f * clearance)
          t = std::clamp(crossing_along_edge(p1, p2, from, to), clearance / len, 1.0f - clearance / len);
        out.waypoints.push_back(p1 + (p2 - p1) * t);
        break;
      }
  }
  out.waypoints.push_back(to);
  return true;
}
