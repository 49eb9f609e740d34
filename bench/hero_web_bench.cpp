// The hero's web moves in a level-like fixture: a grid of 8 x 8 rooms of 5 x 5 (4 high)
// joined by portals, with 64 boxed props standing about. "zip_target_search" times zip
// targeting from points spread over the level, a vertical search (to the ceiling) and a
// search along the stick (to a wall or a prop) in turn; "swinging_frame" times one movement
// step of a swinging hero with the late probes after it, put back into a swing from another
// point after three webs or whenever a wall, a prop or the floor ends the swing.
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "tools/world_writer.h"
#include "world/cg_mesh.h"
#include "world/collision_geometry.h"
#include "world/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int web_rooms = 8;
constexpr float web_room_size = 5.0f;
constexpr int web_props = 64;
constexpr float web_field = web_rooms * web_room_size;
constexpr float web_frame = 1.0f / 60.0f;

class web_body : public entity
{
public:
  web_body(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags) {}
  using entity::set_colgeom;
};

float web_draw(float range) { return range * tarnok::rand_fraction(); }

// The grid level with its props and a hero with the hero locomotion.
class web_level
{
public:
  web_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n");
    write_file(root / "fx" / "kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n");
    const grid_terrain grid = grid_rooms_terrain(web_rooms, web_room_size);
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
    for (int i = 0; i < web_props; ++i)
      add_prop(static_cast<int>(box.size()));
    engine->world->get_the_terrain()->sort_entities_within_each_region();
    hero_entity = new web_body(entity_id("HERO"), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* capsule = new collision_capsule(hero_entity);
    capsule->set_capsule({{0, -0.6f, 0}, {0, 0.4f, 0}, 0.4f});
    hero_entity->set_colgeom(capsule);
    engine->world->add_to_entities(hero_entity);
    hero_entity->create_physical_ifc()->set_mass(1.0f);
    ai_interface* brain = hero_entity->create_ai_ifc();
    brain->set_flag(ai_interface::flag_active, true);
    brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
    hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
  }
  ~web_level()
  {
    ai_interface::destroy_all_ai_interfaces();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  web_level(const web_level&) = delete;
  web_level& operator=(const web_level&) = delete;

  // The hero at the point, facing along the direction, on nothing (a cling may have stood
  // him on a prop).
  void place_hero(const vector3d& at, const vector3d& facing)
  {
    hero_entity->physical_ifc()->set_control_parent(nullptr);
    entity_set_abs_po(hero_entity, po(facing, {0.0f, 1.0f, 0.0f}, at));
    hero_entity->compute_sector(*engine->world->get_the_terrain(), false);
  }
  vector3d random_point(float height) const { return {web_draw(web_field), height, web_draw(web_field)}; }

  web_body* hero_entity = nullptr;
  ai_locomotion_tarnok* hero = nullptr;

private:
  void add_prop(int image_size)
  {
    auto* e = new web_body(ANONYMOUS, EFLAG_VISIBLE | EFLAG_SHARED_COLMESH);
    auto* mesh = new cg_mesh(reinterpret_cast<unsigned char*>(image.data()), image_size, stringx("prop.colb"));
    mesh->set_owner(e);
    e->set_colgeom(mesh);
    e->set_radius(mesh->get_radius());
    e->set_collisions_active(true, true);
    po where;
    where.set_position({web_draw(web_field), 0.0f, web_draw(web_field)});
    e->set_rel_po(where);
    e->dirty_family(false);
    engine->world->add_to_entities(e);
    e->compute_sector(*engine->world->get_the_terrain(), false);
    e->compute_bounding_box();
    e->region_update_poss_collide();
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::vector<std::uint32_t> image;
};

void zip_target_search(benchmark::State& state)
{
  web_level level;
  ai_locomotion_tarnok& hero = *level.hero;
  hero.mode = hero.prev_mode = ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
  std::vector<vector3d> points;
  std::vector<vector3d> facings;
  for (int i = 0; i < 256; ++i)
  {
    points.push_back(level.random_point(1.0f));
    const float a = web_draw(6.2831853f);
    facings.push_back({std::sin(a), 0.0f, std::cos(a)});
  }
  std::size_t i = 0;
  long found = 0;
  for (auto _ : state)
  {
    level.place_hero(points[i], facings[i]);
    hero.run_input = (i & 1) != 0;
    found += hero.calc_zip(false) ? 1 : 0;
    i = (i + 1) % points.size();
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(zip_target_search)->Unit(benchmark::kMicrosecond);

void swinging_frame(benchmark::State& state)
{
  web_level level;
  ai_locomotion_tarnok& hero = *level.hero;
  hero.swing_length = 2.0f;
  long restarts = 0;
  const auto start_swing = [&] {
    level.place_hero(level.random_point(2.2f), {0.0f, 0.0f, 1.0f});
    hero.mode = hero.prev_mode = ai_locomotion_tarnok::LOCO_MODE_SWINGING;
    hero.in_transition = false;
    hero.swinger.swing_phase = 4096.0f;
    hero.swinger.web_count = -1;
    ++restarts;
  };
  start_swing();
  for (auto _ : state)
  {
    hero.process_movement(web_frame);
    hero.update_path_cell(web_frame);
    if (hero.mode != ai_locomotion_tarnok::LOCO_MODE_SWINGING || hero.swinger.web_count >= 3)
      start_swing();
  }
  state.counters["swings"] = static_cast<double>(restarts);
}
BENCHMARK(swinging_frame)->Unit(benchmark::kMicrosecond);
} // namespace
