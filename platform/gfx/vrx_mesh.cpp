#include "platform/gfx/vrx_mesh.h"

#include <memory>

namespace
{
stringx& mesh_path()
{
  static stringx path;
  return path;
}

stringx& texture_path()
{
  static stringx path;
  return path;
}

std::vector<std::unique_ptr<vrxMesh>>& loaded_meshes()
{
  static std::vector<std::unique_ptr<vrxMesh>> meshes;
  return meshes;
}
} // namespace

void vrxSetMeshPath(const char* path) { mesh_path() = path; }
void vrxSetTexturePath(const char* path) { texture_path() = path; }
const stringx& vrxGetMeshPath() { return mesh_path(); }
const stringx& vrxGetTexturePath() { return texture_path(); }

vrxMesh* vrxLoadMesh(const char* name)
{
  for (const auto& m : loaded_meshes())
    if (m->name == name)
      return m.get();
  loaded_meshes().push_back(std::make_unique<vrxMesh>());
  loaded_meshes().back()->name = name;
  return loaded_meshes().back().get();
}

void vrxReleaseAllMeshes() { loaded_meshes().clear(); }
