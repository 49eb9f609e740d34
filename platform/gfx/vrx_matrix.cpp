/*
 * Fills the camera and projection of vrxScene, the scene list building adds to, and supplies the
 * 4x4 arithmetic behind them. The setters wait for the sender before they write, so a scene does
 * not change under a list being sent. A world point goes through world_to_view, has its z negated
 * and then goes through view_to_screen, as vrxProjectPoint does step by step. The perspective and
 * view setters both rebuild world_to_screen from the two matrices, so they may be called in either
 * order; the orthographic setter leaves it, the fov and the culling planes as they were.
 */
#include "platform/gfx/vrx_matrix.h"

#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_texture.h"

#include <cmath>
#include <cstring>
#include <utility>

float vrxAspectRatio = 1.3333334f;

namespace {

constexpr double pi = 3.14159265358979323846;

void copy(float dst[4][4], const float src[4][4])
{
  std::memcpy(dst, src, sizeof(float[4][4]));
}

}

void vrxIdentityMatrix(float m[4][4])
{
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      m[i][j] = i == j ? 1.0f : 0.0f;
}

void vrxMulMatrix(float dst[4][4], const float a[4][4], const float b[4][4])
{
  // The product is gathered in r because dst may be one of the factors, whose entries later sums
  // still read.
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k)
        sum += a[i][k] * b[k][j];
      r[i][j] = sum;
    }
  copy(dst, r);
}

// The row steps that turn left into the identity are repeated on right, which ends as the inverse.
// Both are local copies, so dst may be m itself.
void vrxInverseMatrix(float dst[4][4], const float m[4][4])
{
  float left[4][4], right[4][4];
  copy(left, m);
  vrxIdentityMatrix(right);
  for (int i = 0; i < 4; ++i) {
    // The largest value on or below the diagonal becomes the pivot, which avoids a needless zero
    // and keeps rounding errors small.
    int pivot = i;
    for (int r = i + 1; r < 4; ++r)
      if (std::fabs(left[r][i]) > std::fabs(left[pivot][i]))
        pivot = r;
    // The test is for exact zero: a nearly singular matrix passes and yields very large values.
    if (std::fabs(left[pivot][i]) == 0.0f)
      return;
    if (pivot != i)
      for (int c = 0; c < 4; ++c) {
        std::swap(left[i][c], left[pivot][c]);
        std::swap(right[i][c], right[pivot][c]);
      }
    const float p = left[i][i];
    if (p != 1.0f) {
      const float inv = 1.0f / p;
      for (int c = 0; c < 4; ++c) {
        left[i][c] *= inv;
        right[i][c] *= inv;
      }
    }
    for (int r = 0; r < 4; ++r) {
      // f must be read before the row changes, since the pass with c equal to i overwrites
      // left[r][i].
      const float f = left[r][i];
      if (r == i || f == 0.0f)
        continue;
      for (int c = 0; c < 4; ++c) {
        left[r][c] -= f * left[i][c];
        right[r][c] -= f * right[i][c];
      }
    }
  }
  copy(dst, right);
}

void vrxPerspectiveProjection(float m[4][4], float fovy, float aspect, float near, float far)
{
  // Degrees times pi / 360 is half the angle in radians. Depth after the divide runs from -1 at
  // the near plane to 0 at the far one: with near 1 and far 101, z = -1 gives 0.01 - 1.01 = -1
  // over w = 1, and z = -101 gives 1.01 - 1.01 = 0.
  const double t = std::tan(static_cast<double>(fovy) * pi / 360.0);
  std::memset(m, 0, sizeof(float[4][4]));
  m[0][0] = static_cast<float>(1.0 / (t * aspect));
  m[1][1] = static_cast<float>(1.0 / t);
  m[2][2] = -near / (far - near);
  m[2][3] = -(far * near) / (far - near);
  m[3][2] = -1.0f;
}

void vrxOrthoProjection(float m[4][4], float top, float bottom, float left, float right, float near, float far)
{
  std::memset(m, 0, sizeof(float[4][4]));
  m[0][0] = 2.0f / (right - left);
  m[0][3] = -(right + left) / (right - left);
  m[1][1] = 2.0f / (top - bottom);
  m[1][3] = -(top + bottom) / (top - bottom);
  // Gives the same depth range as the perspective matrix, -1 at z = -near and 0 at z = -far, but w
  // stays 1.
  m[2][2] = -1.0f / (far - near);
  m[2][3] = -far / (far - near);
  m[3][3] = 1.0f;
}

void vrxSetPerspectiveMatrix(float fov, float cx, float cy, float near, float far, float zmin, float zmax)
{
  vrxWaitForSender();
  vrxSceneInfo* s = vrxScene;
  // The horizontal angle becomes a vertical one through its tangent, not by dividing degrees: 90
  // at a ratio of 4:3 gives tan 45 / 1.3333 = 0.75, so about 73.7 degrees.
  const double vertical = 2.0 * std::atan(std::tan(static_cast<double>(fov) * pi / 360.0) / vrxAspectRatio);
  vrxPerspectiveProjection(s->view_to_screen, static_cast<float>(vertical * 180.0 / pi), vrxAspectRatio, near, far);
  s->fov = fov;
  s->center_x = cx;
  s->center_y = cy;
  s->near_plane = near;
  s->far_plane = far;
  s->depth_min = zmin;
  s->depth_max = zmax;
  s->projection_kind = 0;
  s->depth_scale = s->view_to_screen[2][2];
  s->depth_offset = s->view_to_screen[2][3];
  const auto theta = static_cast<float>(static_cast<double>(fov) * pi / 180.0);
  const float c = std::cos(theta), sn = std::sin(theta);
  // View space, looking down +z. The fourth value is the distance along the normal, to be
  // subtracted: the first two planes stand for z - near and far - z.
  const float planes[6][4] = {{0, 0, 1, near}, {0, 0, -1, -far}, {c, 0, sn, 0},
                              {-c, 0, sn, 0},  {0, c, sn, 0},    {0, -c, sn, 0}};
  std::memcpy(s->planes, planes, sizeof planes);
  vrxMulMatrix(s->world_to_screen, s->world_to_view, s->view_to_screen);
}

void vrxSetOrthoMatrix(float cx, float cy, float near, float far, float zmin, float zmax)
{
  vrxWaitForSender();
  vrxSceneInfo* s = vrxScene;
  s->center_x = cx;
  s->center_y = cy;
  s->near_plane = near;
  s->far_plane = far;
  s->projection_kind = 1;
  s->depth_min = zmin;
  s->depth_max = zmax;
  const int fbw = vrxGetScreenWidth(), xfbh = vrxGetExternalHeight();
  // The window is as large as the render target, or the screen without one, and centred on the
  // screen before cx and cy shift it. A 256-wide target on a 640-wide screen with cx 0 spans 320 -
  // 128 = 192 to 448. The target is read here, so it must already be set on the scene for its size
  // to count.
  const int w = s->render_target ? static_cast<int>(s->render_target->Width) : fbw;
  const int h = s->render_target ? static_cast<int>(s->render_target->Height) : xfbh;
  const float l = cx + static_cast<float>(fbw / 2 - w / 2), t = cy + static_cast<float>(xfbh / 2 - h / 2);
  const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
  float (*p)[4] = s->view_to_screen;
  std::memset(p, 0, sizeof(float[4][4]));
  p[0][0] = 2.0f / (r - l);
  p[0][3] = -(r + l) / (r - l);
  p[1][1] = 2.0f / (b - t);
  p[1][3] = -(b + t) / (b - t);
  p[2][2] = -1.0f / (far - near);
  p[2][3] = -far / (far - near);
  p[3][3] = 1.0f;
  s->depth_scale = p[2][2];
  s->depth_offset = p[2][3];
}

void vrxSetWorldToViewMatrix(const float m[4][4])
{
  vrxWaitForSender();
  vrxSceneInfo* s = vrxScene;
  copy(s->world_to_view, m);
  vrxMulMatrix(s->world_to_screen, m, s->view_to_screen);
  // With a singular m the inverse is not written, and view_to_world keeps its former value.
  vrxInverseMatrix(s->view_to_world, m);
}

void vrxGetMatrix(float out[4][4], unsigned which)
{
  const vrxSceneInfo* s = vrxScene;
  switch (which) {
  case 0: copy(out, s->view_to_world); break;
  case 1: copy(out, s->view_to_screen); break;
  case 2: copy(out, s->world_to_view); break;
  case 3: copy(out, s->world_to_screen); break;
  default: break;
  }
}

void vrxGetProjectionParams(float* fov, float* cx, float* cy, float* near, float* far)
{
  const vrxSceneInfo* s = vrxScene;
  if (fov)
    *fov = s->fov;
  if (cx)
    *cx = s->center_x;
  if (cy)
    *cy = s->center_y;
  if (near)
    *near = s->near_plane;
  if (far)
    *far = s->far_plane;
}

// Scenes keep the matrix they have; vrxSetPerspectiveMatrix reads the new ratio on its next call.
void vrxSetAspectRatio(float ratio) { vrxAspectRatio = ratio; }
float vrxGetAspectRatio() { return vrxAspectRatio; }

void vrxProjectPoint(float out[3], float in[4])
{
  const vrxSceneInfo* s = vrxScene;
  // Writes into the caller's array, whatever it held there.
  in[3] = 1.0f;
  float v[4];
  for (int j = 0; j < 4; ++j)
    v[j] = in[0] * s->world_to_view[0][j] + in[1] * s->world_to_view[1][j] + in[2] * s->world_to_view[2][j] +
           in[3] * s->world_to_view[3][j];
  // View space looks down +z and the projection expects -z, so the sign turns between the two
  // matrices.
  const float camera[4] = {v[0], v[1], -v[2], v[3]};
  float c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = s->view_to_screen[i][0] * camera[0] + s->view_to_screen[i][1] * camera[1] +
           s->view_to_screen[i][2] * camera[2] + s->view_to_screen[i][3] * camera[3];
  // Avoids a division by zero for a point level with the camera. A point behind it has a negative
  // w in perspective and is still projected, so callers must tell it apart.
  if (c[3] == 0.0f)
    c[3] = 1.0f;
  const auto hw = static_cast<float>(vrxGetScreenWidth() / 2), hh = static_cast<float>(vrxGetScreenHeight() / 2);
  // Maps -1..1 to pixels with y turned over: on a 640 by 480 screen, 0.5 in both gives x = 1.5 *
  // 320 = 480 and y = 0.5 * 240 = 120.
  out[0] = (c[0] / c[3] + 1.0f) * hw;
  out[1] = (1.0f - c[1] / c[3]) * hh;
  out[2] = c[2] / c[3];
}
