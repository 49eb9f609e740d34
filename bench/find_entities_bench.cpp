// Entity searches by radius (`entity::find_entities`) in a level of 1,024 entities spread
// over a grid of 8 x 8 rooms of 5 x 5 joined by portals, from points spread over the
// level, with radii of 2, 5 and 10 (reaching about 1, 4 and 12 rooms), with and without
// the line-of-sight test against colliding entities; 64 of the entities are boxed props.
#include "console/debug_output.h"
#include "bench_disc.h"
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/random.h"
#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "tools/world_writer.h"
#include "world/cg_mesh.h"
#include "world/entity_maker.h"
#include "world/terrain.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int rooms = 8;
constexpr float room_size = 5.0f;
constexpr int entity_count = 1024;
constexpr int prop_count = 64;
constexpr float field = rooms * room_size;

class body : public entity
{
public:
  explicit body(unsigned int flags) : entity(ANONYMOUS, ENTITY, flags) {}
  using entity::set_colgeom;
};

float draw(float range) { return range * static_cast<float>(tarnok::rand()) / 32767.0f; }

// The grid level on a temporary disc, with the registries start-up makes.
class grid_level
{
public:
  grid_level()
  {
    root = make_bench_disc();
    write("GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write("tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n");
    const grid_terrain grid = grid_rooms_terrain(rooms, room_size);
    for (const auto& [name, mesh] : grid.portal_meshes)
      write(name + ".txtmesh", mesh);
    write("bench.terx", grid.source.items().as_text());
    write("bench.scn", "bench\nbench.terx\nno_script\n");
    write("bench.sin", "");
    options = std::make_unique<os_developer_options>();
    os_developer_options::instance = options.get();
    files = std::make_unique<file_manager>();
    files->set_root_dir("");
    files->set_search_paths("tk_paths.txt");
    entity_manager::instance = &registry;
    anim_id_manager::instance = &anim_ids;
    anim_ids.init();
    signal_manager::instance = &signals;
    triggers.init();
    g_entity_maker = &maker;
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    // The level has no hero and no companion file; the reports of that are not wanted here.
    console::debug_output::set_enabled(false);
    world->load_scene(stringx("bench"), stringx("hero"));
    console::debug_output::set_enabled(true);
    const std::string box = write_collision_mesh(box_mesh({-0.4f, 0, -0.4f}, {0.4f, 1.5f, 0.4f}));
    image.resize(box.size() / 4 + 1);
    std::memcpy(image.data(), box.data(), box.size());
    tarnok::srand(1);
    for (int i = 0; i < entity_count; ++i)
      add_entity(i < prop_count, static_cast<int>(box.size()));
    world->get_the_terrain()->sort_entities_within_each_region();
  }

  ~grid_level()
  {
    world.reset();
    g_world_ptr = nullptr;
    g_entity_maker = nullptr;
    triggers.purge();
    entity_manager::instance = nullptr;
    anim_id_manager::instance = nullptr;
    signal_manager::instance = nullptr;
    files.reset();
    os_developer_options::instance = nullptr;
    std::filesystem::remove_all(root);
  }

  std::vector<vector3d> search_points(int count) const
  {
    std::vector<vector3d> out;
    for (int i = 0; i < count; ++i)
      out.push_back({draw(field), 1.0f, draw(field)});
    return out;
  }

  std::unique_ptr<world_dynamics_system> world;

private:
  void write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  void add_entity(bool prop, int image_size)
  {
    auto* e = new body(EFLAG_VISIBLE | (prop ? EFLAG_SHARED_COLMESH : 0u));
    if (prop)
    {
      auto* mesh = new cg_mesh(reinterpret_cast<unsigned char*>(image.data()), image_size, stringx("prop.colb"));
      mesh->set_owner(e);
      e->set_colgeom(mesh);
      e->set_radius(mesh->get_radius());
      e->set_collisions_active(true, true);
    }
    po where;
    where.set_position({draw(field), 0.5f, draw(field)});
    e->set_rel_po(where);
    e->dirty_family(false);
    world->add_to_entities(e);
    e->compute_sector(*world->get_the_terrain(), false);
    if (prop)
    {
      e->compute_bounding_box();
      e->region_update_poss_collide();
    }
  }

  std::filesystem::path root;
  std::unique_ptr<os_developer_options> options;
  std::unique_ptr<file_manager> files;
  entity_manager registry;
  anim_id_manager anim_ids;
  signal_manager signals;
  trigger_manager triggers;
  entity_maker maker;
  std::vector<std::uint32_t> image;
};

void find_entities(benchmark::State& state)
{
  grid_level level;
  const std::vector<vector3d> points = level.search_points(256);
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
