/*
 * Fills in a vrxQuad through its setters, queues it with vrxListAddQuad, renders it with the
 * fixture's draw() and reads the result back with pixel(). The first test renders nothing: it
 * follows the fields from their defaults through blend, texture, position and rotation. The other
 * two judge pixels, one for a table of blend modes, one for a colour gradient.
 */
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gx = console::gx;

namespace {

class vrx_quad_test : public gfx_fixture
{
};

}

TEST_F(vrx_quad_test, a_quad_starts_white_untextured_and_at_the_near_plane)
{
  vrxQuad q;
  vrxInitQuad(&q);
  for (const vrxQuadVertex& v : q.v) {
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(v.x, 0.0f);
  }
  EXPECT_EQ(q.v[1].u, 1.0f);
  EXPECT_EQ(q.v[2].v, 1.0f);
  EXPECT_EQ(q.flags & vrxQuadTextured, 0u);
  EXPECT_EQ(q.texture, &vrxWhiteTex);
  EXPECT_EQ(q.blend_mode, 2u);
  EXPECT_FLOAT_EQ(q.depth, 0.02f + 0.000001f);
  vrxSetQuadBlend(&q, 2, 50);
  EXPECT_EQ(q.blend_const, 0.5f);
  vrxTexture* tex = vrxCreateTexture(1, 32, 16);
  vrxSetQuadTex(&q, tex);
  EXPECT_EQ(q.flags & vrxQuadTextured, vrxQuadTextured);
  // The extent comes from the texture set at this moment, so the texture goes first: 32 x 16 at
  // (10, 20) puts corner 3 at (42, 36). Without a texture the size is 50 x 50.
  vrxSetQuadPos(&q, 10, 20);
  EXPECT_EQ(q.v[3].x, 42.0f);
  EXPECT_EQ(q.v[3].y, 36.0f);
  vrxSetQuadTex(&q, nullptr);
  vrxSetQuadPos(&q, 0, 0);
  EXPECT_EQ(q.v[3].x, 50.0f);
  EXPECT_EQ(q.v[3].y, 50.0f);
  // A quarter turn about (0, 0) takes corner 1 from (50, 0) to (0, 50), so a positive angle turns
  // x towards y.
  vrxRotateQuad(&q, 0, 0, 3.14159265f / 2.0f);
  EXPECT_NEAR(q.v[1].x, 0.0f, 1e-4f);
  EXPECT_NEAR(q.v[1].y, 50.0f, 1e-4f);
  vrxDestroyTexture(tex);
}

TEST_F(vrx_quad_test, each_blend_mode_over_a_known_background)
{
  struct mode_case
  {
    unsigned mode;
    unsigned value;
    gx::color result;
  };
  // Over (40, 80, 120, 100), a quad of vertex colour (200, 100, 50, 128) on the white texture.
  const mode_case cases[] = {
      {0, 100, {200, 100, 50, 128}},     // texture x vertex, no blending
      {1, 100, {200, 100, 50, 128}},
      {2, 100, {120, 90, 85, 114}},      // source alpha over its inverse
      {11, 100, {120, 90, 85, 114}},
      {3, 100, {140, 130, 145, 164}},    // source alpha onto one
      {5, 50, {80, 85, 102, 91}},        // alpha k x vertex alpha
      {6, 50, {90, 105, 133, 116}},
      {4, 100, {255, 255, 255, 255}},    // the texture over the previous stage (nothing)
      {7, 100, {55, 155, 205, 128}},     // texture - vertex
      {8, 100, {127, 127, 127, 0}},      // previous + texture - one half
      {65536, 100, {40, 80, 120, 255}},  // one onto one: only the alpha grows
      {256, 100, {40, 80, 120, 0}},      // subtract: only the alpha shrinks
  };
  for (const mode_case& c : cases) {
    vrxListInit();
    vrxSortInfo first{7, 0.0f, 0};
    // The background must be in the frame before the quad blends over it, so it goes through the
    // same list as a custom node.
    vrxListAddCustomNode([](void*) { gfx_fixture::fill_now(0, 0, 20, 20, {40, 80, 120, 100}, 0.9f); }, nullptr,
                         &first);
    vrxQuad q;
    vrxInitQuad(&q);
    vrxSetQuadRect(&q, 0, 0, 20, 20);
    // The bytes are red, green, blue, alpha from the top. In mode 2 the alpha is 128 / 255, about
    // 0.502, so red becomes 200 x 0.502 + 40 x 0.498, about 120.
    vrxSetQuadColor(&q, 0xC8643280);
    vrxSetQuadBlend(&q, c.mode, c.value);
    vrxListAddQuad(&q);
    draw();
    EXPECT_EQ(pixel(10, 10), c.result) << "mode " << c.mode;
  }
}

TEST_F(vrx_quad_test, corner_colours_and_coordinates_are_interpolated)
{
  vrxQuad q;
  vrxInitQuad(&q);
  vrxSetQuadRect(&q, 0, 0, 64, 64);
  vrxSetQuadVColor(&q, 0, 0x000000FF);
  vrxSetQuadVColor(&q, 1, 0xFF0000FF);
  vrxSetQuadVColor(&q, 2, 0x000000FF);
  vrxSetQuadVColor(&q, 3, 0xFF0000FF);
  vrxSetQuadBlend(&q, 0, 100);
  vrxListAddQuad(&q);
  draw();
  // The bounds fit sampling at pixel centres: 1.5 / 64 of 255 is about 6, 32.5 / 64 about 129 and
  // 62.5 / 64 about 249.
  EXPECT_LT(pixel(1, 32).r, 10);
  EXPECT_NEAR(pixel(32, 32).r, 129, 2);
  EXPECT_GT(pixel(62, 32).r, 245);
}
