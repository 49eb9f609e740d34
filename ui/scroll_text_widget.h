#pragma once

#include "ui/screen_widgets.h"

#include <cstdint>

// A list of one-line text blocks scrolled through a display area, six on screen at a time,
// the list coming round again after its last string. The blocks live under the script widget
// holder (under this widget when there is none); slots hold handles, so a block deleted with
// its parent is passed by.
class scroll_text_widget : public widget
{
public:
  static constexpr int slot_count = 6;
  static constexpr int max_strings = 32;

  scroll_text_widget(const char* name, widget* parent);

  // A 33rd string is dropped with a warning.
  void add_string(const char* text, const char* font_name);
  // Starts the scroll again from the first strings.
  void prepare_to_render();
  void set_display_area(float w, float h);
  void set_scroll_speed(float s) { scroll_speed = s; }
  void increase_scroll_speed(float d) { scroll_speed += d; }
  void set_scroll_method(bool automatic) { auto_scroll = automatic; }
  void advance_scroll_up();
  void advance_scroll_down();
  void set_string_color(const color& c) { set_color(c); }

  void show() override;
  void hide() override;
  void frame_advance(float dt) override;
  void move_to(float nx, float ny) override;
  using widget::move_to;
  void set_color(const color& c) override;
  void set_color(const color* four) override { set_color(four[0]); }
  void set_color(float, float, const color& c) override { set_color(c); }
  // Keeps the current alpha.
  void set_color(float r, float g, float b) override;
  void set_layer(int new_layer) override;

  int get_string_count() const { return string_count; }
  // The string a slot shows, -1 when empty, and its offset from the widget.
  int get_slot_string(int k) const { return visible[k].string_index; }
  float get_slot_y(int k) const { return visible[k].y_offset; }
  text_block_widget* get_block(int string_index) const;

private:
  struct visible_strings
  {
    int string_index = -1;
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    color col{1.0f, 1.0f, 1.0f, 1.0f};
  };

  int filled_slots() const;
  text_block_widget* slot_block(int k) const;
  // The lowest string past the area's bottom makes way for the next string at the top.
  void recycle_passed_string();
  void show_blocks_in_area();
  void place_blocks();

  int string_count = 0;
  int next_string = 0;
  float display_w = 1.0f;
  float display_h = 1.0f;
  float scroll_speed = 0.0005f;
  float spacing = 0.05f;
  float direction = -1.0f;
  bool auto_scroll = true;
  bool started = true;
  visible_strings visible[slot_count];
  std::uint32_t blocks[max_strings] = {};
};
