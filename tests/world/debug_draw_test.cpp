/*
 * Prints debug text and draws beams through a hand-checkable camera, then reads back what the
 * drawing code left behind. Text is judged by the library's last text quad, which is marked,
 * printed over and read again, so a mark still in place means nothing was drawn. Beams are judged
 * by the vertices in the debug workspace.
 */
#include "world/debug_draw.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/disc_fixture.h"
#include "support/gfx_fixture.h"
#include "world/region_queries.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Text projects to pixels: x = 100 x / z + 320, y = 100 y / z + 224.
class debug_draw_test : public testing::Test
{
protected:
  explicit debug_draw_test(const std::string& flags = "") : files(false, "", flags)
  {
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    gfx_fixture::set_root_perspective();
    vrxListInit();
    view.set_view({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    // With row vectors, (x, y, z, 1) becomes (100x + 320z, 100y + 224z, 0, z); dividing by the
    // last term gives the pixel formula above.
    view.set_xform(geometry_manager::xform_view_to_projection,
                   matrix4x4(100, 0, 0, 0, 0, 100, 0, 0, 320, 224, 0, 1, 0, 0, 0, 0));
    g_camera_out_of_world = true;
    mark();
  }
  ~debug_draw_test() override
  {
    g_camera_out_of_world = false;
    vrxWaitForSender();
    vrxDoNotThread = 1;
    vrxReleaseAllTextures();
    console::os::set_deterministic_time(false);
  }

  // The library's last text quad is set apart, so that a new one shows.
  static void mark() { vrxFontQuad.v[0].x = vrxFontQuad.v[0].y = -777.0f; }
  static bool drawn() { return vrxFontQuad.v[0].x != -777.0f; }

  disc_fixture files;
  geometry_manager view;
};

class debug_text_off_test : public debug_draw_test
{
protected:
  debug_text_off_test() : debug_draw_test("SHOW_DEBUG_TEXT = 0\n") {}
};
} // namespace

TEST_F(debug_draw_test, text_lands_at_the_projected_point_and_only_in_sight)
{
  print_3d_text({1.0f, 0.5f, 4.0f}, color32(255, 0, 0, 255), "%s", "A");
  ASSERT_TRUE(drawn());
  EXPECT_FLOAT_EQ(vrxFontQuad.v[0].x, 345.0f);
  // The projection gives 100 * 0.5 / 4 + 224 = 236.5, and the whole pixel 236 is expected.
  EXPECT_FLOAT_EQ(vrxFontQuad.v[0].y, 236.0f);
  EXPECT_EQ(vrxFontQuad.v[0].color, 0xFF0000FFu);

  struct row
  {
    vector3d where;
    const char* why;
  };
  // Depth has to reject these, not screen position: the point behind the camera divides to (320,
  // 224), which looks visible, and the other two have z = 0 as divisor.
  const row hidden[] = {{{0.0f, 0.0f, 0.0f}, "at the eye"}, {{0.0f, 0.0f, -4.0f}, "behind the camera"},
                        {{5.0f, 0.0f, 0.0f}, "beside the camera"}};
  for (const row& r : hidden)
  {
    mark();
    print_3d_text(r.where, color32(255, 255, 255, 255), "B");
    EXPECT_FALSE(drawn()) << r.why;
  }

  mark();
  // The quad left at the end is that of C, so x = 100 * 0 / 2 + 320 holds only if each newline
  // returns to the start.
  print_3d_text({0.0f, 0.0f, 2.0f}, color32(255, 255, 255, 255), "first\nsecond\nC");
  ASSERT_TRUE(drawn());
  EXPECT_FLOAT_EQ(vrxFontQuad.v[0].x, 320.0f) << "the last line starts where the text does";

  mark();
  const std::string long_text(5000, 'x');
  print_3d_text({0.0f, 0.0f, 2.0f}, color32(255, 255, 255, 255), "%sD", long_text.c_str());
  EXPECT_TRUE(drawn()) << "a long text is cut, not written past its buffer";
}

TEST_F(debug_text_off_test, without_show_debug_text_nothing_is_printed)
{
  print_3d_text({1.0f, 0.5f, 4.0f}, color32(255, 0, 0, 255), "A");
  EXPECT_FALSE(drawn());
}

TEST_F(debug_draw_test, beams_face_the_view_and_reach_the_rasterizer_workspace)
{
  hw_rasta shim;
  // The empty cases come first, since a capacity of 0 tells something only before a beam has
  // filled the workspace. The first has no length; the second runs through the eye along the line
  // of sight, so no direction across both exists.
  render_beam({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 5.0f}, color32(1, 2, 3, 4), 1.0f);
  EXPECT_EQ(debug_vert_workspace().get_capacity(), 0) << "equal end points draw nothing";
  render_beam({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 8.0f}, color32(1, 2, 3, 4), 1.0f);
  EXPECT_EQ(debug_vert_workspace().get_capacity(), 0) << "a view along the beam draws nothing";

  render_beam({-1.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 5.0f}, color32(10, 20, 30, 40), 0.5f);
  ASSERT_GE(debug_vert_workspace().get_capacity(), 4);
  const hw_rasta_vert* v = debug_vert_workspace().get_verts();
  // Across the beam and the line of sight: the y axis, a quarter each way.
  const vector3d want[4] = {{-1.0f, -0.25f, 5.0f}, {-1.0f, 0.25f, 5.0f}, {1.0f, 0.25f, 5.0f}, {1.0f, -0.25f, 5.0f}};
  // Which side comes first is left open: the checks want half the 0.5 width off the axis, vertices
  // 0 and 1 on opposite sides, and 1 and 2 on the same side.
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(std::abs(v[i].position.y), 0.25f, 1e-6f) << i;
    EXPECT_FLOAT_EQ(v[i].position.x, want[i].x) << i;
    EXPECT_FLOAT_EQ(v[i].position.z, 5.0f) << i;
    EXPECT_EQ(v[i].colour.g, 20) << i;
  }
  EXPECT_FLOAT_EQ(v[0].position.y, -v[1].position.y);
  EXPECT_FLOAT_EQ(v[1].position.y, v[2].position.y);
  EXPECT_FLOAT_EQ(v[1].tex_coords[0].y, 1.0f);
  EXPECT_FLOAT_EQ(v[2].tex_coords[0].x, 1.0f);
  EXPECT_FLOAT_EQ(v[3].tex_coords[0].y, 0.0f);
}
