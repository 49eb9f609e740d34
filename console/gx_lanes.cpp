// The stage chains of console::gx compiled for each triangle and run eight pixels at a
// time. Compiling resolves every stage input to a slot of eight 16-bit lanes once: the
// values a pixel starts from, the constants, the texels and colours of the batch, and
// each stage's results, which take slots of their own, so that a later stage reads what
// an earlier one wrote without anything being copied. A stage output that only passes a
// value on takes that value's slot; results nobody reads are not worked out, textures
// nobody reads not sampled. The arithmetic is the general combiner's, lane by lane.

#include "console/gx_lanes.h"
#include "console/gx_pixel.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#ifdef TARNOK_WIDE_LANES
#include <immintrin.h>
#endif

// Built a second time for hosts with AVX2 (gx_lanes_wide.cpp). Only what this file defines
// takes the wider instructions: the inline functions of the headers above stay as the
// baseline builds them, since the program keeps one copy of each whichever file made it.
#ifdef TARNOK_WIDE_LANES
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define TARNOK_LANES_ENTRY fill_triangle_in_wide_lanes
#else
#define TARNOK_LANES_ENTRY fill_triangle_in_narrow_lanes
#endif

namespace console::gx::detail {

namespace {

constexpr int lanes = 8;

using i16x8 = std::int16_t __attribute__((vector_size(16)));
using u16x8 = std::uint16_t __attribute__((vector_size(16)));
using i32x4 = std::int32_t __attribute__((vector_size(16)));
using i32x2 = std::int32_t __attribute__((vector_size(8)));
using f32x4 = float __attribute__((vector_size(16)));
using f32x2 = float __attribute__((vector_size(8)));
using f64x2 = double __attribute__((vector_size(16)));
using u64x2 = std::uint64_t __attribute__((vector_size(16)));

// Four doubles, held only in locals: as arguments they would change how functions are
// called on hosts without wide vectors.
using f64x4 = double __attribute__((vector_size(32)));

#ifdef TARNOK_WIDE_LANES
// Eight lanes of 32 bits in one vector.
using i32v = std::int32_t __attribute__((vector_size(32)));
using f32v = float __attribute__((vector_size(32)));
constexpr int lane_vectors = 1;
#else
// Eight lanes of 32 bits, four to a vector.
using i32v = i32x4;
using f32v = f32x4;
constexpr int lane_vectors = 2;
#endif
constexpr int per_vector = lanes / lane_vectors;

struct i32x8
{
  i32v h[lane_vectors];
};
struct f32x8
{
  f32v h[lane_vectors];
};

// v in every lane. Floats are taken less a zero, which keeps -0.0 and folds away; a zero
// added would cost an add in each loop and turn -0.0 into +0.0.
template <class V, class T>
[[gnu::always_inline]] inline V splat(T v)
{
  using part = std::remove_cvref_t<decltype(V{}[0])>;
  if constexpr (std::is_floating_point_v<part>)
    return static_cast<part>(v) - V{};
  else
    return V{} + static_cast<part>(v);
}

template <class V>
[[gnu::always_inline]] inline V clamp_lanes(V v, V lo, V hi)
{
  v = v > lo ? v : lo;
  return v < hi ? v : hi;
}

[[gnu::always_inline]] inline i16x8 clamp8_lanes(i16x8 v)
{
  return clamp_lanes(v, i16x8{}, splat<i16x8>(255));
}

template <class L, class T>
[[gnu::always_inline]] inline L splat_lanes(T v)
{
  L out;
  for (auto& part : out.h)
    part = splat<std::remove_cvref_t<decltype(part)>>(v);
  return out;
}

[[gnu::always_inline]] inline int lane(const i32x8& v, int k) { return v.h[k / per_vector][k % per_vector]; }

// Lanes 0 to 3 and 4 to 7, and eight lanes from them.
template <class L>
[[gnu::always_inline]] inline auto low_lanes(const L& v)
{
  return __builtin_shufflevector(v.h[0], v.h[0], 0, 1, 2, 3);
}
template <class L>
[[gnu::always_inline]] inline auto high_lanes(const L& v)
{
  return __builtin_shufflevector(v.h[lane_vectors - 1], v.h[lane_vectors - 1], 4 % per_vector, 5 % per_vector,
                                 6 % per_vector, 7 % per_vector);
}
[[gnu::always_inline]] inline i32x8 joined_lanes(i32x4 low, i32x4 high)
{
#ifdef TARNOK_WIDE_LANES
  return {{__builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7)}};
#else
  return {{low, high}};
#endif
}

#ifdef TARNOK_WIDE_LANES
// Tested as one vector: taken apart, the lanes would cost an extract for each 64 bits.
[[gnu::always_inline]] inline bool any_lane(const i32x8& v)
{
  const auto bits = reinterpret_cast<__m256i>(v.h[0]);
  return _mm256_testz_si256(bits, bits) == 0;
}

[[gnu::always_inline]] inline bool all_lanes(const i32x8& v)
{
  return _mm256_testc_si256(reinterpret_cast<__m256i>(v.h[0]), _mm256_set1_epi32(-1)) != 0;
}
#else
// The lanes' bits, 64 to a part.
[[gnu::always_inline]] inline void lane_words(const i32x8& v, std::uint64_t out[4]) { std::memcpy(out, &v, sizeof v); }

[[gnu::always_inline]] inline bool any_lane(const i32x8& v)
{
  std::uint64_t w[4];
  lane_words(v, w);
  return (w[0] | w[1] | w[2] | w[3]) != 0;
}

[[gnu::always_inline]] inline bool all_lanes(const i32x8& v)
{
  std::uint64_t w[4];
  lane_words(v, w);
  return (w[0] & w[1] & w[2] & w[3]) == ~std::uint64_t{0};
}
#endif

// Whether every lane holds what the first does.
[[gnu::always_inline]] inline bool same_lanes(const i32x8& v)
{
  const i32v first = splat<i32v>(v.h[0][0]);
  i32x8 same;
  for (int h = 0; h < lane_vectors; ++h)
    same.h[h] = v.h[h] == first;
  return all_lanes(same);
}

[[gnu::always_inline]] inline i16x8 pack_lanes(const i32x8& v)
{
  return __builtin_convertvector(__builtin_shufflevector(low_lanes(v), high_lanes(v), 0, 1, 2, 3, 4, 5, 6, 7), i16x8);
}

// to_channel in every lane: the parts are clamped (as bits, so that a value that is not a
// number becomes 0) before they are converted.
[[gnu::always_inline]] inline i16x8 channel_lanes(const f32x8& v)
{
  const f32v zero{}, top = splat<f32v>(255.0f), half = splat<f32v>(0.5f);
  i32x8 out;
  for (int h = 0; h < lane_vectors; ++h) {
    const i32v above = v.h[h] > zero;
    const i32v below = v.h[h] < top;
    const i32v kept = reinterpret_cast<i32v>(v.h[h] + half) & above & below;
    const i32v at_top = reinterpret_cast<i32v>(top) & ~below & above;
    out.h[h] = __builtin_convertvector(reinterpret_cast<f32v>(kept | at_top), i32v);
  }
  return pack_lanes(out);
}

// ---- Texture sampling

// How one axis of a level turns the lanes' coordinates into texel indices. A clamped
// axis keeps its coordinates where the clamp of the index gives what it would give for
// any coordinate beyond, so that its indices need no clamp of their own but at the ends.
struct lane_axis
{
  float size;
  float lo, hi;
  int last;
  int mask;
  // Neither clamped nor a power of two repeated: each lane's index wraps on its own.
  bool each;
  wrap mode;
};

struct lane_level
{
  const std::uint64_t* texels;
  int width;
  // The width as a power of two, or -1.
  int row_shift;
  lane_axis s, t;
  // Both axes repeat with power-of-two sizes: an index is its whole coordinate masked.
  bool masked;
};

struct lane_sampler
{
  lane_level near_level, far_level;
  bool linear;
  int far_weight;
};

lane_axis axis_of(int size, int mask, wrap mode, bool linear)
{
  lane_axis a{static_cast<float>(size), -coordinate_limit, coordinate_limit, size - 1, mask, false, mode};
  if (mask < 0 && mode == wrap::clamp) {
    a.lo = linear ? -1.0f : 0.0f;
    a.hi = static_cast<float>(size - 1);
  }
  a.each = mask < 0 && mode != wrap::clamp;
  return a;
}

lane_level level_of(const level_view& v, bool linear)
{
  lane_level l{v.texels, v.width, -1, axis_of(v.width, v.mask_s, v.wrap_s, linear),
               axis_of(v.height, v.mask_t, v.wrap_t, linear), false};
  if ((v.width & (v.width - 1)) == 0)
    l.row_shift = __builtin_ctz(static_cast<unsigned>(v.width));
  l.masked = v.mask_s >= 0 && v.mask_t >= 0 && l.row_shift >= 0;
  return l;
}

lane_sampler sampler_of(const stage_sampler& sp)
{
  return {level_of(sp.near_level, sp.linear), level_of(sp.far_level, sp.linear), sp.linear, sp.far_weight};
}

// The lanes' coordinates in texels along an axis, for a linear filter half a texel back.
template <bool Linear, class V>
[[gnu::always_inline]] inline V scaled_lanes(V c, const lane_axis& a)
{
  return Linear ? c * a.size - 0.5f : c * a.size;
}

// fixed_coordinate of the coordinates scaled for a linear filter, kept within the axis'
// bounds first.
[[gnu::always_inline]] inline i32x8 fixed_lanes(const f32x8& c, const lane_axis& a)
{
  const f32v lo = splat<f32v>(a.lo), hi = splat<f32v>(a.hi);
  constexpr double raise = 1073741824.0;
  f32x8 kept;
  for (int h = 0; h < lane_vectors; ++h) {
    f32v v = scaled_lanes<true>(c.h[h], a);
    // As fixed_coordinate: what is not a number becomes the lower bound.
    v = v > lo ? v : lo;
    kept.h[h] = v < hi ? v : hi;
  }
  // In doubles four lanes a vector, which every host's vectors hold in two.
  const f32x4 half_lanes[2] = {low_lanes(kept), high_lanes(kept)};
  i32x4 out[2];
  for (int h = 0; h < 2; ++h) {
    const f64x4 d = __builtin_convertvector(half_lanes[h], f64x4) * 256.0 + raise;
    out[h] = __builtin_convertvector(d, i32x4) - static_cast<int>(raise);
  }
  return joined_lanes(out[0], out[1]);
}

// fixed_lanes(c) >> 8 without a linear filter, in floats: the scaled coordinate rounded
// down, but for the values from -2^-32 to 0, which the rounding in fixed_coordinate takes
// to 0. Scaling and rounding down are exact in floats within the axis' bounds.
[[gnu::always_inline]] inline i32x8 whole_lanes(const f32x8& c, const lane_axis& a)
{
  const f32v lo = splat<f32v>(a.lo), hi = splat<f32v>(a.hi), hair = splat<f32v>(0x1p-32f);
  i32x8 out;
  for (int h = 0; h < lane_vectors; ++h) {
    f32v v = scaled_lanes<false>(c.h[h], a);
    v = v > lo ? v : lo;
    v = v < hi ? v : hi;
    // Truncated, then one less (a mask is -1) where that lies above the value; compared
    // with the value raised by 2^-32, which changes the outcome for those from -2^-32 to 0
    // alone.
    const i32v cut = __builtin_convertvector(v, i32v);
    out.h[h] = cut + (__builtin_convertvector(cut, f32v) > v + hair);
  }
  return out;
}

// The texel index along an axis of a whole-texel coordinate i (and of i + 1: next), given
// the axis' bounds on the coordinates.
[[gnu::always_inline]] inline int axis_index(int i, const lane_axis& a, bool next)
{
  const int at = next ? i + 1 : i;
  if (a.mask >= 0)
    return at & a.mask;
  if (a.each)
    return wrap_index(at, a.last + 1, -1, a.mode);
  return next ? std::min(at, a.last) : std::max(at, 0);
}

// axis_index in every lane.
[[gnu::always_inline]] inline i32x8 index_lanes(const i32x8& i, const lane_axis& a, bool next)
{
  i32x8 w;
  if (a.each) {
    for (int k = 0; k < lanes; ++k)
      w.h[k / per_vector][k % per_vector] = axis_index(lane(i, k), a, next);
    return w;
  }
  for (int h = 0; h < lane_vectors; ++h) {
    w.h[h] = next ? i.h[h] + 1 : i.h[h];
    if (a.mask >= 0)
      w.h[h] &= a.mask;
    else if (next)
      w.h[h] = w.h[h] < a.last ? w.h[h] : a.last;
    else
      w.h[h] = w.h[h] > 0 ? w.h[h] : 0;
  }
  return w;
}

[[gnu::always_inline]] inline int texel_index(const lane_level& l, int x, int y)
{
  return (l.row_shift >= 0 ? y << l.row_shift : y * l.width) + x;
}

// The texel indices of the lanes.
[[gnu::always_inline]] inline i32x8 texel_index_lanes(const lane_level& l, const i32x8& x, const i32x8& y)
{
  i32x8 at;
  for (int h = 0; h < lane_vectors; ++h)
    at.h[h] = (l.row_shift >= 0 ? y.h[h] << l.row_shift : y.h[h] * l.width) + x.h[h];
  return at;
}

// The texel indices of the lanes, to address with: never negative, so unsigned, which
// needs no widening of its sign.
[[gnu::always_inline]] inline void texel_indices(const lane_level& l, const i32x8& x, const i32x8& y,
                                                std::uint32_t out[lanes])
{
  const i32x8 at = texel_index_lanes(l, x, y);
  std::memcpy(out, &at, sizeof at);
}

// The texel of a level at the place a lane's fixed coordinates u and v give.
template <bool Linear>
[[gnu::always_inline]] inline std::uint64_t texel_at(const lane_level& l, int u, int v)
{
  const int x0 = axis_index(u >> 8, l.s, false), y0 = axis_index(v >> 8, l.t, false);
  const std::uint64_t* row0 = l.texels + texel_index(l, 0, y0);
  if (!Linear)
    return row0[x0];
  const int x1 = axis_index(u >> 8, l.s, true), y1 = axis_index(v >> 8, l.t, true);
  const std::uint64_t* row1 = l.texels + texel_index(l, 0, y1);
  const auto fs = static_cast<unsigned>(u & 255), ft = static_cast<unsigned>(v & 255);
  return lerp_words(lerp_words(row0[x0], row0[x1], fs), lerp_words(row1[x0], row1[x1], fs), ft);
}

// The weights of lanes 2p and 2p + 1, each over the four parts of its word.
[[gnu::always_inline]] inline void pair_weights(u16x8 w, u16x8 out[4])
{
  const u16x8 lo = __builtin_shufflevector(w, w, 0, 0, 1, 1, 2, 2, 3, 3);
  const u16x8 hi = __builtin_shufflevector(w, w, 4, 4, 5, 5, 6, 6, 7, 7);
  out[0] = __builtin_shufflevector(lo, lo, 0, 1, 0, 1, 2, 3, 2, 3);
  out[1] = __builtin_shufflevector(lo, lo, 4, 5, 4, 5, 6, 7, 6, 7);
  out[2] = __builtin_shufflevector(hi, hi, 0, 1, 0, 1, 2, 3, 2, 3);
  out[3] = __builtin_shufflevector(hi, hi, 4, 5, 4, 5, 6, 7, 6, 7);
}

// lerp_words on the two words of each vector: a by 256 - f (rest) and b by f.
[[gnu::always_inline]] inline u16x8 lerp_pairs(u16x8 a, u16x8 b, u16x8 f, u16x8 rest)
{
  return (a * rest + b * f + 128) >> 8;
}

// The bilinear mix of the lanes of a pair: the texels top left, top right, bottom left and
// bottom right of each, weighed by wx across and wy down.
[[gnu::always_inline]] inline u16x8 bilinear_pairs(u16x8 top_left, u16x8 top_right, u16x8 bottom_left,
                                                   u16x8 bottom_right, u16x8 wx, u16x8 wy)
{
  const u16x8 rest_x = 256 - wx;
  const u16x8 top = lerp_pairs(top_left, top_right, wx, rest_x), bottom = lerp_pairs(bottom_left, bottom_right, wx, rest_x);
  return lerp_pairs(top, bottom, wy, 256 - wy);
}

// The 16 bytes from a texel on: it and the texel after it.
[[gnu::always_inline]] inline u16x8 neighbours(const std::uint64_t* texels, std::uint32_t at)
{
  u16x8 v;
  std::memcpy(&v, texels + at, sizeof v);
  return v;
}

// The texels of a level at the lanes' coordinates: one word for all of them when they
// read one place, else the words of lanes 2p and 2p + 1 side by side in pairs[p].
struct lane_texels
{
  bool uniform;
  // The fixed coordinates of the place, when uniform, and the width of the cell that
  // reads its texel, in 256ths of a texel.
  int u, v;
  int cell;
  // Every lane's coordinates are alike, as a lookup's are: later batches likely read the
  // place again, which is worth holding it for.
  bool lookup;
  std::uint64_t word;
  u16x8 pairs[4];
};

// Whether every lane holds what the first does, bit for bit.
[[gnu::always_inline]] inline bool alike_lanes(const f32x8& v)
{
  i32x8 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return same_lanes(bits);
}

// The nearest texels of a level at the lanes' coordinates; a batch within one texel reads
// it once, and holds the whole texel.
[[gnu::always_inline]] inline void fetch_nearest_lanes(const lane_level& l, const f32x8& s, const f32x8& t, lane_texels& out)
{
  const i32x8 ui = whole_lanes(s, l.s), vi = whole_lanes(t, l.t);
  out.uniform = same_lanes(ui) && same_lanes(vi);
  if (out.uniform) {
    out.u = lane(ui, 0) * 256;
    out.v = lane(vi, 0) * 256;
    out.cell = 256;
    out.lookup = alike_lanes(s) && alike_lanes(t);
    out.word = texel_at<false>(l, out.u, out.v);
    return;
  }
  const i32x8 x0 = index_lanes(ui, l.s, false), y0 = index_lanes(vi, l.t, false);
  std::uint32_t at0[lanes];
  texel_indices(l, x0, y0, at0);
  for (int p = 0; p < 4; ++p)
    out.pairs[p] = reinterpret_cast<u16x8>(u64x2{l.texels[at0[2 * p]], l.texels[at0[2 * p + 1]]});
}

// A word in both halves of a vector.
[[gnu::always_inline]] inline u16x8 word_lanes(std::uint64_t w)
{
  return reinterpret_cast<u16x8>(u64x2{w, w});
}

// The texels of a batch whose lanes all lie in one cell, from whole texel (x, y) on, as a
// magnified texture mostly reads: its four texels are read once for every lane. Where the
// texel across or down is the same one (at a clamped edge), its weight counts for nothing.
[[gnu::always_inline]] inline void fetch_cell_lanes(const lane_level& l, const i32x8& u, const i32x8& v, int x, int y,
                                                    lane_texels& out)
{
  const int x0 = axis_index(x, l.s, false), x1 = axis_index(x, l.s, true);
  const std::uint64_t* row0 = l.texels + texel_index(l, 0, axis_index(y, l.t, false));
  const std::uint64_t* row1 = l.texels + texel_index(l, 0, axis_index(y, l.t, true));
  const u16x8 top_left = word_lanes(row0[x0]), top_right = word_lanes(row0[x1]);
  const u16x8 bottom_left = word_lanes(row1[x0]), bottom_right = word_lanes(row1[x1]);
  i32x8 fs, ft;
  for (int h = 0; h < lane_vectors; ++h) {
    fs.h[h] = u.h[h] & 255;
    ft.h[h] = v.h[h] & 255;
  }
  u16x8 wx[4], wy[4];
  pair_weights(reinterpret_cast<u16x8>(pack_lanes(fs)), wx);
  pair_weights(reinterpret_cast<u16x8>(pack_lanes(ft)), wy);
  for (int p = 0; p < 4; ++p)
    out.pairs[p] = bilinear_pairs(top_left, top_right, bottom_left, bottom_right, wx[p], wy[p]);
}

void fetch_linear_lanes(const lane_level& l, const f32x8& s, const f32x8& t, lane_texels& out)
{
  const i32x8 u = fixed_lanes(s, l.s), v = fixed_lanes(t, l.t);
  out.uniform = same_lanes(u) && same_lanes(v);
  if (out.uniform) {
    // As a lookup by a colour the same over the triangle: the texture is read once.
    out.u = lane(u, 0);
    out.v = lane(v, 0);
    out.cell = 1;
    out.lookup = true;
    out.word = texel_at<true>(l, out.u, out.v);
    return;
  }
  i32x8 ui, vi;
  for (int h = 0; h < lane_vectors; ++h) {
    ui.h[h] = u.h[h] >> 8;
    vi.h[h] = v.h[h] >> 8;
  }
  if (same_lanes(ui) && same_lanes(vi)) {
    fetch_cell_lanes(l, u, v, lane(ui, 0), lane(vi, 0), out);
    return;
  }
  const i32x8 x0 = index_lanes(ui, l.s, false), y0 = index_lanes(vi, l.t, false);
  std::uint32_t at0[lanes];
  texel_indices(l, x0, y0, at0);
  const i32x8 x1 = index_lanes(ui, l.s, true), y1 = index_lanes(vi, l.t, true);
  std::uint32_t at1[lanes];
  texel_indices(l, x0, y1, at1);
  // A lane whose texels across are x0 and x0 + 1, or x0 twice (weighed 0 across, so that
  // the texel after x0 counts for nothing), reads them as a pair of neighbours.
  i32x8 fs, ft, apart;
  for (int h = 0; h < lane_vectors; ++h) {
    const i32v same = x1.h[h] == x0.h[h];
    apart.h[h] = ~same & (x1.h[h] != x0.h[h] + 1);
    fs.h[h] = u.h[h] & 255 & ~same;
    ft.h[h] = v.h[h] & 255;
  }
  u16x8 wx[4], wy[4];
  pair_weights(reinterpret_cast<u16x8>(pack_lanes(fs)), wx);
  pair_weights(reinterpret_cast<u16x8>(pack_lanes(ft)), wy);
  for (int p = 0; p < 4; ++p) {
    const u16x8 a0 = neighbours(l.texels, at0[2 * p]), b0 = neighbours(l.texels, at0[2 * p + 1]);
    const u16x8 a1 = neighbours(l.texels, at1[2 * p]), b1 = neighbours(l.texels, at1[2 * p + 1]);
    out.pairs[p] = bilinear_pairs(__builtin_shufflevector(a0, b0, 0, 1, 2, 3, 8, 9, 10, 11),
                                  __builtin_shufflevector(a0, b0, 4, 5, 6, 7, 12, 13, 14, 15),
                                  __builtin_shufflevector(a1, b1, 0, 1, 2, 3, 8, 9, 10, 11),
                                  __builtin_shufflevector(a1, b1, 4, 5, 6, 7, 12, 13, 14, 15), wx[p], wy[p]);
  }
  if (!any_lane(apart))
    return;
  // Lanes that wrap or mirror across take their texels one by one.
  for (int k = 0; k < lanes; ++k) {
    if (lane(apart, k) == 0)
      continue;
    u64x2 pair = reinterpret_cast<u64x2>(out.pairs[k / 2]);
    pair[k % 2] = texel_at<true>(l, lane(u, k), lane(v, k));
    out.pairs[k / 2] = reinterpret_cast<u16x8>(pair);
  }
}

void fetch_lanes(const lane_level& l, bool linear, const f32x8& s, const f32x8& t, lane_texels& out)
{
  if (linear)
    fetch_linear_lanes(l, s, t, out);
  else
    fetch_nearest_lanes(l, s, t, out);
}

// Eight spread words, two to a vector, as their parts, red, green, blue and alpha, each
// in eight lanes.
[[gnu::always_inline]] inline void spread_to_lanes(const u16x8 v[4], i16x8 out[4])
{
  // Each vector holds red, blue, green and alpha of one word, then of the other.
  const u16x8 a = __builtin_shufflevector(v[0], v[1], 0, 8, 1, 9, 2, 10, 3, 11);
  const u16x8 b = __builtin_shufflevector(v[0], v[1], 4, 12, 5, 13, 6, 14, 7, 15);
  const u16x8 c = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
  const u16x8 d = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
  const u16x8 e0 = __builtin_shufflevector(v[2], v[3], 0, 8, 1, 9, 2, 10, 3, 11);
  const u16x8 f0 = __builtin_shufflevector(v[2], v[3], 4, 12, 5, 13, 6, 14, 7, 15);
  const u16x8 e = __builtin_shufflevector(e0, f0, 0, 8, 1, 9, 2, 10, 3, 11);
  const u16x8 f = __builtin_shufflevector(e0, f0, 4, 12, 5, 13, 6, 14, 7, 15);
  out[0] = reinterpret_cast<i16x8>(__builtin_shufflevector(c, e, 0, 1, 2, 3, 8, 9, 10, 11));
  out[2] = reinterpret_cast<i16x8>(__builtin_shufflevector(c, e, 4, 5, 6, 7, 12, 13, 14, 15));
  out[1] = reinterpret_cast<i16x8>(__builtin_shufflevector(d, f, 0, 1, 2, 3, 8, 9, 10, 11));
  out[3] = reinterpret_cast<i16x8>(__builtin_shufflevector(d, f, 4, 5, 6, 7, 12, 13, 14, 15));
}

// The place a texture without a second level was last read at by every lane of a
// batch: coordinates (scaled along each axis as fixed_lanes scales them) within these
// bounds surely read it again, so its texel is kept.
struct held_texel
{
  bool valid = false;
  // The stage's texel slots hold its parts.
  bool in_slots = false;
  f32v lo_s, hi_s, lo_t, hi_t;
  i16x8 parts[4];
};

// The float next below x, which is finite: std::nextafter towards minus infinity, without
// the call.
[[gnu::always_inline]] inline float float_below(float x)
{
  if (x == 0.0f)
    return -std::numeric_limits<float>::denorm_min();
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = x > 0.0f ? bits - 1 : bits + 1;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

[[gnu::always_inline]] inline float float_above(float x) { return -float_below(-x); }

// The scaled coordinates whose fixed value surely lies from c to c + width - 1: from
// c / 256, which is exact, to short of the next cell by more than the rounding in
// fixed_coordinate moves a value; at the axis' bounds, everything beyond. False when
// c / 256 is not exact as a float.
bool cell_of(int c, int width, const lane_axis& a, f32v& lo, f32v& hi)
{
  if (c <= -(1 << 24) || c >= (1 << 24))
    return false;
  constexpr float beyond = std::numeric_limits<float>::infinity();
  const float start = static_cast<float>(c) / 256.0f;
  constexpr double margin = 1.0 / (1 << 21);
  const double high = (c + width - margin) / 256.0;
  float end = static_cast<float>(high);
  if (end > high)
    end = float_below(end);
  lo = splat<f32v>(start <= a.lo ? -beyond : start);
  hi = splat<f32v>(start >= a.hi ? beyond : end);
  return true;
}

template <bool Linear>
[[gnu::always_inline]] inline bool holds(const held_texel& held, const lane_level& l, const f32x8& s, const f32x8& t)
{
  i32x8 in;
  for (int h = 0; h < lane_vectors; ++h) {
    const f32v u = scaled_lanes<Linear>(s.h[h], l.s), v = scaled_lanes<Linear>(t.h[h], l.t);
    in.h[h] = (u >= held.lo_s) & (u <= held.hi_s) & (v >= held.lo_t) & (v <= held.hi_t);
  }
  return all_lanes(in);
}

// Whether the lanes read the held texel again.
[[gnu::always_inline]] inline bool holds(const held_texel& held, const lane_sampler& sp, const f32x8& s, const f32x8& t)
{
  return held.valid && (sp.linear ? holds<true>(held, sp.near_level, s, t) : holds<false>(held, sp.near_level, s, t));
}

// The floats nearest outside [low, high]; false when either end is not a number or too far
// out to bound a coordinate.
bool float_bounds(double low, double high, float& lo, float& hi)
{
  if (!std::isfinite(low) || !std::isfinite(high) || std::abs(low) > 1e30 || std::abs(high) > 1e30)
    return false;
  lo = static_cast<float>(low);
  hi = static_cast<float>(high);
  if (lo > low)
    lo = float_below(lo);
  if (hi < high)
    hi = float_above(hi);
  return true;
}

// A coordinate along a row, as the lanes work it out: its attribute starts at r and steps
// by s, divided by 1/w, which starts at q and steps by d (1 without perspective), from
// pixel 0 to pixel last.
struct row_coordinate
{
  float r, s;
  double q, d;
  int last;
  bool perspective;
};

// Float bounds on every pixel's coordinate along the row. The exact quotient is monotonic
// along a row, so its ends bound it; the lanes' rounding (a few units in the last place of
// the parts summed and of the quotient) is allowed for eight times over. False when 1/w
// is not surely positive or a bound is not a number.
bool coordinate_bounds(const row_coordinate& c, float& lo, float& hi)
{
  constexpr double unit = 1.0 / (1 << 24);
  double value[2], below = 0.0;
  for (int e = 0; e < 2; ++e) {
    const double i = e == 0 ? 0.0 : c.last;
    const double den = c.perspective ? c.q + c.d * i : 1.0;
    // Far from any cancellation in 1/w, whose rounding in doubles is then nothing beside
    // that in floats.
    if (!(den > 0.0) || (std::abs(c.q) + std::abs(c.d) * c.last) > (1 << 20) * den)
      return false;
    value[e] = (c.r + c.s * i) / den;
    below = e == 0 ? den : std::min(below, den);
  }
  const double parts = std::abs(double{c.r}) + 2.0 * std::abs(double{c.s}) * c.last;
  const double err = 8.0 * unit * (parts / below + std::max(std::abs(value[0]), std::abs(value[1])));
  return float_bounds(std::min(value[0], value[1]) - err, std::max(value[0], value[1]) + err, lo, hi);
}

// Whether every pixel of a row reads the held texel: the scaled bounds of both of its
// coordinates lie within the held place's, the scaling being monotonic.
template <bool Linear>
bool row_holds(const held_texel& held, const lane_level& l, const row_coordinate& s, const row_coordinate& t)
{
  float s_lo, s_hi, t_lo, t_hi;
  if (!coordinate_bounds(s, s_lo, s_hi) || !coordinate_bounds(t, t_lo, t_hi))
    return false;
  const f32x4 lows = scaled_lanes<Linear>(f32x4{s_lo, s_lo, s_lo, s_lo}, l.s);
  const f32x4 highs = scaled_lanes<Linear>(f32x4{s_hi, s_hi, s_hi, s_hi}, l.s);
  const f32x4 t_lows = scaled_lanes<Linear>(f32x4{t_lo, t_lo, t_lo, t_lo}, l.t);
  const f32x4 t_highs = scaled_lanes<Linear>(f32x4{t_hi, t_hi, t_hi, t_hi}, l.t);
  return lows[0] >= held.lo_s[0] && highs[0] <= held.hi_s[0] && t_lows[0] >= held.lo_t[0] && t_highs[0] <= held.hi_t[0];
}

bool row_holds(const held_texel& held, const lane_sampler& sp, const row_coordinate& s, const row_coordinate& t)
{
  return held.valid && (sp.linear ? row_holds<true>(held, sp.near_level, s, t) : row_holds<false>(held, sp.near_level, s, t));
}

// Float bounds on a coordinate at every pixel of the triangle that hold what
// coordinate_bounds gives for any of its rows. Where 1/w is positive at the corners, and so
// over the triangle, the exact quotient takes its extremes at the corners; the rows'
// allowance for rounding is taken at its worst over the triangle, twice over, which also
// covers rounding a row's start to a float. False where a row's own bounds could fail.
bool triangle_bounds(const triangle_job& t, int attr, float& lo, float& hi)
{
  constexpr double unit = 1.0 / (1 << 24);
  constexpr double beyond = std::numeric_limits<double>::infinity();
  const plane& p = t.planes[attr];
  double low = beyond, high = -beyond, below = beyond;
  double start = 0.0, terms = 0.0, top = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double fx = static_cast<double>(t.X[i]) / subpixel - t.x0, fy = static_cast<double>(t.Y[i]) / subpixel - t.y0;
    const double r = p.base + p.dx * fx + p.dy * fy;
    const double den = t.perspective ? t.q0 + t.dqdx * fx + t.dqdy * fy : 1.0;
    if (!(den > 0.0))
      return false;
    low = std::min(low, r / den);
    high = std::max(high, r / den);
    below = std::min(below, den);
    top = std::max(top, den);
    start = std::max(start, std::abs(r));
    terms = std::max(terms, std::abs(double{p.base}) + std::abs(p.dx * fx) + std::abs(p.dy * fy));
  }
  const int last = t.px1 - t.px0;
  const double d = t.perspective ? t.dqdx : 0.0;
  if (top + std::abs(d) * last > (1 << 19) * below)
    return false;
  const double parts = start + terms / (1 << 20) + 2.0 * std::abs(double{p.dx}) * last;
  const double err = 16.0 * unit * (parts / below + std::max(std::abs(low), std::abs(high)));
  return float_bounds(low - err, high + err, lo, hi);
}

// A fetch's coordinates over the triangle, scaled as holds scales them: worked out at the
// first row that could read a held texel, then kept for the triangle.
struct triangle_place
{
  bool known = false;
  bool bounded = false;
  float lo_s, hi_s, lo_t, hi_t;
};

template <bool Linear>
void place_in_triangle(const triangle_job& t, const lane_level& l, int s_attr, triangle_place& place)
{
  float s_lo, s_hi, t_lo, t_hi;
  place.known = true;
  place.bounded = triangle_bounds(t, s_attr, s_lo, s_hi) && triangle_bounds(t, s_attr + 1, t_lo, t_hi);
  if (!place.bounded)
    return;
  place.lo_s = scaled_lanes<Linear>(s_lo, l.s);
  place.hi_s = scaled_lanes<Linear>(s_hi, l.s);
  place.lo_t = scaled_lanes<Linear>(t_lo, l.t);
  place.hi_t = scaled_lanes<Linear>(t_hi, l.t);
}

// Whether every pixel of the triangle reads the held texel, which then every row does.
bool triangle_holds(const triangle_job& t, const held_texel& held, const lane_sampler& sp, int s_attr,
                    triangle_place& place)
{
  if (!place.known) {
    if (sp.linear)
      place_in_triangle<true>(t, sp.near_level, s_attr, place);
    else
      place_in_triangle<false>(t, sp.near_level, s_attr, place);
  }
  return place.bounded && place.lo_s >= held.lo_s[0] && place.hi_s <= held.hi_s[0] && place.lo_t >= held.lo_t[0] &&
         place.hi_t <= held.hi_t[0];
}

// The stage's texels at the lanes' coordinates, as their parts in out[0..3]; a place that
// every lane reads is held.
void sample_lanes(const lane_sampler& sp, held_texel& held, const f32x8& s, const f32x8& t, i16x8 out[4])
{
  lane_texels near;
  fetch_lanes(sp.near_level, sp.linear, s, t, near);
  if (sp.far_weight != 0) {
    lane_texels far;
    fetch_lanes(sp.far_level, sp.linear, s, t, far);
    const auto w = static_cast<unsigned>(sp.far_weight);
    if (near.uniform && far.uniform) {
      near.word = lerp_words(near.word, far.word, w);
    } else {
      const u16x8 weight = splat<u16x8>(w), rest = splat<u16x8>(256 - w);
      for (int p = 0; p < 4; ++p)
        near.pairs[p] = lerp_pairs(near.uniform ? word_lanes(near.word) : near.pairs[p],
                                   far.uniform ? word_lanes(far.word) : far.pairs[p], weight, rest);
      near.uniform = false;
    }
  }
  if (!near.uniform) {
    spread_to_lanes(near.pairs, out);
    held.in_slots = false;
    return;
  }
  for (int k = 0; k < 4; ++k)
    out[k] = held.parts[k] = splat<i16x8>((near.word >> spread_shift[k]) & 0xFF);
  held.valid = sp.far_weight == 0 && near.lookup && cell_of(near.u, near.cell, sp.near_level.s, held.lo_s, held.hi_s) &&
               cell_of(near.v, near.cell, sp.near_level.t, held.lo_t, held.hi_t);
  held.in_slots = true;
}

// ---- Compiled chains

// The slots of a triangle's lanes: constants first, then what each batch fills.
constexpr int zero_slot = 0, one_slot = 1, half_slot = 2;
constexpr int start_slot(int reg, int part) { return 3 + 4 * reg + part; }
constexpr int konst_slot(int stage, int part) { return start_slot(4, 0) + 4 * stage + part; }
constexpr int ras_slot(int channel, int part) { return konst_slot(max_tev_stages, 0) + 4 * channel + part; }
constexpr int tex_slot(int stage, int part) { return ras_slot(2, 0) + 4 * stage + part; }
constexpr int result_slot(int stage, int part) { return tex_slot(max_tev_stages, 0) + 4 * stage + part; }
constexpr int slot_count = result_slot(max_tev_stages, 0);

// The lanes of a triangle's batches, and the places its textures were last read at.
struct lane_file
{
  i16x8 slot[slot_count];
  held_texel held[max_tev_stages];
  triangle_place places[max_tev_stages];
};

// How a stage's lerp of a and b by c comes out, from which of them are 0 or 255.
enum class lerp_form : std::uint8_t { zero, a, b, scaled_b, full };
// What follows the lerp: d + lerp clamped to 8 bits or not, or the whole operation.
enum class op_tail : std::uint8_t { plain_clamped, plain, general };

// One side of a stage: the colour's three parts or the alpha, with the same inputs and
// operation for each part.
struct lane_op
{
  int parts;
  // Slots of a, b, c and d for each part, and of the results.
  int in[4][3];
  int out[3];
  lerp_form form;
  // a, b or c may lie outside 0 to 255 and are clamped first.
  bool clamp_in;
  op_tail tail;
  tev_op op;
  std::int16_t bias;
  tev_scale scale;
  bool clamp;
  void (*run)(const lane_op&, lane_file&);
  // What its inputs vary with: a bit for each fetch, and interpolated_colours.
  unsigned depends;
};

// The bit of a lane_op's depends for colours that change from pixel to pixel.
constexpr unsigned interpolated_colours = 1u << 31;

// A texture each batch samples.
struct lane_fetch
{
  lane_sampler sampler;
  int s_attr;
  int stage;
};

// The chains drawn most, each run as one routine with its values in locals: a map times
// the sum of two other textures (a colour correction by two look-ups), and a map times a
// colour that stays the same along a row.
enum class fused_form : std::uint8_t { none, corrected_map, map_times_colour };

// Where a fused chain's alpha comes from: a slot that stays the same along a row, a
// texture's alpha, or an op of the map's alpha times such a slot.
enum class fused_alpha : std::uint8_t { slot, texture, op };

struct fused_chain
{
  fused_form form = fused_form::none;
  // The fetches the routine reads: the map first, then (corrected_map) the two summed.
  int fetch[3] = {};
  int fetch_count = 0;
  // map_times_colour: the slots of the colour, and of what the alpha op scales by.
  int colour[3] = {};
  int alpha_colour = 0;
  fused_alpha alpha = fused_alpha::slot;
  // The slot, or which of the fetches above.
  int alpha_at = 0;
};

struct compiled_chain
{
  lane_op ops[2 * max_tev_stages];
  int op_count = 0;
  lane_fetch fetches[max_tev_stages];
  int fetch_count = 0;
  // The textured stages without coordinates, which read the texel at (0, 0).
  int corner_stages[max_tev_stages];
  int corner_count = 0;
  // The channels whose colours each batch interpolates, and their attributes, a bit each.
  bool ras[2] = {};
  std::uint32_t colour_attrs = 0;
  int result[4];
  bool clamp_result = false;
  fused_chain fused;
};

// Whether a lerp of that form reads input i (a, b, c or d).
bool reads(lerp_form form, int i)
{
  switch (form) {
  case lerp_form::zero: return i == 3;
  case lerp_form::a: return i == 0 || i == 3;
  case lerp_form::b: return i == 1 || i == 3;
  case lerp_form::scaled_b: return i != 0;
  case lerp_form::full: break;
  }
  return true;
}

// What each op's inputs vary with, through the ops before it.
void find_dependencies(compiled_chain& chain)
{
  unsigned slot_depends[slot_count] = {};
  for (int k = 0; k < chain.fetch_count; ++k)
    for (int p = 0; p < 4; ++p)
      slot_depends[tex_slot(chain.fetches[k].stage, p)] = 1u << k;
  for (int ch = 0; ch < 2; ++ch)
    for (int p = 0; p < 4 && chain.ras[ch]; ++p)
      slot_depends[ras_slot(ch, p)] = interpolated_colours;
  for (int o = 0; o < chain.op_count; ++o) {
    lane_op& op = chain.ops[o];
    op.depends = 0;
    for (int i = 0; i < 4; ++i)
      for (int p = 0; p < op.parts; ++p)
        op.depends |= reads(op.form, i) ? slot_depends[op.in[i][p]] : 0u;
    for (int p = 0; p < op.parts; ++p)
      slot_depends[op.out[p]] = op.depends;
  }
}

template <lerp_form Form, bool ClampIn>
[[gnu::always_inline]] inline i16x8 lerp_lanes(const lane_op& op, const lane_file& f, int p)
{
  const auto input = [&](int i) {
    const i16x8 v = f.slot[op.in[i][p]];
    return ClampIn ? clamp8_lanes(v) : v;
  };
  if constexpr (Form == lerp_form::zero) {
    return i16x8{};
  } else if constexpr (Form == lerp_form::a) {
    return input(0);
  } else if constexpr (Form == lerp_form::b) {
    return input(1);
  } else {
    const i16x8 c = input(2);
    const u16x8 cc = reinterpret_cast<u16x8>(c + (c >> 7));
    const u16x8 b = reinterpret_cast<u16x8>(input(1));
    if constexpr (Form == lerp_form::scaled_b) {
      return reinterpret_cast<i16x8>((b * cc + 128) >> 8);
    } else {
      // No lane passes 65,535: a (256 - cc) + b cc + 128 is at most 255 x 256 + 128.
      const u16x8 a = reinterpret_cast<u16x8>(input(0));
      return reinterpret_cast<i16x8>((a * (256 - cc) + b * cc + 128) >> 8);
    }
  }
}

// The op of a side with Parts parts (3 for the colour, 1 for the alpha).
template <lerp_form Form, bool ClampIn, op_tail Tail, int Parts>
void run_op(const lane_op& op, lane_file& f)
{
  for (int p = 0; p < Parts; ++p) {
    const i16x8 lerp = lerp_lanes<Form, ClampIn>(op, f, p);
    const i16x8 d = f.slot[op.in[3][p]];
    i16x8& out = f.slot[op.out[p]];
    if constexpr (Tail == op_tail::plain_clamped) {
      out = clamp8_lanes(d + lerp);
    } else if constexpr (Tail == op_tail::plain) {
      out = d + lerp;
    } else {
      i16x8 v = (op.op == tev_op::add ? d + lerp : d - lerp) + op.bias;
      switch (op.scale) {
      case tev_scale::one: break;
      case tev_scale::two: v = v + v; break;
      case tev_scale::four: v = v + v + v + v; break;
      case tev_scale::half: v = v >> 1; break;
      }
      out = op.clamp ? clamp8_lanes(v) : clamp_lanes(v, splat<i16x8>(-1024), splat<i16x8>(1023));
    }
  }
}

template <lerp_form Form, bool ClampIn, op_tail Tail>
void (*runner_of(int parts))(const lane_op&, lane_file&)
{
  return parts == 1 ? run_op<Form, ClampIn, Tail, 1> : run_op<Form, ClampIn, Tail, 3>;
}

template <lerp_form Form, bool ClampIn>
void (*runner_of(op_tail tail, int parts))(const lane_op&, lane_file&)
{
  switch (tail) {
  case op_tail::plain_clamped: return runner_of<Form, ClampIn, op_tail::plain_clamped>(parts);
  case op_tail::plain: return runner_of<Form, ClampIn, op_tail::plain>(parts);
  case op_tail::general: break;
  }
  return runner_of<Form, ClampIn, op_tail::general>(parts);
}

template <lerp_form Form>
void (*runner_of(bool clamp_in, op_tail tail, int parts))(const lane_op&, lane_file&)
{
  return clamp_in ? runner_of<Form, true>(tail, parts) : runner_of<Form, false>(tail, parts);
}

void (*runner_of(lerp_form form, bool clamp_in, op_tail tail, int parts))(const lane_op&, lane_file&)
{
  switch (form) {
  case lerp_form::zero: return runner_of<lerp_form::zero>(clamp_in, tail, parts);
  case lerp_form::a: return runner_of<lerp_form::a>(clamp_in, tail, parts);
  case lerp_form::b: return runner_of<lerp_form::b>(clamp_in, tail, parts);
  case lerp_form::scaled_b: return runner_of<lerp_form::scaled_b>(clamp_in, tail, parts);
  case lerp_form::full: break;
  }
  return runner_of<lerp_form::full>(clamp_in, tail, parts);
}

// The slot a colour input reads for one part, given the registers' slots and the stage's.
int color_input_slot(int sel, int part, int stage, const int regs[4][4], const int tex[4], const int ras[4])
{
  switch (static_cast<tev_color_in>(sel)) {
  case tev_color_in::prev: return regs[0][part];
  case tev_color_in::prev_alpha: return regs[0][3];
  case tev_color_in::reg0: return regs[1][part];
  case tev_color_in::reg0_alpha: return regs[1][3];
  case tev_color_in::reg1: return regs[2][part];
  case tev_color_in::reg1_alpha: return regs[2][3];
  case tev_color_in::reg2: return regs[3][part];
  case tev_color_in::reg2_alpha: return regs[3][3];
  case tev_color_in::tex: return tex[part];
  case tev_color_in::tex_alpha: return tex[3];
  case tev_color_in::ras: return ras[part];
  case tev_color_in::ras_alpha: return ras[3];
  case tev_color_in::one: return one_slot;
  case tev_color_in::half: return half_slot;
  case tev_color_in::konst: return konst_slot(stage, part);
  case tev_color_in::zero: return zero_slot;
  }
  return zero_slot;
}

int alpha_input_slot(int sel, int stage, const int regs[4][4], const int tex[4], const int ras[4])
{
  switch (static_cast<tev_alpha_in>(sel)) {
  case tev_alpha_in::prev:
  case tev_alpha_in::reg0:
  case tev_alpha_in::reg1:
  case tev_alpha_in::reg2: return regs[sel][3];
  case tev_alpha_in::tex: return tex[3];
  case tev_alpha_in::ras: return ras[3];
  case tev_alpha_in::konst: return konst_slot(stage, 3);
  case tev_alpha_in::zero: return zero_slot;
  }
  return zero_slot;
}

// Makes the op of one side of a stage, or, when that side only passes a value on, gives
// that value's slots in out without an op. Returns whether an op is needed.
bool plan_op(lane_op& op, int parts, const int in[4][3], tev_op top, int bias, tev_scale scale, bool clamp,
             const bool in_range[slot_count])
{
  op.parts = parts;
  std::memcpy(op.in, in, sizeof op.in);
  const int a = in[0][0], b = in[1][0], c = in[2][0], d = in[3][0];
  if ((a == zero_slot && b == zero_slot) || (c == zero_slot && a == zero_slot) || (c == one_slot && b == zero_slot))
    op.form = lerp_form::zero;
  else if (c == zero_slot)
    op.form = lerp_form::a;
  else if (c == one_slot)
    op.form = lerp_form::b;
  else if (a == zero_slot)
    op.form = lerp_form::scaled_b;
  else
    op.form = lerp_form::full;
  op.clamp_in = false;
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < parts; ++p)
      op.clamp_in = op.clamp_in || (reads(op.form, i) && !in_range[in[i][p]]);
  const bool plain = top == tev_op::add && bias == 0 && scale == tev_scale::one;
  op.tail = !plain ? op_tail::general : clamp ? op_tail::plain_clamped : op_tail::plain;
  op.op = top;
  op.bias = static_cast<std::int16_t>(bias);
  op.scale = scale;
  op.clamp = clamp;
  op.run = runner_of(op.form, op.clamp_in, op.tail, parts);
  if (!plain)
    return true;
  // Values in slots never leave -1024 to 1023, so only clamping to 8 bits can change d; a
  // and b are always clamped.
  const auto passes_on = [&](int i) {
    bool ok = true;
    for (int p = 0; p < parts; ++p) {
      ok = ok && ((i == 3 && !clamp) || in_range[in[i][p]]);
      op.out[p] = in[i][p];
    }
    return ok;
  };
  if (op.form == lerp_form::zero)
    return !passes_on(3);
  if (d == zero_slot && (op.form == lerp_form::a || op.form == lerp_form::b))
    return !passes_on(op.form == lerp_form::a ? 0 : 1);
  return true;
}

// ---- Fused chains: recognised from the compiled ops

// The fetch whose texels parts first to first + count - 1 the slots in[] are, or -1.
int fetch_reading(const compiled_chain& chain, const int* in, int count, int first)
{
  for (int k = 0; k < chain.fetch_count; ++k) {
    bool all = true;
    for (int p = 0; p < count; ++p)
      all = all && in[p] == tex_slot(chain.fetches[k].stage, first + p);
    if (all)
      return k;
  }
  return -1;
}

// Whether a slot keeps its value whatever the batch: the constants and registers' starts,
// and a channel's colour that each batch does not interpolate (the same over the triangle).
bool batch_constant(const compiled_chain& chain, int slot)
{
  if (slot < ras_slot(0, 0))
    return true;
  return slot < tex_slot(0, 0) && !chain.ras[(slot - ras_slot(0, 0)) / 4];
}

// An op clamp8(d + lerp) of that form with parts parts, its inputs within 8 bits.
bool clamped_op(const lane_op& op, int parts, lerp_form form)
{
  return op.parts == parts && op.form == form && !op.clamp_in && op.tail == op_tail::plain_clamped;
}

// The op's inputs i of every part, side by side.
std::array<int, 3> inputs(const lane_op& op, int i)
{
  return {op.in[i][0], op.in[i][1], op.in[i][2]};
}

// Where the result's alpha comes from when no op makes it: false when it changes from
// batch to batch in a way the fused routines do not follow.
bool find_fused_alpha(const compiled_chain& chain, fused_chain& fz)
{
  const int a = chain.result[3];
  for (int k = 0; k < fz.fetch_count; ++k)
    if (a == tex_slot(chain.fetches[fz.fetch[k]].stage, 3)) {
      fz.alpha = fused_alpha::texture;
      fz.alpha_at = k;
      return true;
    }
  fz.alpha = fused_alpha::slot;
  fz.alpha_at = a;
  return batch_constant(chain, a);
}

// The map times the sum of two other textures: clamp8(map x clamp8(first + second)).
bool corrected_map_form(const compiled_chain& chain, fused_chain& fz)
{
  if (chain.op_count != 2 || chain.fetch_count != 3)
    return false;
  const lane_op &sum = chain.ops[0], &scaled = chain.ops[1];
  if (!clamped_op(sum, 3, lerp_form::b) || !clamped_op(scaled, 3, lerp_form::scaled_b))
    return false;
  const int first = fetch_reading(chain, inputs(sum, 1).data(), 3, 0);
  const int second = fetch_reading(chain, inputs(sum, 3).data(), 3, 0);
  const int map = fetch_reading(chain, inputs(scaled, 1).data(), 3, 0);
  if (first < 0 || second < 0 || map < 0 || first == second || map == first || map == second)
    return false;
  for (int p = 0; p < 3; ++p)
    if (scaled.in[2][p] != sum.out[p] || scaled.in[3][p] != zero_slot || chain.result[p] != scaled.out[p])
      return false;
  fz.fetch[0] = map;
  fz.fetch[1] = first;
  fz.fetch[2] = second;
  fz.fetch_count = 3;
  return find_fused_alpha(chain, fz);
}

// The map times a colour the same for every batch, its alpha by an op of the same kind
// or from elsewhere.
bool map_times_colour_form(const compiled_chain& chain, fused_chain& fz)
{
  if (chain.fetch_count != 1 || chain.op_count < 1 || chain.op_count > 2)
    return false;
  const lane_op& op = chain.ops[0];
  if (!clamped_op(op, 3, lerp_form::scaled_b) || fetch_reading(chain, inputs(op, 1).data(), 3, 0) != 0)
    return false;
  for (int p = 0; p < 3; ++p) {
    if (!batch_constant(chain, op.in[2][p]) || op.in[3][p] != zero_slot || chain.result[p] != op.out[p])
      return false;
    fz.colour[p] = op.in[2][p];
  }
  fz.fetch[0] = 0;
  fz.fetch_count = 1;
  if (chain.op_count == 1)
    return find_fused_alpha(chain, fz);
  const lane_op& alpha = chain.ops[1];
  fz.alpha = fused_alpha::op;
  fz.alpha_colour = alpha.in[2][0];
  return clamped_op(alpha, 1, lerp_form::scaled_b) && fetch_reading(chain, alpha.in[1], 1, 3) == 0 &&
         batch_constant(chain, alpha.in[2][0]) && alpha.in[3][0] == zero_slot && chain.result[3] == alpha.out[0];
}

// Which fused routine, if any, runs the chain. Colours that each batch interpolates are
// left to the general path.
void find_fused_form(compiled_chain& chain)
{
  fused_chain fz;
  if (chain.ras[0] || chain.ras[1])
    return;
  if (corrected_map_form(chain, fz))
    fz.form = fused_form::corrected_map;
  else if (fz = {}; map_times_colour_form(chain, fz))
    fz.form = fused_form::map_times_colour;
  else
    fz = {};
  chain.fused = fz;
}

// Whether a stage of a chain for alpha alone reads its texture's alpha as a constant: every
// texel's is the same, which every filter then gives.
bool constant_alpha(const triangle_job& t, const stage_plan& p)
{
  return t.alpha_only && p.textured && p.texture_alpha >= 0;
}

// Compiles the triangle's stages and fills the slots that stay the same while they do.
void compile(const triangle_job& t, compiled_chain& chain, lane_file& f)
{
  bool in_range[slot_count];
  std::fill(std::begin(in_range), std::end(in_range), true);
  f.slot[zero_slot] = i16x8{};
  f.slot[one_slot] = splat<i16x8>(255);
  f.slot[half_slot] = splat<i16x8>(128);
  int regs[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int p = 0; p < 4; ++p)
      regs[r][p] = start_slot(r, p);
    for (int p = 0; p < 3; ++p)
      f.slot[start_slot(r, p)] = splat<i16x8>(t.start->c[2 * r][p]);
    f.slot[start_slot(r, 3)] = splat<i16x8>(t.start->a[r]);
  }
  const bool flat = t.first_attr > 0;
  lane_op* ops = chain.ops;
  int op_count = 0;
  int last_out[4] = {};
  for (int s = 0; s < t.stages; ++s) {
    const stage_plan& p = t.plans[s];
    for (int k = 0; k < 4; ++k)
      f.slot[konst_slot(s, k)] = splat<i16x8>(p.konst[k]);
    int tex[4], ras[4];
    for (int k = 0; k < 4; ++k) {
      tex[k] = p.textured ? tex_slot(s, k) : one_slot;
      ras[k] = p.channel >= 0 ? ras_slot(p.channel, k) : zero_slot;
    }
    if (constant_alpha(t, p))
      f.slot[tex_slot(s, 3)] = splat<i16x8>(p.texture_alpha);
    if (p.textured && p.sampler.coord < 0)
      chain.corner_stages[chain.corner_count++] = s;
    int color_in[4][3], alpha_in[4][3] = {};
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 3; ++k)
        color_in[i][k] = color_input_slot(p.color_in[i], k, s, regs, tex, ras);
      alpha_in[i][0] = alpha_input_slot(p.alpha_in[i], s, regs, tex, ras);
    }
    lane_op& color_op = ops[op_count];
    if (plan_op(color_op, 3, color_in, p.color_op, p.color_bias, p.color_scale, p.color_clamp, in_range)) {
      for (int k = 0; k < 3; ++k) {
        color_op.out[k] = result_slot(s, k);
        in_range[result_slot(s, k)] = p.color_clamp;
      }
      ++op_count;
    }
    const int color_out[3] = {color_op.out[0], color_op.out[1], color_op.out[2]};
    lane_op& alpha_op = ops[op_count];
    if (plan_op(alpha_op, 1, alpha_in, p.alpha_op, p.alpha_bias, p.alpha_scale, p.alpha_clamp, in_range)) {
      alpha_op.out[0] = result_slot(s, 3);
      in_range[result_slot(s, 3)] = p.alpha_clamp;
      ++op_count;
    }
    // Every input above was read before the stage writes its registers.
    for (int k = 0; k < 3; ++k)
      regs[p.color_out][k] = last_out[k] = color_out[k];
    regs[p.alpha_out][3] = last_out[3] = alpha_op.out[0];
  }

  // Backwards from the result, what is read: ops nobody reads are dropped. Alpha reads no
  // colour, so a chain for alpha alone reads none.
  bool live[slot_count] = {};
  for (int k = t.alpha_only ? 3 : 0; k < 4; ++k) {
    chain.result[k] = last_out[k];
    live[last_out[k]] = true;
    chain.clamp_result = chain.clamp_result || !in_range[last_out[k]];
  }
  bool op_live[2 * max_tev_stages] = {};
  for (int o = op_count - 1; o >= 0; --o) {
    const lane_op& op = ops[o];
    for (int p = 0; p < op.parts; ++p)
      op_live[o] = op_live[o] || live[op.out[p]];
    if (!op_live[o])
      continue;
    for (int i = 0; i < 4; ++i)
      for (int p = 0; p < op.parts; ++p)
        live[op.in[i][p]] = live[op.in[i][p]] || reads(op.form, i);
  }
  for (int o = 0; o < op_count; ++o)
    if (op_live[o])
      ops[chain.op_count++] = ops[o];

  for (int s = 0; s < t.stages; ++s) {
    const stage_plan& p = t.plans[s];
    bool read = false;
    for (int k = 0; k < 4; ++k)
      read = read || live[tex_slot(s, k)];
    if (!p.textured || p.sampler.coord < 0 || !read || constant_alpha(t, p))
      continue;
    chain.fetches[chain.fetch_count++] = {{}, t.tex_base + 2 * p.sampler.coord, s};
  }
  for (int ch = 0; ch < t.channels && !flat; ++ch)
    for (int k = 0; k < 4; ++k)
      if (live[ras_slot(ch, k)]) {
        chain.ras[ch] = true;
        chain.colour_attrs |= 1u << (4 * ch + k);
      }
  find_dependencies(chain);
  find_fused_form(chain);
}

// ---- Batches

// The parts of eight colours as they lie in memory, red in the lowest byte, in lanes.
[[gnu::always_inline]] inline void colours_to_lanes(const i32x8& in, i16x8 out[4])
{
  const u16x8 lo = reinterpret_cast<u16x8>(low_lanes(in)), hi = reinterpret_cast<u16x8>(high_lanes(in));
  const u16x8 rg = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
  const u16x8 ba = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
  out[0] = reinterpret_cast<i16x8>(rg & 0xFF);
  out[1] = reinterpret_cast<i16x8>(rg >> 8);
  out[2] = reinterpret_cast<i16x8>(ba & 0xFF);
  out[3] = reinterpret_cast<i16x8>(ba >> 8);
}

[[gnu::always_inline]] inline i32x8 lanes_to_colours(const i16x8 in[4])
{
  const auto part = [&](int p) { return reinterpret_cast<u16x8>(in[p]); };
  const u16x8 rg = part(0) | (part(1) << 8), ba = part(2) | (part(3) << 8);
  return joined_lanes(reinterpret_cast<i32x4>(__builtin_shufflevector(rg, ba, 0, 8, 1, 9, 2, 10, 3, 11)),
                      reinterpret_cast<i32x4>(__builtin_shufflevector(rg, ba, 4, 12, 5, 13, 6, 14, 7, 15)));
}

// Part p of the batch's colours over what is there, by their alpha.
[[gnu::always_inline]] inline i16x8 over_lanes(const i16x8 src[4], const i16x8 dst[4], int p)
{
  const u16x8 a = reinterpret_cast<u16x8>(src[3]);
  const u16x8 v = reinterpret_cast<u16x8>(src[p]) * a + reinterpret_cast<u16x8>(dst[p]) * (255 - a) + 127;
  return reinterpret_cast<i16x8>(v / 255);
}

// A factor of the general blend in every lane, for part p.
[[gnu::always_inline]] inline i16x8 factor_lanes(blend_factor f, const i16x8 src[4], const i16x8 dst[4], bool for_source,
                                                 int p)
{
  const i16x8 full = splat<i16x8>(255);
  switch (f) {
  case blend_factor::zero: return i16x8{};
  case blend_factor::one: return full;
  case blend_factor::other_color: return for_source ? dst[p] : src[p];
  case blend_factor::inv_other_color: return full - (for_source ? dst[p] : src[p]);
  case blend_factor::src_alpha: return src[3];
  case blend_factor::inv_src_alpha: return full - src[3];
  case blend_factor::dst_alpha: return dst[3];
  case blend_factor::inv_dst_alpha: return full - dst[3];
  }
  return i16x8{};
}

// The general blend of one part, (a fa + b fb + 127) / 255 and at most 255, in 16 bits:
// each product of two parts fits, and a sum that does not lies above 255 x 255, so that
// saturating it still gives 255.
[[gnu::always_inline]] inline i16x8 general_blend(i16x8 a, i16x8 fa, i16x8 b, i16x8 fb)
{
  const u16x8 first = reinterpret_cast<u16x8>(a) * reinterpret_cast<u16x8>(fa);
  const u16x8 sum = first + (reinterpret_cast<u16x8>(b) * reinterpret_cast<u16x8>(fb) + 127);
  const u16x8 q = (sum < first ? splat<u16x8>(0xFFFF) : sum) / 255;
  return reinterpret_cast<i16x8>(q < 255 ? q : splat<u16x8>(255));
}

// Part p of the batch's colours blended with what is there, as the general path's
// write_pixel blends one: the alpha part reads the alphas alone.
[[gnu::always_inline]] inline i16x8 blend_part_lanes(blend_kind kind, const i16x8 src[4], const i16x8 dst[4], int p)
{
  switch (kind) {
  case blend_kind::replace: break;
  case blend_kind::over: return over_lanes(src, dst, p);
  case blend_kind::add: return clamp8_lanes(src[p] + dst[p]);
  case blend_kind::subtract: return clamp8_lanes(dst[p] - src[p]);
  case blend_kind::general:
    return general_blend(src[p], factor_lanes(current.blend_src, src, dst, true, p), dst[p],
                         factor_lanes(current.blend_dst, src, dst, false, p));
  }
  return src[p];
}

[[gnu::always_inline]] inline void blend_lanes(blend_kind kind, const i16x8 src[4], i16x8 dst[4])
{
  i16x8 out[4];
  for (int p = 0; p < 4; ++p)
    out[p] = blend_part_lanes(kind, src, dst, p);
  std::copy(out, out + 4, dst);
}

// The alpha compare of every lane.
[[gnu::always_inline]] inline i16x8 alpha_passes_lanes(i16x8 alpha)
{
  const i16x8 p0 = passes(current.alpha_fn0, alpha, splat<i16x8>(current.alpha_ref0));
  const i16x8 p1 = passes(current.alpha_fn1, alpha, splat<i16x8>(current.alpha_ref1));
  switch (current.alpha_combine) {
  case alpha_op::op_and: return p0 & p1;
  case alpha_op::op_or: return p0 | p1;
  case alpha_op::op_xor: return p0 ^ p1;
  case alpha_op::op_xnor: break;
  }
  return ~(p0 ^ p1);
}

// A mask of eight 16-bit lanes as one of 32-bit lanes.
[[gnu::always_inline]] inline i32x8 widened(i16x8 m)
{
  return joined_lanes(reinterpret_cast<i32x4>(__builtin_shufflevector(m, m, 0, 0, 1, 1, 2, 2, 3, 3)),
                      reinterpret_cast<i32x4>(__builtin_shufflevector(m, m, 4, 4, 5, 5, 6, 6, 7, 7)));
}

[[gnu::always_inline]] inline i32x8 chosen(const i32x8& mask, const i32x8& a, const i32x8& b)
{
  i32x8 out;
  for (int h = 0; h < lane_vectors; ++h)
    out.h[h] = (a.h[h] & mask.h[h]) | (b.h[h] & ~mask.h[h]);
  return out;
}

// The steps of depth and 1/w from a row's first pixel to each pixel i of it, dzdx i and
// dqdx i, four pixels a vector: the same for every row of a triangle, so worked out once
// for it.
struct column_steps
{
  static constexpr int size = (efb_width + lanes) / 4;
  f64x4 z[size];
  f64x4 q[size];

  void fill(const triangle_job& t)
  {
    const int n = std::min((t.px1 - t.px0 + lanes) / 4 + 1, size);
    const f64x4 first{0.0, 1.0, 2.0, 3.0};
    for (int i = 0; i < n && t.depth_test; ++i)
      z[i] = t.dzdx * (first + 4.0 * i);
    for (int i = 0; i < n && t.perspective; ++i)
      q[i] = t.dqdx * (first + 4.0 * i);
  }
};

struct fused_row;

// What every batch of a triangle needs besides its chain.
struct batch_setup
{
  const column_steps* steps;
  bool depth_clamp;
  // Parts 0 to 3 of the frame's colours that the blend replaces.
  i16x8 update[4];
  // The colours replace the frame's whole.
  bool plain_store;
  // What a fused chain's rows share over the triangle.
  const fused_row* fused;
};

// The depth compare of four lanes: the one the library sets for every depth-tested
// triangle, fixed for a triangle, or any other.
template <bool Lequal>
[[gnu::always_inline]] inline i32v depth_passes(compare fn, i32v z, i32v old)
{
  if (Lequal)
    return z <= old;
#ifdef TARNOK_WIDE_LANES
  // passes is built for the baseline, four lanes at a time.
  const i32x8 a{{z}}, b{{old}};
  return joined_lanes(passes(fn, low_lanes(a), low_lanes(b)), passes(fn, high_lanes(a), high_lanes(b))).h[0];
#else
  return passes(fn, z, old);
#endif
}

[[gnu::always_inline]] inline f32x8 joined_lanes(f32x4 low, f32x4 high)
{
  const i32x8 v = joined_lanes(reinterpret_cast<i32x4>(low), reinterpret_cast<i32x4>(high));
  f32x8 out;
  for (int h = 0; h < lane_vectors; ++h)
    out.h[h] = reinterpret_cast<f32v>(v.h[h]);
  return out;
}

// The 32-bit words of a batch's pixels from a row, count of them (the rest 0) where it ends
// before the batch does. A whole batch is loaded straight into vectors, not copied through
// memory.
struct [[gnu::packed, gnu::may_alias]] unaligned_lanes
{
  i32v v;
};

[[gnu::always_inline]] inline i32x8 row_lanes(const void* at, bool inside, int count)
{
  if (inside) {
    i32x8 v;
    for (int h = 0; h < lane_vectors; ++h)
      v.h[h] = static_cast<const unaligned_lanes*>(at)[h].v;
    return v;
  }
  i32x8 v{};
  std::memcpy(&v, at, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
  return v;
}

// Stores a batch's words into a row as row_lanes reads them.
[[gnu::always_inline]] inline void store_row_lanes(void* at, const i32x8& v, bool inside, int count)
{
  if (inside) {
    for (int h = 0; h < lane_vectors; ++h)
      static_cast<unaligned_lanes*>(at)[h].v = v.h[h];
    return;
  }
  std::memcpy(at, &v, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
}

// The depths of a batch's lanes, from the row's start and the column steps from step on.
// Four doubles a vector at most, which every host's vectors hold in two.
[[gnu::always_inline]] inline i32x8 depth_lanes(const f64x4& row, const f64x4* step, bool clamp)
{
  i32x4 part[2];
  for (int h = 0; h < 2; ++h) {
    f64x4 v = row + step[h];
    if (clamp) {
      v = v < 0.0 ? f64x4{} : v;
      v = static_cast<double>(max_depth) < v ? f64x4{} + static_cast<double>(max_depth) : v;
    }
    part[h] = __builtin_convertvector(v + 0.5, i32x4);
  }
  return joined_lanes(part[0], part[1]);
}

// 1/w at a batch's lanes, from 1/w at the row's start and the column steps from step on.
[[gnu::always_inline]] inline f32x8 w_lanes(const f64x4& row, const f64x4* step)
{
  const f32x8 q = joined_lanes(__builtin_convertvector(row + step[0], f32x4),
                               __builtin_convertvector(row + step[1], f32x4));
  f32x8 w;
  for (int h = 0; h < lane_vectors; ++h)
    w.h[h] = 1.0f / q.h[h];
  return w;
}

// The batch's alpha blended into the live pixels of a row, their colours left as they are.
[[gnu::always_inline]] inline void store_alpha_lanes(color* dst, const i16x8 result[4], const i32x8& live,
                                                     blend_kind kind, bool inside, int count)
{
  const i32x8 pixels = row_lanes(dst, inside, count);
  i16x8 old[4];
  colours_to_lanes(pixels, old);
  const i16x8 alpha[4] = {{}, {}, {}, blend_part_lanes(kind, result, old, 3)};
  const i32x8 alpha_words = lanes_to_colours(alpha);
  i32x8 merged;
  for (int h = 0; h < lane_vectors; ++h)
    merged.h[h] = (pixels.h[h] & 0x00FFFFFF) | alpha_words.h[h];
  store_row_lanes(dst, chosen(live, merged, pixels), inside, count);
}

// ---- Fused chains: their batches

// The texel indices of a masked level at the lanes' coordinates, wrapped by mask alone.
[[gnu::always_inline]] inline i32x8 masked_indices(const lane_level& l, const f32x8& s, const f32x8& t)
{
  const i32x8 ui = whole_lanes(s, l.s), vi = whole_lanes(t, l.t);
  i32x8 at;
  for (int h = 0; h < lane_vectors; ++h)
    at.h[h] = ((vi.h[h] & l.t.mask) << l.row_shift) + (ui.h[h] & l.s.mask);
  return at;
}

// The nearest texels of a level at the lanes' coordinates, as their parts: what
// sample_lanes gives for a fetch without a second level, kept in locals and never held.
template <bool Masked>
[[gnu::always_inline]] inline void nearest_parts(const lane_level& l, const f32x8& s, const f32x8& t, i16x8 out[4])
{
  i32x8 indices;
  if (Masked) {
    indices = masked_indices(l, s, t);
  } else {
    const i32x8 ui = whole_lanes(s, l.s), vi = whole_lanes(t, l.t);
    indices = texel_index_lanes(l, index_lanes(ui, l.s, false), index_lanes(vi, l.t, false));
  }
  if (same_lanes(indices)) {
    // One texel for the whole batch, as a magnified map mostly reads.
    const u16x8 word = word_lanes(l.texels[lane(indices, 0)]);
    out[0] = reinterpret_cast<i16x8>(__builtin_shufflevector(word, word, 0, 0, 0, 0, 0, 0, 0, 0));
    out[1] = reinterpret_cast<i16x8>(__builtin_shufflevector(word, word, 2, 2, 2, 2, 2, 2, 2, 2));
    out[2] = reinterpret_cast<i16x8>(__builtin_shufflevector(word, word, 1, 1, 1, 1, 1, 1, 1, 1));
    out[3] = reinterpret_cast<i16x8>(__builtin_shufflevector(word, word, 3, 3, 3, 3, 3, 3, 3, 3));
    return;
  }
  std::uint32_t at[lanes];
  std::memcpy(at, &indices, sizeof indices);
  u16x8 pairs[4];
  for (int p = 0; p < 4; ++p)
    pairs[p] = reinterpret_cast<u16x8>(u64x2{l.texels[at[2 * p]], l.texels[at[2 * p + 1]]});
  spread_to_lanes(pairs, out);
}

// The texels a fused chain's fetch reads for a batch: its slots when the whole row reads
// its held texel, else as the general path samples them.
[[gnu::always_inline]] inline void fused_texels(const lane_fetch& fetch, bool row_held, lane_file& f,
                                                const f32x8 attrs[], i16x8 out[4])
{
  i16x8* slots = &f.slot[tex_slot(fetch.stage, 0)];
  held_texel& held = f.held[fetch.stage];
  const f32x8 &s = attrs[fetch.s_attr], &tc = attrs[fetch.s_attr + 1];
  if (row_held) {
  } else if (!holds(held, fetch.sampler, s, tc)) {
    sample_lanes(fetch.sampler, held, s, tc, slots);
  } else if (!held.in_slots) {
    std::copy(held.parts, held.parts + 4, slots);
    held.in_slots = true;
  }
  std::copy(slots, slots + 4, out);
}

// A lerp of 0 and b by c, then clamp8(0 + lerp), as a scaled_b op works it out, given
// c + (c >> 7) as the weight.
[[gnu::always_inline]] inline i16x8 scaled_lanes(i16x8 b, u16x8 weight)
{
  return clamp8_lanes(reinterpret_cast<i16x8>((reinterpret_cast<u16x8>(b) * weight + 128) >> 8));
}

[[gnu::always_inline]] inline u16x8 weight_lanes(i16x8 c)
{
  return reinterpret_cast<u16x8>(c + (c >> 7));
}

// What a fused chain's batches need of a row, held in locals: the map's level when it is
// read in nearest texels without a second level (sampled here, never held), and the
// weights the map is scaled by when they stay the same along the row.
struct fused_row
{
  const lane_fetch* fetch[3];
  bool row_held[3];
  bool map_in_locals;
  lane_level map;
  bool weights_held;
  u16x8 weight[4];
  // The alpha of a slot, or of a look-up held for the row with the sum's weights.
  i16x8 alpha;
};

// What a fused chain's rows share over a triangle: its fetches, the map's level and
// whether it is read in locals, and the weights of a map times a colour, which come from
// slots no batch changes.
fused_row fused_triangle_of(const compiled_chain& chain, const lane_file& f)
{
  const fused_chain& fz = chain.fused;
  fused_row r{};
  if (fz.form == fused_form::none)
    return r;
  for (int k = 0; k < fz.fetch_count; ++k)
    r.fetch[k] = &chain.fetches[fz.fetch[k]];
  const lane_sampler& map = r.fetch[0]->sampler;
  r.map_in_locals = !map.linear && map.far_weight == 0;
  r.map = map.near_level;
  if (fz.form == fused_form::map_times_colour) {
    r.weights_held = true;
    for (int p = 0; p < 3; ++p)
      r.weight[p] = weight_lanes(f.slot[fz.colour[p]]);
    r.weight[3] = weight_lanes(f.slot[fz.alpha_colour]);
  }
  if (fz.alpha == fused_alpha::slot)
    r.alpha = f.slot[fz.alpha_at];
  return r;
}

// A row of the triangle whose rows share that, given the fetches it reads held.
fused_row fused_row_of(const fused_row& triangle, const compiled_chain& chain, const lane_file& f, unsigned row_held)
{
  const fused_chain& fz = chain.fused;
  fused_row r = triangle;
  for (int k = 0; k < fz.fetch_count; ++k)
    r.row_held[k] = (row_held >> fz.fetch[k] & 1) != 0;
  r.map_in_locals = r.map_in_locals && !r.row_held[0];
  if (fz.form == fused_form::corrected_map && r.row_held[1] && r.row_held[2]) {
    r.weights_held = true;
    for (int p = 0; p < 3; ++p) {
      const i16x8 first = f.slot[tex_slot(r.fetch[1]->stage, p)], second = f.slot[tex_slot(r.fetch[2]->stage, p)];
      r.weight[p] = weight_lanes(clamp8_lanes(second + first));
    }
    if (fz.alpha == fused_alpha::texture && fz.alpha_at != 0)
      r.alpha = f.slot[tex_slot(r.fetch[fz.alpha_at]->stage, 3)];
  }
  return r;
}

// The result of a fused chain for a batch, as the general path's ops work it out.
template <fused_form Form>
[[gnu::always_inline]] inline void shade_fused(const fused_chain& fz, const fused_row& r, lane_file& f,
                                               const f32x8 attrs[], i16x8 result[4])
{
  i16x8 map[4];
  const f32x8 &map_s = attrs[r.fetch[0]->s_attr], &map_t = attrs[r.fetch[0]->s_attr + 1];
  if (r.map_in_locals && r.map.masked)
    nearest_parts<true>(r.map, map_s, map_t, map);
  else if (r.map_in_locals)
    nearest_parts<false>(r.map, map_s, map_t, map);
  else
    fused_texels(*r.fetch[0], r.row_held[0], f, attrs, map);
  i16x8 sum[2][4];
  if (Form == fused_form::corrected_map && !r.weights_held)
    for (int k = 1; k < 3; ++k)
      fused_texels(*r.fetch[k], r.row_held[k], f, attrs, sum[k - 1]);
  for (int p = 0; p < 3; ++p) {
    if (Form == fused_form::corrected_map && !r.weights_held)
      result[p] = scaled_lanes(map[p], weight_lanes(clamp8_lanes(sum[1][p] + sum[0][p])));
    else
      result[p] = scaled_lanes(map[p], r.weight[p]);
  }
  if (fz.alpha == fused_alpha::op) {
    result[3] = scaled_lanes(map[3], r.weight[3]);
  } else if (fz.alpha == fused_alpha::slot) {
    result[3] = r.alpha;
  } else if (fz.alpha_at == 0) {
    result[3] = map[3];
  } else {
    // A look-up's alpha, which only the colour correction reads.
    result[3] = Form == fused_form::corrected_map && !r.weights_held ? sum[fz.alpha_at - 1][3] : r.alpha;
  }
}

// The pixels of a row from first_x to last_x, eight at a time. Lanes past a row's end
// (at the frame's right edge) go through copies of the frame's values.
template <bool Perspective, bool Lequal, fused_form Form>
void fill_span_in_lanes(const triangle_job& t, const compiled_chain& chain, const batch_setup& b, lane_file& f,
                        int y, int first_x, int last_x)
{
  double fx, fy;
  row_offsets(t, y, first_x, fx, fy);
  // The row's values at its first pixel and their steps, in every lane.
  const f64x4 z_row = f64x4{} + (t.z0 + t.dzdx * fx + t.dzdy * fy);
  const double q_start = Perspective ? t.q0 + t.dqdx * fx + t.dqdy * fy : 1.0;
  const f64x4 q_row = f64x4{} + q_start;
  const auto row_value = [&](int k) {
    return static_cast<float>(t.planes[k].base + t.planes[k].dx * fx + t.planes[k].dy * fy);
  };
  // Only the filled columns are live; the lanes keep the span's start, so their values come
  // out as in a row filled whole.
  const int skipped = (std::max(first_x, t.fill_x0) - first_x) / lanes * lanes;
  const int end_x = std::min(last_x, t.fill_x1);
  // The steps of the batch's lanes.
  const f64x4* z_steps = b.steps->z + skipped / 4;
  const f64x4* q_steps = b.steps->q + skipped / 4;
  // The fetches whose held texel every pixel of the row reads, and the attributes the
  // others and the colours still need. A row of one batch is left to the batch's own test,
  // which costs less.
  const bool one_batch = end_x < first_x + skipped + lanes;
  unsigned row_held = 0;
  for (int k = 0; k < chain.fetch_count && !one_batch; ++k) {
    const lane_fetch& fetch = chain.fetches[k];
    held_texel& held = f.held[fetch.stage];
    if (!held.valid)
      continue;
    const auto along = [&](int attr) {
      return row_coordinate{row_value(attr), t.planes[attr].dx, q_start, t.dqdx, last_x - first_x, Perspective};
    };
    if (!triangle_holds(t, held, fetch.sampler, fetch.s_attr, f.places[fetch.stage]) &&
        !row_holds(held, fetch.sampler, along(fetch.s_attr), along(fetch.s_attr + 1)))
      continue;
    row_held |= 1u << k;
    if (!held.in_slots) {
      std::copy(held.parts, held.parts + 4, &f.slot[tex_slot(fetch.stage, 0)]);
      held.in_slots = true;
    }
  }
  // Ops whose inputs stay the same along the row run once for it; a fused chain's routine
  // runs none.
  const unsigned varying = interpolated_colours | (((1u << chain.fetch_count) - 1) & ~row_held);
  const lane_op* batch_ops[2 * max_tev_stages];
  int batch_op_count = 0;
  for (int o = 0; o < chain.op_count && Form == fused_form::none; ++o) {
    if (chain.ops[o].depends & varying)
      batch_ops[batch_op_count++] = &chain.ops[o];
    else
      chain.ops[o].run(chain.ops[o], f);
  }
  const lane_fetch* batch_fetches[max_tev_stages];
  int batch_fetch_count = 0;
  std::uint32_t wanted = chain.colour_attrs;
  for (int k = 0; k < chain.fetch_count; ++k)
    if (!(row_held >> k & 1)) {
      batch_fetches[batch_fetch_count++] = &chain.fetches[k];
      wanted |= 3u << chain.fetches[k].s_attr;
    }
  int attrs_needed[max_attributes];
  int needed = 0;
  f32v row[max_attributes], step[max_attributes];
  for (; wanted != 0; wanted &= wanted - 1) {
    const int k = __builtin_ctz(wanted);
    attrs_needed[needed++] = k;
    row[k] = splat<f32v>(row_value(k));
    step[k] = splat<f32v>(t.planes[k].dx);
  }
  const f32v span = splat<f32v>(static_cast<float>(last_x - first_x + 1));
  color* line = &frame_colors[y * efb_width];
  std::uint32_t* depth_line = &frame_depths[y * efb_width];
  const f32v filled_from = splat<f32v>(static_cast<float>(t.fill_x0 - first_x));
  const f32v filled_to = splat<f32v>(static_cast<float>(end_x - first_x + 1));
  f32x8 fi;
  for (int k = 0; k < lanes; ++k)
    fi.h[k / per_vector][k % per_vector] = static_cast<float>(k + skipped);
  // Held in locals: the stages' calls could change anything reached through a pointer,
  // and so would have them read again for each batch.
  const bool depth_test = t.depth_test, depth_write = t.depth_write, early_depth = t.early_depth;
  const bool late_depth = t.late_depth, alpha_free = t.alpha_free, plain_store = b.plain_store;
  const bool depth_clamp = b.depth_clamp, clamp_result = chain.clamp_result;
  const bool alpha_only = t.alpha_only, alpha_update = t.alpha_update;
  const compare depth_fn = t.depth_fn;
  const fused_row fused = fused_row_of(*b.fused, chain, f, row_held);
  const i16x8* const result_in[4] = {&f.slot[chain.result[0]], &f.slot[chain.result[1]], &f.slot[chain.result[2]],
                                     &f.slot[chain.result[3]]};
  for (int x = first_x + skipped; x <= end_x; x += lanes) {
    const int count = std::min(lanes, last_x - x + 1);
    const bool inside = x + lanes <= efb_width;
    const f32x8 fi_batch = fi;
    const f64x4* const z_batch = z_steps;
    const f64x4* const q_batch = q_steps;
    for (int h = 0; h < lane_vectors; ++h)
      fi.h[h] += static_cast<float>(lanes);
    z_steps += 2;
    q_steps += 2;
    i32x8 live = splat_lanes<i32x8>(-1);
    if (x < t.fill_x0 || x + lanes - 1 > end_x)
      for (int h = 0; h < lane_vectors; ++h)
        live.h[h] = (fi_batch.h[h] < span) & (fi_batch.h[h] < filled_to) & (filled_from <= fi_batch.h[h]);
    i32x8 z{}, old_depth{};
    if (depth_test) {
      z = depth_lanes(z_row, z_batch, depth_clamp);
      old_depth = row_lanes(depth_line + x, inside, count);
    }
    if (early_depth)
      for (int h = 0; h < lane_vectors; ++h)
        live.h[h] &= depth_passes<Lequal>(depth_fn, z.h[h], old_depth.h[h]);
    // A batch that draws nothing leaves its depths as they are, unwritten.
    if (!any_lane(live))
      continue;
    if (early_depth && depth_write) {
      for (int h = 0; h < lane_vectors; ++h)
        old_depth.h[h] = (z.h[h] & live.h[h]) | (old_depth.h[h] & ~live.h[h]);
      store_row_lanes(depth_line + x, old_depth, inside, count);
    }

    // The attributes the chain reads, its colours and texels, and its stages.
    f32x8 w;
    if (Perspective)
      w = w_lanes(q_row, q_batch);
    f32x8 attrs[max_attributes];
    for (int a = 0; a < needed; ++a) {
      const int k = attrs_needed[a];
      for (int h = 0; h < lane_vectors; ++h) {
        attrs[k].h[h] = row[k] + step[k] * fi_batch.h[h];
        if (Perspective)
          attrs[k].h[h] *= w.h[h];
      }
    }
    i16x8 result[4];
    if constexpr (Form != fused_form::none) {
      shade_fused<Form>(chain.fused, fused, f, attrs, result);
    } else {
      for (int ch = 0; ch < 2; ++ch)
        if (chain.ras[ch])
          for (int p = 0; p < 4; ++p)
            if (chain.colour_attrs >> (4 * ch + p) & 1)
              f.slot[ras_slot(ch, p)] = channel_lanes(attrs[4 * ch + p]);
      for (int k = 0; k < batch_fetch_count; ++k) {
        const lane_fetch& fetch = *batch_fetches[k];
        held_texel& held = f.held[fetch.stage];
        i16x8* texels = &f.slot[tex_slot(fetch.stage, 0)];
        const f32x8 &s = attrs[fetch.s_attr], &tc = attrs[fetch.s_attr + 1];
        if (!holds(held, fetch.sampler, s, tc)) {
          sample_lanes(fetch.sampler, held, s, tc, texels);
        } else if (!held.in_slots) {
          std::copy(held.parts, held.parts + 4, texels);
          held.in_slots = true;
        }
      }
      for (int o = 0; o < batch_op_count; ++o)
        batch_ops[o]->run(*batch_ops[o], f);
      for (int p = 0; p < 4; ++p)
        result[p] = *result_in[p];
    }
    for (int p = 0; p < 4; ++p)
      result[p] = clamp_result ? clamp8_lanes(result[p]) : result[p];

    // The alpha compare, the depth test after texturing, then the blend.
    if (!alpha_free)
      live = chosen(widened(alpha_passes_lanes(result[3])), live, i32x8{});
    if (late_depth) {
      for (int h = 0; h < lane_vectors; ++h)
        live.h[h] &= depth_passes<Lequal>(depth_fn, z.h[h], old_depth.h[h]);
      if (depth_write) {
        old_depth = chosen(live, z, old_depth);
        store_row_lanes(depth_line + x, old_depth, inside, count);
      }
    }
    color* dst = line + x;
    if (alpha_only) {
      if (alpha_update)
        store_alpha_lanes(dst, result, live, t.blend, inside, count);
      continue;
    }
    i32x8 pixels{};
    if (plain_store && inside && all_lanes(live)) {
      // Every pixel replaced whole: what is there is not read, which would wait on memory.
      pixels = lanes_to_colours(result);
    } else {
      pixels = row_lanes(dst, inside, count);
      if (plain_store) {
        pixels = chosen(live, lanes_to_colours(result), pixels);
      } else {
        i16x8 out[4], old[4];
        colours_to_lanes(pixels, old);
        std::copy(old, old + 4, out);
        blend_lanes(t.blend, result, out);
        for (int p = 0; p < 4; ++p)
          out[p] = (out[p] & b.update[p]) | (old[p] & ~b.update[p]);
        pixels = chosen(live, lanes_to_colours(out), pixels);
      }
    }
    store_row_lanes(dst, pixels, inside, count);
  }
}

using span_fill = void (*)(const triangle_job&, const compiled_chain&, const batch_setup&, lane_file&, int, int, int);

template <bool Perspective, bool Lequal>
span_fill span_filler(fused_form form)
{
  switch (form) {
  case fused_form::none: break;
  case fused_form::corrected_map: return fill_span_in_lanes<Perspective, Lequal, fused_form::corrected_map>;
  case fused_form::map_times_colour: return fill_span_in_lanes<Perspective, Lequal, fused_form::map_times_colour>;
  }
  return fill_span_in_lanes<Perspective, Lequal, fused_form::none>;
}

// The row filler for a triangle's projection, depth compare and chain.
span_fill span_filler(bool perspective, bool lequal, fused_form form)
{
  if (perspective)
    return lequal ? span_filler<true, true>(form) : span_filler<true, false>(form);
  return lequal ? span_filler<false, true>(form) : span_filler<false, false>(form);
}

// Whether the depth plane stays within 0 and max_depth over the triangle's box, with room
// to spare for rounding, so that no pixel's depth needs its clamp.
bool depth_inside(const triangle_job& t)
{
  double lo = max_depth, hi = 0.0;
  for (const int x : {t.px0, t.px1 + 1})
    for (const int y : {t.py0, t.py1 + 1}) {
      const double z = t.z0 + t.dzdx * (x - t.x0) + t.dzdy * (y - t.y0);
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
  return lo > 1.0 && hi < max_depth - 1.0;
}

// What a compiled chain depends on, as numbers: which attributes the triangle
// interpolates, the registers' start values and every stage but its texture's levels.
struct chain_key
{
  int numbers[6 + 16 * 3 + 8 + max_tev_stages * 28];
  int size = 0;

  void add(int v) { numbers[size++] = v; }
  bool operator==(const chain_key& o) const
  {
    return size == o.size && std::equal(numbers, numbers + size, o.numbers);
  }
};

chain_key key_of(const triangle_job& t)
{
  chain_key key;
  for (const int v : {t.stages, t.channels, t.first_attr, t.tex_base, t.n, int{t.alpha_only}})
    key.add(v);
  for (const auto& c : t.start->c)
    for (const int v : c)
      key.add(v);
  for (const int v : t.start->a)
    key.add(v);
  for (int s = 0; s < t.stages; ++s) {
    const stage_plan& p = t.plans[s];
    for (int i = 0; i < 4; ++i) {
      key.add(p.color_in[i]);
      key.add(p.alpha_in[i]);
      key.add(p.konst[i]);
    }
    for (const int v : {static_cast<int>(p.color_op), static_cast<int>(p.alpha_op), p.color_bias, p.alpha_bias,
                        static_cast<int>(p.color_scale), static_cast<int>(p.alpha_scale), int{p.color_clamp},
                        int{p.alpha_clamp}, p.color_out, p.alpha_out, int{p.textured}, p.sampler.coord, p.channel})
      key.add(v);
    key.add(constant_alpha(t, p) ? p.texture_alpha : -1);
  }
  return key;
}

// Readies a chain for one triangle: its textures at the triangle's level of detail, its
// colours when they are the same at every corner, nothing held yet.
void bind(const triangle_job& t, compiled_chain& chain, lane_file& f)
{
  for (int k = 0; k < chain.fetch_count; ++k) {
    lane_fetch& fetch = chain.fetches[k];
    fetch.sampler = sampler_of(t.plans[fetch.stage].sampler);
    f.held[fetch.stage] = held_texel{};
    f.places[fetch.stage] = triangle_place{};
  }
  for (int k = 0; k < chain.corner_count; ++k) {
    const int s = chain.corner_stages[k];
    const std::uint64_t w = sample_word(t.plans[s].sampler, 0.0f, 0.0f);
    for (int p = 0; p < 4; ++p)
      f.slot[tex_slot(s, p)] = splat<i16x8>((w >> spread_shift[p]) & 0xFF);
  }
  for (int ch = 0; ch < t.channels && t.first_attr > 0; ++ch)
    for (int p = 0; p < 4; ++p)
      f.slot[ras_slot(ch, p)] = splat<i16x8>(to_channel(t.flat_attrs[4 * ch + p]));
}

// Asks for the colours and depths of a row's filled pixels ahead of their use.
void prefetch_row(const triangle_job& t, int y, int first_x, int last_x)
{
  constexpr int per_line = 64 / sizeof(std::uint32_t);
  const int from = std::max(first_x, t.fill_x0), to = std::min(last_x, t.fill_x1);
  if (from > to)
    return;
  for (int x = from; x <= to + per_line - 1; x += per_line) {
    const int at = y * efb_width + std::min(x, to);
    __builtin_prefetch(&frame_colors[at], 1);
    __builtin_prefetch(&frame_depths[at], 1);
  }
}

// The chain compiled last, kept for the triangles after while their stages stay the same.
struct kept_chain
{
  chain_key key;
  compiled_chain chain;
  lane_file file;
};

}

void TARNOK_LANES_ENTRY(const triangle_job& t)
{
  static kept_chain kept;
  static column_steps steps;
  const chain_key key = key_of(t);
  if (!(key == kept.key)) {
    kept.chain = compiled_chain{};
    compile(t, kept.chain, kept.file);
    kept.key = key;
  }
  bind(t, kept.chain, kept.file);
  const compiled_chain& chain = kept.chain;
  lane_file& f = kept.file;
  steps.fill(t);
  batch_setup b;
  b.steps = &steps;
  b.depth_clamp = !depth_inside(t);
  for (int p = 0; p < 4; ++p)
    b.update[p] = splat<i16x8>((p < 3 ? t.color_update : t.alpha_update) ? -1 : 0);
  b.plain_store = t.blend == blend_kind::replace && t.color_update && t.alpha_update;
  const fused_row fused = fused_triangle_of(chain, f);
  b.fused = &fused;
  // Each row's span is found a row ahead, so that its pixels are on their way from memory
  // while the row before is shaded.
  int first_x = 0, last_x = -1;
  const auto fill_span = span_filler(t.perspective, t.depth_fn == compare::lequal, chain.fused.form);
  fused_triangles += chain.fused.form != fused_form::none;
  // The edges stepped from row to row, exactly, in integers.
  std::int64_t edges[3], edge_steps[3];
  row_edges(t, t.py0, edges);
  for (int i = 0; i < 3; ++i)
    edge_steps[i] = t.edge_dx[i] * subpixel;
  bool spanned = row_span(t, edges, first_x, last_x);
  for (int y = t.py0; y <= t.py1; ++y) {
    int next_first = 0, next_last = -1;
    for (int i = 0; i < 3; ++i)
      edges[i] += edge_steps[i];
    const bool next = y < t.py1 && row_span(t, edges, next_first, next_last);
    if (next)
      prefetch_row(t, y + 1, next_first, next_last);
    if (spanned)
      fill_span(t, chain, b, f, y, first_x, last_x);
    first_x = next_first;
    last_x = next_last;
    spanned = next;
  }
}

}

#ifdef TARNOK_WIDE_LANES
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#undef TARNOK_LANES_ENTRY
