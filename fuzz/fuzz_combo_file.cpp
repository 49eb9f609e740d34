// Feeds arbitrary bytes to the combo-file reader as "fuzz.txt", read fresh and then appended
// to the tables it made, then asks the tables for every kind of transition out of each move
// and for a combo move action's opening and chained moves.
#include "ai/ai_combo_data.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/combo_move_ai_action.h"
#include "core/file_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "fuzz/fuzz_disc.h"
#include "level/level_services.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// A goal that only runs the combo.
class combo_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface* to) const override { return new combo_goal(to); }
  float calculate_priority(float) override { return 1.0f; }
};

void ask(ai_combo_data& tables)
{
  for (const auto& [from, list] : tables.transitions)
    for (int kind = 0; kind < 4; ++kind)
    {
      tables.get_combo_transition(from, static_cast<eComboMoveType>(kind), 0.25f, true, false);
      tables.get_combo_transition(from, static_cast<eComboMoveType>(kind), 0.25f, true, true);
      tables.available_transitions(from, 0.25f, false);
    }
}

void fight(ai_interface& ai)
{
  ai_goal* goal = ai.add_goal(std::make_unique<combo_goal>(&ai));
  for (int kind : {0, 1, 5, 14, 99})
  {
    auto* combo = combo_move_ai_action::acquire(goal);
    combo->setup(static_cast<eComboMoveType>(kind), nullptr, true, true);
    goal->add_action(combo);
    combo->add_move(COMBO_PUNCH, false);
    combo->add_move(COMBO_KICK, false);
    for (int frame = 0; frame < 3; ++frame)
      goal->frame_advance(1.0f / 60.0f);
    goal->dump_actions();
  }
}

level_services* services = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.TXT]\nlevels\\\n");
  services = new level_services;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  services->make_world();
  fuzz_disc::write_file("levels/fuzz.txt", std::string(reinterpret_cast<const char*>(data), size));
  {
    entity fighter(entity_id("FIGHTER"), EFLAG_VISIBLE);
    ai_interface* ai = fighter.create_ai_ifc();
    ai_combo_data* tables = ai->create_combo_data();
    tables->read_data(stringx("levels\\fuzz.txt"), false);
    tables->read_data(stringx("fuzz.txt"), true);
    ask(*tables);
    fight(*ai);
  }
  services->drop_world();
  services->registry.purge();
  file_manager::instance->clear_level_context();
  return 0;
}
