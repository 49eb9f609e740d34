// Particle generators advanced and drawn a frame at a time: billboard sparks under gravity,
// with and without terrain collision, queued as particle systems and drawn by the software
// graphics processor on the calling thread. The counter "particles@60Hz" (shown as a rate)
// is how many live particles one core handles within a sixtieth of a second.
#include "visual/geometry_manager.h"
#include "console/debug_output.h"
#include "bench_disc.h"
#include "console/dvd.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "entity/entity_id.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_texture.h"
#include "tools/text_mesh_writer.h"
#include "tools/texture_writer.h"
#include "tools/world_writer.h"
#include "world/particle_generator.h"
#include "world/particle_render.h"
#include "visual/visual_rep.h"
#include "level/level_services.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame_time = 1.0f / 60.0f;

std::string sparks(bool collide)
{
  particle_source p;
  p.billboard.material.texture = "spark";
  p.billboard.material.blend_mode = 3;
  p.billboard.width = p.billboard.height = 0.3f;
  p.life = 2.0f;
  p.rate = 240;
  p.speed = 4.0f;
  p.spread_angle = 0.6f;
  p.box_xz = p.box_y = 0.2f;
  p.lines = {"startcolor 255 240 160 255", "endcolor 255 90 20 255", "fadeout 0.5"};
  if (collide)
    p.lines.push_back("flags \"BSP_COLLISION\"");
  p.forces = {{"constant", {0.0f, -9.8f, 0.0f}, 0.0f, 50.0f}};
  return write_particle_file(p);
}

// A floor level on a temporary disc with the graphics library started.
class spark_level
{
public:
  spark_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.TBB]\n\\\n");
    write_file(root / "levels" / "sparks.terx", floor_terrain().items().as_text());
    write_file(root / "levels" / "sparks.scn", "sparks\nsparks.terx\nno_script\n");
    write_file(root / "levels" / "sparks.sin", "");
    write_file(root / "fx" / "sparks.ent", sparks(false));
    write_file(root / "fx" / "bouncing.ent", sparks(true));
    write_file(root / "gct" / "spark.gct", write_texture(solid_image(8, 8, {255, 255, 255, 255}), {}));
    options = std::make_unique<os_developer_options>();
    os_developer_options::instance = options.get();
    files = std::make_unique<file_manager>();
    files->set_search_paths("tk_paths.txt");
    console::os::set_deterministic_time(true);
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    // Drawing on the calling thread, so that its time is counted.
    vrxDoNotThread = 1;
    vrxListInit();
    view.set_view({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    g_world_hooks = world_hooks();
    console::debug_output::set_enabled(false);
    world->load_scene(stringx("levels\\sparks"), stringx("none"));
    console::debug_output::set_enabled(true);
  }

  ~spark_level()
  {
    generators.clear();
    world.reset();
    g_world_ptr = nullptr;
    purge_visual_reps();
    vrxWaitForSender();
    vrxReleaseAllTextures();
    os_developer_options::instance = nullptr;
    files.reset();
    std::filesystem::remove_all(root);
  }

  // Generators in a row 10 ahead of the eye, run until their rings are full.
  void make(int count, bool collide)
  {
    for (int i = 0; i < count; ++i)
    {
      auto g = std::make_unique<particle_generator>(stringx(collide ? "fx\\bouncing" : "fx\\sparks"),
                                                    entity_id(("SPARKS" + std::to_string(i)).c_str()), PARTICLE,
                                                    EFLAG_VISIBLE);
      po where;
      where.set_position({static_cast<float>(i % 8) * 1.5f - 5.0f, 0.5f + static_cast<float>(i / 8), 10.0f});
      g->set_rel_po(where);
      g->dirty_family(false);
      g->po_changed();
      generators.push_back(std::move(g));
    }
    for (int f = 0; f < 150; ++f)
      advance();
  }

  void advance()
  {
    for (auto& g : generators)
    {
      g->frame_advance(frame_time);
      g->frame_done();
    }
  }

  void draw()
  {
    vrxListInit();
    setup_particles();
    for (auto& g : generators)
      g->render(0.0f, 0, 1.0f);
    vrxListSend(false);
  }

  int live() const
  {
    int n = 0;
    for (const auto& g : generators)
      n += g->live_particle_count();
    return n;
  }

  std::filesystem::path root;
  std::unique_ptr<os_developer_options> options;
  std::unique_ptr<file_manager> files;
  level_services services;
  geometry_manager view;
  std::unique_ptr<world_dynamics_system> world;
  std::vector<std::unique_ptr<particle_generator>> generators;
};

// Microseconds per frame of advancing and drawing range(0) generators of about 480
// particles each; range(1) turns terrain collision on.
void particle_frame(benchmark::State& state)
{
  spark_level level;
  level.make(static_cast<int>(state.range(0)), state.range(1) != 0);
  const int live = level.live();
  for (auto _ : state)
  {
    level.advance();
    level.draw();
  }
  state.counters["particles"] = live;
  state.counters["particles@60Hz"] =
      benchmark::Counter(static_cast<double>(live) * static_cast<double>(state.iterations()) * frame_time,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(particle_frame)->Args({4, 0})->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMicrosecond);

// Advancing alone: emission, ageing, forces and, with range(1), terrain collision.
void particle_advance(benchmark::State& state)
{
  spark_level level;
  level.make(16, state.range(0) != 0);
  const int live = level.live();
  for (auto _ : state)
    level.advance();
  state.counters["particles@60Hz"] =
      benchmark::Counter(static_cast<double>(live) * static_cast<double>(state.iterations()) * frame_time,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(particle_advance)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
