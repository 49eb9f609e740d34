// Beams and scanners in the 8 x 8 rooms of the grid level, every region active, a hero
// standing in the middle. `beam_and_scanner_frame`: one world frame with 200 beams of
// dynamic collision (each cast against the terrain, the beamable props of the regions its
// segment passes through and the hero, every frame) and 20 sweeping scanners, among 400
// entities of which 200 are beamable props; the figure is microseconds a frame. The same
// level with none of either is the yardstick of the world's own frame.
#include "grid_level.h"

#include "core/random.h"
#include "entity/entity_id.h"
#include "items/beam.h"
#include "items/scanner.h"
#include "geometry/region.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float beam_frame_time = 1.0f / 60.0f;

void beam_and_scanner_frame(benchmark::State& state)
{
  grid_level level(400, 200);
  world_dynamics_system& world = level.world();
  entity::register_signals();
  beam::register_signals();
  scanner::register_signals();
  terrain& t = *world.get_the_terrain();
  for (region* r : t.get_regions())
    r->set_active(true);
  for (entity* e : world.get_entities())
    if (e->get_colgeom())
      e->set_ext_flag(EXFLAG_BEAMABLE, true);

  auto* hero = new entity(entity_id("HERO"), EFLAG_VISIBLE);
  hero->set_rel_po(po(ZVEC, YVEC, {grid_level::field / 2, 0.0f, grid_level::field / 2}));
  world.add_to_entities(hero);
  hero->compute_sector(t, false);
  world.set_hero(0, hero);

  const std::vector<vector3d> starts = grid_level::points(static_cast<int>(state.range(0)), 1.0f);
  for (const vector3d& from : starts)
  {
    beam* b = add_beam(world, ANONYMOUS, EFLAG_MAY_MOVE);
    const float angle = grid_level::draw(6.2831855f);
    b->set_point_to_point(from, from + vector3d(std::cos(angle), 0.0f, std::sin(angle)) * 8.0f);
    b->set_collision_flag(beam::DYNAMIC_COLLISION, true);
    b->compute_sector(t, false);
  }
  for (const vector3d& at : grid_level::points(static_cast<int>(state.range(1)), 2.0f))
  {
    auto* s = new scanner(ANONYMOUS, SCANNER, EFLAG_MAY_MOVE);
    world.add_scanner(s);
    po where;
    where.set_position(at);
    s->set_rel_po(where);
    s->dirty_family(false);
    s->set_lookat(at + vector3d(0.0f, -1.0f, 4.0f));
    s->compute_sector(t, false);
  }
  world.frame_advance(beam_frame_time);
  for (auto _ : state)
    world.frame_advance(beam_frame_time);
  state.counters["beams"] = static_cast<double>(starts.size());
}
BENCHMARK(beam_and_scanner_frame)->Args({200, 20})->Args({0, 0})->Unit(benchmark::kMicrosecond);
} // namespace
