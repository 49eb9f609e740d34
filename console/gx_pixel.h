#pragma once

// Inside console::gx: what a triangle's pixels need, shared by the general per-pixel
// stage combiner (gx_raster.cpp) and the stage chains compiled for each triangle and run
// several pixels at a time (gx_lanes.cpp). Both give the same pixels.

#include "console/gx_state.h"

#include <algorithm>
#include <cstdint>

namespace console::gx::detail {

constexpr int max_attributes = 4 * 2 + 2 * max_tex_coords;
constexpr int subpixel = 16;

// An interpolated colour part, rounded; what is not a number reads as 0.
inline int to_channel(float v) { return v > 0.0f ? (v < 255.0f ? static_cast<int>(v + 0.5f) : 255) : 0; }

// ---- Texture sampling

// One level as a triangle reads it; repeat over a power of two wraps by a mask.
struct level_view
{
  const std::uint64_t* texels = nullptr;
  int width = 1;
  int height = 1;
  int mask_s = -1;
  int mask_t = -1;
  wrap wrap_s = wrap::repeat;
  wrap wrap_t = wrap::repeat;
};

// How a stage samples over a whole triangle: one level, or two mixed by far_weight/256.
struct stage_sampler
{
  int coord = -1;
  bool linear = false;
  level_view near_level;
  level_view far_level;
  int far_weight = 0;
};

[[gnu::always_inline]] inline int wrap_index(int i, int n, int mask, wrap mode)
{
  if (mask >= 0)
    return i & mask;
  switch (mode) {
  case wrap::clamp:
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
  case wrap::repeat: {
    const int m = i % n;
    return m < 0 ? m + n : m;
  }
  case wrap::mirror: {
    int m = i % (2 * n);
    if (m < 0)
      m += 2 * n;
    return m < n ? m : 2 * n - 1 - m;
  }
  }
  return 0;
}

// Coordinates are kept within this many texels of 0 before they become fixed point.
constexpr float coordinate_limit = 1048576.0f;

// A texel coordinate in 256ths, rounded down; what is not a number, or too far out, reads
// as 0.
[[gnu::always_inline]] inline int fixed_coordinate(float v)
{
  // Clamped first (a value that is not a number becomes the lower bound), then rounded down
  // by truncating it raised above 0.
  v = v > -coordinate_limit ? v : -coordinate_limit;
  v = v < coordinate_limit ? v : coordinate_limit;
  constexpr double raise = 1073741824.0;
  return static_cast<int>(static_cast<double>(v) * 256.0 + raise) - static_cast<int>(raise);
}

// A lerp of two spread words by a weight out of 256 stays below 65,536 in every lane.
[[gnu::always_inline]] inline std::uint64_t lerp_words(std::uint64_t a, std::uint64_t b, unsigned f)
{
  constexpr std::uint64_t lanes = 0x00FF00FF00FF00FFull, half = 0x0080008000800080ull;
  return ((a * (256u - f) + b * f + half) >> 8) & lanes;
}

// The texel colour at (s, t), as a spread word.
[[gnu::always_inline]] inline std::uint64_t fetch(const level_view& l, float s, float t, bool linear)
{
  if (!linear) {
    const int x = wrap_index(fixed_coordinate(s * static_cast<float>(l.width)) >> 8, l.width, l.mask_s, l.wrap_s);
    const int y = wrap_index(fixed_coordinate(t * static_cast<float>(l.height)) >> 8, l.height, l.mask_t, l.wrap_t);
    return l.texels[y * l.width + x];
  }
  const int u = fixed_coordinate(s * static_cast<float>(l.width) - 0.5f);
  const int v = fixed_coordinate(t * static_cast<float>(l.height) - 0.5f);
  const auto fs = static_cast<unsigned>(u & 255), ft = static_cast<unsigned>(v & 255);
  const int x0 = wrap_index(u >> 8, l.width, l.mask_s, l.wrap_s), x1 = wrap_index((u >> 8) + 1, l.width, l.mask_s, l.wrap_s);
  const int y0 = wrap_index(v >> 8, l.height, l.mask_t, l.wrap_t), y1 = wrap_index((v >> 8) + 1, l.height, l.mask_t, l.wrap_t);
  const std::uint64_t* row0 = l.texels + y0 * l.width;
  const std::uint64_t* row1 = l.texels + y1 * l.width;
  return lerp_words(lerp_words(row0[x0], row0[x1], fs), lerp_words(row1[x0], row1[x1], fs), ft);
}

[[gnu::always_inline]] inline std::uint64_t sample_word(const stage_sampler& sp, float s, float t)
{
  const std::uint64_t near = fetch(sp.near_level, s, t, sp.linear);
  if (sp.far_weight == 0)
    return near;
  return lerp_words(near, fetch(sp.far_level, s, t, sp.linear), static_cast<unsigned>(sp.far_weight));
}

// ---- Stages

// A stage as a triangle runs it: inputs as indices into the stage values, its texture,
// channel and constant.
struct stage_plan
{
  int color_in[4];
  int alpha_in[4];
  tev_op color_op, alpha_op;
  int color_bias, alpha_bias;
  tev_scale color_scale, alpha_scale;
  bool color_clamp, alpha_clamp;
  int color_out, alpha_out;
  bool textured;
  // The alpha of every texel of its texture, or -1.
  int texture_alpha;
  stage_sampler sampler;
  int channel;
  int konst[4];
};

// What a stage's inputs read, in the order of tev_color_in (three parts each) and of
// tev_alpha_in; as a pixel starts, the registers' values and the constants.
struct stage_values
{
  int c[16][3];
  int a[8];
};

// ---- Depth and alpha compares, blending

// Whether v passes the compare with ref: a bool for numbers, a mask for vectors of them
// (no value differs from itself, every one equals itself).
template <class V>
[[gnu::always_inline]] inline auto passes(compare fn, V v, V ref)
{
  switch (fn) {
  case compare::never: return v != v;
  case compare::less: return v < ref;
  case compare::equal: return v == ref;
  case compare::lequal: return v <= ref;
  case compare::greater: return v > ref;
  case compare::nequal: return v != ref;
  case compare::gequal: return v >= ref;
  case compare::always: break;
  }
  return v == v;
}

// The blends the library uses most, worked out without the general factors.
enum class blend_kind { replace, over, add, general, subtract };

// ---- Triangles

struct plane
{
  float dx, dy, base;
};

// Everything the rows of a triangle need, worked out once for it.
struct triangle_job
{
  std::int64_t X[3], Y[3];
  std::int64_t edge_dx[3], edge_dy[3], edge_bias[3];
  int px0, px1, py0, py1;
  // The columns of the spans that are filled (the rows are cut in py0 and py1).
  int fill_x0, fill_x1;
  // The first corner: its position on the grid, depth and 1/w.
  double x0, y0;
  double z0, q0;
  double dzdx, dzdy, dqdx, dqdy;
  bool perspective;
  // Attributes: the channels' colours (four parts each), then the coordinates; the first
  // first_attr are the same at every corner (flat_attrs), the rest interpolated.
  int n;
  int first_attr;
  int channels;
  int tex_base;
  const plane* planes;
  float flat_attrs[max_attributes];
  const stage_plan* plans;
  int stages;
  const stage_values* start;
  bool depth_test, depth_write, early_depth, late_depth;
  compare depth_fn;
  bool alpha_free;
  blend_kind blend;
  bool color_update, alpha_update;
  // Only the pixels' alpha and depth are filled: nothing reads their colours.
  bool alpha_only;
};

// The edges' values at the centre of row y's pixel px0.
inline void row_edges(const triangle_job& t, int y, std::int64_t edges[3])
{
  const std::int64_t sy = std::int64_t{y} * subpixel + subpixel / 2;
  const std::int64_t sx = std::int64_t{t.px0} * subpixel + subpixel / 2;
  for (int i = 0; i < 3; ++i)
    edges[i] = t.edge_dx[i] * (sy - t.Y[i]) - t.edge_dy[i] * (sx - t.X[i]) - t.edge_bias[i];
}

// The pixels of a row inside every edge, from first_x to last_x, given the edges' values at
// its pixel px0; false when there are none.
inline bool row_span(const triangle_job& t, const std::int64_t edges[3], int& first_x, int& last_x)
{
  std::int64_t xl = t.px0, xr = t.px1;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t e = edges[i];
    const std::int64_t step = -t.edge_dy[i] * subpixel;
    // Quotients of integers below 2^53 are exact enough in double precision to round.
    if (step > 0 && e < 0) {
      const double q = static_cast<double>(-e) / static_cast<double>(step);
      const auto whole = static_cast<std::int64_t>(q);
      xl = std::max(xl, t.px0 + (static_cast<double>(whole) < q ? whole + 1 : whole));
    } else if (step < 0) {
      xr = e < 0 ? xl - 1
                 : std::min(xr, t.px0 + static_cast<std::int64_t>(static_cast<double>(e) / static_cast<double>(-step)));
    } else if (step == 0 && e < 0) {
      xr = xl - 1;
    }
  }
  first_x = static_cast<int>(xl);
  last_x = static_cast<int>(xr);
  return xl <= xr;
}

// The pixels of row y inside every edge, from first_x to last_x; false when there are none.
inline bool row_span(const triangle_job& t, int y, int& first_x, int& last_x)
{
  std::int64_t edges[3];
  row_edges(t, y, edges);
  return row_span(t, edges, first_x, last_x);
}

// Row y's start of interpolation: the offsets of its first pixel's centre from the first
// corner.
inline void row_offsets(const triangle_job& t, int y, int first_x, double& fx, double& fy)
{
  fx = static_cast<double>(first_x) + 0.5 - t.x0;
  fy = y + 0.5 - t.y0;
}

// The triangle's pixels through its stage chain compiled for it, several at a time.
void fill_triangle_in_lanes(const triangle_job& t);
// How many triangles have been filled by a fused chain's routine since the program began.
std::uint64_t fused_triangle_count();

}
