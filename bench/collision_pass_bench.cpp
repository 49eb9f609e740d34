// The world's collision pass over 10, 100 and 1,000 moving capsule bodies among static boxed
// props, on a floor level of one region (so every body meets every other one's list entry
// in the entity phase). Each frame every body takes a step along its own circle, reported as
// its frame movement; only the pass itself is timed. In `collision_pass` the bodies share a
// field of 40 by 40 with 100 props, so that more of them crowd it and touch each other the
// more there are; in `collision_pass_spread` the field and its props grow with the bodies,
// which keeps each body's neighbours and contacts as they are at 100. At 1,000 bodies each
// prints its pass's time beside the goal of 1 ms, and its growth from 100 bodies beside the
// limit of 12 (when the 100-body run came first). A run of 150 passes or more prints a hash
// of the bodies' places and velocities after the 150th.
#include "bench_disc.h"
#include "bench_goal.h"
#include "bench_props.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "tools/world_writer.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 60.0f;

// A floor level on a temporary disc, with the registries start-up makes.
class floor_level
{
public:
  floor_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n");
    write_file(root / "bench.terx", floor_terrain().items().as_text());
    write_file(root / "bench.scn", "bench\nbench.terx\nno_script\n");
    write_file(root / "bench.sin", "");
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
  }

  ~floor_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

void add_props(world_dynamics_system& world, prop_image& image, float field, int prop_rows)
{
  const float spacing = field / static_cast<float>(prop_rows);
  for (int i = 0; i < prop_rows * prop_rows; ++i)
    add_box_prop(world, image,
                 {(static_cast<float>(i % prop_rows) + 0.5f) * spacing, 0, (static_cast<float>(i / prop_rows) + 0.5f) * spacing});
  world.get_the_terrain()->sort_entities_within_each_region();
}

struct walker
{
  bench_body* e;
  vector3d centre;
  float phase;
};

std::vector<walker> add_walkers(world_dynamics_system& world, int count, float field)
{
  std::vector<walker> out;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  for (int i = 0; i < count; ++i)
  {
    auto* e = new bench_body(EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* cap = new collision_capsule(e);
    cap->set_capsule({{0, 0.4f, 0}, {0, 1.4f, 0}, 0.4f});
    e->set_colgeom(cap);
    e->set_radius(1.8f);
    e->set_collisions_active(true, true);
    e->set_character_collisions_active(true);
    e->set_terrain_collisions_active(true);
    e->set_stationary(false);
    physical_interface* p = e->create_physical_ifc();
    p->set_flag(physical_interface::ENABLED, true);
    p->set_mass(1.0f);
    const float spacing = field / static_cast<float>(side);
    const vector3d centre{(static_cast<float>(i % side) + 0.5f) * spacing, 0,
                          (static_cast<float>(i / side) + 0.5f) * spacing};
    place_in_world(e, centre, world);
    world.guarantee_active(e);
    e->set_frame_delta_trans({0, 0, 0}, frame);
    out.push_back({e, centre, static_cast<float>(i)});
  }
  return out;
}

// A step along each walker's circle of radius 1, reported as its movement of the frame.
void step(std::vector<walker>& walkers, float t)
{
  for (walker& w : walkers)
  {
    const float a = t + w.phase;
    const vector3d target = w.centre + vector3d(std::cos(a), 0, std::sin(a));
    const vector3d move = target - w.e->get_abs_position();
    w.e->invalidate_frame_delta();
    w.e->invalidate_colgeom();
    entity_set_abs_position(w.e, target);
    w.e->set_frame_delta_trans(move, frame);
  }
}

// Every body's place and velocity, bit for bit: a faster pass must leave it as it was.
std::uint32_t hash_of(const std::vector<walker>& walkers)
{
  std::uint32_t h = 2166136261u;
  for (const walker& w : walkers)
    for (const vector3d& v : {w.e->get_abs_position(), w.e->physical_ifc()->get_velocity()})
      for (const float f : {v.x, v.y, v.z})
      {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 16777619u;
      }
  return h;
}

constexpr int hashed_passes = 150;
constexpr double goal_us = 1000.0;
constexpr double growth_limit = 12.0;

void run_pass(benchmark::State& state, const std::string& name, float field, int prop_rows)
{
  prop_image image;
  floor_level level;
  add_props(*level.engine->world, image, field, prop_rows);
  std::vector<walker> walkers = add_walkers(*level.engine->world, static_cast<int>(state.range(0)), field);
  // One full frame builds the active and candidate lists the pass works on.
  level.engine->world->frame_advance(frame);
  float t = 0.0f;
  double spent_us = 0.0;
  int passes = 0;
  std::uint32_t hash = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    t += 2.0f * frame;
    step(walkers, t);
    state.ResumeTiming();
    const double start = thread_cpu_us();
    level.engine->world->do_all_collisions(frame);
    spent_us += thread_cpu_us() - start;
    if (++passes == hashed_passes)
      hash = hash_of(walkers);
  }
  const double pass_us = spent_us / static_cast<double>(state.iterations());
  state.counters["bodies"] = static_cast<double>(walkers.size());
  state.counters["candidates"] = static_cast<double>(level.engine->world->get_collision_candidates().size());
  state.counters["pass_us"] = pass_us;
  if (passes >= hashed_passes)
  {
    char label[32];
    std::snprintf(label, sizeof label, "hash_150=%08x", static_cast<unsigned>(hash));
    state.SetLabel(label);
  }
  const double growth = growth_from(name, state.range(0), 100, pass_us);
  if (state.range(0) == 1000)
  {
    state.counters["goal_us"] = goal_us;
    state.counters["x_from_100"] = growth;
    state.counters["x_limit"] = growth_limit;
  }
}

void collision_pass(benchmark::State& state) { run_pass(state, "collision_pass", 40.0f, 10); }

void collision_pass_spread(benchmark::State& state)
{
  const float growth = std::sqrt(static_cast<float>(state.range(0)) / 100.0f);
  run_pass(state, "collision_pass_spread", 40.0f * growth, static_cast<int>(std::lround(10.0f * growth)));
}
} // namespace

BENCHMARK(collision_pass)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(collision_pass_spread)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
