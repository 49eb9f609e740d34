#include "console/dvd.h"
#include "console/gx_state.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_lens_flare.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

// The colours most cases use: a texture, a vertex colour and what lies behind.
constexpr gx::color texture_color{128, 255, 64, 192};
constexpr std::uint32_t vertex_rgba = 0xC8643280;  // (200, 100, 50, 128)
constexpr gx::color background{40, 80, 120, 100};

class vrx_mesh_draw_test : public gfx_fixture
{
protected:
  vrx_mesh_draw_test()
  {
    vrxSetMeshPath("");
    put_texture("tex", texture_color);
  }
  ~vrx_mesh_draw_test() override { vrxReleaseAllMeshes(); }

  void put_texture(const std::string& name, gx::color c)
  {
    disc.write(name + ".gct", write_texture(solid_image(4, 4, c), {}));
  }

  // A square plate of half size 1 in the xy plane facing the camera, one section.
  static mesh_source plate(const std::string& name, const mesh_material& material, std::uint32_t rgba = vertex_rgba,
                           bool skinned = false)
  {
    mesh_source source;
    source.name = name;
    source.materials = {material};
    mesh_section section;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
      mesh_vertex v;
      v.position[0] = c[0], v.position[1] = c[1];
      v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
      v.color = rgba;
      v.uv[0] = (c[0] + 1) / 2, v.uv[1] = (c[1] + 1) / 2;
      if (skinned)
        v.bones = {{0, 1.0f}};
      section.vertices.push_back(v);
    }
    section.triangles = {{0, 1, 2}, {0, 2, 3}};
    source.sections = {section};
    if (skinned)
      source.bones = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return source;
  }

  static mesh_material textured(std::uint32_t mode, float k = 1.0f)
  {
    mesh_material m;
    m.name = "m";
    m.map = {"tex", mode, k};
    return m;
  }

  // The scene is cleared to the background colour (and the far depth) before drawing.
  static void queue_background(gx::color c = background)
  {
    vrxSetClearFlags(0x3);
    vrxSetClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  }

  static void queue(vrxMesh* mesh, float x, float y, float z, vrxRenderParams params = {})
  {
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
    vrxListAddMesh(mesh, at, &params);
  }

  // A skinned instance whose bones (one unless more are asked for) sit where the instance does.
  static void queue_skinned(vrxMesh* mesh, float z, std::uint32_t flags = 0, std::uint32_t bones = 1, float y = 0)
  {
    static float at_bones[2][4][4];
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, y, z, 1}};
    for (std::uint32_t b = 0; b < bones; ++b)
      std::memcpy(at_bones[b], at, sizeof at);
    vrxRenderParams params;
    params.Flags = vrxRenderSkinned | flags;
    params.NBones = bones;
    params.Bones = at_bones;
    vrxListAddMesh(mesh, at, &params);
  }

  static gx::color centre() { return pixel(vrxGetScreenWidth() / 2, vrxGetScreenHeight() / 2); }
};

}

TEST_F(vrx_mesh_draw_test, each_blend_mode_and_layer_chain_gives_its_stages_and_colour)
{
  put_texture("light", {0, 0, 255, 128});
  put_texture("detail", {192, 64, 128, 255});
  put_texture("shine", {60, 0, 60, 128});
  struct mode_case
  {
    const char* what;
    mesh_material material;
    int stages;
    gx::color result;
  };
  mesh_material light_mapped = textured(0);
  light_mapped.light_map = {"light", 4, 1.0f};
  mesh_material detailed = textured(0);
  detailed.detail_map = {"detail", 8, 1.0f};
  detailed.detail_range = 100.0f;
  mesh_material shiny = textured(0);
  shiny.environment_map = {"shine", 3, 1.0f};
  mesh_material coloured = textured(0);
  coloured.flags = vrxMatMaterialColor;
  coloured.material_color = 0xFF0080FF;  // (255, 128, 0, 255), red lowest
  mesh_material untextured;
  untextured.name = "plain";
  // Texture (128, 255, 64, 192) and vertex colour (200, 100, 50, 128) over (40, 80, 120, 100);
  // with the base layer alone the vertex colour is folded into its stage: T x V = (100, 100, 13).
  const mode_case cases[] = {
      {"opaque: T x V, alpha Va", textured(0), 1, {100, 100, 13, 128}},
      {"punch-through: alpha Ta x Va = 96 fails the compare", textured(1), 1, background},
      {"translucent: blended by Ta x Va", textured(2), 1, {63, 88, 80, 98}},
      {"translucent, depth off", textured(11), 1, {63, 88, 80, 98}},
      {"additive", textured(3), 1, {78, 118, 125, 136}},
      {"translucent, constant: alpha k x Va", textured(5, 0.5f), 1, {55, 85, 93, 91}},
      {"additive, constant", textured(6, 0.5f), 1, {65, 105, 123, 116}},
      {"subtract: T - V, alpha Va", textured(7), 1, {0, 155, 14, 128}},
      {"untextured: the white texture x V", untextured, 1, {200, 100, 50, 128}},
      // T, then the light map's decal, then P x V.
      {"light map decal", light_mapped, 3, {50, 50, 31, 128}},
      // T, then P + D - 0.5, then P x V.
      {"detail", detailed, 3, {150, 75, 12, 128}},
      // T, then P + E x Ea, then P x V.
      {"environment additive", shiny, 3, {124, 100, 18, 128}},
      // T x material colour, alpha its alpha squared; the vertex colour is not used.
      {"material colour", coloured, 1, {128, 128, 0, 255}},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.what);
    vrxReleaseAllMeshes();
    vrxMesh* mesh = load_mesh(plate("plate", c.material));
    ASSERT_NE(mesh, nullptr);
    vrxListInit();
    queue_background();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection;
    queue(mesh, 0, 0, 5, params);
    draw();
    EXPECT_EQ(gx::detail::current.stage_count, c.stages);
    EXPECT_TRUE(near_color(centre(), c.result, 2));
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, tints_scale_the_vertex_colour_and_make_sections_translucent)
{
  vrxMesh* mesh = load_mesh(plate("plate", textured(0)));
  ASSERT_NE(mesh, nullptr);
  struct tint_case
  {
    float tint[4];
    gx::color result;
  };
  const tint_case cases[] = {
      {{1, 1, 1, 1}, {100, 100, 13, 128}},
      {{0.5f, 1, 1, 1}, {50, 100, 13, 128}},
      // Half alpha: alpha 64 blends source alpha over its inverse.
      {{1, 1, 1, 0.5f}, {55, 85, 93, 91}},
      // Black with half alpha turns blending off instead.
      {{0, 0, 0, 0.5f}, {0, 0, 0, 64}},
  };
  for (const tint_case& c : cases) {
    SCOPED_TRACE(c.tint[0] + c.tint[3]);
    vrxListInit();
    queue_background();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection | vrxRenderTint;
    std::copy(c.tint, c.tint + 4, params.Tint);
    queue(mesh, 0, 0, 5, params);
    draw();
    EXPECT_TRUE(near_color(centre(), c.result, 2));
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, the_colour_correction_is_on_only_for_near_small_rigid_meshes)
{
  mesh_source big = plate("big", textured(0));
  big.has_sphere = true;
  big.sphere[3] = 400.0f;
  vrxMesh* small_plate = load_mesh(plate("plate", textured(0)));
  vrxMesh* big_plate = load_mesh(big);
  vrxMesh* skinned = load_mesh(plate("skinned", textured(0), vertex_rgba, true));
  ASSERT_TRUE(small_plate && big_plate && skinned);
  struct correction_case
  {
    const char* what;
    vrxMesh* mesh;
    float z;
    std::uint32_t flags;
    bool corrected;
  };
  // The reach of the plate is 5 x its radius, about 7.1.
  const correction_case cases[] = {
      {"near", small_plate, 5.0f, 0, true},
      {"switched off", small_plate, 5.0f, vrxRenderNoColorCorrection, false},
      {"beyond five radii", small_plate, 8.0f, 0, false},
      {"bigger than 300", big_plate, 5.0f, 0, false},
      {"skinned", skinned, 5.0f, 0, false},
  };
  for (const correction_case& c : cases) {
    SCOPED_TRACE(c.what);
    vrxListInit();
    if (c.mesh == skinned) {
      queue_skinned(skinned, c.z, c.flags);
    } else {
      vrxRenderParams params;
      params.Flags = c.flags;
      queue(c.mesh, 0, 0, c.z, params);
    }
    draw();
    // The correction's two stages come first; the colour it rebuilds is the vertex colour.
    EXPECT_EQ(gx::detail::current.stage_count, c.corrected ? 3 : 1);
    EXPECT_EQ(gx::detail::current.channel_count, c.corrected ? 2 : 1);
    // The correction's lookups between texel centres bend the colour (200, 100, 50, 128)
    // into (210, 96, 39, 128).
    const gx::color expected = c.corrected ? gx::color{106, 96, 10, 128} : gx::color{100, 100, 13, 128};
    EXPECT_TRUE(near_color(centre(), expected, 2));
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, point_lights_fade_from_near_to_far_range_over_the_mesh)
{
  mesh_material lit = textured(0);
  lit.flags = vrxMatDynamicLights;
  mesh_source source = plate("figure", lit, 0xC8643280, true);
  source.flags = 0x01000000;
  vrxMesh* mesh = load_mesh(source);
  ASSERT_NE(mesh, nullptr);
  struct falloff_case
  {
    float distance, near_range, far_range;
    float factor;
  };
  const falloff_case cases[] = {
      {1.0f, 2.0f, 6.0f, 1.0f},   // nearer than the near range: whole
      {2.0f, 2.0f, 6.0f, 1.0f},   // at the near range
      {4.0f, 2.0f, 6.0f, 0.5f},   // half way
      {5.0f, 2.0f, 6.0f, 0.25f},
      {6.0f, 2.0f, 6.0f, 0.0f},   // at the far range: no light
      {3.0f, 6.0f, 2.0f, 1.0f},   // far not beyond near: whole within the section's reach
  };
  for (const falloff_case& c : cases) {
    SCOPED_TRACE(c.distance);
    vrxListInit();
    // A black light keeps the lighting on when the point light does not reach.
    float dark_dir[3] = {0, 0, 1};
    float black[4] = {0, 0, 0, 1};
    vrxListAddDirLight(0x01000000, dark_dir, black);
    float pos[4] = {0, 0, 5.0f - c.distance, 1};
    float white[4] = {1, 1, 1, 1};
    vrxListAddPointLight(0x01000000, pos, c.near_range, c.far_range, white);
    queue_skinned(mesh, 5.0f);
    draw();
    // Lit T x V x factor; lights carry no alpha, so the lit alpha is 0.
    const auto part = [&](float v) { return static_cast<std::uint8_t>(v * c.factor); };
    EXPECT_TRUE(near_color(centre(), {part(100), part(100), part(13), 0}, 3));
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, lights_reach_skinned_meshes_of_their_groups_eight_at_most)
{
  mesh_material lit = textured(0);
  lit.flags = vrxMatDynamicLights;
  mesh_source figure = plate("figure", lit, 0xC8643280, true);
  figure.flags = 0x03000000;  // groups 0 and 1
  mesh_source rigid = plate("rigid", lit);
  rigid.flags = 0x03000000;
  // Only base mode 0 takes dynamic lights.
  mesh_source unlit = plate("unlit", textured(1), 0xC86432FF, true);
  unlit.flags = 0x03000000;
  vrxMesh* lit_mesh = load_mesh(figure);
  vrxMesh* rigid_mesh = load_mesh(rigid);
  vrxMesh* unlit_mesh = load_mesh(unlit);
  ASSERT_TRUE(lit_mesh && rigid_mesh && unlit_mesh);

  struct light_case
  {
    const char* what;
    vrxMesh* mesh;
    // Lights added in order, each of the given grey, in group 0 unless stated.
    std::vector<float> greys;
    std::uint32_t first_mask;
    gx::color result;
  };
  const std::vector<float> eight = {1, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<float> nine = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  const light_case cases[] = {
      // Lights carry no alpha: a lit mesh's alpha is 0.
      {"one light", lit_mesh, {0.5f}, 0x01000000, {50, 50, 6, 0}},
      // The newest come first: the first light added is the eighth loaded, or the ninth.
      {"the eighth light loads", lit_mesh, eight, 0x01000000, {100, 100, 13, 0}},
      {"the ninth light is ignored", lit_mesh, nine, 0x01000000, {0, 0, 0, 0}},
      {"a light in both groups loads once", lit_mesh, {0.5f}, 0x03000000, {50, 50, 6, 0}},
      {"a light of another group", lit_mesh, {0.5f, 0}, 0x04000000, {0, 0, 0, 0}},
      {"a rigid mesh keeps its vertex colours", rigid_mesh, {0.5f}, 0x01000000, {100, 100, 13, 128}},
      {"a punch-through material", unlit_mesh, {0.5f}, 0x01000000, {100, 100, 13, 192}},
  };
  for (const light_case& c : cases) {
    SCOPED_TRACE(c.what);
    vrxListInit();
    for (std::size_t i = 0; i < c.greys.size(); ++i) {
      float dir[3] = {0, 0, 1};
      float grey[4] = {c.greys[i], c.greys[i], c.greys[i], 1};
      vrxListAddDirLight(i == 0 ? c.first_mask : 0x01000000, dir, grey);
    }
    if (c.mesh == rigid_mesh) {
      vrxRenderParams params;
      params.Flags = vrxRenderNoColorCorrection;
      queue(c.mesh, 0, 0, 5, params);
    } else {
      queue_skinned(c.mesh, 5.0f);
    }
    draw();
    EXPECT_TRUE(near_color(centre(), c.result, 3));
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, projector_lights_fall_only_on_opaque_rigid_meshes_inside_their_volume)
{
  mesh_source rigid = plate("plate", textured(0));
  rigid.flags = 0x01000000;
  mesh_source skinned = plate("figure", textured(0), vertex_rgba, true);
  skinned.flags = 0x01000000;
  mesh_material see_through = textured(2);
  see_through.flags = vrxMatTranslucent;
  mesh_source glass = plate("glass", see_through);
  glass.flags = 0x01000000;
  mesh_source other_group = plate("other", textured(0));
  other_group.flags = 0x02000000;
  vrxMesh* plate_mesh = load_mesh(rigid);
  vrxMesh* figure_mesh = load_mesh(skinned);
  vrxMesh* glass_mesh = load_mesh(glass);
  vrxMesh* other_mesh = load_mesh(other_group);
  ASSERT_TRUE(plate_mesh && figure_mesh && glass_mesh && other_mesh);
  struct projector_case
  {
    const char* what;
    vrxMesh* mesh;
    float x;
    bool projected;
  };
  // The projector's volume: x and y within 2 of its axis, z from 0 to 10 ahead of the camera.
  const projector_case cases[] = {
      {"inside", plate_mesh, 0.0f, true},
      {"touching the side", plate_mesh, 3.0f, true},
      {"outside", plate_mesh, 3.5f, false},
      {"skinned", figure_mesh, 0.0f, false},
      {"translucent", glass_mesh, 0.0f, false},
      {"of another group", other_mesh, 0.0f, false},
  };
  for (const projector_case& c : cases) {
    SCOPED_TRACE(c.what);
    vrxListInit();
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float size[3] = {4, 4, 10};
    float offset[3] = {0, 0, 0};
    vrxListAddDirProjectorLight(0x01000000, matrix, size, 0.5f, offset, 0, 0, nullptr);
    if (c.mesh == figure_mesh) {
      queue_skinned(c.mesh, 5.0f);
    } else {
      vrxRenderParams params;
      params.Flags = vrxRenderNoColorCorrection;
      queue(c.mesh, c.x, 0, 5, params);
    }
    draw();
    // The projected light adds its two stages and the second colour channel.
    EXPECT_EQ(gx::detail::current.stage_count, c.projected ? 3 : 1);
    EXPECT_EQ(gx::detail::current.channel_count, c.projected ? 2 : 1);
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, instances_take_their_level_of_detail_and_draw_back_to_front)
{
  mesh_material red_material;
  red_material.name = "red";
  mesh_source near_plate = plate("near_plate", red_material, 0xFF0000FF);
  near_plate.lods = {{40.0f, "far_plate"}, {100.0f, "not_banked"}};
  mesh_source far_plate = plate("far_plate", red_material, 0x00FF00FF);
  disc.write("plates.gcmesh", write_mesh_file({near_plate, far_plate}));
  vrxMesh* mesh = vrxLoadMesh("plates");
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(vrxLoadMesh("far_plate"), nullptr);
  struct lod_case
  {
    float z;
    gx::color result;
  };
  // Past 40 the far plate stands in; past 100 the named mesh is not banked, so the mesh itself.
  const lod_case lods[] = {{30.0f, {255, 0, 0, 255}}, {60.0f, {0, 255, 0, 255}}, {150.0f, {255, 0, 0, 255}}};
  for (const lod_case& c : lods) {
    SCOPED_TRACE(c.z);
    vrxListInit();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection | vrxRenderNoCull;
    queue(mesh, 0, 0, c.z, params);
    draw();
    EXPECT_TRUE(near_color(centre(), c.result, 2));
    vrxListInit();
    show();
  }

  // Two translucent plates queued near first: the far one is drawn first all the same.
  mesh_material half;
  half.name = "half";
  half.flags = vrxMatTranslucent;
  half.map = {"white", 2, 1.0f};
  put_texture("white", {255, 255, 255, 255});
  vrxMesh* red = load_mesh(plate("red", half, 0xFF000080));
  vrxMesh* green = load_mesh(plate("green", half, 0x00FF0080));
  ASSERT_TRUE(red && green);
  vrxListInit();
  vrxRenderParams params;
  params.Flags = vrxRenderNoColorCorrection;
  queue(red, 0, 0, 5, params);
  queue(green, 0, 0, 6, params);
  draw();
  const gx::color c = centre();
  EXPECT_NEAR(c.r, 128, 2);
  EXPECT_NEAR(c.g, 64, 2);
}

TEST_F(vrx_mesh_draw_test, scratch_triangles_and_quads_draw_their_vertex_colour)
{
  struct scratch_case
  {
    unsigned length;
    std::vector<std::array<float, 2>> corners;
  };
  const scratch_case cases[] = {
      {3, {{-2, -2}, {0, 2}, {2, -2}}},
      {4, {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}},
  };
  for (const scratch_case& c : cases) {
    SCOPED_TRACE(c.length);
    vrxListInit();
    vrxMesh* scratch = vrxCreateScratchMesh(static_cast<int>(c.corners.size()));
    ASSERT_NE(scratch, nullptr);
    vrxScratchSetMaterial(&vrxWhiteMat);
    vrxScratchAddStrip(c.length);
    for (const auto& p : c.corners)
      vrxScratchAddVertexPC(p[0], p[1], 0, 0x3366CCFF);
    float sphere[4] = {0, 0, 0, 1};
    vrxScratchSetSphere(sphere, 3.0f);
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection | vrxRenderNoCull;
    vrxListAddScratchMesh(scratch, at, &params);
    draw();
    EXPECT_TRUE(near_color(centre(), {0x33, 0x66, 0xCC, 255}, 2));
    // A quad covers both left corners of its box, a triangle only its base's.
    int covered = 0;
    for (const int dy : {-50, 50})
      covered += pixel(vrxGetScreenWidth() / 2 - 50, vrxGetScreenHeight() / 2 + dy).b > 100;
    EXPECT_EQ(covered, c.length == 4 ? 2 : 1);
    vrxListInit();
    show();
  }
}

TEST_F(vrx_mesh_draw_test, the_lens_flare_fades_by_how_much_of_its_light_a_mesh_hides)
{
  vrxMesh* wall = load_mesh(plate("wall", textured(0)));
  ASSERT_NE(wall, nullptr);
  struct flare_case
  {
    const char* what;
    float wall_x;
    float light_z;
    float fade;
  };
  // The wall spans 1 either side of its centre, 5 ahead; the light sits on the view axis.
  const flare_case cases[] = {
      {"hidden behind the wall", 0.0f, 10.0f, 0.0f},
      {"half hidden by its edge", -1.0f, 10.0f, 0.5f},
      {"in front of the wall", 0.0f, 3.0f, 1.0f},
  };
  for (const flare_case& c : cases) {
    SCOPED_TRACE(c.what);
    vrxListInit();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection;
    queue(wall, c.wall_x, 0, 5, params);
    float light[4] = {0, 0, c.light_z, 1};
    vrxLensFlareTest(light);
    draw();
    // The copy of this send becomes the fade at the start of the next.
    vrxListInit();
    draw();
    EXPECT_NEAR(vrxGetLensFlareFade(), c.fade, 0.04f);
    vrxListInit();
    show();
  }
}

// While nobody sees the frame, the occlusion copy of one frame's scene lets go of the kept
// pixels for what later scenes draw over them: frame after frame the fades come out as when
// every frame is drawn whole: frames flipped, with and without motion blur, and sends that
// do not flip, which leave the frame buffer as it is for the next.
TEST_F(vrx_mesh_draw_test, the_lens_flare_fades_alike_when_later_scenes_are_not_drawn_into_its_box)
{
  vrxMesh* wall = load_mesh(plate("wall", textured(0)));
  ASSERT_NE(wall, nullptr);
  enum class ending { flip, blur_and_flip, no_flip };
  const auto fades = [&](bool drawing, ending end) {
    std::vector<float> out;
    gx::set_pixel_drawing(drawing);
    for (int frame = 0; frame < 4; ++frame) {
      vrxListInit();
      vrxListBeginScene();
      vrxRenderParams params;
      params.Flags = vrxRenderNoColorCorrection;
      queue(wall, -1.0f + 0.2f * static_cast<float>(frame), 0, 5, params);
      float light[4] = {0, 0, 10, 1};
      vrxLensFlareTest(light);
      vrxListEndScene();
      // In front of the light, after the copy: what its depth leaves behind hides the light.
      queue(wall, 0.5f, 0.5f, 3, params);
      if (end == ending::blur_and_flip)
        vrxMotionBlur(0x80808080u);
      if (end == ending::no_flip)
        draw();
      else
        show();
      out.push_back(vrxGetLensFlareFade());
    }
    gx::set_pixel_drawing(true);
    vrxListInit();
    show();
    show();
    return out;
  };
  for (const ending end : {ending::flip, ending::blur_and_flip, ending::no_flip}) {
    SCOPED_TRACE(static_cast<int>(end));
    const std::vector<float> drawn = fades(true, end);
    EXPECT_EQ(fades(false, end), drawn);
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](float f) { return f > 0.1f && f < 0.9f; }))
        << "the wall should hide part of the light";
  }
}

// While nobody sees the frame, the vertices of primitives that reach none of the kept pixels
// are not sent: the kept pixels (colour and depth) come out as when every vertex is sent, for
// rigid, skinned and scratch meshes and quads, some across the box's edges and some far off.
TEST_F(vrx_mesh_draw_test, primitives_missing_the_kept_pixels_are_skipped_and_leave_them_as_sent_ones_do)
{
  vrxMesh* rigid = load_mesh(plate("rigid", textured(0)));
  vrxMesh* skinned = load_mesh(plate("skinned", textured(0), vertex_rgba, true));
  ASSERT_NE(rigid, nullptr);
  ASSERT_NE(skinned, nullptr);
  const int boxes[][4] = {{300, 200, 32, 32}, {40, 30, 60, 40}, {500, 380, 32, 32}};
  const auto kept_pixels = [&](bool skipping, const int* box) {
    gx::set_bounds_skipping(skipping);
    vrxListInit();
    queue_background();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection;
    for (int i = 0; i < 25; ++i) {
      const float x = static_cast<float>(i % 5) * 2.4f - 4.8f, y = static_cast<float>(i / 5) * 1.7f - 3.4f;
      if (i % 3 == 1)
        queue_skinned(skinned, 6.0f + 0.3f * static_cast<float>(i), 0, 1, y);
      else
        queue(rigid, x, y, 6.0f + 0.2f * static_cast<float>(i), params);
    }
    vrxMesh* scratch = vrxCreateScratchMesh(4);
    vrxScratchSetMaterial(&vrxWhiteMat);
    vrxScratchAddStrip(4);
    for (const auto& p : {std::array<float, 2>{-2, -2}, {-2, 2}, {2, -2}, {2, 2}})
      vrxScratchAddVertexPC(p[0], p[1], 0, 0x3366CCFF);
    float sphere[4] = {0, 0, 0, 1};
    vrxScratchSetSphere(sphere, 3.0f);
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1.5f, 0.5f, 7, 1}};
    params.Flags |= vrxRenderNoCull;
    vrxListAddScratchMesh(scratch, at, &params);
    for (int i = 0; i < 8; ++i)
      queue_quad(static_cast<float>(i * 80), static_cast<float>(i * 50), static_cast<float>(i * 80 + 70),
                 static_cast<float>(i * 50 + 45), 0xFF20C0FFu - static_cast<std::uint32_t>(i) * 0x10000u);
    gx::set_pixel_drawing(false);
    gx::keep_pixels(box[0], box[1], box[2], box[3]);
    draw();
    std::vector<std::uint32_t> out;
    for (int y = box[1]; y < box[1] + box[3]; ++y)
      for (int x = box[0]; x < box[0] + box[2]; ++x) {
        const gx::color c = pixel(x, y);
        out.push_back(static_cast<std::uint32_t>(c.r) | c.g << 8 | c.b << 16 | static_cast<std::uint32_t>(c.a) << 24);
        out.push_back(gx::peek_depth(x, y));
      }
    gx::set_pixel_drawing(true);
    gx::set_bounds_skipping(true);
    vrxListInit();
    show();
    return out;
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box[0]);
    const std::vector<std::uint32_t> sent = kept_pixels(false, box);
    const std::vector<std::uint32_t> skipped = kept_pixels(true, box);
    EXPECT_EQ(skipped, sent);
    const auto far = gx::peek_depth(0, 0);
    EXPECT_TRUE(std::any_of(sent.begin() + 1, sent.end(), [&](std::uint32_t d) { return d != far; }))
        << "something should be drawn into the box";
  }
}

// A rigid section keeps the box round its vertices while its mesh is loaded; a mesh loaded
// after one is released, where its memory may lie, is bounded anew: a large plate loaded
// after a small one fills the box a corner away as it does with every vertex sent.
TEST_F(vrx_mesh_draw_test, a_mesh_loaded_after_a_released_one_is_bounded_anew)
{
  const int box[4] = {40, 30, 32, 32};
  const auto kept_pixels = [&](float half, bool skipping) {
    mesh_source source = plate("swap", textured(0));
    for (mesh_vertex& v : source.sections[0].vertices) {
      v.position[0] *= half;
      v.position[1] *= half;
    }
    vrxMesh* mesh = load_mesh(source);
    EXPECT_NE(mesh, nullptr);
    gx::set_bounds_skipping(skipping);
    vrxListInit();
    queue_background();
    vrxRenderParams params;
    params.Flags = vrxRenderNoColorCorrection;
    queue(mesh, 0, 0, 6.0f, params);
    gx::set_pixel_drawing(false);
    gx::keep_pixels(box[0], box[1], box[2], box[3]);
    draw();
    std::vector<std::uint32_t> out;
    for (int y = box[1]; y < box[1] + box[3]; ++y)
      for (int x = box[0]; x < box[0] + box[2]; ++x)
        out.push_back(gx::peek_depth(x, y));
    gx::set_pixel_drawing(true);
    gx::set_bounds_skipping(true);
    vrxListInit();
    show();
    vrxReleaseAllMeshes();
    return out;
  };
  kept_pixels(1.0f, true);
  const std::vector<std::uint32_t> skipped = kept_pixels(8.0f, true);
  const std::vector<std::uint32_t> sent = kept_pixels(8.0f, false);
  EXPECT_EQ(skipped, sent);
  EXPECT_NE(sent.front(), gx::max_depth) << "the large plate should cover the box";
}

TEST_F(vrx_mesh_draw_test, the_sample_discs_crate_and_figure_load_and_draw)
{
  console::dvd::set_root(TARNOK_SAMPLE_DISC);
  struct sample_case
  {
    const char* folder;
    const char* name;
    std::uint32_t bones;
  };
  const sample_case cases[] = {{"levels\\sample\\", "crate", 0}, {"characters\\tarnok\\", "tarnok", 2}};
  for (const sample_case& c : cases) {
    SCOPED_TRACE(c.name);
    vrxSetMeshPath(c.folder);
    vrxSetTexturePath((std::string(c.folder) + "gct\\").c_str());
    vrxMesh* mesh = nullptr;
    EXPECT_EQ(reports_of([&] { mesh = vrxLoadMesh(c.name); }), "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->NBones, c.bones);
    EXPECT_EQ(mesh->Flags & vrxMeshLightGroups, 0x01000000u);
    const vrxMaterial* m = vrxSectionMaterial(mesh, vrxMeshSections(mesh));
    ASSERT_TRUE(m->Flags & vrxMatMap);
    EXPECT_NE(vrxTextureFromHandle(m->Map), &vrxWhiteTex);
    // Lit from the camera's side, it covers the screen's centre from 4 ahead.
    vrxListInit();
    queue_background();
    float dir[3] = {0, 0, 1};
    float white[4] = {1, 1, 1, 1};
    vrxListAddDirLight(0x01000000, dir, white);
    if (c.bones)
      queue_skinned(mesh, 4.0f, 0, c.bones, -1.2f);
    else
      queue(mesh, 0, -0.5f, 4.0f);
    draw();
    EXPECT_FALSE(near_color(centre(), background, 10));
    vrxListInit();
    show();
  }
}
