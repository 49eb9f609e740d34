#pragma once

// A level of 8 x 8 rooms of 5 x 5 (4 high) joined by portals on a temporary disc, with the
// registries start-up makes, and entities spread over it at random half a unit up (the
// generator seeded 1): the first ones boxed props with a collision mesh, the others plain.

#include "bench_disc.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "tools/world_writer.h"
#include "geometry/cg_mesh.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class grid_body : public entity
{
public:
  grid_body(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags) {}
  using entity::set_colgeom;
};

class grid_level
{
public:
  static constexpr int rooms = 8;
  static constexpr float room_size = 5.0f;
  static constexpr float field = rooms * room_size;

  // More files (path in the disc, contents) go on the disc before the level loads.
  grid_level(int entity_count, int prop_count, const std::vector<std::pair<std::string, std::string>>& files = {})
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n");
    for (const auto& [path, contents] : files)
      write_file(root / path, contents);
    const grid_terrain grid = grid_rooms_terrain(rooms, room_size);
    for (const auto& [name, mesh] : grid.portal_meshes)
      write_file(root / (name + ".txtmesh"), mesh);
    write_file(root / "bench.terx", grid.source.items().as_text());
    write_file(root / "bench.scn", "bench\nbench.terx\nno_script\n");
    write_file(root / "bench.sin", "");
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    const std::string box = write_collision_mesh(box_mesh({-0.4f, 0, -0.4f}, {0.4f, 1.5f, 0.4f}));
    image.resize(box.size() / 4 + 1);
    std::memcpy(image.data(), box.data(), box.size());
    tarnok::srand(1);
    for (int i = 0; i < entity_count; ++i)
      add_entity(i < prop_count, static_cast<int>(box.size()));
    world().get_the_terrain()->sort_entities_within_each_region();
  }
  ~grid_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }
  grid_level(const grid_level&) = delete;
  grid_level& operator=(const grid_level&) = delete;

  world_dynamics_system& world() const { return *engine->world; }
  static float draw(float range) { return range * tarnok::rand_fraction(); }
  // Points at the height spread over the level.
  static std::vector<vector3d> points(int count, float height)
  {
    std::vector<vector3d> out;
    for (int i = 0; i < count; ++i)
      out.push_back({draw(field), height, draw(field)});
    return out;
  }

private:
  void add_entity(bool prop, int image_size)
  {
    auto* e = new grid_body(ANONYMOUS, EFLAG_VISIBLE | (prop ? EFLAG_SHARED_COLMESH : 0u));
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
    world().add_to_entities(e);
    e->compute_sector(*world().get_the_terrain(), false);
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
