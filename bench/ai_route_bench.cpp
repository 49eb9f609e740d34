// Ground routes in a room with a ledge (the room of box_room_terrain, x from 1 to 5 raised
// 2.5): 100 walkers patrolling a loop of four points round the floor, with the cliff tests
// their walks make (`ai_patrol_cliffs`: one AI frame of all brains, "per_brain" one brain's
// share); and a crawler planning its route from a point on the west wall to one on the
// ceiling and back (`crawl_route_plans`: one plan each, "plans" per second).
#include "ai/ai_interface.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/patrol_ai_goal.h"
#include "bench_disc.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr float route_frame = 1.0f / 60.0f;

// Builds the ledge room on a temporary disc, loads it and owns the patrol graph. Brains keep to
// this level's world, so the level has to outlive each pointer that add_brain returns.
class ledge_level
{
public:
  ledge_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n");
    // The block starts at y -1, below the floor at 0, and its top at 2.5 makes the ledge.
    write_file(root / "ledge.terx", blocked_room_terrain({{{1.0f, -1.0f, -5.0f}, {5.0f, 2.5f, 5.0f}}}).items().as_text());
    write_file(root / "ledge.scn", "ledge\nledge.terx\nno_script\n");
    write_file(root / "ledge.sin", "");
    write_file(root / "items" / "entities" / "dropshadow.ent", "NEWENT\nnode dropshadow\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreacta.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    write_file(root / "fx" / "tkgothitreactb.ent", "NEWENT\nnode hitfx\nentity\nchunkend\n");
    // The engine starts only once the files are written, since the load below reads the level from
    // them.
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("ledge", "hero");
    tarnok::srand(1);
    for (const vector3d& p : {vector3d{-4, 0, -4}, vector3d{0, 0, -4}, vector3d{0, 0, 4}, vector3d{-4, 0, 4}})
      loop.add_node(p, 0);
    // The remainder closes the loop: node 3 is joined to node 0.
    for (int i = 0; i < 4; ++i)
      loop.add_edge(i, (i + 1) % 4, 0x100, 1.0f);
  }
  ~ledge_level()
  {
    // Teardown runs against the order of construction: brains go while the world still stands,
    // then the engine, and last the directory it was loaded from.
    ai_interface::destroy_all_ai_interfaces();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  ledge_level(const ledge_level&) = delete;
  ledge_level& operator=(const ledge_level&) = delete;

  // Returns a borrowed brain, active but without locomotion or goals, which the caller adds.
  ai_interface* add_brain(const std::string& name, const vector3d& at, const vector3d& fwd, const vector3d& up)
  {
    auto* e = new entity(entity_id(name.c_str()), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    e->set_rel_po(po(fwd, up, at));
    e->dirty_family(false);
    engine->world->add_to_entities(e);
    // The sector follows from the position, so this comes after set_rel_po.
    e->compute_sector(*engine->world->get_the_terrain(), false);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    return ai;
  }
  // Walkers are given this graph's address, so it must stay in place while they live.
  path_graph loop;

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

void ai_patrol_cliffs(benchmark::State& state)
{
  const int walkers = static_cast<int>(state.range(0));
  ledge_level level;
  for (int i = 0; i < walkers; ++i)
  {
    // Walkers start in rows of 50 along x, from -4.5 to -0.09, short of the ledge at x 1. Walker
    // 49 is at z -4.5 and walker 50 at z 4.5; a count above 100 would put a third row at z 13.5,
    // beyond the ledge's end at 5.
    const vector3d at{-4.5f + 0.09f * static_cast<float>(i % 50), 0.0f, -4.5f + 9.0f * static_cast<float>(i / 50)};
    ai_interface* ai = level.add_brain("WALKER_" + std::to_string(i), at, {0, 0, 1}, {0, 1, 0});
    ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
    ai->set_current_path_graph(&level.loop);
    ai->add_goal(std::make_unique<patrol_ai_goal>(ai));
  }
  ai_interface::stagger_ai_interfaces();
  for (auto _ : state)
    ai_interface::frame_advance_ai_interfaces(route_frame);
  // Inverting the rate gives seconds per brain and frame: 200 frames of 100 walkers in 1 second
  // make 1/20000, or 50 microseconds.
  state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * walkers,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ai_patrol_cliffs)->Arg(100)->Unit(benchmark::kMicrosecond);

void crawl_route_plans(benchmark::State& state)
{
  ledge_level level;
  // Up points along +x, out from the west wall, and forward points up the wall.
  ai_interface* ai = level.add_brain("CRAWLER", {-4.7f, 2.0f, 0.0f}, {0, 1, 0}, {1, 0, 0});
  ai->set_locomotion(std::make_unique<ai_locomotion_crawl>(ai));
  // The cast holds because the line above has just set a crawl locomotion; the brain keeps
  // ownership.
  auto* crawl = static_cast<ai_locomotion_crawl*>(ai->get_locomotion());
  const vector3d wall{-4.95f, 2.0f, 2.0f};
  const vector3d ceiling{-2.0f, 3.95f, -2.0f};
  bool to_ceiling = true;
  for (auto _ : state)
  {
    // The target changes with each pass, ceiling first, so no two plans in a row share a
    // destination. No AI frame runs in this loop, which leaves planning alone in the time.
    crawl->set_destination(to_ceiling ? ceiling : wall, 1.0f, false, false, true);
    crawl->construct_command_list();
    to_ceiling = !to_ceiling;
  }
  state.counters["plans"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(crawl_route_plans)->Unit(benchmark::kMicrosecond);
} // namespace
