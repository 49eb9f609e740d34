// Entity searches by radius (`entity::find_entities`) in a level of 1,024 entities spread
// over a grid of 8 x 8 rooms of 5 x 5 joined by portals, from points spread over the
// level, with radii of 2, 5 and 10 (reaching about 1, 4 and 12 rooms), with and without
// the line-of-sight test against colliding entities; 64 of the entities are boxed props.
#include "grid_level.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int entity_count = 1024;
constexpr int prop_count = 64;

void find_entities(benchmark::State& state)
{
  grid_level level(entity_count, prop_count);
  const std::vector<vector3d> points = grid_level::points(256, 1.0f);
  const float radius = static_cast<float>(state.range(0));
  const int flags = 0x1 | (state.range(1) ? static_cast<int>(entity::SEARCH_SIGHT_ENTITIES) : 0);
  entity searcher(ANONYMOUS, 0);
  size_t i = 0;
  std::int64_t found = 0;
  for (auto _ : state)
  {
    found += searcher.find_entities(flags, points[i], radius, nullptr, true);
    i = (i + 1) % points.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["found per search"] =
      static_cast<double>(found) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  entity::destroy_static_entity_pointers();
}

BENCHMARK(find_entities)->ArgsProduct({{2, 5, 10}, {0, 1}})->ArgNames({"radius", "sight"});
} // namespace
