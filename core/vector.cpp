/*
 * Implements the out-of-line maths and the two per-frame helpers, a countdown and a linear glide.
 * Near-zero lengths, angles and divisors are tested before use, so those inputs take a fixed path
 * instead of producing infinities. The timer and the glide hold their own state and move only when
 * frame_advance is given the elapsed time.
 */
#include "core/vector.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr float two_pi = 6.2831855f;
constexpr float half_pi = 1.5707964f;

// Float to int as the console's conversion does it: toward zero, saturating, NaN as the
// most negative value; never the host's undefined behaviour for out-of-range values.
std::int32_t to_int_saturated(float v)
{
  // NaN must be caught first: it fails both range tests below and would reach the cast.
  if (std::isnan(v))
    return std::numeric_limits<std::int32_t>::min();
  // The bound is 2^31 itself, since a float cannot hold 2^31 - 1.
  if (v >= 2147483648.0f)
    return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Out-of-range channels wrap: 1.5 gives 382.5, truncated to 382, and the low byte is 126.
std::uint8_t channel_byte(float v) { return static_cast<std::uint8_t>(to_int_saturated(v * 255.0f) & 0xFF); }
}

void vector2d::set_length(float len)
{
  const float l2 = x * x + y * y;
  if (l2 > min_length2)
  {
    const float k = len * (1.0f / std::sqrt(l2));
    x *= k;
    y *= k;
  }
}

float vector3d::length() const
{
  const float l2 = length2();
  return l2 > 0.0f ? std::sqrt(l2) : 0.0f;
}

float vector3d::xz_length() const { return std::sqrt(xz_length2()); }

vector3d& vector3d::normalize()
{
  const float l2 = length2();
  if (l2 > min_length2)
    *this *= 1.0f / std::sqrt(l2);
  return *this;
}

void vector3d::set_length(float len)
{
  const float l2 = length2();
  if (l2 > min_length2)
    *this *= len * (1.0f / std::sqrt(l2));
}

color32 color::to_color32() const { return {channel_byte(r), channel_byte(g), channel_byte(b), channel_byte(a)}; }

float clip_angle(float a)
{
  if (a >= 0.0f)
    return std::fmod(a, two_pi);
  // For example, -pi/2 becomes 2pi - pi/2, which is 3pi/2.
  return two_pi - std::fmod(-a, two_pi);
}

float safe_atan2(float y, float x)
{
  if (std::fabs(x) < 0.001f)
  {
    if (std::fabs(y) < 0.001f)
      return 0.0f;
    return y > 0.0f ? half_pi : -half_pi;
  }
  return std::atan2(y, x);
}

void fast_sin_cos_approx(float a, float* s, float* c)
{
  if (a > -0.0001f && a < 0.0001f)
  {
    *s = 0.0f;
    *c = 1.0f;
    return;
  }
  *s = std::sin(a);
  *c = std::cos(a);
}

simple_timer& simple_timer::operator-=(float dt)
{
  remaining -= dt;
  if (remaining < 0.0f)
    remaining = 0.0f;
  return *this;
}

bool simple_timer::frame_advance(float dt)
{
  *this -= dt;
  // The exact comparison works because the subtraction clamps to exactly 0.
  return remaining == 0.0f;
}

interpolated_value& interpolated_value::operator=(float v)
{
  value = v;
  target = v;
  time_left = 0.0f;
  return *this;
}

void interpolated_value::set_value(float target_value, float time)
{
  if (time > 0.0f)
  {
    // Going from 2 to 10 in 4 seconds gives a rate of 2 per second.
    rate = (target_value - value) / time;
    target = target_value;
    time_left = time;
    return;
  }
  value = target_value;
  target = target_value;
  time_left = 0.0f;
}

void interpolated_value::frame_advance(float dt)
{
  if (time_left <= 0.0f)
    return;
  time_left -= dt;
  if (time_left > 0.0f)
  {
    value += rate * dt;
    return;
  }
  // The last step lands on the target itself, so rounding and an overlong dt leave no error.
  time_left = 0.0f;
  value = target;
}
