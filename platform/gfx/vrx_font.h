#pragma once

#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_system.h"

#include <cstdint>

// The library's own text: up to eight fonts, each a texture of 8 x 12 glyphs on a grid of
// 9 x 13 cells from character 32 on, and a printf-style call that queues one quad per
// character.

struct vrxTexture;

constexpr int vrxFontSlots = 8;
constexpr int vrxFontWorkSize = 512;

struct vrxFont
{
  std::int32_t loaded;
  vrxTexture* texture;
  vrxFixedString name;
  // Left, top, right, bottom in texture pixels; codes 32 to 127 only.
  float glyphs[128][4];
};

extern vrxFont vrxFonts[vrxFontSlots];
extern int vrxFontIdx;
extern vrxQuad vrxFontQuad;
extern float vrxFontXScale;
extern float vrxFontYScale;

// The built-in font's texture image ("font8x12", made from tools/font8x12.txt).
extern const unsigned char vrxFont8x12Image[8224];

// Empties every slot and puts the text state back to its start.
void vrxClearFonts();
// A slot of 8 or more, or one already loaded, is left alone.
void vrxLoadFont(const vrxFixedString& name, unsigned slot);
void vrxLoadFontA(const char* name, unsigned slot);
void vrxReleaseFont(unsigned slot);
void vrxSetFont(int slot);
void vrxSetFontColor(std::uint32_t rgba);
void vrxSetFontZ(float z);
void vrxSetFontScale(float x, float y);
// (x, y) is the top-left corner of the first glyph. The text is cut at 511 characters;
// a newline starts a line one cell lower; bytes without a glyph (1 to 31, 128 to 255)
// advance one pixel.
void vrxListAddString(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
