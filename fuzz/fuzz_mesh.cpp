// Feeds arbitrary bytes to the graphics library's mesh reader as a ".gcmesh" file of a
// temporary disc: whatever loads is queued, drawn, released, and the file loaded and
// released again, so that a second load after a release is exercised too.
#include "fuzz/fuzz_graphics.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"

#include <cstdint>
#include <string>

namespace
{
void set_up()
{
  fuzz_graphics::start("");
  vrxSetMeshPath("");
}

void draw(vrxMesh* mesh)
{
  if (!mesh)
    return;
  const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}};
  vrxListInit();
  vrxListAddMesh(mesh, at, nullptr);
  vrxListSend(false);
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  fuzz_disc::write_file("mesh.gcmesh", std::string(reinterpret_cast<const char*>(data), size));
  for (int round = 0; round < 2; ++round) {
    vrxMesh* mesh = vrxLoadMesh("mesh");
    draw(mesh);
    if (mesh)
      vrxReleaseMesh(mesh);
    vrxReleaseAllMeshes();
  }
  return 0;
}
