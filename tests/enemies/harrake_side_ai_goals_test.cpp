/*
 * Checks Harrake's defensive goal, which throws feathers or grenades at a threat in range, and his
 * test goal, which attacks on a fixed wait. The fixture switches the boss's brain off, so a goal
 * moves only when a case calls it, while frames() still runs the world and its animations. An
 * attack that has to play out therefore needs both calls in turn. A grenade weapon that only
 * counts stands in the boss's inventory where throws must be observed.
 */
#include "enemies/bosses/harrake_side_ai_goals.h"

#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The fixed step handed to the goals, a thirtieth of a second.
constexpr float frame = 1.0f / 30.0f;

// A grenade weapon that counts its throws.
class counting_grenades : public thrown_item
{
public:
  // The item id is how the goal finds the weapon, and 99 grenades keep the supply from running out
  // during a case.
  counting_grenades() : thrown_item(entity_id("HARR_GREN"), 0u)
  {
    set_item_id(stringx("harr_gren"));
    grow_count(99);
  }
  // Nothing is spawned, so no grenade can explode and hurt the hero while the case runs.
  void spawn_grenade(vector3d, float, bool, const vector3d&) override { ++throws; }
  int throws = 0;
};

// The boss standing at the origin facing +z with its volley and throw animations, the hero
// ahead as its threat.
class harrake_side_goals : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("HARRAKE", {0.0f, 0.5f, 0.0f});
    animate(disc, boss, {{"IDLE", 1.0f}, {"FEATHER_FIRE_F", 0.5f, {}, {}, {0.1f}}, {"THROW", 0.5f, {}, {}, {0.1f}}});
    the_hero = hero({0.0f, 0.5f, 10.0f});
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
    // The cases run the goals themselves.
    boss->ai_ifc()->set_flag(ai_interface::flag_active, false);
  }
  // Pass the block without its closing chunkend, which is added here. The result is null if the
  // goal has another type, and callers must test it: this function returns a value, so gtest's
  // ASSERT macros cannot be used inside it.
  template <class G>
  G* goal_of(const char* block, const char* type)
  {
    EXPECT_EQ(read_goals(boss, std::string(block) + "\nchunkend"), "");
    return dynamic_cast<G*>(boss->ai_ifc()->get_goal(pstring(type)));
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
};
} // namespace

TEST_F(harrake_side_goals, the_defensive_goal_wants_a_threat_strictly_within_range)
{
  auto* goal = goal_of<harrake_defensive_ai_goal>("harrake_defensive:\nmax_dist 10", "HARRAKE_DEFENSIVE");
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "exactly at the range";
  // A tenth of a metre inside the limit is enough, which together with the zero at exactly 10 pins
  // the comparison as strict.
  place(the_hero, {0.0f, 0.5f, 9.9f});
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.2f);
  boss->ai_ifc()->set_current_threat(nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f);
  EXPECT_TRUE(goal->set_num(pstring("NUM_FEATHERS"), 3.7f));
  EXPECT_EQ(goal->num_feathers, 3);
  EXPECT_FALSE(goal->set_num(pstring("RELOAD_TIME"), 1.0f)) << "the base is not asked";
}

TEST_F(harrake_side_goals, the_defensive_goal_alternates_feathers_and_grenades_after_its_delay)
{
  // The boss must hold the weapon before going_into_service, which is when grenade_item is set.
  // The pointer is kept to read the count.
  auto* grenades = new counting_grenades();
  boss->add_item(grenades);
  auto* goal = goal_of<harrake_defensive_ai_goal>("harrake_defensive:\nfire_delay 1", "HARRAKE_DEFENSIVE");
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  ASSERT_EQ(goal->grenade_item, grenades);
  // A roll of exactly a half throws a grenade.
  enemy_random::queue({16383});
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->has_actions());
  EXPECT_FLOAT_EQ(goal->attack_timer, 1.0f);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.2f) << "held while the throw runs, in range or not";
  int frames_taken = 0;
  // frames() plays the throw animation and frame_advance lets the goal notice its end; dropping
  // either would leave the attack running until the limit of 120 frames, 4 seconds.
  while (goal->has_actions() && frames_taken < 120)
  {
    frames(1);
    goal->frame_advance(frame);
    ++frames_taken;
  }
  EXPECT_EQ(grenades->throws, 1);
  // The timer was already 1 when the throw began, so finding it unchanged means it stood still
  // throughout.
  EXPECT_FLOAT_EQ(goal->attack_timer, 1.0f) << "the delay counts from the end of the attack";

  // Skips the delay. The highest draw then picks feathers, and the unchanged throw count confirms
  // it.
  goal->attack_timer = 0.0f;
  enemy_random::queue({32767});
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->has_actions()) << "a feather volley";
  EXPECT_EQ(grenades->throws, 1);
  goal->going_out_of_service();
}

TEST_F(harrake_side_goals, without_grenades_half_the_turns_throw_nothing_but_still_wait)
{
  auto* goal = goal_of<harrake_defensive_ai_goal>("harrake_defensive:", "HARRAKE_DEFENSIVE");
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  // The lowest draw falls on the grenade side. With no weapon there is no fallback to feathers,
  // and the turn is spent for the full delay of 1.5.
  enemy_random::queue({0});
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->has_actions());
  EXPECT_FLOAT_EQ(goal->attack_timer, 1.5f);
}

TEST_F(harrake_side_goals, the_test_goal_fires_ten_seconds_after_entering_service)
{
  auto* goal = goal_of<harrake_test_ai_goal>("harrake_test:", "HARRAKE_TEST");
  ASSERT_NE(goal, nullptr);
  // The 5 seconds set at construction are not what the goal serves: entering service starts a wait
  // of 10.
  EXPECT_FLOAT_EQ(goal->attack_timer, 5.0f);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 10.0f);
  goal->going_into_service();
  // 299 steps are 9.97 seconds, just short. Two more calls follow because 300 float additions of
  // 1/30 need not land exactly on 10.
  for (int i = 0; i < 299; ++i)
    goal->frame_advance(frame);
  EXPECT_FALSE(goal->has_actions());
  goal->frame_advance(frame);
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->has_actions());
  EXPECT_FLOAT_EQ(goal->attack_timer, 10.0f);
  goal->going_out_of_service();
}
