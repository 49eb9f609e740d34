#pragma once

#include "core/stringx.h"
#include "platform/gfx/vrx_system.h"
#include "core/vector.h"

#include <cstdint>
#include <vector>

// The graphics library's mesh table as far as entities and the terrain need it: meshes
// are named by base name and loaded once; the directories given apply to later loads.
struct vrxMesh
{
  static constexpr uint32_t SECTION_BACKFACE_CULL = 0x800;

  stringx name;
  stringx path;
  // Bounding sphere in the mesh's own frame.
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // One flag word per material section.
  std::vector<uint32_t> section_flags;
};

// The mesh of that name, loaded on the first request and shared afterwards.
vrxMesh* vrxLoadMesh(const char* name);
// Forgets every mesh (level unload).
void vrxReleaseAllMeshes();
