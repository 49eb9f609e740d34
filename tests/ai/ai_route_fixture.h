#pragma once

#include "ai/ai_polypath.h"
#include "ai_fixture.h"
#include "tools/world_writer.h"

#include <functional>
#include <memory>

// A navigation mesh of n x n squares of the given size from the corner, each square two
// triangle cells at height y; squares the filter refuses are left out (holes).
inline std::unique_ptr<ai_polypath> grid_mesh(int n, float size, const vector3d& corner,
                                              const std::function<bool(int, int)>& keep = nullptr)
{
  auto mesh = std::make_unique<ai_polypath>();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!keep || keep(i, j))
      {
        const vector3d a = corner + vector3d{i * size, 0.0f, j * size};
        const vector3d b = a + vector3d{size, 0.0f, 0.0f};
        const vector3d c = a + vector3d{size, 0.0f, size};
        const vector3d d = a + vector3d{0.0f, 0.0f, size};
        mesh->add_triangle(a, b, c);
        mesh->add_triangle(a, c, d);
      }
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
