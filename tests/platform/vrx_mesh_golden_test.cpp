// Meshes drawn by the software renderer and compared with images kept beside this file in
// golden/. To draw them afresh on purpose (after a change meant to alter them), run
//   TARNOK_UPDATE_GOLDEN=1 ./build-test/tests/platform/test_platform --gtest_filter='vrx_mesh_golden*'
// and commit the new PNG files; without the variable the tests only compare.
#include "console/png_file.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_system.h"
#include "support/gfx_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

constexpr int crop = 160;
constexpr gx::color background{30, 30, 40, 255};

class vrx_mesh_golden_test : public gfx_fixture
{
protected:
  vrx_mesh_golden_test() { vrxSetMeshPath(""); }
  ~vrx_mesh_golden_test() override { vrxReleaseAllMeshes(); }

  void put_texture(const std::string& name, const texture_image& image)
  {
    disc.write(name + ".gct", write_texture(image, {}));
  }

  // A new frame over the background: the scene's clear colour is the one the frame before
  // left, so an empty frame is shown with it first.
  static void start_frame()
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0x3);
      vrxSetClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
      if (i == 0)
        show();
    }
  }

  // The square of the frame around the screen's centre, as RGB rows.
  static std::vector<unsigned char> centre_square()
  {
    std::vector<unsigned char> rgb;
    const int x0 = vrxGetScreenWidth() / 2 - crop / 2, y0 = vrxGetScreenHeight() / 2 - crop / 2;
    for (int y = 0; y < crop; ++y)
      for (int x = 0; x < crop; ++x) {
        const gx::color c = pixel(x0 + x, y0 + y);
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
      }
    return rgb;
  }

  // Compares the square with the kept image (or keeps it when asked to).
  static void expect_golden(const std::string& name)
  {
    const std::vector<unsigned char> rgb = centre_square();
    const std::string path = std::string(TARNOK_GOLDEN_DIR) + "/" + name + ".png";
    if (std::getenv("TARNOK_UPDATE_GOLDEN")) {
      ASSERT_TRUE(console::write_rgb_png(path, crop, crop, rgb.data())) << path;
      return;
    }
    texture_image kept;
    std::string why;
    ASSERT_TRUE(read_png_image(path, kept, why)) << path << ": " << why;
    ASSERT_EQ(kept.width, crop);
    ASSERT_EQ(kept.height, crop);
    int differing = 0;
    for (int y = 0; y < crop; ++y)
      for (int x = 0; x < crop; ++x) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * crop + x) * 3];
        const gx::color k = kept.at(x, y);
        differing += std::abs(p[0] - k.r) > 3 || std::abs(p[1] - k.g) > 3 || std::abs(p[2] - k.b) > 3;
      }
    // A few edge pixels may move with rounding; more means the picture changed.
    EXPECT_LE(differing, crop * crop / 200) << name;
  }

  static bool rgb_near(gx::color a, gx::color b, int tolerance)
  {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }

  // The screen pixel of a world point.
  static std::pair<int, int> on_screen(float x, float y, float z)
  {
    float in[4] = {x, y, z, 1};
    float out[3];
    vrxProjectPoint(out, in);
    return {static_cast<int>(out[0]), static_cast<int>(out[1])};
  }
};

}

TEST_F(vrx_mesh_golden_test, a_lit_textured_skinned_figure)
{
  put_texture("suit", checker_image(8, 8, 4, {250, 250, 250, 255}, {120, 160, 250, 255}));
  // Two boxes on two bones: the lower on the hip, the upper on the chest, 1 above the hip.
  mesh_source figure;
  figure.name = "figure";
  figure.flags = 0x01000000;
  figure.bones = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}};
  mesh_material suit;
  suit.name = "suit";
  suit.flags = vrxMatBackfaceCull;
  suit.map = {"suit", 0, 1.0f};
  figure.materials = {suit};
  mesh_section section;
  const float lo0[3] = {-0.5f, -1.0f, -0.5f}, hi0[3] = {0.5f, 1.0f, 0.5f};
  const float lo1[3] = {-0.4f, 1.0f, -0.4f}, hi1[3] = {0.4f, 1.8f, 0.4f};
  add_box(section, lo0, hi0, 0xFFFFFFFF, false, 0);
  add_box(section, lo1, hi1, 0xFFC080FF, false, 1);
  figure.sections = {section};
  vrxMesh* mesh = load_mesh(figure);
  ASSERT_NE(mesh, nullptr);

  start_frame();
  // White light along (0.6, 0, 0.8): the faces toward the camera (normal -z) get N.L = 0.8.
  float dir[3] = {0.6f, 0.0f, 0.8f};
  float white[4] = {1, 1, 1, 1};
  vrxListAddDirLight(0x01000000, dir, white);
  // The figure 9 ahead and 0.5 down; its chest bone 1 above and moved 0.5 right and 0.3 up.
  static const float bones[2][4][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -0.5f, 9, 1}},
                                       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.8f, 9, 1}}};
  vrxRenderParams params;
  params.Flags = vrxRenderSkinned;
  params.NBones = 2;
  params.Bones = bones;
  vrxListAddMesh(mesh, bones[0], &params);
  draw();
  expect_golden("skinned_figure");

  // Hand-worked: the lower box's front face shows its texture's two cells, each x 0.8:
  // (250, 250, 250) becomes 200, (120, 160, 250) becomes (96, 128, 200), on diagonal quarters.
  int white_quarters = 0, blue_quarters = 0;
  for (const float qx : {-0.25f, 0.25f})
    for (const float qy : {-1.0f, 0.0f}) {
      const auto [x, y] = on_screen(qx, qy, 8.5f);
      white_quarters += rgb_near(pixel(x, y), {200, 200, 200, 0}, 3);
      blue_quarters += rgb_near(pixel(x, y), {96, 128, 200, 0}, 3);
    }
  EXPECT_EQ(white_quarters, 2);
  EXPECT_EQ(blue_quarters, 2);
  // The chest's top right front corner (0.4, 1.8, -0.4) is skinned by its bone, moved
  // (0.5, 0.3, 0) from the bind pose, to (0.9, 1.6, 8.6) in the world: just inside it the
  // chest is drawn, just beyond it the background shows.
  const auto [cx, cy] = on_screen(0.9f, 1.6f, 8.6f);
  const gx::color beyond = pixel(cx + 2, cy - 2);
  EXPECT_TRUE(rgb_near(beyond, background, 0)) << cx << " " << cy << ": " << int(beyond.r) << " " << int(beyond.g) << " " << int(beyond.b);
  EXPECT_FALSE(rgb_near(pixel(cx - 2, cy + 2), background, 20)) << cx << " " << cy;
}

TEST_F(vrx_mesh_golden_test, a_rigid_plate_with_light_map_detail_and_environment_layers)
{
  put_texture("base", checker_image(8, 8, 2, {200, 200, 200, 255}, {100, 140, 200, 255}));
  // The light map: full light on its left half, a dim orange on its right.
  put_texture("lights", checker_image(8, 8, 4, {255, 255, 255, 0}, {180, 120, 40, 255}));
  put_texture("grain", gradient_image(8, 8));
  put_texture("shine", solid_image(4, 4, {40, 40, 60, 128}));
  mesh_material layered;
  layered.name = "layered";
  layered.map = {"base", 0, 1.0f};
  layered.detail_map = {"grain", 8, 1.0f};
  layered.detail_range = 100.0f;
  layered.environment_map = {"shine", 3, 1.0f};
  layered.light_map = {"lights", 4, 1.0f};
  mesh_source plate;
  plate.name = "plate";
  plate.materials = {layered};
  mesh_section section;
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const auto& c : corners) {
    mesh_vertex v;
    v.position[0] = c[0], v.position[1] = c[1];
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
    v.uv[0] = (c[0] + 1) / 2, v.uv[1] = (1 - c[1]) / 2;
    v.light_map_uv[0] = v.uv[0], v.light_map_uv[1] = v.uv[1];
    section.vertices.push_back(v);
  }
  section.triangles = {{0, 1, 2}, {0, 2, 3}};
  plate.sections = {section};
  vrxMesh* mesh = load_mesh(plate);
  ASSERT_NE(mesh, nullptr);

  start_frame();
  const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  vrxRenderParams params;
  params.Flags = vrxRenderNoColorCorrection;
  vrxListAddMesh(mesh, at, &params);
  draw();
  expect_golden("layered_plate");

  // Hand-worked at the top-left corner texel of every layer (white vertices): the base's
  // (200, 200, 200), plus the detail's top-left gradient texel less one half, plus the shine
  // times its alpha (about 20, 20, 30), then the light map's full-light texel of alpha 0
  // leaves it: the colours add up per part.
  const texture_image grain = gradient_image(8, 8);
  const gx::color g = grain.at(0, 0);
  const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  const gx::color expected{clamp(200 + g.r - 128 + 20), clamp(200 + g.g - 128 + 20), clamp(200 + g.b - 128 + 30), 0};
  const auto [x, y] = on_screen(-0.95f, 0.95f, 5.0f);
  const gx::color got = pixel(x, y);
  EXPECT_TRUE(rgb_near(got, expected, 4)) << x << " " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
  // The right half's dim orange decal covers the base wholly (its alpha is 1).
  const auto [rx, ry] = on_screen(0.5f, 0.5f, 5.0f);
  EXPECT_TRUE(near_color(pixel(rx, ry), {180, 120, 40, 255}, 3));
}
