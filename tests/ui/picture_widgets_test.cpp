// Picture widgets drawn in the interface scene and read back from the frame. Crops of the
// frames are kept in golden/; to draw them afresh on purpose (after a change meant to alter
// them), run
//   TARNOK_UPDATE_GOLDEN=1 ./build-test/tests/ui/test_ui --gtest_filter='pictures.*'
// and commit the new PNG files.
#include "platform/gfx/vrx_list.h"
#include "support/gfx_fixture.h"
#include "support/golden_crop.h"
#include "tools/texture_writer.h"
#include "ui/picture_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gx = console::gx;

namespace
{
// Kept as bytes because the pixel checks compare against it; draw_tree divides by 255 to hand the
// same colour to the clear.
constexpr gx::color background{30, 30, 40, 255};
constexpr float frame = 1.0f / 60.0f;

// Holds a widget tree and a few small textures written for each test. A test hangs widgets under
// the tree, draws it with draw_tree and reads single pixels back with at(). Positions and sizes
// given in layout units count 640 by 480, while the frame has 448 rows, so layout y 100 lands on
// row 100 * 448 / 480 = 93.3.
class pictures : public gfx_fixture
{
protected:
  pictures()
  {
    put("gradient", gradient_image(64, 32));
    put("solid", solid_image(8, 8, {200, 100, 50, 255}));
    put("wide", solid_image(256, 128, {255, 255, 255, 255}));
    put("bar", gradient_image(64, 16));
  }

  // The name is the bare one, without folder or ending: "wide" becomes gct/wide.gct. Bitmaps open
  // it as "wide", the fluid bars as "gct\\bar".
  void put(const std::string& name, const texture_image& image) const
  {
    disc.write("gct/" + name + ".gct", write_texture(image, {}));
  }

  // One frame of the tree in the interface scene over the background. A scene clears with
  // the colour the last scene drawn left, so the frame is drawn twice.
  static void draw_tree(widget& root)
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
  }

  // A pixel of the frame, its alpha left out.
  static gx::color at(int x, int y)
  {
    // The expected colours are written with alpha 255, so forcing it here leaves near_color to
    // judge red, green and blue alone.
    gx::color c = pixel(x, y);
    c.a = 255;
    return c;
  }

  // Makes a picture under the parent and opens its texture. No test deletes the widget afterwards.
  // The check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
  // returns a value.
  static bitmap_widget* bitmap(widget& parent, const char* texture, float x, float y)
  {
    auto* b = new bitmap_widget("picture", &parent, x, y, 0);
    EXPECT_TRUE(b->open(texture)) << texture;
    return b;
  }

  // A member of the derived fixture, so it is destroyed before the graphics fixture beneath it is
  // taken down.
  widget root{"root", nullptr, 0.0f, 0.0f};
};

TEST_F(pictures, an_opened_picture_takes_its_natural_size_and_inset_texture_coordinates)
{
  bitmap_widget& b = *bitmap(root, "wide", 0.0f, 0.0f);
  EXPECT_TRUE(b.is_open());
  // Natural size counts texels against the frame, 256 / 640 wide and 128 / 448 high, whereas
  // resize further down counts height against 480: 96 / 480 = 0.2.
  EXPECT_FLOAT_EQ(b.get_width(), 0.4f);
  EXPECT_FLOAT_EQ(b.get_height(), 128.0f / 448.0f);
  // The coordinates stay half a texel inside the picture: 0.5 / 256 = 0.001953125 across and 0.5 /
  // 128 = 0.00390625 down.
  EXPECT_EQ(b.get_tex_coord(0).u, 0.001953125f);
  EXPECT_EQ(b.get_tex_coord(0).v, 0.00390625f);
  EXPECT_EQ(b.get_tex_coord(3).u, 0.998046875f);
  EXPECT_EQ(b.get_tex_coord(3).v, 0.99609375f);
  // The subrect is given in units of the natural size. Of a width of 0.4, the part from 0.1 to 0.3
  // runs from u 0.25 to 0.75, again drawn in by half a texel. Corner 1 is on the right and corner
  // 2 on the left.
  b.set_subrect(0.1f, 0.0f, 0.3f, b.get_height());
  EXPECT_FLOAT_EQ(b.get_tex_coord(1).u, 0.75f - 0.001953125f);
  EXPECT_FLOAT_EQ(b.get_tex_coord(2).u, 0.25f + 0.001953125f);
  b.resize(128.0f, 96.0f);
  EXPECT_FLOAT_EQ(b.get_scaled_width(), 0.2f);
  EXPECT_FLOAT_EQ(b.get_scaled_height(), 0.2f);
}

TEST_F(pictures, flips_toggle_and_combine_into_a_half_turn)
{
  bitmap_widget& b = *bitmap(root, "gradient", 0.0f, 0.0f);
  b.flip_horiz();
  // A horizontal flip swaps left and right, so corner 0 now takes corner 1's coordinates. A second
  // flip must restore the identity map, not add to the first.
  EXPECT_EQ(b.get_corner_map(0), 1);
  b.flip_horiz();
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_EQ(b.get_corner_map(corner), corner);
  b.flip_horiz();
  b.flip_vert();
  EXPECT_EQ(b.get_corner_map(0), 3) << "the picture turned by 180 degrees";
  EXPECT_EQ(b.get_corner_map(3), 0);
}

// At natural size, flipped each way, scaled and bordered, on a grid of 80 pixels.
TEST_F(pictures, pictures_draw_at_their_size_flipped_and_bordered)
{
  bitmap(root, "gradient", 40.0f, 40.0f);
  bitmap(root, "gradient", 120.0f, 40.0f)->flip_horiz();
  bitmap(root, "gradient", 200.0f, 40.0f)->flip_vert();
  bitmap_widget* turned = bitmap(root, "gradient", 280.0f, 40.0f);
  turned->flip_horiz();
  turned->flip_vert();
  bitmap_widget* framed = bitmap(root, "gradient", 40.0f, 100.0f);
  framed->resize(128.0f, 48.0f);
  framed->add_border(color{1.0f, 1.0f, 0.0f, 1.0f}, 2.0f);
  root.show();
  draw_tree(root);
  // The crop spans x 32 to 352 and y 32 to 160, which takes in the four small pictures, the last
  // ending at 280 + 64 = 344, and the framed one below them.
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "pictures", 32, 32, 320, 128));
  // The framed picture starts at layout y 100, row 93.3, so row 94 falls in the first rows of its
  // border. Row 80 below lies between the upper pictures, which end near row 69, and this one.
  EXPECT_TRUE(near_color(at(41, 94), {255, 255, 0, 255}, 1)) << "the border's top strip, inside the edge";
  EXPECT_TRUE(near_color(at(40, 80), background, 0)) << "nothing outside the picture";
}

TEST_F(pictures, the_blend_mode_is_the_quads)
{
  struct row
  {
    int mode;
    float alpha;
    gx::color want;
  };
  // Mode 2 mixes by alpha: at 0.5 red is (200 + 30) / 2 = 115. Mode 3 adds the picture to what is
  // there: 200 + 30 = 230, 100 + 30 = 130, 50 + 40 = 90.
  const row rows[] = {
      {2, 1.0f, {200, 100, 50, 255}},
      {2, 0.5f, {115, 65, 45, 255}},
      {3, 1.0f, {230, 130, 90, 255}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << ", alpha " << r.alpha);
    // A tree for each row, so that the picture of the row before is not drawn underneath and mixed
    // in.
    widget tree("tree", nullptr, 0.0f, 0.0f);
    bitmap_widget* b = bitmap(tree, "solid", 0.0f, 0.0f);
    b->set_blend_mode(r.mode);
    b->resize(640.0f, 480.0f);
    // No frame is advanced before drawing, so a fade given without times has to take effect at
    // once.
    b->fade_to(r.alpha);
    tree.show();
    draw_tree(tree);
    EXPECT_EQ(b->get_blend_mode(), r.mode);
    EXPECT_TRUE(near_color(at(320, 224), r.want, 2));
  }
}

TEST_F(pictures, clear_corners_add_no_quad_but_the_border_and_children_still_draw)
{
  bitmap_widget* b = bitmap(root, "solid", 100.0f, 100.0f);
  b->resize(200.0f, 100.0f);
  b->add_border(color{0.0f, 1.0f, 0.0f, 1.0f}, 3.0f);
  // A child that no longer inherits, so that the fade does not reach it; it keeps the
  // position it inherited, (100, 100), and stands 200 further right and down.
  auto* inner = new bitmap_widget("inner", b, 200.0f, 200.0f, 0);
  ASSERT_TRUE(inner->open("solid"));
  inner->set_flag(widget::flag_ignore_parent, true);
  b->fade_to(0.0f);
  root.show();
  // Shown by its own call, since the widget has been told to ignore its parent.
  inner->show();
  draw_tree(root);
  EXPECT_TRUE(near_color(at(200, 140), background, 0)) << "no picture";
  EXPECT_TRUE(near_color(at(200, 94), {0, 255, 0, 255}, 1)) << "the border";
  // The child stands at layout (300, 300), which is row 280, and is 8 by 8 pixels at natural size,
  // so (302, 282) is well inside it.
  EXPECT_TRUE(near_color(at(302, 282), {200, 100, 50, 255}, 2)) << "the child";
}

TEST_F(pictures, a_missing_texture_neither_draws_nor_advances)
{
  auto* b = new bitmap_widget("missing", &root, 0.0f, 0.0f, 0);
  EXPECT_FALSE(b->open("nowhere"));
  EXPECT_FALSE(b->is_open());
  b->move_to(0.0f, 1.0f, 0.5f, 0.5f);
  // Two seconds of frames go by, yet x stays at 0 and the move stays pending. A failed open also
  // differs from no open at all: the next test's picture, never opened, fills the screen, while
  // this one leaves the background bare.
  for (int i = 0; i < 120; ++i)
    root.frame_advance(frame);
  EXPECT_EQ(b->get_x(), 0.0f);
  EXPECT_TRUE(b->is_wevents_pending()) << "its changes wait for a texture";
  root.show();
  draw_tree(root);
  EXPECT_TRUE(near_color(at(320, 224), background, 0));
}

TEST_F(pictures, a_picture_never_opened_is_a_white_rectangle_of_the_screen)
{
  auto* rect = new bitmap_widget("rect", &root, 0.0f, 0.0f, 0);
  rect->set_color(0.0f, 0.5f, 1.0f);
  root.show();
  draw_tree(root);
  // Green of 0.5 is 127.5 as a byte, so the tolerance of 1 accepts either rounding. The two pixels
  // lie near opposite corners of the 640 by 448 frame, which shows that the whole screen is
  // covered.
  EXPECT_TRUE(near_color(at(5, 5), {0, 127, 255, 255}, 1));
  EXPECT_TRUE(near_color(at(634, 442), {0, 127, 255, 255}, 1));
}

// Each tile a colour of its own: red by column, green by row.
TEST_F(pictures, a_background_lays_its_six_tiles_over_the_screen)
{
  // Paints the tiles and later gives the expected colours, so both follow one rule. Columns change
  // at x 128 and 384 of 640, rows at 8 / 15 of the height, near row 239 of 448. The largest values
  // are 220 red and 180 green, so the casts to a byte lose nothing.
  const auto tile_colour = [](float x, float y) {
    const int column = x < 0.2f ? 0 : x < 0.6f ? 1 : 2;
    const int row = y < 8.0f / 15.0f ? 0 : 1;
    return gx::color{static_cast<std::uint8_t>(60 + 80 * column), static_cast<std::uint8_t>(60 + 120 * row), 90, 255};
  };
  const std::vector<texture_image> tiles = background_tiles(16, tile_colour);
  ASSERT_EQ(tiles.size(), 6u);
  // The files tiles0 to tiles5 must be on the disc before the background is made, which gets just
  // the stem "tiles" and finds the six itself.
  for (int i = 0; i < 6; ++i)
    put("tiles" + std::to_string(i), tiles[static_cast<std::size_t>(i)]);
  auto* screen = new background_widget("screen", &root, 0.0f, 0.0f, stringx("tiles"));
  ASSERT_EQ(screen->get_children().size(), 6u);
  root.show();
  draw_tree(root);
  // The middles of the three columns: 0 to 128, 128 to 384 and 384 to 640. Rows 100 and 300 lie on
  // either side of the seam near row 239.
  const int columns[3] = {64, 256, 512};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(testing::Message() << "tile " << row * 3 + column);
      const int y = row == 0 ? 100 : 300;
      EXPECT_TRUE(near_color(at(columns[column], y), tile_colour(columns[column] / 640.0f, y / 448.0f), 1));
    }
}

// Full 100 at half a full value a second: one second to half, two to full, from each edge.
TEST_F(pictures, a_fluid_bar_fills_and_empties_at_its_rates_from_its_edge)
{
  struct row
  {
    widget::widget_dir_e dir;
    // The left, top, right and bottom of the part shown at half, in the picture's natural size.
    // The direction names the edge that stays filled: DIR_RIGHT keeps 0.05 to 0.1.
    float half[4];
  };
  // The bar's picture is 64 x 16 texels: its natural size is 0.1 by h of the screen.
  const float h = 16.0f / 448.0f;
  const row rows[] = {
      {widget::DIR_RIGHT, {0.05f, 0.0f, 0.1f, h}},
      {widget::DIR_LEFT, {0.0f, 0.0f, 0.05f, h}},
      {widget::DIR_BOTTOM, {0.0f, h / 2, 0.1f, h}},
      {widget::DIR_TOP, {0.0f, 0.0f, 0.1f, h / 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "direction " << r.dir);
    fluid_bar bar("bar", nullptr, 0.0f, 0.0f, r.dir, 0.4f, 0.1f, stringx("gct\\bar"));
    bitmap_widget* map = bar.get_map();
    ASSERT_TRUE(map->is_open());
    bar.set_full_val(100.0f);
    bar.set_fill_rate(0.5f);
    bar.set_empty_rate(1.0f);
    // Sets the target alone; the current value follows frame by frame. Sixty frames at 0.5 of a
    // full 100 a second bring it to 50, and sixty more to 100.
    bar.set_val(100.0f);
    bar.show();
    for (int i = 0; i < 60; ++i)
      bar.frame_advance(frame);
    EXPECT_NEAR(bar.get_current(), 50.0f, 1e-3f);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(map->get_subrect()[i], r.half[i], 1e-6f) << "corner " << i;
    // The cut picture is moved by the part cut from its left and top, times the scale. For
    // DIR_LEFT and DIR_TOP both products are 0 and it does not move.
    EXPECT_NEAR(map->get_x(), r.half[0] * map->get_abs_scale_x(), 1e-6f) << "the visible part stays in place";
    EXPECT_NEAR(map->get_y(), r.half[1] * map->get_abs_scale_y(), 1e-6f);
    for (int i = 0; i < 60; ++i)
      bar.frame_advance(frame);
    EXPECT_FLOAT_EQ(bar.get_current(), 100.0f);
    bar.set_val(50.0f);
    // Thirty frames are half a second, and at a rate of 1.0 that takes 50 off the 100.
    for (int i = 0; i < 30; ++i)
      bar.frame_advance(frame);
    EXPECT_NEAR(bar.get_current(), 50.0f, 1e-3f) << "emptying at a full value a second";
  }
}

TEST_F(pictures, fluid_bar_values_are_clamped_and_a_hidden_bar_keeps_its_value)
{
  fluid_bar bar("bar", nullptr, 0.0f, 0.0f, widget::DIR_LEFT, 0.4f, 0.1f, stringx("gct\\bar"));
  bar.set_full_val(100.0f);
  bar.set_val(-5.0f);
  EXPECT_EQ(bar.get_target(), 0.0f);
  bar.set_val(150.0f);
  EXPECT_EQ(bar.get_target(), 100.0f);
  bar.set_abs_val(80.0f);
  EXPECT_EQ(bar.get_current(), 80.0f);
  bar.set_full_val(50.0f);
  EXPECT_EQ(bar.get_current(), 50.0f) << "a lower full value pulls the bar down at once";
  EXPECT_EQ(bar.get_target(), 50.0f);
  // Comparisons with NaN are false, so an ordinary clamp can let it through; the bar has to turn
  // it into 0. The target is then below the current 50, which would make a shown bar move in the
  // frames that follow.
  bar.set_val(std::nanf(""));
  EXPECT_EQ(bar.get_target(), 0.0f);
  for (int i = 0; i < 60; ++i)
    bar.frame_advance(frame);
  EXPECT_EQ(bar.get_current(), 50.0f) << "hidden, it does not move";
}

TEST_F(pictures, a_fluid_bar_of_no_full_value_draws_empty)
{
  fluid_bar bar("bar", nullptr, 0.0f, 0.0f, widget::DIR_LEFT, 0.4f, 0.1f, stringx("gct\\bar"));
  bar.set_abs_val(1.0f);
  // The current value is pulled down to 0 as well, so a plain fraction would be 0 / 0, a NaN that
  // would spread into the corners.
  bar.set_full_val(0.0f);
  bar.show();
  bar.frame_advance(frame);
  const float* r = bar.get_map()->get_subrect();
  EXPECT_EQ(r[2], 0.0f) << "nothing shown, and no division by 0";
  EXPECT_FALSE(std::isnan(r[3]));
}

// Four bars half full, one from each edge, over 320 x 100 pixels.
TEST_F(pictures, half_full_bars_show_the_part_at_their_edge)
{
  const widget::widget_dir_e dirs[4] = {widget::DIR_RIGHT, widget::DIR_LEFT, widget::DIR_BOTTOM, widget::DIR_TOP};
  for (int i = 0; i < 4; ++i) {
    auto* bar = new fluid_bar("bar", &root, 40.0f + 80.0f * static_cast<float>(i), 40.0f, dirs[i], 64.0f, 64.0f,
                              stringx("gct\\bar"));
    // Sets the current value without waiting for frames. No full value is set here, so 0.5 is half
    // of the one a bar starts with.
    bar->set_abs_val(0.5f);
  }
  // Shown before the frame is advanced, because a hidden bar does not move on.
  root.show();
  root.frame_advance(frame);
  draw_tree(root);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "bars", 32, 32, 320, 80));
}

TEST_F(pictures, a_scaling_bitmap_changes_size_in_equal_steps)
{
  scaling_bitmap_widget grow("grow", nullptr);
  ASSERT_TRUE(grow.open("gradient"));
  grow.resize(64.0f, 32.0f);
  // The last argument counts frames, not seconds. Width goes 64, 80, 96, 112, 128 and height 32,
  // 28, 24, 20, 16. The widget is never shown, so unlike a fluid bar it changes while hidden.
  grow.set_desired_scale(128.0f, 16.0f, 4.0f);
  const float x = grow.get_x();
  for (int step = 1; step <= 4; ++step) {
    grow.frame_advance(frame);
    EXPECT_NEAR(grow.get_scaled_width(), (64.0f + 16.0f * static_cast<float>(step)) / 640.0f, 1e-6f) << step;
    EXPECT_NEAR(grow.get_current_height(), (32.0f - 4.0f * static_cast<float>(step)) / 480.0f, 1e-6f) << step;
  }
  grow.frame_advance(frame);
  EXPECT_FLOAT_EQ(grow.get_scaled_width(), 0.2f) << "and then stays";
  EXPECT_EQ(grow.get_x(), x) << "in place";
  grow.set_desired_scale(32.0f, 32.0f, 0.0f);
  EXPECT_FLOAT_EQ(grow.get_scaled_width(), 0.05f) << "over no frames, at once";
  // From 32 to 64 in 1.5 frames is 21.3 a frame: 53.3 after the first, and the second would pass
  // the goal at 74.7, so it must stop at 64, which is 0.1 of 640.
  grow.set_desired_scale(64.0f, 32.0f, 1.5f);
  grow.frame_advance(frame);
  grow.frame_advance(frame);
  EXPECT_FLOAT_EQ(grow.get_scaled_width(), 0.1f) << "a part frame ends on the whole one after";
}

TEST_F(pictures, a_shade_fills_its_rectangle_in_its_colour_and_a_resize_drops_its_scale)
{
  auto* shade = new shade_widget("shade", &root, 100.0f, 100.0f, 200.0f, 100.0f, color{0.8f, 0.2f, 0.2f, 1.0f});
  root.show();
  draw_tree(root);
  EXPECT_TRUE(near_color(at(200, 120), {204, 51, 51, 255}, 1)) << "in the interface scene it shows";
  EXPECT_TRUE(near_color(at(99, 120), background, 0)) << "its left edge lies at 100 / 640 of the screen";
  EXPECT_TRUE(near_color(at(100, 120), {204, 51, 51, 255}, 1));
  shade->set_color(color{0.8f, 0.2f, 0.2f, 0.5f});
  shade->scale_to(2.0f);
  shade->resize(100.0f, 50.0f);
  EXPECT_EQ(shade->get_scale_x(), 1.0f);
  draw_tree(root);
  // Half of the shade over the background: (204 + 30) / 2 = 117, (51 + 30) / 2 = 40.5 and (51 +
  // 40) / 2 = 45.5, hence the tolerance of 2.
  EXPECT_TRUE(near_color(at(150, 100), {117, 40, 45, 255}, 2)) << "half over the background";
  // The new width of 100 ends at x 200. Had the scale of 2 been kept, the shade would reach 300
  // from the same left edge and still cover this pixel.
  EXPECT_TRUE(near_color(at(260, 120), background, 0)) << "smaller";
}
} // namespace
