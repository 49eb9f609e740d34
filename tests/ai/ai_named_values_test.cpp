/*
 * Checks the brain's values that are set and read by name: numbers, team strings and the goal and
 * locomotion routes. Tables of cases write a value to one character and read it back, so
 * conversion, refusal and reporting show together. Team fields are also assigned directly, to put
 * known bits in place before a write. Some writes go through the entity instead of the brain,
 * which shows how a name is passed on between components.
 */
#include "ai_fixture.h"

#include "ai/ai_locomotion.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// e must stay declared before ai: members are initialised in declaration order, and ai is taken
// from e.
class ai_named_values : public ai_fixture
{
protected:
  ai_named_values() : e(character("NAMED")), ai(e->ai_ifc()) {}
  entity* e;
  ai_interface* ai;
};

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(ai_named_values, every_number_reads_back_as_written_or_is_refused)
{
  // writable is what the setter must return, read what the getter must give afterwards. Flags come
  // back as 0 or 1, so 0.5 gives 1 but NaN gives 0. A refused name can still be read.
  struct number_case
  {
    const char* name;
    float written;
    bool writable;
    float read;
  } cases[] = {
      {"AI_ACTIVE", 0.0f, true, 0.0f},
      {"AI_ACTIVE", 0.5f, true, 1.0f},
      {"AI_ACTIVE", nan_value, true, 0.0f},
      {"AI_COSMETIC", 2.0f, true, 1.0f},
      {"AI_COSMETIC", 0.0f, true, 0.0f},
      {"AI_EYE_ARC", 1.25f, true, 1.25f},
      {"AI_EYE_ARC_Y", 0.5f, true, 0.5f},
      {"AI_EYE_MIN", 2.0f, true, 2.0f},
      {"AI_EYE_MAX", 30.0f, true, 30.0f},
      {"AI_EAR_ARC", 3.0f, true, 3.0f},
      {"AI_EAR_MIN", 1.0f, true, 1.0f},
      {"AI_EAR_MAX", 12.0f, true, 12.0f},
      {"AI_REACHED_DEST", 1.0f, false, 0.0f},
      {"AI_HAS_DRIVER", 1.0f, false, 0.0f},
      {"AI_HAS_VEHICLE", 1.0f, false, 0.0f},
      {"AI_VISIBILITY_FACTOR", 0.25f, true, 0.25f},
      {"AI_VISIBILITY_FACTOR", -1.0f, true, 0.0f},
      {"AI_CROUCHED", 1.0f, false, 0.0f},
      {"MELEE_DISTANCE", 2.5f, true, 2.5f},
      {"AI_MISSION_CRITICAL", 1.0f, true, 1.0f},
      {"AI_MISSION_CRITICAL", 0.0f, true, 0.0f},
  };
  for (const number_case& c : cases)
  {
    EXPECT_EQ(ai->set_ifc_num(pstring(c.name), c.written), c.writable) << c.name;
    // No row expects -7, so a getter that returned true without writing would be caught.
    float v = -7.0f;
    EXPECT_TRUE(ai->get_ifc_num(pstring(c.name), v)) << c.name;
    EXPECT_EQ(v, c.read) << c.name << " written " << c.written;
  }
  float v = -7.0f;
  EXPECT_FALSE(ai->get_ifc_num(pstring("NO_SUCH_NAME"), v));
  EXPECT_EQ(v, -7.0f) << "an unknown name leaves the value alone";
  vector3d vec;
  EXPECT_FALSE(ai->get_ifc_vec(pstring("AI_EYE_MAX"), vec)) << "the brain answers no vectors";
}

TEST_F(ai_named_values, the_team_id_is_or_ed_in_saturated_with_nan_as_zero)
{
  // Bits are only added, so the order of the rows matters: 2 then 1 gives 2 | 1 = 3, -5 and NaN
  // count as 0 and leave 3, and 1e20 fills the byte.
  struct team_id_case
  {
    float written;
    float read;
  } cases[] = {{2.0f, 2.0f}, {1.0f, 3.0f}, {-5.0f, 3.0f}, {nan_value, 3.0f}, {1e20f, 255.0f}, {256.0f + 4.0f, 255.0f}};
  for (const team_id_case& c : cases)
  {
    ai->set_ifc_num(pstring("AI_TEAM_ID"), c.written);
    float v = 0.0f;
    ai->get_ifc_num(pstring("AI_TEAM_ID"), v);
    EXPECT_EQ(v, c.read) << c.written;
  }
  // Empties the id byte and keeps the team bits above it, so the next write shows alone: 260 is
  // 0x104, whose low byte is 4.
  ai->team &= ~0xFFu;
  ai->set_ifc_num(pstring("AI_TEAM_ID"), 260.0f);
  EXPECT_EQ(ai->team & 0xFFu, 4u) << "its low 8 bits";
}

TEST_F(ai_named_values, teams_read_as_their_names_and_bad_names_are_reported)
{
  // The low byte of team is the id and survives a change of team: 0x8001 becomes 0x2000001 with
  // EVIL_2. A group name is accepted for enemies, where GOOD turns 0x10000 into 0x1FF00, but
  // refused as a character's own team. A null in reads marks a name that cannot be read.
  struct team_case
  {
    const char* name;
    const char* written;
    uint32_t team_before;
    uint32_t mask_before;
    uint32_t team_after;
    uint32_t mask_after;
    const char* reads;
    const char* warning;
  } cases[] = {
      {"AI_TEAM", "HERO", 0x3, 0, 0x8003, 0, "GOOD_8", nullptr},
      {"AI_TEAM", "EVIL_2", 0x8001, 0, 0x2000001, 0, "EVIL_2", nullptr},
      {"AI_TEAM", "GOOD", 0x100, 0, 0x100, 0, "GOOD_1", "Bad team type 'GOOD' passed into AI_TEAM for entity 'NAMED'"},
      {"AI_TEAM", "hero", 0x100, 0, 0x100, 0, "GOOD_1", "Bad team type 'hero' passed into AI_TEAM"},
      {"AI_ADD_ENEMY_TEAM", "GOOD", 0, 0x10000, 0, 0x1FF00, nullptr, nullptr},
      {"AI_ADD_ENEMY_TEAM", "BOSS", 0, 0, 0, 0x80000000u, nullptr, nullptr},
      {"AI_ADD_ENEMY_TEAM", "EVIL_9", 0, 0x100, 0, 0x100, nullptr,
       "Bad team type 'EVIL_9' passed into AI_ADD_ENEMY_TEAM for entity 'NAMED'"},
      {"AI_REMOVE_ENEMY_TEAM", "NEUT", 0, 0x00FF0100, 0, 0x100, nullptr, nullptr},
      {"AI_REMOVE_ENEMY_TEAM", "X", 0, 0x100, 0, 0x100, nullptr,
       "Bad team type 'X' passed into AI_REMOVE_ENEMY_TEAM for entity 'NAMED'"},
  };
  for (const team_case& c : cases)
  {
    ai->team = c.team_before;
    ai->enemy_mask = c.mask_before;
    // The setter returns true even for a bad team, since the value's own name is known; the
    // failure shows in the report and the unchanged bits.
    const std::string out = reports_of([&] { EXPECT_TRUE(ai->set_ifc_str(pstring(c.name), stringx(c.written))); });
    EXPECT_EQ(ai->team, c.team_after) << c.name << " " << c.written;
    EXPECT_EQ(ai->enemy_mask, c.mask_after) << c.name << " " << c.written;
    // Without an expected warning even the common start of the reports must be absent, so one
    // comparison serves both kinds of row.
    EXPECT_EQ(out.find(c.warning ? c.warning : "Bad team") != std::string::npos, c.warning != nullptr) << out;
    stringx read("old");
    if (c.reads)
    {
      ASSERT_TRUE(ai->get_ifc_str(pstring(c.name), read));
      EXPECT_STREQ(read.c_str(), c.reads);
    }
    else
      EXPECT_FALSE(ai->get_ifc_str(pstring(c.name), read)) << c.name << " is not readable";
  }
  // A group reads by its own name only with all eight bits set; 0x7F00 lacks one, so its members
  // are listed singly. The id byte is ignored, as the 0x7 in the last row shows.
  const struct
  {
    uint32_t mask;
    const char* reads;
  } enemies[] = {
      {0, ""},
      {0xFF00u | 0x20000u, "GOOD+NEUT_2"},
      {0x7F00u, "GOOD_1+GOOD_2+GOOD_3+GOOD_4+GOOD_5+GOOD_6+GOOD_7"},
      {0xFFFFFF00u, "GOOD+NEUT+EVIL"},
      {0x80000100u | 0x7, "GOOD_1+EVIL_8"},
  };
  for (const auto& c : enemies)
  {
    ai->enemy_mask = c.mask;
    stringx read("old");
    ASSERT_TRUE(ai->get_ifc_str(pstring("AI_ENEMY_TEAM"), read));
    EXPECT_STREQ(read.c_str(), c.reads);
  }
  EXPECT_FALSE(ai->set_ifc_str(pstring("AI_ENEMY_TEAM"), stringx("GOOD"))) << "not writable";
  ai->team = 0;
  stringx read("old");
  ai->get_ifc_str(pstring("AI_TEAM"), read);
  EXPECT_STREQ(read.c_str(), "") << "no team bits";
}

TEST_F(ai_named_values, target_priority_reaches_the_damage_component_and_other_names_go_on)
{
  e->create_damage_ifc();
  e->create_physical_ifc();
  EXPECT_TRUE(ai->set_ifc_num(pstring("TARGET_PRIORITY"), 3.0f));
  EXPECT_EQ(e->damage_ifc()->get_target_priority(), 3.0f);
  EXPECT_TRUE(e->set_ifc_num(pstring("TARGET_PRIORITY"), 4.0f));
  EXPECT_EQ(ai->get_target_priority(), 4.0f) << "through the damage component, first in the entity's order";
  EXPECT_FALSE(ai->set_ifc_num(pstring("AI_REACHED_DEST"), 1.0f));
  EXPECT_TRUE(e->set_ifc_num(pstring("AI_EYE_MAX"), 9.0f));
  EXPECT_EQ(ai->get_eyes().max_dist, 9.0f);
  EXPECT_TRUE(e->set_ifc_num(pstring("GRAVITY"), 0.0f)) << "a name the brain does not know goes to the physics";
}

TEST_F(ai_named_values, goal_and_locomotion_routes_answer_by_type_name_or_refuse)
{
  float v = -7.0f;
  EXPECT_FALSE(ai->get_goal_num(pstring("NO_GOAL"), pstring("PRIORITY_MOD"), v));
  EXPECT_EQ(v, -7.0f);
  EXPECT_FALSE(ai->set_loco_num(pstring("NO_SUCH"), 1.0f)) << "no locomotion";
  EXPECT_FALSE(ai->get_loco_num(pstring("NO_SUCH"), v));
  // Type names match without regard to case: the value written under DISABLE is read back under
  // disable.
  EXPECT_TRUE(ai->set_goal_num(pstring("DISABLE"), pstring("PRIORITY_MOD"), 3.0f));
  EXPECT_TRUE(ai->get_goal_num(pstring("disable"), pstring("PRIORITY_MOD"), v));
  EXPECT_EQ(v, 3.0f);
  EXPECT_FALSE(ai->set_goal_str(pstring("DISABLE"), pstring("PRIORITY_MOD"), stringx("x")));
  ai->set_locomotion(std::make_unique<ai_locomotion>(ai, ai_locomotion::WALK));
  // Working from the value found keeps the test independent of the default radius.
  float before = 0.0f;
  ASSERT_TRUE(ai->get_loco_num(pstring("PATROL_RADIUS"), before));
  EXPECT_TRUE(ai->set_loco_num(pstring("PATROL_RADIUS"), before + 2.0f));
  EXPECT_TRUE(ai->get_loco_num(pstring("PATROL_RADIUS"), v));
  EXPECT_EQ(v, before + 2.0f);
}
