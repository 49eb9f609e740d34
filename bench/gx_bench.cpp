// The software graphics processor at 640 x 448: fill rate of textured, blended screen
// quads sent through the render list, triangles per second of small textured perspective
// triangles, and whole frames like a level's (the screen covered about three times by a
// few thousand textured triangles, a line of text, sent and flipped); and mesh instances,
// rigid and skinned, queued, lit and drawn a frame at a time on the calling thread.
#include "console/gx.h"
#include "console/os.h"
#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "bench_disc.h"
#include "console/dvd.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_texture.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace
{
// The graphics library started once, in a deterministic run (retraces do not wait), with
// a 64 x 64 checked texture from memory.
struct graphics
{
  graphics()
  {
    console::os::set_deterministic_time(true);
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    image = write_texture(checker_image(64, 64, 8, {230, 180, 90, 255}, {40, 90, 160, 200}), {});
    vrxFileBuf buf{image.data(), static_cast<std::uint32_t>(image.size()), 0};
    texture = vrxLoadTextureFromMem(vrxFixedString("bench"), 0, buf);
  }
  std::string image;
  vrxTexture* texture = nullptr;
};

graphics& library()
{
  static graphics g;
  return g;
}

// A perspective camera looking down -z, one texture stage of texture x vertex colour,
// depth tested and written, back faces culled.
void triangle_state(vrxTexture* tex)
{
  float p[4][4];
  vrxPerspectiveProjection(p, 73.74f, 4.0f / 3.0f, 0.1f, 100.0f);
  gx::set_projection(p, gx::projection::perspective);
  static constexpr float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  gx::load_position_matrix(identity, 0);
  gx::set_current_position_matrix(0);
  gx::set_viewport(0, 0, 640, 448, 0, 1);
  gx::set_cull_mode(gx::cull::back);
  gx::set_depth_mode(true, gx::compare::lequal, true);
  gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
  gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
  gx::set_channel_count(1);
  gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 0, gx::diffuse_fn::none, gx::attenuation_fn::none);
  gx::set_tex_coord_gen_count(1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, 0, 0, gx::tev_channel::color0a0);
  gx::set_tev_op(0, gx::tev_preset::modulate);
  gx::set_texture_lod(&tex->TexObj, gx::filter::linear, gx::filter::linear, 0, 0, 0, false, false);
  gx::load_texture(&tex->TexObj, 0);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::direct);
}

// A grid of n x n squares (2 n n triangles) filling the view at distance z, tilted so that
// depth varies across it; lit vertex colours that change from corner to corner.
void draw_grid(int n, float z)
{
  const float half = z * 0.75f;
  gx::begin(gx::primitive::triangles, 1, 6 * n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const float x0 = -half * 4.0f / 3.0f + (8.0f * half / 3.0f) * static_cast<float>(i) / static_cast<float>(n);
      const float x1 = -half * 4.0f / 3.0f + (8.0f * half / 3.0f) * static_cast<float>(i + 1) / static_cast<float>(n);
      const float y0 = half - 2.0f * half * static_cast<float>(j) / static_cast<float>(n);
      const float y1 = half - 2.0f * half * static_cast<float>(j + 1) / static_cast<float>(n);
      const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
      for (const auto& c : corners) {
        gx::position(c[0], c[1], -z - 0.1f * c[0]);
        const auto light = static_cast<std::uint32_t>(160.0f + 90.0f * std::sin(c[0] + c[1] * 0.7f));
        gx::color_rgba(light << 24 | light << 16 | (light - 30) << 8 | 0xFF);
        gx::tex_coord(c[0] * 0.5f, c[1] * 0.5f);
      }
    }
}

void gx_fill_rate(benchmark::State& state)
{
  graphics& g = library();
  const int quads = 8;
  for (auto _ : state) {
    vrxListInit();
    for (int i = 0; i < quads; ++i) {
      vrxQuad q;
      vrxInitQuad(&q);
      vrxSetQuadTex(&q, g.texture);
      vrxSetQuadRect(&q, 0, 0, 640, 448);
      vrxSetQuadUV(&q, 0, 0, 10, 7);
      vrxSetQuadColor(&q, 0xFFFFFFC0);
      vrxSetQuadBlend(&q, 2, 100);
      vrxSetQuadZ(&q, 1.0f + static_cast<float>(i));
      vrxListAddQuad(&q);
    }
    vrxListSend(false);
  }
  state.SetItemsProcessed(state.iterations() * quads * 640 * 448);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * quads * 640 * 448,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(gx_fill_rate)->Unit(benchmark::kMillisecond);

void gx_triangles(benchmark::State& state)
{
  graphics& g = library();
  // 80 x 80 squares across the screen: 12,800 triangles of about 12 pixels each.
  const int n = 80;
  for (auto _ : state) {
    triangle_state(g.texture);
    draw_grid(n, 5.0f);
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2 * n * n, benchmark::Counter::kIsRate);
}
BENCHMARK(gx_triangles)->Unit(benchmark::kMillisecond);

// Three layers of 1,200 triangles each, far to near so that every layer is drawn over the
// one behind it, then a line of text; sent, flipped and shown.
void gx_level_frame(benchmark::State& state)
{
  graphics& g = library();
  static vrxTexture* texture = g.texture;
  for (auto _ : state) {
    vrxListInit();
    vrxSortInfo sort{7, 0.0f, 0};
    vrxListAddCustomNode(
        [](void*) {
          triangle_state(texture);
          for (float z : {30.0f, 20.0f, 10.0f})
            draw_grid(24, z);
        },
        nullptr, &sort);
    vrxSetFont(0);
    vrxListAddString(16, 28, "frame 600  level time 10.000 s  entities 6");
    vrxListSend(true);
    console::vi::wait_for_retrace();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(gx_level_frame)->Unit(benchmark::kMillisecond);
}

namespace
{
// A textured box of 12 triangles, rigid and on two bones, from a temporary disc.
struct bench_meshes
{
  bench_meshes()
  {
    library();
    root = make_bench_disc();
    vrxSetMeshPath("");
    mesh_source rigid_box = box_mesh_source("bench_box", 0.3f, "bench");
    rigid_box.flags = 0x01000000;
    mesh_source skinned_box = rigid_box;
    skinned_box.name = "bench_figure";
    skinned_box.bones = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    for (mesh_vertex& v : skinned_box.sections[0].vertices)
      v.bones = v.position[1] < 0 ? std::vector<std::pair<int, float>>{{0, 1.0f}}
                                  : std::vector<std::pair<int, float>>{{0, 0.5f}, {1, 0.5f}};
    write_file(root / "bench_meshes.gcmesh", write_mesh_file({rigid_box, skinned_box}));
    rigid = vrxLoadMesh("bench_meshes");
    skinned = vrxLoadMesh("bench_figure");
    if (!rigid || !skinned)
      std::abort();
  }
  ~bench_meshes()
  {
    vrxReleaseAllMeshes();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  vrxMesh* rigid = nullptr;
  vrxMesh* skinned = nullptr;
};

// N instances on a grid 8 to 20 ahead, under one directional light, sent on this thread.
void mesh_frame(benchmark::State& state, bool skinned)
{
  static bench_meshes meshes;
  vrxDoNotThread = 1;
  const int n = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  for (auto _ : state) {
    vrxListInit();
    float dir[3] = {0.3f, -0.5f, 0.8f};
    float color[4] = {1, 1, 1, 1};
    vrxListAddDirLight(0x01000000, dir, color);
    for (int i = 0; i < n; ++i) {
      const float x = (static_cast<float>(i % side) / static_cast<float>(side) - 0.5f) * 12.0f;
      const float y = (static_cast<float>(i / side) / static_cast<float>(side) - 0.5f) * 8.0f;
      const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, 8.0f + static_cast<float>(i % 7) * 2.0f, 1}};
      vrxRenderParams params;
      if (skinned) {
        static float bones[2][4][4];
        std::memcpy(bones[0], at, sizeof at);
        std::memcpy(bones[1], at, sizeof at);
        bones[1][3][1] += 0.1f;
        params.Flags = vrxRenderSkinned;
        params.NBones = 2;
        params.Bones = bones;
      }
      vrxListAddMesh(skinned ? meshes.skinned : meshes.rigid, at, &params);
    }
    vrxListSend(true);
    console::vi::wait_for_retrace();
  }
  state.counters["instances/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
  // Instances a frame that fit in a 60 Hz frame at this rate.
  state.counters["at 60 fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n / 60.0, benchmark::Counter::kIsRate);
}

void gx_rigid_mesh_frame(benchmark::State& state) { mesh_frame(state, false); }
void gx_skinned_mesh_frame(benchmark::State& state) { mesh_frame(state, true); }
}
BENCHMARK(gx_rigid_mesh_frame)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(gx_skinned_mesh_frame)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
