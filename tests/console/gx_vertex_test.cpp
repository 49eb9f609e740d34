// console::gx's vertex side: attributes read by index from arrays, the normal matrix,
// lighting of the two colour channels, and texture coordinates generated from positions,
// normals, binormals and the channels.
#include "console/gx.h"
#include "console/gx_state.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace gx = console::gx;

namespace {

// Screen pixels straight through, depth 0.5 for z 0; the position matrix scales by scale.
void pixel_projection(float scale = 1.0f)
{
  // Screen x 0..640 becomes clip -1..1 and screen y 0..448 becomes 1..-1, so y grows downwards: x
  // 320 gives 0 and y 448 gives -1. The tests can therefore use the same numbers for vertex
  // positions and for peek_color.
  float m[4][4] = {};
  m[0][0] = 2.0f / 640.0f;
  m[0][3] = -1.0f;
  m[1][1] = -2.0f / 448.0f;
  m[1][3] = 1.0f;
  m[2][2] = 1.0f;
  m[2][3] = -0.5f;
  m[3][3] = 1.0f;
  gx::set_projection(m, gx::projection::orthographic);
  // Only x and y are scaled; z stays as sent. The matrix goes into slot 0, and the last call makes
  // that same slot current, so the two numbers must agree.
  const float s[3][4] = {{scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, 1, 0}};
  gx::load_position_matrix(s, 0);
  gx::set_current_position_matrix(0);
}

// The rasterised colour of channel `ch` as the pixel, or texture map 0 at coordinate 0.
void pass_channel(int ch)
{
  // One stage without texture or coordinate, so the pixel is the channel's colour alone. Any ch
  // other than 0 selects channel 1, which also needs a channel count of 2 to be produced.
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, gx::no_tex_coord, gx::no_texture_map, ch == 0 ? gx::tev_channel::color0a0 : gx::tev_channel::color1a1);
  gx::set_tev_op(0, gx::tev_preset::pass_color);
}

void pass_texture()
{
  // Map 0 is where load_grid_texture puts its texture, and the stage takes no channel, so lighting
  // reaches the pixel only if it steers the coordinate.
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, 0, 0, gx::tev_channel::none);
  gx::set_tev_op(0, gx::tev_preset::replace);
}

class gx_vertex_test : public ::testing::Test
{
protected:
  // Each test starts from this state and adds its own vertex description, as the constructor
  // leaves the description empty. A test that changes a format, channel or stage needs no clean-up
  // of it, because the next fixture sets them again.
  gx_vertex_test()
  {
    gx::init(nullptr, 0);
    pixel_projection();
    // With y pointing down the winding of a square on screen is easy to get wrong; without culling
    // it does not matter here.
    gx::set_cull_mode(gx::cull::none);
    // Depth is neither tested nor written, so a later square replaces an earlier one at the same
    // pixels. The tests draw again and again at one spot and read the newest result.
    gx::set_depth_mode(false, gx::compare::always, false);
    gx::set_channel_count(1);
    gx::set_tex_coord_gen_count(0);
    pass_channel(0);
    gx::clear_vertex_description();
    gx::set_vertex_attribute_format(0, gx::attr_position, 3, gx::component::f32, 0);
    gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::s16, 14);
    gx::set_vertex_attribute_format(0, gx::attr_color0, 4, gx::component::rgba8, 0);
    gx::set_vertex_attribute_format(0, gx::attr_color1, 4, gx::component::rgbx8, 0);
    // Nine fraction bits make a raw 512 equal 1.0, so 64 is 0.125 and 448 is 0.875.
    gx::set_vertex_attribute_format(0, gx::attr_tex0, 2, gx::component::s16, 9);
  }

  // A 4 x 4 RGBA8 texture whose texel (x, y) is (64 x, 64 y, 7, 255), nearest, clamped.
  void load_grid_texture()
  {
    // Row by row from y 0, the order encode_level is given them in. The largest component is 64 *
    // 3 = 192, so it fits a byte.
    std::vector<gx::color> texels;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        texels.push_back({static_cast<std::uint8_t>(64 * x), static_cast<std::uint8_t>(64 * y), 7, 255});
    // The encoded texture is kept in a member, so the pointer given to init_texture_object stays
    // valid for the whole test. Calling this again would refill that buffer.
    pixels.assign(gx::level_size(4, 4, gx::tex_rgba8), 0);
    gx::encode_level(texels.data(), 4, 4, gx::tex_rgba8, pixels.data());
    gx::init_texture_object(&texture, pixels.data(), 4, 4, gx::tex_rgba8, gx::wrap::clamp, gx::wrap::clamp, false);
    gx::set_texture_lod(&texture, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&texture, 0);
  }

  // The grid texel a pixel shows.
  static std::pair<int, int> texel_at(int x, int y)
  {
    // Undoes the factor 64 of the grid: red 192 gives x 3. The result names a grid texel only
    // while the stage passes the texture through unchanged.
    const gx::color c = gx::peek_color(x, y);
    return {c.r / 64, c.g / 64};
  }

  std::vector<unsigned char> pixels;
  gx::texture_object texture;
};

// A square of 10 x 10 pixels at (x, y), with a normal, colour and coordinates of its own
// at every corner given as direct values.
void direct_square(float x, float y, const float normal[3], std::uint32_t rgba)
{
  // The calls per corner must match the description: position, normal and colour 0 all direct,
  // nothing else enabled. All corners get the same normal and colour, so the square is flat unless
  // the light differs between corners.
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}, {0.f, 10.f}}) {
    gx::position(x + c.first, y + c.second, 0);
    gx::normal(normal[0], normal[1], normal[2]);
    gx::color_rgba(rgba);
  }
}

}

// Every vertex of a draw uses the same colour and coordinate index, so the whole square has one
// value and a single pixel in its middle is enough to check which array element was read.
TEST_F(gx_vertex_test, indexed_attributes_read_their_arrays_in_each_format)
{
  // Positions with a stride longer than the element, RGBA8 colours, s16 coordinates with
  // 9 fraction bits, and an RGBX8 second colour whose fourth byte is not its alpha.
  struct padded_position
  {
    // The element is 12 bytes and the stride 16. A reader that stepped by 12 would take the 9 of
    // the first entry as the x of the second, and the square would be misplaced.
    float xyz[3];
    float unused;
  };
  const padded_position positions[4] = {{{20, 20, 0}, 9}, {{60, 20, 0}, 9}, {{60, 60, 0}, 9}, {{20, 60, 0}, 9}};
  // The second entry has 40 as its fourth byte. Read as RGBA8 that would be its alpha, but colour
  // 1 is RGBX8, so the expected alpha is 255.
  const unsigned char colors[2][4] = {{200, 100, 50, 255}, {10, 20, 30, 40}};
  const std::int16_t coords[2][2] = {{64, 320}, {448, 64}};  // (0.125, 0.625) and (0.875, 0.125)
  gx::set_array(gx::attr_position, positions, sizeof(padded_position));
  gx::set_array(gx::attr_color0, colors, 4);
  gx::set_array(gx::attr_color1, colors, 4);
  gx::set_array(gx::attr_tex0, coords, 4);
  // From here each vertex consists of four indices, sent in attribute order: position, colour 0,
  // colour 1, coordinate 0.
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::index16);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::index16);
  gx::set_vertex_description(gx::attr_color1, gx::attribute_input::index16);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::index16);
  auto draw = [](int color, int coord) {
    gx::begin(gx::primitive::triangle_strip, 0, 4);
    // The positions run round the square, while a strip needs them in zigzag. 0, 1, 3, 2 gives the
    // triangles (0, 1, 3) and (1, 3, 2), which together fill it.
    for (std::uint16_t p : {0, 1, 3, 2}) {
      gx::index16(p);
      gx::index16(static_cast<std::uint16_t>(color));
      gx::index16(static_cast<std::uint16_t>(color));
      gx::index16(static_cast<std::uint16_t>(coord));
    }
  };
  draw(0, 0);
  EXPECT_EQ(gx::peek_color(40, 40), (gx::color{200, 100, 50, 255}));
  // The square starts at x 20, so pixel 19 keeps the cleared colour; 59 is the last pixel inside
  // the edge at 60.
  EXPECT_EQ(gx::peek_color(19, 40), (gx::color{0, 0, 0, 0}));
  EXPECT_EQ(gx::peek_color(59, 59), (gx::color{200, 100, 50, 255}));
  // Colour 1 reaches the stage only when two channels are produced.
  gx::set_channel_count(2);
  pass_channel(1);
  draw(1, 0);
  EXPECT_EQ(gx::peek_color(40, 40), (gx::color{10, 20, 30, 255}));
  // The coordinates have been sent all along; only now is one generated from them. The identity
  // passes them on as they were read.
  gx::set_tex_coord_gen_count(1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  load_grid_texture();
  pass_texture();
  draw(0, 0);
  // On four texels, 0.125 * 4 = 0.5 falls in texel 0 and 0.625 * 4 = 2.5 in texel 2. The next draw
  // has 0.875 * 4 = 3.5, texel 3, and 0.125 again, texel 0.
  EXPECT_EQ(texel_at(40, 40), std::pair(0, 2));
  draw(0, 1);
  EXPECT_EQ(texel_at(40, 40), std::pair(3, 0));
}

// A lit channel is material * min(1, ambient + sum of light * N.L). Each case changes one part of
// this, and the white vertex colour leaves the sum visible when it serves as the material.
TEST_F(gx_vertex_test, a_channel_lights_its_material_by_the_lights_of_its_mask)
{
  // Channel 0 lit by a far light straight ahead of the surface, over a grey ambient.
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::light_object ahead;
  ahead.c = {200, 100, 50, 255};
  // 1048576 is so far compared with the 10 pixels of the square that the direction to the light is
  // (0, 0, 1) at every corner, and N.L is simply the normal's z.
  ahead.position[2] = 1048576.0f;
  // The slot number is the bit of the mask: slot 3 is selected by 1u << 3, slot 5 by 1u << 5. Slot
  // 4, used by one case, gets no light in this test.
  gx::load_light(ahead, 3);
  gx::light_object other = ahead;
  other.c = {100, 200, 255, 255};
  gx::load_light(other, 5);
  gx::set_channel_ambient_color(0, {20, 20, 20, 255});
  gx::set_channel_material_color(0, {128, 128, 128, 128});
  const float facing[3] = {0, 0, 1}, away[3] = {0, 0, -1};
  const float tilted[3] = {0, std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees off
  struct light_case
  {
    const char* what;
    unsigned mask;
    gx::channel_source ambient, material;
    const float* normal;
    gx::color expected;
  };
  // Facing: 200 + 20 = 220 in red. Tilted: cos 60 = 0.5, so 100 + 20 = 120. Two lights: 200 + 100
  // + 20 = 320, held at 255. Register material: 220 * 128 / 255 = 110, and its alpha 128 comes
  // through. Vertex ambient is white and already fills the sum.
  const light_case cases[] = {
      {"facing", 1u << 3, gx::channel_source::reg, gx::channel_source::vertex, facing, {220, 120, 70, 255}},
      {"tilted: half the light", 1u << 3, gx::channel_source::reg, gx::channel_source::vertex, tilted, {120, 70, 45, 255}},
      {"facing away: ambient only", 1u << 3, gx::channel_source::reg, gx::channel_source::vertex, away, {20, 20, 20, 255}},
      {"light not in the mask", 1u << 4, gx::channel_source::reg, gx::channel_source::vertex, facing, {20, 20, 20, 255}},
      {"two lights clamp", (1u << 3) | (1u << 5), gx::channel_source::reg, gx::channel_source::vertex, facing,
       {255, 255, 255, 255}},
      {"material from the register", 1u << 3, gx::channel_source::reg, gx::channel_source::reg, facing,
       {110, 60, 35, 128}},
      {"ambient from the vertex", 1u << 3, gx::channel_source::vertex, gx::channel_source::vertex, facing,
       {255, 255, 255, 255}},
  };
  for (const light_case& c : cases) {
    gx::set_channel_control(gx::channel::color0, true, c.ambient, c.material, c.mask, gx::diffuse_fn::clamp,
                            gx::attenuation_fn::none);
    // Alpha is controlled apart from colour. Unlit, it is the alpha of the same material source,
    // which gives 255 from the vertex and 128 from the register.
    gx::set_channel_control(gx::channel::alpha0, false, gx::channel_source::reg, c.material, 0, gx::diffuse_fn::none,
                            gx::attenuation_fn::none);
    direct_square(0, 0, c.normal, 0xFFFFFFFF);
    // One step of tolerance allows for rounding in the lighting; the case's text tells which row
    // failed.
    EXPECT_TRUE(near_color(gx::peek_color(5, 5), c.expected, 1)) << c.what;
  }
  // The normal matrix turns the normal before it is lit; lighting off gives the vertex colour.
  gx::set_channel_control(gx::channel::color0a0, true, gx::channel_source::reg, gx::channel_source::vertex, 1u << 3,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::none);
  // Turns (0, 0, 1) into the third column, (0, -0.866, 0.5). N.L is then 0.5, so the facing normal
  // must give the result of the tilted case. Slot 0 matches the current position matrix.
  const float turn_60[3][3] = {{1, 0, 0}, {0, 0.5f, -0.8660254f}, {0, 0.8660254f, 0.5f}};
  gx::load_normal_matrix(turn_60, 0);
  direct_square(0, 0, facing, 0xFFFFFFFF);
  EXPECT_TRUE(near_color(gx::peek_color(5, 5), {120, 70, 45, 255}, 1));
  // The mask still names light 3, which shows that the enable flag alone switches lighting off.
  // Colour and alpha then pass exactly, so the check has no tolerance.
  gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 1u << 3,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::none);
  direct_square(0, 0, facing, 0x336699CC);
  EXPECT_EQ(gx::peek_color(5, 5), (gx::color{0x33, 0x66, 0x99, 0xCC}));
}

TEST_F(gx_vertex_test, spot_attenuation_divides_by_distance_and_leaves_n_dot_l_in_an_alpha_channel)
{
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_channel_count(2);
  pass_channel(1);
  // Only the alpha of channel 1 is read, so its colour half is left unlit and the light acts on
  // alpha1 alone.
  gx::set_channel_control(gx::channel::color1, false, gx::channel_source::reg, gx::channel_source::reg, 0,
                          gx::diffuse_fn::none, gx::attenuation_fn::none);
  gx::set_channel_control(gx::channel::alpha1, true, gx::channel_source::reg, gx::channel_source::reg, 1u << 0,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::spot);
  gx::set_channel_ambient_color(1, {0, 0, 0, 0});
  // With ambient 0 and material 255 the alpha that comes out is the light's own contribution.
  gx::set_channel_material_color(1, {255, 255, 255, 255});
  gx::light_object light;
  light.c = {255, 255, 255, 190};
  light.position[2] = 1048576.0f;
  light.direction[0] = 1.0f;
  gx::load_light(light, 0);
  const float tilted[3] = {0, std::sin(1.0471976f), std::cos(1.0471976f)};
  direct_square(0, 0, tilted, 0xFFFFFFFF);
  // The light's alpha 190 times cos 60 = 0.5 is 95: for the far light the diffuse term is all that
  // is left.
  EXPECT_NEAR(gx::peek_color(5, 5).a, 95, 1);
  // A light 2 in front of a one-pixel square's centre with a linear distance attenuation:
  // every corner is d = sqrt(0.5 + 4) away and sees it at cos 2 / d.
  light.position[0] = light.position[1] = 0.5f;
  // Both offsets to a corner are 0.5, so d * d = 0.25 + 0.25 + 4 = 4.5. The diffuse term 2 / d and
  // the attenuation 1 / d multiply to 2 / 4.5.
  light.position[2] = 2.0f;
  // The entries are the constant, linear and quadratic factors of the divisor; 0 and 1 make it d
  // itself.
  light.distance_atten[0] = 0.0f;
  light.distance_atten[1] = 1.0f;
  // The changed fields count only after the light is loaded into its slot again.
  gx::load_light(light, 0);
  const float facing[3] = {0, 0, 1};
  // All four corners are equally far from the light, so they get the same alpha and interpolation
  // across the pixel cannot change it.
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
    gx::position(c.first, c.second, 0);
    gx::normal(facing[0], facing[1], facing[2]);
    gx::color_rgba(0xFFFFFFFF);
  }
  EXPECT_NEAR(gx::peek_color(0, 0).a, 190.0 * 2.0 / 4.5, 1.0);
}

TEST_F(gx_vertex_test, coordinates_come_from_raw_positions_normals_binormals_and_lit_colours)
{
  load_grid_texture();
  pass_texture();
  gx::set_tex_coord_gen_count(1);
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  // Positions before the position matrix: the object's 0..4 drawn over 40 pixels read
  // the four texels across.
  pixel_projection(10.0f);
  // Object 0..4 becomes 0..1. Pixel 15 lies at object 1.5 or so, which is texel 1. Had the
  // position been taken after the matrix, it would run to 40 and the coordinate to 10, and
  // clamping would show the last texel almost everywhere.
  const float quarter[2][4] = {{0.25f, 0, 0, 0}, {0, 0.25f, 0, 0}};
  gx::load_texture_matrix(quarter, 1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::position, 1);
  const float facing[3] = {0, 0, 1};
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : {std::pair{0.f, 0.f}, {4.f, 0.f}, {4.f, 4.f}, {0.f, 4.f}}) {
    gx::position(c.first, c.second, 0);
    gx::normal(facing[0], facing[1], facing[2]);
    gx::color_rgba(0xFFFFFFFF);
  }
  EXPECT_EQ(texel_at(5, 5), std::pair(0, 0));
  EXPECT_EQ(texel_at(15, 35), std::pair(1, 3));
  EXPECT_EQ(texel_at(35, 25), std::pair(3, 2));

  // A sphere map: the normal through a 3x4 matrix with (0, 0, 1) added, normalised, then
  // the post matrix that maps -1..1 to 0..1 (t down).
  pixel_projection();
  // The added 1 in z turns (1, 0, 0) into (1, 0, 1), which normalises to (0.707, 0, 0.707).
  const float sphere[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
  // s is 0.5 * 0.707 + 0.5 = 0.854 for the right normal, and t is 0.5 - 0.5 * 0.707 = 0.146 for
  // the up normal. The last row yields a constant 1, so dividing by the third component changes
  // nothing.
  const float post[3][4] = {{0.5f, 0, 0, 0.5f}, {0, -0.5f, 0, 0.5f}, {0, 0, 0, 1}};
  gx::load_texture_matrix_3x4(sphere, 3);
  gx::load_post_matrix(post, 0);
  // Texture matrix 3 is applied first, then the normalisation, then post matrix 0; the numbers
  // must be the slots loaded above.
  gx::set_tex_coord_gen(0, gx::tex_gen_type::mtx3x4, gx::tex_gen_source::normal, 3, true, 0);
  const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
  direct_square(0, 0, facing, 0xFFFFFFFF);
  EXPECT_EQ(texel_at(5, 5), std::pair(2, 2));  // (0.5, 0.5)
  direct_square(0, 0, right, 0xFFFFFFFF);
  EXPECT_EQ(texel_at(5, 5), std::pair(3, 2));  // (0.854, 0.5)
  direct_square(0, 0, up, 0xFFFFFFFF);
  EXPECT_EQ(texel_at(5, 5), std::pair(2, 0));  // (0.5, 0.146)

  // The binormal of a direct normal-binormal-tangent, through the identity.
  gx::set_vertex_attribute_format(0, gx::attr_normal, 9, gx::component::f32, 0);
  gx::set_tex_coord_gen(0, gx::tex_gen_type::mtx3x4, gx::tex_gen_source::binormal, gx::identity_matrix, true, 0);
  // The binormal already has z 1, as the identity adds nothing, and normalises to (-0.707, 0,
  // 0.707). The normal would give texel (2, 2) instead, so a mix-up of the vectors shows.
  const float tangent[3] = {0, 0, 0}, binormal[3] = {-1, 0, 1};
  gx::begin(gx::primitive::quads, 0, 4);
  for (const auto& c : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}, {0.f, 10.f}}) {
    gx::position(c.first, c.second, 0);
    gx::normal_binormal_tangent(facing, binormal, tangent);
    gx::color_rgba(0xFFFFFFFF);
  }
  EXPECT_EQ(texel_at(5, 5), std::pair(0, 2));  // (0.146, 0.5)

  // The lit red and green of channel 0: vertex colour (64, 192) times a light of half.
  gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::f32, 0);
  // Red becomes s and green t, each as a fraction of 255, without normalisation or post matrix.
  gx::set_tex_coord_gen(0, gx::tex_gen_type::mtx2x4, gx::tex_gen_source::color0, gx::identity_matrix, false,
                        gx::identity_matrix);
  direct_square(0, 0, facing, 0x50C000FF);  // (80, 192): s 0.31, t 0.75
  // 80 / 255 * 4 = 1.25 and 192 / 255 * 4 = 3.01. With the half light below it is 40 / 255 * 4 =
  // 0.63 and 96 / 255 * 4 = 1.5, which shows that the coordinate uses the colour after lighting.
  EXPECT_EQ(texel_at(5, 5), std::pair(1, 3));
  gx::light_object light;
  light.c = {128, 128, 128, 255};
  light.position[2] = 1048576.0f;
  gx::load_light(light, 0);
  gx::set_channel_control(gx::channel::color0, true, gx::channel_source::reg, gx::channel_source::vertex, 1,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::none);
  direct_square(0, 0, facing, 0x50C000FF);  // (40, 96): s 0.16, t 0.38
  EXPECT_EQ(texel_at(5, 5), std::pair(0, 1));
}

namespace {

// A random vertex state: each attribute absent, direct or indexed in one of its readable
// formats, random arrays, channels and lights, and coordinates from every source through
// random matrices.
class random_vertex_state
{
public:
  // Keeps a reference, so the generator must outlive the object. Each object takes one set(),
  // because the attributes are appended, and it must live as long as vertices are sent by index
  // from its arrays.
  explicit random_vertex_state(std::mt19937& rng) : rng(rng) {}

  void set()
  {
    // describe leaves an absent attribute alone, so one enabled by an earlier scene has to be
    // switched off here.
    gx::clear_vertex_description();
    // Walking the attributes in enumeration order also puts them into the list in the order send
    // needs.
    for (int a = 0; a < gx::attribute_count; ++a)
      describe(static_cast<gx::attribute>(a));
    float m[3][4];
    random_matrix(m);
    // Position and normal matrix both go to slot 1, the slot made current.
    gx::load_position_matrix(m, 1);
    gx::set_current_position_matrix(1);
    float p[4][4];
    for (auto& row : p)
      for (float& v : row)
        v = value();
    gx::set_projection(p, gx::projection::perspective);
    float n[3][3];
    for (auto& row : n)
      for (float& v : row)
        v = value();
    gx::load_normal_matrix(n, 1);
    set_lighting();
    set_coordinates();
  }

  // Sends vertex v's values in attribute order.
  void send(int v) const
  {
    // Sends exactly what describe enabled. An indexed attribute uses v itself as its index, so v
    // must stay below vertices.
    for (const auto& a : attributes) {
      if (a.input == gx::attribute_input::index16) {
        gx::index16(static_cast<std::uint16_t>(v));
        continue;
      }
      // Nine floats are set aside per vertex whatever the attribute uses: vertex 2 starts at float
      // 18. Position and normal read three, a coordinate two.
      const float* d = a.direct.data() + 9 * v;
      if (a.attr == gx::attr_position)
        gx::position(d[0], d[1], d[2]);
      else if (a.attr == gx::attr_normal && a.nine)
        gx::normal_binormal_tangent(d, d + 3, d + 6);
      else if (a.attr == gx::attr_normal)
        gx::normal(d[0], d[1], d[2]);
      else if (a.attr == gx::attr_color0 || a.attr == gx::attr_color1)
        gx::color_rgba(a.direct_colors[static_cast<std::size_t>(v)]);
      else
        gx::tex_coord(d[0], d[1]);
    }
  }

private:
  static constexpr int vertices = 8;
  // The largest element is a normal with nine 4-byte floats, 36 bytes; smaller ones leave the rest
  // of their slot unused.
  static constexpr int stride = 36;

  // One enabled attribute. It owns the array gx reads by index as well as the values for direct
  // sending, and both are filled whichever input was chosen.
  struct described
  {
    gx::attribute attr;
    gx::attribute_input input;
    bool nine;
    std::vector<unsigned char> array;
    std::vector<float> direct;
    std::vector<std::uint32_t> direct_colors;
  };

  // Gives 0 to n - 1; n must be above zero.
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  // Mostly small, now and then zero, minus zero or large.
  float value()
  {
    // A quarter of the draws are special. Minus zero counts because results are compared byte by
    // byte, where it differs from zero. The large values reach about 1000 * 2^40 = 1.1e15, still
    // finite as a float.
    switch (pick(12)) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return std::ldexp(static_cast<float>(pick(2000) - 1000), 40);
    default: return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng);
    }
  }

  void random_matrix(float m[3][4])
  {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        m[r][c] = value();
  }

  gx::color random_color()
  {
    // Braces evaluate from left to right, so the four draws go to the components in a fixed order.
    return {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
            static_cast<std::uint8_t>(rng())};
  }

  void describe(gx::attribute a)
  {
    // One in three is absent (0); the rest split evenly between direct (1) and index16 (3).
    const auto input = static_cast<gx::attribute_input>(pick(3) == 0 ? 0 : pick(2) == 0 ? 1 : 3);
    // A vertex needs a position, so the choice is drawn again until it is present.
    if (a == gx::attr_position && input == gx::attribute_input::none)
      return describe(a);
    if (input == gx::attribute_input::none)
      return;
    described d{a, input, false, std::vector<unsigned char>(vertices * stride), std::vector<float>(vertices * 9), {}};
    for (float& v : d.direct)
      v = value();
    for (int v = 0; v < vertices; ++v)
      d.direct_colors.push_back(static_cast<std::uint32_t>(rng()));
    gx::component type = gx::component::f32;
    int components = 3;
    if (a == gx::attr_color0 || a == gx::attr_color1) {
      static constexpr gx::component colors[3] = {gx::component::rgba8, gx::component::rgbx8, gx::component::rgb8};
      type = colors[pick(3)];
      for (unsigned char& b : d.array)
        b = static_cast<unsigned char>(rng());
    } else {
      // Kind 0 is f32 and 1 is s16. Kind 2 means u16 for coordinates but the nine-float form for a
      // normal, and a position does not draw it.
      const int kind = pick(a == gx::attr_position ? 2 : 3);
      d.nine = a == gx::attr_normal && kind == 2;
      type = d.nine || kind == 0 ? gx::component::f32 : kind == 1 ? gx::component::s16 : gx::component::u16;
      components = d.nine ? 9 : a >= gx::attr_tex0 ? 2 : 3;
      // Floats are drawn with value() because arbitrary bytes could form a NaN; for the integer
      // types any bytes are valid. The whole array is filled, unused tails included.
      for (int i = 0; i < vertices * stride; i += 4) {
        const float f = value();
        if (type == gx::component::f32)
          std::memcpy(&d.array[static_cast<std::size_t>(i)], &f, 4);
        else
          for (int k = 0; k < 4; ++k)
            d.array[static_cast<std::size_t>(i + k)] = static_cast<unsigned char>(rng());
      }
    }
    gx::set_vertex_attribute_format(0, a, components, type, pick(16));
    gx::set_vertex_description(a, input);
    gx::set_array(a, d.array.data(), stride);
    // Moving a vector hands over its buffer, so the pointer just given to set_array stays good,
    // also when the list grows. Copying here would leave gx with a dangling pointer.
    attributes.push_back(std::move(d));
  }

  void set_lighting()
  {
    gx::set_channel_count(pick(3));
    // Every slot is loaded because the masks below are any eight bits and may name any light.
    for (int slot = 0; slot < gx::light_count; ++slot) {
      gx::light_object l;
      l.c = random_color();
      for (int i = 0; i < 3; ++i) {
        l.position[i] = value();
        l.direction[i] = value();
        l.angle_atten[i] = value();
        l.distance_atten[i] = value();
      }
      gx::load_light(l, slot);
    }
    // Each of the four halves is lit with a chance of one in three and has its own sources, mask
    // and functions.
    for (gx::channel ch : {gx::channel::color0, gx::channel::alpha0, gx::channel::color1, gx::channel::alpha1})
      gx::set_channel_control(ch, pick(3) == 0, static_cast<gx::channel_source>(pick(2)),
                              static_cast<gx::channel_source>(pick(2)), static_cast<unsigned>(rng() & 0xFF),
                              static_cast<gx::diffuse_fn>(pick(2)), static_cast<gx::attenuation_fn>(pick(2)));
    for (int ch = 0; ch < 2; ++ch) {
      gx::set_channel_ambient_color(ch, random_color());
      gx::set_channel_material_color(ch, random_color());
    }
  }

  void set_coordinates()
  {
    // All slots are filled, as the coordinates below may pick any of them. The 2x4 form takes the
    // first two rows of the same random matrix.
    for (int slot = 0; slot < gx::texture_matrix_count; ++slot) {
      float m[3][4];
      random_matrix(m);
      if (pick(2) == 0)
        gx::load_texture_matrix_3x4(m, slot);
      else
        gx::load_texture_matrix(reinterpret_cast<const float(*)[4]>(m), slot);
    }
    for (int slot = 0; slot < gx::post_matrix_count; ++slot) {
      float m[3][4];
      random_matrix(m);
      gx::load_post_matrix(m, slot);
    }
    const int coords = pick(gx::max_tex_coords + 1);
    gx::set_tex_coord_gen_count(coords);
    for (int k = 0; k < coords; ++k) {
      // Half the coordinates take the plain form that vertices plan for.
      const bool plain = pick(2) == 0;
      const auto type = plain ? gx::tex_gen_type::mtx2x4 : static_cast<gx::tex_gen_type>(pick(2));
      const int matrix = pick(3) == 0 ? gx::identity_matrix : pick(gx::texture_matrix_count);
      const int post = plain || pick(2) == 0 ? gx::identity_matrix : pick(gx::post_matrix_count);
      gx::set_tex_coord_gen(k, type, static_cast<gx::tex_gen_source>(pick(14)), matrix, !plain && pick(2) == 0, post);
    }
  }

  std::mt19937& rng;
  std::vector<described> attributes;
};

// What the vertex side made of a vertex: its attributes as they arrived, its clip and eye
// positions, then its colours and coordinates.
std::vector<unsigned char> transformed_bytes()
{
  // The order matters: project_vertex fills the eye position that light_vertex then reads.
  const gx::detail::vertex_input in = gx::detail::arrived_vertex();
  // rest starts as zeros, so the places of channels and coordinates a scene does not produce
  // compare equal instead of holding leftovers.
  float clip[4], eye[3], rest[4 * 2 + 2 * gx::max_tex_coords] = {};
  gx::detail::project_vertex(in, clip, eye);
  gx::detail::light_vertex(in, eye, rest);
  // Raw bytes rather than floats: equal NaNs then match, and zero and minus zero do not.
  std::vector<unsigned char> bytes(sizeof in + sizeof clip + sizeof eye + sizeof rest);
  unsigned char* p = bytes.data();
  for (const auto& [data, size] : {std::pair<const void*, std::size_t>{&in, sizeof in}, {clip, sizeof clip},
                                   {eye, sizeof eye}, {rest, sizeof rest}}) {
    std::memcpy(p, data, size);
    p += size;
  }
  return bytes;
}

}

// Each vertex goes through both paths from the same state and values: way 0 with general_vertices
// set, way 1 with it cleared. The fixed seed lets a failing scene and vertex number be found
// again.
TEST_F(gx_vertex_test, vertices_planned_when_their_primitive_begins_come_out_as_the_general_steps_make_them)
{
  std::mt19937 rng(45);
  gx::set_cull_mode(gx::cull::all);
  for (int scene = 0; scene < 400; ++scene) {
    random_vertex_state state(rng);
    state.set();
    for (int v = 0; v < 8; ++v) {
      std::vector<unsigned char> made[2];
      for (int way = 0; way < 2; ++way) {
        // Set ahead of begin, which is where the vertices are planned; a change after it would
        // come too late for this primitive.
        gx::detail::general_vertices = way == 0;
        gx::begin(gx::primitive::triangles, 0, 3);
        // One vertex of the announced three is enough, since its result is read back at once and
        // no triangle needs to be completed.
        state.send(v);
        made[way] = transformed_bytes();
      }
      gx::detail::general_vertices = false;
      // ASSERT_EQ leaves the test on failure, so the global flag has to be back to false before
      // it.
      ASSERT_EQ(made[0], made[1]) << "scene " << scene << ", vertex " << v;
    }
  }
}

namespace {

// Keeps the values of a vertex, so that it can be sent more than once with identical bits.
struct lit_vertex
{
  float position[3];
  float normal[3];
  std::uint32_t rgba;
};

// Perspective from z = -1, which some corners cross, to -100; back faces culled, depth
// compared; channel 0 lit by one light over the vertex colours.
void set_lit_perspective_scene()
{
  // Runs anew for each way of drawing, so both start from the same state and their frames can be
  // compared.
  gx::init(nullptr, 0);
  gfx_fixture::perspective_1_to_100(1.2f, 1.6f);
  // Culling makes the winding count: a list triangle with its corners in the wrong order would
  // vanish and the frames would differ.
  gx::set_cull_mode(gx::cull::back);
  gx::set_depth_mode(true, gx::compare::lequal, true);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::f32, 0);
  gx::set_channel_count(1);
  gx::set_tex_coord_gen_count(0);
  gx::light_object light;
  light.c = {200, 180, 160, 255};
  light.position[0] = 2.0f;
  light.position[2] = 1.0f;
  gx::load_light(light, 0);
  gx::set_channel_control(gx::channel::color0a0, true, gx::channel_source::reg, gx::channel_source::vertex, 1,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::none);
  gx::set_channel_ambient_color(0, {40, 40, 40, 255});
  pass_channel(0);
}

void send_lit(const lit_vertex& v)
{
  gx::position(v.position[0], v.position[1], v.position[2]);
  gx::normal(v.normal[0], v.normal[1], v.normal[2]);
  gx::color_rgba(v.rgba);
}

// The triangles a primitive of count vertices is drawn as, corner by corner in the order
// they are drawn.
std::vector<int> triangles_of(gx::primitive p, int count)
{
  // Eight vertices give six triangles (18 corners) for a strip or fan, and four (12 corners) for
  // quads. Fewer than three vertices give none, and so does any other primitive.
  std::vector<int> corners;
  for (int i = 0; i + 2 < count; ++i) {
    // Every second strip triangle swaps its first two corners to keep the winding: i 0 gives (0,
    // 1, 2) and i 1 gives (2, 1, 3).
    if (p == gx::primitive::triangle_strip)
      corners.insert(corners.end(), {i % 2 ? i + 1 : i, i % 2 ? i : i + 1, i + 2});
    else if (p == gx::primitive::triangle_fan)
      corners.insert(corners.end(), {0, i + 1, i + 2});
  }
  // Each quad is cut along the diagonal from its first corner: q 4 gives (4, 5, 6) and (4, 6, 7).
  // Vertices left over after the last full quad are dropped.
  for (int q = 0; p == gx::primitive::quads && q + 3 < count; q += 4)
    corners.insert(corners.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
  return corners;
}

std::pair<std::vector<gx::color>, std::vector<std::uint32_t>> drawn_frame()
{
  // Returns copies, because the second way draws into the same frame arrays.
  return {{std::begin(gx::detail::frame_colors), std::end(gx::detail::frame_colors)},
          {std::begin(gx::detail::frame_depths), std::end(gx::detail::frame_depths)}};
}

}

// Way 0 sends the primitive itself, way 1 the list that triangles_of makes of it. Colours and
// depths must agree exactly, so the list has to keep the corners and the triangles in drawing
// order.
TEST_F(gx_vertex_test, strips_fans_and_quads_fill_what_their_triangles_fill_drawn_as_a_list)
{
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (const bool drawing : {true, false}) {
    for (const gx::primitive p : {gx::primitive::triangle_strip, gx::primitive::triangle_fan, gx::primitive::quads}) {
      for (int scene = 0; scene < 20; ++scene) {
        std::vector<lit_vertex> vertices(8);
        // Depths from -6 to -0.5 reach past the near plane at -1, so some triangles are clipped.
        // The normals are random and not of unit length.
        for (lit_vertex& v : vertices)
          v = {{uniform(-3, 3), uniform(-3, 3), uniform(-6, -0.5f)},
               {uniform(-1, 1), uniform(-1, 1), uniform(0, 1)},
               static_cast<std::uint32_t>(rng())};
        std::pair<std::vector<gx::color>, std::vector<std::uint32_t>> frames[2];
        for (int way = 0; way < 2; ++way) {
          gx::set_pixel_drawing(drawing);
          set_lit_perspective_scene();
          if (!drawing)
            gx::keep_pixels(200, 120, 240, 200);
          if (way == 0) {
            gx::begin(p, 0, 8);
            for (const lit_vertex& v : vertices)
              send_lit(v);
          } else {
            const std::vector<int> corners = triangles_of(p, 8);
            gx::begin(gx::primitive::triangles, 0, static_cast<int>(corners.size()));
            // A corner shared by several triangles is sent again for each of them, with the same
            // values.
            for (int c : corners)
              send_lit(vertices[static_cast<std::size_t>(c)]);
          }
          frames[way] = drawn_frame();
        }
        // Restored before the assertion, which returns on failure and would otherwise leave
        // drawing off for later tests.
        gx::set_pixel_drawing(true);
        // ASSERT_TRUE on the comparison keeps a failure from printing two whole frames; the
        // message names the scene instead.
        ASSERT_TRUE(frames[0] == frames[1]) << "drawing " << drawing << ", primitive " << static_cast<int>(p)
                                            << ", scene " << scene;
      }
    }
  }
}
