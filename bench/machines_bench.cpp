// `machine_yard_frame/30`: the AI frame of a yard of 30 fighting machines, 10 sentries with
// their two arm cannons, 10 turrets with their aimer and scripts named and 10 light mechs
// with both arm aimers and eight PPC guns, against 3 characters of the other side standing
// among them; "per_brain" is one machine's share of the frame, "fighting" how many machines
// end the run with their combat goal in service.
#include "ai/ai_auto_aim.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "enemies/machines/generic_turret_ai_goal.h"
#include "enemies/machines/light_mech_combat_ai_goal.h"
#include "enemies/machines/sentry_combat_ai_goal.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Times the AI step of a mixed yard of armed machines. The benchmark loads a small level from a
// temporary disc, adds opponents and machines with their goals, guns and aimers, staggers the
// brains once and then advances them in each timed pass. The brains are destroyed before the
// engine, and the engine before its directory is removed. This helper hands the entity a gun known
// by its item id, with the safety off.
void carry_gun(entity* e, const std::string& id)
{
  auto* g = new gun(entity_id::make_unique_id(), ITEM, 0u);
  g->set_item_id(stringx(id.c_str()));
  g->safety_on = false;
  e->add_item(g);
}

void add_aimer(ai_interface* ai, const char* name) { ai->add_aimer(std::make_unique<ai_auto_aim>(ai, pstring(name))); }

void machine_yard_frame(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  const std::filesystem::path root = make_bench_disc();
  write_brain_floor_level(root);
  {
    std::optional<bench_engine> engine;
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    world_dynamics_system& world = *g_world_ptr;
    std::vector<ai_interface*> machines;
    // Three opponents at x -8, 0 and 8, facing the machines from z 6.
    for (int i = 0; i < 3; ++i)
      add_team_brain(world, {static_cast<float>(i) * 8.0f - 8.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -1.0f}, false);
    for (int i = 0; i < count; ++i)
    {
      // Rows of ten, 3 apart and centred on x 0: machine 12 stands at x -7.5, z -3.
      const vector3d at{static_cast<float>(i % 10) * 3.0f - 13.5f, 0.0f, static_cast<float>(i / 10) * -3.0f};
      ai_interface* ai = add_team_brain(world, at, {0.0f, 0.0f, 1.0f}, true);
      machines.push_back(ai);
      // With 30 machines the farthest opponent is about 24.6 away, so this range covers them.
      ai->get_eyes().max_dist = 40.0f;
      entity* e = ai->get_my_entity();
      ai->add_goal(std::make_unique<idle_ai_goal>(ai));
      if (i % 3 == 0)
      {
        carry_gun(e, "l_ac");
        carry_gun(e, "r_ac");
        add_aimer(ai, "L_ARM");
        add_aimer(ai, "R_ARM");
        ai->add_goal(std::make_unique<sentry_combat_ai_goal>(ai));
      }
      else if (i % 3 == 1)
      {
        add_aimer(ai, "TURRET");
        // The goal now belongs to the brain, so its scripts are named through the pointer add_goal
        // returns.
        auto* t = static_cast<generic_turret_ai_goal*>(ai->add_goal(std::make_unique<generic_turret_ai_goal>(ai)));
        t->activate_script = stringx("turret_open");
        t->fire_script = stringx("turret_fire");
      }
      else
      {
        for (const char* side : {"l", "r"})
          for (int n = 1; n <= 4; ++n)
            carry_gun(e, std::string(side) + "_ppc_" + std::to_string(n));
        add_aimer(ai, "L_ARM");
        add_aimer(ai, "R_ARM");
        ai->add_goal(std::make_unique<light_mech_combat_ai_goal>(ai));
      }
    }
    ai_interface::stagger_ai_interfaces();
    for (auto _ : state)
      ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
    // The inverted rate is time divided by passes times machines: a 60 microsecond frame of 30
    // machines shows as 2 microseconds each.
    state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Counted before the brains are destroyed, which would leave these pointers dangling; a
    // machine without a current goal adds nothing.
    int fighting = 0;
    for (ai_interface* ai : machines)
      fighting += ai->get_current_goal() && ai->get_current_goal()->priority >= 1.0f;
    state.counters["fighting"] = fighting;
    ai_interface::destroy_all_ai_interfaces();
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(machine_yard_frame)->Arg(30)->Unit(benchmark::kMicrosecond);
} // namespace
