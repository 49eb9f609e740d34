/*
 * Steps the boss's tail blast, ground punch and grab by hand, a frame at a time, and checks their
 * damage, flags, hooks and holds; the last two tests leave the start of the grab to the boss's
 * test goal. An action is acquired for the fixture's host goal, given its numbers, put into
 * service, stepped until frame_advance returns true, then taken out of service and released. The
 * order matters, since several checks look at what leaving service restores. Signals raised on the
 * boss stand in for the moments in the animations at which the blows land.
 */
#include "enemies/bosses/quillane_ai_actions.h"
#include "enemies/bosses/quillane_test_ai_goal.h"

#include "ai/ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The expected frame counts rest on this step: 0.2 s of launch animation is 6 frames.
constexpr float frame = 1.0f / 30.0f;
// Raised by hand, this signal makes the punch send its wave and the grab test its reach.
constexpr unsigned action_signal = 5;
constexpr unsigned hit_signal = 8;

// Actions are acquired for a goal, and this one exists to be that goal. It is not added to the
// boss's own goals, and its make_copy gives null, so it must not be handed to code that copies
// goals.
class host_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  float calculate_priority(float) override { return 0.0f; }
};

// The boss half a metre over the floor at the origin facing +z with its attack animations,
// the hero 1.5 m in front as its threat.
class quillane_actions : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("QUILLANE", {0.0f, 0.5f, 0.0f});
    // These lengths set the timings the tests count. The loop, at 1 s, outlasts the 0.5 s timer of
    // the first test, so there the timer and not the animation's end stops the blast.
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"TAIL_BLAST_LAUNCH", 0.2f},
             {"TAIL_BLAST_LOOP", 1.0f},
             {"TAIL_BLAST_LAND", 0.2f},
             {"PUNCH_GROUND", 0.5f},
             {"GRAB_LEAP_MISS", 0.5f},
             {"GRAB_STING", 1.0f},
             {"GRAB_THROW", 1.0f}});
    host = std::make_unique<host_goal>(boss->ai_ifc());
    the_hero = hero({0.0f, 0.0f, 1.5f});
    // Far more points than the blows of 8, 20 and 30 take, so the hero outlives each test and the
    // losses can be read as plain differences.
    give_damage(the_hero, 1000);
    animate(disc, the_hero,
            {{"IDLE", 1.0f}, {"RCT_QUILLANE_GRAB_STING", 1.0f}, {"RCT_QUILLANE_GRAB_THROW", 1.0f}});
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
  }

  // The world runs its frame first, then the action runs its own. True means that the action is
  // over, and it should not be stepped again.
  bool step(ai_action& a)
  {
    frames(1);
    return a.frame_advance(frame);
  }
  // The signal is raised between the world's frame and the action's, so the action is the next to
  // look for it.
  bool signal_frame(ai_action& a, unsigned id)
  {
    frames(1);
    boss->raise_signal(id);
    return a.frame_advance(frame);
  }
  // Gives the number of frames the action still took, or -1 if it ran past the limit, which is 30
  // s by default. Callers therefore test for a result above 0.
  int finish(ai_action& a, int limit = 900)
  {
    for (int i = 1; i <= limit; ++i)
      if (step(a))
        return i;
    return -1;
  }
  int hero_points() const { return the_hero->damage_ifc()->get_hit_points().current; }
  std::vector<std::string> hooks() const
  {
    std::vector<std::string> names;
    for (const hook_call& c : recorded())
      names.push_back(c.signature);
    return names;
  }
  // The 5 m radius takes in the hero at 1.5 m, so a blast that leaves him unhurt does so for
  // another reason than distance. The caller puts the action into service and releases it.
  quillane_tail_attack_ai_action* tail(float damage, float duration)
  {
    auto* a = quillane_tail_attack_ai_action::acquire(host.get());
    a->radius = 5.0f;
    a->damage = damage;
    a->force = 9.0f;
    a->duration = duration;
    return a;
  }
  quillane_grab_attack_ai_action* grab(int variant)
  {
    auto* a = quillane_grab_attack_ai_action::acquire(host.get());
    a->setup(variant, the_hero);
    return a;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  // Must outlive the actions acquired for it, which is why the tests release theirs before they
  // end.
  std::unique_ptr<host_goal> host;
};
} // namespace

TEST_F(quillane_actions, tail_blast_waves_run_out_with_the_timer_when_nothing_is_hurt)
{
  // A wave of no damage hurts nobody: the blast runs until its timer, which counts from entry,
  // the 0.2 s launch included, is out.
  auto* a = tail(0.0f, 0.5f);
  a->going_into_service();
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_head_forced_off));
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  int blasting_frames = 0;
  // The frame in which the action ends is not counted, because step returns true and the loop
  // stops before the addition.
  for (int i = 0; i < 200 && !step(*a); ++i)
    blasting_frames += a->blasting;
  // 0.5 s is 15 frames, and the launch takes 6 of them, which leaves 9 for the blast.
  EXPECT_NEAR(blasting_frames, 9, 1);
  EXPECT_EQ(hooks(), (std::vector<std::string>{"quillane_tail_attack(entity,vector3d)",
                                               "kill_quillane_tail_attack(entity)"}));
  EXPECT_NEAR(recorded()[0].args[1].vec.y, 0.25f, 0.01f) << "the ground point below the boss";
  a->going_out_of_service();
  a->release();
  EXPECT_EQ(recorded().size(), 2u) << "an ended blast sends no second end hook";
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_knockdowns));
}

TEST_F(quillane_actions, the_first_wave_that_hurts_the_threat_ends_the_blast_that_frame)
{
  // With 3 s on the timer, an end after some 6 frames can only come from the wave that hurt the
  // hero.
  auto* a = tail(8.0f, 3.0f);
  a->going_into_service();
  const int before = hero_points();
  int launch_frames = 0;
  while (hero_points() == before && launch_frames < 100)
  {
    step(*a);
    ++launch_frames;
  }
  EXPECT_NEAR(launch_frames, 6, 1) << "the first wave comes with the blast phase";
  EXPECT_FALSE(a->blasting) << "and, hurting the hero, ends it";
  EXPECT_FALSE(boss->anim_finished(10)) << "the land animation started in the same frame";
  EXPECT_GT(finish(*a), 0);
  a->going_out_of_service();
  a->release();
}

TEST_F(quillane_actions, with_no_ground_below_the_blasts_skip_their_waves_and_hook_the_boss_position)
{
  // Without a region the search for ground finds nothing. The hook then gets the boss's own
  // height, 0.5, and the hero keeps his points although he stands inside the radius.
  boss->set_primary_region(nullptr);
  auto* a = tail(8.0f, 0.3f);
  a->going_into_service();
  const int before = hero_points();
  EXPECT_GT(finish(*a), 0);
  EXPECT_EQ(hero_points(), before);
  ASSERT_FALSE(recorded().empty());
  EXPECT_FLOAT_EQ(recorded()[0].args[1].vec.y, 0.5f);
  a->going_out_of_service();
  a->release();

  // Emptied so that index 0 and the list of hooks below belong to the punch alone.
  recorded().clear();
  auto* p = quillane_punch_ground_attack_ai_action::acquire(host.get());
  p->radius = 9.0f;
  p->damage = 30.0f;
  p->going_into_service();
  signal_frame(*p, action_signal);
  EXPECT_EQ(hero_points(), before);
  ASSERT_EQ(hooks(), (std::vector<std::string>{"quillane_ground_punch(entity,vector3d)"}));
  EXPECT_FLOAT_EQ(recorded()[0].args[1].vec.y, 0.5f);
  p->going_out_of_service();
  p->release();
}

TEST_F(quillane_actions, the_ground_punch_is_invulnerable_while_it_runs_and_waves_at_its_action_frame)
{
  auto* p = quillane_punch_ground_attack_ai_action::acquire(host.get());
  p->radius = 9.0f;
  p->damage = 30.0f;
  p->going_into_service();
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  const int before = hero_points();
  step(*p);
  EXPECT_EQ(hero_points(), before);
  signal_frame(*p, action_signal);
  // The full 30 is lost at 1.5 m of a 9 m radius, and the step before the signal took nothing.
  EXPECT_EQ(hero_points(), before - 30);
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_GT(finish(*p), 0);
  p->going_out_of_service();
  p->release();
  EXPECT_FALSE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
}

TEST_F(quillane_actions, a_grab_within_reach_holds_stings_and_gives_the_hero_back_once)
{
  auto* g = grab(quillane_grab_attack_ai_action::sting);
  g->going_into_service();
  ai_interface* victim = the_hero->ai_ifc();
  step(*g);
  signal_frame(*g, action_signal);
  ASSERT_TRUE(g->holding);
  EXPECT_EQ(victim->get_disable_count(), 1);
  EXPECT_TRUE(victim->get_flag(ai_interface::flag_prone_front)) << "the sting's posture";
  // The hero began about 1.58 m away, 1.5 m ahead and 0.5 m lower, so 1.2 m shows that the hold
  // has moved him.
  EXPECT_NEAR((the_hero->get_abs_position() - boss->get_abs_position()).length(), 1.2f, 0.05f);
  signal_frame(*g, hit_signal);
  EXPECT_TRUE(g->first_impact_done);
  // Read after the hit signal, so the 20 lost below belong to the end of the grab alone.
  const int before = hero_points();
  EXPECT_GT(finish(*g), 0);
  EXPECT_EQ(hero_points(), before - 20) << "the end deals 20 to the threat";
  g->going_out_of_service();
  EXPECT_EQ(victim->get_disable_count(), 0);
  // A second exit must not lower the count again, or a hold set by something else would be undone
  // and the count could fall to -1.
  g->going_out_of_service();
  EXPECT_EQ(victim->get_disable_count(), 0) << "released once only";
  g->release();
}

TEST_F(quillane_actions, a_grab_that_misses_still_deals_its_damage_and_one_without_a_threat_deals_nothing)
{
  entity_set_abs_position(the_hero, {0.0f, 0.0f, 3.0f});
  auto* g = grab(quillane_grab_attack_ai_action::throw_variant);
  g->going_into_service();
  signal_frame(*g, action_signal);
  EXPECT_FALSE(g->holding) << "2 m or more away at contact";
  const int before = hero_points();
  EXPECT_GT(finish(*g), 0);
  EXPECT_EQ(hero_points(), before - 20);
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
  g->going_out_of_service();
  g->release();

  // A boss that sees no enemies keeps no threat.
  boss->ai_ifc()->enemy_mask = 0;
  boss->ai_ifc()->set_current_threat(nullptr);
  auto* none = grab(quillane_grab_attack_ai_action::sting);
  // grab() has set the hero as target, so he must be taken out here as well as from the threat.
  none->set_target(nullptr);
  none->going_into_service();
  signal_frame(*none, action_signal);
  EXPECT_GT(finish(*none), 0);
  EXPECT_EQ(hero_points(), before - 20) << "nobody to hurt";
  none->going_out_of_service();
  none->release();
}

TEST_F(quillane_actions, the_test_goal_stings_a_threat_in_front_within_reach_only)
{
  read_goals(boss, "quillane_test:\nchunkend");
  auto* goal = dynamic_cast<quillane_test_ai_goal*>(boss->ai_ifc()->get_goal(pstring("QUILLANE_TEST")));
  ASSERT_NE(goal, nullptr);
  struct reach_case
  {
    vector3d at;
    bool grabbed;
  } cases[] = {{{0.0f, 0.5f, 1.8f}, false}, {{0.0f, 0.5f, 1.7f}, true}};
  // The two distances enclose the reach: 1.7 m is grabbed, 1.8 m is not. The hero stands at the
  // boss's height, so z alone is the distance.
  for (const reach_case& c : cases)
  {
    entity_set_abs_position(the_hero, c.at);
    boss->ai_ifc()->set_reached_dest(true);
    goal->going_into_service();
    goal->frame_advance(frame);
    EXPECT_EQ(goal->has_actions(), c.grabbed) << c.at.z;
    goal->going_out_of_service();
  }
  EXPECT_EQ(goal->calculate_priority(frame), 1.0f);
  boss->ai_ifc()->set_current_threat(nullptr);
  EXPECT_EQ(goal->calculate_priority(frame), 0.0f);
}

TEST_F(quillane_actions, the_test_goal_turns_toward_a_threat_to_its_side_before_it_grabs)
{
  read_goals(boss, "quillane_test:\nchunkend");
  // About 1.41 m away, which is inside the reach, so only the angle can hold the grab back.
  entity_set_abs_position(the_hero, {1.0f, 0.5f, 1.0f});
  EXPECT_EQ(quillane_grab_attack_ai_action::used_count(), 0u);
  // From here the boss's own AI chooses and runs the goal; no call is made on it by hand.
  frames(1);
  ASSERT_NE(boss->ai_ifc()->get_current_goal(), nullptr);
  EXPECT_EQ(boss->ai_ifc()->get_current_goal()->get_type(), pstring("QUILLANE_TEST"));
  EXPECT_EQ(quillane_grab_attack_ai_action::used_count(), 0u) << "45 degrees aside: a turn first";
  frames(60);
  EXPECT_GE(quillane_grab_attack_ai_action::used_count(), 1u) << "then the sting";
}
