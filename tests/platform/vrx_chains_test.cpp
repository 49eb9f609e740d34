// Every stage chain the graphics library sets up (each blend mode of a mesh's map and of a
// screen quad, the layer chains, the material colour, the colour correction, lights, the
// projected light, tints and fog), drawn through the chains the graphics processor
// compiles for each triangle and through its general per-pixel combiner: the frames are
// the same byte for byte.
#include "console/dvd.h"
#include "console/gx_lanes.h"
#include "console/gx_state.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

// Every compared frame is cleared to this colour, and a pixel counts as drawn when it differs from
// it. A screen quad alone in its frame blends over it.
constexpr gx::color background{40, 80, 120, 100};

class vrx_chains_test : public gfx_fixture
{
protected:
  vrx_chains_test()
  {
    // The mesh path outlives a fixture, and the sample room's test sets another, so each test
    // begins by setting it.
    vrxSetMeshPath("");
    texture_options levels;
    levels.extra_levels = 2;
    disc.write("base.gct", write_texture(gradient_image(16, 16), levels));
    // The two squares of the checker differ in alpha as well as in colour, as they do in the light
    // map below, so modes that read a texture's alpha get two different inputs within one plate.
    disc.write("detail.gct", write_texture(checker_image(8, 8, 2, {200, 90, 30, 255}, {20, 160, 240, 90}), {}));
    disc.write("shine.gct", write_texture(gradient_image(4, 8), {}));
    disc.write("light.gct", write_texture(checker_image(8, 8, 4, {255, 255, 255, 0}, {180, 120, 40, 200}), {}));
  }
  ~vrx_chains_test() override
  {
    // The switch is global, so it is put back here too, in case a scene was left before
    // expect_same_frames could do it.
    gx::set_general_shading(false);
    vrxReleaseAllMeshes();
  }

  // A square of half size 1 in the xy plane, two by two quads whose corners all differ in
  // colour, its texture coordinates reaching past 0 and 1.
  static mesh_source plate(const std::string& name, const mesh_material& material, bool skinned = false)
  {
    mesh_source source;
    source.name = name;
    source.materials = {material};
    mesh_section section;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // The vertex at column i and row j gets the index 3 * j + i, which the triangles below
        // count on.
        mesh_vertex v;
        v.position[0] = static_cast<float>(i - 1), v.position[1] = static_cast<float>(j - 1);
        v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
        // Since 97 is odd, different k below 256 give different bytes, spread widely: 1, 2 and 3
        // give 97, 194 and 35.
        const auto part = [](int k) { return static_cast<std::uint32_t>(k * 97 % 256); };
        // The top byte takes k from 1 to 9, a different one for each vertex, so no two colours are
        // equal. The low byte, the alpha, stays within 160 to 255. The vertex at i = 0, j = 0
        // takes part(1), part(5), part(2) and 160 + 43, which makes 0x61E5C2CB.
        v.color = part(3 * j + i + 1) << 24 | part(3 * j + 2 * i + 5) << 16 | part(i + 7 * j + 2) << 8 |
                  (160 + part(5 * i + j + 11) % 96);
        // Over the three columns u is -0.6, 0.55 and 1.7, and v runs the other way over the rows,
        // so the texture repeats or clamps inside the plate.
        v.uv[0] = -0.6f + 1.15f * static_cast<float>(i), v.uv[1] = 1.7f - 1.15f * static_cast<float>(j);
        v.light_map_uv[0] = 0.5f * static_cast<float>(i), v.light_map_uv[1] = 0.5f * static_cast<float>(j);
        if (skinned)
          v.bones = {{0, 1.0f}};
        section.vertices.push_back(v);
      }
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        // The quad's first corner: a + 1 is its neighbour along x and a + 3 the one along y. The
        // two triangles share the diagonal from a to a + 4 and wind the same way, so both face the
        // same side. The last quad has a = 4 and gives 4, 7, 8 and 4, 8, 5.
        const int a = 3 * j + i;
        section.triangles.push_back({a, a + 3, a + 4});
        section.triangles.push_back({a, a + 4, a + 1});
      }
    source.sections = {section};
    // The single bone has an identity matrix and carries each vertex with weight 1, so the matrix
    // given when the mesh is drawn places the plate by itself.
    if (skinned)
      source.bones = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return source;
  }

  static mesh_material textured(std::uint32_t mode, float k = 1.0f)
  {
    mesh_material m;
    m.name = "m";
    m.flags = vrxMatBilinear;
    m.map = {"base", mode, k};
    return m;
  }

  // The plate 4 ahead, leaning back so that it is seen in perspective.
  static const float (&leaning())[4][4]
  {
    // A turn of 60 degrees about x, with the translation in the last row. A vertex at y = 1 lands
    // at depth 4.866 and one at y = -1 at 3.134. It is static because the function returns a
    // reference to it.
    static const float at[4][4] = {{1, 0, 0, 0}, {0, 0.5f, 0.866f, 0}, {0, -0.866f, 0.5f, 0}, {0.3f, -0.2f, 4, 1}};
    return at;
  }

  static void queue(vrxMesh* mesh, std::uint32_t flags = 0)
  {
    vrxRenderParams params;
    params.Flags = flags;
    vrxListAddMesh(mesh, leaning(), &params);
  }

  // Draws what queue adds through the lanes, the general combiner and, where the host runs
  // the wide lanes, the narrow ones, and expects the same frame, with something drawn.
  static void expect_same_frames(const std::function<void()>& queue_scene)
  {
    // Way 0 is the default path, way 1 the general combiner and way 2 the narrow lanes. Without
    // wide lanes on the host a third way would have nothing else to compare.
    const int ways = gx::detail::wide_lanes_supported() ? 3 : 2;
    std::vector<gx::color> colors[3];
    std::vector<std::uint32_t> depths[3];
    for (int way = 0; way < ways; ++way) {
      // A scene clears to the colour the frame before set, so an empty frame goes first.
      for (int frame = 0; frame < 2; ++frame) {
        // The first pass shows an empty frame with this clear state. The second sets the same
        // state again and leaves its list open for the scene.
        vrxListInit();
        vrxSetClearFlags(0x3);
        vrxSetClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f,
                         background.a / 255.0f);
        if (frame == 0)
          show();
      }
      // The switches must hold from the queuing until draw has returned. Both are then cleared
      // whatever the way, so that the empty frame after it and the next way start from the
      // default.
      gx::set_general_shading(way == 1);
      gx::detail::force_narrow_lanes(way == 2);
      queue_scene();
      draw();
      gx::set_general_shading(false);
      gx::detail::force_narrow_lanes(false);
      // The frame is copied before show, because the flip's copy clears the frame buffer. Depths
      // are kept as well, so a wrong depth under a right colour is also found.
      colors[way].assign(std::begin(gx::detail::frame_colors), std::end(gx::detail::frame_colors));
      depths[way].assign(std::begin(gx::detail::frame_depths), std::end(gx::detail::frame_depths));
      vrxListInit();
      show();
    }
    // Counting the first way is enough, since the others must equal it. The bound below keeps a
    // scene that draws nothing, culled or off the screen, from passing as equal.
    int drawn = 0;
    for (std::size_t i = 0; i < colors[0].size(); ++i)
      drawn += colors[0][i] != background;
    for (int way = 1; way < ways; ++way) {
      int differing = 0;
      for (std::size_t i = 0; i < colors[0].size(); ++i)
        differing += colors[0][i] != colors[way][i] || depths[0][i] != depths[way][i];
      EXPECT_EQ(differing, 0) << (way == 1 ? "the general combiner" : "the narrow lanes");
    }
    EXPECT_GT(drawn, 1000);
  }
};

}

// 12 modes, 2 values of k, and the material colour and the correction each on and off make 96
// scenes, each drawn in every way.
TEST_F(vrx_chains_test, each_blend_mode_of_the_map_with_and_without_the_material_colour_and_correction)
{
  for (std::uint32_t mode = 0; mode <= 11; ++mode)
    for (const float k : {1.0f, 0.5f})
      for (const bool material_color : {false, true})
        for (const std::uint32_t flags : {0u, vrxRenderNoColorCorrection}) {
          // The expectations fail inside expect_same_frames, which does not know the case, so the
          // trace has to name it.
          SCOPED_TRACE(testing::Message() << "mode " << mode << " k " << k << " material colour " << material_color
                                          << " flags " << flags);
          mesh_material m = textured(mode, k);
          if (material_color) {
            m.flags |= vrxMatMaterialColor;
            m.material_color = 0xC0FF4080;
          }
          // Each case loads a mesh under the same name with another material, so the one before is
          // released first. Its pointer must not be used after this.
          vrxReleaseAllMeshes();
          vrxMesh* mesh = load_mesh(plate("plate", m));
          ASSERT_NE(mesh, nullptr);
          expect_same_frames([&] { queue(mesh, flags); });
        }
}

TEST_F(vrx_chains_test, layer_chains_of_detail_environment_and_light_maps)
{
  struct layers
  {
    // Each number is a blend mode. Since 0 is a mode too, as for the light map of the last case, a
    // missing layer needs a value outside 0 to 11.
    std::uint32_t map, detail, environment, light;
  };
  // 99: no such layer.
  const layers cases[] = {{0, 8, 99, 99}, {0, 99, 2, 99}, {0, 99, 3, 99}, {2, 99, 5, 99}, {0, 99, 6, 99},
                          {0, 99, 99, 4}, {1, 99, 99, 2}, {0, 8, 3, 4},   {3, 8, 2, 7},   {5, 8, 6, 0}};
  for (const layers& c : cases)
    for (const bool material_color : {false, true})
      for (const std::uint32_t flags : {0u, vrxRenderNoColorCorrection}) {
        SCOPED_TRACE(testing::Message() << c.map << " " << c.detail << " " << c.environment << " " << c.light << " mc "
                                        << material_color << " flags " << flags);
        mesh_material m = textured(c.map, 0.75f);
        if (c.detail != 99) {
          // The plate's depths, 3.1 to 4.9, are far below the range of 100.
          m.detail_map = {"detail", c.detail, 0.6f};
          m.detail_range = 100.0f;
          m.detail_u_scale = 3.0f;
        }
        if (c.environment != 99)
          m.environment_map = {"shine", c.environment, 0.5f};
        if (c.light != 99)
          m.light_map = {"light", c.light, 1.0f};
        if (material_color) {
          m.flags |= vrxMatMaterialColor;
          m.material_color = 0x80FFC040;
        }
        vrxReleaseAllMeshes();
        vrxMesh* mesh = load_mesh(plate("plate", m));
        ASSERT_NE(mesh, nullptr);
        expect_same_frames([&] { queue(mesh, flags); });
      }
}

TEST_F(vrx_chains_test, tints_lights_the_projected_light_and_fog)
{
  mesh_material lit = textured(0);
  lit.flags |= vrxMatDynamicLights;
  mesh_source figure = plate("figure", lit, true);
  // The light calls below pass this same value. The rigid plate has it as well, while the additive
  // one, used only with tints, does not.
  figure.flags = 0x01000000;
  mesh_source rigid = plate("rigid", textured(0));
  rigid.flags = 0x01000000;
  vrxMesh* figure_mesh = load_mesh(figure);
  vrxMesh* rigid_mesh = load_mesh(rigid);
  vrxMesh* additive = load_mesh(plate("additive", textured(3)));
  ASSERT_TRUE(figure_mesh && rigid_mesh && additive);

  for (const auto& tint : {std::array<float, 4>{0.5f, 1, 0.8f, 1}, std::array<float, 4>{1, 0.7f, 1, 0.5f},
                           std::array<float, 4>{0, 0, 0, 0.4f}})
    for (vrxMesh* mesh : {rigid_mesh, additive}) {
      SCOPED_TRACE(tint[0] + tint[3]);
      expect_same_frames([&] {
        vrxRenderParams params;
        params.Flags = vrxRenderTint;
        std::copy(tint.begin(), tint.end(), params.Tint);
        vrxListAddMesh(mesh, leaning(), &params);
      });
    }

  // This trace and the two below last to the end of the test, so a failure in a later scene lists
  // the earlier labels too. The one set last names the scene.
  SCOPED_TRACE("a skinned figure lit by a directional and a point light");
  expect_same_frames([&] {
    float dir[3] = {0.6f, -0.3f, 0.8f}, warm[4] = {1, 0.8f, 0.5f, 1};
    vrxListAddDirLight(0x01000000, dir, warm);
    // The plate's centre at (0.3, -0.2, 4) is about 1.71 from this light, between the 1 and the 4
    // passed with it.
    float at[4] = {1, 1, 3, 1}, blue[4] = {0.2f, 0.4f, 1, 1};
    vrxListAddPointLight(0x01000000, at, 1.0f, 4.0f, blue);
    // The parameters hold a pointer to the bones, and the frame is drawn after this function has
    // returned, so a static keeps the matrix in place until then.
    static float bones[1][4][4];
    std::copy(&leaning()[0][0], &leaning()[0][0] + 16, &bones[0][0][0]);
    vrxRenderParams params;
    params.Flags = vrxRenderSkinned;
    params.NBones = 1;
    params.Bones = bones;
    vrxListAddMesh(figure_mesh, leaning(), &params);
  });

  SCOPED_TRACE("a projector light on a rigid mesh");
  expect_same_frames([&] {
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.2f, 0, 1}};
    float size[3] = {3, 3, 10}, offset[3] = {0, 0, 0};
    vrxListAddDirProjectorLight(0x01000000, matrix, size, 0.7f, offset, 0, 0, nullptr);
    queue(rigid_mesh);
  });

  SCOPED_TRACE("fog");
  expect_same_frames([&] {
    vrxSetFogColor(0.5f, 0.6f, 0.7f);
    // The plate's depths of 3.1 to 4.9 lie inside the range of 2 to 8, away from both ends.
    vrxSetFogRange(2.0f, 8.0f, 0.0f, 0.0f);
    queue(rigid_mesh);
  });
}

TEST_F(vrx_chains_test, screen_quads_of_every_blend_mode_and_scratch_meshes)
{
  vrxTexture* base = vrxLoadTexture(vrxFixedString("base"));
  ASSERT_NE(base, nullptr);
  for (const unsigned mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 256u, 65536u}) {
    SCOPED_TRACE(mode);
    expect_same_frames([&] {
      // A mesh behind the quads, so that the blends have something to mix with.
      vrxQuad q;
      vrxInitQuad(&q);
      vrxSetQuadRect(&q, 100, 80, 420, 330);
      vrxSetQuadTex(&q, base);
      vrxSetQuadUV(&q, -0.3f, -0.2f, 1.4f, 1.9f);
      // Only the upper two bytes change from corner to corner, and no step carries: 0x30C0F080,
      // 0x59D0F080, 0x82E0F080, 0xABF0F080.
      for (int i = 0; i < 4; ++i)
        vrxSetQuadVColor(&q, i, 0x30C0F080u + 0x29100000u * static_cast<unsigned>(i));
      // The turn is about the middle of the rectangle, (100 + 420) / 2 and (80 + 330) / 2, and
      // follows the call that sets its corners.
      vrxRotateQuad(&q, 260, 205, 0.3f);
      vrxSetQuadZ(&q, 3.0f);
      vrxSetQuadBlend(&q, mode, 140);
      vrxListAddQuad(&q);
    });
  }

  SCOPED_TRACE("a scratch strip of vertex colours");
  expect_same_frames([&] {
    // Each way builds its own strip. A failed assertion leaves only this function, and the frame
    // then fails for having nothing drawn.
    vrxMesh* scratch = vrxCreateScratchMesh(4);
    ASSERT_NE(scratch, nullptr);
    vrxScratchSetMaterial(&vrxWhiteMat);
    vrxScratchAddStrip(4);
    const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, -1.5f}, {2.5f, 2}};
    // The corners lie at z 0, 0.4, 0.8 and 1.2, so depth varies across the strip. The colours
    // again step without a carry, from 0x3366CCFF to 0xF396CCFF.
    for (int i = 0; i < 4; ++i)
      vrxScratchAddVertexPC(corners[i][0], corners[i][1], static_cast<float>(i) * 0.4f, 0x3366CCFFu + 0x40100000u * static_cast<unsigned>(i));
    float sphere[4] = {0, 0, 0, 1};
    // The farthest corner, (2.5, 2, 1.2), is about 3.42 from the origin, so a radius of 4 encloses
    // the strip.
    vrxScratchSetSphere(sphere, 4.0f);
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    vrxRenderParams params;
    params.Flags = vrxRenderNoCull;
    vrxListAddScratchMesh(scratch, at, &params);
  });
}

// The sample room seen from inside, near the floor: the floor's two triangles reach behind
// the camera and are cut at the near plane and the guard band. They are drawn alike both
// ways, and show their checker where it lies, to the lower right as elsewhere, rather than
// one texel's colour.
TEST_F(vrx_chains_test, the_sample_rooms_floor_cut_at_the_near_plane)
{
  console::dvd::set_root(TARNOK_SAMPLE_DISC);
  vrxSetMeshPath("levels\\sample\\");
  vrxSetTexturePath("levels\\sample\\gct\\");
  vrxMesh* room = vrxLoadMesh("room");
  ASSERT_NE(room, nullptr);
  // Looking across the room and down from a height of 0.7.
  const float eye[3] = {-4.2f, 0.7f, -3.0f}, target[3] = {3.0f, 0.0f, 1.0f};
  const auto normalised = [](float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return std::array<float, 3>{x / l, y / l, z / l};
  };
  const auto f = normalised(target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]);
  // The cross product of the up axis (0, 1, 0) and f. It has no length when f points straight up
  // or down, so the view must not be vertical.
  const auto r = normalised(f[2], 0, -f[0]);
  const std::array<float, 3> u{f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  float view[4][4] = {};
  for (int i = 0; i < 3; ++i) {
    // The axes form the columns, and the last row holds minus the eye's product with each of them,
    // which brings the eye to the origin. The subtraction relies on the matrix starting at zero.
    view[i][0] = r[i], view[i][1] = u[i], view[i][2] = f[i];
    view[3][0] -= eye[i] * r[i], view[3][1] -= eye[i] * u[i], view[3][2] -= eye[i] * f[i];
  }
  view[3][3] = 1;
  const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const auto queue_room = [&] {
    vrxSetWorldToViewMatrix(view);
    vrxRenderParams params;
    vrxListAddMesh(room, at, &params);
  };
  expect_same_frames(queue_room);

  // The comparison ends on an empty frame, so the room is drawn once more, without a flip, for
  // pixel to read.
  vrxListInit();
  queue_room();
  draw();
  // The floor y = 0 spans the room's 10 x 10 with its texture once, 16 texels of 4 to a
  // square of the checker. Points well inside their texels show one colour for each square
  // of the checker.
  std::set<std::uint32_t> square_colors[2];
  int lower_right = 0;
  for (float x = -5.0f; x <= 5.0f; x += 0.05f)
    for (float z = -5.0f; z <= 5.0f; z += 0.05f) {
      // The point x = -2.25, z = 1 gives s = 4.4 and t = 6.4. That is column 1 and row 1 of the
      // squares, so its parity is 0.
      const float s = (x + 5.0f) / 10.0f * 16.0f, t = (1.0f - (z + 5.0f) / 10.0f) * 16.0f;
      const float ds = s - std::floor(s), dt = t - std::floor(t);
      // Keeping to the middle of a texel leaves room for rounding to a pixel. It also drops the
      // far edge, where s would be 16.
      if (ds < 0.3f || ds > 0.7f || dt < 0.3f || dt > 0.7f)
        continue;
      float point[4] = {x, 0, z, 1};
      float screen[3];
      vrxProjectPoint(screen, point);
      // The depth along the view. Points behind the eye would still project to some pixel, so they
      // are dropped, as are distant ones, where texels shrink on the screen.
      const float along = (x - eye[0]) * f[0] + (0 - eye[1]) * f[1] + (z - eye[2]) * f[2];
      if (along < 0.05f || along > 3.0f || screen[0] < 0 || screen[0] >= 640 || screen[1] < 0 || screen[1] >= 448)
        continue;
      const gx::color c = pixel(static_cast<int>(screen[0]), static_cast<int>(screen[1]));
      const int square = (static_cast<int>(s) / 4 + static_cast<int>(t) / 4) % 2;
      square_colors[square].insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
      lower_right += screen[0] > 420 && screen[1] > 300;
    }
  EXPECT_GT(lower_right, 50);
  // Size 1 means that the square was sampled and had a single colour. These are assertions because
  // the line after them reads the first element of both sets.
  ASSERT_EQ(square_colors[0].size(), 1u);
  ASSERT_EQ(square_colors[1].size(), 1u);
  EXPECT_NE(*square_colors[0].begin(), *square_colors[1].begin());
}
