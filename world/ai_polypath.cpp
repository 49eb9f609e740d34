#include "world/ai_polypath.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/error_context.h"
#include "core/shapes.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "geometry/collision_tests.h"
#include "geometry/portal.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <utility>
#include <xmmintrin.h>

namespace
{
constexpr float probe_depth = 2000.0f;
// Off-column candidates above the point weigh this much more.
constexpr float above_weight = 1000.0f;
constexpr float pull_in = 0.9f;
// A cell gets a crossing box when its smallest height in x and z is at least this share of its
// longest edge: the centre is then far enough from every edge line that a path from it meets
// the edge at an angle whose crossing rounding moves by far less than the box's room, and a
// point beyond the room is so far outside an edge line that rounding cannot put it inside.
constexpr float boxed_thickness = 0.1f;
// The box's room round the corners, per unit of the cell's size and distance from the origin.
constexpr float box_room = 1e-3f;
// Cells of edges below 1e-6 (squares of subnormals) or of coordinates beyond 1e12 get no box.
constexpr float boxed_min_length2 = 1e-12f;
constexpr float boxed_max_coordinate = 1e12f;
// The share of a box's squared gap taken as the bound: it covers the rounding that grows with
// the distance to the point.
constexpr float gap_trust = 0.99f;

float cross2(const vector2d& a, const vector2d& b) { return a.x * b.y - a.y * b.x; }
vector2d minus2(const vector2d& a, const vector2d& b) { return {a.x - b.x, a.y - b.y}; }
vector2d xz(const vector3d& p) { return {p.x, p.z}; }

// The vertical part of (b - a) x (c - a): negative when a cell on them would face down.
float winding(const vector3d& a, const vector3d& b, const vector3d& c)
{
  return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

float plane_height(const ai_polypath_plane& plane, float x, float z)
{
  if (plane.normal.y == 0.0f)
    return 0.0f;
  return -(plane.normal.x * x + plane.normal.z * z + plane.d) / plane.normal.y;
}

terrain* running_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

// Whether one of the cell's test segments meets a face of the portal's mesh.
bool cell_meets_portal(const ai_polypath_cell& cell, const vector3d& centre, const portal& p)
{
  const int faces = p.get_max_faces(0.0f);
  vector3d hit;
  for (int f = 0; f < faces; ++f)
    for (int i = 0; i < 3; ++i)
    {
      const vector3d& a = cell.corner_point(i);
      const vector3d& b = cell.corner_point((i + 1) % 3);
      const auto face = static_cast<unsigned int>(f);
      if (collide_polygon_segment(face, &p, centre, a, hit) || collide_polygon_segment(face, &p, a, b, hit) ||
          collide_polygon_segment(face, &p, centre, (a + b) * 0.5f, hit))
        return true;
    }
  return false;
}

void collect_regions(std::vector<region_node*>& list, region_node* node, const ai_polypath_cell& cell,
                     const sphere& reach, bool exact)
{
  region_of(node)->visit();
  list.push_back(node);
  for (auto& edge : node->get_edges())
  {
    region_node* dest = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || !region_of(dest) || region_of(dest)->already_visited() || !p->touches_sphere(reach))
      continue;
    if (!exact || cell_meets_portal(cell, reach.center, *p))
      collect_regions(list, dest, cell, reach, exact);
  }
}

bool valid_triangle(const ai_polypath::triangle& t, std::size_t count)
{
  const auto in_range = [count](int i) { return i >= 0 && static_cast<std::size_t>(i) < count; };
  return in_range(t.a) && in_range(t.b) && in_range(t.c) && t.a != t.b && t.b != t.c && t.a != t.c;
}

// Two cells on one edge, x first, with their sides of it.
struct side_pair
{
  std::uint32_t x, y;
  int x_side, y_side;
};

// The pair rule over the pairs in file order of x, then y: each y takes x's first free side
// that they share, and the side of y is written whether free or not.
void link_pair_by_pair(const std::vector<ai_polypath_cell*>& cells, std::vector<side_pair>& pairs)
{
  std::sort(pairs.begin(), pairs.end(), [](const side_pair& a, const side_pair& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.x_side < b.x_side;
  });
  for (std::size_t p = 0; p < pairs.size(); ++p)
  {
    const side_pair& m = pairs[p];
    if (cells[m.x]->neighbour[m.x_side])
      continue;
    cells[m.x]->neighbour[m.x_side] = cells[m.y];
    cells[m.y]->neighbour[m.y_side] = cells[m.x];
    while (p + 1 < pairs.size() && pairs[p + 1].x == m.x && pairs[p + 1].y == m.y)
      ++p;
  }
}

// The tolerance of closest_cell for an entity: its floor offset or radius, at least 1, plus 1, squared.
float entity_tolerance(entity* e)
{
  physical_interface* phys = e->physical_ifc();
  float h = phys ? phys->get_floor_offset() : e->get_radius();
  if (!phys && h < 1.0f)
    h = e->get_visual_radius();
  h = std::max(h, 1.0f) + 1.0f;
  return h * h;
}
} // namespace

void ai_polypath_plane::set(const vector3d& a, const vector3d& b, const vector3d& c)
{
  normal = cross(b - a, c - a);
  if (normal.length2() > 1e-10f)
    normal.normalize();
  point = a;
  d = -dot(a, normal);
}

const vector2d& ai_polypath_line::get_normal() const
{
  if (!normal_valid)
  {
    vector2d u = minus2(end, start);
    const float l2 = u.x * u.x + u.y * u.y;
    if (l2 > 1e-10f)
    {
      const float l = std::sqrt(l2);
      u = {u.x / l, u.y / l};
    }
    normal = {u.y, -u.x};
    normal_valid = true;
  }
  return normal;
}

float ai_polypath_line::side(float x, float z) const
{
  const vector2d& n = get_normal();
  return (x - start.x) * n.x + (z - start.y) * n.y;
}

void ai_polypath_cell::init(const vector3d* c0, const vector3d* c1, const vector3d* c2)
{
  place(c0, c1, c2);
  compute_cell_data();
}

void ai_polypath_cell::place(const vector3d* c0, const vector3d* c1, const vector3d* c2)
{
  corner[0] = c0;
  corner[1] = c1;
  corner[2] = c2;
  neighbour[0] = neighbour[1] = neighbour[2] = nullptr;
  active = true;
}

void ai_polypath_cell::compute_cell_data()
{
  // Copies: the cell's own stores cannot change them, so they are read once.
  const vector3d c0 = *corner[0];
  const vector3d c1 = *corner[1];
  const vector3d c2 = *corner[2];
  edge_line[0] = ai_polypath_line(c0.x, c0.z, c1.x, c1.z);
  edge_line[1] = ai_polypath_line(c1.x, c1.z, c2.x, c2.z);
  edge_line[2] = ai_polypath_line(c2.x, c2.z, c0.x, c0.z);
  cell_plane.set(c0, c1, c2);
  center = (c0 + c1 + c2) * (1.0f / 3.0f);
  const vector3d m01 = (c0 + c1) * 0.5f;
  const vector3d m12 = (c1 + c2) * 0.5f;
  const vector3d m20 = (c2 + c0) * 0.5f;
  edge_cost[0] = (m12 - m01).length();
  edge_cost[1] = (m20 - m12).length();
  edge_cost[2] = (m01 - m20).length();
  const vector3d n = cell_plane.normal;
  edge_normal[0] = cross(n, c0 - c2);
  edge_normal[1] = cross(n, c2 - c1);
  edge_normal[2] = cross(n, c1 - c0);
  set_crossing_box();
}

void ai_polypath_cell::set_crossing_box()
{
  const vector2d a = xz(*corner[0]), b = xz(*corner[1]), c = xz(*corner[2]);
  const auto length2 = [](const vector2d& v) { return v.x * v.x + v.y * v.y; };
  const float longest2 = std::max({length2(minus2(b, a)), length2(minus2(c, b)), length2(minus2(a, c))});
  const float twice_area = std::fabs(cross2(minus2(b, a), minus2(c, a)));
  const float lo_x = std::min({a.x, b.x, c.x}), hi_x = std::max({a.x, b.x, c.x});
  const float lo_z = std::min({a.y, b.y, c.y}), hi_z = std::max({a.y, b.y, c.y});
  const float size = std::max({std::fabs(lo_x), std::fabs(hi_x), std::fabs(lo_z), std::fabs(hi_z)});
  // The smallest height is twice_area / longest.
  const bool boxed = longest2 >= boxed_min_length2 && size <= boxed_max_coordinate &&
                     twice_area >= boxed_thickness * longest2;
  if (!boxed)
  {
    constexpr float inf = std::numeric_limits<float>::infinity();
    crossing_box[0] = crossing_box[1] = -inf;
    crossing_box[2] = crossing_box[3] = inf;
    return;
  }
  const float room = box_room * (1.0f + size + std::sqrt(longest2));
  crossing_box[0] = lo_x - room;
  crossing_box[1] = lo_z - room;
  crossing_box[2] = hi_x + room;
  crossing_box[3] = hi_z + room;
}

float ai_polypath_cell::crossing_gap2(const vector3d& p) const
{
  // A NaN coordinate is taken as inside.
  const auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
  const float dx = gap(p.x, crossing_box[0], crossing_box[2]);
  const float dz = gap(p.z, crossing_box[1], crossing_box[3]);
  return dx * dx + dz * dz;
}

bool ai_polypath_cell::request_link(const vector3d* p, const vector3d* q, ai_polypath_cell* other)
{
  for (int j = 0; j < 3; ++j)
  {
    const vector3d* a = corner[j];
    const vector3d* b = corner[(j + 1) % 3];
    if ((a == p && b == q) || (a == q && b == p))
    {
      neighbour[j] = other;
      return true;
    }
  }
  return false;
}

int ai_polypath_cell::edge_of(const ai_polypath_cell* other) const
{
  for (int i = 0; i < 3; ++i)
    if (neighbour[i] == other)
      return i;
  return -1;
}

bool ai_polypath_cell::is_point_in_cell_collumn(const vector2d& p) const
{
  for (const ai_polypath_line& line : edge_line)
    if (line.side(p.x, p.y) <= 0.0f)
      return false;
  return true;
}

bool ai_polypath_cell::intersect_segment(const vector3d& a, const vector3d& b, vector3d* out) const
{
  const vector3d& n = cell_plane.normal;
  const float da = dot(a - *corner[0], n);
  const float db = dot(b - *corner[0], n);
  if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f) || (da == 0.0f && db == 0.0f))
    return false;
  const vector3d p = (db * a - da * b) / (db - da);
  if (out)
    *out = p;
  // edge_normal holds q2, q1, q0 in that order.
  return dot(p - *corner[2], edge_normal[0]) >= 0.0f && dot(p - *corner[1], edge_normal[1]) >= 0.0f &&
         dot(p - *corner[0], edge_normal[2]) >= 0.0f;
}

int ai_polypath_cell::classify_path_to_cell(const ai_polypath_line& path, ai_polypath_cell** next, eCellSide& side,
                                            vector2d* crossing) const
{
  const vector2d& s = path.start;
  const vector2d& e = path.end;
  const vector2d d = minus2(e, s);
  int inside = 0;
  for (int i = 0; i < 3; ++i)
  {
    const ai_polypath_line& edge = edge_line[i];
    if (edge.side(e.x, e.y) > 0.0f)
    {
      ++inside;
      continue;
    }
    if (edge.side(s.x, s.y) < 0.0f)
      continue;
    const vector2d u = minus2(edge.end, edge.start);
    const float denom = cross2(d, u);
    if (denom == 0.0f)
      continue;
    const vector2d to_edge = minus2(edge.start, s);
    const float t = cross2(to_edge, u) / denom;
    const float along = cross2(to_edge, d) / denom;
    if (crossing)
      *crossing = {s.x + t * d.x, s.y + t * d.y};
    if (along >= 0.0f && along <= 1.0f)
    {
      if (next)
        *next = neighbour[i];
      side = static_cast<eCellSide>(i);
      return LEAVES_CELL;
    }
  }
  return inside == 3 ? ENDS_IN_CELL : NOT_IN_CELL;
}

bool ai_polypath_cell::force_to_cell_collumn(vector2d& p) const
{
  const ai_polypath_line path(center.x, center.z, p.x, p.y);
  ai_polypath_cell* next = nullptr;
  eCellSide side = SIDE_NONE;
  vector2d crossing{0.0f, 0.0f};
  const int result = classify_path_to_cell(path, &next, side, &crossing);
  if (result == ENDS_IN_CELL)
    return false;
  if (result == LEAVES_CELL)
    p = {center.x + pull_in * (crossing.x - center.x), center.z + pull_in * (crossing.y - center.z)};
  else
    p = {center.x, center.z};
  return true;
}

bool ai_polypath_cell::force_to_cell_collumn(vector3d& p) const
{
  vector2d flat = xz(p);
  const bool moved = force_to_cell_collumn(flat);
  p.x = flat.x;
  p.z = flat.y;
  return moved;
}

bool ai_polypath_cell::collide_sphere(vector3d centre, float radius, vector3d* hit) const
{
  vector3d at;
  const std::pair<int, int> edges[3] = {{0, 1}, {1, 2}, {0, 2}};
  for (const auto& [a, b] : edges)
    if (collide_segment_sphere(*corner[a], *corner[b], centre, radius, &at))
    {
      if (hit)
        *hit = at;
      return true;
    }
  return false;
}

void ai_polypath_cell::compute_sector(terrain& t, bool exact, std::vector<region_node*>& list)
{
  compute_sector_at(t.find_sector(center), t, exact, list);
}

void ai_polypath_cell::compute_sector_at(const sector* s, terrain& t, bool exact, std::vector<region_node*>& list)
{
  if (s)
  {
    if (!region_of(s->node))
      return;
    ++region::visit_key;
    // The longest of the corners' distances, as a square root keeps their order.
    float reach2 = 0.0f;
    for (const vector3d* c : corner)
      reach2 = std::max(reach2, (*c - center).length2());
    const float reach = reach2 > 0.0f ? std::sqrt(reach2) : 0.0f;
    list.clear();
    collect_regions(list, s->node, *this, sphere(center, reach), exact);
    // The regions collected are all different, so a cell listed for the first time is
    // appended without a search of the region's cells.
    for (region_node* node : list)
      if (listed)
        region_of(node)->add(this);
      else
        region_of(node)->add_unlisted(this);
    listed = true;
    return;
  }
  for (const vector3d* c : corner)
    if (const sector* cs = t.find_sector(*c))
      if (region* r = region_of(cs->node))
        r->add(this);
  listed = true;
}

vector3d ai_polypath_cell::outward_normal(int i) const
{
  const vector2d& n = edge_line[i].get_normal();
  return {-n.x, 0.0f, -n.y};
}

bool ai_polypath_cell::query_for_path(ai_polypath_heap* heap, ai_polypath_cell* from, float cost_in)
{
  // Switched-off cells are not walked.
  if (!active)
    return false;
  if (stamp != heap->stamp)
  {
    const int slot = from ? edge_of(from) : 0;
    if (slot < 0)
      return false;
    stamp = heap->stamp;
    open = from != nullptr;
    cost = from ? cost_in : 0.0f;
    estimate = 0.0f;
    if (from)
      compute_heuristic(heap->goal);
    entry = slot;
    heap->nodes.push_back({this, cost + estimate});
    std::push_heap(heap->nodes.begin(), heap->nodes.end(), heap->compare);
    return true;
  }
  if (!open || cost_in >= cost || edge_of(from) < 0)
    return false;
  cost = cost_in;
  entry = edge_of(from);
  auto it = std::find_if(heap->nodes.begin(), heap->nodes.end(), [this](const ai_polypath_node& n) { return n.cell == this; });
  if (it == heap->nodes.end())
    return false;
  it->f = cost + estimate;
  std::push_heap(heap->nodes.begin(), it + 1, heap->compare);
  return true;
}

bool ai_polypath_cell::process_cell(ai_polypath_heap* heap)
{
  if (stamp != heap->stamp)
    return false;
  open = false;
  for (int i = 0; i < 3; ++i)
  {
    if (!neighbour[i])
      continue;
    // The pair of the entry edge and edge i: {0, 1} -> 0, {1, 2} -> 1, {2, 0} -> 2.
    int pair = 0;
    if (i != entry)
      pair = (entry + i == 1) ? 0 : (entry + i == 3) ? 1 : 2;
    neighbour[i]->query_for_path(heap, this, cost + edge_cost[pair]);
  }
  return true;
}

void ai_polypath_cell::compute_heuristic(const vector3d& goal)
{
  estimate = std::max({std::fabs(goal.x - center.x), std::fabs(goal.y - center.y), std::fabs(goal.z - center.z)});
}

ai_path::ai_path()
{
  current = target = waypoints.end();
}

void ai_path::clear()
{
  polypath = nullptr;
  start = end = {{0.0f, 0.0f, 0.0f}, nullptr};
  waypoints.clear();
  current = target = waypoints.end();
  restart = false;
}

bool ai_path::get_way_point(const vector3d& position, const vector3d&, vector3d& out)
{
  if (waypoints.empty())
    return false;
  if (restart)
  {
    reference = position;
    target = get_furthest_visible_waypoint(current);
    restart = false;
  }
  if (target != waypoints.end())
  {
    const vector3d& t = target->position;
    if ((t.x - position.x) * (t.x - reference.x) + (t.z - position.z) * (t.z - reference.z) < 0.0f)
    {
      current = target;
      target = get_furthest_visible_waypoint(current);
      reference = position;
    }
  }
  if (target == waypoints.end() || current == waypoints.end())
    return false;
  out = target->position;
  return true;
}

bool ai_path::visible(iterator from, iterator to) const
{
  return polypath && polypath->los_test(from->cell, from->position, to->cell, to->position);
}

ai_path::iterator ai_path::get_furthest_visible_waypoint(iterator w) const
{
  if (w == waypoints.end() || std::next(w) == waypoints.end())
    return waypoints.end();
  iterator answer = std::next(w);
  for (iterator it = std::next(answer); it != waypoints.end() && visible(w, it); ++it)
    answer = it;
  return answer;
}

void ai_path::set_start_point(iterator w)
{
  current = w;
  restart = true;
}

ai_path::iterator ai_path::waypoint_at(std::size_t index) const
{
  if (index >= waypoints.size())
    return waypoints.end();
  return std::next(waypoints.begin(), static_cast<std::ptrdiff_t>(index));
}

float ai_path::shortcut_sum(bool squared) const
{
  float sum = 0.0f;
  if (waypoints.empty())
    return sum;
  for (iterator at = waypoints.begin(), next = get_furthest_visible_waypoint(at); next != waypoints.end();
       at = next, next = get_furthest_visible_waypoint(at))
  {
    const float l2 = (next->position - at->position).length2();
    sum += squared ? l2 : std::sqrt(l2);
  }
  return sum;
}

float ai_path::step_sum(bool squared) const
{
  float sum = 0.0f;
  for (auto it = waypoints.begin(); it != waypoints.end() && std::next(it) != waypoints.end(); ++it)
  {
    const float l2 = (std::next(it)->position - it->position).length2();
    sum += squared ? l2 : std::sqrt(l2);
  }
  return sum;
}

float ai_path::length() const { return shortcut_sum(false); }
float ai_path::length2() const { return shortcut_sum(true); }
float ai_path::abs_length() const { return step_sum(false); }
float ai_path::abs_length2() const { return step_sum(true); }

ai_polypath::~ai_polypath() { clear(); }

void ai_polypath::clear()
{
  cells.clear();
  cell_store.clear();
  points.clear();
}

namespace
{
// Four cells' values of one kind, lane k for cell k.
struct cell_lanes3
{
  __m128 x, y, z;
};

cell_lanes3 cell_lanes_add(const cell_lanes3& a, const cell_lanes3& b)
{
  return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
cell_lanes3 cell_lanes_sub(const cell_lanes3& a, const cell_lanes3& b)
{
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
cell_lanes3 cell_lanes_scale(const cell_lanes3& v, __m128 k)
{
  return {_mm_mul_ps(v.x, k), _mm_mul_ps(v.y, k), _mm_mul_ps(v.z, k)};
}
cell_lanes3 cell_lanes_cross(const cell_lanes3& a, const cell_lanes3& b)
{
  return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
          _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
// x * x + y * y + z * z, added in that order.
__m128 cell_lanes_length2(const cell_lanes3& v)
{
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
}
// The length as vector3d::length gives it: 0 unless the squared length is above 0.
__m128 cell_lanes_length(const cell_lanes3& v)
{
  const __m128 l2 = cell_lanes_length2(v);
  return _mm_and_ps(_mm_cmpgt_ps(l2, _mm_setzero_ps()), _mm_sqrt_ps(l2));
}

struct cell_lanes_out
{
  float normal[3][4], d[4], center[3][4], edge_cost[3][4], edge_normal[3][3][4];
};

void cell_lanes_store(float (&to)[3][4], const cell_lanes3& v)
{
  _mm_storeu_ps(to[0], v.x);
  _mm_storeu_ps(to[1], v.y);
  _mm_storeu_ps(to[2], v.z);
}

vector3d cell_lane(const float (&from)[3][4], int k) { return {from[0][k], from[1][k], from[2][k]}; }

// compute_cell_data for four cells at once: the same operations on the same values in the
// same order, each correctly rounded, so every lane holds the bits the cell would.
void compute_four_cells(ai_polypath_cell* const* four)
{
  const auto corners = [four](int j) {
    const vector3d &a = *four[0]->corner[j], &b = *four[1]->corner[j], &c = *four[2]->corner[j],
                   &e = *four[3]->corner[j];
    return cell_lanes3{_mm_setr_ps(a.x, b.x, c.x, e.x), _mm_setr_ps(a.y, b.y, c.y, e.y), _mm_setr_ps(a.z, b.z, c.z, e.z)};
  };
  const cell_lanes3 c0 = corners(0), c1 = corners(1), c2 = corners(2);
  cell_lanes3 n = cell_lanes_cross(cell_lanes_sub(c1, c0), cell_lanes_sub(c2, c0));
  const __m128 l2 = cell_lanes_length2(n);
  const __m128 long_enough = _mm_cmpgt_ps(l2, _mm_set1_ps(min_length2));
  const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2));
  const cell_lanes3 scaled = cell_lanes_scale(n, k);
  const auto pick = [long_enough](__m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(long_enough, yes), _mm_andnot_ps(long_enough, no));
  };
  n = {pick(scaled.x, n.x), pick(scaled.y, n.y), pick(scaled.z, n.z)};
  const __m128 dot_c0 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0.x, n.x), _mm_mul_ps(c0.y, n.y)), _mm_mul_ps(c0.z, n.z));
  cell_lanes_out out;
  cell_lanes_store(out.normal, n);
  _mm_storeu_ps(out.d, _mm_xor_ps(dot_c0, _mm_set1_ps(-0.0f)));
  const cell_lanes3 s01 = cell_lanes_add(c0, c1);
  cell_lanes_store(out.center, cell_lanes_scale(cell_lanes_add(s01, c2), _mm_set1_ps(1.0f / 3.0f)));
  const __m128 half = _mm_set1_ps(0.5f);
  const cell_lanes3 m01 = cell_lanes_scale(s01, half);
  const cell_lanes3 m12 = cell_lanes_scale(cell_lanes_add(c1, c2), half);
  const cell_lanes3 m20 = cell_lanes_scale(cell_lanes_add(c2, c0), half);
  _mm_storeu_ps(out.edge_cost[0], cell_lanes_length(cell_lanes_sub(m12, m01)));
  _mm_storeu_ps(out.edge_cost[1], cell_lanes_length(cell_lanes_sub(m20, m12)));
  _mm_storeu_ps(out.edge_cost[2], cell_lanes_length(cell_lanes_sub(m01, m20)));
  cell_lanes_store(out.edge_normal[0], cell_lanes_cross(n, cell_lanes_sub(c0, c2)));
  cell_lanes_store(out.edge_normal[1], cell_lanes_cross(n, cell_lanes_sub(c2, c1)));
  cell_lanes_store(out.edge_normal[2], cell_lanes_cross(n, cell_lanes_sub(c1, c0)));
  for (int lane = 0; lane < 4; ++lane)
  {
    ai_polypath_cell& cell = *four[lane];
    const vector3d p0 = *cell.corner[0], p1 = *cell.corner[1], p2 = *cell.corner[2];
    cell.edge_line[0] = ai_polypath_line(p0.x, p0.z, p1.x, p1.z);
    cell.edge_line[1] = ai_polypath_line(p1.x, p1.z, p2.x, p2.z);
    cell.edge_line[2] = ai_polypath_line(p2.x, p2.z, p0.x, p0.z);
    cell.cell_plane.normal = cell_lane(out.normal, lane);
    cell.cell_plane.point = p0;
    cell.cell_plane.d = out.d[lane];
    cell.center = cell_lane(out.center, lane);
    for (int i = 0; i < 3; ++i)
    {
      cell.edge_cost[i] = out.edge_cost[i][lane];
      cell.edge_normal[i] = cell_lane(out.edge_normal[i], lane);
    }
    cell.set_crossing_box();
  }
}

// Each cell's lines, plane, centre and costs, four cells at a time.
void compute_cells_data(const std::vector<ai_polypath_cell*>& cells)
{
  std::size_t k = 0;
  for (; k + 4 <= cells.size(); k += 4)
    compute_four_cells(&cells[k]);
  for (; k < cells.size(); ++k)
    cells[k]->compute_cell_data();
}
} // namespace

void ai_polypath::build(std::vector<vector3d> pts, const std::vector<triangle>& tris, const stringx& file_name)
{
  clear();
  // The points are final before any cell takes their addresses.
  points = std::move(pts);
  // Every cell is made in one block that never grows, so the cells stay where they are.
  cell_store.reserve(tris.size());
  cells.reserve(tris.size());
  bool warned = false;
  for (triangle t : tris)
  {
    if (!valid_triangle(t, points.size()))
      continue;
    if (winding(points[t.a], points[t.b], points[t.c]) < 0.0f)
    {
      if (!warned)
        warning("PolyPath '%s' has bad data, please re-export!", file_name.c_str());
      warned = true;
      std::swap(t.b, t.c);
    }
    ai_polypath_cell& cell = cell_store.emplace_back();
    cell.place(&points[t.a], &points[t.b], &points[t.c]);
    cells.push_back(&cell);
  }
  compute_cells_data(cells);
  link_cells();
  const int cell_size = static_cast<int>(sizeof(ai_polypath_cell));
  const int cell_count = static_cast<int>(cells.size());
  const int pointer_bytes = cell_count * static_cast<int>(sizeof(ai_polypath_cell*));
  const int point_bytes = static_cast<int>(points.size() * sizeof(vector3d));
  hard_log("polypath_mem.txt",
           "Num Cells: %d\nPtr Overhead: %d\nNum Vert: %d\nVert Overhead: %d\nCell Size: %d\nCell Mem: %d\nTotal_mem: %d",
           cell_count, pointer_bytes, static_cast<int>(points.size()), point_bytes, cell_size, cell_size * cell_count,
           pointer_bytes + point_bytes + cell_size * cell_count);
}

// Each cell against every cell that shares an edge with it, in file order, as comparing every
// pair would link them. Each later cell on an edge meets the edge's first cell before any other
// there, so the first takes the last and each later one the first, unless the first has a copy
// on the edge (all three corners shared): only then do other edges' slots decide the copies'
// choice, and such edges go through the pair rule together.
void ai_polypath::link_cells()
{
  // Side 3k + i is side i of cell k. Each edge is found by its point numbers through an open
  // hash table and keeps its sides in file order, chained through next_side.
  struct shared_edge
  {
    std::uint64_t key;
    ai_polypath_cell* first_cell;
    const vector3d* first_across;
    std::uint32_t first, last, count;
    int first_side;
    bool tangled;
  };
  const std::size_t sides = cells.size() * 3;
  const std::size_t table_size = std::bit_ceil(std::max<std::size_t>(16, sides + sides / 2));
  const int shift = 64 - std::countr_zero(table_size);
  std::vector<std::uint32_t> table(table_size, 0);
  const auto edges = std::make_unique_for_overwrite<shared_edge[]>(sides);
  const auto next_side = std::make_unique_for_overwrite<std::uint32_t[]>(sides);
  std::uint32_t edge_count = 0;
  std::vector<std::uint32_t> tangled;
  const auto add_side = [&](ai_polypath_cell* c, std::uint32_t side, int i, std::uint32_t a, std::uint32_t b,
                            const vector3d* across) {
    const std::uint64_t key = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
    std::size_t h = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift);
    while (table[h] && edges[table[h] - 1].key != key)
      h = (h + 1) & (table_size - 1);
    next_side[side] = side;
    if (!table[h])
    {
      edges[edge_count] = {key, c, across, side, side, 1, i, false};
      table[h] = ++edge_count;
      return;
    }
    const std::uint32_t g = table[h] - 1;
    shared_edge& e = edges[g];
    next_side[e.last] = side;
    e.last = side;
    ++e.count;
    c->neighbour[i] = e.first_cell;
    e.first_cell->neighbour[e.first_side] = c;
    if (across == e.first_across && !std::exchange(e.tangled, true))
      tangled.push_back(g);
  };
  const auto number = [&](const vector3d* p) { return static_cast<std::uint32_t>(p - points.data()); };
  for (std::size_t k = 0; k < cells.size(); ++k)
  {
    ai_polypath_cell* c = cells[k];
    const std::uint32_t n0 = number(c->corner[0]);
    const std::uint32_t n1 = number(c->corner[1]);
    const std::uint32_t n2 = number(c->corner[2]);
    const auto side = static_cast<std::uint32_t>(3 * k);
    add_side(c, side, 0, n0, n1, c->corner[2]);
    add_side(c, side + 1, 1, n1, n2, c->corner[0]);
    add_side(c, side + 2, 2, n2, n0, c->corner[1]);
  }
  const auto cell_of = [&](std::uint32_t side) { return cells[side / 3]; };
  // The tangled edges' slots start empty again for the pair rule.
  std::vector<side_pair> pairs;
  for (std::uint32_t g : tangled)
    for (std::uint32_t j = 0, s = edges[g].first; j < edges[g].count; ++j, s = next_side[s])
    {
      cell_of(s)->neighbour[s % 3] = nullptr;
      for (std::uint32_t m = 0, t = edges[g].first; m < edges[g].count; ++m, t = next_side[t])
        if (m != j)
          pairs.push_back({s / 3, t / 3, static_cast<int>(s % 3), static_cast<int>(t % 3)});
    }
  link_pair_by_pair(cells, pairs);
}

int ai_polypath::count_links() const
{
  int links = 0;
  for (const ai_polypath_cell* c : cells)
    for (const ai_polypath_cell* n : c->neighbour)
      if (n && (std::less<const ai_polypath_cell*>()(c, n) || n->edge_of(c) < 0))
        ++links;
  return links;
}

void ai_polypath::optimize()
{
  terrain* t = running_terrain();
  if (!t)
    return;
  std::vector<region_node*> regions;
  // The centres' sectors are found four at a time; the tree does not change meanwhile.
  std::size_t k = 0;
  for (; k + 4 <= cells.size(); k += 4)
  {
    const vector3d* const centres[4] = {&cells[k]->center, &cells[k + 1]->center, &cells[k + 2]->center,
                                        &cells[k + 3]->center};
    sector* found[4];
    t->get_tree().find_four_sectors(centres, found);
    for (std::size_t j = 0; j < 4; ++j)
      cells[k + j]->compute_sector_at(found[j], *t, true, regions);
  }
  for (; k < cells.size(); ++k)
    cells[k]->compute_sector(*t, true, regions);
}

ai_polypath_cell* ai_polypath::search_cells(const std::vector<ai_polypath_cell*>& candidates, const vector3d& p,
                                            float tolerance, float above_factor) const
{
  ai_polypath_cell* best = nullptr;
  float best_d2 = std::numeric_limits<float>::max();
  bool within_tolerance = false;
  bool settled = false;
  vector3d probe_end = p - vector3d{0.0f, probe_depth, 0.0f};
  for (ai_polypath_cell* c : candidates)
  {
    if (!c || !c->active)
      continue;
    const float gap2 = c->crossing_gap2(p);
    // Outside the box the point is outside the column too.
    if (gap2 == 0.0f && c->is_point_in_cell_collumn(p))
    {
      vector3d hit;
      if (!c->intersect_segment(p, probe_end, &hit))
        continue;
      const float d2 = (hit - p).length2();
      if (d2 < best_d2 || (!within_tolerance && d2 <= tolerance))
      {
        best = c;
        best_d2 = d2;
        probe_end = hit;
        within_tolerance = within_tolerance || d2 <= tolerance;
        settled = settled || d2 < tolerance;
      }
      continue;
    }
    if (settled)
      continue;
    // The crossing's squared distance is at least the box's share, weighed up when above.
    if (gap2 * gap_trust > best_d2)
      continue;
    const ai_polypath_line line(c->center.x, c->center.z, p.x, p.z);
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    vector2d crossing{0.0f, 0.0f};
    if (c->classify_path_to_cell(line, &next, side, &crossing) != ai_polypath_cell::LEAVES_CELL)
      continue;
    const vector3d at{crossing.x, plane_height(c->cell_plane, crossing.x, crossing.y), crossing.y};
    float d2 = (at - p).length2();
    if (at.y > p.y)
      d2 *= above_factor;
    if (d2 < best_d2)
    {
      best = c;
      best_d2 = d2;
    }
  }
  return best;
}

ai_polypath_cell* ai_polypath::closest_cell(const vector3d& p, region_node* node, entity* e) const
{
  if (!node)
    if (terrain* t = running_terrain())
      node = t->find_sector_node(p);
  const float tolerance = e ? entity_tolerance(e) : -1.0f;
  const region* r = region_of(node);
  if (!r)
    return search_cells(cells, p, tolerance, above_weight);
  if (ai_polypath_cell* found = search_cells(r->get_path_cells(), p, tolerance, above_weight))
    return found;
  if (ai_polypath_cell* found = search_cells(cells, p, -1.0f, 1.0f))
    return found;
  error("No polypath cells found in level (second search)!");
  return nullptr;
}

vector3d ai_polypath::snap_to_cell(ai_polypath_cell* cell, const vector3d& p) const
{
  vector3d out = p;
  if (!cell->is_point_in_cell_collumn(out))
    cell->force_to_cell_collumn(out);
  out.y = plane_height(cell->cell_plane, out.x, out.z);
  return out;
}

bool ai_polypath::los_test(ai_polypath_cell* a_cell, const vector3d& a, ai_polypath_cell* b_cell,
                           const vector3d& b) const
{
  if (a_cell == b_cell)
    return true;
  const ai_polypath_line line(a.x, a.z, b.x, b.z);
  ai_polypath_cell* cell = a_cell;
  // A line crosses each cell once; a damaged mesh must not walk it round for ever.
  for (std::size_t steps = 0; cell && steps <= cells.size(); ++steps)
  {
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    const int kind = cell->classify_path_to_cell(line, &next, side, nullptr);
    if (kind == ai_polypath_cell::ENDS_IN_CELL)
      return cell == b_cell;
    if (kind != ai_polypath_cell::LEAVES_CELL || !next || !next->active)
      return false;
    if (next == b_cell)
      return true;
    cell = next;
  }
  return false;
}

bool ai_polypath::find_path(ai_path& path, ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                            const vector3d& to, float margin)
{
  if (!from_cell || !to_cell)
    return false;
  ++search_count;
  open_list.stamp = search_count;
  open_list.goal = from;
  open_list.nodes.clear();
  to_cell->query_for_path(&open_list, nullptr, 0.0f);
  bool reached = false;
  while (!open_list.nodes.empty() && !reached)
  {
    std::pop_heap(open_list.nodes.begin(), open_list.nodes.end(), open_list.compare);
    ai_polypath_cell* cell = open_list.nodes.back().cell;
    open_list.nodes.pop_back();
    if (cell == from_cell)
      reached = true;
    else
      cell->process_cell(&open_list);
  }
  if (!reached)
    return false;

  path.waypoints.clear();
  path.polypath = this;
  path.start = {from, from_cell};
  path.end = {to, to_cell};
  path.waypoints.push_back(path.start);
  vector3d prev = from;
  for (ai_polypath_cell* c = from_cell; c && c != to_cell; c = c->neighbour[c->entry])
  {
    const vector3d& a = c->corner_point(c->entry);
    const vector3d& b = c->corner_point((c->entry + 1) % 3);
    const vector3d edge = b - a;
    const float len2 = edge.length2();
    vector3d point = (a + b) * 0.5f;
    if (len2 > margin * margin)
    {
      const float len = std::sqrt(len2);
      const float along = std::clamp(dot(prev - a, edge) / len, margin, len - margin);
      point = a + edge * (along / len);
    }
    point = snap_to_cell(c, point);
    path.waypoints.push_back({point, c});
    prev = point;
  }
  path.waypoints.push_back(path.end);
  path.current = path.target = path.waypoints.begin();
  path.restart = true;
  return true;
}

void ai_polypath::activate_cells_by_sphere(vector3d center, float radius, bool on)
{
  terrain* t = running_terrain();
  region_node* node = t ? t->find_sector_node(center) : nullptr;
  if (!node)
    return;
  std::vector<region_node*> reached;
  build_region_list_radius(&reached, node, center, radius, false, nullptr);
  for (region_node* n : reached)
    if (const region* r = region_of(n))
      for (ai_polypath_cell* c : r->get_path_cells())
        if (c && c->collide_sphere(center, radius, nullptr))
          c->active = on;
}

namespace
{
enum class polypath_record { end, point, triangle, count, other };

polypath_record record_named(std::string_view word)
{
  if (word.empty() || word == "chunkend")
    return polypath_record::end;
  if (word == "pt")
    return polypath_record::point;
  if (word == "tri")
    return polypath_record::triangle;
  if (word == "num_pts" || word == "num_tris")
    return polypath_record::count;
  return polypath_record::other;
}

// Most words are compared where they lie in the file's buffer, without making a string.
polypath_record next_record(chunk_file& file)
{
  std::string_view word;
  if (next_word_in_place(file, &word))
    return record_named(word);
  const stringx made = next_word(file);
  return record_named(made.c_str());
}
} // namespace

namespace
{
// Fraction digits 1 to 8 are added with these single-precision steps, as the text reader adds them.
constexpr int fraction_digits = 8;
constexpr float fraction_steps[fraction_digits] = {0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f};
// Whole numbers of this many digits are exact in a float's 24 bits.
constexpr int exact_whole_digits = 7;
// Longer than every record word: a longer token goes the general way.
constexpr std::ptrdiff_t longest_plain_token = 64;

// What a byte is to the one pass: white space, a byte of a token, or a byte the text reader
// treats apart (a comment's slash, a quote, a zero, a control or high byte).
enum : unsigned char { other_byte, blank_byte, token_byte };
constexpr std::array<unsigned char, 256> byte_kinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = '!'; c <= '~'; ++c)
    kinds[static_cast<std::size_t>(c)] = token_byte;
  kinds['/'] = kinds['"'] = other_byte;
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
    kinds[static_cast<std::size_t>(c)] = blank_byte;
  return kinds;
}();

// The tokens of a polypath file's text, taken one by one in a single pass. A take fails where
// the text reader would read the bytes another way: at a byte it treats apart, or a number
// that is not plain or is not followed by white space (one at the very end is read another
// way). The zero after the text ends every walk.
class plain_tokens
{
public:
  explicit plain_tokens(const std::string& text)
    : at(reinterpret_cast<const unsigned char*>(text.c_str())), end(at + text.size())
  {
  }

  // The next token, empty at the end of the text.
  bool word(std::string_view& token)
  {
    const unsigned char* p = after_blanks();
    const unsigned char* start = p;
    while (kind(*p) == token_byte)
      ++p;
    at = p;
    token = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    return (p == end || kind(*p) == blank_byte) && p - start <= longest_plain_token;
  }

  // A number of more than 32 bits is reported as the text reader reports it.
  bool whole(int& value, const stringx& file_name)
  {
    const unsigned char* p = after_blanks();
    const bool negative = took_minus(p);
    const unsigned char* first = p;
    std::uint64_t v = 0;
    for (unsigned int d; (d = digit(*p)) < 10u; ++p)
      v = std::min<std::uint64_t>(v * 10u + d, std::uint64_t{1} << 40);
    at = p;
    if (p == first || kind(*p) != blank_byte)
      return false;
    const auto bits = static_cast<unsigned int>(v);
    value = v > 0xFFFFFFFFu ? whole_number_overflow(file_name.c_str(), negative)
                            : static_cast<int>(negative ? 0u - bits : bits);
    return true;
  }

  // As the text reader adds them: the first seven whole digits exactly, then a step a digit.
  bool real(float& value)
  {
    const unsigned char* p = after_blanks();
    const bool negative = took_minus(p);
    const unsigned char* first = p;
    int whole = 0;
    for (unsigned int d; p - first < exact_whole_digits && (d = digit(*p)) < 10u; ++p)
      whole = whole * 10 + static_cast<int>(d);
    float v = static_cast<float>(whole);
    for (unsigned int d; (d = digit(*p)) < 10u; ++p)
      v = std::fma(v, 10.0f, static_cast<float>(d));
    bool any = p != first;
    if (*p == '.')
    {
      ++p;
      for (unsigned int d, k = 0; (d = digit(*p)) < 10u; ++p, ++k, any = true)
      {
        if (k == fraction_digits)
          return false;
        v = std::fma(static_cast<float>(d), fraction_steps[k], v);
      }
    }
    at = p;
    value = negative ? v * -1.0f : v;
    return any && kind(*p) == blank_byte;
  }

  bool point(vector3d& p) { return real(p.x) && real(p.y) && real(p.z); }

private:
  static unsigned char kind(unsigned char c) { return byte_kinds[c]; }
  static unsigned int digit(unsigned char c) { return static_cast<unsigned int>(c) - '0'; }

  const unsigned char* after_blanks() const
  {
    const unsigned char* p = at;
    while (kind(*p) == blank_byte)
      ++p;
    return p;
  }
  static bool took_minus(const unsigned char*& p)
  {
    const bool negative = *p == '-';
    if (negative || *p == '+')
      ++p;
    return negative;
  }

  const unsigned char* at;
  const unsigned char* end;
};
} // namespace

bool read_plain_polypath(const std::string& text, ai_polypath* mesh, const stringx& file_name)
{
  std::vector<vector3d> pts;
  std::vector<ai_polypath::triangle> tris;
  plain_tokens in(text);
  std::string_view word;
  while (in.word(word))
  {
    const polypath_record record = record_named(word);
    if (record == polypath_record::end)
    {
      mesh->build(std::move(pts), tris, file_name);
      return true;
    }
    if (record == polypath_record::count)
    {
      int count = 0;
      if (!in.whole(count, file_name))
        return false;
    }
    else if (record == polypath_record::point)
    {
      vector3d p{0.0f, 0.0f, 0.0f};
      if (!in.point(p))
        return false;
      pts.push_back(p);
    }
    else if (record == polypath_record::triangle)
    {
      ai_polypath::triangle t{-1, -1, -1};
      if (!in.whole(t.a, file_name) || !in.whole(t.b, file_name) || !in.whole(t.c, file_name))
        return false;
      if (valid_triangle(t, pts.size()))
        tris.push_back(t);
    }
  }
  return false;
}

void serial_in(chunk_file& file, ai_polypath* mesh)
{
  std::vector<vector3d> pts;
  std::vector<ai_polypath::triangle> tris;
  for (polypath_record record = next_record(file); record != polypath_record::end; record = next_record(file))
  {
    // The counts reserve nothing: the file's own records say how much it holds.
    if (record == polypath_record::count)
    {
      int count = 0;
      serial_in(file, &count);
    }
    else if (record == polypath_record::point)
    {
      vector3d p{0.0f, 0.0f, 0.0f};
      serial_in(file, &p);
      if (!file.read_past_end())
        pts.push_back(p);
    }
    else if (record == polypath_record::triangle)
    {
      ai_polypath::triangle t{-1, -1, -1};
      serial_in(file, &t.a);
      serial_in(file, &t.b);
      serial_in(file, &t.c);
      // A triangle may use only the points read before it.
      if (!file.read_past_end() && valid_triangle(t, pts.size()))
        tris.push_back(t);
    }
  }
  mesh->build(std::move(pts), tris, file.get_name());
}
