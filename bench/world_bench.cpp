// The world's frame in a busy level, and building and tearing down many entities. A busy
// level: bodies with physics and a collision capsule standing on a floor, each with an
// entity trigger around it and a script thread reading its position every frame.
#include "bench_disc.h"
#include "bench_goal.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float frame_time = 1.0f / 60.0f;

// Each body's thread: reads the position, tests the height, waits a frame.
const char busy_script[] = "object _busy global\n"
                           "function _busy()\nret\nend\n"
                           "function drive(entity)\n"
                           "loop:\npsh local -4\nbsl entity \"get_abs_position()\"\npop\nlt imm -100\n"
                           "bf fine\npsh imm 0\npop\nfine:\npop\nbsl _global_slc \"wait_frame()\"\nbra loop\n"
                           "end\n";

class body : public entity
{
public:
  explicit body(const std::string& name)
    : entity(entity_id(name.c_str()), ENTITY, EFLAG_VISIBLE | EFLAG_COLLISIONS_ACTIVE)
  {
  }
  using entity::set_colgeom;
};

// A floor level on a temporary disc with the registries and managers start-up makes.
class level
{
public:
  level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n");
    write_file(root / "levels" / "busy.terx", floor_terrain().items().as_text());
    write_file(root / "levels" / "busy.scn", "busy\nbusy.terx\nscript_file: busy.sx\n");
    write_file(root / "levels" / "busy.sin", "");
    const script_assembly code = assemble_script(busy_script);
    write_file(root / "levels" / "busy.sx", code.sx);
    write_file(root / "levels" / "busy.sxb", code.code);
    engine.emplace();
    register_script_libs();
  }

  ~level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }

  // Loads the floor level with `count` busy bodies on a grid; the first is the hero.
  void load_busy(int count)
  {
    // Without a hero entity file the loader reports; the benchmark makes its own hero.
    engine->load_quietly("levels\\busy", "none");
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i)
    {
      auto* b = new body("BODY" + std::to_string(i));
      auto* capsule = new collision_capsule(b);
      capsule->set_capsule({{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f});
      b->set_colgeom(capsule);
      b->set_terrain_collisions_active(true);
      physical_interface* physics = b->create_physical_ifc();
      physics->set_flag(physical_interface::ENABLED | physical_interface::GRAVITY |
                          physical_interface::ALLOW_MANAGE_STANDING,
                        true);
      physics->set_mass(1.0f);
      b->set_stationary(false);
      po where = po_identity_matrix;
      where.set_position({(i % side) * 1.5f, 1.0f + (i % 3) * 0.5f, (i / side) * 1.5f});
      b->set_rel_po(where);
      b->dirty_family(false);
      b->po_changed();
      engine->world->add_to_entities(b);
      b->compute_sector(*engine->world->get_the_terrain(), false);
      engine->triggers.new_entity_trigger(b, 1.0f);
      script::function(stringx("drive(entity)"), b);
      if (i == 0)
        engine->world->set_hero(0, b);
    }
  }

  std::filesystem::path root;
  slc_manager types;
  std::optional<bench_engine> engine;
};

// Microseconds per world frame of a busy level, after the bodies have settled.
void busy_level_frame(benchmark::State& state)
{
  level l;
  l.load_busy(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i)
    l.engine->world->frame_advance(frame_time);
  for (auto _ : state)
    l.engine->world->frame_advance(frame_time);
  state.counters["active"] = static_cast<double>(l.engine->world->get_active_entities().size());
}
BENCHMARK(busy_level_frame)->Arg(100)->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Adding `count` plain entities to the world and destroying them again. At 10,000 it prints
// the growth of the cost per entity from 1,000 beside its limit (when 1,000 ran first): the
// registry and the world's lists should cost the same per entity however many there are.
constexpr double per_entity_growth_limit = 1.25;

void entities_built_and_torn_down(benchmark::State& state)
{
  level l;
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back("THING" + std::to_string(i));
  std::vector<entity*> made(static_cast<std::size_t>(count));
  const double start = thread_cpu_us();
  for (auto _ : state)
  {
    for (int i = 0; i < count; ++i)
    {
      made[static_cast<std::size_t>(i)] = new entity(entity_id(names[static_cast<std::size_t>(i)].c_str()), ENTITY, 0);
      l.engine->world->add_to_entities(made[static_cast<std::size_t>(i)]);
    }
    for (entity* e : made)
      l.engine->world->destroy_entity(e);
  }
  const double per_entity_us = (thread_cpu_us() - start) / static_cast<double>(state.iterations()) / count;
  state.counters["us_per_entity"] = per_entity_us;
  const double growth = growth_from("entities_built_and_torn_down", count, 1000, per_entity_us);
  if (count == 10000)
  {
    state.counters["x_from_1000"] = growth;
    state.counters["x_limit"] = per_entity_growth_limit;
  }
}
BENCHMARK(entities_built_and_torn_down)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
