/*
 * Builds, combines, inverts and repairs 4x4 transforms, and converts them to and from quaternions.
 * Vectors are rows multiplied from the left, so rows 0 to 2 hold the axes, row 3 the position, and
 * in a * b the transform a acts first. The matrix4x4 methods do general algebra, while the po
 * methods treat the matrix as a placed frame and often assume its axes are perpendicular and
 * equally long. The po rotations and the quaternion conversions share one sign of angle;
 * make_rotate uses the opposite one. po::inverse hands out a reference to storage shared by the
 * whole program.
 */
#include "core/transform.h"

#include "core/error.h"

#include <cmath>

namespace
{
bool is_zero_angle(float a) { return a > -0.0001f && a < 0.0001f; }

float det3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
  return a * e * i + b * f * g + c * d * h - c * e * g - b * d * i - a * f * h;
}

// Determinant of the 3x3 left after striking out one row and one column.
float minor_det(const matrix4x4& mat, int row, int col)
{
  // Filled row by row, so the nine values reach det3 in reading order; row and col must both be 0
  // to 3 for exactly nine to be kept.
  float v[9];
  int n = 0;
  for (int r = 0; r < 4; ++r)
  {
    if (r == row)
      continue;
    for (int c = 0; c < 4; ++c)
      if (c != col)
        v[n++] = mat.m[r][c];
  }
  return det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// Rows of the rotation by angle a about the unit axis (x, y, z); the transpose of this is
// the other of the two forms the engine uses.
void axis_rotation(float out[3][3], const vector3d& axis, float a)
{
  // The formula holds only for a unit axis: any other length adds scale and skew, so callers
  // normalize first or require it.
  float s, c;
  fast_sin_cos_approx(a, &s, &c);
  const float t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  out[0][0] = t * x * x + c;
  out[0][1] = t * x * y - z * s;
  out[0][2] = t * x * z + y * s;
  out[1][0] = t * x * y + z * s;
  out[1][1] = t * y * y + c;
  out[1][2] = t * y * z - x * s;
  out[2][0] = t * x * z - y * s;
  out[2][1] = t * y * z + x * s;
  out[2][2] = t * z * z + c;
}

// The product of two upper 3x3 parts.
void mul3x3(float out[3][3], const matrix4x4& a, const matrix4x4& b)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
}

float dot4(const quaternion& a, const quaternion& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// Backs the reference po::inverse returns; the next call, on any po, overwrites it.
po po_result;
}

void matrix4x4::identity() { *this = identity_matrix; }

void matrix4x4::make_translate(const vector3d& t)
{
  identity();
  m[3][0] = t.x;
  m[3][1] = t.y;
  m[3][2] = t.z;
}

void matrix4x4::make_scale(const vector3d& s)
{
  identity();
  m[0][0] = s.x;
  m[1][1] = s.y;
  m[2][2] = s.z;
}

// The axis must already be of unit length. Writing the transpose makes a quarter turn about z
// carry the row vector (1, 0, 0) to (0, 1, 0); po::set_rot carries it to (0, -1, 0).
void matrix4x4::make_rotate(const vector3d& axis, float angle)
{
  identity();
  if (is_zero_angle(angle))
    return;
  float rows[3][3];
  axis_rotation(rows, axis, angle);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m[r][c] = rows[c][r];
}

void matrix4x4::make_projection(float view_angle, float ratio, float near, float far, float shift)
{
  *this = matrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  m[0][0] = 1.0f / std::tan(view_angle / 2.0f);
  m[1][1] = m[0][0] / ratio;
  // Depth after the divide by w runs from 0 at near to 1 at far when shift is 0. With near 1 and
  // far 101, this is 1.01 and m[3][2] is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
  m[2][2] = far / (far - near);
  // Copies the incoming z into w, which makes the later divide shrink things with distance.
  m[2][3] = 1.0f;
  m[3][2] = m[2][2] * (shift - near);
}

// Scales the position in row 3 along with the axes; po::scale3x3 leaves the position alone.
void matrix4x4::scale(float k)
{
  for (auto& row : m)
    for (int c = 0; c < 3; ++c)
      row[c] *= k;
}

// Expands along row 0, with the signs alternating from plus at column 0.
float matrix4x4::det() const
{
  float d = 0.0f;
  for (int c = 0; c < 4; ++c)
  {
    const float term = m[0][c] * minor_det(*this, 0, c);
    d = (c & 1) ? d - term : d + term;
  }
  return d;
}

matrix4x4 matrix4x4::Cof() const
{
  matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
    {
      const float d = minor_det(*this, r, c);
      out.m[r][c] = ((r + c) & 1) ? -d : d;
    }
  return out;
}

matrix4x4 matrix4x4::adjugate() const
{
  const matrix4x4 cof = Cof();
  matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = cof.m[c][r];
  return out;
}

// Adjugate over determinant, so it also handles scale, skew and projections, which po::inverse
// does not. A uniform scale of 2 has determinant 8 and adjugate diagonal 4, 4, 4, 8, giving 0.5,
// 0.5, 0.5, 1. Only a determinant of exactly zero returns the identity.
matrix4x4 matrix4x4::inverse() const
{
  const float d = det();
  if (d == 0.0f)
    return identity_matrix;
  const float k = 1.0f / d;
  matrix4x4 out = adjugate();
  for (auto& row : out.m)
    for (float& e : row)
      e *= k;
  return out;
}

// Row 2 keeps its direction, row 1 loses its part along row 2, and row 0 is rebuilt from both. The
// old row 0 is ignored, so a mirrored frame comes out right-handed. Position and column 3 stay as
// they were.
void matrix4x4::orthonormalize()
{
  vector3d r1(m[1][0], m[1][1], m[1][2]);
  vector3d r2(m[2][0], m[2][1], m[2][2]);
  r2.normalize();
  r1 -= dot(r1, r2) * r2;
  r1.normalize();
  const vector3d r0 = cross(r1, r2);
  const vector3d rows[3] = {r0, r1, r2};
  for (int r = 0; r < 3; ++r)
  {
    m[r][0] = rows[r].x;
    m[r][1] = rows[r].y;
    m[r][2] = rows[r].z;
  }
}

matrix4x4 operator*(const matrix4x4& a, const matrix4x4& b)
{
  matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  return out;
}

vector4d xform4d(const matrix4x4& m, const vector4d& v)
{
  float out[4];
  for (int c = 0; c < 4; ++c)
    out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
  return {out[0], out[1], out[2], out[3]};
}

// Expects a pure rotation; scale must be divided out beforehand, as po::get_quaternion does.
quaternion::quaternion(const matrix4x4& mat)
{
  const auto& m = mat.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f)
  {
    // For a rotation, trace + 1 is 4w², so r is 2w. A positive trace keeps w above 0.5 and the
    // division well conditioned.
    const float r = std::sqrt(trace + 1.0f);
    const float f = 0.5f / r;
    w = r / 2.0f;
    x = (m[2][1] - m[1][2]) * f;
    y = (m[0][2] - m[2][0]) * f;
    z = (m[1][0] - m[0][1]) * f;
    return;
  }
  // Otherwise solve first for the component with the largest diagonal entry. The triples stay
  // cyclic (0 1 2, 1 2 0, 2 0 1), which keeps the sign of w right.
  int i = 0, j = 1, k = 2;
  if (m[1][1] > m[0][0])
  {
    i = 1;
    j = 2;
    k = 0;
  }
  if (m[2][2] > m[i][i])
  {
    i = 2;
    j = 0;
    k = 1;
  }
  // A half turn about x has diagonal 1, -1, -1: sum is 4, r is 2 and x becomes 1. A true rotation
  // gives at least 1 here, so the guards below matter only for other input.
  const float sum = m[i][i] - m[j][j] - m[k][k] + 1.0f;
  const float r = sum > 0.0f ? std::sqrt(sum) : sum;
  const float f = r != 0.0f ? 0.5f / r : 0.0f;
  float v[3];
  v[i] = r / 2.0f;
  v[j] = (m[i][j] + m[j][i]) * f;
  v[k] = (m[k][i] + m[i][k]) * f;
  w = (m[k][j] - m[j][k]) * f;
  x = v[0];
  y = v[1];
  z = v[2];
}

// Assumes a unit quaternion and overwrites all sixteen entries, clearing any position.
void quaternion::to_matrix(matrix4x4* out) const
{
  *out = matrix4x4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y), 0.0f,
                   2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x), 0.0f,
                   2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f, 0.0f, 0.0f,
                   0.0f, 1.0f);
}

// Both inputs should be unit length. The weights are sines of the partial angles: for quaternions
// 90 degrees apart and t = 0.5, each is about 0.707.
quaternion slerp(const quaternion& a, const quaternion& b, float t)
{
  float d = dot4(a, b);
  if (d > 0.999999f)
    return a;
  quaternion to = b;
  // q and -q are the same rotation, so negating b takes the shorter arc. At t = 1 the result may
  // therefore be -b.
  if (d < 0.0f)
  {
    d = -d;
    // Rounding can push the dot product past 1, where acos would give NaN.
    if (d > 1.0f)
      d = 1.0f;
    to = quaternion(-b.w, -b.x, -b.y, -b.z);
  }
  const float theta = std::acos(d);
  // Catches b close to -a, which the first test misses because d was still negative there;
  // sin(theta) would be zero below.
  if (std::fabs(theta) < 1e-7f)
    return a;
  const float k = 1.0f / std::sin(theta);
  const float ka = std::sin((1.0f - t) * theta) * k;
  const float kb = std::sin(t * theta) * k;
  return {ka * a.w + kb * to.w, ka * a.x + kb * to.x, ka * a.y + kb * to.y, ka * a.z + kb * to.z};
}

po::po(const vector3d& x_axis, const vector3d& y_axis, const vector3d& z_axis, const vector3d& position)
{
  set_rows(x_axis, y_axis, z_axis);
  set_position(position);
  m[3][3] = 1.0f;
}

po::po(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz, float px, float py,
       float pz)
    : po(vector3d(xx, xy, xz), vector3d(yx, yy, yz), vector3d(zx, zy, zz), vector3d(px, py, pz))
{
}

po::po(const vector3d& facing, const vector3d& up, const vector3d& position) { set_po(facing, up, position); }

po::po(const vector3d& position, const quaternion& q, float scale) { set_po(position, q, scale); }

// The up direction wins: facing only picks the side, and the z axis is facing made perpendicular
// to up. With up (0, 1, 0) and facing (0, 1, 1), z becomes (0, 0, 1). The two must not be
// parallel, or their cross product has no direction.
void po::set_po(const vector3d& facing, const vector3d& up, const vector3d& position)
{
  vector3d u = up;
  u.normalize();
  vector3d f = facing;
  f.normalize();
  vector3d x = cross(u, f);
  x.normalize();
  set_rows(x, u, cross(x, u));
  set_position(position);
  m[3][3] = 1.0f;
}

void po::set_po(const vector3d& position, const quaternion& q, float scale)
{
  q.to_matrix(this);
  // Qualified because the parameter hides the method's name. The position is set afterwards, since
  // this scaling would change it.
  matrix4x4::scale(scale);
  set_position(position);
}

void po::set_position(const vector3d& p) { set_row(3, p); }

void po::set_translate(const vector3d& t)
{
  identity();
  set_position(t);
}

void po::set_scale(const vector3d& s) { make_scale(s); }

void po::scale3x3(float k)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m[r][c] *= k;
}

void po::set_rotate_x(float a)
{
  float s, c;
  fast_sin_cos_approx(a, &s, &c);
  identity();
  m[1][1] = c;
  m[1][2] = -s;
  m[2][1] = s;
  m[2][2] = c;
}

void po::set_rotate_y(float a)
{
  float s, c;
  fast_sin_cos_approx(a, &s, &c);
  identity();
  m[0][0] = c;
  m[0][2] = s;
  m[2][0] = -s;
  m[2][2] = c;
}

void po::set_rotate_z(float a)
{
  float s, c;
  fast_sin_cos_approx(a, &s, &c);
  identity();
  m[0][0] = c;
  m[0][1] = -s;
  m[1][0] = s;
  m[1][1] = c;
}

void po::set_rot(const vector3d& axis, float a)
{
  identity();
  if (is_zero_angle(a))
    return;
  if (axis.length2() <= min_length2)
  {
    warning("set_rot: rotation axis (%g, %g, %g) has no direction; no rotation made.", axis.x, axis.y, axis.z);
    return;
  }
  vector3d unit = axis;
  unit.normalize();
  float rows[3][3];
  axis_rotation(rows, unit, a);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m[r][c] = rows[r][c];
}

void po::set_rot(const vector3d& rotation)
{
  const float angle = rotation.length();
  // The vector's length is the angle: (0, 0, 1.5) turns by 1.5 about z. A tiny vector is passed
  // undivided, which is harmless because its angle counts as zero before the axis is looked at.
  set_rot(angle > 1e-5f ? rotation / angle : rotation, angle);
}

// Points the z axis at the target with the x axis kept level. The rows become unit length, so
// earlier scale is lost, while the position stays.
void po::set_facing(const vector3d& target)
{
  vector3d d = target - get_position();
  // No direction to face: keep the current axes rather than collapse them.
  if (d.length2() <= min_length2)
    return;
  d.normalize();
  // Within about 0.8 degrees of straight up or down the level x axis below would shrink towards
  // zero, so fixed axes are used.
  if (d.y > 0.9999f && d.y < 1.0001f)
  {
    set_rows(XVEC, vector3d(0, 0, -1), YVEC);
    return;
  }
  if (d.y > -1.0001f && d.y < -0.9999f)
  {
    set_rows(XVEC, ZVEC, vector3d(0, -1, 0));
    return;
  }
  vector3d x(d.z, 0.0f, -d.x);
  x.normalize();
  vector3d y = cross(d, x);
  y.normalize();
  set_rows(x, y, d);
}

void po::set_orientation(const orientation& o)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m[r][c] = o.m[r][c];
}

orientation po::get_orientation() const
{
  orientation o;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      o.m[r][c] = m[r][c];
  return o;
}

float po::get_scale() const { return row(0).length(); }

// Divides all three rows by the length of row 0, so only uniform scale is removed properly.
quaternion po::get_quaternion() const
{
  const float len = get_scale();
  // A collapsed frame has no rotation to give.
  if (len == 0.0f)
    return {1.0f, 0.0f, 0.0f, 0.0f};
  matrix4x4 unscaled = *this;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      unscaled.m[r][c] /= len;
  return quaternion(unscaled);
}

bool po::has_nonuniform_scaling() const
{
  const float len2[3] = {row(0).length2(), row(1).length2(), row(2).length2()};
  for (int i = 0; i < 3; ++i)
  {
    const float other = len2[(i + 1) % 3];
    // The limits apply to squared lengths, so axes may differ by about 2 percent. Lengths 1 and
    // 1.03 square to 1 and 1.0609, and 1 is below 0.96 * 1.0609, so they count as nonuniform.
    if (len2[i] < 0.96f * other || len2[i] > 1.04f * other)
      return true;
  }
  return false;
}

void fast_po_mul(po& out, const po& a, const po& b) { out = a * b; }

// Rotations multiply but positions simply add, so the increment's rotation does not swing the
// position around the origin as a full product would.
void po::add_increment(po* inc)
{
  float rot[3][3];
  mul3x3(rot, *this, *inc);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m[r][c] = rot[r][c];
  set_position(get_position() + inc->get_position());
}

// Transposes the axes, which inverts them only when they are perpendicular and of unit length.
// Copy the result if it must outlive another call.
const po& po::inverse() const
{
  const vector3d p = get_position();
  // Built completely before the shared result is written, since this object may itself be that
  // result, as in a chained inverse().inverse().
  const po inv(vector3d(m[0][0], m[1][0], m[2][0]), vector3d(m[0][1], m[1][1], m[2][1]),
               vector3d(m[0][2], m[1][2], m[2][2]), -vector3d(dot(p, row(0)), dot(p, row(1)), dot(p, row(2))));
  po_result = inv;
  return po_result;
}

vector3d po::inverse_xform(const vector3d& p) const { return non_affine_inverse_xform(p - get_position()); }

vector3d po::non_affine_inverse_xform(const vector3d& v) const
{
  return {dot(v, row(0)), dot(v, row(1)), dot(v, row(2))};
}

// Works on columns, keeping the direction of column 0; scale is removed and the position row is
// untouched. The last cross product needs no normalizing, its inputs being perpendicular unit
// vectors.
void po::fixup()
{
  vector3d c0(m[0][0], m[1][0], m[2][0]);
  const vector3d c1_old(m[0][1], m[1][1], m[2][1]);
  c0.normalize();
  vector3d c2 = cross(c0, c1_old);
  c2.normalize();
  const vector3d c1 = cross(c2, c0);
  const vector3d cols[3] = {c0, c1, c2};
  for (int c = 0; c < 3; ++c)
  {
    m[0][c] = cols[c].x;
    m[1][c] = cols[c].y;
    m[2][c] = cols[c].z;
  }
}

void po::non_affine_normalize()
{
  const float len = get_scale();
  // Lengths within 0.1 percent of 1 are left alone. A zero first row clears the whole 3x3 instead
  // of dividing by zero.
  if (len < 0.999f || len > 1.001f)
    scale3x3(len == 0.0f ? 0.0f : 1.0f / len);
}

void po::set_row(int r, const vector3d& v)
{
  m[r][0] = v.x;
  m[r][1] = v.y;
  m[r][2] = v.z;
}

void po::set_rows(const vector3d& x_axis, const vector3d& y_axis, const vector3d& z_axis)
{
  set_row(0, x_axis);
  set_row(1, y_axis);
  set_row(2, z_axis);
  m[0][3] = 0.0f;
  m[1][3] = 0.0f;
  m[2][3] = 0.0f;
}

// Sets the scale to k rather than multiplying by it, because fixup strips the old one: a frame
// scaled by 3 with k = 2 ends at 2. The position is saved and restored since the product would
// scale it too.
po scaled_in_place(po p, float k)
{
  const vector3d at = p.get_position();
  p.set_position(vector3d{0.0f, 0.0f, 0.0f});
  p.fixup();
  po scale;
  scale.set_scale(vector3d{k, k, k});
  p = p * scale;
  p.set_position(at);
  return p;
}
