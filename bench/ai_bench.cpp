// The AI frame (`ai_interface::frame_advance_ai_interfaces`) of 10, 100 and 1,000 brains in
// an empty level, each with a locomotion, half of them walking to a far destination and the
// others turning now and then, and three goals whose priorities change from frame to frame so that the vote
// sometimes changes its winner. The "per_brain" counter is the time of one brain's frame, and
// at 1,000 "x_from_100" its growth from 100 (when that ran first).
// `ai_block_read`: a character's AI block (locomotion, teams, senses, voice, two goals and a
// goal pack, and an included AI file) read into a fresh brain, as a level's characters read
// theirs; items per second are blocks read per second.
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "bench_goal.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_id.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// Walks without arriving.
class bench_walk : public ai_locomotion
{
public:
  explicit bench_walk(ai_interface* owner) : ai_locomotion(owner, WALK) {}
  bool process_movement(float) override { return false; }
};

// A goal whose priority wanders with the frames.
class bench_goal : public ai_goal
{
public:
  bench_goal(ai_interface* owner, float phase_in) : ai_goal(owner), phase(phase_in) { type_name = pstring("BENCH"); }
  ai_goal* make_copy(ai_interface* to) const override { return new bench_goal(to, phase); }
  float calculate_priority(float dt) override
  {
    phase += dt;
    priority = 0.5f + 0.4f * static_cast<float>((static_cast<int>(phase * 7.0f) % 5)) / 5.0f;
    return priority;
  }

private:
  float phase;
};

// A level on a temporary disc, with the drop shadow and melee effects the brains load.
class ai_level
{
public:
  explicit ai_level(int brains)
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.ENT]\n\\\n[.ENX]\n\\\n[.AI]\n\\\n[.GPK]\n\\\n[.TXT]\n\\\n");
    write_file(root / "bench_block.txt",
               "ai_file bench_guard\n"
               "locomotion: type walk walk_speed 2.5 run_speed 6 turn_rate 4 chunkend\n"
               "teams: team EVIL_1 team_id 2 enemy: GOOD HERO chunkend chunkend\n"
               "eyes: min_dist 1 max_dist 25 xz_arc 2 y_arc 1 chunkend\n"
               "ears: max_dist 15 chunkend\n"
               "voice: volume 0.8 chunkend\n"
               "goals: idle: fidget_time 5 chunkend follow: priority_mod 2 chunkend packages: bench_pack chunkend "
               "chunkend\n"
               "chunkend\n");
    write_file(root / "bench_guard.ai", "threat_freq 0.5\nmelee_distance 1.5\nchunkend\n");
    write_file(root / "bench_pack.gpk", "idle: fidget_vo_time 8 chunkend\nguard: chunkend\n");
    write_file(root / "items" / "entities" / "dropshadow.ent", "NEWENT\nnode dropshadow\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreacta.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreactb.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    engine.emplace();
    tarnok::srand(1);
    for (int i = 0; i < brains; ++i)
    {
      const float x = static_cast<float>(i % 32) * 2.0f;
      const float z = static_cast<float>(i / 32) * 2.0f;
      characters.push_back(std::make_unique<entity>(entity_id::make_unique_id(), EFLAG_VISIBLE));
      entity* e = characters.back().get();
      e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {x, 0.0f, z}));
      ai_interface* ai = e->create_ai_ifc();
      ai->set_flag(ai_interface::flag_active, true);
      ai->set_locomotion(std::make_unique<bench_walk>(ai));
      for (int g = 0; g < 3; ++g)
        ai->add_goal(std::make_unique<bench_goal>(ai, tarnok::random() * 3.0f));
      if (i % 2 == 0)
        ai->goto_position({x + 100.0f, 0.0f, z}, 1.0f, false, false, false);
    }
    ai_interface::stagger_ai_interfaces();
  }
  ~ai_level()
  {
    characters.clear();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  ai_level(const ai_level&) = delete;
  ai_level& operator=(const ai_level&) = delete;

  std::vector<std::unique_ptr<entity>> characters;

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

void ai_frame(benchmark::State& state)
{
  const int brains = static_cast<int>(state.range(0));
  ai_level level(brains);
  long frame = 0;
  const double start = thread_cpu_us();
  for (auto _ : state)
  {
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
    // Every brain that stands still gets a turn to make now and then.
    if (++frame % 30 == 0)
      for (const auto& e : level.characters)
        e->ai_ifc()->get_locomotion()->set_facing({std::sin(frame * 0.1f), 0.0f, std::cos(frame * 0.1f)}, 1.0f);
  }
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * brains,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const double per_brain_us = (thread_cpu_us() - start) / (static_cast<double>(state.iterations()) * brains);
  const double growth = growth_from("ai_frame", brains, 100, per_brain_us);
  if (brains == 1000)
    state.counters["x_from_100"] = growth;
}
BENCHMARK(ai_frame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void ai_block_read(benchmark::State& state)
{
  // One brain stays, so the shared pools and effects are made once.
  ai_level level(1);
  entity reader(entity_id::make_unique_id(), EFLAG_VISIBLE);
  for (auto _ : state)
  {
    reader.create_ai_ifc()->set_flag(ai_interface::flag_active, true);
    chunk_file f;
    f.open(stringx("bench_block.txt"), chunk_file::text_only | 1);
    reader.ai_ifc()->read_data(f);
    f.close();
    benchmark::DoNotOptimize(reader.ai_ifc()->get_goals().size());
    reader.destroy_ai_ifc();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ai_block_read)->Unit(benchmark::kMicrosecond);
} // namespace
