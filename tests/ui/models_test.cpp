// Models and entities in the interface: the model widget, the entity widget and the
// spinning logo, drawn in the interface scene and read back from the frame.
#include "platform/gfx/vrx_list.h"
#include "support/gfx_fixture.h"
#include "support/golden_crop.h"
#include "ui/picture_widgets.h"
#include "ui/vrep_widget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx = console::gx;

namespace
{
constexpr gx::color background{30, 30, 40, 255};

class models : public gfx_fixture
{
protected:
  // Draws the whole tree under root over the background colour, in two rounds with the same
  // content. The widgets must already be shown and placed, as nothing is advanced here.
  static void draw_tree(widget& root)
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      // The clear colour is given as fractions, so the bytes are divided by 255.
      vrxSetClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
  }

  widget root{"root", nullptr, 0.0f, 0.0f};
};

TEST(model_file_names, the_directory_ends_at_the_last_backslash_and_the_name_at_the_last_dot_after_it)
{
  struct row
  {
    const char* file;
    const char* dir;
    const char* base;
  };
  // The directory keeps its closing backslash. In "a.b\\crate" the only dot belongs to the
  // directory, so nothing is cut from the name; in the last row only the part after the final dot
  // goes.
  const row rows[] = {
      {"levels\\sample\\crate.gcmesh", "levels\\sample\\", "crate"},
      {"crate.gcmesh", "", "crate"},
      {"a.b\\crate", "a.b\\", "crate"},
      {"x\\crate.old.gcmesh", "x\\", "crate.old"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    stringx dir;
    stringx base;
    split_mesh_file_name(stringx(r.file), dir, base);
    EXPECT_EQ(dir, stringx(r.dir));
    EXPECT_EQ(base, stringx(r.base));
  }
}

TEST_F(models, a_model_stands_at_the_widgets_place_and_depth_and_turns_about_its_axis)
{
  disc.write("models/cube.gcmesh", write_mesh_file({box_mesh_source("cube", 0.5f)}));
  auto* model = new vrep_widget("models\\cube.gcmesh", "model", &root, 0.5f, 0.5f);
  ASSERT_NE(model->get_mesh(), nullptr);
  EXPECT_EQ(model->get_width(), 32.0f);
  EXPECT_FLOAT_EQ(model->get_placement().m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(model->get_placement().m[3][1], 0.0f);
  EXPECT_FLOAT_EQ(model->get_placement().m[3][2], model->get_z());
  model->move_to(0.75f, 0.25f);
  // Screen fractions run from 0 to 1 with y downward, the scene from -1 to 1 with y upward: 2 x
  // 0.75 - 1 and 1 - 2 x 0.25 both give 0.5.
  EXPECT_FLOAT_EQ(model->get_placement().m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(model->get_placement().m[3][1], 0.5f);
  model->rotate_to(0.5f);
  // A half radian about the downward axis.
  EXPECT_NEAR(model->get_placement().m[0][0], std::cos(0.5f), 1e-6f);
  // The sign tells the axis: about the upward one this element would be negative.
  EXPECT_NEAR(model->get_placement().m[0][2], std::sin(0.5f), 1e-6f);
  model->rotate_to(0.0f, 2.0f, 6.28f, {0.0f, -1.0f, 0.0f});
  for (int i = 0; i < 60; ++i)
    model->frame_advance(1.0f / 60.0f);
  // One frame turns the model by 5.78 / 120, about 0.048, so the tolerance allows for a single
  // frame either way.
  EXPECT_NEAR(model->get_rotation(), 0.5f + (6.28f - 0.5f) / 2.0f, 0.05f) << "about half way, linearly";
  // With these, 121 frames have passed where two seconds take 120. The extra one makes up for
  // rounding in the frame time, and the turn must stop exactly at its target.
  for (int i = 0; i < 61; ++i)
    model->frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(model->get_rotation(), 6.28f);
}

TEST_F(models, a_model_is_drawn_turned_and_one_without_its_mesh_draws_its_children)
{
  disc.write("models/cube.gcmesh", write_mesh_file({box_mesh_source("cube", 0.5f)}));
  auto* model = new vrep_widget("models\\cube.gcmesh", "model", &root, 0.3f, 0.5f);
  model->scale_to(0.5f);
  model->rotate_to(0.5f);
  auto* missing = new vrep_widget("models\\none.gcmesh", "missing", &root, 0.75f, 0.5f);
  EXPECT_EQ(missing->get_mesh(), nullptr);
  // Placed at 0, 0 relative to the missing model, so it also shows that the parent's position
  // still counts without a mesh.
  new shade_widget("child", missing, 0.0f, 0.0f, 0.1f, 0.1f, color{0.9f, 0.2f, 0.2f, 1.0f});
  root.show();
  draw_tree(root);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "model", 32, 112, 576, 224));
  // The child's 0.9 and 0.2 are 229.5 and 51 as bytes, and the tolerance of 2 absorbs the
  // rounding.
  EXPECT_TRUE(near_color(pixel(500, 240), {230, 51, 51, 255}, 2)) << "the missing model's child is drawn";
}
} // namespace
