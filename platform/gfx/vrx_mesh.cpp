#include "platform/gfx/vrx_mesh.h"

#include <map>
#include <memory>
#include <string>

namespace
{
std::map<std::string, std::unique_ptr<vrxMesh>>& meshes()
{
  static std::map<std::string, std::unique_ptr<vrxMesh>> table;
  return table;
}
}


vrxMesh* vrxLoadMesh(const char* name)
{
  std::unique_ptr<vrxMesh>& slot = meshes()[name];
  if (!slot)
  {
    slot = std::make_unique<vrxMesh>();
    slot->name = name;
    slot->path = vrxGetMeshPath();
  }
  return slot.get();
}

void vrxReleaseAllMeshes() { meshes().clear(); }
