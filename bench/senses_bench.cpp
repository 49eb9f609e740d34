// `senses_frame/N`: one frame of every sense of N guards (10, 100 and 300) on two teams,
// spread over a grid of 8 x 8 rooms of 5 x 5 joined by portals, each updating every frame:
// the ears hear the cue each guard makes, the eyes see the other team through the two sight
// casts. The "per_guard" counter is one guard's eyes and ears.
// `action_acquire_release`: a goal taking an animation action from its pool and handing it
// back; the "pairs" counter is acquire-release pairs a second.
#include "ai/ai_cue.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "bench_disc.h"
#include "core/random.h"
#include "entity/entity.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr int rooms = 8;
constexpr float room_size = 5.0f;
constexpr float field = rooms * room_size;

class bench_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface* to) const override { return new bench_goal(to); }
  float calculate_priority(float) override { return priority = 0.0f; }
};

class guard_level
{
public:
  explicit guard_level(int guards)
  {
    root = make_bench_disc();
    write_brain_floor_level(root);
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n");
    const grid_terrain grid = grid_rooms_terrain(rooms, room_size);
    for (const auto& [name, mesh] : grid.portal_meshes)
      write_file(root / (name + ".txtmesh"), mesh);
    write_file(root / "bench.terx", grid.source.items().as_text());
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    cues = std::make_unique<ai_cue_manager>();
    ai_cue_manager::instance = cues.get();
    world_dynamics_system& world = *g_world_ptr;
    tarnok::srand(1);
    for (int i = 0; i < guards; ++i)
    {
      const vector3d at{field * tarnok::rand_fraction(), 0.0f, field * tarnok::rand_fraction()};
      const float yaw = 6.2831853f * tarnok::rand_fraction();
      ai_interface* ai = add_team_brain(world, at, {std::sin(yaw), 0.0f, std::cos(yaw)}, i % 2 == 0);
      ai->get_eyes().update_freq = 0.0f;
      ai->get_ears().update_freq = 0.0f;
      cues->add_cue(at + vector3d{0.0f, 1.0f, 0.0f}, ai->get_my_entity(), 50.0f, 1.0f, 0.0f, -1.0f, stringx(),
                    ai_cue::flag_audible);
    }
  }
  ~guard_level()
  {
    ai_cue_manager::instance = nullptr;
    cues.reset();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  guard_level(const guard_level&) = delete;
  guard_level& operator=(const guard_level&) = delete;

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::unique_ptr<ai_cue_manager> cues;
};

void senses_frame(benchmark::State& state)
{
  const int guards = static_cast<int>(state.range(0));
  guard_level level(guards);
  int detections = 0;
  for (auto _ : state)
    for (ai_interface* ai : ai_interface::get_all())
      for (ai_sense* sense : {static_cast<ai_sense*>(&ai->get_eyes()), static_cast<ai_sense*>(&ai->get_ears())})
      {
        sense->cue.kill();
        detections += sense->frame_advance_detection(1.0f / 60.0f);
      }
  state.counters["detections"] =
      benchmark::Counter(static_cast<double>(detections) / static_cast<double>(state.iterations()));
  state.counters["per_guard"] = benchmark::Counter(static_cast<double>(state.iterations()) * guards,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(senses_frame)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void action_acquire_release(benchmark::State& state)
{
  guard_level level(1);
  ai_interface* ai = ai_interface::get_all().front();
  ai_goal* goal = ai->add_goal(std::make_unique<bench_goal>(ai));
  for (auto _ : state)
  {
    anim_ai_action* a = anim_ai_action::acquire(goal);
    benchmark::DoNotOptimize(a);
    a->release();
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(action_acquire_release);
} // namespace
