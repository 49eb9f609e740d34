/*
 * Turns a blend mode number into the set-up of one texture-environment stage and, for some modes,
 * the frame buffer's blending or depth state. vrxBlendMode picks the recipe, and the helpers fill
 * in the stage's inputs from the vrxTemp globals, which must therefore be set before the call.
 * Many recipes differ between the first stage, which has no earlier result to build on, and later
 * ones, which combine with the previous stage's output.
 */
#include "platform/gfx/vrx_blend.h"

#include <cmath>

namespace gx = console::gx;
using ci = gx::tev_color_in;
using ai = gx::tev_alpha_in;

const vrxTevRow vrxTevList[11] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5},
                                  {6, 6, 6}, {7, 7, 7}, {8, 7, 7}, {9, 7, 7}, {10, 7, 7}};

// Where the recipes take texture and vertex values from. They are read while a stage is being set
// up, so a later change does not affect stages already built.
gx::tev_color_in vrxTempSrcClr = ci::tex;
gx::tev_alpha_in vrxTempSrcAlpha = ai::tex;
gx::tev_color_in vrxTempSrcVCC = ci::ras;
gx::tev_alpha_in vrxTempSrcVCA = ai::ras;
int vrxTempMC = 0;
int vrxTempVCInFirstTEVStage = 0;
float vrxTempMaterialColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Raised by mode 256; no mode lowers it again.
int vrxDoLensFlareTest = 0;

namespace {

// An alpha input as the colour side of a stage reads it.
ci spread(ai in)
{
  // A colour input needs its own name for an alpha source. The konst case has no separate alpha
  // name here and reads the stage's konst colour selection.
  switch (in) {
  case ai::prev: return ci::prev_alpha;
  case ai::reg0: return ci::reg0_alpha;
  case ai::reg1: return ci::reg1_alpha;
  case ai::reg2: return ci::reg2_alpha;
  case ai::tex: return ci::tex_alpha;
  case ai::ras: return ci::ras_alpha;
  case ai::konst: return ci::konst;
  case ai::zero: return ci::zero;
  }
  return ci::zero;
}

// The shorthand of the table: T and Ta the texture's colour and alpha, V and Va the
// vertex's, P and Pa the previous stage's, K the constant colour 0.
ci T() { return vrxTempSrcClr; }
ci Ta_c() { return spread(vrxTempSrcAlpha); }
ai Ta() { return vrxTempSrcAlpha; }
ci V() { return vrxTempSrcVCC; }
ai Va() { return vrxTempSrcVCA; }

std::uint8_t byte_of(float v)
{
  // Clamped before the cast, since converting an out-of-range float to a byte is undefined. The
  // fraction is cut: 0.5 gives 127.
  const float scaled = v * 255.0f;
  return static_cast<std::uint8_t>(scaled > 0.0f ? (scaled < 255.0f ? scaled : 255.0f) : 0.0f);
}

bool first_stage(int stage)
{
  // With the vertex colour held in register 1, stage 2 counts as the first, and stages 0 and 1 are
  // treated as later ones.
  return stage == (vrxTempSrcVCC == ci::reg1 ? 2 : 0);
}

// A stage computes d + (1 - c) * a + c * b + bias, or d minus the mix when op is subtract, and
// clamps the result to 0..1. So c = zero leaves d + a, and a = d = zero leaves the product b * c;
// the recipes below are built from these two forms. The op and bias given apply to colour only,
// while alpha is a plain add; out receives both.
void stage_inputs(int stage, int coord, int map, gx::tev_channel channel, ci a, ci b, ci c, ci d, ai aa, ai ab, ai ac,
                  ai ad, gx::tev_op op = gx::tev_op::add, gx::tev_bias bias = gx::tev_bias::zero,
                  gx::tev_register out = gx::tev_register::prev)
{
  gx::set_tev_order(stage, coord, map, channel);
  gx::set_tev_color_in(stage, a, b, c, d);
  gx::set_tev_alpha_in(stage, aa, ab, ac, ad);
  gx::set_tev_color_op(stage, op, bias, gx::tev_scale::one, true, out);
  gx::set_tev_alpha_op(stage, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, out);
}

// Loads the constant colour 0 and makes it the stage's konst input.
void use_konst(int stage, gx::color k)
{
  gx::set_tev_konst_color(0, k);
  gx::set_tev_konst_color_sel(stage, gx::konst_sel::k0);
  gx::set_tev_konst_alpha_sel(stage, gx::konst_sel::k0_a);
}

gx::color material_color()
{
  return {byte_of(vrxTempMaterialColor[0]), byte_of(vrxTempMaterialColor[1]), byte_of(vrxTempMaterialColor[2]),
          byte_of(vrxTempMaterialColor[3])};
}

constexpr gx::color white{255, 255, 255, 255};
constexpr auto ch0 = gx::tev_channel::color0a0;
constexpr auto no_ras = gx::tev_channel::none;

void blend(gx::blend_factor dst)
{
  // The source is weighted by its alpha in either use. The destination factor decides the rest:
  // inv_src_alpha lays the pixel over the picture, one adds it.
  gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::src_alpha, dst);
}

// Colour T x V, alpha Ta x Va: the first stage with the vertex colour folded in.
void modulate(int stage, int coord, int map)
{
  stage_inputs(stage, coord, map, ch0, ci::zero, T(), V(), ci::zero, ai::zero, Ta(), Va(), ai::zero);
}

// The first stage of the decal and additive fallbacks: colour T (T x Tmc in material-colour
// mode), alpha Ta when k is 1, else k (Tmc's alpha in material-colour mode).
void first_stage_texture(int stage, int coord, int map, float k)
{
  // In material-colour mode k only decides between texture and material alpha; its value is not
  // loaded. Otherwise k = 0.5 gives a constant alpha of 127 and the texture's own alpha is
  // ignored.
  if (vrxTempMC) {
    use_konst(stage, material_color());
    stage_inputs(stage, coord, map, no_ras, ci::zero, T(), ci::konst, ci::zero, ai::zero, ai::zero, ai::zero,
                 k == 1.0f ? Ta() : ai::konst);
    return;
  }
  if (k != 1.0f)
    use_konst(stage, {255, 255, 255, byte_of(k)});
  stage_inputs(stage, coord, map, no_ras, ci::zero, ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero,
               k == 1.0f ? Ta() : ai::konst);
}

void opaque(int stage, int coord, int map)
{
  // A later stage replaces the colour with the texture's and hands the previous alpha on. The
  // frame buffer's blending is left as it was.
  if (!first_stage(stage)) {
    stage_inputs(stage, coord, map, ch0, ci::zero, ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero, ai::prev);
  } else if (vrxTempVCInFirstTEVStage) {
    use_konst(stage, white);
    stage_inputs(stage, coord, map, ch0, ci::zero, T(), V(), ci::zero, ai::zero, ai::zero, ai::zero, Va());
  } else if (vrxTempMC) {
    use_konst(stage, material_color());
    stage_inputs(stage, coord, map, ch0, ci::zero, T(), ci::konst, ci::zero, ai::zero, ai::konst, ai::konst, ai::zero);
  } else {
    use_konst(stage, white);
    stage_inputs(stage, coord, map, ch0, ci::zero, ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero, ai::konst);
  }
}

void punch_through(int stage, int coord, int map)
{
  // On a later stage this is a decal weighted by the texture's alpha. On the first, the texture's
  // alpha is passed out and no blending is set here.
  if (!first_stage(stage)) {
    vrxBlendDecal(stage, coord, map, 1.0f);
  } else if (vrxTempVCInFirstTEVStage) {
    modulate(stage, coord, map);
  } else {
    use_konst(stage, white);
    stage_inputs(stage, coord, map, ch0, ci::zero, ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero, Ta());
  }
}

// Modes 5 and 6 on the first stage with the vertex colour: alpha Ta x Va, or k x Va.
void constant_first(int stage, int coord, int map, float k)
{
  if (k == 1.0f) {
    modulate(stage, coord, map);
    return;
  }
  use_konst(stage, {255, 255, 255, byte_of(k)});
  stage_inputs(stage, coord, map, ch0, ci::zero, T(), V(), ci::zero, ai::zero, ai::konst, Va(), ai::zero);
}

void subtract(int stage, int coord, int map)
{
  // The texture is what is subtracted from, and the clamp stops at black: texture 200 less
  // previous 60 gives 140, while 60 less 200 gives 0.
  if (first_stage(stage))
    stage_inputs(stage, coord, map, ch0, V(), ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero, Va(),
                 gx::tev_op::subtract);
  else
    stage_inputs(stage, coord, map, ch0, ci::prev, ci::zero, ci::zero, T(), ai::zero, ai::zero, ai::zero, ai::prev,
                 gx::tev_op::subtract);
}

void lens_flare(int stage, int coord, int map)
{
  // Colour is zero and only the texture's alpha is kept. It goes to register 1, so the previous
  // stage's result stays intact.
  stage_inputs(stage, coord, map, no_ras, ci::zero, ci::zero, ci::zero, ci::zero, ai::zero, ai::zero, ai::zero, Ta(),
               gx::tev_op::add, gx::tev_bias::zero, gx::tev_register::reg1);
}

}

void vrxBlendDecal(int stage, int coord, int map, float k)
{
  // Only the first stage sets the frame buffer's blending; later stages mix among themselves and
  // pass the previous alpha through.
  if (first_stage(stage)) {
    blend(gx::blend_factor::inv_src_alpha);
    first_stage_texture(stage, coord, map, k);
    return;
  }
  if (k == 1.0f) {
    stage_inputs(stage, coord, map, no_ras, ci::prev, T(), Ta_c(), ci::zero, ai::zero, ai::zero, ai::zero, ai::prev);
    return;
  }
  // An equal grey weights all three channels alike. With k = 0.25 the byte is 63, so previous 200
  // and texture 100 mix to about 175.
  const std::uint8_t g = byte_of(k);
  use_konst(stage, {g, g, g, 255});
  stage_inputs(stage, coord, map, no_ras, ci::prev, T(), ci::konst, ci::zero, ai::zero, ai::zero, ai::zero, ai::prev);
}

void vrxBlendAdditive(int stage, int coord, int map, float k)
{
  if (first_stage(stage)) {
    blend(gx::blend_factor::one);
    first_stage_texture(stage, coord, map, k);
    return;
  }
  // Adds the texture, scaled by its alpha, to the previous colour: 200 plus 100 at full alpha
  // clamps to 255. Alphas are summed too.
  if (k == 1.0f) {
    stage_inputs(stage, coord, map, no_ras, ci::zero, T(), Ta_c(), ci::prev, Ta(), ai::zero, ai::zero, ai::prev);
    return;
  }
  const std::uint8_t g = byte_of(k);
  // Here k takes the place of the texture's alpha as the colour's scale; the alpha sum does not
  // use it.
  use_konst(stage, {g, g, g, g});
  stage_inputs(stage, coord, map, no_ras, ci::zero, T(), ci::konst, ci::prev, Ta(), ai::zero, ai::zero, ai::prev);
}

void vrxBlendMode(unsigned mode, float k, int stage, int coord, int map)
{
  // When the vertex colour is multiplied in on the first stage, the decal and additive helpers are
  // bypassed, so the cases below must set the frame buffer's blending themselves.
  const bool folded = first_stage(stage) && vrxTempVCInFirstTEVStage;
  switch (mode) {
  case 0:
    opaque(stage, coord, map);
    break;
  case 1:
    punch_through(stage, coord, map);
    break;
  case 2:
  case 11:
    if (folded) {
      blend(gx::blend_factor::inv_src_alpha);
      modulate(stage, coord, map);
    } else {
      vrxBlendDecal(stage, coord, map, 1.0f);
    }
    break;
  case 3:
    if (folded) {
      blend(gx::blend_factor::one);
      modulate(stage, coord, map);
    } else {
      vrxBlendAdditive(stage, coord, map, 1.0f);
    }
    break;
  case 4:
    // Colour mixes as in a decal, but the texture's alpha is added to the previous one instead of
    // being dropped.
    stage_inputs(stage, coord, map, no_ras, ci::prev, T(), Ta_c(), ci::zero, Ta(), ai::zero, ai::zero, ai::prev);
    break;
  case 5:
    if (folded) {
      blend(gx::blend_factor::inv_src_alpha);
      constant_first(stage, coord, map, k);
    } else {
      vrxBlendDecal(stage, coord, map, k);
    }
    break;
  case 6:
    if (folded) {
      blend(gx::blend_factor::one);
      constant_first(stage, coord, map, k);
    } else {
      vrxBlendAdditive(stage, coord, map, k);
    }
    break;
  case 7:
    subtract(stage, coord, map);
    break;
  case 8:
    // A signed add, previous + texture - 0.5: a mid-grey texel changes nothing, brighter ones
    // lighten and darker ones darken. Previous 100 and texture 200 give about 172.
    stage_inputs(stage, coord, map, no_ras, T(), ci::zero, ci::zero, ci::prev, ai::zero, ai::zero, ai::zero, ai::prev,
                 gx::tev_op::add, gx::tev_bias::sub_half);
    break;
  case 9:
    // Parks the texture's colour, and its alpha times the second colour channel's, in register 0,
    // leaving the previous result for mode 10 to combine.
    stage_inputs(stage, coord, map, gx::tev_channel::color1a1, ci::zero, ci::zero, ci::zero, T(), ai::zero, Ta(),
                 ai::ras, ai::zero, gx::tev_op::add, gx::tev_bias::zero, gx::tev_register::reg0);
    break;
  case 10:
    // Lays register 0 over the previous colour by register 0's alpha. It samples no texture and
    // relies on an earlier stage, as in mode 9, having filled that register.
    stage_inputs(stage, gx::no_tex_coord, gx::no_texture_map, no_ras, ci::prev, ci::reg0, ci::reg0_alpha, ci::zero,
                 ai::zero, ai::zero, ai::zero, ai::prev);
    break;
  case 256:
    // Tested against the depth buffer but never written to it, so the flare's test leaves depth
    // unchanged for later drawing.
    gx::set_depth_mode(true, gx::compare::lequal, false);
    gx::set_blend_mode(gx::blend_mode::subtract, gx::blend_factor::one, gx::blend_factor::one);
    lens_flare(stage, coord, map);
    vrxDoLensFlareTest = 1;
    break;
  case 65536:
    // The same stage as mode 256, but with depth testing off and the flag left alone.
    gx::set_depth_mode(false, gx::compare::always, false);
    gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::one, gx::blend_factor::one);
    lens_flare(stage, coord, map);
    break;
  // An unknown mode leaves the stage with whatever set-up it had.
  default:
    break;
  }
}
