#pragma once

// The display aspect ratio used by later projections.
void vrxSetAspectRatio(float ratio);
float vrxGetAspectRatio();
// Reconfigures video for the current mode.
void vrxResetDisplay();
