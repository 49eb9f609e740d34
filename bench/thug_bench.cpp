// `armed_thugs_frame/10`, `/50`, `/100` and `/1000`: the brain frame of that many armed
// thugs, each with the armed thug goal and a pistol with a clip, walking and shooting at as
// many characters of the other side standing across the floor (shots that do no damage, so
// the fight goes on); "per_brain" is one thug's share, "drawn" the pistols in hand at the
// end, and at 1,000 "x_from_100" the growth of the share from 100 (when that ran first).
#include "ai/ai_locomotion_walk.h"
#include "behaviour_level.h"
#include "bench_goal.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "items/gun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint32_t evil_side = 0x1000000u;
constexpr uint32_t good_side = 0x100u;

gun* carry_pistol(entity* e)
{
  auto* g = new gun(entity_id::make_unique_id(), ITEM, 0u);
  g->name = stringx("PISTOL");
  g->min_range = 0.0f;
  g->max_range = 30.0f;
  g->ai_flags = handheld_item::AI_PISTOL;
  g->drawn_limb = stringx("BIP01 R HAND");
  g->ammo_per_clip = 12;
  g->ammo_in_clip = 12;
  g->safety_on = false;
  g->reload_time = 0.25f;
  g->damage = 0;
  e->add_item(g);
  return g;
}

void armed_thugs_frame(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  behaviour_level level;
  std::vector<gun*> pistols;
  for (int i = 0; i < count; ++i)
  {
    const float x = static_cast<float>(i % 10) * 3.0f - 13.5f;
    const float z = static_cast<float>(i / 10) * 2.0f;
    level.character({x, 0.0f, z + 12.0f}, good_side, evil_side);
    entity* thug = level.character({x, 0.0f, z}, evil_side, good_side);
    ai_interface* ai = thug->ai_ifc();
    ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
    ai->add_goal(std::make_unique<commando_ai_goal>(ai));
    pistols.push_back(carry_pistol(thug));
  }
  ai_interface::stagger_ai_interfaces();
  for (int n = 0; n < 60; ++n)
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
  const double start = thread_cpu_us();
  for (auto _ : state)
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
  const double per_brain_us = (thread_cpu_us() - start) / (static_cast<double>(state.iterations()) * count);
  const double growth = growth_from("armed_thugs_frame", count, 100, per_brain_us);
  if (count == 1000)
    state.counters["x_from_100"] = growth;
  int drawn = 0;
  for (const gun* g : pistols)
    drawn += g->is_drawn() ? 1 : 0;
  state.counters["drawn"] = drawn;
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(armed_thugs_frame)->Arg(10)->Arg(50)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
