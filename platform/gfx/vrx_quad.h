#pragma once

#include <cstdint>

// The library's 2D primitive: a textured, vertex-coloured four-cornered shape in screen
// pixels with a depth and a blend mode. Opaque quads (modes 0 and 1) are drawn after
// everything else in their scene, in the order added; the others are sorted with the
// scene's translucent work.

struct vrxTexture;

constexpr std::uint32_t vrxQuadTextured = 0x10;

struct vrxQuadVertex
{
  float x, y;
  float u, v;
  // Red in the most significant byte.
  std::uint32_t color;
};

struct vrxQuad
{
  // Top left, top right, bottom left, bottom right for the rectangle setters.
  vrxQuadVertex v[4];
  float depth;
  std::uint32_t flags;
  std::uint32_t blend_mode;
  float blend_const;
  vrxTexture* texture;
  vrxQuad* next;
};

void vrxInitQuad(vrxQuad* q);
// Sets the textured flag for a texture, clears it for null.
void vrxSetQuadTex(vrxQuad* q, vrxTexture* tex);
// The constant is value / 100.
void vrxSetQuadBlend(vrxQuad* q, unsigned mode, unsigned value);
void vrxSetQuadUV(vrxQuad* q, float l, float t, float r, float b);
void vrxSetQuadColor(vrxQuad* q, std::uint32_t rgba);
void vrxSetQuadRect(vrxQuad* q, float l, float t, float r, float b);
// Top-left corner; the size of the texture, or 50 x 50 without one.
void vrxSetQuadPos(vrxQuad* q, float x, float y);
void vrxSetQuadZ(vrxQuad* q, float z);
// About (cx, cy), by the angle in radians.
void vrxRotateQuad(vrxQuad* q, float cx, float cy, float angle);
void vrxSetQuadVPos(vrxQuad* q, int i, float x, float y);
void vrxSetQuadVColor(vrxQuad* q, int i, std::uint32_t rgba);
// Queues a copy in the current scene.
void vrxListAddQuad(const vrxQuad* q);
void vrxRenderQuadsStart();
void vrxRenderQuadsEnd();
// Draws one quad now, between a start and an end.
void vrxSendQuad(const vrxQuad* q);
// Draws and empties the quad list of the scene being drawn.
void vrxRenderQuads();
void vrxRenderQuadCallback(void* quad);
