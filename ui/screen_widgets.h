#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

#include <cstdint>
#include <string_view>

class font;

// One line of text in one font. Texts pass through the localisation variables, so a text
// beginning with "$" is a key.
class text_widget : public widget
{
public:
  text_widget(const char* name, widget* parent, float x, float y, float scale, const stringx& text,
              const stringx& font_name, float shear);
  ~text_widget() override;

  // Holds the named font in place of the current one.
  void init(const stringx& font_name);
  void set_string(const stringx& s);
  const stringx& get_string() const { return text; }
  const stringx& get_raw_string() const { return raw_text; }
  const stringx* get_widget_text() const override { return &text; }
  const font* get_font() const { return text_font; }
  // The glyph widths and the tallest glyph, in screen fractions at the absolute scale.
  float get_width() const override;
  float get_height() const override;
  void set_shear_angle(float a) override { shear_angle = a; }
  float get_shear_angle() const override { return shear_angle; }
  void render() override;

  // 0 left edge at x, 1 right edge, 2 centred; any other anchors at 0.
  int x_align = 0;
  // Where y lies: 0 the top of the text, 1 the baseline, 2 the middle, 3 a third down.
  int y_align = 0;

private:
  font* text_font = nullptr;
  stringx text;
  stringx raw_text;
  float shear_angle = 0.0f;
};

// "frontendfont", with "_jpn" after it in Japanese: the interface's text font.
stringx text_font_name();
// The text without the blanks, line feeds, tabs and carriage returns at either end.
std::string_view trim_text_blanks(std::string_view s);

// The settings of a text block.
struct block_info_t
{
  block_info_t();

  float scale = 1.1f;
  stringx font_name;
  unsigned char max_lines = 10;
  // Pixels of the 640 x 480 layout between line tops (a value below 2 is a screen fraction).
  float line_spacing = 10.0f;
  // Compared with measured widths in screen fractions.
  float max_width = 640.0f;
  stringx line_break{"\n"};
  stringx text;
  color col{1.0f, 1.0f, 1.0f, 1.0f};
  int x_align = 0;
  // 2 centres the lines on the block's y.
  int y_align = 0;
};

// A paragraph broken at blanks into lines no wider than the block's width; each line is a
// child text widget.
class text_block_widget : public widget
{
public:
  text_block_widget(const char* name, widget* parent, float x, float y, const block_info_t& info);
  ~text_block_widget() override;

  // Every setting from info, the text as it stands.
  void set_block_info(const block_info_t& info);
  void set_text(const stringx& s);
  void set_color(const color& c) override;
  using widget::set_color;
  virtual void set_scale(float s);
  virtual void set_line_spacing(short n);
  void set_shear_angle(float a) override;
  // The widest line and the lines' heights together.
  float get_width() const override;
  float get_height() const override;
  const stringx* get_widget_text() const override { return &info.text; }
  const block_info_t& get_block_info() const { return info; }
  int get_lines_used() const { return lines_used; }

private:
  void fill_lines();
  void add_line(const stringx& s);

  block_info_t info;
  int lines_used = 0;
  font* block_font = nullptr;
};

// A text block that jumps about a point at intervals once its wait is over.
class vibe_text_block_widget : public text_block_widget
{
public:
  vibe_text_block_widget(const char* name, widget* parent, float x, float y, const block_info_t& info)
      : text_block_widget(name, parent, x, y, info)
  {
  }

  void set_jiggle_rate(float ax, float ay, float interval);
  void set_jiggle_origin(float x, float y);
  void enable_jiggle(float wait);
  void disable_jiggle() { jiggle_enabled = false; }
  void frame_advance(float dt) override;

private:
  float amplitude_x = 0.0f;
  float amplitude_y = 0.0f;
  float interval = 0.0f;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float wait_left = 0.0f;
  float since_jiggle = 0.0f;
  bool jiggle_enabled = false;
};

// Up to five widgets trailing a leading one: each frame slot k takes slot k - 1's place
// plus the offset. Slots hold handles, so a widget deleted meanwhile is passed by.
class blur_text_widget : public widget
{
public:
  static constexpr int slot_count = 6;

  blur_text_widget(const char* name, widget* parent, float x, float y) : widget(name, parent, x, y) {}

  // A slot outside 0..5 is reported and ignored.
  void set_slot(int i, widget* w);
  void set_offsets(float x, float y);
  void clear_trails();
  widget* get_slot(int i) const;
  void frame_advance(float dt) override;

private:
  std::uint32_t slots[slot_count] = {};
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};
