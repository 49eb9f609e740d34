#include "platform/gfx/vrx_display.h"

#include "console/vi.h"

namespace {

float aspect_ratio = 4.0f / 3.0f;
unsigned int resets = 0;

}  // namespace

void vrxSetAspectRatio(float ratio) { aspect_ratio = ratio; }
float vrxGetAspectRatio() { return aspect_ratio; }
// The frame buffers keep one size on this machine; nothing is reallocated.
void vrxResetDisplay() { ++resets; }
unsigned int vrxGetDisplayResetCount() { return resets; }

std::uint32_t vrxGetTVMode()
{
  switch (console::vi::get_tv_format()) {
    case console::vi::tv_pal:
      return 2;
    case console::vi::tv_mpal:
      return 3;
    case console::vi::tv_eurgb60:
      return 4;
    default:
      return 1;
  }
}
