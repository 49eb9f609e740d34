#pragma once

#include "core/stringx.h"

#include <cstdint>
#include <vector>

// A mesh of the graphics library, by base name; so far only what entities read of it.
struct vrxMesh
{
  static constexpr uint32_t SECTION_BACKFACE_CULL = 0x800;

  stringx name;
  float radius = 0.0f;
  // One flag word per material section.
  std::vector<uint32_t> section_flags;
};

// Directories searched by the next mesh and texture loads.
void vrxSetMeshPath(const char* path);
void vrxSetTexturePath(const char* path);
const stringx& vrxGetMeshPath();
const stringx& vrxGetTexturePath();
// The mesh of that name, the already loaded one when there is one.
vrxMesh* vrxLoadMesh(const char* name);
void vrxReleaseAllMeshes();
