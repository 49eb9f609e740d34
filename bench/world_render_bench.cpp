// The sample level drawn from a camera in its room: building the world's render list alone,
// and the whole frame, list and software rasterising on the calling thread.
#include "bench_disc.h"

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "camera/geometry_manager.h"
#include "console/debug_output.h"
#include "console/gx.h"
#include "console/os.h"
#include "entity/entity.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "visual/visual_rep.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace
{
constexpr float frame_time = 1.0f / 60.0f;

// The sample level of the built disc, loaded with its script and hero, the graphics library
// started and drawing on the calling thread.
class sample_level
{
public:
  sample_level()
  {
    console::dvd::set_root(TARNOK_SAMPLE_DISC);
    // The graphics library starts before the world is made, as at start-up.
    console::os::set_deterministic_time(true);
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    vrxDoNotThread = 1;
    vrxListInit();
    engine.emplace();
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    ai_interface::reset_disable_all();
    entity::register_signals();
    trigger::register_signals();
    engine->load_quietly("levels\\sample\\sample", "tarnok");
    // The hero camera's first point, looking across the room.
    world_dynamics_system& world = *engine->world;
    cam = new camera(nullptr, entity_id("BENCH_VIEW"), CAMERA);
    world.add_to_entities(cam);
    const vector3d at{-4.0f, 2.5f, -4.0f};
    const vector3d facing = vector3d{4.0f, -1.5f, 4.0f} / vector3d{4.0f, -1.5f, 4.0f}.length();
    cam->set_rel_po(po(facing, {0.0f, 1.0f, 0.0f}, at));
    cam->dirty_family(false);
    console::debug_output::set_enabled(false);
    for (int i = 0; i < 30; ++i)
      world.frame_advance(frame_time);
    console::debug_output::set_enabled(true);
    cam->compute_sector(*world.get_the_terrain(), false);
    cam->adjust_geometry_pipe(false);
  }
  ~sample_level()
  {
    vrxWaitForSender();
    engine.reset();
    purge_visual_reps();
    vrxReleaseAllTextures();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  // The world's list of one frame; the list is begun and, with `draw`, rasterised.
  void frame(bool draw)
  {
    vrxListInit();
    engine->world->render(*cam, 0);
    if (draw)
      vrxListSend(false);
  }

  slc_manager types;
  input_mgr input;
  geometry_manager view;
  std::optional<bench_engine> engine;
  camera* cam = nullptr;
};

// Microseconds per frame of the region walk, picking and queueing into the render list.
void sample_world_list(benchmark::State& state)
{
  sample_level level;
  for (auto _ : state)
    level.frame(false);
  state.counters["regions"] = static_cast<double>(level.engine->world->get_render_data().regions.size());
  state.counters["entities"] = static_cast<double>(level.engine->world->get_render_data().entities.size());
}
BENCHMARK(sample_world_list)->Unit(benchmark::kMicrosecond);

// Milliseconds per whole drawn frame, the list and its rasterising, beside the limit of a
// quarter of the console's frame.
void drawn_frames(benchmark::State& state, bool general_shading)
{
  sample_level level;
  console::gx::set_general_shading(general_shading);
  for (auto _ : state)
    level.frame(true);
  console::gx::set_general_shading(false);
  state.counters["limit_ms"] = 1000.0 / 60.0 / 4.0;
}

void sample_drawn_frame(benchmark::State& state)
{
  drawn_frames(state, false);
}
BENCHMARK(sample_drawn_frame)->Unit(benchmark::kMillisecond);

// The same frame through the general per-pixel stage combiner, which the stage chains
// compiled for each triangle match pixel for pixel.
void sample_drawn_frame_general(benchmark::State& state)
{
  drawn_frames(state, true);
}
BENCHMARK(sample_drawn_frame_general)->Unit(benchmark::kMillisecond);
} // namespace
