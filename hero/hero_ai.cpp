// The makers of the hero's goal and locomotion for the AI readers.

#include "ai/ai_interface.h"
#include "ai/ai_makers.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "hero/player_grimbo_ai_goal.h"
#include "hero/player_zelborethug_ai_goal.h"
#include "hero/tarnokx_ai_goal.h"
#include "hero/zip_line_ai_action.h"

// Each maker returns a unique_ptr, so ownership of the new goal or locomotion passes to whoever
// asked for it, and the owner pointer is the brain it is built for. The goal keys end in a colon;
// the locomotion key "tarnok" does not.
void install_hero_ai_makers()
{
  install_goal_maker("tarnokx:",
                     [](ai_interface* owner) { return std::make_unique<tarnokX_ai_goal>(owner, true, true, true); });
  install_goal_maker("player_grimbo:",
                     [](ai_interface* owner) { return std::make_unique<player_grimbo_ai_goal>(owner); });
  install_goal_maker("player_zelborethug:",
                     [](ai_interface* owner) { return std::make_unique<player_zelborethug_ai_goal>(owner); });
  install_locomotion_maker("tarnok", [](ai_interface* owner) { return std::make_unique<ai_locomotion_tarnok>(owner); });
  install_zip_line_hook();
}
