#pragma once

#include "core/vector.h"
#include "core/stringx.h"

class font;

// The interface widgets the system dialogs draw with. Positions and sizes are fractions
// of the screen. Until glyphs and pictures are drawn, a text is measured at a fixed
// character cell of its font and a render only counts.
class screen_widget
{
public:
  enum widget_layer_e { LAYER_BACKGROUND = 9, LAYER_WINDOW = 10, LAYER_TEXT = 11 };

  screen_widget(const char* name, float x, float y);
  virtual ~screen_widget() = default;
  screen_widget(const screen_widget&) = delete;
  screen_widget& operator=(const screen_widget&) = delete;

  void show() { shown = true; }
  void hide() { shown = false; }
  bool is_shown() const { return shown; }
  // Draws the widget when it is shown.
  void render();
  int get_render_count() const { return renders; }
  void move_to(float nx, float ny) { x = nx; y = ny; }
  void scale_to(float sx, float sy) { scale_x = sx; scale_y = sy; }
  void set_color(const color& c) { tint = c; }
  void set_layer(widget_layer_e l) { layer = l; }
  widget_layer_e get_layer() const { return layer; }
  float get_x() const { return x; }
  float get_y() const { return y; }
  float get_scale_x() const { return scale_x; }
  virtual float get_width() const { return 0.0f; }
  virtual float get_height() const { return 0.0f; }
  const stringx& get_name() const { return name; }

  // Begin and end a frame's 2D interface drawing.
  static void prepare_to_render();
  static void finish_render();

protected:
  stringx name;
  float x;
  float y;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  color tint{1.0f, 1.0f, 1.0f, 1.0f};
  widget_layer_e layer = LAYER_TEXT;
  bool shown = false;
  int renders = 0;
};

// One line of text in one font. A text beginning with "$" is a localisation key.
class text_widget : public screen_widget
{
public:
  // A character cell of a font at scale 1, as screen fractions.
  static constexpr float cell_width = 0.016f;
  static constexpr float cell_height = 0.04f;

  text_widget(const char* name, float x, float y, float scale, const stringx& text, const stringx& font_name,
              float shear);
  ~text_widget() override;

  void set_string(const stringx& text);
  const stringx& get_string() const { return text; }
  const stringx& get_font_name() const { return font_name; }
  // 0 left edge at x, 1 right edge, 2 centre.
  int horizontal_alignment = 0;
  // 0 drawn at y + height, 1 at y, 2 at y + height/2, 3 at y + height/3.
  int vertical_alignment = 0;
  // Nothing for an empty text.
  float get_width() const override;
  float get_height() const override;

private:
  stringx text;
  stringx font_name;
  font* text_font = nullptr;
};

// A picture stretched over a rectangle, with an optional border.
class bitmap_widget : public screen_widget
{
public:
  bitmap_widget(const char* name, float x, float y, int setting);
  void open(const char* texture) { texture_name = texture; }
  const stringx& get_texture_name() const { return texture_name; }
  void add_border(const color& c, float w) { border = c; border_width = w; }
  float get_border_width() const { return border_width; }
  void resize(float w, float h) { width = w; height = h; }
  float get_width() const override { return width; }
  float get_height() const override { return height; }

private:
  stringx texture_name;
  color border{0.0f, 0.0f, 0.0f, 0.0f};
  float border_width = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// A full-screen picture.
class background_widget : public screen_widget
{
public:
  background_widget(const char* name, float x, float y, const stringx& picture);
  const stringx& get_picture() const { return picture; }
  float get_width() const override { return 1.0f; }
  float get_height() const override { return 1.0f; }

private:
  stringx picture;
};
