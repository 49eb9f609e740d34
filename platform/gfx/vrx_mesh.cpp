#include "platform/gfx/vrx_mesh.h"

#include <map>
#include <memory>
#include <string>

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

std::map<std::string, std::unique_ptr<vrxMesh>>& meshes()
{
  static std::map<std::string, std::unique_ptr<vrxMesh>> table;
  return table;
}
}

void vrxSetMeshPath(const char* path) { mesh_path() = path; }
void vrxSetTexturePath(const char* path) { texture_path() = path; }
const stringx& vrxGetMeshPath() { return mesh_path(); }
const stringx& vrxGetTexturePath() { return texture_path(); }

vrxMesh* vrxLoadMesh(const char* name)
{
  std::unique_ptr<vrxMesh>& slot = meshes()[name];
  if (!slot)
  {
    slot = std::make_unique<vrxMesh>();
    slot->name = name;
    slot->path = mesh_path();
  }
  return slot.get();
}

void vrxReleaseAllMeshes() { meshes().clear(); }
