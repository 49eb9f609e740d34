/*
 * Exercises the po, matrix4x4 and quaternion types under a row-vector convention: rows 0 to 2 hold
 * the x, y and z axes, row 3 the position, and a product applies its left operand first. Helpers
 * build rotations from an axis and an angle, then compare within a tolerance, or exactly where a
 * result must be reproduced without rounding. One table of rotations feeds the inverse, axis and
 * quaternion round-trip tests, so a new entry reaches all three.
 */
#include "core/transform.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float pi = 3.14159265f;
constexpr float tol = 1e-5f;

// The tolerance is absolute per element, so matrices with large positions may need a looser eps
// than unit axes.
void expect_near_matrix(const matrix4x4& a, const matrix4x4& b, float eps = tol)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "[" << r << "][" << c << "]";
}

void expect_exact_matrix(const matrix4x4& a, const matrix4x4& b)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(a.m[r][c], b.m[r][c]) << "[" << r << "][" << c << "]";
}

void expect_near_vec(const vector3d& v, const vector3d& w, float eps = tol)
{
  EXPECT_NEAR(v.x, w.x, eps);
  EXPECT_NEAR(v.y, w.y, eps);
  EXPECT_NEAR(v.z, w.z, eps);
}

// Compares component by component, so q and -q differ here although they are the same rotation.
// Where either sign may come back, align it first.
void expect_near_quat(const quaternion& a, const quaternion& b, float eps = tol)
{
  EXPECT_NEAR(a.w, b.w, eps);
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void expect_rigid(const po& p)
{
  const vector3d rows[3] = {p.get_x_facing(), p.get_y_facing(), p.get_z_facing()};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_NEAR(rows[i].length(), 1.0f, tol);
    EXPECT_NEAR(dot(rows[i], rows[(i + 1) % 3]), 0.0f, tol);
  }
  // Unit lengths and right angles also hold for a mirrored frame; x cross y equal to z rules that
  // out.
  expect_near_vec(cross(rows[0], rows[1]), rows[2]);
}

void expect_fourth_column(const matrix4x4& m)
{
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[1][3], 0.0f);
  EXPECT_EQ(m.m[2][3], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

// The axis arrives by value, so the caller's vector stays as it was. Sine and cosine take half the
// angle: a turn of pi gives w near 0 and the unit axis as x, y, z.
quaternion axis_angle(vector3d axis, float a)
{
  axis.normalize();
  const float s = std::sin(a / 2);
  return {std::cos(a / 2), axis.x * s, axis.y * s, axis.z * s};
}

po rot(vector3d axis, float a, vector3d position)
{
  po p;
  p.set_rot(axis, a);
  // Set after the rotation because set_rot can reset the position: a later test moves a po, calls
  // set_rot with a zero axis and expects the plain identity.
  p.set_position(position);
  return p;
}

struct rotation_case
{
  vector3d axis;
  float angle;
};

// At the half turns w is near 0 and the trace is 1 + 2 cos(pi) = -1, so a matrix-to-quaternion
// conversion cannot divide by w there.
const rotation_case rotations[] = {
    {{1, 0, 0}, 0.3f},  {{0, 1, 0}, -1.2f}, {{0, 0, 1}, 2.0f},  {{1, 2, 3}, 0.7f},
    {{1, 0, 0}, pi},    {{0, 1, 0}, pi},    {{0, 0, 1}, pi},    {{-2, 1, 0.5f}, 2.9f},
    {{0.3f, -0.4f, 0.9f}, -2.5f}, {{1, 1, 0}, pi},
};
}

TEST(po, product_applies_left_operand_first)
{
  po a;
  a.set_translate({1, 0, 0});
  po b;
  b.set_rotate_z(pi / 2);
  // Translate, then rotate: (1, 0, 0) through row 0 of the z rotation, (0, -1, 0).
  expect_near_vec((a * b).slow_xform(ZEROVEC), {0, -1, 0});
  expect_near_vec((b * a).slow_xform(ZEROVEC), {1, 0, 0});

  const po p = rot({1, 2, 3}, 0.7f, {4, -5, 6});
  const po q = rot({-1, 0, 2}, -1.9f, {0.5f, 2, -3});
  const vector3d v(1.5f, -2, 0.25f);
  const po pq = p * q;
  expect_near_vec(pq.slow_xform(v), q.slow_xform(p.slow_xform(v)));
  expect_fourth_column(pq);
  // The po product agrees with the general matrix product.
  expect_near_matrix(pq, static_cast<const matrix4x4&>(p) * static_cast<const matrix4x4&>(q));
}

TEST(po, child_world_is_relative_times_parent_world)
{
  const po parent = rot({0, 1, 0}, pi / 2, {10, 0, 0});
  po relative;
  relative.set_translate({0, 0, 2});
  // The quarter turn about y makes the parent's facing (-1, 0, 0), so the child lands at (8, 0,
  // 0). The opposite operand order would give (10, 0, 2).
  const po world = relative * parent;
  // The child two units along the parent's facing.
  expect_near_vec(world.get_position(), parent.slow_xform({0, 0, 2}));
  expect_near_vec(world.get_position(), vector3d(10, 0, 0) + 2.0f * parent.get_facing());
}

TEST(po, fast_po_mul_may_write_over_an_operand)
{
  const po a = rot({1, 1, 0}, 0.8f, {1, 2, 3});
  const po b = rot({0, 0, 1}, -0.4f, {-3, 0, 1});
  // Computed before the aliased calls. The exact comparison fails if the product overwrites an
  // operand element that it still has to read.
  const po expected = a * b;
  po out_a = a;
  fast_po_mul(out_a, out_a, b);
  expect_exact_matrix(out_a, expected);
  po out_b = b;
  fast_po_mul(out_b, a, out_b);
  expect_exact_matrix(out_b, expected);
}

TEST(po, inverse_undoes_a_rigid_transform)
{
  for (const auto& c : rotations)
  {
    const po p = rot(c.axis, c.angle, {3, -7, 12});
    // Copied by value because inverse returns a reference to storage that a later call overwrites.
    const po inv = p.inverse();
    expect_near_matrix(p * inv, po_identity_matrix);
    expect_near_matrix(inv * p, po_identity_matrix);
    expect_fourth_column(inv);
    const vector3d v(-2, 5, 0.5f);
    // Rounding grows with the position, so these round trips get 1e-4. The non-affine pair leaves
    // the translation out and keeps the tighter default.
    expect_near_vec(p.inverse_xform(p.slow_xform(v)), v, 1e-4f);
    expect_near_vec(inv.slow_xform(p.slow_xform(v)), v, 1e-4f);
    expect_near_vec(p.non_affine_inverse_xform(p.non_affine_slow_xform(v)), v);
  }
}

TEST(po, inverse_result_is_shared_storage_overwritten_by_the_next_call)
{
  const po p = rot({0, 1, 0}, 0.5f, {1, 2, 3});
  const po q = rot({1, 0, 0}, -1.0f, {-4, 0, 2});
  const po& first = p.inverse();
  // From here first shows q's inverse too. A caller that needs two inverses at once has to copy
  // the first before asking for the second.
  const po& second = q.inverse();
  EXPECT_EQ(&first, &second);
  expect_near_matrix(q * second, po_identity_matrix);
  // Inverting the shared result itself reads it whole before writing.
  const po& back = q.inverse().inverse();
  expect_near_matrix(back, q);
}

TEST(po, set_rot_axis_is_normalised_and_make_rotate_is_its_transpose)
{
  po p;
  p.set_rot({0, 0, 2}, pi / 2);
  expect_near_vec(p.get_x_facing(), {0, -1, 0});
  expect_near_vec(p.get_y_facing(), {1, 0, 0});
  expect_near_vec(p.get_z_facing(), {0, 0, 1});

  matrix4x4 m;
  // Turns the opposite way from set_rot, so m[0][1] is +sin. For a rotation, transposing equals
  // negating the angle, which the loop below relies on.
  m.make_rotate({0, 0, 1}, pi / 2);
  EXPECT_NEAR(m.m[0][1], 1.0f, tol);
  EXPECT_NEAR(m.m[1][0], -1.0f, tol);
  EXPECT_NEAR(m.m[0][0], 0.0f, tol);

  for (const auto& c : rotations)
  {
    vector3d unit = c.axis;
    unit.normalize();
    matrix4x4 r;
    r.make_rotate(unit, c.angle);
    po back;
    back.set_rot(unit, -c.angle);
    expect_near_matrix(r, back);
    expect_fourth_column(r);
  }
}

TEST(po, elementary_rotations_match_the_axis_rotation)
{
  const float a = 0.9f;
  po x, y, z, rx, ry, rz;
  x.set_rotate_x(a);
  y.set_rotate_y(a);
  z.set_rotate_z(a);
  rx.set_rot(XVEC, a);
  ry.set_rot(YVEC, a);
  rz.set_rot(ZVEC, a);
  expect_near_matrix(x, rx);
  expect_near_matrix(y, ry);
  expect_near_matrix(z, rz);
  // Comparing two setters would miss both turning the wrong way, so the signs are pinned here for
  // y.
  EXPECT_NEAR(y.m[0][2], std::sin(a), tol);
  EXPECT_NEAR(y.m[2][0], -std::sin(a), tol);
}

TEST(po, angles_below_the_threshold_give_the_identity_exactly)
{
  // The threshold applies to the size of the angle, so small negative angles count too.
  for (float a : {0.0f, 0.00009f, -0.00009f})
  {
    po p;
    // Starting from a moved po shows that the small-angle path writes the whole identity, position
    // included, rather than returning early.
    p.set_translate({1, 2, 3});
    p.set_rotate_x(a);
    expect_exact_matrix(p, po_identity_matrix);
    p.set_rotate_y(a);
    expect_exact_matrix(p, po_identity_matrix);
    p.set_rotate_z(a);
    expect_exact_matrix(p, po_identity_matrix);
    p.set_rot({-1, 2, 0.5f}, a);
    expect_exact_matrix(p, po_identity_matrix);
    matrix4x4 m;
    m.make_rotate({0, 0, -1}, a);
    expect_exact_matrix(m, identity_matrix);
  }
  po small;
  // The vector's length is the angle in this form, here 0.00005.
  small.set_rot(vector3d(0, 0.00005f, 0));
  expect_exact_matrix(small, po_identity_matrix);
  po none;
  none.set_rot(ZEROVEC);
  expect_exact_matrix(none, po_identity_matrix);
}

TEST(po, rotation_vector_carries_axis_and_angle)
{
  po p, q;
  p.set_rot(vector3d(0, 0, 1.5f));
  q.set_rot(ZVEC, 1.5f);
  expect_near_matrix(p, q);
}

TEST(po, zero_axis_with_an_angle_gives_the_identity_and_a_warning)
{
  po p;
  p.set_position({1, 1, 1});
  // Capture has to begin before the call; GetCapturedStderr ends it and returns the text.
  testing::internal::CaptureStderr();
  p.set_rot(ZEROVEC, 1.0f);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("set_rot"), std::string::npos);
  expect_exact_matrix(p, po_identity_matrix);
}

TEST(quaternion, matrix_round_trip_gives_the_same_rotation)
{
  for (const auto& c : rotations)
  {
    const quaternion q = axis_angle(c.axis, c.angle);
    matrix4x4 m;
    q.to_matrix(&m);
    po expected;
    expected.set_rot(c.axis, c.angle);
    expect_near_matrix(m, expected);

    const quaternion back(m);
    // Both q and -q give the same matrix. A negative four-component dot product means back took
    // the other sign, so it is flipped before comparing.
    const float sign = dot(vector3d(back.x, back.y, back.z), vector3d(q.x, q.y, q.z)) + back.w * q.w < 0 ? -1.0f : 1.0f;
    expect_near_quat(quaternion(sign * back.w, sign * back.x, sign * back.y, sign * back.z), q);
    // Here the conversion must return a positive w unaided. Angle 2.0 gives w = cos(1.0) = 0.54
    // and is checked; -2.5 gives 0.32 and is not.
    if (q.w > 0.5f)
      expect_near_quat(back, q);
  }
}

TEST(quaternion, po_from_quaternion_and_scale)
{
  const quaternion q = axis_angle({1, -2, 0.5f}, 1.1f);
  const po p({4, 5, 6}, q, 3.0f);
  EXPECT_NEAR(p.get_scale(), 3.0f, tol);
  expect_near_vec(p.get_position(), {4, 5, 6});
  expect_fourth_column(p);
  // The scale of 3 has to be divided out of the rows before the rotation is read, or this would
  // not match the unit q.
  expect_near_quat(p.get_quaternion(), q);
  EXPECT_FALSE(p.has_nonuniform_scaling());
}

TEST(quaternion, collapsed_frame_gives_the_identity_rotation)
{
  po p;
  p.scale3x3(0.0f);
  expect_near_quat(p.get_quaternion(), {1, 0, 0, 0}, 0);
}

TEST(quaternion, slerp_ends_midpoint_and_shortest_path)
{
  const quaternion a = axis_angle({0, 1, 0}, 0.2f);
  const quaternion b = axis_angle({0, 1, 0}, 1.4f);
  expect_near_quat(slerp(a, b, 0), a);
  expect_near_quat(slerp(a, b, 1), b);
  expect_near_quat(slerp(a, b, 0.5f), axis_angle({0, 1, 0}, 0.8f));

  // -b is the same rotation; the blend takes the short way and ends on -b's negation.
  const quaternion nb(-b.w, -b.x, -b.y, -b.z);
  expect_near_quat(slerp(a, nb, 0.5f), axis_angle({0, 1, 0}, 0.8f));
  expect_near_quat(slerp(a, nb, 1), b);

  // Across the sign boundary: 170 and -170 degrees about y are 20 degrees apart.
  const quaternion p = axis_angle({0, 1, 0}, 170 * pi / 180);
  const quaternion q = axis_angle({0, 1, 0}, -170 * pi / 180);
  // With w = 0.087 and y = 0.996 or -0.996, the dot product is negative. Blending without a flip
  // would cancel y and give no rotation instead of the half turn. Matrices are compared because
  // the result may carry either sign.
  const quaternion mid = slerp(p, q, 0.5f);
  matrix4x4 m;
  mid.to_matrix(&m);
  po half;
  half.set_rot(YVEC, pi);
  expect_near_matrix(m, half, 1e-4f);
}

TEST(quaternion, slerp_of_equal_or_opposite_quaternions_returns_the_first)
{
  const quaternion a = axis_angle({1, 2, 3}, 0.9f);
  const quaternion na(-a.w, -a.x, -a.y, -a.z);
  for (float t : {0.0f, 0.3f, 1.0f})
  {
    // The angle between equal quaternions is 0, and dividing by its sine would give NaN, so the
    // first operand has to come back unchanged.
    const quaternion r = slerp(a, a, t);
    EXPECT_EQ(r.w, a.w);
    EXPECT_EQ(r.x, a.x);
  }
  const quaternion r = slerp(a, na, 0.5f);
  expect_near_quat(r, a);
  EXPECT_FALSE(std::isnan(r.w));
}

TEST(po, set_po_keeps_up_and_makes_facing_perpendicular)
{
  // Arguments are facing, up and position. Up takes priority: it becomes (0, 1, 0), the facing (0,
  // 1, 3) loses its y part and becomes (0, 0, 1), and x is up cross facing.
  const po p(vector3d(0, 1, 3), vector3d(0, 2, 0), vector3d(7, 8, 9));
  expect_near_vec(p.get_y_facing(), {0, 1, 0});
  expect_near_vec(p.get_z_facing(), {0, 0, 1});
  expect_near_vec(p.get_x_facing(), {1, 0, 0});
  expect_near_vec(p.get_position(), {7, 8, 9});
  expect_fourth_column(p);

  const po q(vector3d(1, 0, 0), vector3d(0.2f, 1, -0.1f), ZEROVEC);
  expect_rigid(q);
  vector3d up(0.2f, 1, -0.1f);
  expect_near_vec(q.get_y_facing(), up.normalize());
}

TEST(po, set_facing_turns_toward_the_target_with_a_level_side_axis)
{
  po p;
  p.set_translate({1, 2, 3});
  // Takes a point, not a direction: (4, 6, 3) - (1, 2, 3) = (3, 4, 0), of length 5, gives (0.6,
  // 0.8, 0).
  p.set_facing({4, 6, 3});
  expect_near_vec(p.get_facing(), {0.6f, 0.8f, 0});
  EXPECT_NEAR(p.get_x_facing().y, 0.0f, tol);
  expect_rigid(p);
  expect_near_vec(p.get_position(), {1, 2, 3});

  // Straight up leaves no horizontal part to derive a side axis from, so x is fixed at (1, 0, 0)
  // and y = z cross x = (0, 0, -1). Straight down flips y.
  p.set_facing({1, 12, 3});
  expect_near_vec(p.get_x_facing(), {1, 0, 0}, 0);
  expect_near_vec(p.get_y_facing(), {0, 0, -1}, 0);
  expect_near_vec(p.get_z_facing(), {0, 1, 0}, 0);

  p.set_facing({1, -5, 3});
  expect_near_vec(p.get_y_facing(), {0, 0, 1}, 0);
  expect_near_vec(p.get_z_facing(), {0, -1, 0}, 0);
}

TEST(po, set_facing_at_its_own_position_keeps_the_axes)
{
  po p = rot({0, 1, 0}, 0.6f, {1, 2, 3});
  const po before = p;
  // The offset to the target is zero and has no direction, so the old axes must survive.
  p.set_facing({1, 2, 3});
  expect_exact_matrix(p, before);
}

TEST(po, fixup_restores_a_rotation_and_leaves_a_true_one_alone)
{
  const po clean = rot({1, 2, 3}, 0.7f, {1, 2, 3});
  po p = clean;
  p.fixup();
  expect_near_matrix(p, clean);

  po skewed = clean;
  skewed.m[0][1] += 0.05f;
  skewed.m[2][0] -= 0.03f;
  skewed.scale3x3(2.0f);
  skewed.fixup();
  expect_rigid(skewed);
  expect_near_vec(skewed.get_position(), {1, 2, 3});
}

TEST(matrix4x4, orthonormalize_keeps_row_two_direction)
{
  matrix4x4 m(2, 0.1f, 0, 0, 0.3f, 3, 0, 0, 0, 0.2f, 4, 0, 5, 6, 7, 1);
  m.orthonormalize();
  // Four vectors fill the three axis rows and the position, unlike the three-vector form above.
  // The wrapping lets expect_rigid read the axes.
  const po p(vector3d(m.m[0][0], m.m[0][1], m.m[0][2]), vector3d(m.m[1][0], m.m[1][1], m.m[1][2]),
             vector3d(m.m[2][0], m.m[2][1], m.m[2][2]), ZEROVEC);
  expect_rigid(p);
  vector3d r2(0, 0.2f, 4);
  expect_near_vec(p.get_z_facing(), r2.normalize());
  EXPECT_EQ(m.m[3][0], 5.0f);
}

TEST(po, scale_checks)
{
  // A 1 percent difference between axes still counts as uniform, 5 percent does not. Equal factors
  // of 2 pass because the axes are compared with each other, not with 1.
  struct
  {
    vector3d s;
    bool nonuniform;
  } const cases[] = {
      {{1, 1.01f, 1}, false}, {{1, 1.05f, 1}, true}, {{2, 2, 2}, false}, {{1, 1, 0.9f}, true}, {{1.05f, 1, 1}, true},
  };
  for (const auto& c : cases)
  {
    po p;
    p.set_scale(c.s);
    EXPECT_EQ(p.has_nonuniform_scaling(), c.nonuniform) << c.s.x << " " << c.s.y << " " << c.s.z;
  }

  po near_unit = rot({0, 1, 0}, 0.3f, {1, 2, 3});
  // So near 1 that normalizing must leave the matrix untouched.
  near_unit.scale3x3(1.0005f);
  const po before = near_unit;
  near_unit.non_affine_normalize();
  expect_exact_matrix(near_unit, before);

  po doubled = rot({0, 1, 0}, 0.3f, {1, 2, 3});
  doubled.scale3x3(2.0f);
  doubled.non_affine_normalize();
  EXPECT_NEAR(doubled.get_scale(), 1.0f, tol);
  expect_rigid(doubled);
  expect_near_vec(doubled.get_position(), {1, 2, 3}, 0);

  po collapsed;
  collapsed.scale3x3(0.0f);
  // A zero scale cannot be divided out; 0 / 0 would be NaN, so the rows stay zero.
  collapsed.non_affine_normalize();
  EXPECT_EQ(collapsed.m[0][0], 0.0f);
}

TEST(po, add_increment_composes_rotation_and_sums_positions)
{
  po p = rot({0, 1, 0}, 0.4f, {1, 2, 3});
  po inc = rot({0, 1, 0}, 0.3f, {10, 0, 0});
  // Rotations compose, 0.4 + 0.3 = 0.7 about one axis, but positions are simply added. A full
  // product would also rotate p's position.
  p.add_increment(&inc);
  po expected;
  expected.set_rotate_y(0.7f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(p.m[r][c], expected.m[r][c], tol);
  expect_near_vec(p.get_position(), {11, 2, 3}, 0);
}

TEST(po, constructors_and_orientation)
{
  const po p(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  expect_exact_matrix(p, matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
  po q;
  q.set_orientation(p.get_orientation());
  expect_exact_matrix(q, matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
  po s;
  s.set_scale({2, 3, 4});
  expect_exact_matrix(s, matrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
  expect_near_vec(s.non_affine_slow_xform({1, 1, 1}), {2, 3, 4}, 0);
}

TEST(matrix4x4, general_inverse_handles_scale_and_singular_matrices)
{
  matrix4x4 m;
  m.make_rotate({0.6f, 0, 0.8f}, 1.3f);
  matrix4x4 s;
  s.make_scale({2, 0.5f, 3});
  matrix4x4 t;
  t.make_translate({4, -1, 2});
  const matrix4x4 full = s * m * t;
  expect_near_matrix(full * full.inverse(), identity_matrix);
  expect_near_matrix(full.inverse() * full, identity_matrix);
  // Determinants multiply: 2 * 0.5 * 3 = 3 from the scale, 1 each from rotation and translation.
  EXPECT_NEAR(full.det(), 3.0f, 1e-4f);

  const matrix4x4 general(1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 2);
  expect_near_matrix(general * general.adjugate(), [&] {
    matrix4x4 d = identity_matrix;
    d.scale(general.det());
    // A matrix times its adjugate is det times the identity, here 17 on the diagonal. scale leaves
    // the fourth column alone, so this corner is set by hand.
    d.m[3][3] = general.det();
    return d;
  }());
  expect_near_matrix(general * general.inverse(), identity_matrix);

  // Row 1 is twice row 0, so the determinant is 0 and inverse falls back to the identity instead
  // of dividing by it.
  const matrix4x4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5);
  EXPECT_EQ(singular.det(), 0.0f);
  expect_exact_matrix(singular.inverse(), identity_matrix);
}

TEST(matrix4x4, scale_and_row_vector_transforms)
{
  matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  m.scale(2);
  expect_exact_matrix(m, matrix4x4(2, 4, 6, 4, 10, 12, 14, 8, 18, 20, 22, 12, 26, 28, 30, 16));
  // Rows 0 and 3 add up: x = 2 + 26 = 28, w = 4 + 16 = 20. xform3d_0 below leaves row 3 out.
  const vector4d v = xform4d(m, vector4d(1, 0, 0, 1));
  EXPECT_EQ(v.x, 28.0f);
  EXPECT_EQ(v.w, 20.0f);
  expect_near_vec(xform3d_0(m, {0, 1, 0}), {10, 12, 14}, 0);
}

TEST(matrix4x4, projection_maps_near_and_far_to_depth_zero_and_one)
{
  matrix4x4 p;
  p.make_projection(pi / 2, 0.75f, 1.0f, 100.0f, 0.0f);
  EXPECT_NEAR(p.m[0][0], 1.0f, tol);
  EXPECT_NEAR(p.m[1][1], 1.0f / 0.75f, tol);
  const vector4d n = xform4d(p, vector4d(0, 0, 1, 1));
  const vector4d f = xform4d(p, vector4d(0, 0, 100, 1));
  // Depth is z after the division by w: 0 at distance 1, 1 at distance 100.
  EXPECT_NEAR(n.z / n.w, 0.0f, tol);
  EXPECT_NEAR(f.z / f.w, 1.0f, tol);
  EXPECT_EQ(p.m[3][3], 0.0f);
}
