#pragma once

#include <cstdint>

// The display aspect ratio used by later projections.
void vrxSetAspectRatio(float ratio);
float vrxGetAspectRatio();
// Reconfigures video for the current mode.
void vrxResetDisplay();
// Resets of the display since start-up.
unsigned int vrxGetDisplayResetCount();
// The TV mode: 1 NTSC, 2 PAL, 3 MPAL, 4 EURGB60; 2 and 3 run at 50 Hz.
std::uint32_t vrxGetTVMode();
