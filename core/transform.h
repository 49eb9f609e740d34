#pragma once

#include "core/vector.h"

// Row vectors throughout: p' = p * M, and a * b applies a first, then b. A child's world
// transform is its relative transform times its parent's world transform.

struct matrix4x4
{
  // Row-major: element [r][c]; the fourth row is the translation.
  float m[4][4];

  // Leaves the elements unset, like the vectors.
  matrix4x4() = default;
  constexpr matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
      : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
  {
  }

  void identity();
  void make_translate(const vector3d& t);
  void make_scale(const vector3d& s);
  // The axis is used as given. This is the transpose of po::set_rot for the same angle.
  void make_rotate(const vector3d& axis, float angle);
  void make_projection(float view_angle, float ratio, float near, float far, float shift);

  // Columns 0 to 2 of every row, the translation included.
  void scale(float k);

  float det() const;
  matrix4x4 Cof() const;
  matrix4x4 adjugate() const;
  // The identity when the determinant is exactly 0.
  matrix4x4 inverse() const;

  void orthonormalize();
};

static_assert(sizeof(matrix4x4) == 64);

inline constexpr matrix4x4 identity_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

matrix4x4 operator*(const matrix4x4& a, const matrix4x4& b);
// v * m through the upper 3x3 only.
inline vector3d xform3d_0(const matrix4x4& m, const vector3d& v)
{
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}
vector4d xform4d(const matrix4x4& m, const vector4d& v);

// The rotation part of a po, row-major.
struct orientation
{
  float m[3][3];
};

static_assert(sizeof(orientation) == 36);

struct quaternion
{
  float w, x, y, z;

  quaternion() = default;
  constexpr quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
  // From a rotation matrix; only the upper 3x3 is read.
  explicit quaternion(const matrix4x4& m);

  void to_matrix(matrix4x4* out) const;
};

static_assert(sizeof(quaternion) == 16);

// Takes the shorter arc; the result is not renormalised.
quaternion slerp(const quaternion& a, const quaternion& b, float t);

// Position and orientation: rows 0, 1, 2 are the side, up and facing axes (possibly scaled),
// row 3 the position; the fourth column is always (0, 0, 0, 1).
struct po : matrix4x4
{
  constexpr po() : matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}
  po(const vector3d& x_axis, const vector3d& y_axis, const vector3d& z_axis, const vector3d& position);
  po(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz, float px, float py,
     float pz);
  po(const vector3d& facing, const vector3d& up, const vector3d& position);
  po(const vector3d& position, const quaternion& q, float scale);

  // Up is kept (normalised); facing is only a hint made perpendicular to it.
  void set_po(const vector3d& facing, const vector3d& up, const vector3d& position);
  void set_po(const vector3d& position, const quaternion& q, float scale);

  vector3d get_x_facing() const { return row(0); }
  vector3d get_y_facing() const { return row(1); }
  vector3d get_z_facing() const { return row(2); }
  vector3d get_facing() const { return row(2); }
  vector3d get_position() const { return row(3); }
  void set_position(const vector3d& p);

  void set_translate(const vector3d& t);
  void set_scale(const vector3d& s);
  void scale3x3(float k);

  // Pure rotations with zero translation; angles within 0.0001 of 0 give the identity.
  void set_rotate_x(float a);
  void set_rotate_y(float a);
  void set_rotate_z(float a);
  void set_rot(const vector3d& axis, float a);
  // The vector's length is the angle, its direction the axis.
  void set_rot(const vector3d& rotation);

  // Turns the facing axis toward the point, the side axis horizontal; the position stays.
  void set_facing(const vector3d& target);

  void set_orientation(const orientation& o);
  orientation get_orientation() const;

  float get_scale() const;
  quaternion get_quaternion() const;
  bool has_nonuniform_scaling() const;

  po operator*(const po& b) const
  {
    po out;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        out.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
    for (int c = 0; c < 3; ++c)
      out.m[3][c] = m[3][0] * b.m[0][c] + m[3][1] * b.m[1][c] + m[3][2] * b.m[2][c] + b.m[3][c];
    return out;
  }
  // The rotation becomes this * inc; the positions are summed, not transformed.
  void add_increment(po* inc);
  // Rigid inverse, in storage shared by every call: copy it before the next call.
  const po& inverse() const;

  vector3d slow_xform(const vector3d& p) const { return non_affine_slow_xform(p) + get_position(); }
  vector3d non_affine_slow_xform(const vector3d& v) const { return xform3d_0(*this, v); }
  vector3d inverse_xform(const vector3d& p) const;
  vector3d non_affine_inverse_xform(const vector3d& v) const;

  // Re-orthonormalises the rotation by columns (this also removes scale).
  void fixup();
  // Removes a uniform scale, judged by the length of row 0.
  void non_affine_normalize();

private:
  vector3d row(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
  void set_row(int r, const vector3d& v);
  void set_rows(const vector3d& x_axis, const vector3d& y_axis, const vector3d& z_axis);
};

static_assert(sizeof(po) == 64);

inline constexpr po po_identity_matrix{};

// out = a * b; out may be a or b.
void fast_po_mul(po& out, const po& a, const po& b);
// The transform with its rotation re-orthonormalised and scaled uniformly by k about its own
// position, which stays.
po scaled_in_place(po p, float k);
