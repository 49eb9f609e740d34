#include "platform/gfx/vrx_display.h"

namespace {

float aspect_ratio = 4.0f / 3.0f;

}  // namespace

void vrxSetAspectRatio(float ratio) { aspect_ratio = ratio; }
float vrxGetAspectRatio() { return aspect_ratio; }
// The frame buffers keep one size on this machine; nothing is reallocated.
void vrxResetDisplay() {}
