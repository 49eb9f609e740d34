#pragma once

#include "tools/world_writer.h"
#include "world/cg_mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

// A collision mesh read in place from an image our writer made. The image lives with
// this record: a mesh handed to an entity must not outlive it.
struct mesh_image
{
  explicit mesh_image(const std::vector<colmesh_triangle>& triangles);

  std::vector<std::uint32_t> storage;
  std::unique_ptr<cg_mesh> mesh;
};
