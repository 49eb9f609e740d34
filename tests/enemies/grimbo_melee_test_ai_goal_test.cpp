/*
 * Checks how a melee test goal alternates two attacks, a blur dash and a ground-zero blast, with a
 * fixed pause counted from the start of each. The fixture gives Grimbo a goal read from text and a
 * hero as threat, then the tests run world frames and read the goal's fields, the AI flags, the
 * speed modifier and the recorded script hooks. The last test steps the goal directly and sets
 * timer, count and arrival by hand, so it depends on the first blur having ended before the threat
 * is taken away.
 */
#include "enemies/grimbo/grimbo_melee_test_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "enemies/grimbo/grimbo_melee_ai_actions.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// One step at 30 frames a second, so a 6 s pause is 180 steps.
constexpr float frame = 1.0f / 30.0f;
// Two bits checked together: a masked result of 0 means both are off, and a result equal to the
// mask means both are on.
constexpr uint32_t reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;

// Grimbo on his test goal read from its block, the hero 2 m in front as his threat.
class grimbo_melee_test_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.5f, -1.0f});
    // Ground-zero animations that raise no signal: a started wave waits until dropped.
    animate(disc, grimbo,
            {{"IDLE", 1.0f},
             {"COMBAT_IDLE", 1.0f},
             {"RUN", 1.0f},
             {"WALK", 1.0f},
             {"GROUND_ZERO_LAUNCH", 0.3f},
             {"GROUND_ZERO_LOOPING", 1.0f},
             {"GROUND_ZERO_BLAST", 0.3f}});
    the_hero = hero({0.0f, 0.5f, 1.0f});
    world->set_hero(0, the_hero);
    reports = read_goals(grimbo, "grimbo_melee_test:\nchunkend");
    // The lookup has to follow the read that creates the goal. A failed lookup stays null through
    // the cast, which the first test checks.
    goal = static_cast<grimbo_melee_test_ai_goal*>(grimbo->ai_ifc()->get_goal(pstring("GRIMBO_TEST")));
    aim(the_hero);
  }
  void aim(entity* target)
  {
    ai_interface* ai = grimbo->ai_ifc();
    ai->threat_period = -1.0f;
    ai->set_desired_threat(target);
    ai->set_current_threat(target);
  }
  int hooks(const char* signature) const
  {
    // Counts since the recorder was last cleared, so a second blur in the same test brings the
    // total to 2, not 1.
    return static_cast<int>(std::count_if(recorded().begin(), recorded().end(),
                                          [&](const hook_call& c) { return c.signature == signature; }));
  }
  // Frames until the test holds; how many ran.
  template <class F>
  int frames_until(F done, int most = 600)
  {
    // The condition is tested before the first frame, so one that already holds gives 0. At the
    // cap, 600 frames or 20 s by default, it returns as well, so callers check the condition again
    // afterwards.
    int n = 0;
    while (!done() && n < most)
    {
      run(1, frame);
      ++n;
    }
    return n;
  }
  float speed_modifier() const { return grimbo->ai_ifc()->get_locomotion()->speed_modifier; }

  entity* grimbo = nullptr;
  entity* the_hero = nullptr;
  grimbo_melee_test_ai_goal* goal = nullptr;
  // What the reader complained about; an empty string means the block was accepted whole.
  std::string reports;
};
} // namespace

TEST_F(grimbo_melee_test_goal, a_repeated_block_retunes_the_one_goal)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(reports, "");
  EXPECT_EQ(read_goals(grimbo, "grimbo_melee_test:\npriority_mod 3\nchunkend"), "");
  const auto& goals = grimbo->ai_ifc()->get_goals();
  // Counting by type would reveal a second goal added beside the first, which a lookup by name
  // alone could not show.
  EXPECT_EQ(std::count_if(goals.begin(), goals.end(),
                          [](const auto& g) { return g->get_type() == pstring("GRIMBO_TEST"); }),
            1);
  EXPECT_FLOAT_EQ(goal->priority_mod, 3.0f);
  EXPECT_FLOAT_EQ(goal->attack_timer, 5.0f);
}

TEST_F(grimbo_melee_test_goal, blur_and_ground_zero_in_turn_each_after_the_pause_of_the_last)
{
  run(1, frame);
  ASSERT_EQ(grimbo->ai_ifc()->get_current_goal(), goal);
  // At once on entry, and a blur first.
  EXPECT_EQ(hooks("grimbo_blur_attack_start(entity)"), 1);
  EXPECT_TRUE(goal->blurring);
  EXPECT_EQ(goal->attack_count, 1);
  EXPECT_FALSE(goal->has_actions()) << "grimbo dashes himself";
  EXPECT_EQ(grimbo->ai_ifc()->flags & reactions, 0u) << "no hit reactions while blurring";
  EXPECT_FLOAT_EQ(speed_modifier(), 6.0f);
  // The dash aims near the hero, not at him. Only the ground distance is measured, so a difference
  // in height does not count.
  const vector3d to = grimbo->ai_ifc()->get_locomotion()->get_destination() - the_hero->get_abs_position();
  const float flat = std::sqrt(to.x * to.x + to.z * to.z);
  EXPECT_GE(flat, 1.5f);
  EXPECT_LE(flat, 8.5f);

  const int blur_frames = frames_until([&] { return !goal->blurring; });
  ASSERT_FALSE(goal->blurring) << "ends on arrival";
  EXPECT_EQ(hooks("grimbo_blur_attack_finish(entity)"), 1);
  EXPECT_EQ(grimbo->ai_ifc()->flags & reactions, reactions);
  EXPECT_FLOAT_EQ(speed_modifier(), 1.0f);

  const int pause_frames = frames_until([&] { return goal->has_actions(); });
  ASSERT_NE(goal->ground_zero_action, nullptr);
  // The pause includes the blur itself: a dash of 20 frames would leave about 160 of the 180 to
  // wait.
  EXPECT_NEAR((blur_frames + pause_frames) * frame, 6.0f, 2.0f * frame) << "6 s from the blur's start";
  EXPECT_EQ(goal->attack_count, 0);
  EXPECT_EQ(goal->ground_zero_action->blasts_left, 2);
  EXPECT_FALSE(goal->ground_zero_action->hold_timer);
  EXPECT_FLOAT_EQ(goal->ground_zero_action->damage, 30.0f);
  EXPECT_FLOAT_EQ(goal->ground_zero_action->radius, 15.0f);
  EXPECT_GE(goal->ground_zero_action->wave_time, 3.0f);
  EXPECT_LE(goal->ground_zero_action->wave_time, 5.0f);
  EXPECT_EQ(hooks("grimbo_blur_attack_start(entity)"), 1);

  run(30, frame);
  EXPECT_EQ(hooks("grimbo_blur_attack_start(entity)"), 1) << "nothing new while the ground zero runs";
  // The wave never finishes by itself with these animations, so it is dropped by hand to let the
  // next attack start. The 30 frames already run count towards the pause.
  goal->dump_actions();
  const int next = frames_until([&] { return goal->blurring; });
  EXPECT_NEAR((next + 30) * frame, 6.0f, 2.0f * frame) << "the next blur 6 s after the ground zero began";
  EXPECT_EQ(hooks("grimbo_blur_attack_start(entity)"), 2);
  EXPECT_EQ(goal->attack_count, 1);
}

TEST_F(grimbo_melee_test_goal, a_blur_without_a_target_runs_only_its_script_and_a_ground_zero_comes_next)
{
  run(1, frame);
  ASSERT_TRUE(goal->blurring);
  frames_until([&] { return !goal->blurring; });
  aim(nullptr);
  // A spent timer makes an attack due at once, and a count of 0 makes it a blur.
  goal->attack_timer = 0.0f;
  goal->attack_count = 0;
  // Forgets the first blur, so the count below covers the one without a target alone.
  recorded().clear();
  const vector3d before = grimbo->ai_ifc()->get_locomotion()->get_destination();
  // Stepping the goal without the world leaves Grimbo where he is, so the blur can end only
  // through the arrival flag set below.
  goal->frame_advance(frame);
  EXPECT_EQ(hooks("grimbo_blur_attack_start(entity)"), 1);
  EXPECT_TRUE(goal->blurring) << "left set until arrival";
  EXPECT_EQ(goal->attack_count, -1);
  EXPECT_FLOAT_EQ(grimbo->ai_ifc()->get_locomotion()->get_destination().z, before.z) << "not sent anywhere";
  grimbo->ai_ifc()->set_reached_dest(true);
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->blurring);
  goal->attack_timer = 0.0f;
  goal->frame_advance(frame);
  ASSERT_NE(goal->ground_zero_action, nullptr);
  EXPECT_EQ(goal->ground_zero_action->blasts_left, 2);
  EXPECT_EQ(goal->attack_count, 0);
  goal->dump_actions();
}
