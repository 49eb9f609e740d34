#include "support/mesh_image.h"

#include <cstring>
#include <string>

mesh_image::mesh_image(const std::vector<colmesh_triangle>& triangles)
{
  const std::string bytes = write_collision_mesh(triangles);
  storage.resize((bytes.size() + 3) / 4);
  std::memcpy(storage.data(), bytes.data(), bytes.size());
  mesh = std::make_unique<cg_mesh>(reinterpret_cast<unsigned char*>(storage.data()), static_cast<int>(bytes.size()),
                                   stringx("test.colb"));
}
