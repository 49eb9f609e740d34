#pragma once

#include "core/vector.h"

#include <vector>

// A cell of the navigation mesh as far as it is built: the sphere it covers and whether
// characters may use it.
class ai_polypath_cell
{
public:
  vector3d centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  bool active = true;
};

// The level's navigation mesh. Scenes' meshes are not read yet; a mesh holds the cells it
// is given.
class ai_polypath
{
public:
  void add_cell(const ai_polypath_cell& cell) { cells.push_back(cell); }
  const std::vector<ai_polypath_cell>& get_cells() const { return cells; }

  // Switches on or off every cell that the sphere reaches.
  void activate_cells_by_sphere(const vector3d& centre, float radius, bool on);

private:
  std::vector<ai_polypath_cell> cells;
};
