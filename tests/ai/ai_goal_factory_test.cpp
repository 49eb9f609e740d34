/*
 * Feeds short AI blocks as text to the reader behind read_character and checks which goals the new
 * character ends up with. A table drives the main test, which gives every keyword twice and looks
 * at the goal's type name, tuning, owner and report text. The other tests take single cases
 * further: the concrete class built, rows that share one goal, rows that do not, bad keywords and
 * goal packs. They look at the character read last, through goals().
 */
#include "ai/ai_makers.h"
#include "ai/retired_ai_goals.h"
#include "ai_block_fixture.h"
#include "enemies/razorbat/razorbat_ai_goals.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class goal_factory : public ai_block_fixture
{
protected:
  // Index 0 holds a goal the block did not ask for, so a block with one keyword gives a size of 2
  // and the tests look from index 1 on.
  const std::vector<std::unique_ptr<ai_goal>>& goals() const { return characters.back()->ai_ifc()->get_goals(); }
};

// Each keyword, the type name its goal carries, and whether a repeated block builds a second
// goal (its type name differs from the name it is looked up under).
struct keyword_case
{
  const char* keyword;
  const char* type;
  bool repeat_builds_another = false;
};

// The type is not simply the keyword in capitals: grimbo_melee_test: gives GRIMBO_TEST, and three
// hero rows give TARNOKX. Those hero rows still find their goal again on a repeat, so
// supermech_idle: is the one row that sets the third value.
const keyword_case keyword_cases[] = {
    {"idle:", "IDLE"},
    {"guard:", "GUARD"},
    {"patrol:", "PATROL"},
    {"investigate:", "INVESTIGATE"},
    {"alarm_pusher:", "ALARM_PUSHER"},
    {"follow:", "FOLLOW"},
    {"death:", "DEATH"},
    {"wounded:", "WOUNDED"},
    {"exploded:", "EXPLODED"},
    {"falling:", "FALLING"},
    {"knockdown:", "KNOCKDOWN"},
    {"prone:", "PRONE"},
    {"coward:", "COWARD"},
    {"threaten:", "THREATEN"},
    {"hide:", "HIDE"},
    {"tether:", "TETHER"},
    {"grapple:", "GRAPPLE"},
    {"vehicle:", "VEHICLE"},
    {"slugger:", "SLUGGER"},
    {"slugger2:", "SLUGGER2"},
    {"moving_shooter:", "MOVING_SHOOTER"},
    {"moving_shooter2:", "MOVING_SHOOTER2"},
    {"camper:", "CAMPER"},
    {"commando:", "COMMANDO"},
    {"nypd_strafe:", "NYPD_STRAFE"},
    {"nypd_hover_fire:", "NYPD_HOVER_FIRE"},
    {"nypd_hunterkiller:", "NYPD_HUNTERKILLER"},
    {"slayer_combat:", "SLAYER_COMBAT"},
    {"sentry_combat:", "SENTRY_COMBAT"},
    {"light_mech_combat:", "LIGHT_MECH_COMBAT"},
    {"supermech_idle:", "IDLE", true},
    {"generic_turret:", "GENERIC_TURRET"},
    {"animal_sounds:", "ANIMAL_SOUNDS"},
    {"zelbore_rampage:", "ZELBORE_RAMPAGE"},
    {"zelbore_battle:", "ZELBORE_BATTLE"},
    {"zelbore_destroyer:", "ZELBORE_DESTROYER"},
    {"quillane_combat:", "QUILLANE_COMBAT"},
    {"quillane_hide:", "QUILLANE_HIDE"},
    {"quillane_test:", "QUILLANE_TEST"},
    {"bossthug_combat:", "BOSSTHUG_COMBAT"},
    {"bossthug_test:", "BOSSTHUG_TEST"},
    {"harrake_defensive:", "HARRAKE_DEFENSIVE"},
    {"harrake_circle:", "HARRAKE_CIRCLE"},
    {"harrake_circle2x:", "HARRAKE_CIRCLE2X"},
    {"duskel_melee:", "DUSKEL_MELEE"},
    {"duskel_rifle:", "DUSKEL_RIFLE"},
    {"grimbo_skirmish:", "GRIMBO_SKIRMISH"},
    {"grimbo_miracle:", "GRIMBO_MIRACLE"},
    {"grimbo_melee_test:", "GRIMBO_TEST"},
    {"grimbo_melee:", "GRIMBO_MELEE"},
    {"grimbo_hide:", "GRIMBO_HIDE"},
    {"razorbat_combat:", "RAZORBAT_COMBAT"},
    {"web_trap:", "WEB_TRAP"},
    {"web_yank:", "WEB_YANK"},
    {"tarnokx:", "TARNOKX"},
    {"player_grimbo:", "TARNOKX"},
    {"player_zelborethug:", "TARNOKX"},
    {"nypd_rocket_test:", "NYPD_ROCKET_TEST"},
    {"cover_test:", "COVER_TEST"},
    {"movement_test:", "MOVEMENT_TEST"},
    {"anim_test:", "ANIM_TEST"},
    {"path_test:", "PATH_TEST"},
    {"gun_test:", "GUN_TEST"},
    {"zip_test:", "ZIP_TEST"},
    {"crawl_test:", "CRAWL_TEST"},
    {"zelbore_test:", "ZELBORE_TEST"},
    {"harrake_test:", "HARRAKE_TEST"},
    {"duskel_test:", "DUSKEL_TEST"},
    {"user_commando:", "USER_COMMANDO"},
    {"drive_test:", "DRIVE_TEST"},
};

// The retired goals say once that they are no longer valid.
std::string report_of(const keyword_case& c)
{
  // slugger2: is not in this list although its name is close, so its row expects an empty report.
  for (const char* retired : {"slugger:", "moving_shooter:", "moving_shooter2:", "camper:"})
    if (std::string(c.keyword) == retired)
      return std::string(c.type) + " ai goal is no longer valid, use COMMANDO or ask for new AI\n";
  return "";
}
} // namespace

TEST_F(goal_factory, each_keyword_builds_its_goal_and_a_repeat_retunes_it_unless_its_type_name_differs)
{
  // The two counts tie the table to the factory: a keyword added to goal_keywords() fails here
  // until it has a row and both numbers are raised.
  ASSERT_EQ(std::size(keyword_cases), 70u);
  ASSERT_EQ(goal_keywords().size(), 70u);
  // These flags are static and outlive a test. One left set by an earlier goal would hold back the
  // report that report_of expects.
  slugger_ai_goal::warned = moving_shooter_ai_goal::warned = moving_shooter2_ai_goal::warned = false;
  camper_ai_goal::warned = false;
  villain_parts();
  for (const keyword_case& c : keyword_cases)
  {
    std::string out;
    // For idle: the text is "goals: idle: priority_mod 2 chunkend idle: chunkend chunkend
    // chunkend". The first two chunkends close the goal blocks, the third closes the goals block
    // and the fourth the AI block.
    read_character(std::string("goals: ") + c.keyword + " priority_mod 2 chunkend " + c.keyword +
                       " chunkend chunkend chunkend",
                   &out);
    EXPECT_EQ(out, report_of(c)) << c.keyword;
    // An assert, not an expect, because goals()[1] is read next and must exist.
    ASSERT_EQ(goals().size(), c.repeat_builds_another ? 3u : 2u) << c.keyword;
    const ai_goal* g = goals()[1].get();
    EXPECT_EQ(g->get_type(), pstring(c.type)) << c.keyword;
    // The second block is empty, so the 2 from the first must survive it: a repeat changes only
    // the values it names.
    EXPECT_EQ(g->priority_mod, 2.0f) << c.keyword;
    EXPECT_EQ(g->get_owner(), characters.back()->ai_ifc()) << c.keyword;
  }
  // The hook is global, so a value left in it would carry over to later tests in the same process.
  g_hero_hooks.make_villain_goal = nullptr;
}

TEST_F(goal_factory, idle_and_hero_rows_build_their_own_classes)
{
  read_character("goals: idle: fidget_time 2 chunkend tarnokx: chunkend chunkend chunkend");
  ASSERT_EQ(goals().size(), 3u);
  // The cast checks the class itself; the table test compares only the type name, which another
  // class could carry as well.
  const auto* idle = dynamic_cast<const idle_ai_goal*>(goals()[1].get());
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->fidget_time, 2.0f);
  const auto* hero = dynamic_cast<const tarnokX_ai_goal*>(goals()[2].get());
  ASSERT_NE(hero, nullptr);
  // The block names none of the three flags, so these are the values a new goal starts with.
  EXPECT_TRUE(hero->create_dome && hero->create_gloves && hero->create_impact_web);
  std::unique_ptr<ai_goal> copy(hero->make_copy(characters.back()->ai_ifc()));
  EXPECT_EQ(copy->get_type(), pstring("TARNOKX"));
}

TEST_F(goal_factory, the_web_trap_row_builds_the_goal_the_hero_ties)
{
  read_character("goals: web_trap: chunkend chunkend chunkend");
  ASSERT_EQ(goals().size(), 2u);
  EXPECT_NE(dynamic_cast<const web_trap_ai_goal*>(goals()[1].get()), nullptr);
}

TEST_F(goal_factory, the_hero_type_rows_share_one_goal)
{
  // The second block's priority_mod must land on the goal the first block built, and the empty
  // third block must leave it at 3. The mixed case of the third keyword also has to match its
  // lower-case row.
  read_character("goals: tarnokx: chunkend player_grimbo: priority_mod 3 chunkend Player_ZelboreThug: chunkend "
                 "chunkend chunkend");
  ASSERT_EQ(goals().size(), 2u);
  EXPECT_NE(dynamic_cast<const tarnokX_ai_goal*>(goals()[1].get()), nullptr);
  EXPECT_EQ(goals()[1]->priority_mod, 3.0f);

  read_character("goals: player_grimbo: chunkend tarnokx: chunkend chunkend chunkend");
  ASSERT_EQ(goals().size(), 2u) << "the villain's goal counts as the hero's";
}

TEST_F(goal_factory, an_idle_block_retunes_the_first_goal_named_idle)
{
  // The second supermech_idle: looks for a goal under its own name, finds only one called IDLE and
  // builds another. idle: then looks for IDLE and stops at the first match, so index 1 gets the 4
  // and index 2 keeps 1.
  read_character("goals: supermech_idle: chunkend supermech_idle: chunkend idle: priority_mod 4 chunkend chunkend "
                 "chunkend");
  ASSERT_EQ(goals().size(), 3u);
  EXPECT_EQ(goals()[1]->priority_mod, 4.0f);
  EXPECT_EQ(goals()[2]->priority_mod, 1.0f);
}

TEST_F(goal_factory, keywords_are_lower_cased_and_an_unknown_one_is_reported_with_entity_and_file)
{
  std::string out;
  // An unknown keyword does not skip its block. The reader goes on word by word, so fidget_time
  // and 3 are tried as goal types, the chunkend closes the goals block, and idle: is met one level
  // up, in the AI block.
  read_character("goals: Wounded: chunkend Bogus: fidget_time 3 chunkend idle: chunkend chunkend", &out);
  ASSERT_EQ(goals().size(), 2u) << "the bogus block's chunkend ended the goals block";
  EXPECT_EQ(goals()[1]->get_type(), pstring("WOUNDED"));
  // Look-up ignores case, but the report quotes the word as it was written, with its capital and
  // colon.
  EXPECT_EQ(out, "block.txt: Unknown goal type 'Bogus:' for entity 'A'\n"
                 "block.txt: Unknown goal type 'fidget_time' for entity 'A'\n"
                 "block.txt: Unknown goal type '3' for entity 'A'\n"
                 "block.txt: Unknown keyword 'idle:' in the AI block of entity 'A'\n");
}

TEST_F(goal_factory, a_goal_pack_read_after_a_goal_block_adds_to_the_same_goal)
{
  // A pack holds bare goal blocks without a goals: line, and the packages: list names it without
  // the extension.
  disc.write("calm.gpk", "idle: fidget_vo_time 4 chunkend");
  read_character("goals: idle: fidget_time 2 chunkend packages: calm chunkend chunkend chunkend");
  ASSERT_EQ(goals().size(), 2u);
  const auto* idle = static_cast<const idle_ai_goal*>(goals()[1].get());
  // Both values must hold: the pack adds its own setting and leaves the one it does not name
  // alone.
  EXPECT_EQ(idle->fidget_time, 2.0f);
  EXPECT_EQ(idle->fidget_vo_time, 4.0f);
}
