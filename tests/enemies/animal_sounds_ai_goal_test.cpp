/*
 * Steps a creature's howling goal through simulated frames with scripted random draws, checking
 * its tuning keys, its timer and how its volume drifts. SetUp builds the creature, gives it HOWL
 * sounds and reads the goal from text, so every test begins with a goal at its default tuning. The
 * timing tests then run frames and look at the goal's fields and at whether the sound group was
 * played. Draws have to be queued before the frame that uses them.
 */
#include "enemies/misc/animal_sounds_ai_goal.h"

#include "ai/voice_groups.h"
#include "support/fight_fixture.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A creature in the room with a "HOWL" group, its goal read from its block.
class animal_sounds_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    creature = fighter("DOG", {0.0f, 0.0f, 0.0f});
    give_sounds(disc, creature, {"HOWL"});
    creature->ai_ifc()->get_voice_box().cooldown = 0.0f;
    reports = read_goals(creature, "animal_sounds:\nchunkend");
    goal = static_cast<animal_sounds_ai_goal*>(creature->ai_ifc()->get_goal(pstring("ANIMAL_SOUNDS")));
  }

  entity* creature = nullptr;
  animal_sounds_ai_goal* goal = nullptr;
  std::string reports;
};
} // namespace

TEST_F(animal_sounds_goal, its_keys_round_trip_and_a_copy_starts_from_the_defaults)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(reports, "");
  EXPECT_EQ(read_goals(creature, "animal_sounds:\nsound_delay 4\nsound_delay_var 0.5\nvolume 0.3\n"
                                 "volume_var 0.1\npriority_mod 2\nchunkend"),
            "");
  struct key_case
  {
    const char* name;
    float read;
  };
  for (const key_case& c : {key_case{"SOUND_DELAY", 4.0f}, key_case{"SOUND_DELAY_VAR", 0.5f}, key_case{"VOLUME", 0.3f},
                            key_case{"VOLUME_VAR", 0.1f}, key_case{"PRIORITY_MOD", 2.0f}})
  {
    float got = 0.0f;
    EXPECT_TRUE(goal->get_num(pstring(c.name), got)) << c.name;
    EXPECT_FLOAT_EQ(got, c.read) << c.name;
    // Writing back a value one higher than the one read shows that set_num really stores it; the
    // same value would pass even if the call did nothing.
    EXPECT_TRUE(goal->set_num(pstring(c.name), c.read + 1.0f)) << c.name;
    EXPECT_TRUE(goal->get_num(pstring(c.name), got));
    EXPECT_FLOAT_EQ(got, c.read + 1.0f) << c.name;
  }
  const std::string out = read_goals(creature, "animal_sounds:\nbark 3\nchunkend");
  EXPECT_NE(out.find("Unknown chunk 'bark' in goal 'animal_sounds' for entity DOG"), std::string::npos) << out;
  // By now the goal holds a delay of 5 and a volume of 1.3, so 2 and 0.8 in the copy can come only
  // from the defaults.
  std::unique_ptr<ai_goal> copy(goal->make_copy(creature->ai_ifc()));
  EXPECT_FLOAT_EQ(static_cast<animal_sounds_ai_goal*>(copy.get())->sound_delay, 2.0f);
  EXPECT_FLOAT_EQ(static_cast<animal_sounds_ai_goal*>(copy.get())->volume, 0.8f);
}

TEST_F(animal_sounds_goal, howls_on_its_timer_whenever_nothing_else_runs)
{
  // Service entry: the first howl after (2 + 1) x 0.5 s, the volume unchanged at u = 0.5.
  enemy_random::queue({16384, 16384});
  run(1, frame);
  ASSERT_EQ(creature->ai_ifc()->get_current_goal(), goal);
  EXPECT_NEAR(goal->howl_timer, 1.5f, 0.01f);
  // 43 frames take 1.43 s off the 1.5 s timer, leaving about 0.07 s, which the three frames
  // further down use up.
  run(43, frame);
  EXPECT_FALSE(group_played(creature, "HOWL")) << "not before its time";
  // The first draw, at the top of the range, pushes the volume up; the second, at the bottom,
  // gives the shortest delay.
  enemy_random::queue({32767, 0});
  run(3, frame);
  EXPECT_TRUE(group_played(creature, "HOWL"));
  EXPECT_NEAR(goal->volume, 1.0f, 1e-3f) << "the volume wandered up and is held at 1";
  EXPECT_NEAR(goal->howl_timer, 1.0f, frame * 2.0f) << "the next howl 2 - 1 s later";
}

TEST_F(animal_sounds_goal, any_other_behaviour_outvotes_the_howling)
{
  creature->ai_ifc()->add_goal(std::make_unique<test_goal>(creature->ai_ifc(), 0.02f));
  run(150, frame);
  EXPECT_NE(creature->ai_ifc()->get_current_goal(), goal);
  EXPECT_FALSE(group_played(creature, "HOWL"));
  EXPECT_FLOAT_EQ(goal->howl_timer, 0.0f) << "the timer ran down out of service and stays at 0";
}

TEST_F(animal_sounds_goal, a_script_volume_above_one_is_used_once_then_brought_back)
{
  goal->volume_var = 0.0f;
  run(1, frame);
  goal->set_num(pstring("VOLUME"), 1.5f);
  // A spent timer makes the next frame howl, which is when the volume is brought from 1.5 down to
  // 1.
  goal->howl_timer = 0.0f;
  enemy_random::queue({0});
  run(1, frame);
  EXPECT_FLOAT_EQ(goal->volume, 1.0f) << "no spread: only the hold within 0 to 1";
}
