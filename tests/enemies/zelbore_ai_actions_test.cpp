/*
 * Runs the boss's attack actions one at a time, outside the AI's vote, and checks their timing,
 * damage, script hooks and camera and pad effects. A test acquires an action for a host goal,
 * fills in its fields, calls going_into_service, steps it, then calls going_out_of_service and
 * release; the fields must be set before entry, which works from them. In each step the world
 * advances first and the action second, so the action sees the animation state of that same frame.
 * Effects go into one shared list of strings, hooks into the fixture's record, and both are
 * compared in order.
 */
#include "enemies/bosses/zelbore_ai_actions.h"

#include "ai/ai_goal.h"
#include "ai/ai_locomotion.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A goal that only owns the actions a case runs.
class host_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  // The host is never copied, so there is nothing to return.
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  float calculate_priority(float) override { return 0.0f; }
};

// The hero's own locomotion kind in the mode a case sets.
class hero_mode_loco : public ai_locomotion
{
public:
  explicit hero_mode_loco(ai_interface* owner) : ai_locomotion(owner, HERO) {}
  // Reports the mode a test has set, so the hero's way of moving can change from one frame to the
  // next without being acted out.
  int current_mode() const override { return mode; }
  int mode = 1;
};

// The recorders below are plain functions with no fixture to write to, so they share this one
// list. SetUp clears it for each test.
std::vector<std::string>& effects()
{
  static std::vector<std::string> list;
  return list;
}

// Keeps the falloff and drops the other arguments. std::to_string prints six decimals, so expected
// strings read like 0.800000.
void record_shake(const vector3d&, float falloff, float, float) { effects().push_back("shake " + std::to_string(falloff)); }
void record_rumble(float intensity, bool) { effects().push_back("rumble " + std::to_string(intensity)); }
void record_envelope(float peak, float duration, float, float, unsigned int, float)
{
  effects().push_back("envelope " + std::to_string(peak) + " " + std::to_string(duration));
}
void record_stop() { effects().push_back("stop"); }

// The boss half a metre over the origin facing +z with its attack animations, the hero 2 m to its side as
// its target; the camera shakes and pad rumble are recorded.
class zelbore_actions : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    effects().clear();
    // Filled by position: shake, rumble, envelope, stop.
    g_boss_effect_hooks = {record_shake, record_rumble, record_envelope, record_stop};
    boss = fighter("ZELBORE", {0.0f, 0.5f, 0.0f});
    // The two blast swings carry a release moment at 0.2 s, so a volley fires by itself. The ring
    // animations have none and last 10 s, so a test has to raise their release signal by hand.
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"R_ARM_BLAST", 2.0f},
             {"L_ARM_BLAST", 2.0f},
             {"BLAST_CHARGE", 0.2f},
             {"BLAST", 0.5f, {}, {}, {0.2f}},
             {"BLAST_RELEASE", 0.2f},
             {"WEAK_BLAST_CHARGE", 0.2f},
             {"WEAK_BLAST", 0.5f, {}, {}, {0.2f}},
             {"WEAK_BLAST_RELEASE", 0.2f},
             {"BLAST_RING", 10.0f},
             {"WEAK_BLAST_RING", 10.0f},
             {"SPIN_BLAST_CHARGE", 0.3f},
             {"SPIN_BLAST", 1.0f},
             {"SPIN_BLAST_LAND", 0.3f},
             {"SPIN_BLAST_DIZZY", 1.0f},
             {"BLAST_JUMP_LAUNCH_F", 0.2f},
             {"BLAST_JUMP_LAUNCH_B", 0.2f},
             {"BLAST_JUMP_FLY_F", 1.0f},
             {"BLAST_JUMP_FLY_B", 1.0f},
             {"BLAST_JUMP_LAND_F", 0.2f},
             {"BLAST_JUMP_LAND_B", 0.2f}});
    // The fixture owns the host and never adds it to the AI, so it lends its actions an owner
    // without taking part in any vote.
    host = std::make_unique<host_goal>(boss->ai_ifc());
    the_hero = hero({2.0f, 0.0f, 0.0f});
    give_damage(the_hero, 1000);
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
  }
  void TearDown() override
  {
    // The hooks are global, so they are emptied before the world is torn down and nothing is
    // recorded after the test.
    g_boss_effect_hooks = {};
    fight_fixture::TearDown();
  }

  // An acquired action may be a recycled one with old field values, which is why tests set the
  // fields they depend on. Each acquire is paired with a release.
  template <class A>
  A* take()
  {
    return A::acquire(host.get());
  }
  // One world frame, then the action's; true when it finished.
  bool step(ai_action& a)
  {
    frames(1);
    return a.frame_advance(frame);
  }
  // A world frame in which the animation reaches its release moment, then the action's.
  bool release_frame(ai_action& a)
  {
    frames(1);
    // Raised between the world frame and the action's, so the action meets the signal in this very
    // frame.
    boss->raise_signal(5);
    return a.frame_advance(frame);
  }
  // Frames until the action finishes; -1 when it has not within the limit.
  int finish(ai_action& a, int limit = 900)
  {
    // Counts from 1, so the result is the number of frames taken. The -1 fails any check for a
    // positive count, and the default limit is 30 s.
    for (int i = 1; i <= limit; ++i)
      if (step(a))
        return i;
    return -1;
  }
  int hero_points() const { return the_hero->damage_ifc()->get_hit_points().current; }
  // Arguments are left out: tests compare which hooks ran and in what order.
  std::vector<std::string> hooks() const
  {
    std::vector<std::string> names;
    for (const hook_call& c : recorded())
      names.push_back(c.signature);
    return names;
  }
  // Searches from the newest call backward. The pointer leads into the record itself, so it must
  // be used before the record is cleared; null means no such call.
  const hook_call* last_hook(const std::string& signature) const
  {
    for (auto it = recorded().rbegin(); it != recorded().rend(); ++it)
      if (it->signature == signature)
        return &*it;
    return nullptr;
  }
  int count_effects(const std::string& prefix) const
  {
    int n = 0;
    // Searching backward from position 0 can match only at the start of the string, so this is a
    // test for the prefix.
    for (const std::string& e : effects())
      n += e.rfind(prefix, 0) == 0;
    return n;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  std::unique_ptr<host_goal> host;
};
} // namespace

TEST_F(zelbore_actions, gauntlet_arms_take_their_slots_and_the_shot_follows_the_raise)
{
  // The number passed to the script is 1 for the left arm plus 2 for the right, so both arms give
  // 3.
  struct arm_case
  {
    bool left;
    bool right;
    float arms;
  } cases[] = {{true, true, 3.0f}, {true, false, 1.0f}, {false, true, 2.0f}};
  for (const arm_case& c : cases)
  {
    recorded().clear();
    auto* a = take<zelbore_gauntlet_ai_action>();
    a->left = c.left;
    a->right = c.right;
    a->going_into_service();
    // Without arm aimers the arms aim nowhere and the action still runs its stages.
    EXPECT_FALSE(boss->anim_finished(4)) << c.arms;
    // Slot 4 is taken by a single arm of either side; slot 5 is used only when both arms are
    // raised.
    EXPECT_EQ(!boss->anim_finished(5), c.left && c.right) << c.arms;
    const hook_call* h = last_hook("zelbore_gauntlet(entity,num)");
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->args[1].num, c.arms);
    const int frames_taken = finish(*a);
    // 1.25 s are 37.5 frames, so the action finishes on the 38th.
    EXPECT_NEAR(frames_taken, 38, 1) << "0.75 s raising, 0.5 s follow-through";
    a->going_out_of_service();
    a->release();
    // The arm animations last 2 s and are still running after 1.25 s; leaving service has to stop
    // them.
    EXPECT_TRUE(boss->anim_finished(4));
    EXPECT_TRUE(boss->anim_finished(5));
  }
}

TEST_F(zelbore_actions, a_volley_fires_one_blast_per_release_frame_then_releases)
{
  auto* a = take<zelbore_blast_ai_action>();
  a->shots = 3;
  a->weak = false;
  // The shake makes each blast visible in the effect list, which is how the shots are counted.
  a->shake.enabled = true;
  a->going_into_service();
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_head_forced_off));
  EXPECT_GT(finish(*a), 0);
  EXPECT_EQ(count_effects("shake"), 3) << "one blast per swing";
  a->going_out_of_service();
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_head_forced_off));
  a->release();
}

TEST_F(zelbore_actions, a_strong_ring_pulses_until_its_second_release_frame)
{
  auto* a = take<zelbore_blast_ring_ai_action>();
  a->weak = false;
  a->pulse_interval = 0.25f;
  a->damage = 40;
  a->radius = 4.0f;
  a->force = 9.0f;
  a->stage = 0;
  a->sound = 0;
  a->pulse_timer = 0.0f;
  a->charge_timer = 0.0f;
  // Left on deliberately, as if the action came back from an earlier ring.
  a->started = true;
  a->going_into_service();
  EXPECT_FALSE(a->started) << "entry clears a recycled ring's mark";
  const int before = hero_points();
  step(*a);
  release_frame(*a);
  EXPECT_EQ(hero_points(), before - 40) << "the first pulse at the release frame";
  // The set damage of 40 counts for the first pulse alone; later pulses take 20.
  step(*a);
  EXPECT_EQ(hero_points(), before - 60) << "the second on the next frame, at the fixed 20";
  // 0.25 s is seven and a half frames: the pulses come on every eighth.
  for (int i = 0; i < 15; ++i)
    step(*a);
  // Fifteen frames hold one pulse, on the eighth; the sixteenth frame brings the next.
  EXPECT_EQ(hero_points(), before - 60 - 20);
  step(*a);
  EXPECT_EQ(hero_points(), before - 60 - 2 * 20);
  // The second release signal ends the blast, so no further pulse is waited for.
  release_frame(*a);
  EXPECT_EQ(a->stage, 2);
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_ring_charge(entity,vector3d)",
                                               "zelbore_ring_blast_start(entity,vector3d)",
                                               "zelbore_ring_blast_end(entity,vector3d)"}));
  EXPECT_EQ(effects(), (std::vector<std::string>{"rumble 0.800000", "envelope 0.800000 0.500000"}));
  a->going_out_of_service();
  EXPECT_EQ(effects().back(), "stop");
  EXPECT_EQ(recorded().size(), 3u) << "an ended ring starts no second end hook";
  a->release();
}

TEST_F(zelbore_actions, a_weak_ring_pulses_once_and_a_ring_without_trigger_gives_up)
{
  auto* a = take<zelbore_blast_ring_ai_action>();
  a->weak = true;
  // 0.1 s is three frames, so ten frames would bring three more pulses if a weak ring repeated.
  a->pulse_interval = 0.1f;
  a->damage = 20;
  a->going_into_service();
  const int before = hero_points();
  release_frame(*a);
  for (int i = 0; i < 10; ++i)
    step(*a);
  EXPECT_EQ(hero_points(), before - 20);
  a->going_out_of_service();
  a->release();
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_weak_ring_charge(entity,vector3d)",
                                               "zelbore_weak_ring_blast(entity,vector3d)"}));

  // The record starts empty again so that the second ring's hooks can be compared alone. The hero
  // keeps the 20 points lost to the first.
  recorded().clear();
  auto* quiet = take<zelbore_blast_ring_ai_action>();
  quiet->weak = false;
  quiet->pulse_interval = 0.25f;
  quiet->going_into_service();
  // No release signal is raised here, so the ring stays in its charge until its own time limit of
  // about 75 frames ends it.
  const int frames_taken = finish(*quiet);
  EXPECT_NEAR(frames_taken, 76, 2) << "about 2.5 s of charge";
  EXPECT_EQ(hero_points(), before - 20) << "no pulse";
  quiet->going_out_of_service();
  quiet->release();
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_ring_charge(entity,vector3d)"}));
}

TEST_F(zelbore_actions, a_boss_standing_exactly_on_the_floor_rings_from_the_floor)
{
  po on_floor = boss->get_rel_po();
  on_floor.set_position({0.0f, 0.0f, 0.0f});
  boss->set_rel_po(on_floor);
  // The position was changed through the relative placement; this has the absolute one worked out
  // anew before the action reads it.
  boss->dirty_family(false);
  frames(1);
  auto* a = take<zelbore_blast_ring_ai_action>();
  a->weak = true;
  a->damage = 20;
  a->going_into_service();
  const int before = hero_points();
  release_frame(*a);
  EXPECT_EQ(hero_points(), before - 20) << "the ground below the feet is found, so the ring goes off";
  const hook_call* blast = last_hook("zelbore_weak_ring_blast(entity,vector3d)");
  ASSERT_NE(blast, nullptr);
  EXPECT_NEAR(blast->args[1].vec.y, 0.25f, 1e-3f) << "a quarter metre off the floor";
  a->going_out_of_service();
  a->release();
}

TEST_F(zelbore_actions, with_no_ground_below_the_ring_skips_its_blast_and_hooks_get_the_boss_position)
{
  boss->set_primary_region(nullptr);
  auto* a = take<zelbore_blast_ring_ai_action>();
  a->weak = false;
  a->pulse_interval = 0.25f;
  a->going_into_service();
  const int before = hero_points();
  // The signal and the action's step are run by hand, with no world frame in between, and the
  // region is taken away once more just before the step. That way the ground search has no region
  // to look in.
  boss->raise_signal(5);
  boss->set_primary_region(nullptr);
  a->frame_advance(frame);
  EXPECT_EQ(hero_points(), before);
  const hook_call* charge = last_hook("zelbore_ring_charge(entity,vector3d)");
  ASSERT_NE(charge, nullptr);
  EXPECT_FLOAT_EQ(charge->args[1].vec.y, boss->get_abs_position().y);
  EXPECT_EQ(last_hook("zelbore_ring_blast_start(entity,vector3d)"), nullptr);
  a->going_out_of_service();
  a->release();
}

namespace
{
// A spinner set up as the battle goal sets one, with the hero pullable.
class zelbore_spinner : public zelbore_actions
{
protected:
  void SetUp() override
  {
    zelbore_actions::SetUp();
    // The AI owns the locomotion through the unique_ptr; the raw pointer stays behind so that
    // tests can switch the mode.
    loco = new hero_mode_loco(the_hero->ai_ifc());
    the_hero->ai_ifc()->set_locomotion(std::unique_ptr<ai_locomotion>(loco));
    give_physics(the_hero, true, false);
  }
  zelbore_spinner_ai_action* spinner(float spin, float dizzy)
  {
    auto* a = take<zelbore_spinner_ai_action>();
    a->centre = boss->get_abs_position();
    a->spin_duration = spin;
    // Both variances are 0, so spin and dizziness last exactly as long as the test says.
    a->spin_variance = 0.0f;
    a->dizzy_duration = dizzy;
    a->dizzy_variance = 0.0f;
    a->pulse_interval = 0.25f;
    a->damage = 10;
    a->radius = 4.0f;
    a->force = 9.0f;
    a->sound = 0;
    a->going_into_service();
    return a;
  }
  // Runs the action until it reaches the stage.
  void run_to_stage(zelbore_spinner_ai_action& a, int stage)
  {
    // Stops right after the frame in which the stage changes, so a test can look at that frame's
    // effects. The limit of 600 frames ends a run that never gets there.
    for (int i = 0; i < 600 && a.stage < stage; ++i)
      step(a);
  }

  hero_mode_loco* loco = nullptr;
};
} // namespace

TEST_F(zelbore_spinner, pulses_on_the_charge_end_then_every_interval_hitting_twice)
{
  auto* a = spinner(10.0f, 1.0f);
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_knockdowns));
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  // The first pulse takes 10 and each later one 2 x 10: 10 at the end of the charge, 30 one frame
  // later, and 50 after eight more frames, as 0.25 s is 7.5 frames.
  const int before = hero_points();
  run_to_stage(*a, 1);
  EXPECT_EQ(hero_points(), before - 10) << "the first pulse when the charge ends";
  step(*a);
  EXPECT_EQ(hero_points(), before - 30) << "the next frame, twice";
  for (int i = 0; i < 8; ++i)
    step(*a);
  EXPECT_EQ(hero_points(), before - 50);
  // 10 s of spin plus 1.5 s give 11.5; the prefix leaves out the trailing zeros.
  EXPECT_EQ(count_effects("envelope 1.000000 11.5"), 1) << "the rumble outlasts the spin by 1.5 s";
  a->going_out_of_service();
  a->release();
}

TEST_F(zelbore_spinner, pulls_the_hero_only_horizontally_and_only_when_it_may)
{
  // The hero hangs a metre above the centre, so a pull straight at it would also move the hero
  // down. At 5 m/s a frame brings it about 0.17 m closer.
  place(the_hero, {2.0f, 1.5f, 0.0f});
  auto* a = spinner(10.0f, 1.0f);
  run_to_stage(*a, 1);
  const vector3d from = the_hero->get_abs_position();
  step(*a);
  const vector3d to = the_hero->get_abs_position();
  EXPECT_LT(to.x, from.x - 0.1f) << "toward the centre at 5 m/s";
  EXPECT_NEAR(to.y, from.y, 1e-3f) << "no vertical part";

  // Each row changes one thing that rules out the pull: the mode, or for the last row the
  // exploding flag with the ordinary mode 1.
  struct excluded
  {
    const char* why;
    int mode;
    bool exploding;
  } cases[] = {{"crawling", 2, false}, {"swinging", 3, false}, {"zipping", 4, false},
               {"hanging", 8, false},  {"thrown", 1, true}};
  for (const excluded& c : cases)
  {
    loco->mode = c.mode;
    the_hero->ai_ifc()->flags2 = c.exploding ? ai_interface::flags2_exploding : 0u;
    const float x = the_hero->get_abs_position().x;
    step(*a);
    EXPECT_NEAR(the_hero->get_abs_position().x, x, 1e-4f) << c.why;
  }
  loco->mode = 1;
  the_hero->ai_ifc()->flags2 = 0;
  a->going_out_of_service();
  a->release();
}

TEST_F(zelbore_spinner, a_wall_between_keeps_the_hero_where_it_is)
{
  // The wall stands at x = 1, halfway between the boss at 0 and the hero at 2.
  add_prop("WALL", {1.0f, 1.0f, 0.0f}, {0.1f, 1.0f, 2.0f});
  auto* a = spinner(10.0f, 1.0f);
  run_to_stage(*a, 1);
  const float x = the_hero->get_abs_position().x;
  step(*a);
  EXPECT_NEAR(the_hero->get_abs_position().x, x, 1e-4f);
  a->going_out_of_service();
  a->release();
}

TEST_F(zelbore_spinner, end_hooks_follow_where_it_was_cut_off)
{
  auto* spinning = spinner(10.0f, 1.0f);
  run_to_stage(*spinning, 1);
  // Drops the launch and start hooks, so that what remains comes from the early exit alone.
  recorded().clear();
  spinning->going_out_of_service();
  spinning->release();
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_spinner_end(entity)", "zelbore_spinner_land(entity,vector3d)"}));
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_knockdowns));
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_head_forced_off));

  // A short spin and a long dizziness, so that the cut falls into stage 3. The spin has ended by
  // itself by then, and its end hook must not come a second time.
  auto* dizzy = spinner(0.5f, 5.0f);
  run_to_stage(*dizzy, 3);
  recorded().clear();
  dizzy->going_out_of_service();
  dizzy->release();
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_spinner_land(entity,vector3d)", "zelbore_dizzy_end(entity)"}));

  recorded().clear();
  // The uncut run gives the full order to compare with: its last two hooks are the same pair that
  // an exit during the dizziness produces.
  auto* whole = spinner(0.5f, 0.5f);
  EXPECT_GT(finish(*whole), 0);
  whole->going_out_of_service();
  whole->release();
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_spinner_launch(entity,vector3d)", "zelbore_spinner_start(entity)",
                                               "zelbore_spinner_end(entity)", "zelbore_dizzy_start(entity)",
                                               "zelbore_spinner_land(entity,vector3d)", "zelbore_dizzy_end(entity)"}));
}

namespace
{
// A blast jump with physics under the boss.
class zelbore_jump : public zelbore_actions
{
protected:
  void SetUp() override
  {
    zelbore_actions::SetUp();
    phys = give_physics(boss, false, true);
  }
  // Entry works out the launch, so vector, forward and speed may differ afterward from what was
  // passed in.
  zelbore_blast_jump_ai_action* jump(int mode, const vector3d& vector, bool forward = false)
  {
    auto* a = take<zelbore_blast_jump_ai_action>();
    a->mode = mode;
    a->vector = vector;
    a->forward = forward;
    a->speed = 10.0f;
    a->going_into_service();
    return a;
  }

  physical_interface* phys = nullptr;
};
} // namespace

TEST_F(zelbore_jump, works_out_its_launch_in_each_mode)
{
  // The empty vector is not used in this mode: the boss faces +z, so the leap goes toward negative
  // z and up in equal parts.
  auto* back = jump(zelbore_blast_jump_ai_action::leap_back, {});
  EXPECT_NEAR(back->vector.z, -0.7071f, 1e-3f) << "backward at 45 degrees";
  EXPECT_NEAR(back->vector.y, 0.7071f, 1e-3f);
  EXPECT_FALSE(back->forward);
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.25f);
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  back->going_out_of_service();
  back->release();
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.0f);
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));

  // The vector has length 1 and is taken as it is, with the speed unchanged. Its positive z is the
  // way the boss faces, so forward turns true although false was passed.
  auto* along = jump(zelbore_blast_jump_ai_action::along_vector, {0.0f, 0.6f, 0.8f});
  EXPECT_TRUE(along->forward);
  EXPECT_FLOAT_EQ(along->speed, 10.0f);
  along->going_out_of_service();
  along->release();

  // The point lies behind the boss, so it jumps backward. The 10 m/s hold for the horizontal part,
  // and the action's speed is worked out again to include the climb.
  auto* to_point = jump(zelbore_blast_jump_ai_action::to_point, {0.0f, 0.5f, -4.0f});
  EXPECT_FALSE(to_point->forward);
  EXPECT_NEAR(std::hypot(to_point->vector.x, to_point->vector.z) * to_point->speed, 10.0f, 1e-2f)
      << "10 m/s across";
  to_point->going_out_of_service();
  to_point->release();

  // The point is 2.4 - 0.5 = 1.9 m above the boss, and the horizontal speed must still be 10.
  auto* low = jump(zelbore_blast_jump_ai_action::to_point_ballistic, {0.0f, 2.4f, 3.0f});
  EXPECT_NEAR(std::hypot(low->vector.x, low->vector.z) * low->speed, 10.0f, 1e-2f) << "1.9 m up: across";
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.25f);
  low->going_out_of_service();
  low->release();
}

TEST_F(zelbore_jump, a_point_launch_without_direction_falls_back_to_the_leap_back)
{
  // A target at the boss's own position leaves a horizontal distance of 0 and no direction to
  // scale, so the mode itself is rewritten and the vector has to stay finite.
  auto* a = jump(zelbore_blast_jump_ai_action::to_point, boss->get_abs_position());
  EXPECT_EQ(a->mode, zelbore_blast_jump_ai_action::leap_back);
  EXPECT_NEAR(a->vector.y, 0.7071f, 1e-3f);
  EXPECT_TRUE(std::isfinite(a->vector.x));
  a->going_out_of_service();
  a->release();
}

TEST_F(zelbore_jump, blasts_from_the_ground_flies_and_lands)
{
  const int before = hero_points();
  auto* a = jump(zelbore_blast_jump_ai_action::leap_back, {});
  // Switched on after entry, which is early enough: the blast comes later, while the action is
  // being stepped.
  a->shake.enabled = true;
  EXPECT_GT(finish(*a, 300), 0);
  EXPECT_EQ(hero_points(), before - 10) << "the launch blast";
  EXPECT_EQ(count_effects("shake"), 1);
  EXPECT_EQ(hooks(), (std::vector<std::string>{"zelbore_jump_charge(entity)", "zelbore_jump_blast(entity,vector3d)",
                                               "zelbore_jump_land(entity,vector3d)"}));
  a->going_out_of_service();
  a->release();
}
