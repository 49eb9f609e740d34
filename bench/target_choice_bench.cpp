// `target_choice/K`: the hero goal's target choice for kind K (1 threat, 3 web shot, 6 melee)
// in the grid level of 8 x 8 rooms with 500 boxed props, every one a breakable special
// target, and 100 hostile brains spread over it; the hero's eyes see 40 units all round.
// Each choice is made from one of 256 points and facings drawn beforehand. "rays" counts the
// rays cast per choice; "found" the share of choices that found a target.
#include "ai/ai_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "grid_level.h"
#include "hero/tarnok_target_choice.h"
#include "hero/tarnokx_ai_goal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int props = 500;
constexpr int hostiles = 100;
constexpr uint32_t hero_side = 0x8000;
constexpr uint32_t hostile_side = 0x1000000;
constexpr const char* bare_entity = "NEWENT\nnode bare\nentity\nchunkend\n";

class target_level
{
public:
  // With the bare drop shadow and hit effects the first brain loads.
  target_level()
      : level(props, props,
              {{"items/entities/dropshadow.ent", bare_entity},
               {"fx/tkgothitreacta.ent", bare_entity},
               {"fx/tkgothitreactb.ent", bare_entity}})
  {
    hero = add_brain(hero_side, hostile_side);
    hero->find_entities(0x1);
    for (entity* e : *entity::found_entities)
      if (e != hero)
      {
        e->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
        e->create_damage_ifc();
      }
    for (int i = 0; i < hostiles; ++i)
    {
      entity* e = add_brain(hostile_side, hero_side);
      place(e, grid_level::points(1, 0.5f).front(), {0.0f, 0.0f, 1.0f});
    }
    ai_interface* brain = hero->ai_ifc();
    brain->get_eyes().min_dist = 0.0f;
    brain->get_eyes().max_dist = 40.0f;
    brain->get_eyes().xz_arc = 6.3f;
    goal = static_cast<tarnokX_ai_goal*>(brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, false, false, false)));
  }
  ~target_level() { ai_interface::destroy_all_ai_interfaces(); }
  target_level(const target_level&) = delete;
  target_level& operator=(const target_level&) = delete;

  void place(entity* e, const vector3d& at, const vector3d& facing)
  {
    entity_set_abs_po(e, po(facing, {0.0f, 1.0f, 0.0f}, at));
    e->compute_sector(*level.world().get_the_terrain(), false);
  }

  grid_level level;
  entity* hero = nullptr;
  tarnokX_ai_goal* goal = nullptr;

private:
  entity* add_brain(uint32_t team, uint32_t enemies)
  {
    auto* e = new grid_body(ANONYMOUS, EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    level.world().add_to_entities(e);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    ai->team = team;
    ai->enemy_mask = enemies;
    return e;
  }
};

void target_choice(benchmark::State& state)
{
  const auto kind = static_cast<tarnokX_ai_goal::eKivoraAction>(state.range(0));
  target_level level;
  std::vector<vector3d> points = grid_level::points(256, 0.5f);
  std::vector<vector3d> facings;
  for (std::size_t i = 0; i < points.size(); ++i)
  {
    const float a = grid_level::draw(6.2831853f);
    facings.push_back({std::sin(a), 0.0f, std::cos(a)});
  }
  std::size_t i = 0;
  long found = 0;
  const unsigned rays_before = target_choice_rays_cast();
  for (auto _ : state)
  {
    level.place(level.hero, points[i], facings[i]);
    found += level.goal->calc_best_target(kind, false) ? 1 : 0;
    i = (i + 1) % points.size();
  }
  const auto choices = static_cast<double>(state.iterations());
  state.counters["rays"] = static_cast<double>(target_choice_rays_cast() - rays_before) / choices;
  state.counters["found"] = static_cast<double>(found) / choices;
  state.counters["choices"] = benchmark::Counter(choices, benchmark::Counter::kIsRate);
}
BENCHMARK(target_choice)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
} // namespace
