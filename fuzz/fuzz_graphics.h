// The graphics library of the targets that load or draw pictures: started over their
// temporary disc, on a deterministic clock, with a perspective for the lists they send.
#pragma once

#include "console/os.h"
#include "fuzz/fuzz_disc.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"

#include <string>

namespace fuzz_graphics
{
inline void start(const std::string& search_paths)
{
  fuzz_disc::set_up(search_paths);
  console::os::set_deterministic_time(true);
  vrxSetSystemCallbacks({});
  vrxVIInitVideo();
  vrxInit();
  vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
}
} // namespace fuzz_graphics
