#include "camera/geometry_manager.h"

#include <gtest/gtest.h>

namespace
{
vector3d apply(const matrix4x4& m, const vector3d& p)
{
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void expect_near(const vector3d& a, const vector3d& b, const char* what)
{
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST(geometry_manager, look_at_puts_the_target_ahead_and_up_above_with_fallbacks_for_a_bad_up)
{
  matrix4x4 m;
  const vector3d eye{1, 2, 3};
  // Looking down with up along -z, as the shadow pass looks.
  geometry_manager::set_look_at(&m, eye, eye - vector3d{0, 1, 0}, {0, 0, -1});
  expect_near(apply(m, eye), {0, 0, 0}, "the eye is the origin");
  expect_near(apply(m, eye + vector3d{0, -2, 0}), {0, 0, 2}, "the target is ahead");
  expect_near(apply(m, eye + vector3d{0, 0, -1}), {0, 1, 0}, "up is view y");
  expect_near(apply(m, eye + vector3d{1, 0, 0}), {-1, 0, 0}, "x = up x forward");

  // An up along the look falls back to world y; then to world z.
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 0, 5}, {0, 0, 1});
  expect_near(apply(m, {0, 1, 0}), {0, 1, 0}, "world y is up");
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 3, 0}, {0, 1, 0});
  expect_near(apply(m, {0, 0, 1}), {0, 1, 0}, "world z is up");
  // No direction at all: forward is world z.
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  expect_near(apply(m, {0, 0, 1}), {0, 0, 1}, "forward is world z");
}
