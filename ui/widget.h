#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "core/vector.h"
#include "script/script_budget.h"

#include <memory>
#include <vector>

class wevent;

// A node of the interface tree. It owns its children and its pending timed changes, keeps
// its position, scale, rotation and corner colours relative to its parent and derives the
// absolute ones from the chain of parents; a change at any node reaches its whole subtree.
// Positions and sizes are screen fractions, x from the left and y from the top; a value of
// 2 or more, or below -1, is pixels of a 640 x 480 layout. Kinds that draw override render.
class widget : public script_referent
{
public:
  // The edge a bar's filled part is anchored to.
  enum widget_dir_e : int
  {
    DIR_RIGHT = 0,
    DIR_LEFT = 1,
    DIR_BOTTOM = 2,
    DIR_TOP = 3
  };

  static constexpr unsigned flag_shown = 0x01;
  // A picture holds a usable texture.
  static constexpr unsigned flag_opened = 0x02;
  // No inherited position, scale, rotation or colour, and the parent's show and hide pass by.
  static constexpr unsigned flag_ignore_parent = 0x04;
  static constexpr unsigned flag_ignore_parent_showing = 0x08;
  // Was visible when a parent hid it: comes back when the parent shows.
  static constexpr unsigned flag_reshow = 0x10;
  static constexpr unsigned flag_hidden_during_pause = 0x40;

  widget(const char* name, widget* parent, float x, float y);
  // Detaches from the parent and deletes the subtree.
  ~widget() override;
  widget(const widget&) = delete;
  widget& operator=(const widget&) = delete;

  virtual bool is_shown() const;
  // Size in screen fractions before scaling: 1 in the base.
  virtual float get_width() const { return 1.0f; }
  virtual float get_height() const { return 1.0f; }
  // The text a text kind shows; null for the others.
  virtual const stringx* get_widget_text() const { return nullptr; }
  virtual void show();
  // Finishes the pending timed changes first.
  virtual void hide();
  // Applies every pending timed change at its end, here and in the subtree.
  virtual void flush();
  virtual void obey_parent() { flags &= ~flag_ignore_parent; }
  virtual void ignore_parent_showing() { flags |= flag_ignore_parent_showing; }
  virtual void obey_parent_showing() { flags &= ~flag_ignore_parent_showing; }
  // Takes ownership; the child gets this layer and the next sublayer.
  virtual void add_child(widget* child);
  virtual bool ignoring_parent() const { return flags & flag_ignore_parent; }
  virtual bool ignoring_parent_showing() const { return flags & flag_ignore_parent_showing; }
  virtual bool override_ignore_showing() const { return flags & flag_reshow; }
  // The timed changes, then every child, shown or not.
  virtual void frame_advance(float dt);
  // The shown children, nearest last.
  virtual void render();
  virtual void move_to(float nx, float ny);
  virtual void move_to(float delay, float duration, float nx, float ny);
  virtual void scale_to(float sx, float sy);
  virtual void scale_to(float delay, float duration, float sx, float sy);
  virtual void scale_to(float s) { scale_to(s, s); }
  virtual void scale_to(float delay, float duration, float s) { scale_to(delay, duration, s, s); }
  virtual void rotate_to(float angle);
  virtual void rotate_to(float delay, float duration, float angle);
  // The base has no 3D rotation: only refreshes the rotation.
  virtual void rotate_along_axis(float, float, float) { update_rot(); }
  virtual void set_shear_angle(float) {}
  virtual float get_shear_angle() const { return 0.0f; }
  virtual void set_color(const color& c);
  // The four corners, top-left, top-right, bottom-right, bottom-left.
  virtual void set_color(const color* four);
  virtual void set_color(float delay, float duration, const color& c);
  // Keeps the alpha of corner 0.
  virtual void set_color(float r, float g, float b);
  virtual void fade_to(float alpha);
  // To corner 0's colour with that alpha on all four corners.
  virtual void fade_to(float delay, float duration, float alpha);
  virtual void set_subrect(float x0, float y0, float x1, float y1);
  // The point of the widget at its position, as fractions of its size.
  virtual void set_origin(float ox, float oy);
  // A point relative to the widget (screen fractions) in screen pixels, and a colour tinted
  // by the absolute colour of a corner.
  virtual void transform(float* xy, color& c, int corner) const;
  virtual void update_pos();
  virtual void update_scale();
  virtual void update_rot();
  virtual void update_col();
  virtual bool is_entity() const { return false; }
  // The drawing layer, 0 to 12 (a higher one lies in front), here and in the whole subtree.
  virtual void set_layer(int new_layer);
  virtual void focus() {}
  virtual void unfocus() {}

  // Takes ownership of a timed change and queues it by its delay; an earlier change of the
  // same kind hands over to a later one when that begins.
  void add_wevent(std::unique_ptr<wevent> e);
  // Drops the pending timed changes unapplied.
  void remove_wevents();
  bool is_wevents_pending() const { return !wevents.empty(); }
  const std::vector<std::unique_ptr<wevent>>& get_wevents() const { return wevents; }

  // Deletes the children, first to last.
  void remove_children();
  // This widget n nesting levels below its root, its children n + 1 and so on.
  void set_sublayer(int n);
  void set_flag(unsigned bits, bool on) { flags = on ? flags | bits : flags & ~bits; }
  void set_flag_recursive(unsigned bits, bool on);
  unsigned get_flags() const { return flags; }
  bool is_faded() const;
  // Depth in the interface scene: smaller is nearer.
  float get_z() const;
  int get_layer() const { return layer; }
  int get_sublayer() const { return sublayer; }

  const stringx& get_name() const { return name; }
  widget* get_parent() const { return parent; }
  const std::vector<widget*>& get_children() const { return children; }
  float get_x() const { return x; }
  float get_y() const { return y; }
  float get_abs_x() const { return abs_x; }
  float get_abs_y() const { return abs_y; }
  float get_rotation() const { return rotation; }
  float get_abs_rotation() const { return abs_rotation; }
  const float* get_rot_matrix() const { return rot_matrix; }
  float get_scale_x() const { return scale_x; }
  float get_scale_y() const { return scale_y; }
  float get_abs_scale_x() const { return abs_scale_x; }
  float get_abs_scale_y() const { return abs_scale_y; }
  float get_origin_x() const { return origin_x; }
  float get_origin_y() const { return origin_y; }
  const color& get_color(int corner) const { return colors[corner]; }
  const color& get_abs_color(int corner) const { return abs_colors[corner]; }
  const float* get_subrect() const { return subrect; }
  // Edges of the scaled box, absolute screen fractions.
  float get_left() const;
  float get_right() const;
  float get_top() const;
  float get_bottom() const;

  // Begin and end a frame's 2D interface drawing.
  static void prepare_to_render();
  static void finish_render();
  // The orthographic scene of the screen in which every layer's depth lies (0.0001 to 1000),
  // opened below the frame's root with the clear flags given, and closed.
  static void begin_interface_scene(unsigned clear_flags);
  static void end_interface_scene();

protected:
  // Deletes the children after finishing the timed changes.
  void destroy();
  // The shown children in ascending depth; equal depths keep their order.
  void render_children();
  void advance_wevents(float dt);

  unsigned flags = flag_hidden_during_pause;
  float subrect[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::widget> made;
  stringx name;
  widget* parent;
  std::vector<widget*> children;
  std::vector<std::unique_ptr<wevent>> wevents;
  float x;
  float y;
  float abs_x = 0.0f;
  float abs_y = 0.0f;
  float parent_x = 0.0f;
  float parent_y = 0.0f;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float rotation = 0.0f;
  float abs_rotation = 0.0f;
  float parent_rotation = 0.0f;
  float rot_matrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  color colors[4];
  color abs_colors[4];
  color parent_colors[4];
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float abs_scale_x = 1.0f;
  float abs_scale_y = 1.0f;
  float parent_scale_x = 1.0f;
  float parent_scale_y = 1.0f;
  int sublayer = 0;
  int layer = 0;
};

// A widget position or size: pixels of 640 (x) or 480 (y) from 2 on or below -1, else a
// screen fraction as it stands.
float screen_fraction_x(float v);
float screen_fraction_y(float v);

// Places a 3D object on the widget in the interface scene: m followed by the move to the
// widget's absolute position (x from -1 on the left to 1, y from 1 at the top to -1) and
// its depth.
void make_widget_matrix(const widget* w, const matrix4x4& m, matrix4x4* out);
