// 100 walking characters on a floor level, each with an idle goal and a follow goal led by
// one of ten leaders that walk round circles, so that the followers keep starting, walking,
// running, catching up and idling. The time is one AI frame of all brains with their walk
// locomotion (`ai_interface::frame_advance_ai_interfaces`); "per_brain" is one brain's share.
#include "ai/ai_interface.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/follow_ai_goal.h"
#include "bench_disc.h"
#include "core/random.h"
#include "entity/entity_placement.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float walk_frame = 1.0f / 60.0f;
constexpr int walk_leaders = 10;

// A floor level with the files a level's first brain loads.
class walking_level
{
public:
  explicit walking_level(int followers)
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n");
    write_file(root / "walk.terx", floor_terrain().items().as_text());
    write_file(root / "walk.scn", "walk\nwalk.terx\nno_script\n");
    write_file(root / "walk.sin", "");
    write_file(root / "items" / "entities" / "dropshadow.ent", "NEWENT\nnode dropshadow\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreacta.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreactb.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("walk", "hero");
    tarnok::srand(1);
    for (int k = 0; k < walk_leaders; ++k)
      leaders.push_back(add(("LEADER_" + std::to_string(k)).c_str(), circle_point(k, 0.0f)));
    for (int i = 0; i < followers; ++i)
    {
      const int k = i % walk_leaders;
      const vector3d at = circle_point(k, 0.0f) + vector3d{static_cast<float>(i / walk_leaders) - 5.0f, 0.0f, -3.0f};
      ai_interface* ai = add(("FOLLOWER_" + std::to_string(i)).c_str(), at)->create_ai_ifc();
      ai->set_flag(ai_interface::flag_active, true);
      ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
      ai->add_goal(std::make_unique<idle_ai_goal>(ai));
      auto* follow = static_cast<follow_ai_goal*>(ai->add_goal(std::make_unique<follow_ai_goal>(ai)));
      follow->set_str(pstring("LEADER"), stringx(("LEADER_" + std::to_string(k)).c_str()));
      follow->max_dist = 3.0f;
    }
    ai_interface::stagger_ai_interfaces();
  }
  ~walking_level()
  {
    ai_interface::destroy_all_ai_interfaces();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  walking_level(const walking_level&) = delete;
  walking_level& operator=(const walking_level&) = delete;

  // Each leader walks round its own circle of radius 8 at about 2.5 units a second.
  static vector3d circle_point(int k, float t)
  {
    const float centre_x = static_cast<float>(k % 5) * 40.0f;
    const float centre_z = static_cast<float>(k / 5) * 40.0f;
    const float a = 0.3f * t + static_cast<float>(k);
    return {centre_x + 8.0f * std::cos(a), 0.0f, centre_z + 8.0f * std::sin(a)};
  }
  void move_leaders(float t)
  {
    for (int k = 0; k < walk_leaders; ++k)
      entity_set_abs_position(leaders[static_cast<std::size_t>(k)], circle_point(k, t));
  }

private:
  entity* add(const char* name, const vector3d& at)
  {
    auto* e = new entity(entity_id(name), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, at));
    e->dirty_family(false);
    engine->world->add_to_entities(e);
    e->compute_sector(*engine->world->get_the_terrain(), false);
    return e;
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::vector<entity*> leaders;
};

void ai_walk_follow(benchmark::State& state)
{
  const int followers = static_cast<int>(state.range(0));
  walking_level level(followers);
  float t = 0.0f;
  for (auto _ : state)
  {
    t += walk_frame;
    level.move_leaders(t);
    ai_interface::frame_advance_ai_interfaces(walk_frame);
  }
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * followers,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ai_walk_follow)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace
