#pragma once

#include "core/region_graph.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstddef>
#include <list>
#include <string>
#include <vector>

class chunk_file;
class entity;
class terrain;
struct sector;
class ai_polypath;

// A plane through three points; the normal is unit length unless the points are degenerate.
struct ai_polypath_plane
{
  vector3d normal{0.0f, 0.0f, 0.0f};
  vector3d point{0.0f, 0.0f, 0.0f};
  float d = 0.0f;

  // normal = (b - a) x (c - a), normalised when not degenerate.
  void set(const vector3d& a, const vector3d& b, const vector3d& c);
};

// A 2D line over the ground, (x, z) kept as (x, y); the normal is found on first use.
class ai_polypath_line
{
public:
  ai_polypath_line() = default;
  ai_polypath_line(float sx, float sz, float ex, float ez) : start{sx, sz}, end{ex, ez} {}
  void set_end(float x, float z)
  {
    end = {x, z};
    normal_valid = false;
  }
  // (u.z, -u.x) for u the line's direction, normalised when it has one.
  const vector2d& get_normal() const;
  // Positive on the inner side of a cell's edge.
  float side(float x, float z) const;

  vector2d start{0.0f, 0.0f};
  vector2d end{0.0f, 0.0f};

private:
  mutable vector2d normal{0.0f, 0.0f};
  mutable bool normal_valid = false;
};

struct ai_polypath_heap;

// A triangle cell of the navigation mesh, wound so that its plane's normal points up. Edge i
// runs from corner i to corner i + 1; neighbour[i] is the cell across it (null at the border).
class ai_polypath_cell
{
public:
  enum eCellSide : int
  {
    SIDE_0 = 0,
    SIDE_1 = 1,
    SIDE_2 = 2,
    SIDE_NONE = 3
  };

  // What classify_path_to_cell finds.
  enum : int
  {
    NOT_IN_CELL = 0,
    ENDS_IN_CELL = 1,
    LEAVES_CELL = 2
  };

  // The corners point into the mesh's points, which must not move while the cell lives.
  void init(const vector3d* c0, const vector3d* c1, const vector3d* c2);
  // As init, leaving compute_cell_data to the caller.
  void place(const vector3d* c0, const vector3d* c1, const vector3d* c2);
  void compute_cell_data();
  // Takes other as the neighbour across the edge {p, q} (either order, by corner identity).
  bool request_link(const vector3d* p, const vector3d* q, ai_polypath_cell* other);

  // Strictly inside all three edge lines, in x and z; a point on an edge is outside.
  bool is_point_in_cell_collumn(const vector2d& p) const;
  bool is_point_in_cell_collumn(const vector3d& p) const { return is_point_in_cell_collumn(vector2d{p.x, p.z}); }
  // Whether the segment crosses the cell's plane inside the cell (edges included); the
  // crossing is written whenever the segment crosses the plane.
  bool intersect_segment(const vector3d& a, const vector3d& b, vector3d* out) const;
  // 2 when the path leaves through an edge (next, side and crossing written), 1 when it ends
  // inside, 0 otherwise.
  int classify_path_to_cell(const ai_polypath_line& path, ai_polypath_cell** next, eCellSide& side,
                            vector2d* crossing) const;
  // Moves a point outside the column into it; false when it was inside already.
  bool force_to_cell_collumn(vector2d& p) const;
  bool force_to_cell_collumn(vector3d& p) const;
  // Whether the sphere touches an edge segment; the first hit is written.
  bool collide_sphere(vector3d centre, float radius, vector3d* hit) const;
  // Registers the cell with the regions it overlaps; list is room for them, kept by the caller
  // from cell to cell.
  void compute_sector(terrain& t, bool exact, std::vector<region_node*>& list);
  // compute_sector with s already found as the sector holding the centre.
  void compute_sector_at(const sector* s, terrain& t, bool exact, std::vector<region_node*>& list);

  // The search steps of ai_polypath::find_path.
  bool query_for_path(ai_polypath_heap* heap, ai_polypath_cell* from, float cost_in);
  bool process_cell(ai_polypath_heap* heap);
  void compute_heuristic(const vector3d& goal);

  const vector3d& corner_point(int i) const { return *corner[i]; }
  // The edge's unit normal in x and z, pointing out of the cell.
  vector3d outward_normal(int i) const;
  // At most the squared distance in x and z from p to any crossing classify_path_to_cell
  // reports for a path from the centre; above 0 only when p is outside the column.
  float crossing_gap2(const vector3d& p) const;

  ai_polypath_plane cell_plane;
  const vector3d* corner[3]{};
  // Into the cell, in its plane: q2 (edge 2), q1 (edge 1), q0 (edge 0).
  vector3d edge_normal[3]{};
  vector3d center{0.0f, 0.0f, 0.0f};
  ai_polypath_line edge_line[3];
  ai_polypath_cell* neighbour[3]{};
  int stamp = 0;
  float cost = 0.0f;
  float estimate = 0.0f;
  bool open = false;
  bool active = true;
  // Whether compute_sector has listed it with regions before.
  bool listed = false;
  int entry = 0;
  // Between the midpoints of edges 0 and 1, 1 and 2, 2 and 0.
  float edge_cost[3]{};
  // Min x, min z, max x, max z of the corners, widened for rounding: it holds the column and
  // every crossing from the centre. Unbounded for a cell too thin for rounding to keep them in.
  float crossing_box[4]{};

  // The slot holding that neighbour; -1 when none does.
  int edge_of(const ai_polypath_cell* other) const;
  void set_crossing_box();
};

struct ai_polypath_node
{
  ai_polypath_cell* cell;
  float f;
};

// The search's open list: a min-heap on f.
struct ai_polypath_heap
{
  struct greater_f
  {
    bool operator()(const ai_polypath_node& a, const ai_polypath_node& b) const { return a.f > b.f; }
  };
  greater_f compare;
  std::vector<ai_polypath_node> nodes;
  int stamp = 0;
  vector3d goal{0.0f, 0.0f, 0.0f};
};

// A path of waypoints over the mesh: the start, a point on each crossed edge, the end.
class ai_path
{
public:
  struct waypoint
  {
    vector3d position;
    ai_polypath_cell* cell;
  };
  using iterator = std::list<waypoint>::const_iterator;

  ai_path();
  // Its iterators point into its own list.
  ai_path(const ai_path&) = delete;
  ai_path& operator=(const ai_path&) = delete;

  // Forgets the waypoints and the mesh.
  void clear();
  // The point to steer to from the position, moving on past each target reached; false at the end.
  bool get_way_point(const vector3d& position, const vector3d&, vector3d& out);
  iterator get_furthest_visible_waypoint(iterator w) const;
  void set_start_point(iterator w);
  // The waypoint at that place in the list; the end when there is none.
  iterator waypoint_at(std::size_t index) const;
  // Walked with shortcuts (the 2 forms sum squared steps).
  float length() const;
  float length2() const;
  // Over every waypoint in turn.
  float abs_length() const;
  float abs_length2() const;
  vector3d render() const { return {0.0f, 0.0f, 0.0f}; }

  ai_polypath* polypath = nullptr;
  waypoint start{{0.0f, 0.0f, 0.0f}, nullptr};
  waypoint end{{0.0f, 0.0f, 0.0f}, nullptr};
  iterator current;
  iterator target;
  vector3d reference{0.0f, 0.0f, 0.0f};
  bool restart = false;
  std::list<waypoint> waypoints;

private:
  bool visible(iterator from, iterator to) const;
  float shortcut_sum(bool squared) const;
  float step_sum(bool squared) const;
};

// The level's navigation mesh.
class ai_polypath
{
public:
  struct triangle
  {
    int a, b, c;
  };

  ai_polypath() = default;
  ~ai_polypath();
  ai_polypath(const ai_polypath&) = delete;
  ai_polypath& operator=(const ai_polypath&) = delete;

  void clear();
  // Replaces the mesh with cells on the points: bad triangles skipped, wrongly wound ones
  // turned with one warning naming the file; then the cells are linked.
  void build(std::vector<vector3d> pts, const std::vector<triangle>& tris, const stringx& file_name);
  // Registers every cell with the running world's terrain.
  void optimize();

  // The cell for the point; region and entity may be null.
  ai_polypath_cell* closest_cell(const vector3d& p, region_node* region, entity* e) const;
  vector3d snap_to_cell(ai_polypath_cell* cell, const vector3d& p) const;
  // Whether the line from a to b stays on the mesh until it reaches b's cell.
  bool los_test(ai_polypath_cell* a_cell, const vector3d& a, ai_polypath_cell* b_cell, const vector3d& b) const;
  // False, the path unchanged, when no route joins the cells.
  bool find_path(ai_path& path, ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                 const vector3d& to, float margin);
  void activate_cells_by_sphere(vector3d center, float radius, bool on);

  const std::vector<ai_polypath_cell*>& get_cells() const { return cells; }
  const std::vector<vector3d>& get_points() const { return points; }
  // Shared edges, each counted once.
  int count_links() const;

  std::vector<ai_polypath_cell*> cells;
  std::vector<vector3d> points;
  int search_count = 0;
  ai_polypath_heap open_list;

private:
  // What cells points into.
  std::vector<ai_polypath_cell> cell_store;

  void link_cells();
  ai_polypath_cell* search_cells(const std::vector<ai_polypath_cell*>& candidates, const vector3d& p, float tolerance,
                                 float above_factor) const;
};

// Reads a ".path" file into the mesh, clearing it first.
void serial_in(chunk_file& file, ai_polypath* mesh);
// Reads a ".path" file's whole text into the mesh in one pass, as serial_in reads it, when
// the text holds nothing but words and plain numbers between white space (no comment, quote,
// exponent or control byte) and every record is whole; false, building nothing, otherwise.
bool read_plain_polypath(const std::string& text, ai_polypath* mesh, const stringx& file_name);
