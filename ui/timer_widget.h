#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

#include <vector>

class bitmap_widget;

// The clock of timed challenges, M:SS.t in digit pictures, counting down or up while it
// runs and is shown, and starting level-script functions when the time reaches theirs. A
// rising time halts at 599.999 s and freezes the heroes once per level; the display stays
// within 9:59.9.
class timer_widget : public widget
{
public:
  // The largest time a rising count reaches.
  static constexpr float limit = 599.999f;

  struct timer_func
  {
    float time;
    stringx name;
  };

  timer_widget(const char* name, widget* parent, float x, float y);

  // Raising the time re-arms the fired functions below it; lowering it retires the pending
  // ones at or above it unrun. A negative time is 0.
  void set_time_left(float t);
  void inc_time_left(float dt) { set_time_left(time_left + dt); }
  // Pending when the time lies below the time left, else fired at once unrun.
  void add_script_function(const stringx& name, float t);
  // Every function timed from lo to hi, both included, from both lists.
  void remove_script_function(float lo, float hi);
  void set_digit_color(const color& c);
  void set_bg_color(const color& c);
  void resize_timer();

  float get_time_left() const { return time_left; }
  // Minutes, tens of seconds, seconds and tenths, as last shown.
  const int* get_digits() const { return digits; }
  const std::vector<timer_func>& get_pending() const { return pending; }
  const std::vector<timer_func>& get_fired() const { return fired; }
  bitmap_widget* get_digit_picture(int value) const { return digit_pictures[value]; }

  // Shown once: showing starts the count.
  void show() override;
  void frame_advance(float dt) override;
  void render() override;
  void update_scale() override;
  // Digits, colons and point one above the layer, capped at 10; the widget and its
  // background stay.
  void set_layer(int new_layer) override;

  bool running = false;
  bool counting_down = true;
  bool halted = false;

private:
  void update_digits();
  void fire_due_functions();

  bitmap_widget* digit_pictures[10];
  bitmap_widget* colon1;
  bitmap_widget* colon2;
  bitmap_widget* point;
  bitmap_widget* background;
  float time_left = 0.0f;
  int digits[4] = {};
  bool digits_valid = false;
  std::vector<timer_func> pending;
  std::vector<timer_func> fired;
};
