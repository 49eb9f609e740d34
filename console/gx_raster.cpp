// The rasterizer of console::gx: vertices are transformed as they complete, primitives
// are clipped in clip space (near and far planes, and a guard band around the screen),
// and triangles are filled with edge functions on a 1/16-pixel grid, sampled at pixel
// centres with the top-left rule. Each pixel then runs the texture stages, the alpha
// compare, the depth test and the blend.

#include "console/debug_output.h"
#include "console/gx_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace console::gx::detail {

namespace {

constexpr int max_attributes = 4 * 2 + 2 * max_tex_coords;
constexpr int max_floats = 4 + max_attributes;
constexpr int max_clip_vertices = 16;
constexpr float guard_band = 8.0f;
constexpr int subpixel = 16;

struct clip_vertex
{
  float v[max_floats];
};

// What a primitive needs of the state, fixed when it begins.
struct primitive_setup
{
  primitive kind = primitive::triangles;
  int remaining = 0;
  bool drawable = false;
  // The call that completes a vertex: its attribute and, for colours and coordinates,
  // how many of them the vertex has.
  attribute last = attr_position;
  int colors = 0;
  int tex_attrs[max_tex_coords] = {};
  int tex_attr_count = 0;
  int channel_count = 0;
  int coord_count = 0;
  int floats = 4;
  bool perspective = false;
  int clip[4] = {};  // the scissor cut to the frame buffer: x0, y0, x1, y1
};

struct vertex_input
{
  float position[3] = {};
  float normal[3] = {};
  std::uint32_t colors[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  int colors_given = 0;
  float tex[8][2] = {};
  int tex_given = 0;
};

primitive_setup setup;
vertex_input input;
clip_vertex assembled[3];
int assembled_count = 0;
int strip_index = 0;

// ---- Per-pixel work

int clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// An interpolated colour part, rounded; what is not a number reads as 0.
int to_channel(float v) { return v > 0.0f ? (v < 255.0f ? static_cast<int>(v + 0.5f) : 255) : 0; }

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

struct pixel_regs
{
  int reg[4][4];
  int tex[4];
  int ras[4];
  int konst[4];
};

int color_input(tev_color_in in, const pixel_regs& p, int ch)
{
  switch (in) {
  case tev_color_in::prev: return p.reg[0][ch];
  case tev_color_in::prev_alpha: return p.reg[0][3];
  case tev_color_in::reg0: return p.reg[1][ch];
  case tev_color_in::reg0_alpha: return p.reg[1][3];
  case tev_color_in::reg1: return p.reg[2][ch];
  case tev_color_in::reg1_alpha: return p.reg[2][3];
  case tev_color_in::reg2: return p.reg[3][ch];
  case tev_color_in::reg2_alpha: return p.reg[3][3];
  case tev_color_in::tex: return p.tex[ch];
  case tev_color_in::tex_alpha: return p.tex[3];
  case tev_color_in::ras: return p.ras[ch];
  case tev_color_in::ras_alpha: return p.ras[3];
  case tev_color_in::one: return 255;
  case tev_color_in::half: return 128;
  case tev_color_in::konst: return p.konst[ch];
  case tev_color_in::zero: return 0;
  }
  return 0;
}

int alpha_input(tev_alpha_in in, const pixel_regs& p)
{
  switch (in) {
  case tev_alpha_in::prev: return p.reg[0][3];
  case tev_alpha_in::reg0: return p.reg[1][3];
  case tev_alpha_in::reg1: return p.reg[2][3];
  case tev_alpha_in::reg2: return p.reg[3][3];
  case tev_alpha_in::tex: return p.tex[3];
  case tev_alpha_in::ras: return p.ras[3];
  case tev_alpha_in::konst: return p.konst[3];
  case tev_alpha_in::zero: return 0;
  }
  return 0;
}

// d +- lerp(a, b, c) + bias, scaled; a, b and c are 8-bit, c = 255 selects b whole.
int combine(int a, int b, int c, int d, tev_op op, tev_bias bias, tev_scale scale, bool clamp)
{
  a = clamp8(a);
  b = clamp8(b);
  c = clamp8(c);
  const int cc = c + (c >> 7);
  const int lerp = (a * (256 - cc) + b * cc + 128) >> 8;
  int v = op == tev_op::add ? d + lerp : d - lerp;
  v += bias == tev_bias::add_half ? 128 : bias == tev_bias::sub_half ? -128 : 0;
  switch (scale) {
  case tev_scale::one: break;
  case tev_scale::two: v *= 2; break;
  case tev_scale::four: v *= 4; break;
  case tev_scale::half: v >>= 1; break;
  }
  return clamp ? clamp8(v) : std::clamp(v, -1024, 1023);
}

bool passes(compare fn, std::uint32_t v, std::uint32_t ref)
{
  switch (fn) {
  case compare::never: return false;
  case compare::less: return v < ref;
  case compare::equal: return v == ref;
  case compare::lequal: return v <= ref;
  case compare::greater: return v > ref;
  case compare::nequal: return v != ref;
  case compare::gequal: return v >= ref;
  case compare::always: return true;
  }
  return true;
}

bool alpha_passes(int alpha)
{
  const auto a = static_cast<std::uint32_t>(alpha);
  const bool p0 = passes(current.alpha_fn0, a, current.alpha_ref0);
  const bool p1 = passes(current.alpha_fn1, a, current.alpha_ref1);
  switch (current.alpha_combine) {
  case alpha_op::op_and: return p0 && p1;
  case alpha_op::op_or: return p0 || p1;
  case alpha_op::op_xor: return p0 != p1;
  case alpha_op::op_xnor: return p0 == p1;
  }
  return true;
}

int factor(blend_factor f, const int src[4], const color& dst, bool for_source, int ch)
{
  const int dst_part = ch == 0 ? dst.r : ch == 1 ? dst.g : ch == 2 ? dst.b : dst.a;
  switch (f) {
  case blend_factor::zero: return 0;
  case blend_factor::one: return 255;
  case blend_factor::other_color: return for_source ? dst_part : src[ch];
  case blend_factor::inv_other_color: return 255 - (for_source ? dst_part : src[ch]);
  case blend_factor::src_alpha: return src[3];
  case blend_factor::inv_src_alpha: return 255 - src[3];
  case blend_factor::dst_alpha: return dst.a;
  case blend_factor::inv_dst_alpha: return 255 - dst.a;
  }
  return 0;
}

void write_pixel(color& dst, const int src[4])
{
  int out[4];
  const int dst_parts[4] = {dst.r, dst.g, dst.b, dst.a};
  for (int ch = 0; ch < 4; ++ch) {
    switch (current.blend) {
    case blend_mode::none:
      out[ch] = src[ch];
      break;
    case blend_mode::blend: {
      const int fs = factor(current.blend_src, src, dst, true, ch);
      const int fd = factor(current.blend_dst, src, dst, false, ch);
      out[ch] = std::min(255, (src[ch] * fs + dst_parts[ch] * fd + 127) / 255);
      break;
    }
    case blend_mode::subtract:
      out[ch] = std::max(0, dst_parts[ch] - src[ch]);
      break;
    }
  }
  if (current.color_update) {
    dst.r = static_cast<std::uint8_t>(out[0]);
    dst.g = static_cast<std::uint8_t>(out[1]);
    dst.b = static_cast<std::uint8_t>(out[2]);
  }
  if (current.alpha_update)
    dst.a = static_cast<std::uint8_t>(out[3]);
}

// ---- Texture sampling

int wrap_index(int i, int n, wrap mode)
{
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

float finite_coordinate(float v)
{
  return v > -1048576.0f && v < 1048576.0f ? v : 0.0f;
}

void sample_level(const decoded_texture::level& l, const sampler& sp, float s, float t, bool linear, int out[4])
{
  const float u = finite_coordinate(s * static_cast<float>(l.width));
  const float v = finite_coordinate(t * static_cast<float>(l.height));
  if (!linear) {
    const int x = wrap_index(static_cast<int>(std::floor(u)), l.width, sp.wrap_s);
    const int y = wrap_index(static_cast<int>(std::floor(v)), l.height, sp.wrap_t);
    const color c = l.texels[static_cast<std::size_t>(y) * l.width + x];
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
    return;
  }
  const float uf = u - 0.5f, vf = v - 0.5f;
  const float u0 = std::floor(uf), v0 = std::floor(vf);
  const int fu = static_cast<int>((uf - u0) * 256.0f);
  const int fv = static_cast<int>((vf - v0) * 256.0f);
  const int x0 = wrap_index(static_cast<int>(u0), l.width, sp.wrap_s);
  const int x1 = wrap_index(static_cast<int>(u0) + 1, l.width, sp.wrap_s);
  const int y0 = wrap_index(static_cast<int>(v0), l.height, sp.wrap_t);
  const int y1 = wrap_index(static_cast<int>(v0) + 1, l.height, sp.wrap_t);
  const color* row0 = &l.texels[static_cast<std::size_t>(y0) * l.width];
  const color* row1 = &l.texels[static_cast<std::size_t>(y1) * l.width];
  const color c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
  const int w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
  auto mix = [&](int a, int b, int c, int d) { return (a * w00 + b * w10 + c * w01 + d * w11 + 32768) >> 16; };
  out[0] = mix(c00.r, c10.r, c01.r, c11.r);
  out[1] = mix(c00.g, c10.g, c01.g, c11.g);
  out[2] = mix(c00.b, c10.b, c01.b, c11.b);
  out[3] = mix(c00.a, c10.a, c01.a, c11.a);
}

bool is_linear(filter f)
{
  return f == filter::linear || f == filter::linear_mip_nearest || f == filter::linear_mip_linear;
}

void sample(const sampler& sp, float s, float t, float lod, int out[4])
{
  const auto& levels = sp.texture->levels;
  if (lod <= 0.0f || levels.size() == 1 || sp.min_filter == filter::nearest || sp.min_filter == filter::linear) {
    const bool linear = is_linear(lod <= 0.0f ? sp.mag_filter : sp.min_filter);
    sample_level(levels[0], sp, s, t, linear, out);
    return;
  }
  const float clamped = std::clamp(lod, sp.min_lod, sp.max_lod);
  const int top = static_cast<int>(levels.size()) - 1;
  const bool linear = is_linear(sp.min_filter);
  if (sp.min_filter == filter::nearest_mip_nearest || sp.min_filter == filter::linear_mip_nearest) {
    const int level = std::clamp(static_cast<int>(clamped + 0.5f), 0, top);
    sample_level(levels[static_cast<std::size_t>(level)], sp, s, t, linear, out);
    return;
  }
  const int l0 = std::clamp(static_cast<int>(std::floor(clamped)), 0, top);
  const int l1 = std::min(l0 + 1, top);
  const int f = static_cast<int>((clamped - static_cast<float>(l0)) * 256.0f);
  int a[4], b[4];
  sample_level(levels[static_cast<std::size_t>(l0)], sp, s, t, linear, a);
  sample_level(levels[static_cast<std::size_t>(l1)], sp, s, t, linear, b);
  for (int i = 0; i < 4; ++i)
    out[i] = (a[i] * (256 - f) + b[i] * f + 128) >> 8;
}

// ---- Triangles

struct screen_vertex
{
  float x, y;
  double z;
  float q;
  float a[max_attributes];
};

std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct plane
{
  float dx, dy, base;
};

void draw_triangle(const screen_vertex* v0, const screen_vertex* v1, const screen_vertex* v2)
{
  std::int64_t X[3], Y[3];
  const screen_vertex* v[3] = {v0, v1, v2};
  for (const screen_vertex* p : v)
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z) || !std::isfinite(p->q))
      return;
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(std::clamp(static_cast<double>(v[i]->x), -1e7, 1e7) * subpixel);
    Y[i] = std::llround(std::clamp(static_cast<double>(v[i]->y), -1e7, 1e7) * subpixel);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0)
    return;
  const cull mode = current.cull_mode;
  if (mode == cull::all || (mode == cull::back && area < 0) || (mode == cull::front && area > 0))
    return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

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

  const std::int64_t min_x = std::min({X[0], X[1], X[2]}), max_x = std::max({X[0], X[1], X[2]});
  const std::int64_t min_y = std::min({Y[0], Y[1], Y[2]}), max_y = std::max({Y[0], Y[1], Y[2]});
  // Pixels whose centres lie within the bounds, cut to the scissor.
  const auto first = [](std::int64_t lo, int limit) {
    return static_cast<int>(std::max<std::int64_t>(-floor_div(subpixel / 2 - lo, subpixel), limit));
  };
  const auto last = [](std::int64_t hi, int limit) {
    return static_cast<int>(std::min<std::int64_t>(floor_div(hi - subpixel / 2, subpixel), limit - 1));
  };
  const int px0 = first(min_x, setup.clip[0]), px1 = last(max_x, setup.clip[2]);
  const int py0 = first(min_y, setup.clip[1]), py1 = last(max_y, setup.clip[3]);
  if (px0 > px1 || py0 > py1)
    return;

  // Attribute planes over the snapped positions.
  const double x0 = static_cast<double>(X[0]) / subpixel, y0 = static_cast<double>(Y[0]) / subpixel;
  const double x10 = static_cast<double>(X[1] - X[0]) / subpixel, y10 = static_cast<double>(Y[1] - Y[0]) / subpixel;
  const double x20 = static_cast<double>(X[2] - X[0]) / subpixel, y20 = static_cast<double>(Y[2] - Y[0]) / subpixel;
  const double det = x10 * y20 - x20 * y10;
  auto plane_of = [&](double a0, double a1, double a2, double& ddx, double& ddy) {
    const double d1 = a1 - a0, d2 = a2 - a0;
    ddx = (d1 * y20 - d2 * y10) / det;
    ddy = (d2 * x10 - d1 * x20) / det;
  };
  double dzdx, dzdy;
  plane_of(v[0]->z, v[1]->z, v[2]->z, dzdx, dzdy);
  double dqdx = 0, dqdy = 0;
  if (setup.perspective)
    plane_of(v[0]->q, v[1]->q, v[2]->q, dqdx, dqdy);
  const int n = setup.floats - 4;
  plane planes[max_attributes];
  for (int k = 0; k < n; ++k) {
    double ddx, ddy;
    plane_of(v[0]->a[k], v[1]->a[k], v[2]->a[k], ddx, ddy);
    planes[k] = {static_cast<float>(ddx), static_cast<float>(ddy), v[0]->a[k]};
  }

  // The texture stages: which map and coordinate each reads, and the level of detail at
  // the triangle's centre.
  const int stages = current.stage_count;
  const sampler* stage_sampler[max_tev_stages] = {};
  int stage_coord[max_tev_stages] = {};
  float stage_lod[max_tev_stages] = {};
  const int tex_base = 4 * setup.channel_count;
  const double cx = (x10 + x20) / 3.0, cy = (y10 + y20) / 3.0;
  const double cq = setup.perspective ? v[0]->q + dqdx * cx + dqdy * cy : 1.0;
  for (int s = 0; s < stages; ++s) {
    const tev_stage& st = current.stages[s];
    if (st.map == no_texture_map || !current.maps[st.map].texture)
      continue;
    const sampler& sp = current.maps[st.map];
    stage_sampler[s] = &sp;
    stage_coord[s] = st.coord >= 0 && st.coord < setup.coord_count ? st.coord : -1;
    if (stage_coord[s] < 0)
      continue;
    const plane& ps = planes[tex_base + 2 * stage_coord[s]];
    const plane& pt = planes[tex_base + 2 * stage_coord[s] + 1];
    double dsdx = ps.dx, dsdy = ps.dy, dtdx = pt.dx, dtdy = pt.dy;
    if (setup.perspective && cq != 0.0) {
      const double S = ps.base + ps.dx * cx + ps.dy * cy, T = pt.base + pt.dx * cx + pt.dy * cy;
      const double s = S / cq, t = T / cq;
      dsdx = (ps.dx - s * dqdx) / cq;
      dsdy = (ps.dy - s * dqdy) / cq;
      dtdx = (pt.dx - t * dqdx) / cq;
      dtdy = (pt.dy - t * dqdy) / cq;
    }
    const auto& base = sp.texture->levels[0];
    const double w = base.width, h = base.height;
    const double rho = std::max(std::hypot(dsdx * w, dtdx * h), std::hypot(dsdy * w, dtdy * h));
    const double lod = std::log2(rho) + sp.lod_bias;
    stage_lod[s] = std::isfinite(lod) ? static_cast<float>(lod) : -1000.0f;
  }

  // What each stage takes from its channel and its constants, for the whole triangle.
  int stage_channel[max_tev_stages];
  int stage_konst[max_tev_stages][4];
  for (int s = 0; s < stages; ++s) {
    const tev_stage& st = current.stages[s];
    const int chan = st.channel == tev_channel::color0a0 ? 0 : st.channel == tev_channel::color1a1 ? 1 : -1;
    stage_channel[s] = chan < setup.channel_count ? chan : -1;
    for (int ch = 0; ch < 3; ++ch)
      stage_konst[s][ch] = konst_value(st.konst_color, ch);
    stage_konst[s][3] = konst_value(st.konst_alpha, 3);
  }

  pixel_regs regs;
  const bool depth_test = current.depth_compare;
  const bool early = current.depth_before_texture;
  const bool depth_write = current.depth_compare && current.depth_update;
  float attrs[max_attributes];
  for (int y = py0; y <= py1; ++y) {
    const std::int64_t sy = std::int64_t{y} * subpixel + subpixel / 2;
    // The span of the row where every edge function is not negative.
    std::int64_t xl = px0, xr = px1;
    const std::int64_t sx = std::int64_t{px0} * subpixel + subpixel / 2;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t e = edge_dx[i] * (sy - Y[i]) - edge_dy[i] * (sx - X[i]) - edge_bias[i];
      const std::int64_t step = -edge_dy[i] * subpixel;
      if (step > 0 && e < 0)
        xl = std::max(xl, px0 + (-e + step - 1) / step);
      else if (step < 0)
        xr = e < 0 ? xl - 1 : std::min(xr, px0 + e / -step);
      else if (step == 0 && e < 0)
        xr = xl - 1;
    }
    if (xl > xr)
      continue;
    const double fx = static_cast<double>(xl) + 0.5 - x0, fy = y + 0.5 - y0;
    const double z_row = v[0]->z + dzdx * fx + dzdy * fy;
    const double q_row = setup.perspective ? v[0]->q + dqdx * fx + dqdy * fy : 1.0;
    float row[max_attributes];
    for (int k = 0; k < n; ++k)
      row[k] = static_cast<float>(planes[k].base + planes[k].dx * fx + planes[k].dy * fy);
    color* line = &frame_colors[y * efb_width];
    std::uint32_t* depths = &frame_depths[y * efb_width];
    const int first_x = static_cast<int>(xl), last_x = static_cast<int>(xr);
    for (int x = first_x; x <= last_x; ++x) {
      const int i = x - first_x;
      const double zd = std::clamp(z_row + dzdx * i, 0.0, static_cast<double>(max_depth));
      const auto z = static_cast<std::uint32_t>(zd + 0.5);
      if (depth_test && early) {
        if (!passes(current.depth_fn, z, depths[x]))
          continue;
        if (depth_write)
          depths[x] = z;
      }
      const float w = setup.perspective ? static_cast<float>(1.0 / (q_row + dqdx * i)) : 1.0f;
      for (int k = 0; k < n; ++k)
        attrs[k] = (row[k] + planes[k].dx * static_cast<float>(i)) * w;

      for (int r = 0; r < 4; ++r) {
        const color& c = current.registers[r];
        regs.reg[r][0] = c.r;
        regs.reg[r][1] = c.g;
        regs.reg[r][2] = c.b;
        regs.reg[r][3] = c.a;
      }
      int result[4] = {0, 0, 0, 0};
      for (int s = 0; s < stages; ++s) {
        const tev_stage& st = current.stages[s];
        if (stage_sampler[s]) {
          const int c = stage_coord[s];
          const float ts = c >= 0 ? attrs[tex_base + 2 * c] : 0.0f;
          const float tt = c >= 0 ? attrs[tex_base + 2 * c + 1] : 0.0f;
          sample(*stage_sampler[s], ts, tt, stage_lod[s], regs.tex);
        } else {
          regs.tex[0] = regs.tex[1] = regs.tex[2] = regs.tex[3] = 255;
        }
        const int chan = stage_channel[s];
        for (int ch = 0; ch < 4; ++ch) {
          regs.ras[ch] = chan >= 0 ? to_channel(attrs[4 * chan + ch]) : 0;
          regs.konst[ch] = stage_konst[s][ch];
        }
        for (int ch = 0; ch < 3; ++ch)
          result[ch] = combine(color_input(st.color_in[0], regs, ch), color_input(st.color_in[1], regs, ch),
                               color_input(st.color_in[2], regs, ch), color_input(st.color_in[3], regs, ch),
                               st.color_op, st.color_bias, st.color_scale, st.color_clamp);
        result[3] = combine(alpha_input(st.alpha_in[0], regs), alpha_input(st.alpha_in[1], regs),
                            alpha_input(st.alpha_in[2], regs), alpha_input(st.alpha_in[3], regs), st.alpha_op,
                            st.alpha_bias, st.alpha_scale, st.alpha_clamp);
        int* out_c = regs.reg[static_cast<int>(st.color_out)];
        out_c[0] = result[0];
        out_c[1] = result[1];
        out_c[2] = result[2];
        regs.reg[static_cast<int>(st.alpha_out)][3] = result[3];
      }
      for (int& part : result)
        part = clamp8(part);
      if (!alpha_passes(result[3]))
        continue;
      if (depth_test && !early) {
        if (!passes(current.depth_fn, z, depths[x]))
          continue;
        if (depth_write)
          depths[x] = z;
      }
      write_pixel(line[x], result);
    }
  }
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

screen_vertex to_screen(const clip_vertex& c)
{
  screen_vertex s;
  const float* vp = current.viewport;
  const float w = c.v[3];
  const float q = w != 0.0f ? 1.0f / w : 1.0f;
  s.x = vp[0] + vp[2] * 0.5f * (1.0f + c.v[0] * q);
  s.y = vp[1] + vp[3] * 0.5f * (1.0f - c.v[1] * q);
  const double zn = static_cast<double>(c.v[2]) * q;
  s.z = (static_cast<double>(vp[5]) + zn * static_cast<double>(vp[5] - vp[4])) * max_depth;
  s.q = q;
  const int n = setup.floats - 4;
  for (int k = 0; k < n; ++k)
    s.a[k] = setup.perspective ? c.v[4 + k] * q : c.v[4 + k];
  return s;
}

void draw_polygon(const clip_vertex* poly, int count)
{
  screen_vertex sv[max_clip_vertices];
  for (int i = 0; i < count; ++i)
    sv[i] = to_screen(poly[i]);
  for (int i = 1; i + 1 < count; ++i)
    draw_triangle(&sv[0], &sv[i], &sv[i + 1]);
}

void clip_and_draw(const clip_vertex& a, const clip_vertex& b, const clip_vertex& c)
{
  const clip_vertex* tri[3] = {&a, &b, &c};
  unsigned outside_all = ~0u, outside_any = 0;
  for (const clip_vertex* v : tri) {
    unsigned code = 0;
    for (int p = 0; p < clip_planes; ++p)
      if (plane_distance(*v, p) < 0.0f)
        code |= 1u << p;
    outside_all &= code;
    outside_any |= code;
  }
  if (outside_all)
    return;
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

void transform_vertex(clip_vertex& out)
{
  const float (*m)[4] = current.position_matrices[current.current_position_matrix];
  const float* p = input.position;
  const float eye[4] = {m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2] + m[0][3],
                        m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2] + m[1][3],
                        m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2] + m[2][3], 1.0f};
  const float (*pm)[4] = current.projection_matrix;
  for (int r = 0; r < 4; ++r)
    out.v[r] = pm[r][0] * eye[0] + pm[r][1] * eye[1] + pm[r][2] * eye[2] + pm[r][3] * eye[3];
  float* a = out.v + 4;
  for (int ch = 0; ch < setup.channel_count; ++ch) {
    color c = current.material_color[ch];
    if (current.channel_material[ch] == channel_source::vertex)
      c = ch < input.colors_given ? from_rgba(input.colors[ch]) : color{255, 255, 255, 255};
    *a++ = c.r;
    *a++ = c.g;
    *a++ = c.b;
    *a++ = c.a;
  }
  for (int k = 0; k < setup.coord_count; ++k) {
    const tex_gen& g = current.tex_gens[k];
    float in[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (g.source == tex_gen_source::position) {
      in[0] = p[0];
      in[1] = p[1];
      in[2] = p[2];
    } else {
      const int attr = static_cast<int>(g.source);
      in[0] = input.tex[attr][0];
      in[1] = input.tex[attr][1];
    }
    if (g.matrix == identity_matrix) {
      *a++ = in[0];
      *a++ = in[1];
    } else {
      const float (*tm)[4] = current.texture_matrices[g.matrix];
      *a++ = tm[0][0] * in[0] + tm[0][1] * in[1] + tm[0][2] * in[2] + tm[0][3] * in[3];
      *a++ = tm[1][0] * in[0] + tm[1][1] * in[1] + tm[1][2] * in[2] + tm[1][3] * in[3];
    }
  }
}

void emit_vertex()
{
  clip_vertex v;
  transform_vertex(v);
  --setup.remaining;
  switch (setup.kind) {
  case primitive::triangles:
    assembled[assembled_count++] = v;
    if (assembled_count == 3) {
      clip_and_draw(assembled[0], assembled[1], assembled[2]);
      assembled_count = 0;
    }
    break;
  case primitive::quads:
    // A quad is the fan of its four corners, kept in the first slots.
    if (assembled_count < 3) {
      assembled[assembled_count++] = v;
      if (assembled_count == 3)
        clip_and_draw(assembled[0], assembled[1], assembled[2]);
    } else {
      clip_and_draw(assembled[0], assembled[2], v);
      assembled_count = 0;
    }
    break;
  case primitive::triangle_strip:
    if (assembled_count < 2) {
      assembled[assembled_count++] = v;
      break;
    }
    if (strip_index % 2 == 0)
      clip_and_draw(assembled[0], assembled[1], v);
    else
      clip_and_draw(assembled[1], assembled[0], v);
    ++strip_index;
    assembled[0] = assembled[1];
    assembled[1] = v;
    break;
  case primitive::triangle_fan:
    if (assembled_count < 2) {
      assembled[assembled_count++] = v;
      break;
    }
    clip_and_draw(assembled[0], assembled[1], v);
    assembled[1] = v;
    break;
  }
}

void report_unsupported(const char* what)
{
  if (current.warned_format)
    return;
  current.warned_format = true;
  debug_output::print("gx: %s is not drawn\n", what);
}

bool check_attribute(int format, attribute a)
{
  const attribute_input in = current.description[a];
  if (in == attribute_input::none)
    return true;
  const attribute_format& f = current.formats[format][a];
  const bool want_color = a == attr_color0 || a == attr_color1;
  if (in != attribute_input::direct || (want_color ? f.type != component::rgba8 : f.type != component::f32)) {
    report_unsupported("an indexed or integer vertex attribute");
    return false;
  }
  return true;
}

bool vertex_complete(attribute a)
{
  if (a != setup.last)
    return false;
  if (a == attr_color0)
    return input.colors_given == setup.colors;
  if (a >= attr_tex0)
    return input.tex_given == setup.tex_attr_count;
  return true;
}

void finish_if_complete(attribute a)
{
  if (setup.remaining > 0 && vertex_complete(a)) {
    if (setup.drawable)
      emit_vertex();
    else
      --setup.remaining;
    input.colors_given = 0;
    input.tex_given = 0;
  }
}

}

void begin_primitive(primitive p, int format, int count)
{
  setup = primitive_setup{};
  setup.kind = p;
  setup.remaining = std::max(count, 0);
  assembled_count = 0;
  strip_index = 0;
  input.colors_given = 0;
  input.tex_given = 0;
  bool good = current.description[attr_position] != attribute_input::none;
  if (!good)
    report_unsupported("a vertex without a position");
  for (int a = 0; a < attribute_count; ++a) {
    if (current.description[a] == attribute_input::none)
      continue;
    good = check_attribute(format, static_cast<attribute>(a)) && good;
    // Colour 1 completes on the second colour call, like colour 0 with two colours.
    setup.last = a == attr_color1 ? attr_color0 : (a > attr_tex0 ? attr_tex0 : static_cast<attribute>(a));
    if (a == attr_color0 || a == attr_color1)
      ++setup.colors;
    if (a >= attr_tex0)
      setup.tex_attrs[setup.tex_attr_count++] = a - attr_tex0;
  }
  setup.drawable = good;
  setup.channel_count = current.channel_count;
  setup.coord_count = current.tex_gen_count;
  setup.floats = 4 + 4 * setup.channel_count + 2 * setup.coord_count;
  setup.perspective = current.projection_matrix[3][3] == 0.0f || current.projection_matrix[3][2] != 0.0f;
  const int* sc = current.scissor;
  setup.clip[0] = std::clamp(sc[0], 0, efb_width);
  setup.clip[1] = std::clamp(sc[1], 0, efb_height);
  setup.clip[2] = std::clamp(sc[0] + sc[2], 0, efb_width);
  setup.clip[3] = std::clamp(sc[1] + sc[3], 0, efb_height);
}

void vertex_position(float x, float y, float z)
{
  input.position[0] = x;
  input.position[1] = y;
  input.position[2] = z;
  finish_if_complete(attr_position);
}

void vertex_normal(float x, float y, float z)
{
  input.normal[0] = x;
  input.normal[1] = y;
  input.normal[2] = z;
  finish_if_complete(attr_normal);
}

void vertex_color(std::uint32_t rgba)
{
  if (input.colors_given < 2)
    input.colors[input.colors_given++] = rgba;
  finish_if_complete(attr_color0);
}

void vertex_tex_coord(float s, float t)
{
  if (input.tex_given < setup.tex_attr_count) {
    const int attr = setup.tex_attrs[input.tex_given++];
    input.tex[attr][0] = s;
    input.tex[attr][1] = t;
  }
  finish_if_complete(attr_tex0);
}

}
