// `hero_combo_frame`: one whole frame of the hero goal on foot among 100 hostile brains and 100
// boxed props in the grid level of 8 x 8 rooms: the vote with its critical processing, the
// per-frame work, the decision tree and a combo with its limb trails. The pad presses punch
// and kick on alternate frames, so each frame chooses a melee target among the hostiles,
// opens a combo whose move strikes with another limb than the last one, and the trails of
// the limbs change over; the moves have no animation files here, so each combo ends within
// its frame. "trails_lit" is the share of frames that ended with a trail on, "combos" the
// share that ended with the combo still running.
#include "ai/ai_combo_data.h"
#include "ai/ai_interface.h"
#include "entity/entity_placement.h"
#include "grid_level.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "tools/combo_file_writer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int combo_hostiles = 100;
constexpr float combo_dt = 1.0f / 60.0f;
constexpr uint32_t combo_hero_side = 0x8000;
constexpr uint32_t combo_hostile_side = 0x1000000;
constexpr const char* combo_bare_entity = "NEWENT\nnode bare\nentity\nchunkend\n";

long combo_bench_frame = 0;
int combo_punch_control = 0;
int combo_kick_control = 0;

// Punch on even frames, kick on odd ones: each a fresh press.
float combo_pressed(int control)
{
  const bool punch_frame = combo_bench_frame % 2 == 0;
  return (control == combo_punch_control && punch_frame) || (control == combo_kick_control && !punch_frame) ? 1.0f
                                                                                                            : 0.0f;
}

grid_body* combo_brain(grid_level& level, uint32_t team, uint32_t enemies)
{
  auto* e = new grid_body(ANONYMOUS, EFLAG_VISIBLE | EFLAG_MAY_MOVE);
  level.world().add_to_entities(e);
  ai_interface* ai = e->create_ai_ifc();
  ai->set_flag(ai_interface::flag_active, true);
  ai->team = team;
  ai->enemy_mask = enemies;
  return e;
}

void combo_place(grid_level& level, entity* e, const vector3d& at)
{
  entity_set_abs_po(e, po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, at));
  e->compute_sector(*level.world().get_the_terrain(), false);
}

void hero_combo_frame(benchmark::State& state)
{
  grid_level level(100, 100,
                   {{"tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.TXT]\n\\\n"},
                    {"items/entities/marker.ent", combo_bare_entity},
                    {"fx/tkhitreacta.ent", combo_bare_entity},
                    {"fx/tkhitreactb.ent", combo_bare_entity},
                    {"hero_moves.txt", write_combo_file("anims\\", {{"PUNCH", "punch", "DAMAGE 10 R_HAND"},
                                                                    {"KICK", "kick", "DAMAGE 10 L_FOOT"}},
                                                        {})}});
  pad_input_mgr pads;
  input_mgr input;
  input.set_control_state_monkey_callback(combo_pressed);
  input.set_control_delta_monkey_callback(combo_pressed);
  register_tarnok_controls();
  map_tarnok_controls();
  grid_body* hero_entity = combo_brain(level, combo_hero_side, combo_hostile_side);
  combo_place(level, hero_entity, {20.0f, 0.5f, 20.0f});
  ai_interface* brain = hero_entity->ai_ifc();
  brain->get_eyes().min_dist = 0.0f;
  brain->get_eyes().max_dist = 40.0f;
  brain->get_eyes().xz_arc = 6.3f;
  brain->create_combo_data()->read_data(stringx("hero_moves.txt"), false);
  auto* goal = static_cast<tarnokX_ai_goal*>(
      brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, false, false, false)));
  brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
  auto* hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
  for (int i = 0; i < combo_hostiles; ++i)
    combo_place(level, combo_brain(level, combo_hostile_side, combo_hero_side), grid_level::points(1, 0.5f).front());
  combo_punch_control = goal->buttons[tarnok_button::punch].control;
  combo_kick_control = goal->buttons[tarnok_button::kick].control;
  goal->going_into_service();
  long lit = 0;
  long combos = 0;
  combo_bench_frame = 0;
  for (auto _ : state)
  {
    hero->mode = hero->prev_mode = ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
    goal->calculate_priority(combo_dt);
    goal->frame_advance(combo_dt);
    ++combo_bench_frame;
    combos += goal->get_combo_action() != nullptr;
    for (int m = 0; m < tarnokX_ai_goal::trail_marker_count; ++m)
      if (const entity* e = goal->get_trail_marker(m); e && e->is_motion_trailed())
      {
        ++lit;
        break;
      }
  }
  goal->going_out_of_service();
  state.counters["trails_lit"] = static_cast<double>(lit) / static_cast<double>(state.iterations());
  state.counters["combos"] = static_cast<double>(combos) / static_cast<double>(state.iterations());
  ai_interface::destroy_all_ai_interfaces();
}
BENCHMARK(hero_combo_frame)->Unit(benchmark::kMicrosecond);
} // namespace
