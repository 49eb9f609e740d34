/*
 * Exercises the vector, color and scalar helpers and two small time-driven types, with most weight
 * on the edges: vectors too short to normalize, channels outside 0 to 1, whole turns and time
 * steps that overshoot. Computed values are mostly compared with EXPECT_FLOAT_EQ, while EXPECT_EQ
 * marks results that must come out exactly, such as a timer resting at 0.
 */
#include "core/vector.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
void expect_vec(const vector3d& v, float x, float y, float z)
{
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

constexpr float pi = 3.14159265f;
}

TEST(vector3d, arithmetic_dot_and_cross)
{
  const vector3d a(1, 2, 3);
  const vector3d b(-4, 5, 0.5f);
  expect_vec(a + b, -3, 7, 3.5f);
  expect_vec(a - b, 5, -3, 2.5f);
  expect_vec(-a, -1, -2, -3);
  expect_vec(a * 2.0f, 2, 4, 6);
  expect_vec(2.0f * a, 2, 4, 6);
  expect_vec(a / 4.0f, 0.25f, 0.5f, 0.75f);
  EXPECT_FLOAT_EQ(dot(a, b), -4 + 10 + 1.5f);
  expect_vec(cross(XVEC, YVEC), 0, 0, 1);
  expect_vec(cross(YVEC, XVEC), 0, 0, -1);
  // Works out to (-14, -12.5, 13).
  expect_vec(cross(a, b), 2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4);

  vector3d c = a;
  c += b;
  c -= a;
  expect_vec(c, -4, 5, 0.5f);
  c /= 2.0f;
  expect_vec(c, -2, 2.5f, 0.25f);
}

TEST(vector3d, lengths)
{
  const vector3d v(3, 12, 4);
  EXPECT_FLOAT_EQ(v.length2(), 169);
  EXPECT_FLOAT_EQ(v.length(), 13);
  EXPECT_FLOAT_EQ(v.xz_length(), 5);
  EXPECT_EQ(ZEROVEC.length(), 0.0f);
}

TEST(vector3d, normalize_leaves_too_short_vectors_alone)
{
  // The cutoff is inclusive: a length of 1e-5 stays as it is, while 2e-5 becomes a unit vector.
  // Dividing by a near-zero length would blow up rounding noise.
  struct
  {
    vector3d in, out;
  } const cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1e-6f, 0, 0}, {1e-6f, 0, 0}},
      {{0, 0, 1e-5f}, {0, 0, 1e-5f}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2e-5f, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases)
  {
    vector3d v = c.in;
    vector3d& r = v.normalize();
    EXPECT_EQ(&r, &v);
    expect_vec(v, c.out.x, c.out.y, c.out.z);
  }
}

TEST(vector3d, set_length)
{
  vector3d v(0, 5, 0);
  v.set_length(2);
  expect_vec(v, 0, 2, 0);
  vector3d tiny(1e-6f, 0, 0);
  // Too short to have a usable direction, so the requested length is not applied.
  tiny.set_length(2);
  expect_vec(tiny, 1e-6f, 0, 0);

  vector2d w(3, 4);
  w.set_length(10);
  EXPECT_FLOAT_EQ(w.x, 6);
  EXPECT_FLOAT_EQ(w.y, 8);
  vector2d zero(0, 0);
  zero.set_length(1);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
}

TEST(color, to_color32_truncates_into_blue_green_red_alpha_bytes)
{
  unsigned char bytes[4];
  const color32 c = color(1, 0.5f, 0, 1).to_color32();
  // Copying the bytes out checks the memory order, which the field names would hide. Green is 0.5
  // * 255 = 127.5, cut to 127.
  std::memcpy(bytes, &c, 4);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 127);
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 255);

  const color32 direct(10, 20, 30, 40);
  std::memcpy(bytes, &direct, 4);
  EXPECT_EQ(bytes[0], 30);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(bytes[2], 10);
  EXPECT_EQ(bytes[3], 40);
}

TEST(color, out_of_range_channels_keep_the_low_byte_without_undefined_conversion)
{
  // Converting an out-of-range float or NaN to an integer is undefined in C++, so such values need
  // handling before the cast. 1.5 gives 382, low byte 126; -1 gives -255, low byte 1; 1e20 ends as
  // 255 and NaN as 0.
  const color32 c = color(1.5f, -1.0f, 1e20f, NAN).to_color32();
  EXPECT_EQ(c.r, 382 & 0xFF);
  EXPECT_EQ(c.g, static_cast<std::uint8_t>(-255));
  EXPECT_EQ(c.b, 0xFF);
  EXPECT_EQ(c.a, 0);
}

TEST(scalar, clip_angle)
{
  EXPECT_FLOAT_EQ(clip_angle(-pi / 2), 3 * pi / 2);
  EXPECT_FLOAT_EQ(clip_angle(7), 7 - 6.2831855f);
  // A negative whole turn comes out as a full turn, a positive one as 0, so the result range
  // includes both ends.
  EXPECT_EQ(clip_angle(-6.2831855f), 6.2831855f);
  EXPECT_EQ(clip_angle(6.2831855f), 0.0f);
  EXPECT_EQ(clip_angle(0), 0.0f);
  EXPECT_FLOAT_EQ(clip_angle(1), 1);
}

TEST(scalar, safe_atan2)
{
  // An x this small counts as zero, so the sign of y picks plus or minus pi / 2; with both small
  // the result is 0. At x = 0.002 std::atan2 takes over.
  EXPECT_EQ(safe_atan2(5, 0.0005f), 1.5707964f);
  EXPECT_EQ(safe_atan2(-5, 0), -1.5707964f);
  EXPECT_EQ(safe_atan2(0.0001f, 0.0001f), 0.0f);
  EXPECT_EQ(safe_atan2(1, 0.002f), std::atan2(1.0f, 0.002f));
  EXPECT_EQ(safe_atan2(-1, -1), std::atan2(-1.0f, -1.0f));
}

TEST(scalar, fast_sin_cos_approx)
{
  float s = -1, c = -1;
  fast_sin_cos_approx(0.00005f, &s, &c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
  fast_sin_cos_approx(-0.00005f, &s, &c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
  fast_sin_cos_approx(0.5f, &s, &c);
  EXPECT_EQ(s, std::sin(0.5f));
  EXPECT_EQ(c, std::cos(0.5f));
}

TEST(simple_timer, runs_out_and_holds_at_zero)
{
  simple_timer t(1.0f);
  EXPECT_FALSE(t.frame_advance(0.4f));
  EXPECT_FALSE(t.frame_advance(0.4f));
  // 0.2 remains before this step; the overshoot is cut to 0, and later calls keep returning true.
  EXPECT_TRUE(t.frame_advance(0.4f));
  EXPECT_EQ(t.remaining, 0.0f);
  EXPECT_TRUE(t.frame_advance(0.4f));
  EXPECT_EQ(t.remaining, 0.0f);

  t = 0.5f;
  t -= 2.0f;
  EXPECT_EQ(t.remaining, 0.0f);
  EXPECT_EQ(simple_timer().remaining, 0.0f);
}

TEST(interpolated_value, glides_to_the_target_and_lands_exactly)
{
  interpolated_value v{};
  v = 0.0f;
  v.set_value(10, 2);
  v.frame_advance(1);
  EXPECT_FLOAT_EQ(v.value, 5);
  // The glide runs at 10 / 2 = 5 per unit of time. With 1 left, a step of 1.5 would reach 12.5, so
  // it lands on the target instead.
  v.frame_advance(1.5f);
  EXPECT_EQ(v.value, 10.0f);
  EXPECT_EQ(v.time_left, 0.0f);
  v.frame_advance(1);
  EXPECT_EQ(v.value, 10.0f);

  // A duration of 0 jumps at once, as a rate could not be computed.
  v.set_value(3, 0);
  EXPECT_EQ(v.value, 3.0f);
  EXPECT_EQ(v.target, 3.0f);
  EXPECT_EQ(v.time_left, 0.0f);

  v.set_value(7, 1);
  // Plain assignment cancels the glide but leaves rate at (7 - 3) / 1 = 4.
  v = 1.0f;
  EXPECT_EQ(v.value, 1.0f);
  EXPECT_EQ(v.target, 1.0f);
  EXPECT_EQ(v.time_left, 0.0f);
  EXPECT_FLOAT_EQ(v.rate, 4.0f);
}
