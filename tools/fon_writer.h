#pragma once

#include "tools/texture_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Writer of bitmap fonts: the glyph texture (through texture_writer) and the ".fon" metrics
// text beside it, from a readable listing of our own glyphs.

// A glyph of the listing: its code (a byte, or lead byte x 256 + trail byte) and its rows of
// '#' (ink) and '.' (paper). A glyph without rows has width 0 and is never drawn.
struct fon_glyph
{
  unsigned code = 0;
  std::vector<std::string> rows;
};

// Reads "glyph C" headers (C one character, "space", or a code "0xHHHH") each followed by
// its rows; lines beginning with ';' and blank lines end a glyph. False with a message
// naming the line when rows differ in width, a row holds another character or a code comes
// twice.
bool read_fon_glyphs(const std::string& text, std::vector<fon_glyph>& glyphs, std::string& error);

// Where a glyph lies in the texture, in pixels.
struct fon_record
{
  unsigned code = 0;
  int u = 0;
  int v = 0;
  int width = 0;
  int height = 0;
};

struct fon_options
{
  // Each listing pixel becomes scale x scale texels.
  int scale = 1;
  int texture_width = 128;
  float ascent = 0.8f;
  float descent = 0.2f;
  console::gx::color ink{255, 255, 255, 255};
};

struct fon_font
{
  texture_image texture;
  std::vector<fon_record> records;
};

// Packs the glyphs in rows from the top left with a texel of paper round each; the texture
// is as tall as the next power of two that holds them.
fon_font build_fon(const std::vector<fon_glyph>& glyphs, const fon_options& options);

// The ".fon" text: nine header lines, then six lines a glyph (code, u, v, width, height and
// a blank line), every line ending in a carriage return and line feed.
std::string write_fon_metrics(const std::vector<fon_record>& records, int texture_width, int texture_height,
                              float ascent, float descent);
