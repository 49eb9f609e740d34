// The hero's brain frame on the sample level: his goal and the hero locomotion reading the
// pad, turning, starting, running and stopping as a stick pattern moves him round the room.
// The world frame goes on round it untimed; only the hero's brain is timed.
#include "sample_level.h"

#include "ai/ai_hooks.h"
#include "camera/camera.h"
#include "console/debug_output.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr float hero_bench_dt = 1.0f / 60.0f;
constexpr int stick_forward_control = 194;
constexpr int stick_side_control = 195;

entity* hero_bench_view = nullptr;
ai_interface* hero_bench_brain = nullptr;
long hero_bench_frame = 0;
double hero_bench_seconds = 0.0;

// Two seconds to the right, half a second let go, two seconds to the left, a second half
// pushed forward, half a second let go: runs, turns, walks and stops in turn.
float hero_bench_stick(int control)
{
  const long t = hero_bench_frame % 360;
  if (control == stick_side_control)
    return t < 120 ? 1.0f : (t >= 150 && t < 270 ? -1.0f : 0.0f);
  if (control == stick_forward_control)
    return t >= 270 && t < 330 ? 0.5f : 0.0f;
  return 0.0f;
}

float hero_bench_no_delta(int) { return 0.0f; }

// The world's AI step: the hero's brain alone, timed.
void hero_bench_advance(float dt)
{
  const auto start = std::chrono::steady_clock::now();
  if (hero_bench_brain->is_active())
  {
    hero_bench_brain->get_locomotion()->init_default_animations(false);
    hero_bench_brain->frame_advance(dt);
  }
  hero_bench_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Microseconds of the hero's brain per world frame, after the crate's scene has handed him
// back; "ground_modes" is the share of frames he spent standing and running.
void hero_brain_frame(benchmark::State& state)
{
  sample_level level;
  install_ai_hooks();
  install_hero_ai_makers();
  level.load();
  world_dynamics_system& world = *level.engine->world;
  auto* view = new camera(nullptr, entity_id("BENCH_VIEW"), CAMERA);
  world.add_to_entities(view);
  view->set_rel_po(po({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-6.0f, 2.0f, 0.0f}));
  hero_bench_view = view;
  g_world_hooks.current_view_camera = [](int) { return hero_bench_view; };
  const entity* hero_entity = world.get_hero_ptr(0);
  hero_bench_brain = hero_entity ? hero_entity->ai_ifc() : nullptr;
  if (!hero_bench_brain || !hero_bench_brain->get_locomotion() ||
      hero_bench_brain->get_locomotion()->get_type() != ai_locomotion::HERO)
  {
    state.SkipWithError("the sample level's hero has no hero locomotion");
    return;
  }
  const auto* hero = static_cast<const ai_locomotion_tarnok*>(hero_bench_brain->get_locomotion());
  level.input.set_control_state_monkey_callback(hero_bench_stick);
  level.input.set_control_delta_monkey_callback(hero_bench_no_delta);
  g_world_hooks.ai_advance = hero_bench_advance;
  console::debug_output::set_enabled(false);
  hero_bench_frame = 0;
  while (hero->mode != ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING && hero_bench_frame < 600)
  {
    world.frame_advance(hero_bench_dt);
    ++hero_bench_frame;
  }
  long ground = 0;
  for (auto _ : state)
  {
    hero_bench_seconds = 0.0;
    world.frame_advance(hero_bench_dt);
    ++hero_bench_frame;
    ground += hero->mode == ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
    state.SetIterationTime(hero_bench_seconds);
  }
  console::debug_output::set_enabled(true);
  state.counters["ground_modes"] = static_cast<double>(ground) / static_cast<double>(state.iterations());
  g_world_hooks.current_view_camera = nullptr;
  level.input.set_control_state_monkey_callback(nullptr);
  level.input.set_control_delta_monkey_callback(nullptr);
  hero_bench_view = nullptr;
  hero_bench_brain = nullptr;
}
BENCHMARK(hero_brain_frame)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
