#pragma once

#include "core/stringx.h"
#include "core/vector.h"

// The graphics library's mesh table as far as the terrain needs it: meshes are named
// by base name and loaded once; the directories given apply to later loads.
struct vrxMesh
{
  stringx name;
  stringx path;
  // Bounding sphere in the mesh's own frame.
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

void vrxSetMeshPath(const char* path);
void vrxSetTexturePath(const char* path);
// The mesh of that name, loaded on the first request and shared afterwards.
vrxMesh* vrxLoadMesh(const char* name);
// Forgets every mesh (level unload).
void vrxReleaseMeshes();
