#include "enemies/enemy_ai_makers.h"

#include "ai/ai_makers.h"
#include "enemies/bosses/zelbore_battle_ai_goal.h"
#include "enemies/bosses/zelbore_scene_ai_goals.h"
#include "enemies/machines/bossthug_test_ai_goal.h"
#include "enemies/misc/animal_sounds_ai_goal.h"
#include "enemies/thugs/bossthug_combat_ai_goal.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "enemies/web_trap_ai_goal.h"
#include "enemies/web_yank_ai_goal.h"

#include <memory>

namespace
{
// Each enemy and boss goal keyword and the type name its goal carries. Their classes come
// with the enemies' and bosses' behaviours; until then each builds a goal that waits for its
// class under that type name.
struct enemy_goal_row
{
  const char* keyword;
  const char* type;
};

constexpr enemy_goal_row enemy_goal_rows[] = {
    {"nypd_strafe:", "NYPD_STRAFE"},
    {"nypd_hover_fire:", "NYPD_HOVER_FIRE"},
    {"nypd_hunterkiller:", "NYPD_HUNTERKILLER"},
    {"slayer_combat:", "SLAYER_COMBAT"},
    {"sentry_combat:", "SENTRY_COMBAT"},
    {"light_mech_combat:", "LIGHT_MECH_COMBAT"},
    {"supermech_idle:", "IDLE"},
    {"generic_turret:", "GENERIC_TURRET"},
    {"quillane_combat:", "QUILLANE_COMBAT"},
    {"quillane_hide:", "QUILLANE_HIDE"},
    {"quillane_test:", "QUILLANE_TEST"},
    {"harrake_defensive:", "HARRAKE_DEFENSIVE"},
    {"harrake_circle:", "HARRAKE_CIRCLE"},
    {"harrake_circle2x:", "HARRAKE_CIRCLE2X"},
    {"duskel_melee:", "DUSKEL_MELEE"},
    {"duskel_rifle:", "DUSKEL_RIFLE"},
    {"grimbo_skirmish:", "GRIMBO_SKIRMISH"},
    {"grimbo_miracle:", "NONE"},
    {"grimbo_melee_test:", "GRIMBO_TEST"},
    {"grimbo_melee:", "GRIMBO_MELEE"},
    {"grimbo_hide:", "GRIMBO_HIDE"},
    {"razorbat_combat:", "RAZORBAT_COMBAT"},
    {"player_grimbo:", "TARNOKX"},
    {"player_zelborethug:", "TARNOKX"},
    {"nypd_rocket_test:", "nypd_rocket_test"},
    {"cover_test:", "cover_test"},
    {"movement_test:", "movement_test"},
    {"anim_test:", "anim_test"},
    {"path_test:", "path_test"},
    {"gun_test:", "gun_test"},
    {"zip_test:", "zip_test"},
    {"crawl_test:", "crawl_test"},
    {"harrake_test:", "HARRAKE_TEST"},
    {"duskel_test:", "DUSKEL_TEST"},
    {"user_commando:", "user_commando"},
    {"drive_test:", "drive_test"},
};
} // namespace

void install_enemy_ai_makers()
{
  for (const enemy_goal_row& row : enemy_goal_rows)
    install_goal_maker(row.keyword, placeholder_goal(row.type));
  install_goal_maker("slugger2:", [](ai_interface* owner) { return std::make_unique<slugger2_ai_goal>(owner); });
  install_goal_maker("commando:", [](ai_interface* owner) { return std::make_unique<commando_ai_goal>(owner); });
  install_goal_maker("animal_sounds:", [](ai_interface* owner) { return std::make_unique<animal_sounds_ai_goal>(owner); });
  install_goal_maker("bossthug_combat:",
                     [](ai_interface* owner) { return std::make_unique<bossthug_combat_ai_goal>(owner); });
  install_goal_maker("bossthug_test:", [](ai_interface* owner) { return std::make_unique<bossthug_test_ai_goal>(owner); });
  install_goal_maker("web_trap:", [](ai_interface* owner) { return std::make_unique<web_trap_ai_goal>(owner); });
  install_goal_maker("zelbore_battle:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_battle_ai_goal>(owner); });
  install_goal_maker("zelbore_destroyer:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_destroyer_ai_goal>(owner); });
  install_goal_maker("zelbore_rampage:",
                     [](ai_interface* owner) { return std::make_unique<zelbore_rampage_ai_goal>(owner); });
  install_goal_maker("zelbore_test:", [](ai_interface* owner) { return std::make_unique<zelbore_test_ai_goal>(owner); });
  install_goal_maker("web_yank:", [](ai_interface* owner) { return std::make_unique<web_yank_ai_goal>(owner); });
}
