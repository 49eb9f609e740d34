/*
 * Checks the reading of billboard text, the drawing of a camera-facing billboard, and the matrix
 * for one locked to an axis. Drawing goes through a display list: the billboard is rendered into
 * it, the list is drawn, and the centre pixel is read back. A global counter limits the batches
 * and has to be reset between uses.
 */
#include "visual/vr_billboard.h"

#include "core/chunk_file.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "support/disc_fixture.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_mesh_writer.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The batch counter is global, so it is cleared before and after each test. The white texture is
// written up front, ready for the billboard that names it.
class vr_billboard_test : public gfx_fixture
{
protected:
  vr_billboard_test() : files(false, "[.TBB]\n\\\n")
  {
    files.write("gct\\spark.gct", write_texture(solid_image(4, 4, {255, 255, 255, 255}), {}));
    g_debug_num_bb_batches = 0;
  }
  ~vr_billboard_test() override { g_debug_num_bb_batches = 0; }

  // Parses the text from a file that is overwritten on each call, and passes on what was reported.
  std::unique_ptr<vr_billboard> read(const std::string& text, std::string* out = nullptr)
  {
    files.write("fx\\b.tbb", text);
    std::unique_ptr<vr_billboard> b;
    const std::string reports =
        reports_of([&] { b = std::make_unique<vr_billboard>(stringx("fx\\b.tbb"), 0u); });
    if (out)
      *out = reports;
    return b;
  }

  disc_fixture files;
};
} // namespace

TEST_F(vr_billboard_test, the_reader_sets_flags_by_name_or_number_and_axis_and_push)
{
  struct row
  {
    const char* text;
    unsigned int flags;
    vector3d axis;
  };
  // AXIS_LOCK_POS by name brings AXIS_LOCK with it, which equals the number 9. An axis is scaled
  // to length 1, so 0 0 3 becomes 0 0 1, but a zero axis stays zero. A z_push of 0 clears
  // FORCE_NEAR, and one of 2 sets it.
  const row rows[] = {
      {"flags AXIS_LOCK_POS chunkend", vr_billboard::AXIS_LOCK | vr_billboard::AXIS_LOCK_POS, {0, 1, 0}},
      {"flags 9 chunkend", vr_billboard::AXIS_LOCK | vr_billboard::AXIS_LOCK_POS, {0, 1, 0}},
      {"axis 0 0 0 chunkend", vr_billboard::AXIS_LOCK, {0, 0, 0}},
      {"axis 0 0 3 chunkend", vr_billboard::AXIS_LOCK, {0, 0, 1}},
      {"flags FORCE_NEAR z_push 0 chunkend", 0, {0, 1, 0}},
      {"z_push 2 chunkend", vr_billboard::FORCE_NEAR, {0, 1, 0}},
  };
  for (const row& r : rows)
  {
    auto b = read(r.text);
    EXPECT_EQ(b->bb_flags, r.flags) << r.text;
    EXPECT_FLOAT_EQ(b->axis.z, r.axis.z) << r.text;
    EXPECT_FLOAT_EQ(b->axis.y, r.axis.y) << r.text;
  }
  std::string out;
  // A single radius fills both width and height. The unknown word after it is reported and does
  // not undo them.
  auto b = read("radius 3 glow 1 chunkend", &out);
  EXPECT_FLOAT_EQ(b->width, 3.0f);
  EXPECT_FLOAT_EQ(b->height, 3.0f);
  EXPECT_NE(out.find("Unknown chunk type glow in file fx\\b.tbb"), std::string::npos) << out;
}

TEST_F(vr_billboard_test, a_camera_facing_billboard_draws_in_its_tint_within_the_batch_limit)
{
  billboard_source src;
  src.material = {"spark.gct"};
  src.width = src.height = 2.0f;
  std::string out;
  auto b = read(write_billboard(src), &out);
  ASSERT_TRUE(b->material.has_texture()) << out;
  instance_render_info info;
  // Row 3 holds the position, which puts the billboard 5 units along z. The texture is white, so
  // the tint alone decides the pixel's colour.
  info.local_to_world.m[3][2] = 5.0f;
  info.tint = color32(255, 0, 0, 255);

  // Starts with the limit already reached, so this batch must be refused.
  g_debug_num_bb_batches = g_debug_max_batches;
  b->render_instance(0, &info, nullptr);
  draw();
  const int cx = vrxGetScreenWidth() / 2, cy = vrxGetScreenHeight() / 2;
  EXPECT_FALSE(near_color(pixel(cx, cy), {255, 0, 0, 255}, 8)) << "the batch over the limit draws nothing";

  // Starts a fresh display list for the second attempt, which has to raise the counter by one.
  vrxListInit();
  g_debug_num_bb_batches = 0;
  b->render_instance(0, &info, nullptr);
  EXPECT_EQ(g_debug_num_bb_batches, 1);
  draw();
  EXPECT_TRUE(near_color(pixel(cx, cy), {255, 0, 0, 255}, 8));
}

TEST(calc_axis_lock_test, rows_are_square_to_axis_and_look)
{
  // With the axis along y and the look along z the rows are the unit axes, and the position goes
  // into row 3.
  const matrix4x4 m = calc_axis_lock({0, 1, 0}, {0, 0, 1}, {1, 2, 3});
  EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);
  // A look along the axis itself gives no sideways direction, since their cross product is zero.
  // The result must still have a usable first row and keep the position.
  const matrix4x4 parallel = calc_axis_lock({0, 1, 0}, {0, 2, 0}, {4, 0, 0});
  EXPECT_FLOAT_EQ(parallel.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(parallel.m[3][0], 4.0f);
}
