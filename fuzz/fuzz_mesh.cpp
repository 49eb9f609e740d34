// Feeds arbitrary bytes to the graphics library's mesh reader as a ".gcmesh" file of a
// temporary disc: whatever loads is queued, drawn, released, and the file loaded and
// released again, so that a second load after a release is exercised too.
#include "console/os.h"
#include "fuzz/fuzz_disc.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_system.h"

#include <cstdint>
#include <string>

namespace
{
void set_up()
{
  fuzz_disc::set_up("");
  console::os::set_deterministic_time(true);
  vrxSetSystemCallbacks({});
  vrxVIInitVideo();
  vrxInit();
  vrxSetMeshPath("");
  vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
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
