// Feeds arbitrary bytes to the light, neolight and lens-flare readers as a text file of a
// temporary disc; the first byte picks the reader.
#include "fuzz/fuzz_disc.h"
#include "console/vi.h"
#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "world/lensflare.h"
#include "entity/light_source.h"
#include "world/neolight.h"

#include <cstdint>
#include <string>

namespace
{
// Textures the readers load need the graphics library's banks.
bool start_graphics()
{
  fuzz_disc::set_up("[.LIT]\n\\\n");
  vrxSetSystemCallbacks({});
  vrxVIInitVideo();
  vrxInit();
  return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = start_graphics();
  (void)ready;
  if (size == 0)
    return 0;
  fuzz_disc::write_file("one.lit", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  chunk_file file;
  file.open(stringx("one.lit"), 0x101);
  switch (data[0] % 3)
  {
  case 0:
  {
    light_properties p;
    serial_in(file, &p);
    break;
  }
  case 1:
  {
    neolight l(file, ANONYMOUS, NEOLIGHT, 0);
    break;
  }
  default:
  {
    lensflare l(file, ANONYMOUS, LENSFLARE, 0);
    break;
  }
  }
  vrxReleaseAllTextures();
  return 0;
}
