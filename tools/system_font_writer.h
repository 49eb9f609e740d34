#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writer of the system font beside its reader (platform/system_font.h): our own glyphs from a
// readable listing, drawn twice their size into a 1-bit BMP of 512 x 384 pixels, with the
// glyph table of 256 big-endian {x, y, width, height} records. The build turns it into the
// program's data; it uses the standard library only, since the engine is built from it.

// One glyph of the listing: its character and its rows of '#' (ink) and '.' (paper).
struct font_glyph
{
  unsigned char code = 0;
  std::vector<std::string> rows;
};

// Reads the listing: "glyph C" (C one character, or "space") and the glyph's rows; lines
// beginning with ';' and blank lines between glyphs are ignored. False with a message
// naming the line when a glyph has the wrong size, a row holds another character, or a
// character comes twice.
bool read_font_glyphs(const std::string& text, std::vector<font_glyph>& glyphs, std::string& error);

struct system_font_image
{
  std::vector<std::uint8_t> bmp;
  std::vector<std::uint8_t> glyph_table;
};

constexpr int system_font_width = 512;
constexpr int system_font_height = 384;
constexpr int font_glyph_columns = 5;
constexpr int font_glyph_rows = 9;
constexpr int font_scale = 2;
// Each character's cell in the bitmap, and the glyph rectangle at its top left: the drawn
// glyph with a pixel of paper round it.
constexpr int font_cell_width = 16;
constexpr int font_cell_height = 24;
constexpr int font_advance = font_glyph_columns * font_scale + 2;
constexpr int font_line_height = font_glyph_rows * font_scale + 2;

// The bitmap and the table; characters without a glyph get an empty rectangle.
system_font_image build_system_font(const std::vector<font_glyph>& glyphs);

// A 1-bit BMP whose pixel (x, y), counted from the top, is set (black) where `set` says;
// rows bottom first, as the format stores them; the header little-endian ('B','M') or
// big-endian ('M','B').
std::vector<std::uint8_t> write_bw1_bmp(int width, int height, const std::function<bool(int x, int y)>& set,
                                        bool big_endian = false);

// The C++ source that defines the engine's font data from the image.
std::string system_font_source(const system_font_image& image);
