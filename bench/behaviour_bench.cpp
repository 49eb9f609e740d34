// `find_cover_pt_50`: one cover search of a character in a region holding 50 capsule cover
// entities, each cast through and scored; items per second are searches per second.
// `behaviour_frame/100`: the AI frame of 100 walking characters, each with the idle, hide,
// tether, coward, threaten, investigate and alarm pusher goals voting every frame, among 10
// enemies (5 of them neutral, so threatened) and 10 crates of cover, with a path graph to be
// tethered to and an alarm switch; "per_brain" is one character's share of the frame.
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/alarm_pusher_ai_goal.h"
#include "ai/coward_ai_goal.h"
#include "ai/hide_ai_goal.h"
#include "ai/investigate_ai_goal.h"
#include "ai/tether_ai_goal.h"
#include "ai/threaten_ai_goal.h"
#include "behaviour_level.h"
#include "core/path_graph.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr uint32_t evil_side = 0x1000000u;
constexpr uint32_t good_side = 0x100u;
constexpr uint32_t neutral_side = 0x10000u;

void find_cover_pt_50(benchmark::State& state)
{
  behaviour_level level;
  for (int i = 0; i < 50; ++i)
    level.body({static_cast<float>(i % 10) * 3.0f - 13.5f, 0.0f, static_cast<float>(i / 10) * 3.0f + 2.0f}, true);
  const ai_interface* ai = level.character({0.0f, 0.0f, 0.0f}, evil_side, good_side)->ai_ifc();
  const vector3d threat{1.0f, 1.0f, -10.0f};
  vector3d out;
  bool found = false;
  for (auto _ : state)
    benchmark::DoNotOptimize(found = ai->find_cover_pt(threat, out));
  state.counters["found"] = found ? 1 : 0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(find_cover_pt_50)->Unit(benchmark::kMicrosecond);

void behaviour_frame(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  behaviour_level level;
  path_graph* graph = level.tether_graph();
  level.alarm({-15.0f, 0.0f, 0.0f});
  for (int i = 0; i < 10; ++i)
  {
    level.body({static_cast<float>(i) * 3.0f - 13.5f, 0.0f, 3.0f}, true);
    level.character({static_cast<float>(i) * 3.0f - 13.5f, 0.0f, 8.0f}, i % 2 ? good_side : neutral_side, 0);
  }
  for (int i = 0; i < count; ++i)
  {
    entity* e = level.character({static_cast<float>(i % 20) * 1.5f - 14.0f, 0.0f, static_cast<float>(i / 20) * -1.5f},
                                evil_side, good_side);
    ai_interface* ai = e->ai_ifc();
    ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
    ai->set_current_path_graph(graph);
    ai->add_goal(std::make_unique<idle_ai_goal>(ai));
    ai->add_goal(std::make_unique<hide_ai_goal>(ai));
    ai->add_goal(std::make_unique<tether_ai_goal>(ai))->set_num(pstring("TETHER_DISTANCE"), 6.0f);
    ai->add_goal(std::make_unique<coward_ai_goal>(ai));
    ai->add_goal(std::make_unique<threaten_ai_goal>(ai));
    ai->add_goal(std::make_unique<investigate_ai_goal>(ai));
    ai->add_goal(std::make_unique<alarm_pusher_ai_goal>(ai));
  }
  ai_interface::stagger_ai_interfaces();
  for (auto _ : state)
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(behaviour_frame)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace
