/*
 * Builds AI goals and locomotions from the words that data files use for them. Two tables hold a
 * row per word with the function that makes its object, and some rows start with an empty maker
 * that an install call must fill. The find functions report such a row as missing until then, so
 * installs have to come before the first lookup that needs them. Lookup and install share the same
 * row search, and all state lives in the two tables.
 */
#include "ai/ai_makers.h"

#include "ai/ai_goal.h"
#include "ai/alarm_pusher_ai_goal.h"
#include "ai/coward_ai_goal.h"
#include "ai/hide_ai_goal.h"
#include "ai/investigate_ai_goal.h"
#include "ai/retired_ai_goals.h"
#include "ai/tether_ai_goal.h"
#include "ai/threaten_ai_goal.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_locomotion_direct.h"
#include "ai/ai_locomotion_helicopter.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/ai_locomotion_winged.h"
#include "ai/follow_ai_goal.h"
#include "ai/death_ai_goal.h"
#include "ai/exploded_ai_goal.h"
#include "ai/falling_ai_goal.h"
#include "ai/guard_ai_goal.h"
#include "ai/knockdown_ai_goal.h"
#include "ai/link_ai_goals.h"
#include "ai/patrol_ai_goal.h"
#include "ai/prone_ai_goal.h"
#include "ai/wounded_ai_goal.h"
#include "core/stringx.h"

#include <cstring>
#include <vector>

namespace
{
// An instance of this template serves as one row's maker. The new G is handed over as a pointer to
// its ai_goal base, so makers of different classes fit the one function type stored in the table.
template <class G>
std::unique_ptr<ai_goal> make_goal_of(ai_interface* owner)
{
  return std::make_unique<G>(owner);
}

// The locomotion counterpart of make_goal_of, with the same handover to the base class.
template <class L>
std::unique_ptr<ai_locomotion> locomotion_of(ai_interface* owner)
{
  return std::make_unique<L>(owner);
}

// Rows without a maker belong to the hero's, the enemies' and the bosses' folders.
std::vector<goal_keyword_row>& goal_rows()
{
  // Built on the first call, so an install made while other files' globals are still being set up
  // finds the full table. The lookup name can't be worked out from the keyword:
  // "grimbo_melee_test:" looks up GRIMBO_TEST, and three keywords share TARNOKX. Sharing that name
  // doesn't share a maker; each of the three rows needs its own install.
  static std::vector<goal_keyword_row> rows = {
      {"idle:", "IDLE", make_goal_of<idle_ai_goal>},
      {"guard:", "GUARD", make_goal_of<guard_ai_goal>},
      {"patrol:", "PATROL", make_goal_of<patrol_ai_goal>},
      {"investigate:", "INVESTIGATE", make_goal_of<investigate_ai_goal>},
      {"alarm_pusher:", "ALARM_PUSHER", make_goal_of<alarm_pusher_ai_goal>},
      {"follow:", "FOLLOW", make_goal_of<follow_ai_goal>},
      {"death:", "DEATH", make_goal_of<death_ai_goal>},
      {"wounded:", "WOUNDED", make_goal_of<wounded_ai_goal>},
      {"exploded:", "EXPLODED", make_goal_of<exploded_ai_goal>},
      {"falling:", "FALLING", make_goal_of<falling_ai_goal>},
      {"knockdown:", "KNOCKDOWN", make_goal_of<knockdown_ai_goal>},
      {"prone:", "PRONE", make_goal_of<prone_ai_goal>},
      {"coward:", "COWARD", make_goal_of<coward_ai_goal>},
      {"threaten:", "THREATEN", make_goal_of<threaten_ai_goal>},
      {"hide:", "HIDE", make_goal_of<hide_ai_goal>},
      {"tether:", "TETHER", make_goal_of<tether_ai_goal>},
      {"grapple:", "GRAPPLE", make_goal_of<grapple_ai_goal>},
      {"vehicle:", "VEHICLE", make_goal_of<vehicle_ai_goal>},
      {"slugger:", "SLUGGER", make_goal_of<slugger_ai_goal>},
      {"slugger2:", "SLUGGER2", nullptr},
      {"moving_shooter:", "MOVING_SHOOTER", make_goal_of<moving_shooter_ai_goal>},
      {"moving_shooter2:", "MOVING_SHOOTER2", make_goal_of<moving_shooter2_ai_goal>},
      {"camper:", "CAMPER", make_goal_of<camper_ai_goal>},
      {"commando:", "COMMANDO", nullptr},
      {"nypd_strafe:", "NYPD_STRAFE", nullptr},
      {"nypd_hover_fire:", "NYPD_HOVER_FIRE", nullptr},
      {"nypd_hunterkiller:", "NYPD_HUNTERKILLER", nullptr},
      {"slayer_combat:", "SLAYER_COMBAT", nullptr},
      {"sentry_combat:", "SENTRY_COMBAT", nullptr},
      {"light_mech_combat:", "LIGHT_MECH_COMBAT", nullptr},
      {"supermech_idle:", "SUPERMECH_IDLE", nullptr},
      {"generic_turret:", "GENERIC_TURRET", nullptr},
      {"animal_sounds:", "ANIMAL_SOUNDS", nullptr},
      {"zelbore_rampage:", "ZELBORE_RAMPAGE", nullptr},
      {"zelbore_battle:", "ZELBORE_BATTLE", nullptr},
      {"zelbore_destroyer:", "ZELBORE_DESTROYER", nullptr},
      {"quillane_combat:", "QUILLANE_COMBAT", nullptr},
      {"quillane_hide:", "QUILLANE_HIDE", nullptr},
      {"quillane_test:", "QUILLANE_TEST", nullptr},
      {"bossthug_combat:", "BOSSTHUG_COMBAT", nullptr},
      {"bossthug_test:", "BOSSTHUG_TEST", nullptr},
      {"harrake_defensive:", "HARRAKE_DEFENSIVE", nullptr},
      {"harrake_circle:", "HARRAKE_CIRCLE", nullptr},
      {"harrake_circle2x:", "HARRAKE_CIRCLE2X", nullptr},
      {"duskel_melee:", "DUSKEL_MELEE", nullptr},
      {"duskel_rifle:", "DUSKEL_RIFLE", nullptr},
      {"grimbo_skirmish:", "GRIMBO_SKIRMISH", nullptr},
      {"grimbo_miracle:", "GRIMBO_MIRACLE", nullptr},
      {"grimbo_melee_test:", "GRIMBO_TEST", nullptr},
      {"grimbo_melee:", "GRIMBO_MELEE", nullptr},
      {"grimbo_hide:", "GRIMBO_HIDE", nullptr},
      {"razorbat_combat:", "RAZORBAT_COMBAT", nullptr},
      {"web_trap:", "WEB_TRAP", nullptr},
      {"web_yank:", "WEB_YANK", nullptr},
      {"tarnokx:", "TARNOKX", nullptr},
      {"player_grimbo:", "TARNOKX", nullptr},
      {"player_zelborethug:", "TARNOKX", nullptr},
      {"nypd_rocket_test:", "NYPD_ROCKET_TEST", nullptr},
      {"cover_test:", "COVER_TEST", nullptr},
      {"movement_test:", "MOVEMENT_TEST", nullptr},
      {"anim_test:", "ANIM_TEST", nullptr},
      {"path_test:", "PATH_TEST", nullptr},
      {"gun_test:", "GUN_TEST", nullptr},
      {"zip_test:", "ZIP_TEST", nullptr},
      {"crawl_test:", "CRAWL_TEST", nullptr},
      {"zelbore_test:", "ZELBORE_TEST", nullptr},
      {"harrake_test:", "HARRAKE_TEST", nullptr},
      {"duskel_test:", "DUSKEL_TEST", nullptr},
      {"user_commando:", "USER_COMMANDO", nullptr},
      {"drive_test:", "DRIVE_TEST", nullptr},
  };
  return rows;
}

// The hero's mode is made by the hero's folder.
std::vector<locomotion_mode_row>& locomotion_rows()
{
  // Two words, "helicopter" and "heli", give the same kind through separate rows, so a maker
  // installed for one leaves the other as it was.
  static std::vector<locomotion_mode_row> rows = {
      {"direct", ai_locomotion::DIRECT, locomotion_of<ai_locomotion_direct>},
      {"walk", ai_locomotion::WALK, locomotion_of<ai_locomotion_walk>},
      {"winged", ai_locomotion::WINGED, locomotion_of<ai_locomotion_winged>},
      {"helicopter", ai_locomotion::HELICOPTER, locomotion_of<ai_locomotion_helicopter>},
      {"heli", ai_locomotion::HELICOPTER, locomotion_of<ai_locomotion_helicopter>},
      {"crawl", ai_locomotion::CRAWL, locomotion_of<ai_locomotion_crawl>},
      {"tarnok", ai_locomotion::HERO, nullptr},
  };
  return rows;
}

// The match is exact, with case and the closing colon included: "guard" or "Guard:" doesn't find
// "guard:". A row is returned even if its maker is empty, which is what lets the install functions
// reach it. The pointer stays good because rows are not added or removed after the table is built.
goal_keyword_row* goal_row_of(const char* keyword)
{
  for (goal_keyword_row& r : goal_rows())
    if (std::strcmp(r.keyword, keyword) == 0)
      return &r;
  return nullptr;
}

// Same exact search as for goals, but mode words carry no colon.
locomotion_mode_row* locomotion_row_of(const char* word)
{
  for (locomotion_mode_row& r : locomotion_rows())
    if (std::strcmp(r.word, word) == 0)
      return &r;
  return nullptr;
}
} // namespace

// The span shows rows with empty makers too. Test make before calling it, since calling an empty
// std::function throws.
std::span<const goal_keyword_row> goal_keywords() { return goal_rows(); }

const goal_keyword_row* find_goal_keyword(const stringx& keyword)
{
  const goal_keyword_row* r = goal_row_of(keyword.c_str());
  // An empty maker tests as false, so callers can call make on a returned row without a test of
  // their own.
  return r && r->make ? r : nullptr;
}

bool install_goal_maker(const char* keyword, ai_goal_maker make)
{
  // The new maker replaces one already there, built-in ones included, and the last install wins.
  // Installing an empty maker makes the keyword unknown to find_goal_keyword again, though the
  // result is still true. The keyword must not be null, as strcmp reads it.
  goal_keyword_row* r = goal_row_of(keyword);
  if (r)
    r->make = std::move(make);
  return r != nullptr;
}

const locomotion_mode_row* find_locomotion_mode(const stringx& word)
{
  const locomotion_mode_row* r = locomotion_row_of(word.c_str());
  // As for goals, "tarnok" gives null here until its maker has been installed.
  return r && r->make ? r : nullptr;
}

bool install_locomotion_maker(const char* word, ai_locomotion_maker make)
{
  // Replaces an existing maker in the same way as install_goal_maker; the row's kind stays as the
  // table set it.
  locomotion_mode_row* r = locomotion_row_of(word);
  if (r)
    r->make = std::move(make);
  return r != nullptr;
}
