// Grenades and rockets in the 8 x 8 rooms of the grid level, every region active.
// `grenade_frame`: one world frame with 100 live proximity grenades bouncing under their
// physics (each sweeping the terrain and the beamable props and searching the damageable
// entities within its trigger reach every frame) and 20 homing rockets steering at the
// damageable entities, among 400 entities of which 200 are props and 100 damageable; the
// figure is microseconds a frame. The same level with neither is the yardstick.
#include "grid_level.h"

#include "entity/damage_interface.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/guidance_system.h"
#include "items/thrown_item.h"
#include "geometry/region.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr float grenade_frame_time = 1.0f / 60.0f;

physical_interface* flying_body(entity& e, const vector3d& at, const vector3d& velocity, world_dynamics_system& world)
{
  po where;
  where.set_facing(velocity);
  where.set_position(at);
  e.set_rel_po(where);
  e.dirty_family(false);
  world.guarantee_active(&e);
  e.compute_sector(*world.get_the_terrain(), false);
  physical_interface* phys = e.physical_ifc() ? e.physical_ifc() : e.create_physical_ifc();
  phys->set_flag(physical_interface::ENABLED, true);
  phys->set_mass(1.0f);
  phys->set_velocity(velocity);
  return phys;
}

void grenade_frame(benchmark::State& state)
{
  grid_level level(400, 200);
  world_dynamics_system& world = level.world();
  entity::register_signals();
  grenade::register_signals();
  terrain& t = *world.get_the_terrain();
  for (region* r : t.get_regions())
    r->set_active(true);
  int damageable = 0;
  for (entity* e : world.get_entities())
  {
    if (e->get_colgeom())
      e->set_ext_flag(EXFLAG_BEAMABLE, true);
    else if (damageable++ < 100)
      e->create_damage_ifc();
  }

  // Proximity mines that only an AI sets off: the searches run, nothing goes off.
  auto* weapon = new thrown_item(entity_id::make_unique_id(), 0);
  weapon->set_handheld_flag(0xFFFFFFFFu, false);
  weapon->set_handheld_flag(thrown_item::TRIGGER_RADIUS | thrown_item::CONTACT_DETONATE | thrown_item::BOUNCY |
                                thrown_item::HIT_AI_ONLY,
                            true);
  world.add_item(weapon);
  const int grenades = static_cast<int>(state.range(0));
  for (const vector3d& at : grid_level::points(grenades, 2.0f))
  {
    auto* g = new grenade(entity_id::make_unique_id(), 0x08020027);
    world.add_dynamic_instanced_entity(g);
    g->set_weapon(weapon);
    g->available = false;
    g->clear_of_owner = true;
    const float angle = grid_level::draw(6.2831855f);
    physical_interface* phys = flying_body(*g, at, {4.0f * std::cos(angle), 3.0f, 4.0f * std::sin(angle)}, world);
    phys->set_flag(physical_interface::BOUNCY | physical_interface::GRAVITY, true);
    weapon->live_grenades.push_back(g);
    thrown_item::all_grenades.push_back(g);
  }
  const int rockets = static_cast<int>(state.range(1));
  for (const vector3d& at : grid_level::points(rockets, 1.0f))
  {
    auto* body = new entity(entity_id::make_unique_id(), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    world.add_to_entities(body);
    const float angle = grid_level::draw(6.2831855f);
    const vector3d dir{std::cos(angle), 0.0f, std::sin(angle)};
    physical_interface* phys = flying_body(*body, at, dir, world);
    auto* rocket = static_cast<rocket_guidance_sys*>(phys->create_guidance_sys(guidance_system::GUIDANCE_ROCKET));
    rocket->homing = guidance_system::HOME_ON_ENTITY;
    rocket->launch(dir, 3.0f);
  }
  world.frame_advance(grenade_frame_time);
  for (auto _ : state)
    world.frame_advance(grenade_frame_time);
  state.counters["live_grenades"] = static_cast<double>(weapon->live_grenades.size());
  thrown_item::clear_all();
}
BENCHMARK(grenade_frame)->Args({100, 20})->Args({0, 0})->Unit(benchmark::kMicrosecond);
} // namespace
