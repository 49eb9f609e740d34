#pragma once

#include "console/gx_texture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writers of the graphics library's texture files: ".gct" images of either type in every
// format the graphics processor reads, from colours, patterns or PNG images, and ".ifl"
// frame lists. The layouts are those of console/gx_texture.h.

// A picture: width x height colours, row by row from the top.
struct texture_image
{
  int width = 0;
  int height = 0;
  std::vector<console::gx::color> texels;

  console::gx::color at(int x, int y) const { return texels[static_cast<std::size_t>(y) * width + x]; }
};

texture_image solid_image(int width, int height, console::gx::color c);
// Squares of `cell` texels, a at the top left.
texture_image checker_image(int width, int height, int cell, console::gx::color a, console::gx::color b);
// Red rising from left to right, green from top to bottom, blue 0x40, alpha from the
// top-left corner's 255 down to 0 at the bottom-right one; every texel different.
texture_image gradient_image(int width, int height);
// The same picture at half the size, each texel the average of four.
texture_image half_size(const texture_image& image);
// The six tiles of a full-screen picture as the interface lays them out: two rows of three,
// 1/5, 2/5 and 2/5 of the screen wide, each row 8/15 of it high. Each tile is `texels` high
// and as wide as its share; a texel takes the colour at its centre's screen point (fractions
// of the screen, y from 0 at the top to 16/15 at the bottom).
std::vector<texture_image> background_tiles(int texels,
                                            const std::function<console::gx::color(float x, float y)>& at);

struct texture_options
{
  // 2: RGBA8 or compressed only, no mipmaps; 3: any format.
  int type = 3;
  unsigned format = console::gx::tex_rgba8;
  unsigned palette_format = console::gx::pal_rgb5a3;
  // Levels beyond the first, each made by halving the one before.
  int extra_levels = 0;
};

// The ".gct" image; empty when the format, type or picture cannot be written (an indexed
// format needs no more distinct colours than its palette holds).
std::string write_texture(const texture_image& image, const texture_options& options);
// A type-3 image of palette indices (for the indexed formats) and the palette itself.
std::string write_indexed_texture(int width, int height, const std::vector<std::uint16_t>& indices,
                                  const std::vector<console::gx::color>& palette, unsigned format,
                                  unsigned palette_format);
// The 16-bit palette entry of a colour.
std::uint16_t palette_entry(console::gx::color c, unsigned palette_format);
// One compressed 4x4 block of the colours given row by row.
void compress_block(const console::gx::color block[16], unsigned char out[8]);

// An ".ifl" frame list: the names one a line.
std::string write_frame_list(const std::vector<std::string>& names);

// A PNG file as RGBA colours; false, with the reason, when it cannot be read.
bool read_png_image(const std::string& path, texture_image& image, std::string& error);
