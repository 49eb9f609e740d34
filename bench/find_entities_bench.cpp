// Entity searches by radius (`entity::find_entities`) in a level of 1,024 entities spread
// over a grid of 8 x 8 rooms of 5 x 5 joined by portals, from points spread over the
// level, with radii of 2, 5 and 10 (reaching about 1, 4 and 12 rooms), with and without
// the line-of-sight test against colliding entities; 64 of the entities are boxed props.
#include "bench_disc.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "tools/world_writer.h"
#include "world/cg_mesh.h"
#include "world/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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

float draw(float range) { return range * tarnok::rand_fraction(); }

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
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    const std::string box = write_collision_mesh(box_mesh({-0.4f, 0, -0.4f}, {0.4f, 1.5f, 0.4f}));
    image.resize(box.size() / 4 + 1);
    std::memcpy(image.data(), box.data(), box.size());
    tarnok::srand(1);
    for (int i = 0; i < entity_count; ++i)
      add_entity(i < prop_count, static_cast<int>(box.size()));
    engine->world->get_the_terrain()->sort_entities_within_each_region();
  }

  ~grid_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }

  std::vector<vector3d> search_points(int count) const
  {
    std::vector<vector3d> out;
    for (int i = 0; i < count; ++i)
      out.push_back({draw(field), 1.0f, draw(field)});
    return out;
  }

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
    engine->world->add_to_entities(e);
    e->compute_sector(*engine->world->get_the_terrain(), false);
    if (prop)
    {
      e->compute_bounding_box();
      e->region_update_poss_collide();
    }
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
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
