#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <cstddef>
#include <vector>

class entity;

// A 2D line over the ground plane (x, z), from a start to an end.
class ai_polypath_line
{
public:
  ai_polypath_line(float sx, float sz, float ex, float ez) : start{sx, sz}, end{ex, ez} {}
  void set_end(float x, float z) { end = {x, z}; }

  vector2d start;
  vector2d end;
};

// A triangle cell of the navigation mesh. Its corners run counter-clockwise in the (x, z)
// plane, so that each edge's normal (d.z, 0, -d.x), d the edge's direction, points out of the
// cell; edge i runs from corner i to corner i + 1 and next[i] is the cell across it (null at
// the mesh border). The sphere round it is what script switches test.
class ai_polypath_cell
{
public:
  ai_polypath_cell() = default;
  // A cell of its sphere only.
  ai_polypath_cell(const vector3d& centre_in, float radius_in, bool active_in)
      : centre(centre_in), radius(radius_in), active(active_in)
  {
  }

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

  // 2 when the line leaves the cell through an edge (the cell across written, null at the
  // border, the edge in side, the crossing in hit), 1 when it ends inside, 0 when it does not
  // pass through the cell.
  int classify_path_to_cell(const ai_polypath_line& line, ai_polypath_cell** next, eCellSide& side,
                            vector2d* hit) const;
  // Whether the segment crosses the cell's plane inside the cell; the crossing in hit.
  bool intersect_segment(const vector3d& a, const vector3d& b, vector3d* hit) const;
  // Whether the point lies above or below the cell, inside its edges.
  bool is_point_in_cell_collumn(const vector3d& p) const;
  // The cell's height below or above the point (the plane's y there).
  float height_at(float x, float z) const;
  // The unit normal of edge i in (x, z), pointing out of the cell; computed on first use.
  const vector3d& edge_normal(int i) const;
  const vector3d& corner(int i) const { return corners[i]; }

  vector3d centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  bool active = true;
  vector3d corners[3]{};
  ai_polypath_cell* next[3]{};

private:
  mutable vector3d normals[3]{};
  mutable bool normals_known[3]{};
};

// A path over the navigation mesh: the waypoints to steer through, the last the target.
class ai_path
{
public:
  void clear();
  // The waypoint to steer to, moving on once pos comes within reach of the current one (or
  // passes it); false when no waypoint is left.
  bool get_way_point(const vector3d& pos, const vector3d& last_pos, vector3d& out);
  // Makes that waypoint the current one and marks the path restarted from there.
  void set_start_point(std::size_t waypoint);
  // The way still to go from the start over the waypoints from the current one (squared for
  // the forms ending in 2); the abs forms measure the whole path from its start.
  float length() const;
  float length2() const;
  float abs_length() const;
  float abs_length2() const;

  vector3d start{0.0f, 0.0f, 0.0f};
  std::vector<vector3d> waypoints;
  std::size_t current = 0;
  bool restarted = false;
};

// The level's navigation mesh: triangle cells joined where they share an edge.
class ai_polypath
{
public:
  // A cell of its sphere only, as script switches see it.
  void add_cell(const ai_polypath_cell& cell);
  // A triangle cell; its corners are put in counter-clockwise order. Joins the cells again.
  void add_triangle(const vector3d& a, const vector3d& b, const vector3d& c);
  const std::vector<ai_polypath_cell>& get_cells() const { return cells; }
  std::vector<ai_polypath_cell>& get_cells() { return cells; }

  // Switches on or off every cell that the sphere reaches.
  void activate_cells_by_sphere(const vector3d& centre, float radius, bool on);
  // The active cell under or over the point nearest in height, else the one nearest the point;
  // null when the mesh has no active cell.
  ai_polypath_cell* closest_cell(const vector3d& p, region_node* region, entity* e) const;
  // Whether the straight line from one point to the other stays on the mesh, cell to cell,
  // until it ends in the target cell.
  bool los_test(ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                const vector3d& to) const;
  // A path from cell to cell by the fewest cells, through the crossed edges at least the
  // clearance from their ends; false when the cells are not joined.
  bool find_path(ai_path& out, ai_polypath_cell* from_cell, const vector3d& from, ai_polypath_cell* to_cell,
                 const vector3d& to, float clearance) const;

private:
  void join_cells();
  std::size_t index_of(const ai_polypath_cell* c) const { return static_cast<std::size_t>(c - cells.data()); }

  std::vector<ai_polypath_cell> cells;
};
