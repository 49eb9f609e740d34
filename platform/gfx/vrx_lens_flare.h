#pragma once

// The lens-flare occlusion test: a square queued at a light's place is drawn last in its
// scene in two passes that leave the frame's alpha full where the scene hides it and empty
// where it does not; the alpha around the point is copied while the scene is sent and
// summed at the next send into a fade from 0 (hidden) to 1 (in full view).

#include "platform/gfx/vrx_quad.h"

extern vrxQuad vrxLensFlareQuad;
extern int vrxLFScreenPos[2];
extern int vrxLensFlareTexCreated;
extern float vrxLensFlareFade;
extern const float TestLFZDist;

// Queues the test at a world point; its fourth value is set to 1.
void vrxLensFlareTest(float point[4]);
// Copies the alpha around the test point (when the test was drawn).
void vrxGetLensFlareOcclusionTexture();
// At the start of a send: the pixels that the copy of a queued test reads are filled
// even in a frame that nobody sees.
void keep_lens_flare_test_pixels();
// The fade of the last copy; 0 when none was made since the last call.
void vrxComputeLensFlareFade();
float vrxGetLensFlareFade();
