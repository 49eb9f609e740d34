#pragma once

#include "core/vector.h"
#include "tools/world_writer.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class ai_polypath;

// Writers of navigation meshes (".path"): points and triangles over them, as text or binary
// chunk items, with grids, L shapes and floors of collision triangles to start them from.

struct polypath_source
{
  std::vector<vector3d> points;
  std::vector<std::array<int, 3>> triangles;
  // Writes the "num_pts" and "num_tris" records ahead of the points and the triangles.
  bool with_counts = true;

  // Appends the records and the closing "chunkend".
  void write(chunk_items& out) const;
  std::string as_text() const;
  std::string as_binary() const;
};

// columns x rows squares of the given size in the xz plane from the corner, each two
// triangles wound to face up over shared grid points; squares the filter refuses are left out.
polypath_source grid_polypath(int columns, int rows, const vector3d& corner, float size,
                              const std::function<bool(int column, int row)>& keep = nullptr);
// An L of n x n squares with the quarter of columns and rows at or above n / 2 left out.
polypath_source l_polypath(int n, const vector3d& corner, float size);
// The floor of a terrain given as collision triangles: those that face up, their corners
// made one point where the coordinates are equal, each wound to face up.
polypath_source floor_polypath(const std::vector<colmesh_triangle>& triangles);

// The mesh as reading the written file would make it, for tests and benchmarks without a disc.
void build_polypath(const polypath_source& source, ai_polypath& mesh, const std::string& name = "mesh.path");
