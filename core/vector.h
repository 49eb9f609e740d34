#pragma once

#include <cmath>
#include <cstdint>

// Small maths values: plain, copied freely, default construction leaves them unset.

struct vector2d
{
  float x, y;

  vector2d() = default;
  constexpr vector2d(float x_, float y_) : x(x_), y(y_) {}

  // Left unchanged when too short to have a direction.
  void set_length(float len);
};

// Squared lengths at or below this have no direction.
inline constexpr float min_length2 = 1e-10f;

struct vector3d
{
  float x, y, z;

  vector3d() = default;
  constexpr vector3d(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  vector3d& operator+=(const vector3d& v)
  {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  vector3d& operator-=(const vector3d& v)
  {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  vector3d& operator*=(float k)
  {
    x *= k;
    y *= k;
    z *= k;
    return *this;
  }
  vector3d& operator/=(float d) { return *this *= 1.0f / d; }

  float length2() const { return x * x + y * y + z * z; }
  float length() const
  {
    const float l2 = length2();
    return l2 > 0.0f ? std::sqrt(l2) : 0.0f;
  }
  float xz_length2() const { return x * x + z * z; }
  float xz_length() const;

  // Both leave vectors with a squared length not above min_length2 unchanged.
  vector3d& normalize()
  {
    const float l2 = length2();
    if (l2 > min_length2)
      *this *= 1.0f / std::sqrt(l2);
    return *this;
  }
  void set_length(float len);
};

struct vector4d
{
  float x, y, z, w;

  vector4d() = default;
  constexpr vector4d(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// A point in whole pixels.
struct vector2di
{
  int x, y;
};

// Angles in the game's files are in degrees.
inline constexpr float degrees_to_radians = 0.017453292f;

static_assert(sizeof(vector2d) == 8);
static_assert(sizeof(vector3d) == 12);
static_assert(sizeof(vector4d) == 16);

constexpr vector3d operator+(const vector3d& a, const vector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr vector3d operator-(const vector3d& a, const vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr vector3d operator-(const vector3d& v) { return {-v.x, -v.y, -v.z}; }
constexpr vector3d operator*(const vector3d& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
constexpr vector3d operator*(float k, const vector3d& v) { return {v.x * k, v.y * k, v.z * k}; }
constexpr vector3d operator/(const vector3d& v, float d) { return v * (1.0f / d); }

constexpr float dot(const vector3d& a, const vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr vector3d cross(const vector3d& a, const vector3d& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// -1, 0 or 1 (0 for NaN too).
inline int sign_of(float v) { return v < 0.0f ? -1 : (v > 0.0f ? 1 : 0); }

// A copy of v, normalized as normalize() does.
inline vector3d normalized(vector3d v) { return v.normalize(); }

inline constexpr vector3d XVEC{1.0f, 0.0f, 0.0f};
inline constexpr vector3d YVEC{0.0f, 1.0f, 0.0f};
inline constexpr vector3d ZVEC{0.0f, 0.0f, 1.0f};
inline constexpr vector3d ZEROVEC{0.0f, 0.0f, 0.0f};
// Passed where a position is optional to mean "no position"; the callee tests for it.
inline constexpr vector3d IGNORE_LOC{1e11f, 1e11f, 1e11f};

// Byte order blue, green, red, alpha, as the graphics library expects.
struct color32
{
  std::uint8_t b, g, r, a;

  color32() = default;
  constexpr color32(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
      : b(blue), g(green), r(red), a(alpha)
  {
  }
};

static_assert(sizeof(color32) == 4);

// Red, green, blue, alpha from the high byte down.
inline unsigned int pack_rgba(color32 c)
{
  return static_cast<unsigned int>(c.r) << 24 | static_cast<unsigned int>(c.g) << 16 |
         static_cast<unsigned int>(c.b) << 8 | c.a;
}

// Channels nominally 0 to 1.
struct color
{
  float r, g, b, a;

  color() = default;
  constexpr color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // Channels times 255, truncated; not clamped, the low byte is kept.
  color32 to_color32() const;
};

static_assert(sizeof(color) == 16);

// Wraps into 0 to 2pi; a negative exact multiple of 2pi gives 2pi.
float clip_angle(float a);
// atan2 that gives 0 or +-pi/2 when x is nearly 0 instead of trusting the library there.
float safe_atan2(float y, float x);
// Writes 0 and 1 for angles within 0.0001 of 0, else the library sine and cosine.
void fast_sin_cos_approx(float a, float* s, float* c);

// A countdown in seconds that stops at 0.
struct simple_timer
{
  float remaining;

  simple_timer() : remaining(0.0f) {}
  simple_timer(float seconds) : remaining(seconds) {}
  simple_timer& operator=(float seconds)
  {
    remaining = seconds;
    return *this;
  }
  simple_timer& operator-=(float dt);
  // True once the timer has run out; it stays out until set again.
  bool frame_advance(float dt);
};

// A value that glides linearly to a target over a given time.
struct interpolated_value
{
  float value;
  float rate;
  float target;
  float time_left;

  // Jumps at once; the rate is kept.
  interpolated_value& operator=(float v);
  void set_value(float target_value, float time);
  void frame_advance(float dt);
};
