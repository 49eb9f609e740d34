#pragma once

#include "core/vector.h"
#include "core/stringx.h"

#include <memory>
#include <vector>

struct font;

// The interface widgets the system dialogs and the game's screens draw with. Positions
// and sizes are fractions of the screen, or pixels of a 640 x 480 screen when a value is 2
// or more. Until glyphs and pictures are drawn, a text is measured at a fixed character
// cell of its font and a render only counts.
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
  // Draws the widget and then its children when it is shown.
  void render();
  int get_render_count() const { return renders; }
  void move_to(float nx, float ny);
  void scale_to(float sx, float sy) { scale_x = sx; scale_y = sy; }
  void set_color(const color& c) { tint = c; }
  const color& get_color() const { return tint; }
  // The alpha of the tint.
  void fade_to(float alpha) { tint.a = alpha; }
  // The point of the widget that its position names, as fractions of its size.
  void set_origin(float ox, float oy) { origin_x = ox; origin_y = oy; }
  void set_layer(int l) { layer = l; }
  int get_layer() const { return layer; }
  float get_x() const { return x; }
  float get_y() const { return y; }
  float get_scale_x() const { return scale_x; }
  float get_scale_y() const { return scale_y; }
  // Sets or clears a flag bit on this widget and every child.
  void set_flag_recursive(unsigned bit, bool on);
  unsigned get_flags() const { return flags; }
  // Takes the child; it is drawn after its parent and goes with it.
  screen_widget* add_child(std::unique_ptr<screen_widget> child);
  const std::vector<std::unique_ptr<screen_widget>>& get_children() const { return children; }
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
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  color tint{1.0f, 1.0f, 1.0f, 1.0f};
  int layer = LAYER_TEXT;
  unsigned flags = 0;
  bool shown = false;
  int renders = 0;
  std::vector<std::unique_ptr<screen_widget>> children;
};

// A screen value: a fraction as it stands, pixels of a 640 x 480 screen from 2 on.
float screen_fraction_x(float v);
float screen_fraction_y(float v);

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
  void resize(float w, float h) { width = screen_fraction_x(w); height = screen_fraction_y(h); }
  void set_blend_mode(int mode) { blend_mode = mode; }
  int get_blend_mode() const { return blend_mode; }
  float get_width() const override { return width; }
  float get_height() const override { return height; }

private:
  stringx texture_name;
  color border{0.0f, 0.0f, 0.0f, 0.0f};
  float border_width = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  int blend_mode = 0;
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

// The layout of a text block: its box size and alignments and its font.
struct block_info_t
{
  float width = 0.0f;
  float height = 0.0f;
  int horizontal_alignment = 0;
  int vertical_alignment = 0;
  stringx font_name;
};

// Text laid out in a box.
class text_block_widget : public text_widget
{
public:
  text_block_widget(const char* name, float x, float y, const block_info_t& block, const stringx& text);
  const block_info_t& get_block() const { return block; }

private:
  block_info_t block;
};

// A text file read whole and handed out a line at a time.
class text_file_widget : public screen_widget
{
public:
  explicit text_file_widget(const char* name) : screen_widget(name, 0.0f, 0.0f) {}
  // Reads the file through read_whole_file; false when it cannot be read.
  bool load(const stringx& file_name);
  bool is_file_loaded() const { return loaded; }
  int get_line_num() const { return static_cast<int>(lines.size()); }
  // The next line, wrapping to the first after the last; empty without lines.
  stringx get_next_line();

private:
  std::vector<stringx> lines;
  std::size_t next = 0;
  bool loaded = false;
};

// The lines of a text: each ends at a line feed, a carriage return or the end; empty
// lines are dropped.
std::vector<stringx> split_text_lines(const char* text, std::size_t size);
// A whole file through the file manager; false when it is missing (traced by name) or not
// read whole (a warning naming it). Without a file manager or a name, false and nothing said.
bool read_whole_file(const stringx& file_name, std::string& out);
