/*
 * Runs a clock: a shown frame moves time_left up or down, brings the stored digits up to date and
 * starts the script functions that have come due. A function's record sits in pending or in fired;
 * setting the time moves records between the two, while firing moves them from pending to fired.
 * Code that changes time_left must clear digits_valid, since render draws the stored digits
 * without computing them.
 */
#include "ui/timer_widget.h"

#include "core/error.h"
#include "script/script.h"
#include "ui/picture_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/status_widgets.h"
#include "ui/ui_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float digit_size = 190.0f;
constexpr float dot_size = 20.0f;
constexpr short MAGIC_OFFSET = 97;
constexpr short digit_y = -23;
// Minutes, tens, seconds, tenths, in pixels of the 640-wide layout before scaling.
constexpr float digit_x[4] = {-224 - MAGIC_OFFSET, -66 - MAGIC_OFFSET, 75 - MAGIC_OFFSET, 224 - MAGIC_OFFSET};

// Moves the records the test picks from one list to the end of the other, in order.
template <class Test>
void move_records(std::vector<timer_widget::timer_func>& from, std::vector<timer_widget::timer_func>& to, Test test)
{
  for (auto it = from.begin(); it != from.end();) {
    if (test(*it)) {
      to.push_back(std::move(*it));
      it = from.erase(it);
    } else
      ++it;
  }
}

// Starts the level-script function of that name on the level's global object.
void start_timed_function(const stringx& name)
{
  stringx signature = name + "()";
  signature.to_lower();
  if (!script::gso || !script::gsoi) {
    warning("Timer widget: script function '%s' not started: the level has no global script object",
            signature.c_str());
    return;
  }
  const int index = script::gso->find_func(signature);
  if (index < 0) {
    warning("Timer widget: script function '%s' not found", signature.c_str());
    return;
  }
  script::gsoi->add_thread(script::gso->get_functions()[static_cast<std::size_t>(index)].get());
}
} // namespace

timer_widget::timer_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny)
{
  // One picture per digit value, not per place in the display, so a digit indexes the array
  // directly.
  for (int i = 0; i < 10; ++i) {
    char picture[48];
    std::snprintf(picture, sizeof picture, "%s%d", "interface\\gct\\bombnumber", i);
    digit_pictures[i] = hud_picture(this, "timer-digit", picture, 8);
    digit_pictures[i]->fade_to(0.6f);
  }
  colon1 = hud_picture(this, "timer-colon1", "gct\\alpha", 8);
  colon2 = hud_picture(this, "timer-colon2", "gct\\alpha", 8);
  point = hud_picture(this, "timer-point", "gct\\alpha", 8);
  background = hud_picture(this, "timer-bg", "gct\\alpha", 0);
  background->resize(200.0f, 75.0f);
  set_digit_color(color{1.0f, 1.0f, 1.0f, 1.0f});
  set_bg_color(color{0.0f, 0.0f, 0.0f, 1.0f});
  resize_timer();
}

void timer_widget::set_time_left(float t)
{
  // With 30 left and functions at 20 and 10 pending, lowering to 15 moves the 20 to fired without
  // running it; raising to 25 then makes it pending again.
  if (t > time_left)
    move_records(fired, pending, [t](const timer_func& f) { return f.time < t; });
  else if (t < time_left)
    move_records(pending, fired, [t](const timer_func& f) { return f.time >= t; });
  // Not a number counts as below 0.
  time_left = t > 0.0f ? t : 0.0f;
  digits_valid = false;
}

void timer_widget::add_script_function(const stringx& name, float t)
{
  (t >= time_left ? fired : pending).push_back({t, name});
}

void timer_widget::remove_script_function(float lo, float hi)
{
  const auto within = [lo, hi](const timer_func& f) { return lo <= f.time && f.time <= hi; };
  std::erase_if(fired, within);
  std::erase_if(pending, within);
}

void timer_widget::set_digit_color(const color& c)
{
  for (bitmap_widget* b : {colon1, colon2, point})
    b->set_color(c);
  for (bitmap_widget* b : digit_pictures)
    b->set_color(c);
}

void timer_widget::set_bg_color(const color& c) { background->set_color(c); }

void timer_widget::resize_timer()
{
  for (bitmap_widget* b : digit_pictures)
    b->resize(digit_size, digit_size);
  for (bitmap_widget* b : {colon1, colon2, point})
    b->resize(dot_size, dot_size);
  // A parent's scale does not reach its children's positions, so the offsets are multiplied here:
  // at scale 0.5 the point stands 70 pixels right of the widget's place and 35 below it.
  const float s = get_abs_scale_x();
  colon1->move_to(-155.0f * s, -54.0f * s);
  colon2->move_to(-155.0f * s, 37.0f * s);
  point->move_to(140.0f * s, 70.0f * s);
}

void timer_widget::update_scale()
{
  // The base call must come first: resize_timer reads the absolute scale it computes.
  widget::update_scale();
  resize_timer();
}

void timer_widget::set_layer(int new_layer)
{
  const int l = std::min(new_layer, 10) + 1;
  for (bitmap_widget* b : digit_pictures)
    b->set_layer(l);
  for (bitmap_widget* b : {colon1, colon2, point})
    b->set_layer(l);
}

void timer_widget::show()
{
  // Tests the flag itself, because is_shown can also answer false during a pause. Returning early
  // keeps a repeated call from restarting a clock that was stopped while shown.
  if (get_flags() & flag_shown)
    return;
  running = true;
  digits_valid = false;
  widget::show();
}

// The display has one minutes digit: a longer time shows as the largest it can.
void timer_widget::update_digits()
{
  // 125.37 s gives 2, 0, 5 and 3, shown as 2:05.3; tenths are cut, not rounded. The cap keeps the
  // minutes at 9 or less, as each digit indexes a picture.
  const float t = std::min(time_left, limit);
  const int whole = static_cast<int>(t);
  digits[0] = static_cast<int>(t / 60.0f);
  digits[1] = whole % 60 / 10;
  digits[2] = whole % 60 % 10;
  digits[3] = static_cast<int>((t - static_cast<float>(whole)) * 10.0f);
  digits_valid = true;
}

void timer_widget::fire_due_functions()
{
  while (true) {
    // Records fire in list order, not by time: if 9.9 was added before 10.0 and one frame passes
    // both, 9.9 starts first. The record changes lists before its script starts and the search
    // begins afresh each round, so no iterator is held across the start.
    const auto due = std::find_if(pending.begin(), pending.end(), [this](const timer_func& f) { return f.time >= time_left; });
    if (due == pending.end())
      return;
    timer_func f = std::move(*due);
    pending.erase(due);
    fired.push_back(f);
    if (f.name.length())
      start_timed_function(f.name);
  }
}

void timer_widget::frame_advance(float dt)
{
  if (!is_shown())
    return;
  const bool paused = g_ui_hooks.game_paused && g_ui_hooks.game_paused();
  if (running && time_left > 0.0f && !paused) {
    if (counting_down)
      time_left -= dt;
    else {
      time_left += dt;
      // The clock keeps running at the limit, so later frames can land here again; the hook itself
      // freezes only once per level.
      if (time_left >= 600.0f) {
        time_left = limit;
        if (g_ui_hooks.freeze_heroes)
          g_ui_hooks.freeze_heroes();
        halted = true;
      }
    }
    // A negative time would give negative digits, which render uses as indices.
    if (time_left < 0.0f)
      time_left = 0.0f;
    digits_valid = false;
  }
  if (!digits_valid)
    update_digits();
  fire_due_functions();
  widget::frame_advance(dt);
}

void timer_widget::render()
{
  colon1->render();
  colon2->render();
  point->render();
  const float s = get_abs_scale_x();
  for (int k = 0; k < 4; ++k) {
    // One picture may serve several places, so it is moved and drawn before the next place is
    // handled: 1:11.1 draws the same picture four times.
    bitmap_widget* picture = digit_pictures[digits[k]];
    picture->move_to(digit_x[k] * s, digit_y);
    picture->render();
  }
}

script_widget_holder_t::script_widget_holder_t(const char* widget_name, widget* parent, short nx, short ny)
    : widget(widget_name, parent, nx, ny), timer(new timer_widget("timer", this, 320.0f, 210.0f))
{
  timer->set_layer(0);
  // Showing the holder then skips the timer, unless its override flag is set, so the count does
  // not start with the holder.
  timer->ignore_parent_showing();
}
