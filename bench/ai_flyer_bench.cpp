// 50 helicopters and 50 winged flyers in a hall 100 by 30 by 100 with three pillars of
// terrain and 64 boxed props on its floor. Each flyer goes round its own ring of eight points
// between 1.5 and 4.5 high, taking the next point as soon as it leaves service, so that it
// keeps turning, banking, climbing and diving among the props (they arrive about once a second
// each); they keep 1 clear of the floor and have no collision geometry, so every move is
// probed and slid by the flyers themselves, and the brain holding the token also casts
// against the props. The time is one AI frame of all brains
// (`ai_interface::frame_advance_ai_interfaces`); "per_flyer" is one flyer's share.
#include "ai/ai_interface.h"
#include "ai/ai_locomotion_helicopter.h"
#include "ai/ai_locomotion_winged.h"
#include "bench_disc.h"
#include "bench_props.h"
#include "core/random.h"
#include "tools/world_writer.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float flyer_frame = 1.0f / 60.0f;
constexpr int ring_points = 8;

struct flyer
{
  ai_interface* brain;
  vector3d centre;
  int next = 0;
};

class flying_level
{
public:
  explicit flying_level(int count)
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n");
    const std::vector<solid_block> pillars = {{{20, -1, 20}, {24, 31, 24}},
                                              {{50, -1, 60}, {54, 31, 64}},
                                              {{76, -1, 30}, {80, 31, 34}}};
    write_file(root / "hall.terx", hall_terrain({0, 0, 0}, {100, 30, 100}, pillars).items().as_text());
    write_file(root / "hall.scn", "hall\nhall.terx\nno_script\n");
    write_file(root / "hall.sin", "");
    write_file(root / "items" / "entities" / "dropshadow.ent", "NEWENT\nnode dropshadow\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreacta.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreactb.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("hall", "hero");
    world_dynamics_system& world = *engine->world;
    for (int i = 0; i < 64; ++i)
      add_box_prop(world, props, {6.0f + static_cast<float>(i % 8) * 12.0f, 0.0f, 6.0f + static_cast<float>(i / 8) * 12.0f});
    world.get_the_terrain()->sort_entities_within_each_region();
    tarnok::srand(1);
    for (int i = 0; i < count; ++i)
    {
      const vector3d centre{10.0f + static_cast<float>(i % 10) * 9.0f, 0.0f, 10.0f + static_cast<float>(i / 10) * 9.0f};
      auto* e = new bench_body(EFLAG_VISIBLE | EFLAG_MAY_MOVE);
      place_in_world(e, ring_point(centre, i, 0), world);
      e->set_radius(1.0f);
      ai_interface* ai = e->create_ai_ifc();
      ai->set_flag(ai_interface::flag_active, true);
      if (i % 2 == 0)
        ai->set_locomotion(std::make_unique<ai_locomotion_helicopter>(ai));
      else
      {
        auto winged = std::make_unique<ai_locomotion_winged>(ai);
        winged->turn_factor = 0.5f;
        ai->set_locomotion(std::move(winged));
      }
      auto* fly = static_cast<ai_locomotion_fly*>(ai->get_locomotion());
      fly->walk_speed = 4.0f;
      // Low among the props: only the token holder's slides cast against them.
      fly->avoidance_radius = 1.0f;
      flyers.push_back({ai, centre, 1});
    }
    ai_interface::stagger_ai_interfaces();
  }
  ~flying_level()
  {
    ai_interface::destroy_all_ai_interfaces();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  flying_level(const flying_level&) = delete;
  flying_level& operator=(const flying_level&) = delete;

  // The ring of radius 4 round the centre, its points rising and falling between 1.5 and 4.5.
  static vector3d ring_point(const vector3d& centre, int flyer_index, int k)
  {
    const float a = 6.2831853f * static_cast<float>(k) / ring_points + static_cast<float>(flyer_index);
    return {centre.x + 4.0f * std::cos(a), 3.0f + 1.5f * std::sin(3.0f * a), centre.z + 4.0f * std::sin(a)};
  }
  // Flyers out of service go on to their next point.
  void steer()
  {
    for (std::size_t i = 0; i < flyers.size(); ++i)
    {
      flyer& f = flyers[i];
      if (f.brain->get_locomotion()->is_in_service())
        continue;
      f.brain->goto_position(ring_point(f.centre, static_cast<int>(i), f.next), 1.0f, false, false, false);
      f.next = (f.next + 1) % ring_points;
    }
  }

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
  prop_image props;
  std::vector<flyer> flyers;
};

void ai_flyers(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  flying_level level(count);
  for (auto _ : state)
  {
    state.PauseTiming();
    level.steer();
    state.ResumeTiming();
    ai_interface::frame_advance_ai_interfaces(flyer_frame);
  }
  state.counters["per_flyer"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ai_flyers)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace
