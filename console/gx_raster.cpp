// The rasterizer of console::gx: vertices are transformed as they complete, primitives
// are clipped in clip space (near and far planes, and a guard band around the screen),
// and triangles are filled with edge functions on a 1/16-pixel grid, sampled at pixel
// centres with the top-left rule. Each pixel then runs the texture stages, the alpha
// compare, the depth test and the blend: through the chain compiled for its triangle
// (gx_lanes.cpp), or, with general shading, one pixel at a time through the general
// stage combiner here, which is what the compiled chains are held to.

#include "console/gx_pixel.h"

#include <algorithm>
#include <cmath>

namespace console::gx::detail {

namespace {

constexpr int max_floats = 4 + max_attributes;
constexpr int max_clip_vertices = 16;
constexpr float guard_band = 8.0f;

struct clip_vertex
{
  float v[max_floats];
};

// Where a vertex lies on screen: x, y, depth and 1/w.
struct screen_point
{
  float x, y;
  double z;
  float q;
};

// A point on screen on the pixel grid, snapped once; placed only when finite.
struct grid_point
{
  bool finite;
  std::int64_t X, Y;
};

// A vertex of the primitive being assembled. Only its clip position is found at once: the
// rest waits, its attributes in saved_inputs[saved], for a triangle that may fill pixels.
struct assembled_vertex
{
  clip_vertex c;
  float eye[3];
  int saved = -1;
  // The clip planes it lies outside of, a bit each; inside them all, its point on screen.
  unsigned outcode = 0;
  screen_point point{};
  grid_point grid{};
};

// What a primitive needs of the state, fixed when it begins.
struct primitive_setup
{
  primitive kind = primitive::triangles;
  int remaining = 0;
  bool drawable = false;
  int channel_count = 0;
  int coord_count = 0;
  int floats = 4;
  bool perspective = false;
  int clip[4] = {};  // the scissor cut to the frame buffer: x0, y0, x1, y1
  int fill[4] = {};  // the pixels it may fill: the clip, or its kept part while drawing is off
  bool alpha_only = false;  // they are kept for their alpha alone
  // While drawing is off: four clip-space planes a*x + b*w (or y) outside which a point
  // lies left of, right of, above and below the filled pixels, with a pixel to spare.
  bool cull_to_fill = false;
  float fill_planes[4][2] = {};
  // The stages as far as the state decides them, and the values every pixel starts from;
  // each triangle adds the levels its textures are read at.
  stage_plan plans[max_tev_stages] = {};
  stage_values start = {};
};

primitive_setup setup;
// One more than the assembled vertices, so that a new vertex always finds a slot; a
// vertex's saved input has its number.
constexpr int vertex_slots = 4;
assembled_vertex vertex_pool[vertex_slots];
vertex_input saved_inputs[vertex_slots];
assembled_vertex* assembled[3];
int assembled_count = 0;
int strip_index = 0;

// ---- Per-pixel work

int clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

int konst_value(konst_sel sel, int component)
{
  static constexpr int fractions[8] = {255, 223, 191, 159, 127, 95, 63, 31};
  const int s = static_cast<int>(sel);
  if (s < 8)
    return fractions[s];
  const color* k = current.konst;
  auto part = [](const color& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; };
  if (s < 12)
    return part(k[s - 8], component);
  return part(k[(s - 12) % 4], (s - 12) / 4);
}

// d +- lerp(a, b, c) + bias, scaled; a, b and c are 8-bit, c = 255 selects b whole.
int combine(int a, int b, int c, int d, tev_op op, int bias, tev_scale scale, bool clamp)
{
  a = clamp8(a);
  b = clamp8(b);
  c = clamp8(c);
  const int cc = c + (c >> 7);
  const int lerp = (a * (256 - cc) + b * cc + 128) >> 8;
  int v = (op == tev_op::add ? d + lerp : d - lerp) + bias;
  switch (scale) {
  case tev_scale::one: break;
  case tev_scale::two: v *= 2; break;
  case tev_scale::four: v *= 4; break;
  case tev_scale::half: v >>= 1; break;
  }
  return clamp ? clamp8(v) : std::clamp(v, -1024, 1023);
}

bool alpha_passes(int alpha)
{
  const auto a = static_cast<std::uint32_t>(alpha);
  const bool p0 = passes(current.alpha_fn0, a, std::uint32_t{current.alpha_ref0});
  const bool p1 = passes(current.alpha_fn1, a, std::uint32_t{current.alpha_ref1});
  switch (current.alpha_combine) {
  case alpha_op::op_and: return p0 && p1;
  case alpha_op::op_or: return p0 || p1;
  case alpha_op::op_xor: return p0 != p1;
  case alpha_op::op_xnor: return p0 == p1;
  }
  return true;
}

int factor(blend_factor f, const int src[4], const int dst[4], bool for_source, int ch)
{
  switch (f) {
  case blend_factor::zero: return 0;
  case blend_factor::one: return 255;
  case blend_factor::other_color: return for_source ? dst[ch] : src[ch];
  case blend_factor::inv_other_color: return 255 - (for_source ? dst[ch] : src[ch]);
  case blend_factor::src_alpha: return src[3];
  case blend_factor::inv_src_alpha: return 255 - src[3];
  case blend_factor::dst_alpha: return dst[3];
  case blend_factor::inv_dst_alpha: return 255 - dst[3];
  }
  return 0;
}

// Each part is worked out on its own: the compiler would otherwise load the parts, just
// stored one by one, as one vector, which stalls.
[[gnu::always_inline]] inline int blend_part(blend_kind kind, const int src[4], const int dst[4], int ch)
{
  switch (kind) {
  case blend_kind::replace:
    return src[ch];
  case blend_kind::over:
    return (src[ch] * src[3] + dst[ch] * (255 - src[3]) + 127) / 255;
  case blend_kind::add:
    return std::min(255, src[ch] + dst[ch]);
  case blend_kind::subtract:
    return std::max(0, dst[ch] - src[ch]);
  case blend_kind::general:
    break;
  }
  const int fs = factor(current.blend_src, src, dst, true, ch);
  const int fd = factor(current.blend_dst, src, dst, false, ch);
  return std::min(255, (src[ch] * fs + dst[ch] * fd + 127) / 255);
}

[[gnu::always_inline]] inline void write_pixel(color& dst, const int src[4], blend_kind kind)
{
  const int d[4] = {dst.r, dst.g, dst.b, dst.a};
  if (current.color_update) {
    const int r = blend_part(kind, src, d, 0), g = blend_part(kind, src, d, 1), b = blend_part(kind, src, d, 2);
    dst.r = static_cast<std::uint8_t>(r);
    dst.g = static_cast<std::uint8_t>(g);
    dst.b = static_cast<std::uint8_t>(b);
  }
  if (current.alpha_update)
    dst.a = static_cast<std::uint8_t>(blend_part(kind, src, d, 3));
}

int bias_of(tev_bias b)
{
  return b == tev_bias::add_half ? 128 : b == tev_bias::sub_half ? -128 : 0;
}

bool alpha_always()
{
  return current.alpha_fn0 == compare::always && current.alpha_fn1 == compare::always &&
         (current.alpha_combine == alpha_op::op_and || current.alpha_combine == alpha_op::op_or);
}

blend_kind blend_kind_of()
{
  if (current.blend == blend_mode::none)
    return blend_kind::replace;
  if (current.blend == blend_mode::subtract)
    return blend_kind::subtract;
  if (current.blend_src == blend_factor::src_alpha && current.blend_dst == blend_factor::inv_src_alpha)
    return blend_kind::over;
  if (current.blend_src == blend_factor::one && current.blend_dst == blend_factor::one)
    return blend_kind::add;
  return blend_kind::general;
}

// ---- Texture sampling

level_view view_of(const decoded_texture::level& l, const sampler& sp)
{
  const bool pow2_s = (l.width & (l.width - 1)) == 0, pow2_t = (l.height & (l.height - 1)) == 0;
  level_view v;
  v.texels = l.texels.data();
  v.width = l.width;
  v.height = l.height;
  v.mask_s = sp.wrap_s == wrap::repeat && pow2_s ? l.width - 1 : -1;
  v.mask_t = sp.wrap_t == wrap::repeat && pow2_t ? l.height - 1 : -1;
  v.wrap_s = sp.wrap_s;
  v.wrap_t = sp.wrap_t;
  return v;
}

// The sampled colour's parts, red, green, blue and alpha.
void sample(const stage_sampler& sp, float s, float t, int out[4])
{
  const std::uint64_t w = sample_word(sp, s, t);
  for (int ch = 0; ch < 4; ++ch)
    out[ch] = static_cast<int>((w >> spread_shift[ch]) & 0xFF);
}

bool is_linear(filter f)
{
  return f == filter::linear || f == filter::linear_mip_nearest || f == filter::linear_mip_linear;
}

// The levels and filter a triangle reads at its level of detail.
stage_sampler plan_sampler(const sampler& sp, float lod, int coord)
{
  stage_sampler plan;
  plan.coord = coord;
  const auto& levels = sp.texture->levels;
  if (lod <= 0.0f || levels.size() == 1 || sp.min_filter == filter::nearest || sp.min_filter == filter::linear) {
    plan.linear = is_linear(lod <= 0.0f ? sp.mag_filter : sp.min_filter);
    plan.near_level = view_of(levels[0], sp);
    return plan;
  }
  plan.linear = is_linear(sp.min_filter);
  const float clamped = std::clamp(lod, sp.min_lod, sp.max_lod);
  const int top = static_cast<int>(levels.size()) - 1;
  if (sp.min_filter == filter::nearest_mip_nearest || sp.min_filter == filter::linear_mip_nearest) {
    plan.near_level = view_of(levels[static_cast<std::size_t>(std::clamp(static_cast<int>(clamped + 0.5f), 0, top))], sp);
    return plan;
  }
  const int l0 = std::clamp(static_cast<int>(std::floor(clamped)), 0, top);
  const int l1 = std::min(l0 + 1, top);
  plan.near_level = view_of(levels[static_cast<std::size_t>(l0)], sp);
  plan.far_level = view_of(levels[static_cast<std::size_t>(l1)], sp);
  plan.far_weight = l1 == l0 ? 0 : static_cast<int>((clamped - static_cast<float>(l0)) * 256.0f);
  return plan;
}

// ---- Triangles

struct screen_vertex : screen_point
{
  float a[max_attributes];
};

// A screen position on the grid, rounded to the nearest sixteenth.
std::int64_t snap(float v)
{
  const double scaled = std::clamp(static_cast<double>(v), -1e7, 1e7) * subpixel + 0.5;
  const auto i = static_cast<std::int64_t>(scaled);
  return static_cast<double>(i) > scaled ? i - 1 : i;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

stage_plan plan_stage(const tev_stage& st)
{
  stage_plan p{};
  for (int i = 0; i < 4; ++i) {
    p.color_in[i] = static_cast<int>(st.color_in[i]);
    p.alpha_in[i] = static_cast<int>(st.alpha_in[i]);
  }
  p.color_op = st.color_op;
  p.alpha_op = st.alpha_op;
  p.color_bias = bias_of(st.color_bias);
  p.alpha_bias = bias_of(st.alpha_bias);
  p.color_scale = st.color_scale;
  p.alpha_scale = st.alpha_scale;
  p.color_clamp = st.color_clamp;
  p.alpha_clamp = st.alpha_clamp;
  p.color_out = static_cast<int>(st.color_out);
  p.alpha_out = static_cast<int>(st.alpha_out);
  const int chan = st.channel == tev_channel::color0a0 ? 0 : st.channel == tev_channel::color1a1 ? 1 : -1;
  p.channel = chan < setup.channel_count ? chan : -1;
  for (int ch = 0; ch < 3; ++ch)
    p.konst[ch] = konst_value(st.konst_color, ch);
  p.konst[3] = konst_value(st.konst_alpha, 3);
  return p;
}

// Once a primitive: the stages' plans but for the levels their textures are read at, and
// the values every pixel starts from.
void plan_stages()
{
  for (int s = 0; s < current.stage_count; ++s) {
    const tev_stage& st = current.stages[s];
    stage_plan& p = setup.plans[s];
    p = plan_stage(st);
    if (st.map == no_texture_map || !current.maps[st.map].texture)
      continue;
    p.textured = true;
    p.texture_alpha = current.maps[st.map].texture->alpha;
    p.sampler.coord = st.coord >= 0 && st.coord < setup.coord_count ? st.coord : -1;
  }
  stage_values& start = setup.start;
  for (int r = 0; r < 4; ++r) {
    const color& c = current.registers[r];
    const int parts[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ++ch) {
      start.c[2 * r][ch] = parts[ch];
      start.c[2 * r + 1][ch] = c.a;
    }
    start.a[r] = c.a;
  }
  for (int ch = 0; ch < 3; ++ch) {
    start.c[12][ch] = 255;
    start.c[13][ch] = 128;
  }
}

// The level of detail of a stage's texture at the triangle's centre, from the derivatives
// of its coordinates in pixels.
float level_of_detail(const sampler& sp, const plane& ps, const plane& pt, double cx, double cy, double cq,
                      double dqdx, double dqdy)
{
  double dsdx = ps.dx, dsdy = ps.dy, dtdx = pt.dx, dtdy = pt.dy;
  if (setup.perspective && cq != 0.0) {
    const double s = (ps.base + ps.dx * cx + ps.dy * cy) / cq, t = (pt.base + pt.dx * cx + pt.dy * cy) / cq;
    dsdx = (ps.dx - s * dqdx) / cq;
    dsdy = (ps.dy - s * dqdy) / cq;
    dtdx = (pt.dx - t * dqdx) / cq;
    dtdy = (pt.dy - t * dqdy) / cq;
  }
  const auto& base = sp.texture->levels[0];
  const double w = base.width, h = base.height;
  const double rho2 = std::max(dsdx * dsdx * w * w + dtdx * dtdx * h * h, dsdy * dsdy * w * w + dtdy * dtdy * h * h);
  const double lod = 0.5 * std::log2(rho2) + sp.lod_bias;
  return std::isfinite(lod) ? static_cast<float>(lod) : -1000.0f;
}

// Runs the stages for one pixel; returns its colour in result.
inline void shade(const stage_plan* plans, int stages, const float* attrs, int tex_base, const stage_values& start,
                  int result[4])
{
  stage_values v = start;
  int ras[2][4];
  for (int chan = 0; chan < setup.channel_count; ++chan)
    for (int ch = 0; ch < 4; ++ch)
      ras[chan][ch] = to_channel(attrs[4 * chan + ch]);
  for (int s = 0; s < stages; ++s) {
    const stage_plan& p = plans[s];
    int tex[4] = {255, 255, 255, 255};
    if (p.textured) {
      const int c = p.sampler.coord;
      sample(p.sampler, c >= 0 ? attrs[tex_base + 2 * c] : 0.0f, c >= 0 ? attrs[tex_base + 2 * c + 1] : 0.0f, tex);
    }
    static constexpr int no_colour[4] = {0, 0, 0, 0};
    const int* r = p.channel >= 0 ? ras[p.channel] : no_colour;
    for (int ch = 0; ch < 3; ++ch) {
      v.c[8][ch] = tex[ch];
      v.c[9][ch] = tex[3];
      v.c[10][ch] = r[ch];
      v.c[11][ch] = r[3];
      v.c[14][ch] = p.konst[ch];
    }
    v.a[4] = tex[3];
    v.a[5] = r[3];
    v.a[6] = p.konst[3];
    for (int ch = 0; ch < 3; ++ch)
      result[ch] = combine(v.c[p.color_in[0]][ch], v.c[p.color_in[1]][ch], v.c[p.color_in[2]][ch],
                           v.c[p.color_in[3]][ch], p.color_op, p.color_bias, p.color_scale, p.color_clamp);
    result[3] = combine(v.a[p.alpha_in[0]], v.a[p.alpha_in[1]], v.a[p.alpha_in[2]], v.a[p.alpha_in[3]], p.alpha_op,
                        p.alpha_bias, p.alpha_scale, p.alpha_clamp);
    for (int ch = 0; ch < 3; ++ch)
      v.c[2 * p.color_out][ch] = result[ch];
    v.a[p.alpha_out] = result[3];
    for (int ch = 0; ch < 3; ++ch)
      v.c[2 * p.alpha_out + 1][ch] = result[3];
  }
  for (int ch = 0; ch < 4; ++ch)
    result[ch] = clamp8(result[ch]);
}

// The pixels from first_x to last_x of a row, one at a time through the general stages.
void fill_span(const triangle_job& t, int y, int first_x, int last_x)
{
  double fx, fy;
  row_offsets(t, y, first_x, fx, fy);
  const double z_row = t.z0 + t.dzdx * fx + t.dzdy * fy;
  const double q_row = t.perspective ? t.q0 + t.dqdx * fx + t.dqdy * fy : 1.0;
  float row[max_attributes], step[max_attributes];
  for (int k = t.first_attr; k < t.n; ++k) {
    row[k] = static_cast<float>(t.planes[k].base + t.planes[k].dx * fx + t.planes[k].dy * fy);
    step[k] = t.planes[k].dx;
  }
  float attrs[max_attributes];
  for (int k = 0; k < t.first_attr; ++k)
    attrs[k] = t.flat_attrs[k];
  color* line = &frame_colors[y * efb_width];
  std::uint32_t* depths = &frame_depths[y * efb_width];
  for (int x = std::max(first_x, t.fill_x0); x <= std::min(last_x, t.fill_x1); ++x) {
    const int i = x - first_x;
    const double zd = std::clamp(z_row + t.dzdx * i, 0.0, static_cast<double>(max_depth));
    const auto z = static_cast<std::uint32_t>(zd + 0.5);
    if (t.early_depth) {
      if (!passes(t.depth_fn, z, depths[x]))
        continue;
      if (t.depth_write)
        depths[x] = z;
    }
    const float fi = static_cast<float>(i);
    const float w = t.perspective ? 1.0f / static_cast<float>(q_row + t.dqdx * i) : 1.0f;
    for (int k = t.first_attr; k < t.n; ++k)
      attrs[k] = (row[k] + step[k] * fi) * w;
    int result[4] = {};
    shade(t.plans, t.stages, attrs, t.tex_base, *t.start, result);
    if (!t.alpha_free && !alpha_passes(result[3]))
      continue;
    if (t.late_depth) {
      if (!passes(t.depth_fn, z, depths[x]))
        continue;
      if (t.depth_write)
        depths[x] = z;
    }
    write_pixel(line[x], result, t.blend);
  }
}

void fill_rows(const triangle_job& t)
{
  for (int y = t.py0; y <= t.py1; ++y) {
    int first_x, last_x;
    if (row_span(t, y, first_x, last_x))
      fill_span(t, y, first_x, last_x);
  }
}

// A triangle on the pixel grid, wound so that its area is positive (its last two corners
// swapped when they were not), and the pixels its bounds reach: px0 to px1 within the
// scissor, fx0 to fx1 and fy0 to fy1 of those filled.
struct placed_triangle
{
  const screen_vertex* v[3];
  bool swapped;
  std::int64_t X[3], Y[3];
  int px0, px1, fx0, fx1, fy0, fy1;
};

// The corners on screen of a placed triangle, in the order it was given them.
void set_corners(placed_triangle& t, const screen_vertex* a, const screen_vertex* b, const screen_vertex* c)
{
  t.v[0] = a;
  t.v[1] = t.swapped ? c : b;
  t.v[2] = t.swapped ? b : c;
}

grid_point grid_point_of(const screen_point& p)
{
  grid_point g{std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.q), 0, 0};
  if (g.finite) {
    g.X = snap(p.x);
    g.Y = snap(p.y);
  }
  return g;
}

// False when the triangle fills no pixel: a corner not finite, no area, culled, or beyond
// the scissor or the pixels it may fill. Reads the corners' grid points alone.
bool place_triangle(const grid_point& g0, const grid_point& g1, const grid_point& g2, placed_triangle& t)
{
  if (!g0.finite || !g1.finite || !g2.finite)
    return false;
  std::int64_t* X = t.X;
  std::int64_t* Y = t.Y;
  X[0] = g0.X;
  X[1] = g1.X;
  X[2] = g2.X;
  Y[0] = g0.Y;
  Y[1] = g1.Y;
  Y[2] = g2.Y;
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0)
    return false;
  const cull mode = current.cull_mode;
  if (mode == cull::all || (mode == cull::back && area < 0) || (mode == cull::front && area > 0))
    return false;
  t.swapped = area < 0;
  if (t.swapped) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  const std::int64_t min_x = std::min({X[0], X[1], X[2]}), max_x = std::max({X[0], X[1], X[2]});
  const std::int64_t min_y = std::min({Y[0], Y[1], Y[2]}), max_y = std::max({Y[0], Y[1], Y[2]});
  // Pixels whose centres lie within the bounds, cut to the scissor.
  const auto first = [](std::int64_t lo, int limit) {
    return static_cast<int>(std::max<std::int64_t>(-floor_div(subpixel / 2 - lo, subpixel), limit));
  };
  const auto last = [](std::int64_t hi, int limit) {
    return static_cast<int>(std::min<std::int64_t>(floor_div(hi - subpixel / 2, subpixel), limit - 1));
  };
  t.px0 = first(min_x, setup.clip[0]);
  t.px1 = last(max_x, setup.clip[2]);
  const int py0 = first(min_y, setup.clip[1]), py1 = last(max_y, setup.clip[3]);
  if (t.px0 > t.px1 || py0 > py1)
    return false;
  // The rows and columns that are filled; the spans keep their own start, so the pixels
  // filled come out as they do in a frame filled whole.
  t.fx0 = std::max(t.px0, setup.fill[0]);
  t.fx1 = std::min(t.px1, setup.fill[2] - 1);
  t.fy0 = std::max(py0, setup.fill[1]);
  t.fy1 = std::min(py1, setup.fill[3] - 1);
  return t.fx0 <= t.fx1 && t.fy0 <= t.fy1;
}

// flat: the colours when they are the same at every corner, else null.
void draw_triangle(const placed_triangle& t, const float* flat)
{
  const screen_vertex* const* v = t.v;
  const std::int64_t* X = t.X;
  const std::int64_t* Y = t.Y;
  // Edge i runs from vertex i to vertex i + 1; inside is where every edge function is
  // not negative, pixels on a top or left edge counting as inside.
  std::int64_t edge_dx[3], edge_dy[3], edge_bias[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    edge_dx[i] = X[j] - X[i];
    edge_dy[i] = Y[j] - Y[i];
    const bool top_left = edge_dy[i] < 0 || (edge_dy[i] == 0 && edge_dx[i] > 0);
    edge_bias[i] = top_left ? 0 : 1;
  }

  // Attribute planes over the snapped positions.
  const double x0 = static_cast<double>(X[0]) / subpixel, y0 = static_cast<double>(Y[0]) / subpixel;
  const double x10 = static_cast<double>(X[1] - X[0]) / subpixel, y10 = static_cast<double>(Y[1] - Y[0]) / subpixel;
  const double x20 = static_cast<double>(X[2] - X[0]) / subpixel, y20 = static_cast<double>(Y[2] - Y[0]) / subpixel;
  const double inv_det = 1.0 / (x10 * y20 - x20 * y10);
  auto plane_of = [&](double a0, double a1, double a2, double& ddx, double& ddy) {
    const double d1 = a1 - a0, d2 = a2 - a0;
    ddx = (d1 * y20 - d2 * y10) * inv_det;
    ddy = (d2 * x10 - d1 * x20) * inv_det;
  };
  double dzdx, dzdy;
  plane_of(v[0]->z, v[1]->z, v[2]->z, dzdx, dzdy);
  double dqdx = 0, dqdy = 0;
  if (setup.perspective)
    plane_of(v[0]->q, v[1]->q, v[2]->q, dqdx, dqdy);
  const int n = setup.floats - 4;
  // Colours the same at every corner are not interpolated.
  const int first_attr = flat ? 4 * setup.channel_count : 0;
  plane planes[max_attributes];
  for (int k = 0; k < first_attr; ++k)
    planes[k] = {0.0f, 0.0f, flat[k]};
  for (int k = first_attr; k < n; ++k) {
    double ddx, ddy;
    plane_of(v[0]->a[k], v[1]->a[k], v[2]->a[k], ddx, ddy);
    planes[k] = {static_cast<float>(ddx), static_cast<float>(ddy), v[0]->a[k]};
  }

  // The stages, their textures at the triangle's level of detail, and the values every
  // pixel starts from.
  const int stages = current.stage_count;
  const int tex_base = 4 * setup.channel_count;
  const double cx = (x10 + x20) / 3.0, cy = (y10 + y20) / 3.0;
  const double cq = setup.perspective ? v[0]->q + dqdx * cx + dqdy * cy : 1.0;
  stage_plan* plans = setup.plans;
  for (int s = 0; s < stages; ++s) {
    if (!plans[s].textured)
      continue;
    const tev_stage& st = current.stages[s];
    const sampler& sp = current.maps[st.map];
    const int coord = plans[s].sampler.coord;
    const float lod = coord < 0 ? -1000.0f
                                : level_of_detail(sp, planes[tex_base + 2 * coord], planes[tex_base + 2 * coord + 1],
                                                  cx, cy, cq, dqdx, dqdy);
    plans[s].sampler = plan_sampler(sp, lod, coord);
  }

  triangle_job job;
  for (int i = 0; i < 3; ++i) {
    job.X[i] = X[i];
    job.Y[i] = Y[i];
    job.edge_dx[i] = edge_dx[i];
    job.edge_dy[i] = edge_dy[i];
    job.edge_bias[i] = edge_bias[i];
  }
  job.px0 = t.px0;
  job.px1 = t.px1;
  job.py0 = t.fy0;
  job.py1 = t.fy1;
  job.fill_x0 = t.fx0;
  job.fill_x1 = t.fx1;
  job.x0 = x0;
  job.y0 = y0;
  job.z0 = v[0]->z;
  job.q0 = v[0]->q;
  job.dzdx = dzdx;
  job.dzdy = dzdy;
  job.dqdx = dqdx;
  job.dqdy = dqdy;
  job.perspective = setup.perspective;
  job.n = n;
  job.first_attr = first_attr;
  job.channels = setup.channel_count;
  job.tex_base = tex_base;
  job.planes = planes;
  for (int k = 0; k < first_attr; ++k)
    job.flat_attrs[k] = flat[k];
  job.plans = plans;
  job.stages = stages;
  job.start = &setup.start;
  job.depth_test = current.depth_compare;
  job.depth_write = current.depth_compare && current.depth_update;
  job.early_depth = job.depth_test && current.depth_before_texture;
  job.late_depth = job.depth_test && !current.depth_before_texture;
  job.depth_fn = current.depth_fn;
  job.alpha_free = alpha_always();
  job.blend = blend_kind_of();
  job.color_update = current.color_update;
  job.alpha_update = current.alpha_update;
  job.alpha_only = setup.alpha_only;
  if (general_shading)
    fill_rows(job);
  else
    fill_triangle_in_lanes(job);
}

// ---- Clipping

// Signed distance of a clip-space vertex to plane p: inside when not negative.
float plane_distance(const clip_vertex& c, int p)
{
  const float x = c.v[0], y = c.v[1], z = c.v[2], w = c.v[3];
  switch (p) {
  case 0: return z + w;   // near
  case 1: return -z;      // far
  case 2: return guard_band * w - x;
  case 3: return guard_band * w + x;
  case 4: return guard_band * w - y;
  default: return guard_band * w + y;
  }
}

constexpr int clip_planes = 6;

unsigned outcode_of(const clip_vertex& c)
{
  unsigned code = 0;
  for (int p = 0; p < clip_planes; ++p)
    if (plane_distance(c, p) < 0.0f)
      code |= 1u << p;
  return code;
}

// Written in place: a vertex returned and copied would be read back wide just after its
// parts were stored one by one, which stalls.
void screen_position(const clip_vertex& c, screen_point& s)
{
  const float* vp = current.viewport;
  const float w = c.v[3];
  const float q = w != 0.0f ? 1.0f / w : 1.0f;
  s.x = vp[0] + vp[2] * 0.5f * (1.0f + c.v[0] * q);
  s.y = vp[1] + vp[3] * 0.5f * (1.0f - c.v[1] * q);
  const double zn = static_cast<double>(c.v[2]) * q;
  s.z = (static_cast<double>(vp[5]) + zn * static_cast<double>(vp[5] - vp[4])) * max_depth;
  s.q = q;
}

// The attributes of a vertex whose position is on screen, divided by w in perspective.
void screen_attributes(const clip_vertex& c, screen_vertex& s)
{
  const int n = setup.floats - 4;
  for (int k = 0; k < n; ++k)
    s.a[k] = setup.perspective ? c.v[4 + k] * s.q : c.v[4 + k];
}

// Whether the colours of the count vertices are the same at every one.
bool flat_colours(const clip_vertex* const* poly, int count)
{
  bool flat = true;
  for (int i = 1; i < count && flat; ++i)
    for (int k = 4; k < 4 + 4 * setup.channel_count && flat; ++k)
      flat = poly[i]->v[k] == poly[0]->v[k];
  return flat;
}

void draw_polygon(const clip_vertex* poly, int count)
{
  screen_vertex sv[max_clip_vertices];
  grid_point grid[max_clip_vertices];
  const clip_vertex* corners[max_clip_vertices];
  for (int i = 0; i < count; ++i) {
    screen_position(poly[i], sv[i]);
    screen_attributes(poly[i], sv[i]);
    grid[i] = grid_point_of(sv[i]);
    corners[i] = &poly[i];
  }
  const float* flat = flat_colours(corners, count) ? poly[0].v + 4 : nullptr;
  placed_triangle t;
  for (int i = 1; i + 1 < count; ++i)
    if (place_triangle(grid[0], grid[i], grid[i + 1], t)) {
      set_corners(t, &sv[0], &sv[i], &sv[i + 1]);
      draw_triangle(t, flat);
    }
}

// Whether the whole triangle lies beyond one edge of the pixels it may fill.
bool misses_fill(const clip_vertex* const tri[3])
{
  for (const auto& plane : setup.fill_planes) {
    const int axis = &plane - setup.fill_planes < 2 ? 0 : 1;
    bool all_out = true;
    for (int i = 0; i < 3 && all_out; ++i)
      all_out = plane[0] * tri[i]->v[axis] + plane[1] * tri[i]->v[3] < 0.0f;
    if (all_out)
      return true;
  }
  return false;
}

void finish(assembled_vertex& v)
{
  if (v.saved < 0)
    return;
  light_vertex(saved_inputs[v.saved], v.eye, v.c.v + 4);
  v.saved = -1;
}

// A slot that no assembled vertex holds.
assembled_vertex& free_vertex()
{
  for (assembled_vertex& v : vertex_pool) {
    bool held = false;
    for (int i = 0; i < assembled_count; ++i)
      held = held || assembled[i] == &v;
    if (!held)
      return v;
  }
  return vertex_pool[0];
}

// A triangle inside every clip plane is placed from its corners as they are: back faces and
// triangles that reach no pixel go before their vertices are lit or copied.
void draw_unclipped(assembled_vertex& va, assembled_vertex& vb, assembled_vertex& vc)
{
  placed_triangle t;
  if (!place_triangle(va.grid, vb.grid, vc.grid, t))
    return;
  assembled_vertex* corners[3] = {&va, &vb, &vc};
  screen_vertex sv[3];
  const clip_vertex* tri[3];
  for (int i = 0; i < 3; ++i) {
    finish(*corners[i]);
    static_cast<screen_point&>(sv[i]) = corners[i]->point;
    screen_attributes(corners[i]->c, sv[i]);
    tri[i] = &corners[i]->c;
  }
  set_corners(t, &sv[0], &sv[1], &sv[2]);
  draw_triangle(t, flat_colours(tri, 3) ? va.c.v + 4 : nullptr);
}

void clip_and_draw(assembled_vertex& va, assembled_vertex& vb, assembled_vertex& vc)
{
  const clip_vertex* tri[3] = {&va.c, &vb.c, &vc.c};
  if (setup.cull_to_fill && misses_fill(tri))
    return;
  const unsigned outside_all = va.outcode & vb.outcode & vc.outcode;
  const unsigned outside_any = va.outcode | vb.outcode | vc.outcode;
  if (outside_all)
    return;
  if (!outside_any) {
    draw_unclipped(va, vb, vc);
    return;
  }
  finish(va);
  finish(vb);
  finish(vc);
  const clip_vertex& a = va.c;
  const clip_vertex& b = vb.c;
  const clip_vertex& c = vc.c;
  clip_vertex poly[2][max_clip_vertices];
  int count = 3;
  poly[0][0] = a;
  poly[0][1] = b;
  poly[0][2] = c;
  int cur = 0;
  for (int p = 0; p < clip_planes && count >= 3; ++p) {
    if (!(outside_any & (1u << p)))
      continue;
    int out = 0;
    for (int i = 0; i < count && out < max_clip_vertices - 1; ++i) {
      const clip_vertex& s = poly[cur][i];
      const clip_vertex& e = poly[cur][(i + 1) % count];
      const float ds = plane_distance(s, p), de = plane_distance(e, p);
      if (ds >= 0.0f)
        poly[1 - cur][out++] = s;
      if ((ds >= 0.0f) != (de >= 0.0f)) {
        const float t = ds / (ds - de);
        clip_vertex& m = poly[1 - cur][out++];
        for (int k = 0; k < setup.floats; ++k)
          m.v[k] = s.v[k] + (e.v[k] - s.v[k]) * t;
      }
    }
    count = out;
    cur = 1 - cur;
  }
  if (count >= 3)
    draw_polygon(poly[cur], count);
}

// ---- Vertices and primitives

void emit_vertex()
{
  assembled_vertex& v = free_vertex();
  const vertex_input& in = arrived_vertex();
  project_vertex(in, v.c.v, v.eye);
  // Found once a vertex: strips and fans share it between triangles.
  v.outcode = outcode_of(v.c);
  if (!v.outcode) {
    screen_position(v.c, v.point);
    v.grid = grid_point_of(v.point);
  }
  v.saved = static_cast<int>(&v - vertex_pool);
  saved_inputs[v.saved] = in;
  --setup.remaining;
  switch (setup.kind) {
  case primitive::triangles:
    assembled[assembled_count++] = &v;
    if (assembled_count == 3) {
      clip_and_draw(*assembled[0], *assembled[1], *assembled[2]);
      assembled_count = 0;
    }
    break;
  case primitive::quads:
    // A quad is the fan of its four corners, kept in the first slots.
    if (assembled_count < 3) {
      assembled[assembled_count++] = &v;
      if (assembled_count == 3)
        clip_and_draw(*assembled[0], *assembled[1], *assembled[2]);
    } else {
      clip_and_draw(*assembled[0], *assembled[2], v);
      assembled_count = 0;
    }
    break;
  case primitive::triangle_strip:
    if (assembled_count < 2) {
      assembled[assembled_count++] = &v;
      break;
    }
    if (strip_index % 2 == 0)
      clip_and_draw(*assembled[0], *assembled[1], v);
    else
      clip_and_draw(*assembled[1], *assembled[0], v);
    ++strip_index;
    assembled[0] = assembled[1];
    assembled[1] = &v;
    break;
  case primitive::triangle_fan:
    if (assembled_count < 2) {
      assembled[assembled_count++] = &v;
      break;
    }
    clip_and_draw(*assembled[0], *assembled[1], v);
    assembled[1] = &v;
    break;
  }
}

}

namespace {

// The screen x of a clip point is vp0 + vp2 / 2 + (vp2 / 2) x / w, and y is
// vp1 + vp3 / 2 - (vp3 / 2) y / w; for w > 0 "x < edge" is (vp2 / 2) x + (vp0 + vp2 / 2 - edge) w < 0.
// Clipping keeps w >= 0 and mixes vertices linearly, so a triangle whose corners all lie
// outside one plane has no pixel inside it.
void set_fill_planes()
{
  const float* vp = current.viewport;
  const float hx = 0.5f * vp[2], hy = 0.5f * vp[3];
  const float cx = vp[0] + hx, cy = vp[1] + hy;
  const float spare = 1.0f;
  const float left = static_cast<float>(setup.fill[0]) - spare, right = static_cast<float>(setup.fill[2]) + spare;
  const float top = static_cast<float>(setup.fill[1]) - spare, bottom = static_cast<float>(setup.fill[3]) + spare;
  setup.fill_planes[0][0] = hx;
  setup.fill_planes[0][1] = cx - left;
  setup.fill_planes[1][0] = -hx;
  setup.fill_planes[1][1] = right - cx;
  setup.fill_planes[2][0] = -hy;
  setup.fill_planes[2][1] = cy - top;
  setup.fill_planes[3][0] = hy;
  setup.fill_planes[3][1] = bottom - cy;
}

}

void begin_primitive(primitive p, int format, int count)
{
  setup = primitive_setup{};
  setup.kind = p;
  setup.remaining = std::max(count, 0);
  assembled_count = 0;
  strip_index = 0;
  const bool described = begin_vertices(format);
  setup.channel_count = current.channel_count;
  setup.coord_count = current.tex_gen_count;
  setup.floats = 4 + 4 * setup.channel_count + 2 * setup.coord_count;
  setup.perspective = current.projection_matrix[3][3] == 0.0f || current.projection_matrix[3][2] != 0.0f;
  const int* sc = current.scissor;
  setup.clip[0] = std::clamp(sc[0], 0, efb_width);
  setup.clip[1] = std::clamp(sc[1], 0, efb_height);
  setup.clip[2] = std::clamp(sc[0] + sc[2], 0, efb_width);
  setup.clip[3] = std::clamp(sc[1] + sc[3], 0, efb_height);
  for (int i = 0; i < 4; ++i) {
    const int kept_part = i < 2 ? std::max(setup.clip[i], kept[i]) : std::min(setup.clip[i], kept[i]);
    setup.fill[i] = pixel_drawing ? setup.clip[i] : kept_part;
  }
  setup.drawable = described && setup.fill[0] < setup.fill[2] && setup.fill[1] < setup.fill[3];
  if (setup.drawable)
    plan_stages();
  setup.alpha_only = !pixel_drawing && kept_alpha_only;
  setup.cull_to_fill = !pixel_drawing;
  if (setup.cull_to_fill)
    set_fill_planes();
}

void vertex_complete()
{
  if (setup.remaining <= 0)
    return;
  if (setup.drawable)
    emit_vertex();
  else
    --setup.remaining;
}

}
