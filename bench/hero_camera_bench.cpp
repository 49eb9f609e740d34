// The follow-camera hooks on the sample level: the hero locomotion steering its chase camera
// once a frame while the hero runs across the view, stands, falls and crawls in turn.
#include "sample_level.h"

#include "ai/ai_hooks.h"
#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "console/debug_output.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <numbers>

namespace
{
constexpr float camera_bench_dt = 1.0f / 60.0f;
using camera_loco = ai_locomotion_tarnok;
entity* camera_bench_view = nullptr;

// A second each: running across the view, standing still, falling, crawling on the floor.
void pose_for_frame(camera_loco& hero, long frame)
{
  const long phase = (frame / 60) % 4;
  const camera_loco::eLocoMode modes[4] = {camera_loco::LOCO_MODE_STANDING_AND_RUNNING,
                                           camera_loco::LOCO_MODE_STANDING_AND_RUNNING, camera_loco::LOCO_MODE_FALLING,
                                           camera_loco::LOCO_MODE_CROUCHED_AND_CRAWLING};
  hero.prev_mode = hero.mode;
  hero.mode = modes[phase];
  hero.stick_angle = phase == 0 ? std::numbers::pi_v<float> / 2.0f : 0.0f;
  hero.stick_magnitude = phase == 0 || phase == 3 ? 1.0f : 0.0f;
}

// Microseconds of update_camera per frame; "auto_corrects" is the share of frames with an
// auto-correct running.
void hero_camera_hooks(benchmark::State& state)
{
  sample_level level;
  install_ai_hooks();
  install_hero_ai_makers();
  level.load();
  world_dynamics_system& world = *level.engine->world;
  console::debug_output::set_enabled(false);
  for (int i = 0; i < 120; ++i)
    world.frame_advance(camera_bench_dt);
  entity* hero_entity = world.get_hero_ptr(0);
  ai_interface* brain = hero_entity ? hero_entity->ai_ifc() : nullptr;
  auto* cam = dynamic_cast<tarnok_camera*>(world.get_player_camera(0));
  if (!brain || !brain->get_locomotion() || brain->get_locomotion()->get_type() != ai_locomotion::HERO || !cam)
  {
    console::debug_output::set_enabled(true);
    state.SkipWithError("the sample level's hero has no hero locomotion or chase camera");
    return;
  }
  auto& hero = *static_cast<camera_loco*>(brain->get_locomotion());
  hero.hero_camera = cam;
  // The chase camera is the player's view, so a steady stick counts.
  camera_bench_view = cam;
  g_world_hooks.current_view_camera = [](int) { return camera_bench_view; };
  brain->play_animation(pstring("RUN"), camera_loco::loop_slot, 0x205, nullptr, false);
  long frame = 0;
  long corrects = 0;
  for (auto _ : state)
  {
    pose_for_frame(hero, frame++);
    const auto start = std::chrono::steady_clock::now();
    hero.update_camera(camera_bench_dt);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    corrects += hero.auto_correct_running;
    cam->frame_advance(camera_bench_dt);
  }
  console::debug_output::set_enabled(true);
  g_world_hooks.current_view_camera = nullptr;
  camera_bench_view = nullptr;
  state.counters["auto_corrects"] = static_cast<double>(corrects) / static_cast<double>(state.iterations());
}
BENCHMARK(hero_camera_hooks)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
