// `threat_frame/P`: the AI frame of 100 brains on two teams of 50 facing each other 10
// units apart on open ground, each enemy in sight of the other team, so that every brain's
// threat assessment weighs 50 candidates through its eyes (ranges, arcs and the two sight
// casts). P = 0: threat assessment and fear every frame; P = 1: at the default periods
// (0.5 s for threats, 0.25 s for fear, staggered). Radio reports go out at their own
// 0.5 s pace in both. The "per_brain" counter is the time of one brain's frame.
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "entity/entity.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace
{
constexpr int team_size = 50;

class threat_level
{
public:
  threat_level()
  {
    root = make_bench_disc();
    write_brain_floor_level(root);
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    world_dynamics_system& world = *g_world_ptr;
    for (int i = 0; i < 2 * team_size; ++i)
    {
      const bool evil = i % 2 == 0;
      const float x = static_cast<float>(i / 2) * 0.8f - 20.0f;
      ai_interface* ai =
          add_team_brain(world, {x, 0.0f, evil ? 0.0f : 10.0f}, {0.0f, 0.0f, evil ? 1.0f : -1.0f}, evil);
      ai->get_eyes().max_dist = 40.0f;
      ai->get_eyes().xz_arc = 3.0f;
    }
    ai_interface::stagger_ai_interfaces();
  }
  ~threat_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }
  threat_level(const threat_level&) = delete;
  threat_level& operator=(const threat_level&) = delete;

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

void threat_frame(benchmark::State& state)
{
  const bool every_frame = state.range(0) == 0;
  threat_level level;
  if (every_frame)
    for (ai_interface* ai : ai_interface::get_all())
      ai->threat_period = 0.0f;
  for (auto _ : state)
  {
    if (every_frame)
      for (ai_interface* ai : ai_interface::get_all())
        ai->fear_countdown = 0.0f;
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
  }
  int with_threat = 0;
  for (const ai_interface* ai : ai_interface::get_all())
    with_threat += ai->get_current_threat().get_entity() != nullptr;
  state.counters["with_threat"] = with_threat;
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 * team_size,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(threat_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
