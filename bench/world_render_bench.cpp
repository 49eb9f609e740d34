// The sample level drawn from a camera in its room: building the world's render list alone,
// and the whole frame, list and software rasterising on the calling thread.
#include "sample_level.h"

#include "camera/camera.h"
#include "console/debug_output.h"
#include "console/gx.h"
#include "entity/entity.h"
#include "platform/gfx/vrx_list.h"
#include "world/render_data.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float frame_time = 1.0f / 60.0f;

// The sample level with a camera in its room, after 30 frames.
class sample_view
{
public:
  sample_view()
  {
    level.load();
    // The hero camera's first point, looking across the room.
    world_dynamics_system& world = *level.engine->world;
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

  // The world's list of one frame; the list is begun and, with `draw`, rasterised.
  void frame(bool draw)
  {
    vrxListInit();
    level.engine->world->render(*cam, 0);
    if (draw)
      vrxListSend(false);
  }

  sample_level level;
  camera* cam = nullptr;
};

// Microseconds per frame of the region walk, picking and queueing into the render list.
void sample_world_list(benchmark::State& state)
{
  sample_view view;
  for (auto _ : state)
    view.frame(false);
  const render_data& drawn = view.level.engine->world->get_render_data();
  state.counters["regions"] = static_cast<double>(drawn.regions.size());
  state.counters["entities"] = static_cast<double>(drawn.entities.size());
}
BENCHMARK(sample_world_list)->Unit(benchmark::kMicrosecond);

// Milliseconds per whole drawn frame, the list and its rasterising, beside the limit of a
// quarter of the console's frame.
void drawn_frames(benchmark::State& state, bool general_shading)
{
  sample_view view;
  console::gx::set_general_shading(general_shading);
  for (auto _ : state)
    view.frame(true);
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
