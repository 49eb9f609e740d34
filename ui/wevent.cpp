#include "ui/wevent.h"

#include "ui/widget.h"

#include <algorithm>
#include <cmath>

namespace
{
float toward(float from, float to, float p) { return from + p * (to - from); }
} // namespace

// A time that is not a number would keep the change pending for ever: it counts as none.
wevent::wevent(kind_t kind_in, widget* owner_in, float delay_in, float duration_in)
    : owner(owner_in), kind(kind_in), delay(std::isnan(delay_in) ? 0.0f : delay_in),
      duration(std::isnan(duration_in) ? 0.0f : duration_in)
{
}

// A change that has begun, or begins no later than t, keeps its start and is shortened; one
// that would begin later becomes a jump at t.
void wevent::end_after(double t)
{
  if (has_begun() || remaining_delay() <= t) {
    duration = static_cast<float>(t + elapsed - delay);
  } else {
    duration = 0.0f;
    delay = static_cast<float>(t + elapsed);
  }
}

float wevent::advance(float dt)
{
  elapsed += dt;
  if (elapsed < delay)
    return 0.0f;
  const double left = remaining_time();
  if (duration == 0.0f || left == 0.0)
    return 1.0f;
  return static_cast<float>(std::clamp(dt / left, 0.0, 1.0));
}

color_wevent::color_wevent(widget* w, float delay_in, float duration_in, const color& c)
    : wevent(COLOR, w, delay_in, duration_in), target(c)
{
}

// From the current colours, as the other kinds step, so that a fade is even.
void color_wevent::do_wevent(float p)
{
  color four[4];
  for (int i = 0; i < 4; ++i) {
    const color& now = owner->get_color(i);
    four[i] = color{toward(now.r, target.r, p), toward(now.g, target.g, p), toward(now.b, target.b, p),
                    toward(now.a, target.a, p)};
  }
  owner->set_color(four);
}

move_wevent::move_wevent(widget* w, float delay_in, float duration_in, float x, float y)
    : wevent(MOVE, w, delay_in, duration_in), target_x(x), target_y(y)
{
}

void move_wevent::do_wevent(float p)
{
  owner->move_to(toward(owner->get_x(), target_x, p), toward(owner->get_y(), target_y, p));
}

rotate_wevent::rotate_wevent(widget* w, float delay_in, float duration_in, float angle)
    : wevent(ROTATE, w, delay_in, duration_in), target(angle)
{
}

void rotate_wevent::do_wevent(float p) { owner->rotate_to(toward(owner->get_rotation(), target, p)); }

scale_wevent::scale_wevent(widget* w, float delay_in, float duration_in, float sx, float sy)
    : wevent(SCALE, w, delay_in, duration_in), target_x(sx), target_y(sy)
{
}

void scale_wevent::do_wevent(float p)
{
  owner->scale_to(toward(owner->get_scale_x(), target_x, p), toward(owner->get_scale_y(), target_y, p));
}
