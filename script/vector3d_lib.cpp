/*
 * Implements the script type "vector3d" and the script functions that work on it. Each function is
 * a small object whose call operator pops its operands off the VM stack, computes, and pushes one
 * result, a number or a three-float vector. Two base classes do the popping for the commonest
 * shapes, two vectors or one, so their subclasses supply just the arithmetic. A table ties each
 * class to the script signature it serves, and the registration function makes the type and hands
 * that table over. No state is kept between calls; operands and results travel on the stack.
 */
#include "script/vector3d_lib.h"

#include "core/chunk_file.h"
#include "core/vector.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The square root as the console took it, s times its reciprocal root; only positive sums
// are rooted.
float root(float s) { return s > 0.0f ? s * (1.0f / std::sqrt(s)) : 0.0f; }

// A function of two vectors: the object and its argument, or the two arguments of a
// global function; they lie on the stack in that order.
class vector_pair_function : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The second operand was pushed last, so it comes off first. Popping in the other order would
    // flip the sign of subtraction and of the cross product, while dot, distance and equality
    // would hide the mistake.
    const vector3d b = slf::pop_vector(stack);
    const vector3d a = slf::pop_vector(stack);
    return apply(stack, a, b);
  }

protected:
  // Called with both operands already off the stack; an override pushes exactly one result, and
  // what it returns becomes the result of the whole call.
  virtual bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const = 0;
};

// A number of one vector, the object.
class vector_measure : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(measure(slf::pop_vector(stack))); }

protected:
  // Gets the vector by value's reference and never sees the stack; the caller pushes the number it
  // returns.
  virtual float measure(const vector3d& v) const = 0;
};

// The three numbers already are the vector; there is no object below them.
class slf_vector3d_construct_t : public global_function
{
public:
  using global_function::global_function;
  // The arguments were pushed x, y, z, which is the layout of the value itself, so leaving the
  // stack untouched returns the vector.
  bool operator()(vm_stack&, entry_t) override { return true; }
  // Three four-byte numbers. The decoder subtracts this from the result's bytes to get the stack
  // effect of the call: 12 - 12 = 0, matching an operator that moves nothing.
  int argument_bytes() const override { return 12; }
};

class slf_vector3d_add_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    slf::push_vector(stack, a + b);
    return true;
  }
};

class slf_vector3d_subtract_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    slf::push_vector(stack, a - b);
    return true;
  }
};

class slf_vector3d_mul_scalar_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The factor lies above the vector, so it must be popped first.
    const float k = stack.pop_num();
    slf::push_vector(stack, slf::pop_vector(stack) * k);
    return true;
  }
};

// One division and three multiplications; a divisor of 0 gives what floating point gives.
class slf_vector3d_div_scalar_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Dividing (8, 4, 2) by 4 gives k = 0.25 and the result (2, 1, 0.5). With a divisor of 0, k is
    // infinite: (1, 0, 0) becomes infinity in x and NaN in y and z, since 0 times infinity is no
    // number.
    const float k = 1.0f / stack.pop_num();
    slf::push_vector(stack, slf::pop_vector(stack) * k);
    return true;
  }
};

// Exact comparison without tolerance: 0 and -0 are equal, and a vector holding a NaN is unequal
// even to itself.
bool same(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class slf_vector3d_equal_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    return stack.push_num(slf::truth(same(a, b)));
  }
};

class slf_vector3d_not_equal_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    // Negates the shared test, so for any pair exactly one of the two operators is true, NaN
    // included.
    return stack.push_num(slf::truth(!same(a, b)));
  }
};

class slf_vector3d_length_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  // (3, 4, 0) sums to 25 and gives 5; the zero vector gives 0 through the guard in root.
  float measure(const vector3d& v) const override { return root(v.length2()); }
};

class slf_vector3d_length2_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  // Skips the root, which is enough for comparing lengths, as squares keep their order.
  float measure(const vector3d& v) const override { return v.length2(); }
};

class slf_vector3d_xy_norm_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  // z is left out: (3, 4, 12) gives 5, not 13.
  float measure(const vector3d& v) const override { return root(v.x * v.x + v.y * v.y); }
};

class slf_vector3d_xz_norm_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  // y is left out: (3, 12, 4) gives 5.
  float measure(const vector3d& v) const override { return root(v.x * v.x + v.z * v.z); }
};

class slf_vector3d_x_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  float measure(const vector3d& v) const override { return v.x; }
};

class slf_vector3d_y_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  float measure(const vector3d& v) const override { return v.y; }
};

class slf_vector3d_z_t : public vector_measure
{
public:
  using vector_measure::vector_measure;

protected:
  float measure(const vector3d& v) const override { return v.z; }
};

class slf_dot3_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    return stack.push_num(dot(a, b));
  }
};

class slf_cross3_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    slf::push_vector(stack, cross(a, b));
    return true;
  }
};

// A vector too short to have a direction comes back unchanged.
class slf_normal3_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    vector3d v = slf::pop_vector(stack);
    const float l2 = v.length2();
    // The limit applies to the squared length, so it stands for a length of 1e-5. It also keeps
    // the division below away from zero.
    if (l2 > 1e-10f)
    {
      const float len = root(l2);
      // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
      v = {v.x / len, v.y / len, v.z / len};
    }
    slf::push_vector(stack, v);
    return true;
  }
};

class slf_distance3d_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    return stack.push_num(root((a - b).length2()));
  }
};

// The quotient is kept within -1 to 1: rounding takes it just outside for parallel vectors,
// where the arc cosine would give no number.
class slf_angle_between3_t : public vector_pair_function
{
public:
  using vector_pair_function::vector_pair_function;

protected:
  bool apply(vm_stack& stack, const vector3d& a, const vector3d& b) const override
  {
    // Zero when either vector has no length, or when the product underflows.
    const float p = root(a.length2()) * root(b.length2());
    // Must precede the division: 0 / 0 is NaN, which the clamp would let through. Such a pair has
    // angle 0.
    if (p == 0.0f)
      return stack.push_num(0.0f);
    // Radians from 0 to pi. For (1, 0, 0) and (0, 2, 0) the quotient is 0 / 2, giving about 1.571.
    return stack.push_num(std::acos(std::clamp(dot(a, b) / p, -1.0f, 1.0f)));
  }
};

// Class, signature, result type and factory. The operators pop without checking, so a signature
// must name exactly what its class takes off the stack, and the result type what it pushes.
const library_entry vector3d_entries[] = {
  {"vector3d", "vector3d(num,num,num)", "vector3d", make_library_function<slf_vector3d_construct_t>},
  {"vector3d", "operator+(vector3d)", "vector3d", make_library_function<slf_vector3d_add_t>},
  {"vector3d", "operator-(vector3d)", "vector3d", make_library_function<slf_vector3d_subtract_t>},
  {"vector3d", "operator*(num)", "vector3d", make_library_function<slf_vector3d_mul_scalar_t>},
  {"vector3d", "operator/(num)", "vector3d", make_library_function<slf_vector3d_div_scalar_t>},
  {"vector3d", "operator==(vector3d)", "num", make_library_function<slf_vector3d_equal_t>},
  {"vector3d", "operator!=(vector3d)", "num", make_library_function<slf_vector3d_not_equal_t>},
  {"vector3d", "length()", "num", make_library_function<slf_vector3d_length_t>},
  {"vector3d", "length2()", "num", make_library_function<slf_vector3d_length2_t>},
  {"vector3d", "xy_norm()", "num", make_library_function<slf_vector3d_xy_norm_t>},
  {"vector3d", "xz_norm()", "num", make_library_function<slf_vector3d_xz_norm_t>},
  {"vector3d", "x()", "num", make_library_function<slf_vector3d_x_t>},
  {"vector3d", "y()", "num", make_library_function<slf_vector3d_y_t>},
  {"vector3d", "z()", "num", make_library_function<slf_vector3d_z_t>},
  {"_global_slc", "dot(vector3d,vector3d)", "num", make_library_function<slf_dot3_t>},
  {"_global_slc", "cross(vector3d,vector3d)", "vector3d", make_library_function<slf_cross3_t>},
  {"_global_slc", "normal(vector3d)", "vector3d", make_library_function<slf_normal3_t>},
  {"_global_slc", "distance3d(vector3d,vector3d)", "num", make_library_function<slf_distance3d_t>},
  {"_global_slc", "angle_between(vector3d,vector3d)", "num", make_library_function<slf_angle_between3_t>},
};
} // namespace

// 12 bytes is three floats, the same size read_value copies and the constructor function declares.
slc_vector3d_t::slc_vector3d_t() : script_library_class("vector3d", 12, nullptr) {}

void slc_vector3d_t::read_value(chunk_file& file, char* dst)
{
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  for (float& f : xyz)
    serial_in(file, &f);
  // dst is a plain byte pointer that needs room for 12 bytes; memcpy makes no demand on its
  // alignment.
  std::memcpy(dst, xyz, 12);
}

void register_vector3d_lib()
{
  new slc_vector3d_t;
  register_library_entries(vector3d_entries);
}

// The span views a table with static storage, so it stays valid for the whole run and copies
// nothing.
std::span<const library_entry> vector3d_library_entries() { return vector3d_entries; }
