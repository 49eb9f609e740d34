/*
 * Fades a lens flare by how much of its light source is hidden. vrxLensFlareTest queues two test
 * quads at the source's screen position; during the send the alpha of a 32 x 32 box there is
 * copied into vrxLensFlareTex, and vrxComputeLensFlareFade later averages that copy. The steps
 * share vrxLFScreenPos, so the position must not change between the test and the fade.
 */
#include "platform/gfx/vrx_lens_flare.h"

#include "console/gx.h"
#include "platform/gfx/vrx_blend.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>

namespace gx = console::gx;

vrxQuad vrxLensFlareQuad;
int vrxLFScreenPos[2] = {0, 0};
int vrxLensFlareTexCreated = 0;
float vrxLensFlareFade = 0.0f;
const float TestLFZDist = 0.9f;

namespace {

constexpr int box = 32;
constexpr int margin = 16;
// A test was queued since the last send.
bool test_queued = false;

bool off_screen(int x, int y)
{
  return x < -margin || x > vrxGetScreenWidth() + margin || y < -margin || y > vrxGetScreenHeight() + margin;
}

// The corner of the box that the occlusion copy reads, on screen.
int box_left() { return std::max(vrxLFScreenPos[0] - margin, 0); }
// Near the left or top edge the box slides inward instead of shrinking: a source at 5 gives a box
// from 0 to 31.
int box_top() { return std::max(vrxLFScreenPos[1] - margin, 0); }

// Whether the whole box is cleared before the next send draws (by this send's flip, or on a
// motion blur frame by the next send's capture), so that nothing drawn into it after the
// occlusion copy is ever read.
bool box_cleared_after_send()
{
  return vrxListSendFlip && box_left() + box <= vrxGetScreenWidth() &&
         box_top() + box <= vrxGetScreenHeight();
}

}

// Waits for the sender first, because a running send reads the screen position set here.
void vrxLensFlareTest(float p[4])
{
  vrxWaitForSender();
  const float (*w2v)[4] = vrxScene->world_to_view;
  // Depth of the point in view space. At or behind the eye nothing is queued and the old position
  // stays.
  const float d = p[0] * w2v[0][2] + p[1] * w2v[1][2] + p[2] * w2v[2][2] + p[3] * w2v[3][2];
  if (d <= 0.0f)
    return;
  float screen[3];
  vrxProjectPoint(screen, p);
  const float limit = 1e9f;
  // Converting a float beyond the range of int is undefined, and a point close to the eye plane
  // can project that far out.
  const int ix = static_cast<int>(std::clamp(screen[0], -limit, limit));
  const int iy = static_cast<int>(std::clamp(screen[1], -limit, limit));
  vrxLFScreenPos[0] = ix;
  vrxLFScreenPos[1] = iy;
  test_queued = true;
  vrxQuad& q = vrxLensFlareQuad;
  vrxInitQuad(&q);
  vrxSetQuadRect(&q, static_cast<float>(ix - 33), static_cast<float>(iy - 33), static_cast<float>(ix + 33),
                 static_cast<float>(iy + 33));
  vrxSetQuadUV(&q, 0, 0, 1, 1);
  vrxSetQuadColor(&q, 0xFF00FFFF);
  vrxSetQuadTex(&q, &vrxWhiteTex);
  // Ten percent nearer than the source, so that geometry right at the source doesn't cover the
  // test.
  vrxSetQuadZ(&q, d * TestLFZDist);
  vrxSetQuadBlend(&q, 65536, 0);
  vrxListAddQuad(&q);
  vrxSetQuadBlend(&q, 256, 0);
  vrxListAddQuad(&q);
}

void vrxGetLensFlareOcclusionTexture()
{
  vrxDoLensFlareTest = 0;
  const int ix = vrxLFScreenPos[0], iy = vrxLFScreenPos[1];
  if (off_screen(ix, iy))
    return;
  gx::set_depth_mode(false, gx::compare::always, false);
  gx::set_texture_copy_source(box_left(), box_top(), box, box);
  gx::set_texture_copy_destination(box, box, gx::copy_a8);
  gx::copy_texture(vrxLensFlareTex.Pixels, false);
  vrxLensFlareTexCreated = 1;
  if (box_cleared_after_send())
    gx::release_kept_pixels();
}

// Must name the same box that the occlusion copy reads. The flag is dropped even for an off-screen
// source, so a test counts for one send only.
void keep_lens_flare_test_pixels()
{
  if (test_queued && !off_screen(vrxLFScreenPos[0], vrxLFScreenPos[1]))
    gx::keep_pixels(box_left(), box_top(), box, box, gx::kept_parts::alpha);
  test_queued = false;
}

void vrxComputeLensFlareFade()
{
  if (!vrxLensFlareTexCreated) {
    vrxLensFlareFade = 0.0f;
    return;
  }
  // Each copy is used once; without a new one the next call gives 0.
  vrxLensFlareTexCreated = 0;
  const int ix = vrxLFScreenPos[0], iy = vrxLFScreenPos[1];
  const int w = vrxGetScreenWidth(), h = vrxGetScreenHeight();
  if (off_screen(ix, iy)) {
    vrxLensFlareFade = 0.0f;
    return;
  }
  // Dims the flare as its source crosses an edge: on a 640-wide screen x = 16 gives 1, x = 0 gives
  // 0.5 and x = -16 gives 0. Near a corner both factors multiply.
  float fade = 1.0f;
  if (ix < margin)
    fade *= static_cast<float>(margin + ix) / box;
  if (ix > w - margin)
    fade *= static_cast<float>(w + margin - ix) / box;
  if (iy < margin)
    fade *= static_cast<float>(margin + iy) / box;
  if (iy > h - margin)
    fade *= static_cast<float>(h + margin - iy) / box;
  unsigned sum = 0;
  for (int i = 0; i < box * box; ++i)
    sum += vrxLensFlareTex.Pixels[i];
  // 261120 is 32 * 32 * 255, the sum when every texel is full. Full alpha therefore means no
  // flare, and 512 full texels out of 1024 halve it.
  vrxLensFlareFade = fade * (1.0f - static_cast<float>(sum) / 261120.0f);
}

float vrxGetLensFlareFade()
{
  return vrxLensFlareFade;
}
