// Crowds: the per-frame costs that grow with the number of characters, at 10, 100 and 1,000.
// `crowd_frame/KIND/N` is a whole world frame of a roof of 60 x 60 (a copy of the built disc
// with one more level) holding the hero and N characters of the disc, read from their own
// entity and AI files: KIND 0 stands sentries on a grid over the roof, 1 walks patrollers
// round a lattice of patrol points (each walk step with its cliff test), 2 sends the street
// level's melee thugs at the hero from all round him (he cannot die, so the fight goes on).
// `crowd_senses/N` is one frame of both senses of every thug of the fight, each updating
// every frame. Each prints `per_character`, microseconds of CPU time a character, and at
// 1,000 its growth from 100 (`x_from_100`, when the 100 run came first) beside `x_limit`
// (1.3); the fight at 1,000 prints `frame_ms` beside `goal_ms` (a tenth of a frame). A run
// labels itself `hash=` with a hash of every character's place after its frames: a change
// that should leave the results alone must leave it as it was.
#include "sample_level.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_sense.h"
#include "bench_goal.h"
#include "console/debug_output.h"
#include "core/random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/item.h"
#include "entity/world_hooks.h"
#include "tools/world_writer.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr float crowd_dt = 1.0f / 60.0f;
constexpr float roof_half = 30.0f;
constexpr double growth_limit = 1.3;
constexpr double fight_goal_ms = 1000.0 / 60.0 / 10.0;
// Frames before the timed ones: the thugs run in and the patrollers find their points.
constexpr int settling_frames = 240;
constexpr int timed_frames = 120;

enum crowd_kind
{
  standing,
  patrolling,
  fighting
};

const char* const character_files[] = {"characters\\sentry\\sentry", "characters\\patroller\\patroller",
                                       "characters\\street_thug\\street_slugger"};

// A copy of the built disc, made once a run and removed at its end.
const std::filesystem::path& crowd_disc()
{
  struct copied
  {
    std::filesystem::path root;
    copied()
    {
      std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-crowd-XXXXXX").string();
      if (!mkdtemp(pattern.data()))
        std::abort();
      root = pattern;
      std::filesystem::copy(TARNOK_SAMPLE_DISC, root, std::filesystem::copy_options::recursive);
    }
    ~copied() { std::filesystem::remove_all(root); }
  };
  static const copied disc;
  return disc.root;
}

// The patrol points: a lattice of 8 x 8 over the roof, each joined to its neighbours.
std::string patrol_lattice()
{
  constexpr int side = 8;
  constexpr float step = 7.0f;
  std::string out = "ROOF_PATROL\n";
  char line[96];
  for (int i = 0; i < side * side; ++i)
  {
    std::snprintf(line, sizeof line, "node %g 1 %g 0\n", (static_cast<float>(i % side) - 3.5f) * step,
                  (static_cast<float>(i / side) - 3.5f) * step);
    out += line;
  }
  for (int i = 0; i < side * side; ++i)
    for (const int j : {i % side + 1 < side ? i + 1 : -1, i + side < side * side ? i + side : -1})
      if (j >= 0)
      {
        std::snprintf(line, sizeof line, "edge %d %d 1 256\n", i, j);
        out += line;
      }
  return out + "chunkend\n";
}

// Where character i of n stands: the fighters on a disc round the hero, within their eyes'
// reach of him; the others on a grid over the roof.
vector3d place_of(crowd_kind kind, int i, int n)
{
  if (kind == fighting)
  {
    const float r = 3.0f + 24.0f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    const float a = 2.3999632f * static_cast<float>(i);
    return {r * std::cos(a), 0.0f, r * std::sin(a)};
  }
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  const float step = 2.0f * (roof_half - 2.0f) / static_cast<float>(side);
  return {(static_cast<float>(i % side) + 0.5f) * step - (roof_half - 2.0f), 0.0f,
          (static_cast<float>(i / side) + 0.5f) * step - (roof_half - 2.0f)};
}

std::string crowd_scene(crowd_kind kind, int n)
{
  std::string out = "crowd\ncrowd.terx\nno_script\nentities:\nentity HERO_START levels\\sample\\start pos 0 0 0 chunkend\n";
  char line[160];
  for (int i = 0; i < n; ++i)
  {
    const vector3d at = place_of(kind, i, n);
    std::snprintf(line, sizeof line, "entity CROWD_%04d %s pos %g 0 %g lookat 0 0 0 chunkend\n", i, character_files[kind],
                  at.x, at.z);
    out += line;
  }
  out += "chunkend\n";
  if (kind == patrolling)
  {
    out += "paths:\n" + patrol_lattice() + "assign:\n";
    for (int i = 0; i < n; ++i)
    {
      std::snprintf(line, sizeof line, "CROWD_%04d ROOF_PATROL\n", i);
      out += line;
    }
    out += "chunkend\nchunkend\n";
  }
  return out + "chunkend\n";
}

// The roof level with its crowd, loaded and settled.
class crowd_level
{
public:
  crowd_level(crowd_kind kind, int n) : level(write_level(kind, n))
  {
    install_ai_hooks();
    g_world_hooks.check_item_pickups = item::check_world_pickups;
    tarnok::srand(1);
    level.load("levels\\crowd\\crowd");
    world = level.engine->world.get();
    if (entity* hero = world->get_hero_ptr(0); hero && hero->damage_ifc())
    {
      hero->damage_ifc()->set_max_hit_points(2000000000);
      hero->damage_ifc()->set_hit_points(2000000000);
    }
    console::debug_output::set_enabled(false);
    for (int i = 0; i < settling_frames; ++i)
      world->frame_advance(crowd_dt);
  }
  ~crowd_level()
  {
    console::debug_output::set_enabled(true);
    g_world_hooks.check_item_pickups = nullptr;
  }
  crowd_level(const crowd_level&) = delete;
  crowd_level& operator=(const crowd_level&) = delete;

  int characters() const { return static_cast<int>(ai_interface::get_all().size()) - 1; }

  // Every character's place, bit for bit.
  static std::uint32_t hash_of_places()
  {
    std::uint32_t h = 2166136261u;
    for (const ai_interface* ai : ai_interface::get_all())
    {
      const vector3d p = ai->get_my_entity()->get_abs_position();
      for (const float f : {p.x, p.y, p.z})
      {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 16777619u;
      }
    }
    return h;
  }

  sample_level level;
  world_dynamics_system* world = nullptr;

private:
  static const char* write_level(crowd_kind kind, int n)
  {
    const std::filesystem::path& root = crowd_disc();
    console::dvd::set_root(root);
    const std::filesystem::path dir = root / "levels" / "crowd";
    write_file(dir / "crowd.terx",
               blocked_hall_terrain("roof", {-roof_half, 0.0f, -roof_half}, {roof_half, 20.0f, roof_half}, {})
                   .items()
                   .as_text());
    write_file(dir / "crowd.sin", "chunkend\n");
    write_file(dir / "crowd.scn", crowd_scene(kind, n));
    return root.c_str();
  }
};

// Prints the per-character figures and the growth from 100 of benchmark `name`.
void report(benchmark::State& state, const std::string& name, int characters, double spent_us, bool goal)
{
  const double per_frame_us = spent_us / static_cast<double>(state.iterations());
  const double per_character = per_frame_us / characters;
  state.counters["characters"] = characters;
  state.counters["per_character"] = per_character;
  const double growth = growth_from(name, characters, 100, per_character);
  if (characters == 1000)
  {
    state.counters["x_from_100"] = growth;
    state.counters["x_limit"] = growth_limit;
    if (goal)
    {
      state.counters["frame_ms"] = per_frame_us / 1000.0;
      state.counters["goal_ms"] = fight_goal_ms;
    }
  }
  char label[32];
  std::snprintf(label, sizeof label, "hash=%08x", static_cast<unsigned>(crowd_level::hash_of_places()));
  state.SetLabel(label);
}

void crowd_frame(benchmark::State& state)
{
  const auto kind = static_cast<crowd_kind>(state.range(0));
  crowd_level crowd(kind, static_cast<int>(state.range(1)));
  double spent_us = 0.0;
  for (auto _ : state)
  {
    const double start = thread_cpu_us();
    crowd.world->frame_advance(crowd_dt);
    spent_us += thread_cpu_us() - start;
  }
  report(state, "crowd_frame/" + std::to_string(kind), crowd.characters(), spent_us, kind == fighting);
}
BENCHMARK(crowd_frame)
    ->ArgsProduct({{standing, patrolling, fighting}, {10, 100, 1000}})
    ->Iterations(timed_frames)
    ->Unit(benchmark::kMicrosecond);

void crowd_senses(benchmark::State& state)
{
  crowd_level crowd(fighting, static_cast<int>(state.range(0)));
  double spent_us = 0.0;
  int detections = 0;
  for (auto _ : state)
  {
    const double start = thread_cpu_us();
    // The senses search as they do in a world frame.
    const world_frame_log frame(*crowd.world);
    for (ai_interface* ai : ai_interface::get_all())
      for (ai_sense* sense : {static_cast<ai_sense*>(&ai->get_eyes()), static_cast<ai_sense*>(&ai->get_ears())})
      {
        sense->update_timer = 0.0f;
        detections += sense->frame_advance_detection(crowd_dt);
      }
    spent_us += thread_cpu_us() - start;
  }
  state.counters["detections"] = static_cast<double>(detections) / static_cast<double>(state.iterations());
  report(state, "crowd_senses", crowd.characters(), spent_us, false);
}
BENCHMARK(crowd_senses)->Arg(10)->Arg(100)->Arg(1000)->Iterations(timed_frames)->Unit(benchmark::kMicrosecond);
} // namespace
