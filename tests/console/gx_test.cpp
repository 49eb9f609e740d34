/*
 * Draws small scenes through console::gx, reads the frame buffer or a copied buffer back, and
 * checks pixels, depths and bytes against values worked out by hand or against the same scene
 * drawn another way. The gx state is global, so the fixture starts each test with gx::init and
 * then flat_state, and a test that needs a second fresh frame repeats that pair. The drawing
 * helpers send each vertex's values in a fixed order: position, normal if there is one, colour,
 * then texture coordinate. The longer tests run one scene twice, with pixel drawing on and off or
 * with clears waiting and done at once, and compare the two frames word by word. Whether pixels
 * are drawn outlives gx::init, so a test that turns it off turns it on again at its end.
 */
#include "console/byte_order.h"
#include "console/gx.h"
#include "console/vi.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace gx = console::gx;

namespace {

// What a pixel nobody has drawn reads as after gx::init. Alpha is 0 as well, so it differs from an
// opaque black of alpha 255.
constexpr gx::color black{0, 0, 0, 0};

// Packs red into the top byte, so {1, 2, 3, 4} becomes 0x01020304, the order color_rgba takes. The
// channels are widened before the shift because a red of 128 or more moved up by 24 would not fit
// a signed int.
std::uint32_t rgba(gx::color c)
{
  return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}

// Screen pixels straight through: x right, y down, depth 0 (near) to 1 (far).
void pixel_projection()
{
  // The matrix takes x = 0, 320, 640 to -1, 0, 1 and y = 0, 224, 448 to 1, 0, -1, so y grows
  // downwards on the screen.
  float m[4][4] = {};
  m[0][0] = 2.0f / 640.0f;
  m[0][3] = -1.0f;
  m[1][1] = -2.0f / 448.0f;
  m[1][3] = 1.0f;
  // Depth goes through two negations: flip_z below turns z = 0.25 into -0.25, and this row makes
  // that 0.25 - 1 = -0.75. The range 0 to 1 therefore lands on -1 (near) to 0 (far).
  m[2][2] = -1.0f;
  m[2][3] = -1.0f;
  m[3][3] = 1.0f;
  gx::set_projection(m, gx::projection::orthographic);
  static constexpr float flip_z[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
  gx::load_position_matrix(flip_z, 0);
}

// Flat colour from the vertices, no texture, no blending, depth test on with writes.
void flat_state()
{
  pixel_projection();
  gfx_fixture::vertex_colour_state(1);
  // Plain shapes send no texture coordinate. The format is set here all the same, so that
  // textured_rect has only to switch the attribute on.
  gx::set_vertex_attribute_format(1, gx::attr_tex0, 2, gx::component::f32, 0);
}

struct point
{
  float x, y, z;
};

// Gives all three corners the same colour, so the inside is flat and can be compared exactly. The
// corners are sent in the order given, which decides the winding when culling is on.
void triangle(point a, point b, point c, gx::color col)
{
  gx::begin(gx::primitive::triangles, 1, 3);
  for (const point& p : {a, b, c}) {
    gx::position(p.x, p.y, p.z);
    gx::color_rgba(rgba(col));
  }
}

// Whole-number edges cover (r - l) x (b - t) pixels, with column r and row b left out. The corners
// run clockwise on the screen, which is the front face, and z is the depth before the viewport's
// range is applied.
void rect(float l, float t, float r, float b, gx::color col, float z = 0.5f)
{
  gx::begin(gx::primitive::quads, 1, 4);
  for (const point& p : {point{l, t, z}, point{r, t, z}, point{r, b, z}, point{l, b, z}}) {
    gx::position(p.x, p.y, p.z);
    gx::color_rgba(rgba(col));
  }
}

// A quad with texture coordinates, drawn through texture map 0 with the given preset.
void textured_rect(float l, float t, float r, float b, float s0, float t0, float s1, float t1,
                   gx::tev_preset preset = gx::tev_preset::replace)
{
  // These settings stay in force after the call. From then on the vertex format expects a texture
  // coordinate, which rect and triangle do not send, so go back through gx::init and flat_state
  // before drawing plain shapes again.
  gx::set_tex_coord_gen_count(1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  gx::set_tev_order(0, 0, 0, gx::tev_channel::color0a0);
  gx::set_tev_op(0, preset);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::direct);
  const float corners[4][4] = {{l, t, s0, t0}, {r, t, s1, t0}, {r, b, s1, t1}, {l, b, s0, t1}};
  gx::begin(gx::primitive::quads, 1, 4);
  for (const auto& c : corners) {
    gx::position(c[0], c[1], 0.5f);
    // The vertex format still holds a colour, so one must be sent between the position and the
    // coordinate even when the texture replaces it.
    gx::color_rgba(0xFFFFFFFF);
    gx::tex_coord(c[2], c[3]);
  }
}

// Compares all four channels exactly, so a pixel with the right colour and another alpha is not
// counted. x1 and y1 are one past the last column and row.
int count_pixels(gx::color c, int x0 = 0, int y0 = 0, int x1 = gx::efb_width, int y1 = gx::efb_height)
{
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      n += gx::peek_color(x, y) == c;
  return n;
}

// Runs its set-up in the constructor, so a test body can draw at once with flat colours in pixel
// coordinates.
class gx_test : public ::testing::Test
{
protected:
  gx_test()
  {
    gx::init(nullptr, 0);
    flat_state();
  }
};

}

TEST_F(gx_test, shared_edges_cover_every_pixel_once)
{
  // Additive blending shows a pixel drawn twice as 2, one left out as 0.
  gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::one, gx::blend_factor::one);
  // With the depth test off no pixel can be turned away, so a second fill of a shared edge always
  // shows up in the sum.
  gx::set_depth_mode(false, gx::compare::always, false);
  const gx::color one{1, 1, 1, 1};
  // The three triangles below share the edge from b to c and the edge from c to d. The fractional
  // corners make the edges slanted and let them pass pixel centres at varying distances.
  const point a{10.3f, 10.7f, 0.5f}, b{90.5f, 20.2f, 0.5f}, c{40.25f, 70.75f, 0.5f}, d{100.0f, 80.0f, 0.5f};
  triangle(a, b, c, one);
  triangle(b, d, c, one);
  triangle(c, d, {30.0f, 95.0f, 0.5f}, one);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 110; ++x)
      ASSERT_LE(gx::peek_color(x, y).r, 1) << x << ", " << y;
  // Pixel centres on a top or left edge are inside; on a bottom or right edge outside.
  gx::init(nullptr, 0);
  flat_state();
  // Columns 2 to 5 and rows 2 to 4 are filled, 4 x 3 = 12 pixels. The two black checks below look
  // at the first column and the first row past that.
  rect(2, 2, 6, 5, {255, 0, 0, 255});
  EXPECT_EQ(count_pixels({255, 0, 0, 255}), 12);
  EXPECT_EQ(gx::peek_color(2, 2), (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(gx::peek_color(6, 2), black);
  EXPECT_EQ(gx::peek_color(2, 5), black);
}

TEST_F(gx_test, with_pixel_drawing_off_primitives_fill_nothing_until_it_is_on_again)
{
  const gx::color red{255, 0, 0, 255};
  // Drawing is switched off before gx::init, so the test also demands that a reset leave it off.
  // If init turned it on again, the shapes below would fill and the count would not be 0.
  gx::set_pixel_drawing(false);
  gx::init(nullptr, 0);
  flat_state();
  rect(0, 0, 10, 10, red);
  triangle({20, 0, 0.5f}, {30, 0, 0.5f}, {20, 10, 0.5f}, red);
  EXPECT_EQ(count_pixels(red), 0);
  gx::set_pixel_drawing(true);
  rect(0, 0, 10, 10, red);
  EXPECT_EQ(count_pixels(red), 100);
}

namespace {

// Shaded, overlapping, blended triangles whose colours change across every span.
void shaded_scene()
{
  gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::src_alpha, gx::blend_factor::inv_src_alpha);
  // The first triangle starts left of and above the screen, so its spans are cut at the edge.
  // Depth differs from corner to corner, which makes the depth buffer as telling as the colours.
  const point corners[][3] = {{{-30.3f, -12.1f, 0.3f}, {410.7f, 33.9f, 0.6f}, {57.2f, 300.4f, 0.45f}},
                              {{3.1f, 250.6f, 0.2f}, {380.25f, 2.75f, 0.7f}, {300.5f, 290.5f, 0.4f}}};
  // Alpha changes along with the colour, so the blend weight differs from pixel to pixel too. A
  // span started at the wrong x would give other values, not merely other coverage.
  const gx::color colours[][3] = {{{255, 3, 17, 200}, {9, 250, 33, 90}, {40, 60, 251, 255}},
                                  {{1, 2, 3, 255}, {254, 128, 7, 33}, {77, 199, 201, 140}}};
  for (int t = 0; t < 2; ++t) {
    gx::begin(gx::primitive::triangles, 1, 3);
    for (int v = 0; v < 3; ++v) {
      gx::position(corners[t][v].x, corners[t][v].y, corners[t][v].z);
      gx::color_rgba(rgba(colours[t][v]));
    }
  }
}

}

TEST_F(gx_test, with_pixel_drawing_off_the_kept_pixels_come_out_as_in_a_frame_drawn_whole)
{
  // The reference frame is taken with drawing on. It must be read out before the gx::init below
  // wipes the frame buffer and the blend state.
  shaded_scene();
  std::vector<gx::color> whole;
  std::vector<std::uint32_t> whole_depth;
  for (int y = 0; y < gx::efb_height; ++y)
    for (int x = 0; x < gx::efb_width; ++x) {
      whole.push_back(gx::peek_color(x, y));
      whole_depth.push_back(gx::peek_depth(x, y));
    }
  gx::init(nullptr, 0);
  flat_state();
  gx::set_pixel_drawing(false);
  // Covers 131..150 by 77..85.
  gx::keep_pixels(131, 77, 20, 9);
  // Two boxes join into the one rectangle around both, not into their exact union: pixel (155, 78)
  // lies in neither box and is still expected to be filled.
  gx::keep_pixels(140, 80, 23, 25);  // joined with the first: 131..162 by 77..104
  shaded_scene();
  for (int y = 0; y < gx::efb_height; ++y)
    for (int x = 0; x < gx::efb_width; ++x) {
      const bool kept = x >= 131 && x < 163 && y >= 77 && y < 105;
      const std::size_t i = static_cast<std::size_t>(y) * gx::efb_width + x;
      // Outside the rectangle the pixels must look as gx::init left them, in depth as well as in
      // colour. Inside, both values must equal the reference to the bit.
      ASSERT_EQ(gx::peek_color(x, y), kept ? whole[i] : black) << x << ", " << y;
      ASSERT_EQ(gx::peek_depth(x, y), kept ? whole_depth[i] : gx::max_depth) << x << ", " << y;
    }

  // Copies read back only what was kept; the display copy writes nothing and forgets it.
  std::vector<unsigned char> kept_copy(gx::level_size(32, 28, gx::copy_a8), 0xEE);
  // The buffers start out as 0xEE, so a copy that writes nothing can be told from one that writes
  // zeros.
  std::vector<unsigned char> wider_copy(gx::level_size(40, 28, gx::copy_a8), 0xEE);
  gx::set_texture_copy_source(131, 77, 32, 28);
  gx::set_texture_copy_destination(32, 28, gx::copy_a8);
  // The source, 32 x 28 from (131, 77), is exactly the kept rectangle, so this copy must write.
  gx::copy_texture(kept_copy.data(), false);
  EXPECT_NE(kept_copy, std::vector<unsigned char>(kept_copy.size(), 0xEE));
  // Columns 127 to 166 reach past the kept 131..162 on both sides. Such a copy must leave its
  // target wholly alone, even for the part that was kept.
  gx::set_texture_copy_source(127, 77, 40, 28);
  gx::set_texture_copy_destination(40, 28, gx::copy_a8);
  gx::copy_texture(wider_copy.data(), false);
  EXPECT_EQ(wider_copy, std::vector<unsigned char>(wider_copy.size(), 0xEE));
  std::vector<unsigned char> shown(static_cast<std::size_t>(console::vi::xfb_stride(640)) * 448, 0xEE);
  // The display copy takes in the whole screen, far more than the kept pixels, so it leaves the
  // target as it was. It still clears the frame buffer, and it ends the keeping.
  gx::copy_display(shown.data(), true);
  EXPECT_EQ(shown, std::vector<unsigned char>(shown.size(), 0xEE));
  // With drawing still off and no kept pixels left, the same scene must fill nothing, so the whole
  // frame stays as the clear left it.
  shaded_scene();
  EXPECT_EQ(count_pixels(black), gx::efb_width * gx::efb_height);
  // gx::init would not undo this switch, so later tests in the same process depend on it.
  gx::set_pixel_drawing(true);
}

// Released kept pixels keep what was filled before and take no later primitive, until pixels
// are kept again.
TEST_F(gx_test, released_kept_pixels_take_nothing_more_until_pixels_are_kept_again)
{
  const gx::color red{255, 0, 0, 255}, green{0, 255, 0, 255};
  gx::set_pixel_drawing(false);
  gx::keep_pixels(100, 60, 32, 32);
  // The rectangle reaches past the kept 32 x 32 pixels on all four sides, so the count of 1024
  // shows that filling stops at their edges.
  rect(90, 50, 140, 100, red);
  ASSERT_EQ(count_pixels(red), 32 * 32);
  gx::release_kept_pixels();
  // The same extent as the rectangles drawn here, given as its low and high corner. The answer
  // must follow the kept pixels: no while they are released, yes once they are kept again.
  const float lo[3] = {90, 50, 0.5f}, hi[3] = {140, 100, 0.5f};
  EXPECT_FALSE(gx::box_may_fill(lo, hi));
  // Green lies nearer than the red at 0.5, so the depth test would let it through. What keeps the
  // red in place is the release alone.
  rect(90, 50, 140, 100, green, 0.25f);
  EXPECT_EQ(count_pixels(red), 32 * 32);
  // Keeping the same rectangle again must open it for filling, so the next draw, now at the red's
  // own depth, turns all 1024 pixels green.
  gx::keep_pixels(100, 60, 32, 32);
  EXPECT_TRUE(gx::box_may_fill(lo, hi));
  rect(90, 50, 140, 100, green);
  EXPECT_EQ(count_pixels(green), 32 * 32);
  gx::set_pixel_drawing(true);
}

namespace {

// A lit floor and wall in perspective, as strips and a fan, reaching behind the camera:
// while drawing is off the triangles that miss the kept pixels are left out before they
// are lit, and the lighting of shared vertices waits for a triangle that needs it.
void lit_perspective_scene()
{
  gfx_fixture::camera_down_minus_z();
  // An identity matrix, so the normals reach the lighting just as the vertices give them.
  static constexpr float normals[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  gx::load_normal_matrix(normals, 0);
  gx::light_object light;
  light.c = {255, 230, 200, 255};
  light.position[0] = 0.7f;
  light.position[1] = 0.5f;
  light.position[2] = -3.0f;
  light.distance_atten[1] = 0.3f;
  gx::load_light(light, 0);
  // The ambient colour comes from the register set just below and the material colour from each
  // vertex. The mask 1u has bit 0 set, which selects light 0, the one loaded above.
  gx::set_channel_control(gx::channel::color0a0, true, gx::channel_source::reg, gx::channel_source::vertex, 1u,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::spot);
  gx::set_channel_ambient_color(0, {30, 30, 40, 255});
  // From here each vertex carries a normal, sent between position and colour as the lambda below
  // does. The callers reset with gx::init and flat_state before they draw anything that has no
  // normals.
  gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(1, gx::attr_normal, 3, gx::component::f32, 0);
  const auto vertex = [](float x, float y, float z, float nx, float ny, std::uint32_t c) {
    gx::position(x, y, z);
    // The third part makes the three add up to 1, which is not unit length: (0.5, 0.1) gives 0.4
    // and (0.1, 0.9) gives 0.
    gx::normal(nx, ny, 1.0f - nx - ny);
    gx::color_rgba(c);
  };
  // Ten vertices, two for each turn of the loop, make eight triangles. The count must match what
  // is sent, so change it together with the loop.
  gx::begin(gx::primitive::triangle_strip, 1, 10);
  for (int i = 0; i < 5; ++i) {
    const float x = -3.0f + 1.5f * static_cast<float>(i);
    // The camera looks down -z, so z = 4 is behind it and z = -30 far ahead. Each triangle of the
    // strip has corners at both ends and is cut by the near plane.
    vertex(x, -1.0f, 4.0f, 0.0f, 1.0f, 0xFF8040FFu + static_cast<std::uint32_t>(i) * 0x10203000u);
    // The colour steps end in 00, so alpha stays FF while the other channels change. The
    // arithmetic is unsigned and may wrap: in the line above, step 1 gives 0x0FA070FF.
    vertex(x + 0.4f, -1.0f, -30.0f, 0.1f, 0.9f, 0x40FF80FFu - static_cast<std::uint32_t>(i) * 0x01020300u);
  }
  // Six vertices make four triangles around the first one. The last vertex, at z = 1, lies behind
  // the camera, so the closing triangle is clipped as well.
  gx::begin(gx::primitive::triangle_fan, 1, 6);
  vertex(0.2f, 0.3f, -6.0f, 0.0f, 0.0f, 0xFFFFFFFFu);
  vertex(-2.5f, -0.8f, -5.0f, 0.3f, 0.0f, 0x2080FFFFu);
  vertex(-1.0f, 1.6f, -7.0f, 0.0f, 0.2f, 0xFF2020FFu);
  vertex(1.8f, 1.2f, -6.5f, 0.5f, 0.1f, 0x20FF20FFu);
  vertex(2.6f, -1.0f, -4.0f, 0.2f, 0.4f, 0xFFFF20FFu);
  vertex(0.0f, -2.0f, 1.0f, 0.1f, 0.1f, 0x8020FFFFu);
}

}

TEST_F(gx_test, with_pixel_drawing_off_lit_perspective_triangles_fill_the_kept_pixels_as_drawn_whole)
{
  lit_perspective_scene();
  // One word holds a whole pixel, colour in the upper 32 bits and depth in the lower 32, so a
  // single comparison covers both.
  const std::vector<std::uint64_t> whole = [] {
    std::vector<std::uint64_t> out;
    for (int y = 0; y < gx::efb_height; ++y)
      for (int x = 0; x < gx::efb_width; ++x)
        out.push_back(std::uint64_t{rgba(gx::peek_color(x, y))} << 32 | gx::peek_depth(x, y));
    return out;
  }();
  // Guards against a comparison of empty frames: more than 20000 of the 286720 pixels must have a
  // colour or alpha other than 0 before the boxes mean anything.
  ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](std::uint64_t v) { return v >> 32 != 0; }), 20000);
  // Boxes in the middle, on the screen's edges and corners, and thin ones along triangle edges.
  const int boxes[][4] = {{300, 200, 32, 32}, {0, 0, 32, 32}, {608, 416, 32, 32}, {0, 300, 1, 148},
                          {639, 0, 1, 448}, {200, 0, 240, 1}, {150, 330, 32, 3}, {420, 100, 5, 40}};
  for (const auto& b : boxes) {
    // Each box starts from a fresh frame. Drawing is back on by then, switched on at the end of
    // the turn before.
    gx::init(nullptr, 0);
    flat_state();
    gx::set_pixel_drawing(false);
    gx::keep_pixels(b[0], b[1], b[2], b[3]);
    lit_perspective_scene();
    // Checks the pixels of the box alone. What lies outside it is the business of the other tests
    // on kept pixels.
    for (int y = b[1]; y < b[1] + b[3]; ++y)
      for (int x = b[0]; x < b[0] + b[2]; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * gx::efb_width + x;
        ASSERT_EQ(std::uint64_t{rgba(gx::peek_color(x, y))} << 32 | gx::peek_depth(x, y), whole[i])
            << "box at " << b[0] << ", " << b[1] << ": " << x << ", " << y;
      }
    gx::set_pixel_drawing(true);
  }
}

namespace {

// Clears of the whole frame and of parts, with some of the update masks off, around a
// scene drawn in the middle; kept_first says whether the kept pixels are named before it.
void clears_around_a_scene(bool drawing, bool kept_first)
{
  // Can be called several times in one test because it starts from a reset and leaves drawing on.
  // Every call makes the same clears, so the frames differ only if drawing or the time of keeping
  // matters.
  gx::init(nullptr, 0);
  flat_state();
  gx::set_pixel_drawing(drawing);
  const int whole[4] = {0, 0, gx::efb_width, gx::efb_height};
  gx::set_copy_clear({10, 20, 30, 40}, 0x123456);
  gx::set_display_copy_source(whole[0], whole[1], whole[2], whole[3]);
  // A destination of size 0 makes the display copy a clear and nothing else, which is why a null
  // target can be passed.
  gx::set_display_copy_destination(0, 0);
  gx::copy_display(nullptr, true);
  if (kept_first)
    gx::keep_pixels(100, 60, 220, 150);
  gx::set_copy_clear({200, 0, 0, 77}, 0x00AAAA);
  // The next clear must leave red, green and blue from the first one. A pixel outside the later
  // steps ends up with colour 10, 20, 30 from the first clear, and alpha 77 and depth 0x00AAAA
  // from the second.
  gx::set_color_update(false);
  gx::copy_display(nullptr, true);  // alpha and depth alone
  gx::set_color_update(true);
  // Clears obey the depth write flag, so the clear depth of 0 set below must not reach the buffer.
  // The flag is set back before the triangle is drawn.
  gx::set_depth_mode(true, gx::compare::lequal, false);
  gx::set_copy_clear({0, 99, 0, 1}, 0);
  gx::set_texture_copy_source(250, 100, 300, 200);
  gx::set_texture_copy_destination(0, 0, gx::tex_rgba8);
  gx::copy_texture(nullptr, true);  // colour alone, over a part
  gx::set_depth_mode(true, gx::compare::lequal, true);
  if (!kept_first)
    gx::keep_pixels(100, 60, 220, 150);
  gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::src_alpha, gx::blend_factor::inv_src_alpha);
  triangle({110, 70, 0.3f}, {310, 90, 0.3f}, {150, 200, 0.3f}, {250, 250, 0, 128});
  gx::set_pixel_drawing(true);
}

// Goes row by row from pixel (0, 0), so pixel (x, y) is word y * efb_width + x, with colour in the
// upper half and depth in the lower.
std::vector<std::uint64_t> frame_buffer()
{
  std::vector<std::uint64_t> out;
  for (int y = 0; y < gx::efb_height; ++y)
    for (int x = 0; x < gx::efb_width; ++x)
      out.push_back(std::uint64_t{rgba(gx::peek_color(x, y))} << 32 | gx::peek_depth(x, y));
  return out;
}

}

TEST_F(gx_test, clears_made_while_drawing_is_off_leave_the_frame_buffer_as_they_would_with_it_on)
{
  // The frame made with drawing on is the reference for both orders below.
  clears_around_a_scene(true, true);
  const std::vector<std::uint64_t> drawn = frame_buffer();
  for (bool kept_first : {true, false}) {
    clears_around_a_scene(false, kept_first);
    // Whole frames are compared, not just the kept rectangle, so with drawing off the clears must
    // still reach the pixels outside it.
    EXPECT_EQ(frame_buffer(), drawn) << (kept_first ? "kept before the clears" : "kept after the clears");
  }
}

namespace {

// A step of a frame: a clear, a draw inside a scissor, a texture copy or a display copy that
// reads pixels back (and clears after, with masks), or pixels kept and drawing turned off, or
// drawing on again.
struct frame_step
{
  enum kind_t { clear, draw, copy, show, drawing_off, drawing_on } kind;
  // Left, top, width and height. It is the area to clear, copy or keep, the scissor for a draw,
  // and without meaning when drawing is turned on.
  int rect[4];
  // A copy or show step with masks 0 makes no clear at all. Draw steps take no notice of the
  // masks.
  unsigned masks = 7;  // colour 1, alpha 2, depth 4
  // The triangle's colour for a draw step, and the colour to clear to for the steps that clear.
  gx::color c{};
  std::uint32_t depth = 0;
};

void set_clear_masks(const frame_step& s)
{
  // The three bits go to three separate switches, the depth bit to the write flag of the depth
  // mode. Masks of 5, for instance, clear colour and depth and keep alpha. run_step turns all
  // three on again at its end.
  gx::set_color_update(s.masks & 1);
  gx::set_alpha_update(s.masks & 2);
  gx::set_depth_mode(true, gx::compare::lequal, s.masks & 4);
  gx::set_copy_clear(s.c, s.depth);
}

// What the step reads back, a colour a word.
std::vector<std::uint64_t> run_step(const frame_step& s)
{
  // Runs one step and returns an empty list for the kinds that read nothing, so the results of two
  // runs line up step by step.
  const int* r = s.rect;
  std::vector<std::uint64_t> read;
  switch (s.kind) {
  case frame_step::clear:
    set_clear_masks(s);
    // With no destination size the copy writes no pixels, so this step is a pure clear of the
    // rectangle.
    gx::set_display_copy_source(r[0], r[1], r[2], r[3]);
    gx::set_display_copy_destination(0, 0);
    gx::copy_display(nullptr, true);
    break;
  case frame_step::draw:
    gx::set_scissor(r[0], r[1], r[2], r[3]);
    // Each draw step uses this same large triangle at depth 0.4, so the scissor decides where it
    // can land. Where an earlier clear left a nearer depth it is hidden, which makes a misplaced
    // depth clear visible in the colours.
    triangle({-50, -40, 0.4f}, {700, 10, 0.4f}, {100, 500, 0.4f}, s.c);
    // The scissor goes back to the full frame so that it cannot cut a later step.
    gx::set_scissor(0, 0, gx::efb_width, gx::efb_height);
    break;
  case frame_step::copy: {
    std::vector<unsigned char> texels(gx::level_size(r[2], r[3], gx::tex_rgba8));
    gx::set_texture_copy_source(r[0], r[1], r[2], r[3]);
    gx::set_texture_copy_destination(r[2], r[3], gx::tex_rgba8);
    set_clear_masks(s);
    // The pixels are read before the clear that comes with the copy, so what is returned shows the
    // earlier steps and not this step's own clear.
    gx::copy_texture(texels.data(), s.masks != 0);
    std::vector<gx::color> colours(static_cast<std::size_t>(r[2]) * r[3]);
    // Decoding undoes the tiled layout, so the words come back row by row. RGBA8 keeps all 8 bits
    // of each channel, so nothing is lost on the way.
    gx::decode_level(texels.data(), r[2], r[3], gx::tex_rgba8, nullptr, 0, 0, colours.data());
    for (const gx::color c : colours)
      read.push_back(rgba(c));
    break;
  }
  case frame_step::show: {
    std::vector<unsigned char> xfb(static_cast<std::size_t>(console::vi::xfb_stride(r[2])) * r[3]);
    gx::set_display_copy_source(r[0], r[1], r[2], r[3]);
    gx::set_display_copy_destination(r[2], r[3]);
    set_clear_masks(s);
    gx::copy_display(xfb.data(), s.masks != 0);
    // Here rgba serves merely to pack four bytes of the display format, which hold two
    // neighbouring pixels, into one word to compare.
    for (std::size_t i = 0; i < xfb.size(); i += 4)
      read.push_back(rgba({xfb[i], xfb[i + 1], xfb[i + 2], xfb[i + 3]}));
    break;
  }
  case frame_step::drawing_off:
    // The pixels are named before drawing is switched off. A list may repeat this step while
    // drawing is off already, which just names more pixels.
    gx::keep_pixels(r[0], r[1], r[2], r[3]);
    gx::set_pixel_drawing(false);
    break;
  case frame_step::drawing_on:
    gx::set_pixel_drawing(true);
    break;
  }
  // Undoes set_clear_masks, so that a draw after a masked clear writes colour, alpha and depth
  // again.
  gx::set_color_update(true);
  gx::set_alpha_update(true);
  gx::set_depth_mode(true, gx::compare::lequal, true);
  return read;
}

// What every step read, then the whole frame buffer. Eager, a peek after each step does every
// clear still waiting.
std::vector<std::vector<std::uint64_t>> run_frame(const std::vector<frame_step>& steps, bool eager)
{
  gx::init(nullptr, 0);
  flat_state();
  std::vector<std::vector<std::uint64_t>> reads;
  // One entry per step, empty ones included, so entry i belongs to step i.
  for (const frame_step& s : steps) {
    reads.push_back(run_step(s));
    // The colour is thrown away; the peek is made for its effect on the clears. Without it both
    // runs would do the same thing and the comparison would prove nothing.
    if (eager)
      gx::peek_color(0, 0);
  }
  reads.push_back(frame_buffer());
  // A list may end with drawing off, and gx::init in the next run would not turn it on.
  gx::set_pixel_drawing(true);
  return reads;
}

}

// Clears wait for their pixels to be drawn or read, and one that a later one covers is never
// done: the frame and every read come out as when each clear is done at once.
TEST_F(gx_test, clears_that_wait_leave_every_read_and_the_frame_as_clears_done_at_once)
{
  using step = frame_step;
  const gx::color grey{90, 90, 90, 90}, red{200, 10, 10, 255}, green{5, 180, 5, 60}, blue{0, 0, 250, 9};
  // Each entry aims at one way in which waiting clears could go wrong. In the second, the wide
  // clear has masks 3 and spares depth, so the 100 x 80 area keeps depth 0 and hides the triangle
  // at 0.4, while elsewhere the depth is still that of the reset. Dropping the first clear as
  // fully covered would let the triangle through.
  const std::vector<std::pair<const char*, std::vector<step>>> frames = {
      {"covered by the same area, then a copy",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x111111}, {step::clear, {0, 0, 640, 448}, 7, green, 0x222222},
        {step::copy, {10, 10, 6, 5}, 0}}},
      {"covered by a wider area in some parts",
       {{step::clear, {20, 30, 100, 80}, 7, red, 0}, {step::clear, {0, 0, 640, 448}, 3, green, 0x333333},
        {step::draw, {0, 0, 640, 448}, 0, blue}}},
      {"a smaller clear on a waiting one, a draw over both",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x00FFFFFF}, {step::clear, {50, 40, 30, 20}, 5, green, 0},
        {step::draw, {0, 0, 640, 448}, 0, blue}, {step::clear, {0, 0, 640, 448}, 2, grey, 0}}},
      {"draws in scissors beside each other and apart",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x00FFFFFF}, {step::draw, {100, 100, 40, 30}, 0, blue},
        {step::draw, {140, 100, 40, 30}, 0, green}, {step::draw, {300, 200, 20, 20}, 0, grey},
        {step::clear, {90, 90, 200, 200}, 6, grey, 0x444444}, {step::draw, {0, 0, 640, 448}, 0, blue}}},
      {"a read, then a clear of the read area, then a covering clear",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x00FFFFFF}, {step::copy, {256, 160, 128, 128}, 7, green, 0x10},
        {step::clear, {0, 0, 640, 448}, 3, blue, 0}, {step::copy, {250, 150, 140, 20}, 0},
        {step::show, {0, 0, 640, 448}, 7, grey, 0x00FFFFFF}, {step::show, {0, 0, 640, 448}, 0}}},
      {"more clears than wait at once",
       {{step::clear, {0, 0, 64, 64}, 1, red, 0},       {step::clear, {8, 0, 64, 64}, 2, green, 0},
        {step::clear, {16, 0, 64, 64}, 4, blue, 0x5},   {step::clear, {24, 0, 64, 64}, 1, grey, 0},
        {step::clear, {32, 0, 64, 64}, 2, red, 0},      {step::clear, {40, 0, 64, 64}, 4, green, 0x6},
        {step::clear, {48, 0, 64, 64}, 1, blue, 0},     {step::clear, {56, 0, 64, 64}, 2, grey, 0},
        {step::clear, {64, 0, 64, 64}, 7, red, 0x7},    {step::clear, {0, 8, 20, 20}, 3, green, 0},
        {step::copy, {0, 0, 130, 70}, 0}}},
      {"drawing turned off and on between clears",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x00FFFFFF}, {step::drawing_off, {100, 100, 30, 30}},
        {step::draw, {0, 0, 640, 448}, 0, blue}, {step::clear, {0, 0, 640, 448}, 1, green, 0},
        {step::copy, {100, 100, 30, 30}, 0}, {step::drawing_on, {}},
        {step::draw, {90, 90, 30, 30}, 0, grey}, {step::show, {80, 80, 64, 64}, 0}}},
      {"kept pixels that move from frame to frame while nobody sees them",
       {{step::clear, {0, 0, 640, 448}, 7, red, 0x00FFFFFF}, {step::drawing_off, {100, 100, 32, 32}},
        {step::draw, {0, 0, 640, 448}, 0, blue}, {step::show, {0, 0, 640, 448}, 7, grey, 0x00FFFFFF},
        {step::drawing_off, {140, 120, 32, 32}}, {step::draw, {0, 0, 640, 448}, 0, green},
        {step::show, {0, 0, 640, 448}, 5, red, 0x00ABCDEF}, {step::drawing_off, {90, 130, 32, 32}},
        {step::drawing_off, {300, 40, 16, 16}}, {step::drawing_off, {20, 300, 8, 8}},
        {step::draw, {0, 0, 640, 448}, 0, blue}, {step::copy, {90, 100, 90, 70}, 0},
        {step::show, {0, 0, 640, 448}, 7, green, 0x000123}, {step::drawing_off, {500, 400, 32, 32}},
        {step::draw, {0, 0, 640, 448}, 0, grey}, {step::drawing_on, {}}, {step::show, {0, 0, 640, 448}, 0}}},
  };
  // The first argument leaves the clears waiting and the second forces each one at once. Every
  // read and the last frame must agree.
  for (const auto& [name, steps] : frames)
    EXPECT_EQ(run_frame(steps, false), run_frame(steps, true)) << name;
  // The reads see the clears before them.
  const std::vector<std::vector<std::uint64_t>> seen = run_frame(frames[0].second, false);
  // Entry 2 is the copy step, 6 x 5 = 30 words, all from the second clear. Fixed values are needed
  // here because two runs that both lost a clear would still agree with each other.
  EXPECT_EQ(seen[2], std::vector<std::uint64_t>(30, rgba(green)));
  // The last entry is the frame buffer, and its word 0 is pixel (0, 0), with the second clear's
  // colour above its depth.
  EXPECT_EQ(seen.back()[0], std::uint64_t{rgba(green)} << 32 | 0x222222);
}

TEST_F(gx_test, the_nearer_surface_wins_whatever_the_order)
{
  const gx::color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Red is drawn first and blue, farther away, second. In the overlap from 10 to 19 blue must lose
  // although it comes later; at (25, 25) it stands alone.
  rect(0, 0, 20, 20, red, 0.25f);
  rect(10, 10, 30, 30, blue, 0.75f);
  EXPECT_EQ(gx::peek_color(15, 15), red);
  EXPECT_EQ(gx::peek_color(25, 25), blue);
  // The depth range maps near to 0 and far to all ones.
  EXPECT_NEAR(static_cast<double>(gx::peek_depth(5, 5)), 0.25 * gx::max_depth, 2.0);
  // The viewport now squeezes depth into 0.5 to 1, so z = 0 becomes 0.5 + 0 x 0.5 = 0.5 of the
  // full range.
  gx::set_viewport(0, 0, 640, 448, 0.5f, 1.0f);
  rect(40, 0, 50, 10, red, 0.0f);
  EXPECT_NEAR(static_cast<double>(gx::peek_depth(45, 5)), 0.5 * gx::max_depth, 2.0);
}

TEST_F(gx_test, depth_compare_and_update_are_each_switched)
{
  const gx::color red{255, 0, 0, 255}, green{0, 255, 0, 255};
  // Tests depth but does not write it. Red at 0.25 leaves the buffer at its farthest value, so
  // green at 0.75 passes although it lies behind the red.
  gx::set_depth_mode(true, gx::compare::lequal, false);
  rect(0, 0, 10, 10, red, 0.25f);
  EXPECT_EQ(gx::peek_depth(5, 5), gx::max_depth);
  rect(0, 0, 10, 10, green, 0.75f);
  EXPECT_EQ(gx::peek_color(5, 5), green);
  // Now the comparison always passes and the depth is written, so 0.9 goes in whatever was there.
  gx::set_depth_mode(true, gx::compare::always, true);
  rect(0, 0, 10, 10, red, 0.9f);
  EXPECT_NEAR(static_cast<double>(gx::peek_depth(5, 5)), 0.9 * gx::max_depth, 2.0);
  // After texturing, a pixel the alpha compare drops leaves depth alone.
  gx::set_depth_mode(true, gx::compare::lequal, true);
  // The order matters: with the depth test ahead of texturing, a pixel's depth would be written
  // before the alpha compare had a say.
  gx::set_depth_before_texture(false);
  gx::set_alpha_compare(gx::compare::greater, 128, gx::alpha_op::op_and, gx::compare::always, 0);
  // At 0.1 the rectangle is nearer than the stored 0.9 and passes the depth test. Its alpha of 10
  // is not above 128, so it is dropped, and the depth must stay 0.9.
  rect(0, 0, 10, 10, {0, 0, 255, 10}, 0.1f);
  EXPECT_NEAR(static_cast<double>(gx::peek_depth(5, 5)), 0.9 * gx::max_depth, 2.0);
}

TEST_F(gx_test, alpha_compare_keeps_only_passing_pixels)
{
  // The comparison is strict: 128 is dropped and 129 kept. The second half always passes, so
  // joined by "and" it leaves the decision to the first.
  gx::set_alpha_compare(gx::compare::greater, 128, gx::alpha_op::op_and, gx::compare::always, 0);
  rect(0, 0, 10, 10, {255, 0, 0, 128});
  rect(10, 0, 20, 10, {255, 0, 0, 129});
  EXPECT_EQ(gx::peek_color(5, 5), black);
  EXPECT_EQ(gx::peek_color(15, 5), (gx::color{255, 0, 0, 129}));
  // Passes below 50 or above 200. Alpha 100 meets neither condition and 220 meets the second.
  gx::set_alpha_compare(gx::compare::less, 50, gx::alpha_op::op_or, gx::compare::greater, 200);
  rect(0, 20, 10, 30, {0, 255, 0, 100});
  rect(10, 20, 20, 30, {0, 255, 0, 220});
  EXPECT_EQ(gx::peek_color(5, 25), black);
  EXPECT_EQ(gx::peek_color(15, 25), (gx::color{0, 255, 0, 220}));
}

TEST_F(gx_test, blends_mix_with_what_is_there)
{
  // The source and destination factors and the pixel they must give, alpha included, since alpha
  // is blended by the same rule.
  struct blend_case
  {
    gx::blend_mode mode;
    gx::blend_factor src, dst;
    gx::color result;
  };
  // With alpha 128 the second case gives red 200 x 128/255 + 100 x 127/255 = 150. In the case with
  // other_color the source colour scales the background: 100 x 200/255 = 78. Subtracting takes the
  // source from the background and stops at 0: 100 - 200 gives 0, and alpha 255 - 128 gives 127.
  const gx::color background{100, 200, 40, 255}, source{200, 100, 60, 128};
  const blend_case cases[] = {
      {gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::one, source},
      {gx::blend_mode::blend, gx::blend_factor::src_alpha, gx::blend_factor::inv_src_alpha, {150, 150, 50, 191}},
      {gx::blend_mode::blend, gx::blend_factor::one, gx::blend_factor::one, {255, 255, 100, 255}},
      {gx::blend_mode::blend, gx::blend_factor::src_alpha, gx::blend_factor::one, {200, 250, 70, 255}},
      {gx::blend_mode::blend, gx::blend_factor::zero, gx::blend_factor::other_color, {78, 78, 9, 128}},
      {gx::blend_mode::subtract, gx::blend_factor::one, gx::blend_factor::one, {0, 100, 0, 127}},
  };
  for (const blend_case& c : cases) {
    // Lays the background down afresh, without blending, so no case sees the result of the one
    // before.
    gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
    gx::set_depth_mode(false, gx::compare::always, false);
    rect(0, 0, 4, 4, background);
    gx::set_blend_mode(c.mode, c.src, c.dst);
    rect(0, 0, 4, 4, source);
    EXPECT_EQ(gx::peek_color(1, 1), c.result) << static_cast<int>(c.mode) << " " << static_cast<int>(c.src) << " "
                                              << static_cast<int>(c.dst);
  }
  // The update masks keep colour or alpha.
  gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
  // The 127 expected below is the alpha left by the last entry of the table, so adding a case
  // after it changes this check.
  gx::set_alpha_update(false);
  rect(0, 0, 4, 4, {1, 2, 3, 4});
  EXPECT_EQ(gx::peek_color(1, 1), (gx::color{1, 2, 3, 127}));
  gx::set_alpha_update(true);
  gx::set_color_update(false);
  rect(0, 0, 4, 4, {9, 9, 9, 9});
  EXPECT_EQ(gx::peek_color(1, 1), (gx::color{1, 2, 3, 9}));
}

TEST_F(gx_test, near_plane_clipping_and_culling)
{
  // A perspective camera looking down -z; a floor triangle from behind the camera to far
  // ahead is cut at the near plane and still drawn in front.
  gfx_fixture::camera_down_minus_z();
  const gx::color red{255, 0, 0, 255};
  // Two corners are at z = 5 behind the camera and one is 50 ahead. The whole triangle lies at y =
  // -1, under the camera, so it must stay in the lower half of the screen, from row 224 down.
  triangle({-1, -1, 5}, {1, -1, 5}, {0, -1, -50}, red);
  const int drawn = count_pixels(red);
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(count_pixels(red, 0, 0, 640, 224), 0);  // nothing above the horizon
  // Wholly behind the camera: nothing.
  gx::init(nullptr, 0);
  flat_state();
  gfx_fixture::camera_down_minus_z();
  triangle({-1, -1, 5}, {1, -1, 5}, {0, 1, 2}, red);
  EXPECT_EQ(count_pixels(red), 0);
  // Front faces wind clockwise on the screen.
  gx::init(nullptr, 0);
  flat_state();
  gx::set_cull_mode(gx::cull::back);
  // From the top left to the right and then down is clockwise with y growing downwards, so this
  // one survives back culling.
  triangle({0, 0, 0.5f}, {10, 0, 0.5f}, {0, 10, 0.5f}, red);
  EXPECT_EQ(gx::peek_color(2, 2), red);
  // The same shape with two corners exchanged runs the other way round and must vanish. The pixel
  // tested, (22, 2), would be inside it.
  triangle({20, 0, 0.5f}, {20, 10, 0.5f}, {30, 0, 0.5f}, red);
  EXPECT_EQ(gx::peek_color(22, 2), black);
  // The clockwise triangle that was kept above is now the face that is dropped.
  gx::set_cull_mode(gx::cull::front);
  triangle({40, 0, 0.5f}, {50, 0, 0.5f}, {40, 10, 0.5f}, red);
  EXPECT_EQ(gx::peek_color(42, 2), black);
}

TEST_F(gx_test, strips_and_fans_share_their_vertices)
{
  const gx::color red{255, 0, 0, 255};
  // Culling is on so that winding counts. Taken as sent, the strip's vertices 1, 2, 3 run against
  // the clock; the second triangle must be turned round or half of the 100 pixels would be
  // missing.
  gx::set_cull_mode(gx::cull::back);
  // A strip of two triangles keeps its winding; a fan of three covers a square and more.
  gx::begin(gx::primitive::triangle_strip, 1, 4);
  for (const point& p : {point{0, 0, 0.5f}, point{10, 0, 0.5f}, point{0, 10, 0.5f}, point{10, 10, 0.5f}}) {
    gx::position(p.x, p.y, p.z);
    gx::color_rgba(rgba(red));
  }
  EXPECT_EQ(count_pixels(red, 0, 0, 20, 20), 100);
  // Each triangle starts from the first vertex: corners 0, 1, 2 and then 0, 2, 3 fill the 10 x 10
  // square.
  gx::begin(gx::primitive::triangle_fan, 1, 4);
  for (const point& p : {point{30, 0, 0.5f}, point{40, 0, 0.5f}, point{40, 10, 0.5f}, point{30, 10, 0.5f}}) {
    gx::position(p.x, p.y, p.z);
    gx::color_rgba(rgba(red));
  }
  EXPECT_EQ(count_pixels(red, 25, 0, 50, 20), 100);
}

TEST_F(gx_test, an_attribute_of_8_bit_indices_is_reported_and_not_drawn)
{
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::index8);
  // Standard error is captured before begin, so the report is caught whether it comes there or
  // with the vertices.
  testing::internal::CaptureStderr();
  gx::begin(gx::primitive::triangles, 1, 3);
  for (int i = 0; i < 3; ++i) {
    gx::index16(static_cast<std::uint16_t>(i));
    gx::color_rgba(0xFF0000FF);
  }
  // Ends the capture and looks for a part of the message, so the rest of its wording may change.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is not drawn"), std::string::npos);
  EXPECT_EQ(count_pixels({255, 0, 0, 255}), 0);
}

namespace {

// A texture format's texels written by hand, and the colours they stand for.
struct texel_case
{
  // Names the format in failure messages.
  const char* name;
  unsigned format;
  int width, height;
  std::vector<unsigned char> data;
  // Empty for formats that hold their colours themselves; palette_format then means nothing.
  std::vector<unsigned char> palette;
  unsigned palette_format;
  // (x, y) and the colour there.
  std::vector<std::pair<std::pair<int, int>, gx::color>> expected;
};

std::vector<texel_case> texel_cases()
{
  std::vector<texel_case> cases;
  {
    // One 8x8 tile, two texels a byte, left one high: texel (0,0) 0xF, (1,0) 0x0, (7,7) 0x8.
    std::vector<unsigned char> d(32, 0);
    // One 4-bit value fills all four channels, alpha too. It is widened by 17: 0xF gives 255 and 8
    // gives 136.
    d[0] = 0xF0;
    d[31] = 0x08;
    cases.push_back({"I4", gx::tex_i4, 8, 8, d, {}, 0,
                     {{{0, 0}, {255, 255, 255, 255}}, {{1, 0}, {0, 0, 0, 0}}, {{7, 7}, {136, 136, 136, 136}}}});
  }
  {
    // One 4x4 tile of big-endian 5-6-5 words: red, green, then blue at (3,3).
    std::vector<unsigned char> d(32, 0);
    // A field with all its bits set must widen to 255, and since the format has no alpha the
    // colours come out opaque.
    put_be_u16(&d[0], 0xF800);
    put_be_u16(&d[2], 0x07E0);
    put_be_u16(&d[30], 0x001F);
    cases.push_back({"RGB565", gx::tex_rgb565, 4, 4, d, {}, 0,
                     {{{0, 0}, {255, 0, 0, 255}}, {{1, 0}, {0, 255, 0, 255}}, {{3, 3}, {0, 0, 255, 255}}}});
  }
  {
    // Two 4x4 tiles side by side: alpha-red pairs, then green-blue pairs.
    std::vector<unsigned char> d(128, 0);
    // A tile takes 64 bytes, 32 for alpha and red and 32 for green and blue, so a texel's two
    // pairs are 32 bytes apart.
    d[0] = 0x80;   // (0,0) alpha
    d[1] = 0x11;   // red
    d[32] = 0x22;  // green
    d[33] = 0x33;  // blue
    // Column 5 is texel 1 of the second tile, so its pairs start at 64 + 2 and 64 + 34.
    d[64 + 2] = 0xFF;  // second tile, texel (5,0): alpha
    d[64 + 3] = 0x44;
    d[64 + 34] = 0x55;
    d[64 + 35] = 0x66;
    cases.push_back({"RGBA8", gx::tex_rgba8, 8, 4, d, {}, 0,
                     {{{0, 0}, {0x11, 0x22, 0x33, 0x80}}, {{5, 0}, {0x44, 0x55, 0x66, 0xFF}}}});
  }
  {
    // 4-bit indices into a 16-entry RGB5A3 palette: entry 1 opaque blue, entry 2 half-clear red.
    std::vector<unsigned char> d(32, 0);
    // The high half is the left texel: texel (0, 0) takes entry 1 and texel (1, 0) entry 2.
    d[0] = 0x12;
    std::vector<unsigned char> pal(32, 0);
    // 0x801F has the top bit set, which means opaque 5-5-5. 0x4F00 has it clear, leaving 3 bits of
    // alpha and 4 of each colour: alpha 4 of 7 widens to 146, red 15 to 255.
    put_be_u16(&pal[2], 0x801F);
    put_be_u16(&pal[4], 0x4F00);
    cases.push_back({"C4", gx::tex_c4, 8, 8, d, pal, gx::pal_rgb5a3,
                     {{{0, 0}, {0, 0, 255, 255}}, {{1, 0}, {255, 0, 0, 146}}}});
  }
  {
    // 8-bit indices, an 8x4 tile, into an IA8 palette.
    std::vector<unsigned char> d(32, 0);
    // Rows of the tile are 8 bytes long, so (1, 1) is byte 1 x 8 + 1 = 9.
    d[9] = 200;  // (1,1)
    std::vector<unsigned char> pal(512, 0);
    // Entry 200 starts at byte 400. Its high byte is the alpha and its low byte the grey.
    put_be_u16(&pal[400], 0x7F40);
    cases.push_back({"C8", gx::tex_c8, 8, 4, d, pal, gx::pal_ia8, {{{1, 1}, {0x40, 0x40, 0x40, 0x7F}}}});
  }
  {
    // 14-bit indices into an RGB565 palette; an index past the palette reads as clear.
    std::vector<unsigned char> d(32, 0);
    // 0xC003 without its two top bits is index 3, the entry at byte 6. 0x0FFF is 4095, past the
    // 1024 entries that 2048 bytes can hold.
    put_be_u16(&d[0], 0xC003);  // the top bits are not part of the index
    put_be_u16(&d[2], 0x0FFF);
    std::vector<unsigned char> pal(2048, 0);
    put_be_u16(&pal[6], 0xFFE0);
    cases.push_back({"C14X2", gx::tex_c14x2, 4, 4, d, pal, gx::pal_rgb565,
                     {{{0, 0}, {255, 255, 0, 255}}, {{1, 0}, {0, 0, 0, 0}}}});
  }
  {
    // One compressed 8x8 tile. Top-left block: c0 white > c1 black, rows of codes 0,1,2,3.
    // Top-right block: c0 < c1, code 3 is clear.
    std::vector<unsigned char> d(32, 0);
    put_be_u16(&d[0], 0xFFFF);
    put_be_u16(&d[2], 0x0000);
    // One byte holds a row of four codes, leftmost highest. Codes 2 and 3 lie a third and two
    // thirds of the way from c0 to c1, so white to black gives 170 and 85.
    d[4] = 0x1B;  // 00 01 10 11
    // The second block starts at byte 8. With c0 not above c1, code 2 is the middle of the two,
    // here 127 of red, and code 3 is transparent.
    put_be_u16(&d[8], 0x0000);
    put_be_u16(&d[10], 0xF800);
    d[12] = 0xBF;  // 10 11 11 11
    cases.push_back({"CMPR", gx::tex_cmpr, 8, 8, d, {}, 0,
                     {{{0, 0}, {255, 255, 255, 255}},
                      {{1, 0}, {0, 0, 0, 255}},
                      {{2, 0}, {170, 170, 170, 255}},
                      {{3, 0}, {85, 85, 85, 255}},
                      {{4, 0}, {127, 0, 0, 255}},
                      {{5, 0}, {0, 0, 0, 0}}}});
  }
  return cases;
}

}

TEST_F(gx_test, every_texture_format_reads_its_texels)
{
  for (const texel_case& c : texel_cases()) {
    gx::init(nullptr, 0);
    flat_state();
    gx::texture_object t;
    if (gx::uses_palette(c.format)) {
      gx::palette_object pal;
      gx::init_palette_object(&pal, c.palette.data(), c.palette_format, gx::palette_entries(c.format));
      // The slot number must be the one given to init_texture_object_indexed below, since the
      // texture finds its palette by slot.
      gx::load_palette(&pal, 3);
      gx::init_texture_object_indexed(&t, c.data.data(), c.width, c.height, c.format, gx::wrap::clamp,
                                      gx::wrap::clamp, false, 3);
    } else {
      gx::init_texture_object(&t, c.data.data(), c.width, c.height, c.format, gx::wrap::clamp, gx::wrap::clamp,
                              false);
    }
    // Nearest filtering mixes no neighbours, so each pixel can be compared with its texel exactly.
    gx::set_texture_lod(&t, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&t, 0);
    // Blending is off so that texels with partial alpha, such as 146, arrive unchanged.
    gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
    // One pixel a texel.
    textured_rect(0, 0, static_cast<float>(c.width), static_cast<float>(c.height), 0, 0, 1, 1);
    for (const auto& [at, colour] : c.expected)
      EXPECT_EQ(gx::peek_color(at.first, at.second), colour) << c.name << " at " << at.first << ", " << at.second;
  }
}

TEST_F(gx_test, coordinates_repeat_mirror_or_clamp)
{
  // A 2x1 texture: red, then blue. Over [-1, 2) in s on 12 pixels, 2 pixels a texel.
  std::vector<unsigned char> data(64, 0);
  const gx::color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  gx::encode_level(std::vector<gx::color>{red, blue}.data(), 2, 1, gx::tex_rgba8, data.data());
  // Draws the texture three times over along one row of pixels and returns one sample for each of
  // the six texel widths. Each wrap mode gets a row of its own.
  auto row = [&](gx::wrap w, int y) {
    gx::texture_object t;
    gx::init_texture_object(&t, data.data(), 2, 1, gx::tex_rgba8, w, gx::wrap::clamp, false);
    gx::set_texture_lod(&t, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&t, 0);
    textured_rect(0, static_cast<float>(y), 12, static_cast<float>(y + 1), -1, 0, 2, 1);
    std::vector<gx::color> out;
    // Pixel 1 has its centre at 1.5, so s = -1 + 1.5 x 3/12 = -0.625. Repeating gives 0.375, which
    // is red; clamping gives 0, red; mirroring gives 0.625, blue.
    for (int x = 1; x < 12; x += 2)
      out.push_back(gx::peek_color(x, y));
    return out;
  };
  EXPECT_EQ(row(gx::wrap::repeat, 0), (std::vector<gx::color>{red, blue, red, blue, red, blue}));
  EXPECT_EQ(row(gx::wrap::clamp, 1), (std::vector<gx::color>{red, red, red, blue, blue, blue}));
  EXPECT_EQ(row(gx::wrap::mirror, 2), (std::vector<gx::color>{blue, red, red, blue, blue, red}));
}

TEST_F(gx_test, the_texture_units_see_written_memory_only_after_an_invalidation)
{
  const gx::color red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  std::vector<unsigned char> data(64, 0);
  gx::encode_level(std::vector<gx::color>(2, red).data(), 2, 1, gx::tex_rgba8, data.data());
  // 4-bit indices, all 0, into an RGB5A3 palette whose entry 0 is opaque blue.
  std::vector<unsigned char> indices(32, 0), palette(32, 0);
  put_be_u16(&palette[0], 0x801F);
  // Loads and draws both textures afresh and returns a pixel of each. Direct texels and palette
  // entries are thus both checked for stale reads.
  auto drawn = [&] {
    gx::texture_object t;
    gx::init_texture_object(&t, data.data(), 2, 1, gx::tex_rgba8, gx::wrap::clamp, gx::wrap::clamp, false);
    gx::set_texture_lod(&t, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&t, 0);
    textured_rect(0, 0, 2, 1, 0, 0, 1, 1);
    gx::palette_object pal;
    gx::init_palette_object(&pal, palette.data(), gx::pal_rgb5a3, 16);
    gx::load_palette(&pal, 3);
    gx::texture_object c;
    gx::init_texture_object_indexed(&c, indices.data(), 8, 8, gx::tex_c4, gx::wrap::clamp, gx::wrap::clamp, false, 3);
    gx::set_texture_lod(&c, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&c, 0);
    textured_rect(4, 0, 6, 1, 0, 0, 1, 1);
    return std::vector<gx::color>{gx::peek_color(0, 0), gx::peek_color(4, 0)};
  };
  EXPECT_EQ(drawn(), (std::vector<gx::color>{red, blue}));
  // Changes the texels and the palette in memory without telling gx. Loading the objects again is
  // not enough to make the change visible.
  gx::encode_level(std::vector<gx::color>(2, green).data(), 2, 1, gx::tex_rgba8, data.data());
  put_be_u16(&palette[0], 0xFC00);  // opaque red
  EXPECT_EQ(drawn(), (std::vector<gx::color>{red, blue})) << "read again without an invalidation";
  gx::invalidate_texture_cache();
  EXPECT_EQ(drawn(), (std::vector<gx::color>{green, red}));
  gx::invalidate_texture_cache();
  EXPECT_EQ(drawn(), (std::vector<gx::color>{green, red})) << "memory unchanged since the last invalidation";
}

TEST_F(gx_test, a_texture_loaded_again_into_its_map_reads_as_one_loaded_afresh)
{
  const gx::color red{255, 0, 0, 255}, green{0, 255, 0, 255};
  // What happens between the two loads of one texture, and the colour the second draw must then
  // show.
  struct between_case
  {
    const char* name;
    bool write_green;
    // A plain function pointer, so the lambdas capture nothing and are handed the texture's memory
    // instead.
    void (*step)(const unsigned char* data, std::size_t bytes);
    gx::color expected;
  };
  const between_case cases[] = {
      {"nothing", false, [](const unsigned char*, std::size_t) {}, red},
      {"a write alone", true, [](const unsigned char*, std::size_t) {}, red},
      {"a write and an invalidation", true, [](const unsigned char*, std::size_t) { gx::invalidate_texture_cache(); },
       green},
      {"a write and its region forgotten", true,
       [](const unsigned char* data, std::size_t bytes) { gx::invalidate_texture_region(data, bytes); }, green},
  };
  std::vector<unsigned char> other(64, 0);
  gx::encode_level(std::vector<gx::color>(2, green).data(), 2, 1, gx::tex_rgba8, other.data());
  auto load = [](const unsigned char* data) {
    gx::texture_object t;
    gx::init_texture_object(&t, data, 2, 1, gx::tex_rgba8, gx::wrap::clamp, gx::wrap::clamp, false);
    gx::set_texture_lod(&t, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
    gx::load_texture(&t, 0);
  };
  // The map holds the texture when it is loaded again, or another one first.
  for (const bool other_first : {false, true})
    for (const between_case& c : cases) {
      // Each case makes a new buffer that may get the address of an earlier one, so anything
      // remembered for that address has to go first.
      gx::invalidate_texture_cache();
      std::vector<unsigned char> data(64, 0);
      gx::encode_level(std::vector<gx::color>(2, red).data(), 2, 1, gx::tex_rgba8, data.data());
      load(data.data());
      textured_rect(0, 0, 2, 1, 0, 0, 1, 1);
      if (c.write_green)
        std::copy(other.begin(), other.end(), data.begin());
      c.step(data.data(), data.size());
      if (other_first)
        load(other.data());
      load(data.data());
      textured_rect(0, 0, 2, 1, 0, 0, 1, 1);
      EXPECT_EQ(gx::peek_color(0, 0), c.expected) << c.name << (other_first ? ", another texture between" : "");
    }
}

TEST_F(gx_test, bilinear_filtering_blends_neighbours_and_mip_levels_follow_the_size)
{
  std::vector<unsigned char> data(64, 0);
  const gx::color dark{0, 0, 0, 255}, light{200, 100, 50, 255};
  gx::encode_level(std::vector<gx::color>{dark, light}.data(), 2, 1, gx::tex_rgba8, data.data());
  gx::texture_object t;
  gx::init_texture_object(&t, data.data(), 2, 1, gx::tex_rgba8, gx::wrap::clamp, gx::wrap::clamp, false);
  gx::set_texture_lod(&t, gx::filter::linear, gx::filter::linear, 0, 0, 0, false, false);
  gx::load_texture(&t, 0);
  // Four pixels over two texels: the inner pixels sit a quarter texel from the middle.
  textured_rect(0, 0, 4, 1, 0, 0, 1, 1);
  EXPECT_TRUE(near_color(gx::peek_color(0, 0), dark));
  EXPECT_TRUE(near_color(gx::peek_color(1, 0), {50, 25, 12, 255}, 1));
  EXPECT_TRUE(near_color(gx::peek_color(2, 0), {150, 75, 37, 255}, 1));
  EXPECT_TRUE(near_color(gx::peek_color(3, 0), light));

  // An 8x8 texture with a 4x4 level of another colour, drawn at 4x4 pixels: level 1.
  const std::size_t level0 = gx::level_size(8, 8, gx::tex_rgba8);
  std::vector<unsigned char> mips(gx::texture_size(8, 8, gx::tex_rgba8, 1));
  gx::encode_level(std::vector<gx::color>(64, dark).data(), 8, 8, gx::tex_rgba8, mips.data());
  // The levels lie one after the other in memory, so level 1 starts where the bytes of level 0
  // end.
  gx::encode_level(std::vector<gx::color>(16, light).data(), 4, 4, gx::tex_rgba8, mips.data() + level0);
  gx::texture_object m;
  gx::init_texture_object(&m, mips.data(), 8, 8, gx::tex_rgba8, gx::wrap::repeat, gx::wrap::repeat, true);
  gx::set_texture_lod(&m, gx::filter::nearest_mip_nearest, gx::filter::nearest, 0, 1, 0, false, false);
  gx::load_texture(&m, 0);
  // Eight texels over four pixels is two texels a pixel, which selects level 1. The draw below has
  // one texel a pixel and so uses level 0.
  textured_rect(20, 0, 24, 4, 0, 0, 1, 1);
  EXPECT_EQ(gx::peek_color(21, 1), light);
  textured_rect(30, 0, 38, 8, 0, 0, 1, 1);
  EXPECT_EQ(gx::peek_color(33, 3), dark);
}

TEST_F(gx_test, texture_stages_chain_through_their_registers)
{
  // Stage 0: register 0 = rasterised colour x half; stage 1: colour (reg0 + konst 0's blue
  // spread) x 2, alpha reg0 - konst 0's alpha + a half.
  gx::set_tev_stage_count(2);
  gx::set_tev_konst_color(0, {10, 20, 30, 40});
  gx::set_tev_order(0, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::color0a0);
  gx::set_tev_konst_color_sel(0, gx::konst_sel::half);
  gx::set_tev_konst_alpha_sel(0, gx::konst_sel::half);
  // A stage computes d + (1 - c) x a + c x b. With a and d zero, b the rasterised colour and c the
  // constant, this is the colour times a half.
  gx::set_tev_color_in(0, gx::tev_color_in::zero, gx::tev_color_in::ras, gx::tev_color_in::konst,
                       gx::tev_color_in::zero);
  gx::set_tev_alpha_in(0, gx::tev_alpha_in::zero, gx::tev_alpha_in::ras, gx::tev_alpha_in::konst,
                       gx::tev_alpha_in::zero);
  // The result goes to reg0, where stage 1 picks it up as its d input.
  gx::set_tev_color_op(0, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, gx::tev_register::reg0);
  gx::set_tev_alpha_op(0, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::one, true, gx::tev_register::reg0);
  gx::set_tev_order(1, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::none);
  gx::set_tev_konst_color_sel(1, gx::konst_sel::k0_b);
  gx::set_tev_konst_alpha_sel(1, gx::konst_sel::k0_a);
  // With c zero the formula leaves a + d, that is konst 0's blue, 30, plus reg0 in each channel.
  // (99 + 30) x 2 = 258 is clamped to 255; (50 + 30) x 2 is 160.
  gx::set_tev_color_in(1, gx::tev_color_in::konst, gx::tev_color_in::zero, gx::tev_color_in::zero,
                       gx::tev_color_in::reg0);
  gx::set_tev_alpha_in(1, gx::tev_alpha_in::konst, gx::tev_alpha_in::zero, gx::tev_alpha_in::zero,
                       gx::tev_alpha_in::reg0);
  // The last stage writes to prev, the register the finished pixel is taken from.
  gx::set_tev_color_op(1, gx::tev_op::add, gx::tev_bias::zero, gx::tev_scale::two, true, gx::tev_register::prev);
  // Subtracting turns the sum into d - a, and the bias adds 128.
  gx::set_tev_alpha_op(1, gx::tev_op::subtract, gx::tev_bias::add_half, gx::tev_scale::one, true,
                       gx::tev_register::prev);
  rect(0, 0, 4, 4, {200, 100, 40, 254});
  // reg0 = (99, 50, 20, 126); colour (reg0 + 30) x 2, clamped; alpha 126 - 40 + 128.
  EXPECT_EQ(gx::peek_color(1, 1), (gx::color{255, 160, 100, 214}));
}

TEST_F(gx_test, display_copies_write_yuv_and_clear_as_the_masks_allow)
{
  // Two white and two red pixels, because the display format stores pixels in pairs of four bytes:
  // luma, chroma, luma, chroma. White fills bytes 0 to 3, red 4 to 7, and the untouched pixels
  // after them give bytes 8 to 11.
  rect(0, 0, 2, 1, {255, 255, 255, 255});
  rect(2, 0, 4, 1, {255, 0, 0, 255});
  std::vector<unsigned char> xfb(static_cast<std::size_t>(console::vi::xfb_stride(640)) * 448, 0);
  gx::set_display_copy_source(0, 0, 640, 448);
  gx::set_display_copy_destination(640, 448);
  gx::set_copy_clear({0, 0, 255, 7}, 0x123456);
  gx::copy_display(xfb.data(), true);
  // White is luma 235; a black pair is 0x10 0x80 0x10 0x80.
  EXPECT_EQ(xfb[0], 235);
  EXPECT_EQ(xfb[2], 235);
  EXPECT_EQ(xfb[1], 128);
  EXPECT_EQ(std::vector<unsigned char>(xfb.begin() + 8, xfb.begin() + 12), (std::vector<unsigned char>{16, 128, 16, 128}));
  unsigned char rgb[6];
  console::vi::get_pixel_pair(&xfb[4], rgb);
  // Going to luma and chroma and back rounds, so the red is compared within 3 a channel.
  EXPECT_TRUE(near_color({rgb[0], rgb[1], rgb[2], 255}, {255, 0, 0, 255}, 3));
  // The copy took the picture first and cleared afterwards, so the buffer holds white and red
  // while the frame already shows the clear colour.
  EXPECT_EQ(gx::peek_color(100, 100), (gx::color{0, 0, 255, 7}));
  EXPECT_EQ(gx::peek_depth(100, 100), 0x123456u);
  // Size 0 writes nothing; the clear keeps what the masks keep.
  std::vector<unsigned char> untouched(64, 0xAB);
  gx::set_display_copy_destination(0, 0);
  gx::set_copy_clear({9, 9, 9, 9}, 0);
  // Only alpha may still change: the colour stays blue from the clear before while alpha goes from
  // 7 to 9. The next line protects the depth in the same way.
  gx::set_color_update(false);
  gx::set_depth_mode(true, gx::compare::always, false);
  gx::copy_display(untouched.data(), true);
  EXPECT_EQ(untouched, std::vector<unsigned char>(64, 0xAB));
  EXPECT_EQ(gx::peek_color(100, 100), (gx::color{0, 0, 255, 9}));
  EXPECT_EQ(gx::peek_depth(100, 100), 0x123456u);
}

// A clear over a span that is no whole number of words' groups changes only its own pixels and
// only the parts the masks let it: its first and last columns, not their neighbours.
TEST_F(gx_test, a_clear_changes_the_masked_parts_of_its_own_pixels_only)
{
  // Which parts a clear may write, and the pixel it must leave inside its area.
  struct mask_case
  {
    bool color, alpha, depth;
    gx::color inside;
  };
  const gx::color before{10, 20, 30, 40}, cleared{200, 150, 100, 50};
  const std::uint32_t cleared_depth = 0x123456;
  const mask_case cases[] = {
      {true, true, true, cleared},
      {true, false, false, {200, 150, 100, 40}},
      {false, true, true, {10, 20, 30, 50}},
      {false, false, true, before},
  };
  for (const mask_case& c : cases) {
    // The previous case may have closed some masks. They are opened before the background is
    // drawn, or that would be masked as well.
    gx::set_color_update(true);
    gx::set_alpha_update(true);
    gx::set_depth_mode(true, gx::compare::always, true);
    rect(0, 0, 40, 10, before);
    const std::uint32_t before_depth = gx::peek_depth(0, 0);
    // If the two depths were equal, the checks below could not tell a clear from none.
    ASSERT_NE(before_depth, cleared_depth);
    gx::set_color_update(c.color);
    gx::set_alpha_update(c.alpha);
    gx::set_depth_mode(true, gx::compare::always, c.depth);
    gx::set_copy_clear(cleared, cleared_depth);
    // Covers columns 3 to 9 and rows 2 to 6, an odd width that starts at an odd column.
    gx::set_display_copy_source(3, 2, 7, 5);
    gx::copy_display(nullptr, true);
    const std::string name = std::to_string(c.color) + std::to_string(c.alpha) + std::to_string(c.depth);
    for (const int x : {3, 6, 9})
      for (const int y : {2, 6}) {
        EXPECT_EQ(gx::peek_color(x, y), c.inside) << name << " at " << x << "," << y;
        EXPECT_EQ(gx::peek_depth(x, y), c.depth ? cleared_depth : before_depth) << name << " at " << x << "," << y;
      }
    // One pixel just outside each side: left, right, above and below.
    for (const auto& [x, y] : {std::pair{2, 4}, std::pair{10, 4}, std::pair{5, 1}, std::pair{5, 7}}) {
      EXPECT_EQ(gx::peek_color(x, y), before) << name << " at " << x << "," << y;
      EXPECT_EQ(gx::peek_depth(x, y), before_depth) << name << " at " << x << "," << y;
    }
  }
}

TEST_F(gx_test, the_vertical_filter_weighs_the_lines_around)
{
  rect(0, 1, 640, 2, {255, 255, 255, 255});
  std::vector<unsigned char> xfb(static_cast<std::size_t>(console::vi::xfb_stride(640)) * 448, 0);
  const std::uint8_t pattern[12][2] = {};
  const std::uint8_t deflicker[7] = {8, 8, 10, 12, 10, 8, 8};
  gx::set_copy_filter(false, pattern, true, deflicker);
  gx::copy_display(xfb.data(), false);
  const int stride = console::vi::xfb_stride(640);
  unsigned char above[6], line[6];
  console::vi::get_pixel_pair(&xfb[0], above);
  console::vi::get_pixel_pair(&xfb[stride], line);
  EXPECT_NEAR(above[0], 64, 3);
  EXPECT_NEAR(line[0], 128, 3);
}

// Texels past the first row of tiles and the first row within a tile, in a level whose width is
// no whole number of tiles; then every texel of such a level through encoding and decoding.
TEST_F(gx_test, texels_lie_in_tiles_row_after_row_and_come_back_as_encoded)
{
  struct offset_case
  {
    unsigned format;
    int width, x, y;
    std::size_t offset;
  };
  // A width of 13 takes four tiles of 4 columns or two of 8. For RGBA8, (5, 6) is in tile 1 x 4 +
  // 1 = 5 and is texel 2 x 4 + 1 = 9 there. For I4, (11, 9) is in tile 3, texel 1 x 8 + 3 = 11,
  // two to a byte.
  const offset_case offsets[] = {
      {gx::tex_rgba8, 13, 5, 6, 5 * 64 + 9 * 2},  {gx::tex_rgb565, 13, 5, 6, 5 * 32 + 9 * 2},
      {gx::tex_c8, 13, 9, 6, 3 * 32 + 17},        {gx::copy_a8, 13, 9, 6, 3 * 32 + 17},
      {gx::tex_i4, 13, 11, 9, 3 * 32 + 11 / 2},   {gx::tex_i4, 8, 2, 3, 26 / 2},
  };
  for (const offset_case& c : offsets)
    EXPECT_EQ(gx::texel_offset(c.format, c.width, c.x, c.y), c.offset) << c.format << " " << c.x << "," << c.y;
  constexpr int width = 13, height = 9;
  std::vector<gx::color> texels(width * height);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // The value wraps at 256, so the channels run through many bit patterns. Alpha is the texel's
    // own number, at most 116, so a texel that lands in the wrong place is noticed.
    const auto v = static_cast<std::uint8_t>(i * 7);
    texels[i] = {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5a), static_cast<std::uint8_t>(i)};
  }
  for (unsigned format : {unsigned{gx::tex_rgba8}, unsigned{gx::tex_rgb565}, unsigned{gx::copy_a8}, unsigned{gx::tex_i4}}) {
    std::vector<unsigned char> data(gx::level_size(width, height, format));
    gx::encode_level(texels.data(), width, height, format, data.data());
    std::vector<gx::color> back(texels.size());
    gx::decode_level(data.data(), width, height, format, nullptr, 0, 0, back.data());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const gx::color c = texels[static_cast<std::size_t>(y * width + x)];
        // I4 keeps the top four bits of red and widens them by 17: 0x5A becomes 5 x 17 = 85.
        const std::uint8_t i4 = static_cast<std::uint8_t>((c.r >> 4) * 17);
        // Formats that keep fewer bits cannot return the original, so the expected colour goes
        // through the same loss first.
        const gx::color want = format == gx::tex_rgba8    ? c
                               : format == gx::tex_rgb565 ? gx::rgb565_color(gx::rgb565_value(c))
                               : format == gx::copy_a8    ? gx::color{c.a, c.a, c.a, c.a}
                                                          : gx::color{i4, i4, i4, i4};
        ASSERT_EQ(back[static_cast<std::size_t>(y * width + x)], want) << format << " at " << x << "," << y;
      }
    // The offset points at the alpha byte of an alpha-red pair, so red is one further on. This
    // ties texel_offset to the layout encode_level writes.
    if (format == gx::tex_rgba8)
      EXPECT_EQ(data[gx::texel_offset(format, width, 5, 6) + 1], texels[6 * width + 5].r);
  }
}

TEST_F(gx_test, texture_copies_write_their_formats_and_forget_what_they_overwrote)
{
  const gx::color c{0x12, 0x34, 0x56, 0x78};
  rect(10, 10, 14, 14, c);
  for (unsigned format : {unsigned{gx::tex_rgba8}, unsigned{gx::tex_rgb565}, unsigned{gx::copy_a8}}) {
    std::vector<unsigned char> out(gx::level_size(4, 4, format));
    gx::set_texture_copy_source(10, 10, 4, 4);
    gx::set_texture_copy_destination(4, 4, format);
    gx::copy_texture(out.data(), false);
    std::vector<gx::color> back(16);
    gx::decode_level(out.data(), 4, 4, format, nullptr, 0, 0, back.data());
    const gx::color expected = format == gx::tex_rgba8    ? c
                               : format == gx::tex_rgb565 ? gx::rgb565_color(gx::rgb565_value(c))
                                                          : gx::color{0x78, 0x78, 0x78, 0x78};
    // Texel 5 of the 4 x 4 copy is (1, 1), in the middle of the rectangle drawn above.
    EXPECT_EQ(back[5], expected) << format;
  }
  // A texture read before a copy into its memory is read again after it.
  std::vector<unsigned char> target(gx::level_size(4, 4, gx::tex_rgba8), 0);
  gx::texture_object t;
  gx::init_texture_object(&t, target.data(), 4, 4, gx::tex_rgba8, gx::wrap::clamp, gx::wrap::clamp, false);
  gx::set_texture_lod(&t, gx::filter::nearest, gx::filter::nearest, 0, 0, 0, false, false);
  // Loads the texture while its memory is still all zeros, so stale texels could be told from the
  // copied ones.
  gx::load_texture(&t, 0);
  gx::set_texture_copy_source(10, 10, 4, 4);
  gx::set_texture_copy_destination(4, 4, gx::tex_rgba8);
  // The copy also clears its source, so the colour now exists only in the copied memory.
  gx::copy_texture(target.data(), true);
  EXPECT_EQ(gx::peek_color(11, 11), black);
  // No invalidation is called in between: the copy itself must make gx drop what it knew of that
  // memory.
  gx::load_texture(&t, 0);
  textured_rect(100, 100, 104, 104, 0, 0, 1, 1);
  EXPECT_EQ(gx::peek_color(101, 101), c);
}

TEST_F(gx_test, the_draw_done_callback_runs_on_the_marker)
{
  // Static so that the lambda can reach it without a capture. It is set to 0 on the next line
  // because it would keep its count if the test ran again in the same process.
  static int calls = 0;
  calls = 0;
  // Returns the callback that was set before, here none.
  EXPECT_EQ(gx::set_draw_done_callback([] { ++calls; }), nullptr);
  // The count is read straight after the second marker, so the callback must have run by the time
  // set_draw_done returns, once for each marker.
  gx::set_draw_done();
  gx::set_draw_done();
  EXPECT_EQ(calls, 2);
  // Takes the callback out again so that markers in later tests do not run it.
  gx::set_draw_done_callback(nullptr);
}
