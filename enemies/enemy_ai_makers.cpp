/*
 * Connects goal keywords with the goal classes of enemies, bosses, machines and test characters.
 * Each entry hands install_goal_maker a keyword and a small function that builds a goal for a
 * given ai_interface, so no goal is built while the entries are being installed. Some test goals
 * go through a short template and the others spell the function out; both ways give the same kind
 * of entry. The goal headers are included because std::make_unique must see a class complete
 * before it can build it.
 */
#include "enemies/enemy_ai_makers.h"

#include "ai/ai_makers.h"
#include "enemies/bosses/duskel_melee_ai_goal.h"
#include "enemies/bosses/duskel_rifle_ai_goal.h"
#include "enemies/bosses/duskel_test_ai_goal.h"
#include "enemies/bosses/harrake_circle2x_ai_goal.h"
#include "enemies/bosses/harrake_circle_ai_goal.h"
#include "enemies/bosses/harrake_side_ai_goals.h"
#include "enemies/bosses/quillane_combat_ai_goal.h"
#include "enemies/bosses/quillane_hide_ai_goal.h"
#include "enemies/bosses/quillane_test_ai_goal.h"
#include "enemies/bosses/zelbore_battle_ai_goal.h"
#include "enemies/bosses/zelbore_scene_ai_goals.h"
#include "enemies/grimbo/grimbo_hide_ai_goal.h"
#include "enemies/grimbo/grimbo_melee_ai_goal.h"
#include "enemies/grimbo/grimbo_miracle_ai_goal.h"
#include "enemies/grimbo/grimbo_melee_test_ai_goal.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "enemies/machines/bossthug_test_ai_goal.h"
#include "enemies/machines/generic_turret_ai_goal.h"
#include "enemies/machines/light_mech_combat_ai_goal.h"
#include "enemies/machines/nypd_ai_goals.h"
#include "enemies/machines/sentry_combat_ai_goal.h"
#include "enemies/machines/slayer_combat_ai_goal.h"
#include "enemies/machines/supermech_idle_ai_goal.h"
#include "enemies/misc/animal_sounds_ai_goal.h"
#include "enemies/misc/dev_test_ai_goals.h"
#include "enemies/razorbat/razorbat_ai_goals.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "enemies/reactions/web_yank_ai_goal.h"
#include "enemies/thugs/bossthug_combat_ai_goal.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "enemies/thugs/user_commando_ai_goal.h"

#include <memory>

namespace
{
// G cannot be deduced from the keyword, so each use names the class in angle brackets. G must have
// a constructor that takes an ai_interface pointer; a class without one stops the build at its
// install line.
template <class G>
void install_test_goal(const char* keyword)
{
  // The lambda captures nothing, so it stays usable after this function has returned. The owner
  // arrives only when a goal is built, so one entry serves many characters, and each call gives a
  // separate goal that the returned unique_ptr owns.
  install_goal_maker(keyword, [](ai_interface* owner) { return std::make_unique<G>(owner); });
}
} // namespace

// A new goal needs its header above and one entry here. The keywords in this function all differ
// from one another, so the order of the entries decides nothing between them.
void install_enemy_ai_makers()
{
  install_goal_maker("slugger2:", [](ai_interface* owner) { return std::make_unique<slugger2_ai_goal>(owner); });
  install_goal_maker("commando:", [](ai_interface* owner) { return std::make_unique<commando_ai_goal>(owner); });
  install_goal_maker("animal_sounds:", [](ai_interface* owner) { return std::make_unique<animal_sounds_ai_goal>(owner); });
  install_goal_maker("bossthug_combat:",
                     [](ai_interface* owner) { return std::make_unique<bossthug_combat_ai_goal>(owner); });
  // Written out in full although it is a test goal; install_test_goal would install an equivalent
  // maker.
  install_goal_maker("bossthug_test:", [](ai_interface* owner) { return std::make_unique<bossthug_test_ai_goal>(owner); });
  install_goal_maker("web_trap:", [](ai_interface* owner) { return std::make_unique<web_trap_ai_goal>(owner); });
  install_goal_maker("grimbo_skirmish:",
                     [](ai_interface* owner) { return std::make_unique<grimbo_skirmish_ai_goal>(owner); });
  // The colon is part of the keyword. It keeps this one from being the beginning of
  // "grimbo_melee_test:", which builds another class.
  install_goal_maker("grimbo_melee:", [](ai_interface* owner) { return std::make_unique<grimbo_melee_ai_goal>(owner); });
  install_goal_maker("grimbo_miracle:",
                     [](ai_interface* owner) { return std::make_unique<grimbo_miracle_ai_goal>(owner); });
  // A class of its own with its own keyword, separate from commando_ai_goal under "commando:".
  install_goal_maker("user_commando:",
                     [](ai_interface* owner) { return std::make_unique<user_commando_ai_goal>(owner); });
  install_goal_maker("nypd_strafe:", [](ai_interface* owner) { return std::make_unique<nypd_strafe_ai_goal>(owner); });
  install_goal_maker("nypd_hover_fire:",
                     [](ai_interface* owner) { return std::make_unique<nypd_hover_fire_ai_goal>(owner); });
  install_goal_maker("nypd_hunterkiller:",
                     [](ai_interface* owner) { return std::make_unique<nypd_hunterkiller_ai_goal>(owner); });
  // The entries from here to "crawl_test:" differ only in class and keyword, which is all the
  // template asks for.
  install_test_goal<nypd_rocket_test_ai_goal>("nypd_rocket_test:");
  install_test_goal<cover_test_ai_goal>("cover_test:");
  install_test_goal<movement_test_ai_goal>("movement_test:");
  install_test_goal<path_test_ai_goal>("path_test:");
  install_test_goal<gun_test_ai_goal>("gun_test:");
  install_test_goal<anim_test_ai_goal>("anim_test:");
  install_test_goal<drive_test_ai_goal>("drive_test:");
  install_test_goal<zip_test_ai_goal>("zip_test:");
  install_test_goal<crawl_test_ai_goal>("crawl_test:");
  install_goal_maker("zelbore_battle:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_battle_ai_goal>(owner); });
  // The three zelbore scene goals share one header but are separate classes, so each needs its own
  // entry, and a character's data can name one without the others.
  install_goal_maker("zelbore_destroyer:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_destroyer_ai_goal>(owner); });
  install_goal_maker("zelbore_rampage:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_rampage_ai_goal>(owner); });
  install_goal_maker("zelbore_test:", [](ai_interface* owner) { return std::make_unique<zelbore_test_ai_goal>(owner); });
  install_goal_maker("duskel_test:", [](ai_interface* owner) { return std::make_unique<duskel_test_ai_goal>(owner); });
  install_goal_maker("duskel_melee:", [](ai_interface* owner) { return std::make_unique<duskel_melee_ai_goal>(owner); });
  install_goal_maker("duskel_rifle:", [](ai_interface* owner) { return std::make_unique<duskel_rifle_ai_goal>(owner); });
  install_goal_maker("sentry_combat:", [](ai_interface* owner) { return std::make_unique<sentry_combat_ai_goal>(owner); });
  install_goal_maker("generic_turret:",
                     [](ai_interface* owner) { return std::make_unique<generic_turret_ai_goal>(owner); });
  install_goal_maker("light_mech_combat:",
                     [](ai_interface* owner) { return std::make_unique<light_mech_combat_ai_goal>(owner); });
  install_goal_maker("supermech_idle:",
                     [](ai_interface* owner) { return std::make_unique<supermech_idle_ai_goal>(owner); });
  install_goal_maker("web_yank:", [](ai_interface* owner) { return std::make_unique<web_yank_ai_goal>(owner); });
  install_goal_maker("slayer_combat:", [](ai_interface* owner) { return std::make_unique<slayer_combat_ai_goal>(owner); });
  // The class name has a capital X while the keyword is in lower case. The keyword is the text
  // that is installed, so a change of the class name alone leaves the AI data as it is.
  install_goal_maker("harrake_circle2x:",
                     [](ai_interface* owner) { return std::make_unique<harrake_circle2X_ai_goal>(owner); });
  install_goal_maker("harrake_circle:",
                     [](ai_interface* owner) { return std::make_unique<harrake_circle_ai_goal>(owner); });
  install_goal_maker("harrake_defensive:",
                     [](ai_interface* owner) { return std::make_unique<harrake_defensive_ai_goal>(owner); });
  // Template and written-out entries may stand side by side in a group, since each call is
  // complete in itself.
  install_test_goal<harrake_test_ai_goal>("harrake_test:");
  install_test_goal<quillane_test_ai_goal>("quillane_test:");
  install_goal_maker("quillane_combat:",
                     [](ai_interface* owner) { return std::make_unique<quillane_combat_ai_goal>(owner); });
  install_goal_maker("quillane_hide:", [](ai_interface* owner) { return std::make_unique<quillane_hide_ai_goal>(owner); });
  install_test_goal<grimbo_melee_test_ai_goal>("grimbo_melee_test:");
  install_goal_maker("grimbo_hide:", [](ai_interface* owner) { return std::make_unique<grimbo_hide_ai_goal>(owner); });
  install_goal_maker("razorbat_combat:",
                     [](ai_interface* owner) { return std::make_unique<razorbat_combat_ai_goal>(owner); });
}
