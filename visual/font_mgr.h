#pragma once

#include "core/singleton.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class mat_fac;

// Where one glyph lies in its font's texture, in pixels.
struct glyph_record
{
  // A byte value, or lead byte x 256 + trail byte for a two-byte character.
  std::uint16_t code = 0;
  std::uint16_t u = 0;
  std::uint16_t v = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Screen pixels per pixel of the 640 x 480 layout, set when the manager is built.
extern float font_hscale;
extern float font_vscale;

// The code of the character at s[i] and its length in bytes: a lead byte (0x81..0x9F,
// 0xE0..0xEF) with a byte after it within len makes a two-byte character.
unsigned decode_font_char(const char* s, int len, int i, int& bytes);

// A bitmap font: a texture of glyph images and the ".fon" table of where they lie.
class font
{
public:
  static constexpr int max_glyphs = 710;

  font();
  ~font();
  font(const font&) = delete;
  font& operator=(const font&) = delete;

  // From the disc straight away (name + ".fon").
  void load1(const stringx& name);
  // Through the file manager: the level's archive first, then the search paths, then the disc.
  void load2(const stringx& name);
  // Reads the ".fon" lines; reports name the file as `file_name`.
  void parse_metrics(const std::vector<std::string>& lines, const stringx& file_name);

  stringx get_filename() const { return name; }
  // One quad a glyph, the first glyph's baseline at pixel (x, y); nothing at alpha 0.
  void render(const stringx& text, color32 c, float x, float y, float z, float sx, float sy, float) const;
  // The tallest glyph of the first len bytes, in screen pixels; 0 for len 0.
  float text_height(const char* s, int len) const;
  // The glyph widths of the first len bytes, in screen pixels.
  float text_width(const char* s, int len) const;
  // The first record with that code, else record 0.
  const glyph_record& find_glyph(unsigned code) const;

  int numglyphs = 0;
  std::vector<glyph_record> glyphs;
  stringx name;
  int tex_width = 0;
  int tex_height = 0;
  std::unique_ptr<mat_fac> material;
  float ascent = 0.0f;
  float descent = 0.0f;
  float scale = 0.0f;
  int ref_count = 0;

private:
  // The texture from the base name, its size, and the name.
  void load_texture(const stringx& full_name);

  // The index of the first record of each one-byte code, -1 for none: text is mostly those.
  std::array<std::int16_t, 256> byte_glyphs;
};

// Fonts shared by name, in loading order.
class font_mgr : public singleton
{
public:
  static font_mgr* instance;

  font_mgr();
  ~font_mgr() override;

  // The font of exactly that name with one more holder, loaded on first use; never null.
  font* acquire_font(const stringx& name);
  // One holder fewer; the font goes at 0. A font the manager does not hold is reported.
  void release_font(font* f);
  void assert_all_fonts_released() {}
  int get_font_count() const { return static_cast<int>(fonts.size()); }

private:
  std::vector<std::unique_ptr<font>> fonts;
};
