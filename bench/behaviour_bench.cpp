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
#include "bench_disc.h"
#include "core/path_graph.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "world/collision_geometry.h"
#include "world/terrain.h"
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

// An entity whose collision capsule the benchmark sets.
class bench_body : public entity
{
public:
  explicit bench_body(unsigned int flags) : entity(entity_id::make_unique_id(), ENTITY, flags) {}
  using entity::set_colgeom;
};

// An open floor on a temporary disc, with the files the brains load.
class behaviour_level
{
public:
  behaviour_level()
  {
    root = make_bench_disc();
    write_brain_floor_level(root);
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
  }
  ~behaviour_level()
  {
    ai_interface::destroy_all_ai_interfaces();
    graph.reset();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  behaviour_level(const behaviour_level&) = delete;
  behaviour_level& operator=(const behaviour_level&) = delete;

  // A standing capsule at the point, with every collision on.
  entity* body(const vector3d& at, bool cover)
  {
    auto* e = new bench_body(EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* cap = new collision_capsule(e);
    cap->set_capsule({{0.0f, 0.4f, 0.0f}, {0.0f, 1.4f, 0.0f}, 0.4f});
    e->set_colgeom(cap);
    e->set_radius(0.5f);
    e->set_collisions_active(true, true);
    e->set_ext_flag(EXFLAG_COVER, cover);
    place(e, at);
    cap->xform(e->get_abs_po());
    return e;
  }
  // A character with an active brain on the side, its eyes seeing 30 ahead.
  entity* character(const vector3d& at, uint32_t team, uint32_t enemies)
  {
    entity* e = body(at, false);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    ai->team = team;
    ai->enemy_mask = enemies;
    ai->get_eyes().max_dist = 30.0f;
    ai->get_eyes().xz_arc = 3.0f;
    return e;
  }
  switch_obj* alarm(const vector3d& at)
  {
    auto* s = new switch_obj(entity_id::make_unique_id(), EFLAG_VISIBLE);
    s->set_alarm(true);
    place(s, at);
    return s;
  }
  path_graph* tether_graph()
  {
    graph = std::make_unique<path_graph>();
    for (int i = 0; i < 8; ++i)
      graph->add_node({static_cast<float>(i) * 4.0f - 14.0f, 0.5f, -6.0f}, 0);
    return graph.get();
  }

private:
  static void place(entity* e, const vector3d& at)
  {
    world_dynamics_system& world = *g_world_ptr;
    e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, at));
    e->dirty_family(false);
    world.add_to_entities(e);
    e->compute_sector(*world.get_the_terrain(), false);
    e->region_update_poss_collide();
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::unique_ptr<path_graph> graph;
};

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
