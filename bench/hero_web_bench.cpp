// The hero's web moves in a level-like fixture: a grid of 8 x 8 rooms of 5 x 5 (4 high)
// joined by portals, with 64 boxed props standing about. "zip_target_search" times zip
// targeting from points spread over the level, a vertical search (to the ceiling) and a
// search along the stick (to a wall or a prop) in turn; "swinging_frame" times one movement
// step of a swinging hero with the late probes after it, put back into a swing from another
// point after three webs or whenever a wall, a prop or the floor ends the swing;
// "crawling_frame" times one movement step of a hero crawling with the stick held (his step
// made by hand, as the animations would), its transition probes and the late probes, over
// floors, walls, ceilings and props, put back on a floor every ten seconds or when he lets go.
#include "ai/ai_interface.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "grid_level.h"
#include "hero/ai_locomotion_tarnok.h"
#include "geometry/collision_geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int web_props = 64;
constexpr float web_frame = 1.0f / 60.0f;

// The grid level with its props and a hero with the hero locomotion.
class web_level
{
public:
  web_level() : level(web_props, web_props, {{"fx/kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n"}})
  {
    hero_entity = new grid_body(entity_id("HERO"), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* capsule = new collision_capsule(hero_entity);
    capsule->set_capsule({{0, -0.6f, 0}, {0, 0.4f, 0}, 0.4f});
    hero_entity->set_colgeom(capsule);
    level.world().add_to_entities(hero_entity);
    hero_entity->create_physical_ifc()->set_mass(1.0f);
    ai_interface* brain = hero_entity->create_ai_ifc();
    brain->set_flag(ai_interface::flag_active, true);
    brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
    hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
  }
  ~web_level() { ai_interface::destroy_all_ai_interfaces(); }
  web_level(const web_level&) = delete;
  web_level& operator=(const web_level&) = delete;

  // The hero at the point, facing along the direction, on nothing (a cling may have stood
  // him on a prop).
  void place_hero(const vector3d& at, const vector3d& facing)
  {
    hero_entity->physical_ifc()->set_control_parent(nullptr);
    entity_set_abs_po(hero_entity, po(facing, {0.0f, 1.0f, 0.0f}, at));
    hero_entity->compute_sector(*level.world().get_the_terrain(), false);
  }

  grid_level level;
  grid_body* hero_entity = nullptr;
  ai_locomotion_tarnok* hero = nullptr;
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
    points.push_back(grid_level::points(1, 1.0f).front());
    const float a = grid_level::draw(6.2831853f);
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
    level.place_hero(grid_level::points(1, 2.2f).front(), {0.0f, 0.0f, 1.0f});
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

void crawling_frame(benchmark::State& state)
{
  web_level level;
  ai_locomotion_tarnok& hero = *level.hero;
  entity& body = *level.hero_entity;
  long restarts = 0;
  long transitions = 0;
  int frames = 0;
  const auto start_crawl = [&] {
    const float a = grid_level::draw(6.2831853f);
    level.place_hero(grid_level::points(1, 0.05f).front(), {std::sin(a), 0.0f, std::cos(a)});
    hero.mode = hero.prev_mode = ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING;
    hero.in_transition = hero.support_lost = false;
    physical_interface* phys = body.physical_ifc();
    phys->set_gravity(false);
    phys->set_adv_standing(true);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
    // His origin is at his feet: a hair off the floor, as a floor offset would hold him.
    entity_set_abs_position(&body, body.get_abs_position() + vector3d{0.0f, 0.05f, 0.0f});
    frames = 0;
    ++restarts;
  };
  start_crawl();
  for (auto _ : state)
  {
    const vector3d step = body.get_abs_po().get_z_facing() * (2.0f * web_frame);
    body.invalidate_frame_delta();
    entity_set_abs_position(&body, body.get_abs_position() + step);
    body.set_frame_delta_trans(step, web_frame);
    hero.prev_stick_magnitude = hero.stick_magnitude = hero.stick_forward = 1.0f;
    const bool was_in_transition = hero.in_transition;
    hero.update_mode_crouched_and_crawling(web_frame);
    if (hero.mode == ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING)
      hero.process_movement_crouched_and_crawling(web_frame);
    hero.update_path_cell(web_frame);
    transitions += hero.in_transition && !was_in_transition;
    if (hero.mode != ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING || ++frames >= 600)
      start_crawl();
  }
  state.counters["restarts"] = static_cast<double>(restarts);
  state.counters["transitions"] = static_cast<double>(transitions);
}
BENCHMARK(crawling_frame)->Unit(benchmark::kMicrosecond);
} // namespace
