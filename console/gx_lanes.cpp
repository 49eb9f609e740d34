// The stage chains of console::gx compiled for each triangle and run eight pixels at a
// time. Compiling resolves every stage input to a slot of eight 16-bit lanes once: the
// values a pixel starts from, the constants, the texels and colours of the batch, and
// each stage's results, which take slots of their own, so that a later stage reads what
// an earlier one wrote without anything being copied. A stage output that only passes a
// value on takes that value's slot; results nobody reads are not worked out, textures
// nobody reads not sampled. The arithmetic is the general combiner's, lane by lane.

#include "console/gx_pixel.h"

#include <cstring>
#include <type_traits>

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

// Eight lanes of 32 or 64 bits, four or two to a vector.
struct i32x8
{
  i32x4 h[2];
};
struct f32x8
{
  f32x4 h[2];
};
struct f64x8
{
  f64x2 q[4];
};

template <class V, class T>
[[gnu::always_inline]] inline V splat(T v)
{
  using part = std::remove_cvref_t<decltype(V{}[0])>;
  return V{} + static_cast<part>(v);
}

[[gnu::always_inline]] inline i16x8 clamp_lanes(i16x8 v, int lo, int hi)
{
  const i16x8 l = splat<i16x8>(lo), h = splat<i16x8>(hi);
  v = v > l ? v : l;
  return v < h ? v : h;
}

[[gnu::always_inline]] inline i16x8 pack_lanes(const i32x8& v)
{
  return __builtin_convertvector(__builtin_shufflevector(v.h[0], v.h[1], 0, 1, 2, 3, 4, 5, 6, 7), i16x8);
}

[[gnu::always_inline]] inline f32x8 to_floats(const f64x8& v)
{
  f32x8 out;
  for (int h = 0; h < 2; ++h)
    out.h[h] = __builtin_shufflevector(__builtin_convertvector(v.q[2 * h], f32x2),
                                       __builtin_convertvector(v.q[2 * h + 1], f32x2), 0, 1, 2, 3);
  return out;
}

// Truncated toward 0, as a cast does.
[[gnu::always_inline]] inline i32x8 to_ints(const f64x8& v)
{
  i32x8 out;
  for (int h = 0; h < 2; ++h)
    out.h[h] = __builtin_shufflevector(__builtin_convertvector(v.q[2 * h], i32x2),
                                       __builtin_convertvector(v.q[2 * h + 1], i32x2), 0, 1, 2, 3);
  return out;
}

[[gnu::always_inline]] inline f64x8 to_doubles(const f32x8& v)
{
  f64x8 out;
  for (int h = 0; h < 2; ++h) {
    out.q[2 * h] = __builtin_convertvector(__builtin_shufflevector(v.h[h], v.h[h], 0, 1), f64x2);
    out.q[2 * h + 1] = __builtin_convertvector(__builtin_shufflevector(v.h[h], v.h[h], 2, 3), f64x2);
  }
  return out;
}

// fixed_coordinate in every lane.
[[gnu::always_inline]] inline i32x8 fixed_lanes(f32x8 v)
{
  const f32x4 lo = splat<f32x4>(-coordinate_limit), hi = splat<f32x4>(coordinate_limit);
  for (f32x4& h : v.h) {
    h = h > lo ? h : lo;
    h = h < hi ? h : hi;
  }
  constexpr double raise = 1073741824.0;
  f64x8 d = to_doubles(v);
  for (f64x2& q : d.q)
    q = q * 256.0 + raise;
  i32x8 out = to_ints(d);
  for (i32x4& h : out.h)
    h -= static_cast<int>(raise);
  return out;
}

// to_channel in every lane: the parts are clamped (as bits, so that a value that is not a
// number becomes 0) before they are converted.
[[gnu::always_inline]] inline i16x8 channel_lanes(const f32x8& v)
{
  const f32x4 zero{}, top = splat<f32x4>(255.0f), half = splat<f32x4>(0.5f);
  i32x8 out;
  for (int h = 0; h < 2; ++h) {
    const i32x4 above = v.h[h] > zero;
    const i32x4 below = v.h[h] < top;
    const i32x4 kept = reinterpret_cast<i32x4>(v.h[h] + half) & above & below;
    const i32x4 at_top = reinterpret_cast<i32x4>(top) & ~below & above;
    out.h[h] = __builtin_convertvector(reinterpret_cast<f32x4>(kept | at_top), i32x4);
  }
  return pack_lanes(out);
}

// Where each lane's texel lies: the wrap of every lane's index i.
[[gnu::always_inline]] inline void wrap_lanes(const i32x8& i, int n, int mask, wrap mode, int out[lanes])
{
  i32x8 w = i;
  if (mask >= 0) {
    for (i32x4& h : w.h)
      h &= mask;
  } else if (mode == wrap::clamp) {
    const i32x4 zero{}, top = splat<i32x4>(n - 1);
    for (i32x4& h : w.h) {
      h = h < zero ? zero : h;
      h = h > top ? top : h;
    }
  } else {
    for (int l = 0; l < lanes; ++l)
      out[l] = wrap_index(i.h[l / 4][l % 4], n, mask, mode);
    return;
  }
  std::memcpy(out, &w, sizeof w);
}

// The texels of one level at the lanes' coordinates, as spread words.
[[gnu::always_inline]] inline void fetch_lanes(const level_view& l, const f32x8& s, const f32x8& t, bool linear,
                                               std::uint64_t out[lanes])
{
  const float width = static_cast<float>(l.width), height = static_cast<float>(l.height);
  f32x8 ss, tt;
  for (int h = 0; h < 2; ++h) {
    ss.h[h] = linear ? s.h[h] * width - 0.5f : s.h[h] * width;
    tt.h[h] = linear ? t.h[h] * height - 0.5f : t.h[h] * height;
  }
  const i32x8 u = fixed_lanes(ss), v = fixed_lanes(tt);
  i32x8 ui, vi;
  for (int h = 0; h < 2; ++h) {
    ui.h[h] = u.h[h] >> 8;
    vi.h[h] = v.h[h] >> 8;
  }
  int x0[lanes], y0[lanes];
  wrap_lanes(ui, l.width, l.mask_s, l.wrap_s, x0);
  wrap_lanes(vi, l.height, l.mask_t, l.wrap_t, y0);
  if (!linear) {
    for (int k = 0; k < lanes; ++k)
      out[k] = l.texels[y0[k] * l.width + x0[k]];
    return;
  }
  for (int h = 0; h < 2; ++h) {
    ui.h[h] += 1;
    vi.h[h] += 1;
  }
  int x1[lanes], y1[lanes];
  wrap_lanes(ui, l.width, l.mask_s, l.wrap_s, x1);
  wrap_lanes(vi, l.height, l.mask_t, l.wrap_t, y1);
  for (int k = 0; k < lanes; ++k) {
    const auto fs = static_cast<unsigned>(u.h[k / 4][k % 4] & 255), ft = static_cast<unsigned>(v.h[k / 4][k % 4] & 255);
    const std::uint64_t* row0 = l.texels + y0[k] * l.width;
    const std::uint64_t* row1 = l.texels + y1[k] * l.width;
    out[k] = lerp_words(lerp_words(row0[x0[k]], row0[x1[k]], fs), lerp_words(row1[x0[k]], row1[x1[k]], fs), ft);
  }
}

// Eight spread words as their parts, red, green, blue and alpha, each in eight lanes.
[[gnu::always_inline]] inline void spread_to_lanes(const std::uint64_t words[lanes], i16x8 out[4])
{
  i16x8 v[4];
  std::memcpy(v, words, sizeof v);
  // Each vector holds two words, red, blue, green and alpha of one, then of the other.
  const i16x8 a = __builtin_shufflevector(v[0], v[1], 0, 8, 1, 9, 2, 10, 3, 11);
  const i16x8 b = __builtin_shufflevector(v[0], v[1], 4, 12, 5, 13, 6, 14, 7, 15);
  const i16x8 c = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
  const i16x8 d = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
  const i16x8 e0 = __builtin_shufflevector(v[2], v[3], 0, 8, 1, 9, 2, 10, 3, 11);
  const i16x8 f0 = __builtin_shufflevector(v[2], v[3], 4, 12, 5, 13, 6, 14, 7, 15);
  const i16x8 e = __builtin_shufflevector(e0, f0, 0, 8, 1, 9, 2, 10, 3, 11);
  const i16x8 f = __builtin_shufflevector(e0, f0, 4, 12, 5, 13, 6, 14, 7, 15);
  out[0] = __builtin_shufflevector(c, e, 0, 1, 2, 3, 8, 9, 10, 11);
  out[2] = __builtin_shufflevector(c, e, 4, 5, 6, 7, 12, 13, 14, 15);
  out[1] = __builtin_shufflevector(d, f, 0, 1, 2, 3, 8, 9, 10, 11);
  out[3] = __builtin_shufflevector(d, f, 4, 5, 6, 7, 12, 13, 14, 15);
}

void sample_lanes(const stage_sampler& sp, const f32x8& s, const f32x8& t, i16x8 out[4])
{
  std::uint64_t words[lanes];
  fetch_lanes(sp.near_level, s, t, sp.linear, words);
  if (sp.far_weight != 0) {
    std::uint64_t far[lanes];
    fetch_lanes(sp.far_level, s, t, sp.linear, far);
    for (int k = 0; k < lanes; ++k)
      words[k] = lerp_words(words[k], far[k], static_cast<unsigned>(sp.far_weight));
  }
  spread_to_lanes(words, out);
}

// ---- Compiled chains

// The slots of a triangle's lanes: constants first, then what each batch fills.
constexpr int zero_slot = 0, one_slot = 1, half_slot = 2;
constexpr int start_slot(int reg, int part) { return 3 + 4 * reg + part; }
constexpr int konst_slot(int stage, int part) { return 19 + 4 * stage + part; }
constexpr int ras_slot(int channel, int part) { return 19 + 4 * max_tev_stages + 4 * channel + part; }
constexpr int tex_slot(int stage, int part) { return ras_slot(2, 0) + 4 * stage + part; }
constexpr int result_slot(int stage, int part) { return tex_slot(max_tev_stages, 0) + 4 * stage + part; }
constexpr int slot_count = result_slot(max_tev_stages, 0);
static_assert(slot_count <= 256, "slots are numbered in bytes");

struct lane_file
{
  i16x8 slot[slot_count];
};

// How a stage's lerp of a, b by c comes out, from which of them are 0 or 255.
enum class lerp_form : std::uint8_t { zero, a, b, scaled_b, full };

// One side of a stage: the colour's three parts or the alpha, with the same inputs and
// operation for each part.
struct lane_op
{
  std::uint8_t parts;
  std::uint8_t in[4][3];
  std::uint8_t out[3];
  lerp_form form;
  // a, b or c may lie outside 0 to 255 and are clamped first.
  bool clamp_in;
  // d + lerp: no bias, no scale and, the lerp lying within 0 to 255, nothing to clamp
  // when d is 0.
  bool plain;
  tev_op op;
  int bias;
  tev_scale scale;
  bool clamp;
};

// A texture a batch samples: the stage and its coordinate attributes.
struct lane_fetch
{
  int stage;
  int s_attr;
};

struct compiled_chain
{
  lane_op ops[2 * max_tev_stages];
  int op_count = 0;
  lane_fetch fetches[max_tev_stages];
  int fetch_count = 0;
  // The channels whose colours each batch interpolates.
  bool ras[2] = {};
  // The attributes each batch interpolates.
  int attrs[max_attributes];
  int attr_count = 0;
  std::uint8_t result[4];
  bool clamp_result = false;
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

template <lerp_form Form>
[[gnu::always_inline]] inline i16x8 lerp_lanes(const lane_op& op, const lane_file& f, int p)
{
  const auto input = [&](int i) {
    const i16x8 v = f.slot[op.in[i][p]];
    return op.clamp_in ? clamp_lanes(v, 0, 255) : v;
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
    if constexpr (Form == lerp_form::scaled_b)
      return reinterpret_cast<i16x8>((b * cc + 128) >> 8);
    // No lane passes 65,535: a (256 - cc) + b cc + 128 is at most 255 x 256 + 128.
    const u16x8 a = reinterpret_cast<u16x8>(input(0));
    return reinterpret_cast<i16x8>((a * (256 - cc) + b * cc + 128) >> 8);
  }
}

template <lerp_form Form>
void run_parts(const lane_op& op, lane_file& f)
{
  for (int p = 0; p < op.parts; ++p) {
    const i16x8 lerp = lerp_lanes<Form>(op, f, p);
    const i16x8 d = f.slot[op.in[3][p]];
    if (op.plain) {
      f.slot[op.out[p]] = op.clamp ? clamp_lanes(d + lerp, 0, 255) : d + lerp;
      continue;
    }
    i16x8 v = (op.op == tev_op::add ? d + lerp : d - lerp) + static_cast<std::int16_t>(op.bias);
    switch (op.scale) {
    case tev_scale::one: break;
    case tev_scale::two: v = v + v; break;
    case tev_scale::four: v = v + v + v + v; break;
    case tev_scale::half: v = v >> 1; break;
    }
    f.slot[op.out[p]] = op.clamp ? clamp_lanes(v, 0, 255) : clamp_lanes(v, -1024, 1023);
  }
}

void run_op(const lane_op& op, lane_file& f)
{
  switch (op.form) {
  case lerp_form::zero: run_parts<lerp_form::zero>(op, f); break;
  case lerp_form::a: run_parts<lerp_form::a>(op, f); break;
  case lerp_form::b: run_parts<lerp_form::b>(op, f); break;
  case lerp_form::scaled_b: run_parts<lerp_form::scaled_b>(op, f); break;
  case lerp_form::full: run_parts<lerp_form::full>(op, f); break;
  }
}

// The slot a colour input reads for one part, given the registers' slots and the stage's.
int color_input_slot(int sel, int part, int stage, const std::uint8_t regs[4][4], const int tex[4], const int ras[4])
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

int alpha_input_slot(int sel, int stage, const std::uint8_t regs[4][4], const int tex[4], const int ras[4])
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
  op.parts = static_cast<std::uint8_t>(parts);
  for (int i = 0; i < 4; ++i)
    for (int p = 0; p < parts; ++p)
      op.in[i][p] = static_cast<std::uint8_t>(in[i][p]);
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
  op.plain = top == tev_op::add && bias == 0 && scale == tev_scale::one;
  op.op = top;
  op.bias = bias;
  op.scale = scale;
  op.clamp = clamp;
  if (!op.plain)
    return true;
  // Values in slots never leave -1024 to 1023, so only clamping to 8 bits can change d; a
  // and b are always clamped.
  const auto passes_on = [&](int i) {
    bool ok = true;
    for (int p = 0; p < parts; ++p) {
      ok = ok && ((i == 3 && !clamp) || in_range[in[i][p]]);
      op.out[p] = static_cast<std::uint8_t>(in[i][p]);
    }
    return ok;
  };
  if (op.form == lerp_form::zero)
    return !passes_on(3);
  if (d == zero_slot && (op.form == lerp_form::a || op.form == lerp_form::b))
    return !passes_on(op.form == lerp_form::a ? 0 : 1);
  return true;
}

// Compiles the triangle's stages and fills the constant slots.
void compile(const triangle_job& t, compiled_chain& chain, lane_file& f)
{
  bool in_range[slot_count];
  std::fill(std::begin(in_range), std::end(in_range), true);
  f.slot[zero_slot] = i16x8{};
  f.slot[one_slot] = splat<i16x8>(255);
  f.slot[half_slot] = splat<i16x8>(128);
  std::uint8_t regs[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int p = 0; p < 4; ++p)
      regs[r][p] = static_cast<std::uint8_t>(start_slot(r, p));
    for (int p = 0; p < 3; ++p)
      f.slot[start_slot(r, p)] = splat<i16x8>(t.start->c[2 * r][p]);
    f.slot[start_slot(r, 3)] = splat<i16x8>(t.start->a[r]);
  }
  const bool flat = t.first_attr > 0;
  if (flat)
    for (int ch = 0; ch < t.channels; ++ch)
      for (int p = 0; p < 4; ++p)
        f.slot[ras_slot(ch, p)] = splat<i16x8>(to_channel(t.flat_attrs[4 * ch + p]));

  lane_op* ops = chain.ops;
  int op_count = 0;
  bool sampled[max_tev_stages] = {};
  std::uint8_t last_out[4] = {};
  for (int s = 0; s < t.stages; ++s) {
    const stage_plan& p = t.plans[s];
    for (int k = 0; k < 4; ++k)
      f.slot[konst_slot(s, k)] = splat<i16x8>(p.konst[k]);
    int tex[4], ras[4];
    for (int k = 0; k < 4; ++k) {
      tex[k] = p.textured ? tex_slot(s, k) : one_slot;
      ras[k] = p.channel >= 0 ? ras_slot(p.channel, k) : zero_slot;
    }
    if (p.textured && p.sampler.coord < 0) {
      // Every pixel reads the texel at (0, 0).
      const std::uint64_t w = sample_word(p.sampler, 0.0f, 0.0f);
      for (int k = 0; k < 4; ++k)
        f.slot[tex_slot(s, k)] = splat<i16x8>(static_cast<int>((w >> spread_shift[k]) & 0xFF));
    }
    sampled[s] = p.textured && p.sampler.coord >= 0;
    int color_in[4][3], alpha_in[4][3];
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 3; ++k)
        color_in[i][k] = color_input_slot(p.color_in[i], k, s, regs, tex, ras);
      alpha_in[i][0] = alpha_input_slot(p.alpha_in[i], s, regs, tex, ras);
    }
    lane_op& color_op = ops[op_count];
    if (plan_op(color_op, 3, color_in, p.color_op, p.color_bias, p.color_scale, p.color_clamp, in_range)) {
      for (int k = 0; k < 3; ++k) {
        color_op.out[k] = static_cast<std::uint8_t>(result_slot(s, k));
        in_range[result_slot(s, k)] = p.color_clamp;
      }
      ++op_count;
    }
    const std::uint8_t color_out[3] = {color_op.out[0], color_op.out[1], color_op.out[2]};
    lane_op& alpha_op = ops[op_count];
    if (plan_op(alpha_op, 1, alpha_in, p.alpha_op, p.alpha_bias, p.alpha_scale, p.alpha_clamp, in_range)) {
      alpha_op.out[0] = static_cast<std::uint8_t>(result_slot(s, 3));
      in_range[result_slot(s, 3)] = p.alpha_clamp;
      ++op_count;
    }
    for (int k = 0; k < 3; ++k)
      regs[p.color_out][k] = color_out[k];
    regs[p.alpha_out][3] = alpha_op.out[0];
    for (int k = 0; k < 3; ++k)
      last_out[k] = color_out[k];
    last_out[3] = alpha_op.out[0];
  }

  // Backwards from the result, what is read: ops nobody reads are dropped.
  bool live[slot_count] = {};
  for (int k = 0; k < 4; ++k) {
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
  int kept = 0;
  for (int o = 0; o < op_count; ++o)
    if (op_live[o])
      ops[kept++] = ops[o];
  chain.op_count = kept;

  bool attr_used[max_attributes] = {};
  for (int s = 0; s < t.stages; ++s) {
    bool read = false;
    for (int k = 0; k < 4; ++k)
      read = read || live[tex_slot(s, k)];
    if (!sampled[s] || !read)
      continue;
    const int attr = t.tex_base + 2 * t.plans[s].sampler.coord;
    chain.fetches[chain.fetch_count++] = {s, attr};
    attr_used[attr] = attr_used[attr + 1] = true;
  }
  for (int ch = 0; ch < t.channels && !flat; ++ch) {
    for (int k = 0; k < 4; ++k)
      chain.ras[ch] = chain.ras[ch] || live[ras_slot(ch, k)];
    if (chain.ras[ch])
      for (int k = 0; k < 4; ++k)
        attr_used[4 * ch + k] = true;
  }
  for (int k = t.first_attr; k < t.n; ++k)
    if (attr_used[k])
      chain.attrs[chain.attr_count++] = k;
}

// ---- Batches

template <class V>
[[gnu::always_inline]] inline V passes_lanes(compare fn, V v, V ref)
{
  switch (fn) {
  case compare::never: return V{};
  case compare::less: return v < ref;
  case compare::equal: return v == ref;
  case compare::lequal: return v <= ref;
  case compare::greater: return v > ref;
  case compare::nequal: return v != ref;
  case compare::gequal: return v >= ref;
  case compare::always: break;
  }
  return V{} == V{};
}

// The parts of eight colours as they lie in memory, red in the lowest byte, in lanes.
[[gnu::always_inline]] inline void colours_to_lanes(const std::uint32_t in[lanes], i16x8 out[4])
{
  u16x8 v[2];
  std::memcpy(v, in, sizeof v);
  const u16x8 rg = __builtin_shufflevector(v[0], v[1], 0, 2, 4, 6, 8, 10, 12, 14);
  const u16x8 ba = __builtin_shufflevector(v[0], v[1], 1, 3, 5, 7, 9, 11, 13, 15);
  out[0] = reinterpret_cast<i16x8>(rg & 0xFF);
  out[1] = reinterpret_cast<i16x8>(rg >> 8);
  out[2] = reinterpret_cast<i16x8>(ba & 0xFF);
  out[3] = reinterpret_cast<i16x8>(ba >> 8);
}

[[gnu::always_inline]] inline void lanes_to_colours(const i16x8 in[4], std::uint32_t out[lanes])
{
  const auto part = [&](int p) { return reinterpret_cast<u16x8>(in[p]); };
  const u16x8 rg = part(0) | (part(1) << 8), ba = part(2) | (part(3) << 8);
  const u16x8 v[2] = {__builtin_shufflevector(rg, ba, 0, 8, 1, 9, 2, 10, 3, 11),
                      __builtin_shufflevector(rg, ba, 4, 12, 5, 13, 6, 14, 7, 15)};
  std::memcpy(out, v, sizeof v);
}

// The batch's colours over what is there, by their alpha.
[[gnu::always_inline]] inline void over_lanes(const i16x8 src[4], i16x8 dst[4])
{
  const u16x8 a = reinterpret_cast<u16x8>(src[3]);
  for (int p = 0; p < 4; ++p) {
    const u16x8 v = reinterpret_cast<u16x8>(src[p]) * a + reinterpret_cast<u16x8>(dst[p]) * (255 - a) + 127;
    dst[p] = reinterpret_cast<i16x8>(v / 255);
  }
}

// The pixels of a row from first_x to last_x, eight at a time.
template <bool Perspective>
void fill_span_in_lanes(const triangle_job& t, const compiled_chain& chain, lane_file& f, int y, int first_x,
                        int last_x)
{
  double fx, fy;
  row_offsets(t, y, first_x, fx, fy);
  const double z_row = t.z0 + t.dzdx * fx + t.dzdy * fy;
  const double q_row = Perspective ? t.q0 + t.dqdx * fx + t.dqdy * fy : 1.0;
  float row[max_attributes], step[max_attributes];
  for (int a = 0; a < chain.attr_count; ++a) {
    const int k = chain.attrs[a];
    row[k] = static_cast<float>(t.planes[k].base + t.planes[k].dx * fx + t.planes[k].dy * fy);
    step[k] = t.planes[k].dx;
  }
  color* line = &frame_colors[y * efb_width];
  std::uint32_t* depth_line = &frame_depths[y * efb_width];
  static constexpr f32x4 lane_offsets[2] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  for (int x = first_x; x <= last_x; x += lanes) {
    const int count = std::min(lanes, last_x - x + 1);
    const int i0 = x - first_x;
    // Lanes past the row's end are read from and written back to a copy.
    const bool inside = x + lanes <= efb_width;
    std::uint32_t depth_copy[lanes] = {};
    std::uint32_t* depths = inside ? depth_line + x : depth_copy;
    if (!inside)
      std::memcpy(depth_copy, depth_line + x, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
    f32x8 fi;
    f64x8 di;
    for (int h = 0; h < 2; ++h)
      fi.h[h] = lane_offsets[h] + static_cast<float>(i0);
    di = to_doubles(fi);
    f64x8 zd;
    for (int q = 0; q < 4; ++q) {
      f64x2 v = z_row + t.dzdx * di.q[q];
      v = v < 0.0 ? f64x2{} : v;
      v = static_cast<double>(max_depth) < v ? splat<f64x2>(static_cast<double>(max_depth)) : v;
      zd.q[q] = v + 0.5;
    }
    const i32x8 z = to_ints(zd);
    i32x4 old_depth[2];
    std::memcpy(old_depth, depths, sizeof old_depth);
    i32x4 live[2];
    for (int h = 0; h < 2; ++h)
      live[h] = lane_offsets[h] < static_cast<float>(count);
    if (t.early_depth) {
      for (int h = 0; h < 2; ++h)
        live[h] &= passes_lanes(t.depth_fn, z.h[h], old_depth[h]);
      if (t.depth_write) {
        i32x4 written[2];
        for (int h = 0; h < 2; ++h)
          written[h] = (z.h[h] & live[h]) | (old_depth[h] & ~live[h]);
        std::memcpy(depths, written, sizeof written);
        std::memcpy(old_depth, written, sizeof written);
      }
    }
    if (!inside)
      std::memcpy(depth_line + x, depth_copy, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
    const i32x4 any = live[0] | live[1];
    if ((any[0] | any[1] | any[2] | any[3]) == 0)
      continue;

    // The attributes the chain reads.
    f32x8 w;
    if (Perspective) {
      f64x8 q;
      for (int k = 0; k < 4; ++k)
        q.q[k] = q_row + t.dqdx * di.q[k];
      const f32x8 qf = to_floats(q);
      for (int h = 0; h < 2; ++h)
        w.h[h] = 1.0f / qf.h[h];
    }
    f32x8 attrs[max_attributes];
    for (int a = 0; a < chain.attr_count; ++a) {
      const int k = chain.attrs[a];
      for (int h = 0; h < 2; ++h) {
        attrs[k].h[h] = row[k] + step[k] * fi.h[h];
        if (Perspective)
          attrs[k].h[h] *= w.h[h];
      }
    }
    for (int ch = 0; ch < 2; ++ch)
      if (chain.ras[ch])
        for (int p = 0; p < 4; ++p)
          f.slot[ras_slot(ch, p)] = channel_lanes(attrs[4 * ch + p]);
    for (int k = 0; k < chain.fetch_count; ++k) {
      const lane_fetch& fetch = chain.fetches[k];
      sample_lanes(t.plans[fetch.stage].sampler, attrs[fetch.s_attr], attrs[fetch.s_attr + 1],
                   &f.slot[tex_slot(fetch.stage, 0)]);
    }
    for (int o = 0; o < chain.op_count; ++o)
      run_op(chain.ops[o], f);
    i16x8 result[4];
    for (int p = 0; p < 4; ++p)
      result[p] = chain.clamp_result ? clamp_lanes(f.slot[chain.result[p]], 0, 255) : f.slot[chain.result[p]];

    // Alpha compare, depth after texturing, then the blend.
    int mask = 0;
    for (int k = 0; k < lanes; ++k)
      mask |= (live[k / 4][k % 4] != 0 ? 1 : 0) << k;
    if (!t.alpha_free)
      for (int k = 0; k < count; ++k)
        if ((mask >> k & 1) && !alpha_passes(result[3][k]))
          mask &= ~(1 << k);
    if (t.late_depth) {
      for (int k = 0; k < count; ++k) {
        if (!(mask >> k & 1))
          continue;
        const auto zk = static_cast<std::uint32_t>(z.h[k / 4][k % 4]);
        if (!passes(t.depth_fn, zk, depth_line[x + k])) {
          mask &= ~(1 << k);
          continue;
        }
        if (t.depth_write)
          depth_line[x + k] = zk;
      }
    }
    if (mask == 0)
      continue;
    color* dst = line + x;
    const bool whole = t.color_update && t.alpha_update;
    if (whole && (t.blend == blend_kind::replace || t.blend == blend_kind::over)) {
      std::uint32_t pixels[lanes] = {};
      std::memcpy(pixels, dst, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
      i16x8 out[4] = {result[0], result[1], result[2], result[3]};
      if (t.blend == blend_kind::over) {
        colours_to_lanes(pixels, out);
        over_lanes(result, out);
      }
      std::uint32_t shaded[lanes];
      lanes_to_colours(out, shaded);
      for (int k = 0; k < count; ++k)
        if (mask >> k & 1)
          pixels[k] = shaded[k];
      std::memcpy(dst, pixels, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
      continue;
    }
    for (int k = 0; k < count; ++k) {
      if (!(mask >> k & 1))
        continue;
      const int src[4] = {result[0][k], result[1][k], result[2][k], result[3][k]};
      write_pixel(dst[k], src, t.blend);
    }
  }
}

}

void fill_triangle_in_lanes(const triangle_job& t)
{
  compiled_chain chain;
  lane_file f;
  compile(t, chain, f);
  for (int y = t.py0; y <= t.py1; ++y) {
    int first_x, last_x;
    if (!row_span(t, y, first_x, last_x))
      continue;
    if (t.perspective)
      fill_span_in_lanes<true>(t, chain, f, y, first_x, last_x);
    else
      fill_span_in_lanes<false>(t, chain, f, y, first_x, last_x);
  }
}

}
