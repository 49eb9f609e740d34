// The stage chains compiled for each triangle against the general per-pixel combiner:
// scenes of random states and triangles, drawn both ways, leave the same frame buffer.
#include "console/gx.h"
#include "console/gx_lanes.h"
#include "console/gx_pixel.h"
#include "console/gx_state.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

constexpr int texture_maps = 3;
// Every triangle is cut to this box, so that a scene's pixels stay few.
constexpr int box_x = 200, box_y = 120, box_w = 192, box_h = 144;

// x and y from -5 and -4 to 5 and 4 across the screen, depth from z = -5 to 5.
void orthographic()
{
  float o[4][4] = {};
  o[0][0] = 0.2f;
  o[1][1] = 0.25f;
  o[2][2] = -0.1f;
  o[2][3] = -0.5f;
  o[3][3] = 1.0f;
  gx::set_projection(o, gx::projection::orthographic);
}

// The scenes' projection, perspective from z = -1 (the near plane, which some corners cross)
// to -100 or orthographic, and their placement, none.
void scene_view(bool perspective)
{
  if (perspective)
    gfx_fixture::perspective_1_to_100(1.2f, 1.6f);
  else
    orthographic();
  static constexpr float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  gx::load_position_matrix(identity, 0);
  gx::set_current_position_matrix(0);
}

class scene_maker
{
public:
  explicit scene_maker(std::uint32_t seed, bool one_alpha_textures = false)
      : rng(seed), one_alpha_textures(one_alpha_textures)
  {
  }

  // Draws the scene from a fresh start of the processor; with a box, the box is kept for its
  // alpha alone.
  void draw(const int* alpha_box = nullptr)
  {
    gx::init(nullptr, 0);
    // A frame of one colour and depth, for the blends and depth tests to meet.
    gx::set_copy_clear(random_color(), static_cast<std::uint32_t>(pick(static_cast<int>(gx::max_depth / 2), static_cast<int>(gx::max_depth))));
    gx::copy_display(nullptr, true);
    if (alpha_box)
      gx::keep_pixels(alpha_box[0], alpha_box[1], alpha_box[2], alpha_box[3], gx::kept_parts::alpha);
    gx::set_scissor(box_x, box_y, box_w, box_h);
    for (int map = 0; map < texture_maps; ++map)
      load_texture(map);
    const int triangles = pick(1, 6);
    for (int i = 0; i < triangles; ++i) {
      set_state();
      draw_triangle();
    }
  }

private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  gx::color random_color()
  {
    return {static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
            static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
  }
  template <class E>
  E any(int count)
  {
    return static_cast<E>(pick(0, count - 1));
  }

  // A texture of random texels, of any size up to 16 (powers of two or not), with or
  // without levels, wrapped and filtered in any way.
  void load_texture(int map)
  {
    static constexpr int sizes[] = {1, 2, 3, 4, 5, 8, 16};
    const int w = sizes[pick(0, 6)], h = sizes[pick(0, 6)];
    const bool mipmap = chance(40);
    const int extra = mipmap ? pick(1, 4) : 0;
    std::vector<unsigned char>& data = pixels[map];
    data.assign(gx::texture_size(w, h, gx::tex_rgba8, extra), 0);
    // Now and then every texel's alpha is one value, or that of every level but the first (or
    // of every texel but one, without levels).
    const int one_alpha = one_alpha_textures && chance(70) ? pick(0, 255) : -1;
    const bool odd_level = one_alpha >= 0 && chance(30);
    std::size_t at = 0;
    for (int level = 0; level <= extra; ++level) {
      const int lw = gx::level_extent(w, level), lh = gx::level_extent(h, level);
      std::vector<gx::color> texels(static_cast<std::size_t>(lw) * lh);
      for (gx::color& c : texels) {
        c = random_color();
        if (one_alpha >= 0)
          c.a = static_cast<std::uint8_t>(one_alpha ^ (odd_level && level > 0 ? 0x41 : 0));
      }
      if (odd_level && extra == 0)
        texels.back().a = static_cast<std::uint8_t>(one_alpha ^ 0x41);
      gx::encode_level(texels.data(), lw, lh, gx::tex_rgba8, data.data() + at);
      at += gx::level_size(lw, lh, gx::tex_rgba8);
    }
    gx::texture_object t;
    gx::init_texture_object(&t, data.data(), w, h, gx::tex_rgba8, any<gx::wrap>(3), any<gx::wrap>(3), mipmap);
    gx::set_texture_lod(&t, any<gx::filter>(6), chance(50) ? gx::filter::linear : gx::filter::nearest,
                        real(0.0f, 1.0f), static_cast<float>(extra) + real(-0.5f, 0.5f), real(-2.0f, 2.0f), false,
                        false);
    gx::load_texture(&t, map);
  }

  void set_state()
  {
    perspective = chance(50);
    scene_view(perspective);
    gx::set_cull_mode(chance(80) ? gx::cull::none : any<gx::cull>(3));
    gx::set_depth_mode(chance(60), any<gx::compare>(8), chance(70));
    gx::set_depth_before_texture(chance(50));
    gx::set_color_update(chance(90));
    gx::set_alpha_update(chance(90));
    const int blend = chance(50) ? 0 : pick(1, 2);
    gx::set_blend_mode(static_cast<gx::blend_mode>(blend), any<gx::blend_factor>(8), any<gx::blend_factor>(8));
    if (chance(70))
      gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
    else
      gx::set_alpha_compare(any<gx::compare>(8), static_cast<std::uint8_t>(pick(0, 255)), any<gx::alpha_op>(4),
                            any<gx::compare>(8), static_cast<std::uint8_t>(pick(0, 255)));
    channels = pick(0, 2);
    coords = pick(0, 3);
    gx::set_channel_count(channels);
    gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 0,
                            gx::diffuse_fn::none, gx::attenuation_fn::none);
    gx::set_channel_control(gx::channel::color1a1, false, gx::channel_source::reg, gx::channel_source::vertex, 0,
                            gx::diffuse_fn::none, gx::attenuation_fn::none);
    gx::set_tex_coord_gen_count(coords);
    for (int c = 0; c < coords; ++c)
      gx::set_tex_coord_gen(c, static_cast<gx::tex_gen_source>(c), gx::identity_matrix);
    set_stages();
    gx::clear_vertex_description();
    gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
    gx::set_vertex_attribute_format(0, gx::attr_position, 3, gx::component::f32, 0);
    for (int ch = 0; ch < 2; ++ch) {
      const auto a = static_cast<gx::attribute>(gx::attr_color0 + ch);
      gx::set_vertex_description(a, gx::attribute_input::direct);
      gx::set_vertex_attribute_format(0, a, 4, gx::component::rgba8, 0);
    }
    for (int c = 0; c < coords; ++c) {
      const auto a = static_cast<gx::attribute>(gx::attr_tex0 + c);
      gx::set_vertex_description(a, gx::attribute_input::direct);
      gx::set_vertex_attribute_format(0, a, 2, gx::component::f32, 0);
    }
  }

  // Any chain of stages: every input, operation, bias, scale, clamp and register.
  void set_stages()
  {
    const int stages = chance(90) ? pick(1, 4) : pick(5, gx::max_tev_stages);
    gx::set_tev_stage_count(stages);
    for (int r = 0; r < 4; ++r)
      gx::set_tev_color(static_cast<gx::tev_register>(r), random_color());
    for (int k = 0; k < 4; ++k)
      gx::set_tev_konst_color(k, random_color());
    for (int s = 0; s < stages; ++s) {
      const int coord = pick(-1, 3), map = pick(-1, texture_maps);
      const auto channel = any<gx::tev_channel>(3);
      gx::set_tev_order(s, coord, map, channel);
      if (chance(25)) {
        gx::set_tev_op(s, any<gx::tev_preset>(4));
      } else {
        gx::set_tev_color_in(s, color_input(), color_input(), color_input(), color_input());
        gx::set_tev_alpha_in(s, alpha_input(), alpha_input(), alpha_input(), alpha_input());
        // Half the stages add without bias or scale, as passing a value on does.
        const bool plain = chance(50);
        gx::set_tev_color_op(s, plain ? gx::tev_op::add : any<gx::tev_op>(2), plain ? gx::tev_bias::zero : any<gx::tev_bias>(3),
                             plain ? gx::tev_scale::one : any<gx::tev_scale>(4), chance(60), any<gx::tev_register>(4));
        gx::set_tev_alpha_op(s, plain ? gx::tev_op::add : any<gx::tev_op>(2), plain ? gx::tev_bias::zero : any<gx::tev_bias>(3),
                             plain ? gx::tev_scale::one : any<gx::tev_scale>(4), chance(60), any<gx::tev_register>(4));
      }
      gx::set_tev_konst_color_sel(s, any<gx::konst_sel>(28));
      gx::set_tev_konst_alpha_sel(s, any<gx::konst_sel>(28));
    }
  }

  // Any input, the ones that make a lerp pass a value on (0 and 1) and the registers more
  // often.
  gx::tev_color_in color_input()
  {
    static constexpr gx::tev_color_in common[] = {gx::tev_color_in::zero, gx::tev_color_in::one, gx::tev_color_in::prev,
                                                  gx::tev_color_in::reg0};
    return chance(40) ? common[pick(0, 3)] : any<gx::tev_color_in>(16);
  }
  gx::tev_alpha_in alpha_input()
  {
    // Textures of one alpha are read for their alpha more often.
    if (one_alpha_textures && chance(30))
      return gx::tev_alpha_in::tex;
    static constexpr gx::tev_alpha_in common[] = {gx::tev_alpha_in::zero, gx::tev_alpha_in::prev, gx::tev_alpha_in::reg0};
    return chance(40) ? common[pick(0, 2)] : any<gx::tev_alpha_in>(8);
  }

  // A coordinate: ordinary, far out, on a texel's edge or a hair either side of it, or not
  // a number.
  float coordinate()
  {
    static constexpr float hairs[] = {-1e-12f, 1e-12f, -1e-9f, -3e-8f};
    switch (pick(0, 10)) {
    case 0: return real(-3e6f, 3e6f);
    case 1: return static_cast<float>(pick(-8, 24)) / 16.0f;
    case 2: return std::numeric_limits<float>::quiet_NaN();
    case 3: {
      const float edge = static_cast<float>(pick(-8, 24)) / 16.0f;
      return chance(50) ? hairs[pick(0, 3)] : std::nextafter(edge, chance(50) ? -1e9f : 1e9f);
    }
    default: return real(-1.5f, 2.5f);
    }
  }

  // A corner about the box, at a depth ahead (or now and then behind the eye).
  void corner()
  {
    const float z = chance(10) ? real(-0.2f, 0.5f) : real(-6.0f, -0.5f);
    const float x = real(-0.6f, 0.45f), y = real(-0.4f, 0.7f);
    if (perspective)
      gx::position(x * -z / 1.2f, y * -z / 1.6f, z);
    else
      gx::position(x / 0.2f, y / 0.25f, z);
  }

  void draw_triangle()
  {
    // Corners may share their colours (a flat triangle) or their coordinates (a lookup at
    // one place), or have coordinates that creep across a few cells of a texel (now and
    // then along one of them alone, or both from one value), or cross the near plane.
    const bool flat = chance(30);
    const int coords_kind = pick(0, 9);
    const bool same_coords = coords_kind < 3, creeping = coords_kind >= 3 && coords_kind < 6;
    std::uint32_t colours[2] = {};
    float st[4][2] = {};
    for (int ch = 0; ch < 2; ++ch)
      colours[ch] = static_cast<std::uint32_t>(pick(0, std::numeric_limits<int>::max())) * 2u + 1u;
    const bool one_value = chance(40);
    for (int c = 0; c < 4; ++c) {
      for (float& v : st[c])
        v = coordinate();
      if (one_value)
        st[c][1] = st[c][0];
    }
    const int still = pick(-1, 2);
    const auto creep = [&](int axis) { return axis == still ? 0.0f : real(-0.01f, 0.01f); };
    gx::begin(gx::primitive::triangles, 0, 3);
    for (int i = 0; i < 3; ++i) {
      corner();
      for (int ch = 0; ch < 2; ++ch)
        gx::color_rgba(flat ? colours[ch] : static_cast<std::uint32_t>(pick(0, std::numeric_limits<int>::max())) * 2u);
      for (int c = 0; c < coords; ++c) {
        if (same_coords)
          gx::tex_coord(st[c][0], st[c][1]);
        else if (creeping)
          gx::tex_coord(st[c][0] + creep(0), st[c][1] + creep(1));
        else
          gx::tex_coord(coordinate(), coordinate());
      }
    }
  }

  std::mt19937 rng;
  bool one_alpha_textures;
  std::vector<unsigned char> pixels[texture_maps];
  bool perspective = true;
  int channels = 1;
  int coords = 1;
};

// A quad over the box through a chain of stages that set(stage) sets, with a textured
// first stage.
void draw_chain(int stages, const std::function<void(int)>& set)
{
  gx::init(nullptr, 0);
  orthographic();
  gx::set_cull_mode(gx::cull::none);
  gx::set_channel_count(1);
  gx::set_tex_coord_gen_count(0);
  gx::set_tev_stage_count(stages);
  gx::set_tev_color(gx::tev_register::reg0, {200, 40, 120, 90});
  for (int s = 0; s < stages; ++s) {
    gx::set_tev_order(s, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::color0a0);
    set(s);
  }
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(0, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_attribute_format(0, gx::attr_color0, 4, gx::component::rgba8, 0);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const std::uint32_t colours[4] = {0x10F08020, 0x80204060, 0xF0F0F0F0, 0x00800040};
  gx::begin(gx::primitive::quads, 0, 4);
  for (int i = 0; i < 4; ++i) {
    gx::position(corners[i][0], corners[i][1], -2.0f);
    gx::color_rgba(colours[i]);
  }
}

struct frame_copy
{
  std::vector<gx::color> colors;
  std::vector<std::uint32_t> depths;
};

// How a frame is shaded: by the general combiner, or by the compiled chains in one build of
// the lane code.
enum class shading { general, narrow_lanes, wide_lanes };

// The builds of the lane code this host runs.
std::vector<shading> lane_builds()
{
  if (gx::detail::wide_lanes_supported())
    return {shading::narrow_lanes, shading::wide_lanes};
  return {shading::narrow_lanes};
}

frame_copy drawn(const std::function<void()>& draw, shading how)
{
  gx::set_general_shading(how == shading::general);
  gx::detail::force_narrow_lanes(how == shading::narrow_lanes);
  draw();
  gx::set_general_shading(false);
  gx::detail::force_narrow_lanes(false);
  return {{std::begin(gx::detail::frame_colors), std::end(gx::detail::frame_colors)},
          {std::begin(gx::detail::frame_depths), std::end(gx::detail::frame_depths)}};
}

// The processor is left as a fresh start finds it, its texture cache empty.
class gx_shading : public ::testing::Test
{
protected:
  ~gx_shading() override { gx::init(nullptr, 0); }
};

// The pixels that differ between the frames, with the first as text.
int differences(const frame_copy& a, const frame_copy& b, std::string& first)
{
  int n = 0;
  for (std::size_t i = 0; i < a.colors.size(); ++i) {
    if (a.colors[i] == b.colors[i] && a.depths[i] == b.depths[i])
      continue;
    if (n++ == 0) {
      const gx::color p = a.colors[i], q = b.colors[i];
      first = "(" + std::to_string(i % gx::efb_width) + ", " + std::to_string(i / gx::efb_width) + "): " +
              std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b) + " " + std::to_string(p.a) +
              " against " + std::to_string(q.r) + " " + std::to_string(q.g) + " " + std::to_string(q.b) + " " +
              std::to_string(q.a);
    }
  }
  return n;
}

const char* build_name(shading build) { return build == shading::wide_lanes ? "wide lanes" : "narrow lanes"; }

// Draws the scene by the general combiner and through each build of the lane code, and
// expects the same frame from each. Gives the frame the last build drew.
frame_copy expect_as_general(const std::function<void()>& scene)
{
  const frame_copy general = drawn(scene, shading::general);
  frame_copy fast;
  for (const shading build : lane_builds()) {
    SCOPED_TRACE(build_name(build));
    fast = drawn(scene, build);
    std::string first;
    EXPECT_EQ(differences(fast, general, first), 0) << first;
  }
  return fast;
}

}

TEST_F(gx_shading, compiled_chains_shade_random_scenes_as_the_general_combiner_does)
{
  int drawn_pixels = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    const auto scene = [seed] { scene_maker(seed).draw(); };
    const frame_copy general = drawn(scene, shading::general);
    for (const shading build : lane_builds()) {
      const frame_copy fast = drawn(scene, build);
      std::string first;
      if (const int n = differences(fast, general, first))
        ADD_FAILURE() << "scene " << seed << ", " << build_name(build) << ": " << n
                      << " pixels differ, the first at " << first;
    }
    for (const gx::color& c : general.colors)
      drawn_pixels += c != general.colors[0];
  }
  // Most scenes draw something over their first colour.
  EXPECT_GT(drawn_pixels, 400 * 2000);
}

// Scenes besides those above, without the general combiner's cost: the wide build leaves
// the narrow one's frame byte for byte.
TEST_F(gx_shading, the_wide_lanes_draw_random_scenes_as_the_narrow_lanes_do)
{
  if (!gx::detail::wide_lanes_supported())
    GTEST_SKIP() << "the host has no AVX2";
  for (std::uint32_t seed = 401; seed <= 600; ++seed) {
    const auto scene = [seed] { scene_maker(seed).draw(); };
    const frame_copy narrow = drawn(scene, shading::narrow_lanes), wide = drawn(scene, shading::wide_lanes);
    std::string first;
    ASSERT_EQ(differences(narrow, wide, first), 0) << "scene " << seed << ", the first at " << first;
  }
}

namespace {

// One stage that shows texture t, w by h of rgba8 texels data, on both faces, for vertices of a
// position and one texture coordinate.
void replace_by_texture(gx::texture_object& t, const std::vector<unsigned char>& data, int w, int h, gx::wrap wrap_s,
                        gx::wrap wrap_t, gx::filter filter)
{
  gx::set_cull_mode(gx::cull::none);
  gx::init_texture_object(&t, data.data(), w, h, gx::tex_rgba8, wrap_s, wrap_t, false);
  gx::set_texture_lod(&t, filter, filter, 0.0f, 0.0f, 0.0f, false, false);
  gx::load_texture(&t, 0);
  gx::set_channel_count(0);
  gx::set_tex_coord_gen_count(1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, 0, 0, gx::tev_channel::none);
  gx::set_tev_op(0, gx::tev_preset::replace);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(0, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_attribute_format(0, gx::attr_tex0, 2, gx::component::f32, 0);
}

// A quad whose corners all read one place of a 16 by 16 texture (texels data), repeated.
void draw_place(const std::vector<unsigned char>& data, gx::filter filter, float place)
{
  gx::init(nullptr, 0);
  orthographic();
  gx::texture_object t;
  replace_by_texture(t, data, 16, 16, gx::wrap::repeat, gx::wrap::repeat, filter);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : corners) {
    gx::position(c[0], c[1], -2.0f);
    gx::tex_coord(place, place);
  }
}

}

// Places a hair either side of a texel's edge, where rounding to a texel is closest.
TEST_F(gx_shading, a_place_a_hair_from_a_texels_edge_reads_the_texel_the_general_combiner_reads)
{
  std::vector<unsigned char> data(gx::texture_size(16, 16, gx::tex_rgba8, 0));
  std::vector<gx::color> texels(16 * 16);
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255};
  gx::encode_level(texels.data(), 16, 16, gx::tex_rgba8, data.data());
  std::vector<float> places;
  for (const float edge : {0.0f, 0.5f, 1.0f / 16.0f, -0.25f}) {
    for (const float hair : {-1e-12f, 1e-12f, -1e-10f, -1e-9f})
      places.push_back(edge + hair);
    places.push_back(std::nextafter(edge, -1.0f));
    places.push_back(std::nextafter(edge, 1.0f));
  }
  for (const gx::filter filter : {gx::filter::nearest, gx::filter::linear})
    for (const float place : places) {
      SCOPED_TRACE(testing::Message() << "filter " << static_cast<int>(filter) << " at " << place);
      expect_as_general([&] { draw_place(data, filter, place); });
    }
}

namespace {

// A w by h texture of random texels.
std::vector<unsigned char> random_texture(int w, int h)
{
  std::mt19937 rng(static_cast<std::uint32_t>(w * 31 + h));
  std::vector<gx::color> texels(static_cast<std::size_t>(w) * h);
  for (gx::color& c : texels)
    c = gx::from_rgba(static_cast<std::uint32_t>(rng()));
  std::vector<unsigned char> data(gx::texture_size(w, h, gx::tex_rgba8, 0));
  gx::encode_level(texels.data(), w, h, gx::tex_rgba8, data.data());
  return data;
}

// A quad over the box that reads a w by h texture (texels data) from (lo, lo) at one corner
// to (hi, hi) at the other, through a perspective quad when leaning.
void draw_stretched(const std::vector<unsigned char>& data, int w, int h, gx::wrap wrap_s, gx::wrap wrap_t, float lo,
                    float hi, bool leaning)
{
  gx::init(nullptr, 0);
  scene_view(leaning);
  gx::texture_object t;
  replace_by_texture(t, data, w, h, wrap_s, wrap_t, gx::filter::linear);
  const float corners[4][3] = {{-1, -1, 0}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 0}};
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : corners) {
    const float z = leaning ? -2.0f - 1.5f * c[2] : -2.0f;
    const float scale = leaning ? -z / 8.0f : 1.0f;
    gx::position(c[0] * scale, c[1] * scale, z);
    gx::tex_coord(c[2] == 0 ? lo : hi, c[1] < 0 ? lo : hi);
  }
}

}

// Magnified textures, whose batches mostly lie within one cell of four texels, filtered as
// the general combiner filters them: odd sizes and powers of two, each wrap, across the
// texture's edges and within it, flat and leaning.
TEST_F(gx_shading, magnified_textures_filter_as_the_general_combiner_does)
{
  struct stretch
  {
    int w, h;
    gx::wrap s, t;
    float lo, hi;
  };
  const stretch cases[] = {
      {1, 1, gx::wrap::clamp, gx::wrap::clamp, -0.5f, 1.5f},
      {3, 5, gx::wrap::clamp, gx::wrap::clamp, -0.3f, 1.2f},
      {3, 5, gx::wrap::repeat, gx::wrap::mirror, -1.3f, 2.2f},
      {5, 2, gx::wrap::mirror, gx::wrap::repeat, -2.1f, 1.1f},
      {4, 4, gx::wrap::repeat, gx::wrap::repeat, -0.7f, 1.3f},
      {16, 8, gx::wrap::clamp, gx::wrap::repeat, 0.1f, 0.4f},
      {8, 16, gx::wrap::mirror, gx::wrap::clamp, 0.9f, 1.05f},
      {2, 3, gx::wrap::repeat, gx::wrap::clamp, 0.0f, 1.0f},
  };
  for (const stretch& c : cases) {
    const std::vector<unsigned char> data = random_texture(c.w, c.h);
    for (const bool leaning : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.w << " by " << c.h << ", wraps " << static_cast<int>(c.s) << " "
                                      << static_cast<int>(c.t) << (leaning ? ", leaning" : ""));
      const frame_copy fast = expect_as_general([&] { draw_stretched(data, c.w, c.h, c.s, c.t, c.lo, c.hi, leaning); });
      int covered = 0;
      for (const gx::color& p : fast.colors)
        covered += p != fast.colors[0];
      EXPECT_GT(covered, 2000);
    }
  }
}

// Chains where a stage's result lies outside 0 to 255 (unclamped) and a later stage clamps
// it, passes it on or reads it as an input.
TEST_F(gx_shading, results_beyond_eight_bits_are_clamped_where_the_general_combiner_clamps_them)
{
  using ci = gx::tev_color_in;
  using ai = gx::tev_alpha_in;
  const auto stage = [](int s, ci a, ci b, ci c, ci d, gx::tev_op op, bool clamp) {
    gx::set_tev_color_in(s, a, b, c, d);
    gx::set_tev_alpha_in(s, ai::zero, ai::zero, ai::zero, ai::ras);
    gx::set_tev_color_op(s, op, gx::tev_bias::zero, gx::tev_scale::one, clamp, gx::tev_register::prev);
    gx::set_tev_alpha_op(s, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, gx::tev_register::prev);
  };
  // Stage 0 leaves prev = ras - 255 unclamped.
  // Stage 1 takes it on as each case says; stage 2 adds a half to what stage 1 left.
  struct chain_case
  {
    const char* what;
    ci a, b, c, d;
    bool clamp;
  };
  const chain_case cases[] = {
      {"clamped as it passes on", ci::zero, ci::zero, ci::zero, ci::prev, true},
      {"passed on unclamped", ci::zero, ci::zero, ci::zero, ci::prev, false},
      {"read as a lerp's input", ci::prev, ci::reg0, ci::ras, ci::zero, false},
      {"passed on as a lerp's input, which is clamped", ci::prev, ci::one, ci::zero, ci::zero, false},
      {"read as the lerp's weight", ci::reg0, ci::ras, ci::prev, ci::zero, false},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto scene = [&] {
      draw_chain(3, [&](int s) {
        if (s == 0)
          stage(s, ci::one, ci::zero, ci::zero, ci::ras, gx::tev_op::subtract, false);
        else if (s == 1)
          stage(s, c.a, c.b, c.c, c.d, gx::tev_op::add, c.clamp);
        else
          stage(s, ci::zero, ci::one, ci::half, ci::prev, gx::tev_op::add, true);
      });
    };
    expect_as_general(scene);
  }
}

namespace {

// Two walls in perspective across the whole frame, receding to either side and crossing in
// the middle: the first drawn whole, the second depth-tested by fn.
void draw_crossing_walls(gx::compare fn)
{
  gx::init(nullptr, 0);
  gx::set_copy_clear({30, 60, 90, 255}, gx::max_depth);
  gx::copy_display(nullptr, true);
  gx::set_viewport(0, 0, gx::efb_width, gx::efb_height, 0.0f, 1.0f);
  gx::set_scissor(0, 0, gx::efb_width, gx::efb_height);
  gfx_fixture::camera_down_minus_z();
  gfx_fixture::vertex_colour_state(0);
  const std::uint32_t colours[4] = {0x10F08020, 0x80204060, 0xF0F0F0F0, 0x00800040};
  for (const float near_x : {-20.0f, 20.0f}) {
    gx::set_depth_mode(true, near_x < 0.0f ? gx::compare::always : fn, true);
    const float xs[4] = {-20, 20, 20, -20}, ys[4] = {-10, -10, 10, 10};
    gx::begin(gx::primitive::quads, 0, 4);
    for (int i = 0; i < 4; ++i) {
      gx::position(xs[i], ys[i], xs[i] == near_x ? -1.5f : -6.0f);
      gx::color_rgba(colours[i]);
    }
  }
}

}

TEST_F(gx_shading, rows_across_the_whole_frame_test_depth_as_the_general_combiner_does)
{
  for (const gx::compare fn :
       {gx::compare::lequal, gx::compare::less, gx::compare::gequal, gx::compare::nequal, gx::compare::always}) {
    SCOPED_TRACE(testing::Message() << "compare " << static_cast<int>(fn));
    const frame_copy fast = expect_as_general([fn] { draw_crossing_walls(fn); });
    if (fn != gx::compare::always)
      continue;
    // The walls reach the frame's left and right edges.
    const gx::color clear{30, 60, 90, 255};
    for (const int x : {0, gx::efb_width - 1})
      EXPECT_NE(fast.colors[static_cast<std::size_t>(gx::efb_height / 2 * gx::efb_width + x)], clear) << x;
  }
}

namespace {

using ci = gx::tev_color_in;
using ai = gx::tev_alpha_in;

// A stage reading texture map (through the coordinate of the same number, or none when
// map is negative), adding without bias or scale and clamping.
void plain_stage(int s, int map, gx::tev_channel channel, const ci (&c)[4], const ai (&a)[4], gx::tev_register out)
{
  gx::set_tev_order(s, map < 0 ? gx::no_tex_coord : map, map < 0 ? gx::no_texture_map : map, channel);
  gx::set_tev_color_in(s, c[0], c[1], c[2], c[3]);
  gx::set_tev_alpha_in(s, a[0], a[1], a[2], a[3]);
  gx::set_tev_color_op(s, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, out);
  gx::set_tev_alpha_op(s, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, out);
}

// The colour correction of a map: two look-ups summed into reg1, then the map times it.
void corrected_map_chain()
{
  gx::set_tev_stage_count(3);
  plain_stage(0, 0, gx::tev_channel::none, {ci::zero, ci::zero, ci::zero, ci::tex},
              {ai::zero, ai::zero, ai::zero, ai::zero}, gx::tev_register::reg1);
  plain_stage(1, 1, gx::tev_channel::none, {ci::zero, ci::tex, ci::one, ci::reg1},
              {ai::zero, ai::zero, ai::zero, ai::tex}, gx::tev_register::reg1);
  plain_stage(2, 2, gx::tev_channel::color0a0, {ci::zero, ci::tex, ci::reg1, ci::zero},
              {ai::zero, ai::zero, ai::zero, ai::reg1}, gx::tev_register::prev);
}

// The map times the vertex colour, its alpha the vertex alpha.
void map_times_colour_chain()
{
  gx::set_tev_stage_count(1);
  plain_stage(0, 2, gx::tev_channel::color0a0, {ci::zero, ci::tex, ci::ras, ci::zero},
              {ai::zero, ai::zero, ai::zero, ai::ras}, gx::tev_register::prev);
}

// What a triangle may carry besides its chain.
struct fused_variant
{
  gx::filter map_filter;
  bool perspective;
  bool depth_test;
  gx::compare depth_fn;
  bool depth_before_texture;
  bool depth_update;
  bool alpha_compare;
  gx::blend_mode blend;
  gx::blend_factor src, dst;
  bool alpha_update;
  // The look-ups read one place over the whole triangle, as a mesh's corrected colours do.
  bool lookups_still;
  // The map's size and how its axes wrap.
  int map_size = 8;
  gx::wrap map_wrap_s = gx::wrap::repeat, map_wrap_t = gx::wrap::repeat;
};

constexpr fused_variant fused_variants[] = {
    {gx::filter::nearest, true, true, gx::compare::lequal, true, true, false, gx::blend_mode::none,
     gx::blend_factor::one, gx::blend_factor::zero, true, true},
    {gx::filter::nearest, false, true, gx::compare::less, false, false, true, gx::blend_mode::blend,
     gx::blend_factor::src_alpha, gx::blend_factor::inv_src_alpha, true, false},
    {gx::filter::linear, true, true, gx::compare::lequal, true, true, false, gx::blend_mode::subtract,
     gx::blend_factor::one, gx::blend_factor::one, true, true},
    {gx::filter::linear_mip_linear, true, false, gx::compare::always, true, false, true, gx::blend_mode::none,
     gx::blend_factor::one, gx::blend_factor::zero, false, false},
    {gx::filter::nearest, true, true, gx::compare::nequal, true, true, false, gx::blend_mode::blend,
     gx::blend_factor::dst_alpha, gx::blend_factor::one, true, false},
    {gx::filter::nearest, true, true, gx::compare::lequal, true, true, false, gx::blend_mode::none,
     gx::blend_factor::one, gx::blend_factor::zero, true, true, 6, gx::wrap::mirror, gx::wrap::mirror},
    {gx::filter::nearest, false, true, gx::compare::lequal, true, true, false, gx::blend_mode::none,
     gx::blend_factor::one, gx::blend_factor::zero, true, false, 8, gx::wrap::repeat, gx::wrap::mirror},
};

// A texture of texels from seed, with levels when asked.
struct test_texture
{
  std::vector<unsigned char> data;
  gx::texture_object object;

  test_texture(int size, std::uint32_t seed, gx::wrap wrap_s, gx::wrap wrap_t, gx::filter min, gx::filter mag,
               bool levels)
  {
    std::mt19937 rng(seed);
    const int extra = levels ? 2 : 0;
    data.assign(gx::texture_size(size, size, gx::tex_rgba8, extra), 0);
    std::size_t at = 0;
    for (int level = 0; level <= extra; ++level) {
      const int n = gx::level_extent(size, level);
      std::vector<gx::color> texels(static_cast<std::size_t>(n) * n);
      for (gx::color& c : texels)
        c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
             static_cast<std::uint8_t>(rng())};
      gx::encode_level(texels.data(), n, n, gx::tex_rgba8, data.data() + at);
      at += gx::level_size(n, n, gx::tex_rgba8);
    }
    gx::init_texture_object(&object, data.data(), size, size, gx::tex_rgba8, wrap_s, wrap_t, levels);
    gx::set_texture_lod(&object, min, mag, 0.0f, static_cast<float>(extra), 0.6f, false, false);
  }
};

// One unlit channel of the vertex colours and three coordinates passed through; vertices
// given directly as a position, a colour and the three coordinates.
void three_coordinate_vertices()
{
  gx::set_channel_count(1);
  gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 0,
                          gx::diffuse_fn::none, gx::attenuation_fn::none);
  gx::set_tex_coord_gen_count(3);
  for (int c = 0; c < 3; ++c)
    gx::set_tex_coord_gen(c, static_cast<gx::tex_gen_source>(c), gx::identity_matrix);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(0, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(0, gx::attr_color0, 4, gx::component::rgba8, 0);
  for (int c = 0; c < 3; ++c) {
    const auto a = static_cast<gx::attribute>(gx::attr_tex0 + c);
    gx::set_vertex_description(a, gx::attribute_input::direct);
    gx::set_vertex_attribute_format(0, a, 2, gx::component::f32, 0);
  }
}

// Two quads crossing in depth through the chain chain() sets, with the variant's state.
void draw_fused_scene(const std::function<void()>& chain, const fused_variant& v, bool flat_colour)
{
  gx::init(nullptr, 0);
  gx::set_copy_clear({40, 90, 160, 120}, gx::max_depth);
  gx::copy_display(nullptr, true);
  gx::set_viewport(0, 0, gx::efb_width, gx::efb_height, 0.0f, 1.0f);
  gx::set_scissor(0, 0, gx::efb_width, gx::efb_height);
  const bool levels = v.map_filter == gx::filter::linear_mip_linear;
  const test_texture lookup0(4, 11, gx::wrap::clamp, gx::wrap::clamp, gx::filter::linear, gx::filter::linear, false);
  const test_texture lookup1(4, 12, gx::wrap::clamp, gx::wrap::clamp, gx::filter::linear, gx::filter::linear, false);
  const test_texture map(v.map_size, 13, v.map_wrap_s, v.map_wrap_t, v.map_filter,
                         levels ? gx::filter::linear : v.map_filter, levels);
  gx::load_texture(&lookup0.object, 0);
  gx::load_texture(&lookup1.object, 1);
  gx::load_texture(&map.object, 2);
  scene_view(v.perspective);
  gx::set_cull_mode(gx::cull::none);
  gx::set_depth_mode(v.depth_test, v.depth_fn, v.depth_update);
  gx::set_depth_before_texture(v.depth_before_texture);
  gx::set_color_update(true);
  gx::set_alpha_update(v.alpha_update);
  gx::set_blend_mode(v.blend, v.src, v.dst);
  if (v.alpha_compare)
    gx::set_alpha_compare(gx::compare::greater, 96, gx::alpha_op::op_and, gx::compare::always, 0);
  else
    gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
  three_coordinate_vertices();
  gx::set_tev_color(gx::tev_register::reg0, {200, 40, 120, 90});
  gx::set_tev_konst_color(0, {70, 150, 230, 180});
  chain();
  const float xs[4] = {-0.35f, 0.3f, 0.35f, -0.3f}, ys[4] = {-0.3f, -0.35f, 0.3f, 0.35f};
  const std::uint32_t colours[4] = {0x10F08020, 0x80204060, 0xF0F0F0F0, 0x00800040};
  const float maps[4][2] = {{-1.3f, -0.7f}, {2.1f, -0.4f}, {1.8f, 2.6f}, {-0.9f, 2.2f}};
  for (const float near_left : {1.0f, 0.0f}) {
    gx::begin(gx::primitive::quads, 0, 4);
    for (int i = 0; i < 4; ++i) {
      const bool left = xs[i] < 0.0f;
      const float z = (left == (near_left > 0.0f)) ? -1.5f : -4.5f;
      if (v.perspective)
        gx::position(xs[i] * -z / 1.2f, ys[i] * -z / 1.6f, z);
      else
        gx::position(xs[i] / 0.2f, ys[i] / 0.25f, z);
      gx::color_rgba(flat_colour ? 0x90C0A0B0u : colours[i]);
      const float shift = v.lookups_still ? 0.0f : 0.3f * static_cast<float>(i);
      gx::tex_coord(0.3f + shift, 0.6f - shift);
      gx::tex_coord(0.55f - shift, 0.2f + shift);
      gx::tex_coord(maps[i][0] + near_left, maps[i][1]);
    }
  }
}

}

// The chains that take a fused routine, and near misses of them (one input or setting
// different) that must not, each under every variant a triangle may carry: fast and
// general path, pixel for pixel.
TEST_F(gx_shading, fused_chains_and_their_near_misses_shade_as_the_general_combiner_does)
{
  const auto then = [](void (*chain)(), std::function<void()> change) {
    return [chain, change] {
      chain();
      change();
    };
  };
  const auto nothing = [] {};
  struct fused_case
  {
    const char* what;
    std::function<void()> chain;
    bool flat_colour;
    bool fused;
  };
  const fused_case cases[] = {
      {"a corrected map", corrected_map_chain, true, true},
      {"a corrected map under a changing vertex colour it does not read", corrected_map_chain, false, true},
      {"a corrected map whose sum is not clamped", then(corrected_map_chain, [] {
         gx::set_tev_color_op(1, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, false, gx::tev_register::reg1);
       }), true, false},
      {"a corrected map less its sum",
       then(corrected_map_chain, [] { gx::set_tev_color_in(1, ci::zero, ci::tex, ci::one, ci::reg1); gx::set_tev_color_op(1, gx::tev_op::subtract, gx::tev_bias::zero, gx::tev_scale::one, true, gx::tev_register::reg1); }),
       true, false},
      {"a corrected map with the colour added", then(corrected_map_chain, [] { gx::set_tev_color_in(2, ci::zero, ci::tex, ci::reg1, ci::ras); }),
       true, false},
      {"a corrected map whose alpha is the changing vertex alpha",
       then(corrected_map_chain, [] { gx::set_tev_alpha_in(2, ai::zero, ai::zero, ai::zero, ai::ras); }), false, false},
      {"a corrected map whose alpha is the flat vertex alpha",
       then(corrected_map_chain, [] { gx::set_tev_alpha_in(2, ai::zero, ai::zero, ai::zero, ai::ras); }), true, true},
      {"a sum of a look-up and a register",
       then(corrected_map_chain, [] { gx::set_tev_color_op(0, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, gx::tev_register::reg2); }),
       true, false},
      {"a map scaled by a register, the look-ups unread: the map times a colour", then(corrected_map_chain, [] {
         gx::set_tev_color_in(2, ci::zero, ci::tex, ci::reg0, ci::zero);
         gx::set_tev_alpha_in(2, ai::zero, ai::zero, ai::zero, ai::ras);
       }), true, true},
      {"a map scaled by a register, its alpha a look-up's",
       then(corrected_map_chain, [] { gx::set_tev_color_in(2, ci::zero, ci::tex, ci::reg0, ci::zero); }), true, false},
      {"the map times a flat colour", map_times_colour_chain, true, true},
      {"the map times a changing colour", map_times_colour_chain, false, false},
      {"the map times a flat colour, its alpha by the map's",
       then(map_times_colour_chain, [] { gx::set_tev_alpha_in(0, ai::zero, ai::tex, ai::ras, ai::zero); }), true, true},
      {"the map times a flat colour, its alpha the map's",
       then(map_times_colour_chain, [] { gx::set_tev_alpha_in(0, ai::zero, ai::zero, ai::zero, ai::tex); }), true, true},
      {"the map times a constant",
       then(map_times_colour_chain, [] { gx::set_tev_color_in(0, ci::zero, ci::tex, ci::konst, ci::zero); gx::set_tev_konst_color_sel(0, gx::konst_sel::k0); }),
       true, true},
      {"the map over the colour", then(map_times_colour_chain, [] { gx::set_tev_color_in(0, ci::ras, ci::tex, ci::half, ci::zero); }),
       true, false},
      {"the map times a flat colour doubled", then(map_times_colour_chain, [] {
         gx::set_tev_color_op(0, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::two, true, gx::tev_register::prev);
       }), true, false},
      {"the map times a flat colour, plus a half", then(map_times_colour_chain, [] { gx::set_tev_color_in(0, ci::zero, ci::tex, ci::ras, ci::half); }),
       true, false},
      {"no map", then(map_times_colour_chain, [] { gx::set_tev_order(0, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::color0a0); }),
       true, false},
  };
  (void)nothing;
  for (const fused_case& c : cases) {
    for (std::size_t v = 0; v < std::size(fused_variants); ++v) {
      SCOPED_TRACE(testing::Message() << c.what << ", variant " << v);
      const auto scene = [&] { draw_fused_scene(c.chain, fused_variants[v], c.flat_colour); };
      const frame_copy general = drawn(scene, shading::general);
      for (const shading build : lane_builds()) {
        SCOPED_TRACE(build_name(build));
        const std::uint64_t before = gx::detail::fused_triangle_count();
        const frame_copy fast = drawn(scene, build);
        EXPECT_EQ(gx::detail::fused_triangle_count() > before, c.fused);
        std::string first;
        EXPECT_EQ(differences(fast, general, first), 0) << first;
      }
      // The quads cover a good part of the frame.
      int covered = 0;
      for (const gx::color& p : general.colors)
        covered += p != general.colors[0];
      EXPECT_GT(covered, 10000);
    }
  }
}

namespace {

// Quads whose texture coordinates change from row to row alone: each row's pixels read one
// place, which moves down a quad by t_span in all, so that some rows read again the texel a
// row before them read and the rest do not. In perspective the quads lie flat below the eye,
// each of their rows at one depth; the map's coordinate may also change along a row.
struct rows_variant
{
  gx::filter filter;
  bool perspective;
  float t_start, t_span;
  bool map_across;
};

void draw_rows_scene(const std::function<void()>& chain, const rows_variant& v, bool flat_colour)
{
  gx::init(nullptr, 0);
  gx::set_copy_clear({40, 90, 160, 120}, gx::max_depth);
  gx::copy_display(nullptr, true);
  gx::set_viewport(0, 0, gx::efb_width, gx::efb_height, 0.0f, 1.0f);
  gx::set_scissor(0, 0, gx::efb_width, gx::efb_height);
  const test_texture lookup0(4, 21, gx::wrap::clamp, gx::wrap::clamp, v.filter, v.filter, false);
  const test_texture lookup1(4, 22, gx::wrap::repeat, gx::wrap::repeat, v.filter, v.filter, false);
  const test_texture map(8, 23, gx::wrap::repeat, gx::wrap::repeat, v.filter, v.filter, false);
  gx::load_texture(&lookup0.object, 0);
  gx::load_texture(&lookup1.object, 1);
  gx::load_texture(&map.object, 2);
  scene_view(v.perspective);
  gx::set_cull_mode(gx::cull::none);
  gx::set_depth_mode(true, gx::compare::lequal, true);
  gx::set_depth_before_texture(true);
  gx::set_color_update(true);
  gx::set_alpha_update(true);
  gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
  gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
  three_coordinate_vertices();
  gx::set_tev_color(gx::tev_register::reg0, {200, 40, 120, 90});
  chain();
  // Four quads side by side, from their near row or their far one, wound either way: each
  // corner comes first in a triangle, and each row's two corners lie in one.
  const std::uint32_t colours[4] = {0x10F08020, 0x80204060, 0xF0F0F0F0, 0x00800040};
  for (int q = 0; q < 4; ++q) {
    const float left = -1.0f + 0.5f * static_cast<float>(q), right = left + 0.5f;
    gx::begin(gx::primitive::quads, 0, 4);
    for (int i = 0; i < 4; ++i) {
      const bool far = (i < 2) == (q >= 2);
      const float x = ((i == 0 || i == 3) == (q % 2 == 0)) ? left : right;
      if (v.perspective)
        gx::position(1.4f * x, -0.6f, far ? -12.0f : -1.6f);
      else
        gx::position(4.0f * x, far ? 3.0f : -3.0f, -2.0f);
      gx::color_rgba(flat_colour ? 0x90C0A0B0u : colours[i]);
      const float t = far ? v.t_start + v.t_span : v.t_start;
      gx::tex_coord(0.37f, t);
      gx::tex_coord(0.62f, 0.4f * t);
      gx::tex_coord(v.map_across ? 1.3f * x : 0.55f, 1.0f - t);
    }
  }
}

}

// Rows that each read one place, a place that moves from row to row, read what the general
// combiner reads: a row reads the texel held from the row before only where all of its
// pixels do.
TEST_F(gx_shading, rows_whose_pixels_read_one_place_each_read_it_as_the_general_combiner_does)
{
  struct rows_case
  {
    const char* what;
    void (*chain)();
    bool flat_colour;
  };
  const rows_case cases[] = {
      {"a corrected map", corrected_map_chain, true},
      {"the map times a flat colour", map_times_colour_chain, true},
      {"the map times a changing colour", map_times_colour_chain, false},
  };
  // The last two read one place a float from a texel's edge (0.25 of the look-up, 0.75 of
  // the map) over the whole quad, which the rounding of each row's 1/w takes across the edge
  // in some rows.
  const rows_variant variants[] = {
      {gx::filter::nearest, false, 0.21f, 1.6f, false},
      {gx::filter::nearest, true, 0.21f, 1.6f, false},
      {gx::filter::linear, false, 0.21f, 0.002f, false},
      {gx::filter::linear, true, 0.21f, 0.002f, true},
      {gx::filter::nearest, true, 0.21f, 0.3f, true},
      {gx::filter::nearest, true, std::nextafter(0.25f, 0.0f), 0.0f, false},
      {gx::filter::nearest, true, std::nextafter(0.25f, 1.0f), 0.0f, false},
  };
  for (const rows_case& c : cases)
    for (std::size_t v = 0; v < std::size(variants); ++v) {
      SCOPED_TRACE(testing::Message() << c.what << ", variant " << v);
      const frame_copy fast = expect_as_general([&] { draw_rows_scene(c.chain, variants[v], c.flat_colour); });
      int covered = 0;
      for (const gx::color& p : fast.colors)
        covered += p != fast.colors[0];
      EXPECT_GT(covered, 10000);
    }
}

namespace {

// What an alpha copy of the box reads, and the box's depths.
struct box_copy
{
  std::vector<unsigned char> alpha;
  std::vector<std::uint32_t> depths;
  bool operator==(const box_copy&) const = default;
};

box_copy copy_of_box(const int box[4])
{
  box_copy out{std::vector<unsigned char>(gx::level_size(box[2], box[3], gx::copy_a8)), {}};
  gx::set_texture_copy_source(box[0], box[1], box[2], box[3]);
  gx::set_texture_copy_destination(box[2], box[3], gx::copy_a8);
  gx::copy_texture(out.alpha.data(), false);
  for (int y = box[1]; y < box[1] + box[3]; ++y)
    for (int x = box[0]; x < box[0] + box[2]; ++x)
      out.depths.push_back(gx::detail::frame_depths[y * gx::efb_width + x]);
  return out;
}

}

// With drawing off, a box kept for its alpha alone is filled in alpha and depth only: its
// alpha copy and depths come out as in a frame drawn whole, and a copy of its colours
// writes nothing.
TEST_F(gx_shading, a_box_kept_for_its_alpha_copies_as_a_frame_drawn_whole)
{
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    // 32 by 32, inside the scenes' scissor or across its edges.
    const int box[4] = {184 + static_cast<int>(seed * 37 % 200), 104 + static_cast<int>(seed * 53 % 150), 32, 32};
    for (const shading build : lane_builds()) {
      SCOPED_TRACE(build_name(build));
      drawn([&] { scene_maker(seed, true).draw(); }, build);
      const box_copy whole = copy_of_box(box);
      gx::set_pixel_drawing(false);
      drawn([&] { scene_maker(seed, true).draw(box); }, build);
      const box_copy kept = copy_of_box(box);
      std::vector<unsigned char> colours(gx::level_size(box[2], box[3], gx::tex_rgba8), 0xEE);
      gx::set_texture_copy_destination(box[2], box[3], gx::tex_rgba8);
      gx::copy_texture(colours.data(), false);
      gx::set_pixel_drawing(true);
      ASSERT_EQ(kept, whole) << "scene " << seed;
      ASSERT_EQ(colours, std::vector<unsigned char>(colours.size(), 0xEE)) << "scene " << seed;
    }
  }
}

namespace {

// A quad over the middle of the frame that shows a 16 by 16 texture of five levels, minified so
// that levels 2 and 3 are read; alpha_box as scene_maker::draw takes it.
void draw_minified(const std::vector<unsigned char>& data, const int* alpha_box)
{
  gx::init(nullptr, 0);
  if (alpha_box)
    gx::keep_pixels(alpha_box[0], alpha_box[1], alpha_box[2], alpha_box[3], gx::kept_parts::alpha);
  orthographic();
  gx::texture_object t;
  replace_by_texture(t, data, 16, 16, gx::wrap::repeat, gx::wrap::repeat, gx::filter::linear);
  gx::init_texture_object(&t, data.data(), 16, 16, gx::tex_rgba8, gx::wrap::repeat, gx::wrap::repeat, true);
  gx::set_texture_lod(&t, gx::filter::linear_mip_linear, gx::filter::linear, 0.0f, 4.0f, 0.0f, false, false);
  gx::load_texture(&t, 0);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : corners) {
    gx::position(c[0], c[1], -2.0f);
    gx::tex_coord(c[0] * 20.0f, c[1] * 20.0f);
  }
}

}

// A texture whose every texel has one alpha is read for it as a constant: not one whose other
// levels, or one texel, have another.
TEST_F(gx_shading, a_box_kept_for_its_alpha_reads_a_texture_of_one_alpha_only_when_every_level_has_it)
{
  struct case_
  {
    const char* name;
    int odd_from_level;
    bool odd_texel;
  };
  const case_ cases[] = {{"one alpha", 5, false}, {"other levels differ", 1, false}, {"one texel differs", 5, true}};
  const int box[4] = {304, 208, 32, 32};
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> data(gx::texture_size(16, 16, gx::tex_rgba8, 4));
    std::size_t at = 0;
    for (int level = 0; level <= 4; ++level) {
      const int size = 16 >> level;
      std::vector<gx::color> texels(static_cast<std::size_t>(size) * size);
      for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(level * 50), 9,
                     static_cast<std::uint8_t>(level >= c.odd_from_level ? 40 + i : 200)};
      if (c.odd_texel && level == 2)
        texels[5].a = 3;
      gx::encode_level(texels.data(), size, size, gx::tex_rgba8, data.data() + at);
      at += gx::level_size(size, size, gx::tex_rgba8);
    }
    for (const shading build : lane_builds()) {
      SCOPED_TRACE(build_name(build));
      drawn([&] { draw_minified(data, nullptr); }, build);
      const box_copy whole = copy_of_box(box);
      gx::set_pixel_drawing(false);
      drawn([&] { draw_minified(data, box); }, build);
      const box_copy kept = copy_of_box(box);
      gx::set_pixel_drawing(true);
      EXPECT_EQ(kept, whole);
    }
  }
}
