#pragma once

#include "core/stringx.h"
#include "ui/widget.h"
#include "visual/material.h"

// The widgets that draw flat pictures: a textured quad from a texture file, a full-screen
// picture of six tiles, a picture that changes size in steps, an untextured rectangle and a
// bar whose filled length follows a value. Each draws itself, then its children.

struct texture_coord
{
  float u = 0.0f;
  float v = 0.0f;
};

// A textured screen quad with a sub-rectangle of its picture, flips, a border and a blend
// mode. Until a texture is opened it draws untextured at the full screen size; a failed
// open hides it and stops its updates.
class bitmap_widget : public widget
{
public:
  using widget::scale_to;

  bitmap_widget(const char* name, widget* parent, float x, float y, int unused);

  // Loads the texture and takes its size; false, leaving the widget unopened, when it has
  // none.
  bool open(const char* file);
  bool is_open() const { return flags & flag_opened; }
  // The part of the picture shown, in screen fractions of its natural size.
  void set_subrect(float x0, float y0, float x1, float y1) override;
  // Each call toggles.
  void flip_horiz();
  void flip_vert();
  void add_border(const color& c, float width_pixels);
  void set_blend_mode(int mode);
  int get_blend_mode() const { return static_cast<int>(material.blend_mode(0)); }
  float get_width() const override { return natural_w; }
  float get_height() const override { return natural_h; }
  virtual float get_scaled_width() const { return natural_w * get_abs_scale_x(); }
  virtual float get_scaled_height() const { return natural_h * get_abs_scale_y(); }
  // Only once opened.
  void scale_to(float sx, float sy) override;
  // To a size (pixel rule), as a scale of the natural size; only once opened.
  virtual void resize(float w, float h);
  virtual void resize(float delay, float duration, float w, float h);
  void frame_advance(float dt) override;
  void render() override;

  const texture_coord& get_tex_coord(int corner) const { return tex_coords[corner]; }
  int get_corner_map(int corner) const { return corner_map[corner]; }
  const mat_fac& get_material() const { return material; }
  float get_border_width() const { return border_width; }

private:
  void set_tc();
  void render_border(const float (*corner)[2], float depth) const;

  float natural_w = 1.0f;
  float natural_h = 1.0f;
  float tex_w = 1.0f;
  float tex_h = 1.0f;
  // Top-left, top-right, bottom-left, bottom-right.
  texture_coord tex_coords[4];
  int corner_map[4] = {0, 1, 2, 3};
  mat_fac material;
  color border_color{0.0f, 0.0f, 0.0f, 0.0f};
  float border_width = 0.0f;
};

// A full-screen picture of six bitmap tiles "bg", two rows of three, opened from the base
// name followed by the tile's digit.
class background_widget : public widget
{
public:
  background_widget(const char* name, widget* parent, float x, float y, const stringx& base);
};

// A bitmap that grows or shrinks to a desired size in equal steps over a number of frames.
class scaling_bitmap_widget : public bitmap_widget
{
public:
  using bitmap_widget::resize;

  scaling_bitmap_widget(const char* name, widget* parent);
  // Records the size as the current one, then resizes when opened.
  void resize(float w, float h) override;
  // The size to reach (pixel rule) and the frames the change takes; 0 frames or fewer take
  // it at once.
  void set_desired_scale(float w, float h, float frames);
  void frame_advance(float dt) override;
  float get_current_width() const { return current_w; }
  float get_current_height() const { return current_h; }

private:
  float desired_w = 1.0f;
  float desired_h = 1.0f;
  float frame_count = 0.0f;
  float frame_counter = 0.0f;
  float current_w = 1.0f;
  float current_h = 1.0f;
  float step_w = 0.0f;
  float step_h = 0.0f;
};

// An untextured rectangle of the widget's corner colours, from its position (the origin is
// not used).
class shade_widget : public widget
{
public:
  shade_widget(const char* name, widget* parent, float x, float y, float w, float h, const color& c);
  // Drops any scale set before.
  virtual void resize(float w, float h);
  float get_width() const override { return width; }
  float get_height() const override { return height; }
  void render() override;

private:
  float width;
  float height;
};

// A widget whose filled part is anchored to one edge.
class bar_widget : public widget
{
public:
  bar_widget(const char* name, widget* parent, float x, float y, widget_dir_e dir) : widget(name, parent, x, y), direction(dir)
  {
  }
  widget_dir_e get_direction() const { return direction; }

private:
  widget_dir_e direction;
};

// A bar picture, the child "fluid-bar_map", cut to show the share of a full value that the
// bar's current value reaches; the current value moves toward the target at the fill and
// empty rates (shares of the full value per second) while the bar is shown.
class fluid_bar : public bar_widget
{
public:
  fluid_bar(const char* name, widget* parent, float x, float y, widget_dir_e dir, float w, float h, const stringx& map);

  virtual void resize(float w, float h);
  float get_width() const override { return width; }
  float get_height() const override { return height; }
  void frame_advance(float dt) override;
  void render() override;

  // Lowers the target and the current value to it when they are above.
  void set_full_val(float v);
  // The target, clamped to 0..full.
  void set_val(float v);
  // The target and the current value at once, clamped to 0..full.
  void set_abs_val(float v);
  void set_fill_rate(float rate);
  void set_empty_rate(float rate);

  float get_full() const { return full; }
  float get_target() const { return target; }
  float get_current() const { return current; }
  bitmap_widget* get_map() const { return map; }

private:
  float clamped(float v) const;
  void update_map();

  stringx map_name;
  bitmap_widget* map = nullptr;
  float width;
  float height;
  float full = 1.0f;
  float target = 1.0f;
  float current = 0.0f;
  float fill_rate = 1.0f;
  float empty_rate = 1.0f;
  float last_full = 1.0f;
  float last_target = 1.0f;
  float last_current = 0.0f;
  float last_fill_rate = 1.0f;
  float last_empty_rate = 1.0f;
  bool dirty = true;
};
