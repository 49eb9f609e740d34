/*
 * Turns text into quads on the display list. Loading a font finds or loads its texture and
 * computes each character's rectangle from the grid; vrxSetFont picks the slot, and
 * vrxListAddString formats the text and walks it, pointing the one shared vrxFontQuad at each
 * glyph in turn. Slot, scale and quad are global state that carries over from one string to the
 * next.
 */
#include "platform/gfx/vrx_font.h"

#include "core/error.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

vrxFont vrxFonts[vrxFontSlots];
int vrxFontIdx = 0;
vrxQuad vrxFontQuad;
float vrxFontXScale = 1.0f;
float vrxFontYScale = 1.0f;

namespace {

constexpr int cell_width = 9;
constexpr int cell_height = 13;
constexpr int glyph_width = 8;
constexpr int glyph_height = 12;

void reset_font_quad()
{
  vrxFontQuad = vrxQuad{};
  for (vrxQuadVertex& v : vrxFontQuad.v) {
    v.x = v.y = 1.0f;
    v.color = 0xFFFFFFFF;
  }
  vrxFontQuad.blend_mode = 2;
  vrxFontQuad.blend_const = 1.0f;
}

// Glyphs run left to right, then down. A texture 128 wide has 14 columns, so 'A' (65, the 33rd
// after space) is in row 2, column 5, at x = 45, y = 26. Characters for which the texture has no
// room keep an empty rectangle.
void compute_glyphs(vrxFont& font)
{
  const auto w = static_cast<int>(font.texture->Width), h = static_cast<int>(font.texture->Height);
  int c = 32;
  for (int y = 0; y + glyph_height < h && c < 128; y += cell_height)
    for (int x = 0; x + glyph_width < w && c < 128; x += cell_width, ++c) {
      float* g = font.glyphs[c];
      g[0] = static_cast<float>(x);
      g[1] = static_cast<float>(y);
      g[2] = static_cast<float>(x + glyph_width);
      g[3] = static_cast<float>(y + glyph_height);
    }
}

}

void vrxClearFonts()
{
  for (vrxFont& f : vrxFonts)
    f = vrxFont{};
  vrxFontIdx = 0;
  vrxFontXScale = vrxFontYScale = 1.0f;
  reset_font_quad();
}

void vrxLoadFont(const vrxFixedString& name, unsigned slot)
{
  if (slot >= vrxFontSlots || vrxFonts[slot].loaded)
    return;
  vrxTexture* tex = nullptr;
  if (vrxInstanceBank::Node* found = vrxTextureBank.Search(name)) {
    ++found->count;
    tex = static_cast<vrxTexture*>(found->value);
  } else {
    // A name may use all 32 characters without a terminator, so it is copied into a longer zeroed
    // buffer.
    char text[vrxFixedString::length + 1] = {};
    std::memcpy(text, name.text, vrxFixedString::length);
    tex = vrxLoadTextureLock(text);
  }
  if (!tex) {
    vrxPrintf("vrxLoadFont: Failed to load texture %.32s.\n", name.text);
    return;
  }
  tex->Flags |= vrxTexPermanent;
  vrxFont& font = vrxFonts[slot];
  // Clears old rectangles too, since compute_glyphs writes only the ones that fit.
  font = vrxFont{};
  font.texture = tex;
  compute_glyphs(font);
  font.loaded = 1;
  font.name = name;
}

void vrxLoadFontA(const char* name, unsigned slot)
{
  if (!vrxFixedString::fits(name)) {
    vrxPrintf("vrxLoadFont: the name %.40s... is longer than 32 characters; the font is not loaded.\n",
              name ? name : "");
    return;
  }
  vrxLoadFont(vrxFixedString(name), slot);
}

// Drops the font's hold on its texture. Lowering loaded is enough to free the slot, because the
// other calls test it before they use the texture.
void vrxReleaseFont(unsigned slot)
{
  if (slot >= vrxFontSlots || !vrxFonts[slot].loaded)
    return;
  vrxReleaseTexture(vrxFonts[slot].texture);
  vrxFonts[slot].loaded = 0;
}

// An empty slot can be chosen; vrxListAddString then queues nothing until a font is loaded there.
void vrxSetFont(int slot)
{
  if (slot < 0 || slot >= vrxFontSlots)
    return;
  vrxFontIdx = slot;
  vrxSetQuadTex(&vrxFontQuad, vrxFonts[slot].loaded ? vrxFonts[slot].texture : nullptr);
}

void vrxSetFontColor(std::uint32_t rgba) { vrxSetQuadColor(&vrxFontQuad, rgba); }
void vrxSetFontZ(float z) { vrxFontQuad.depth = z; }

void vrxSetFontScale(float x, float y)
{
  vrxFontXScale = x;
  vrxFontYScale = y;
}

void vrxListAddString(float x, float y, const char* format, ...)
{
  const vrxFont& font = vrxFonts[vrxFontIdx];
  if (!font.loaded || !format)
    return;
  char text[vrxFontWorkSize];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(text, sizeof text, format, args) < 0)
    text[0] = '\0';
  va_end(args);
  // Glyph rectangles are in texels; these factors turn them into 0 to 1 texture coordinates, so 45
  // in a 128-wide texture becomes about 0.352.
  const float iw = 1.0f / static_cast<float>(font.texture->Width);
  const float ih = 1.0f / static_cast<float>(font.texture->Height);
  // Just behind the near plane, to keep text in front of the scene, but never past the far plane.
  // It is computed from vrxScene, which must be set.
  vrxFontQuad.depth = std::min(vrxScene->near_plane + 0.000001f, vrxScene->far_plane);
  vrxFontQuad.texture = font.texture;
  vrxFontQuad.flags |= vrxQuadTextured;
  vrxFontQuad.blend_mode = 2;
  vrxFontQuad.blend_const = 0.0f;
  const float sx = vrxFontXScale, sy = vrxFontYScale;
  static constexpr float no_glyph[4] = {0, 0, 0, 0};
  float at = x;
  for (const char* p = text; *p; ++p) {
    // Plain char may be signed, and a byte above 127 would then give a negative index.
    const auto c = static_cast<unsigned char>(*p);
    const float* g = c < 128 ? font.glyphs[c] : no_glyph;
    if (c == ' ') {
      at += (g[2] - g[0]) * sx + 1.0f;
      continue;
    }
    if (c == '\n') {
      at = x;
      y += static_cast<float>(cell_height) * sy;
      continue;
    }
    const float w = g[2] - g[0], h = g[3] - g[1];
    vrxSetQuadRect(&vrxFontQuad, at, y, at + w * sx, y + h * sy);
    vrxSetQuadUV(&vrxFontQuad, g[0] * iw, g[1] * ih, g[2] * iw, g[3] * ih);
    vrxListAddQuad(&vrxFontQuad);
    // The one-pixel gap isn't scaled: at scale 2 an 8-pixel glyph advances 17.
    at += w * sx + 1.0f;
  }
}
