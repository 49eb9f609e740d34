// The hero's chase camera, in microseconds per frame: a whole frame in a duct so narrow that a
// feeler touches on every pass (twenty passes a frame), and a tracked frame along a camera path
// of one 400-node spline while the hero walks beside it.
#include "bench_disc.h"

#include "camera/tarnok_camera.h"
#include "core/path_graph.h"
#include "core/random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace
{
constexpr float chase_bench_dt = 1.0f / 60.0f;

// A duct along x, 0.16 wide and 2.5 high, with the hero in it looking along +x and the camera
// to be six behind.
struct duct_level
{
  duct_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n");
    write_file(root / "duct.terx", hall_terrain({-20, 0, -0.08f}, {20, 2.5f, 0.08f}, {}).items().as_text());
    write_file(root / "duct.scn", "duct\nduct.terx\nno_script\n");
    write_file(root / "duct.sin", "");
    engine.emplace();
    engine->load_quietly("duct", "hero");
  }
  ~duct_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }
  duct_level(const duct_level&) = delete;
  duct_level& operator=(const duct_level&) = delete;

  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

void chase_camera_duct_frame(benchmark::State& state)
{
  duct_level level;
  world_dynamics_system& world = *level.engine->world;
  entity hero(entity_id("DUCT_HERO"), 0);
  hero.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {0, 0, 0}));
  hero.compute_sector(*world.get_the_terrain(), false);
  tarnok_camera cam(entity_id("DUCT_CHASE"), &hero);
  cam.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {-6, 1, 0}));
  cam.compute_sector(*world.get_the_terrain(), false);
  cam.set_xz_distance(6.0f, 0.0f);
  cam.set_y_distance(0.0f, 0.0f);
  cam.vent_camera = false;
  tarnok::srand(1);
  long colliding = 0;
  double pulled_in = 0.0;
  for (auto _ : state)
  {
    if (cam.shake_time_left <= 0.0f)
      cam.start_shake(cam.get_abs_position(), 10.0f, 0.05f, 1.0f);
    if (cam.jolt_count < 0)
      cam.start_jolt(1.0f, 2, 0.7f);
    // Each frame starts from six behind, so the view line and every feeler pass run again.
    cam.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {-6, 1, 0}));
    cam.frame_advance(chase_bench_dt);
    colliding += cam.colliding;
    pulled_in += static_cast<double>(cam.get_abs_position().x + 6.0f);
  }
  // Twenty feeler passes take the candidate 1.5 in; the camera moves three quarters of the way.
  const double frames = static_cast<double>(state.iterations());
  state.counters["colliding"] = static_cast<double>(colliding) / frames;
  state.counters["pulled_in"] = pulled_in / frames;
}
BENCHMARK(chase_camera_duct_frame)->Unit(benchmark::kMicrosecond);

region_node bench_track_region{nullptr};

// One spline edge through 400 nodes half a unit apart along x, weaving in z; the camera
// holds 5 from a hero walking 3 beside it.
void chase_camera_tracked_frame(benchmark::State& state)
{
  entity_manager registry;
  entity_manager::instance = &registry;
  g_path_graph_hooks.find_region = [](const vector3d&) { return &bench_track_region; };
  path_graph track;
  track.make_camera_path();
  constexpr int nodes = 400;
  for (int i = 0; i < nodes; ++i)
  {
    const float x = 0.5f * static_cast<float>(i);
    track.add_node({x, 1.0f, -3.0f + 0.5f * std::sin(0.1f * x)}, 0);
  }
  std::vector<int> order(nodes);
  std::iota(order.begin(), order.end(), 0);
  track.add_spline(nodes, order.data(), 0, 1.0f);
  camera_track_params& params = *track.get_camera_track();
  params.detach_min_distance_squared = 0.0f;
  params.detach_max_distance_squared = 1000.0f;

  entity hero(entity_id("TRACK_HERO"), 0);
  tarnok_camera cam(entity_id("TRACK_CHASE"), &hero);
  cam.desired_distance = 5.0f;
  long frame = 0;
  long floated = 0;
  const auto restart = [&] {
    frame = 0;
    cam.track_edge = nullptr;
    cam.track_graph = nullptr;
    cam.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {1, 1, -3}));
    cam.set_tracked_mode(0.0f, &track, false);
    cam.track_pos = {1.0f, 0, 0.0f};
  };
  restart();
  for (auto _ : state)
  {
    // The hero walks the path's length at 3 units a second, then starts over.
    const float x = 5.0f + 0.05f * static_cast<float>(frame++);
    if (x > 0.5f * nodes - 5.0f)
      restart();
    hero.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {x, 0, 1}));
    cam.frame_advance(chase_bench_dt);
    floated += cam.track_floated;
  }
  state.counters["floated"] = static_cast<double>(floated) / static_cast<double>(state.iterations());
  g_path_graph_hooks.find_region = nullptr;
  entity_manager::instance = nullptr;
}
BENCHMARK(chase_camera_tracked_frame)->Unit(benchmark::kMicrosecond);
} // namespace
