// `police_salvo_frame/20`: the AI frame of 20 police vehicles hovering 10 m up in rows over a
// floor, each with its machine gun and rocket launcher as brain weapons and the rocket test
// goal (a 3 s machine-gun burst and a salvo of four homing rockets every 6 s), against 3
// characters of the other side on the floor. One iteration is one brain frame of 1/60 s,
// run for a minute of game time; "per_brain" is one vehicle's share of the frame, "rockets"
// how many rockets the minute launched (none fly on: only the brains run), "gun_shots" the
// machine guns' rounds, "with_threat" the vehicles that end the minute with a threat.
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "enemies/machines/nypd_ai_goals.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr int police_frames_per_minute = 3600;

struct police_weapons
{
  gun* machine_gun;
  thrown_item* launcher;
};

police_weapons arm_police_vehicle(entity* e)
{
  auto* g = new gun(entity_id::make_unique_id(), ITEM, 0u);
  g->name = stringx("NYPDCHOPPER_MACHINEGUN");
  g->safety_on = false;
  e->add_item(g);
  auto* launcher = new thrown_item(entity_id::make_unique_id(), 0u);
  launcher->name = stringx("NYPDCHOPPER_ROCKET");
  launcher->set_handheld_flag(thrown_item::ROCKET | thrown_item::GUIDED, true);
  e->add_item(launcher);
  return {g, launcher};
}

void police_salvo_frame(benchmark::State& state)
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
    std::vector<entity*> targets;
    for (int i = 0; i < 3; ++i)
      targets.push_back(
          add_team_brain(world, {static_cast<float>(i) * 8.0f - 8.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f}, false)
              ->get_my_entity());
    std::vector<police_weapons> weapons;
    std::vector<ai_interface*> vehicles;
    for (int i = 0; i < count; ++i)
    {
      const vector3d at{static_cast<float>(i % 10) * 4.0f - 18.0f, 10.0f, static_cast<float>(i / 10) * -4.0f};
      ai_interface* ai = add_team_brain(world, at, {0.0f, 0.0f, 1.0f}, true);
      ai->get_eyes().max_dist = 60.0f;
      // Sight from 10 m up is not what is measured: each vehicle is given its threat.
      ai->set_desired_threat(targets[static_cast<std::size_t>(i) % targets.size()]);
      weapons.push_back(arm_police_vehicle(ai->get_my_entity()));
      vehicles.push_back(ai);
      ai->add_goal(std::make_unique<nypd_rocket_test_ai_goal>(ai));
    }
    ai_interface::stagger_ai_interfaces();
    for (auto _ : state)
      ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
    state.counters["per_brain"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    double rockets = 0;
    double shots = 0;
    for (const police_weapons& w : weapons)
    {
      rockets += static_cast<double>(w.launcher->live_grenades.size());
      shots += w.machine_gun->shots_fired;
    }
    int threatened = 0;
    for (const ai_interface* ai : vehicles)
      threatened += ai->get_current_threat().get_entity() != nullptr;
    state.counters["rockets"] = rockets;
    state.counters["gun_shots"] = shots;
    state.counters["with_threat"] = threatened;
    ai_interface::destroy_all_ai_interfaces();
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(police_salvo_frame)->Arg(20)->Iterations(police_frames_per_minute)->Unit(benchmark::kMicrosecond);
} // namespace
