#pragma once

#include "world/ai_polypath.h"
#include "ai_fixture.h"
#include "tools/polypath_writer.h"
#include "tools/world_writer.h"

#include <functional>
#include <memory>

// A navigation mesh of n x n squares of the given size from the corner, each square two
// triangle cells at height y; squares the filter refuses are left out (holes).
inline std::unique_ptr<ai_polypath> grid_mesh(int n, float size, const vector3d& corner,
                                              const std::function<bool(int, int)>& keep = nullptr)
{
  auto mesh = std::make_unique<ai_polypath>();
  build_polypath(grid_polypath(n, n, corner, size, keep), *mesh);
  return mesh;
}

// A floor level whose world holds a navigation mesh.
class ai_mesh_floor : public ai_floor
{
protected:
  // The mesh goes to the world, which owns it; the mesh is returned for the test to look at.
  ai_polypath* use_mesh(std::unique_ptr<ai_polypath> mesh)
  {
    ai_polypath* m = mesh.get();
    world->set_polypath(std::move(mesh));
    return m;
  }
};
