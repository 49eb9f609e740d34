#pragma once

#include "core/vector.h"
#include "tools/world_writer.h"
#include "geometry/cg_mesh.h"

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

struct po;

// The segment a→b against `mesh` standing in `frame`, the plain way: carried into the frame,
// tested there (accurate: both sides of every face), the hit and normal carried back.
bool hit_mesh_in_frame(const po& frame, const vector3d& a, const vector3d& b, const cg_mesh* mesh, bool accurate,
                       vector3d& hit, vector3d& normal);

// Frame q of a run turned in turn about y (up to 3 radians either way), x and z (up to half a
// radian) by random angles from the engine's generator.
po turned_frame(int q);
