/*
 * Runs grimbo's special moves (ground zero, counter attack, grab and blur dash) frame by frame
 * against a hero with known position, animations and hit points. A test takes a move from its
 * pool, fills in its start values, puts it into service and then alternates world frames with the
 * move's own frames, raising animation signals by hand where the move waits for one. Outcomes are
 * read from hit points, brain flags, animation slots, positions and the recorded script calls.
 * Start values have to be in place before going_into_service, and a move leaves service before it
 * is released.
 */
#include "enemies/grimbo/grimbo_melee_ai_actions.h"

#include "ai/ai_goal.h"
#include "ai/ai_locomotion.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Thirty steps a second: a 0.5 s wave or animation takes about 15 frames, which is the measure for
// the loop limits in the tests.
constexpr float frame = 1.0f / 30.0f;
// The signal that carries a move to its next stage: launch to wave, the blast itself, leap to
// grab. The attack signal below lands the blows of counters and finishers instead.
constexpr unsigned anim_action = 5;
constexpr unsigned attack = 8;
constexpr uint32_t reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;

// Gives the moves an owner without any behaviour of its own: the tests advance the moves directly,
// so its priority of 0 and empty copy play no part in the results.
class host_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  float calculate_priority(float) override { return 0.0f; }
};

// Reports whatever mode a test writes into it, so a hero can count as crouched, swinging or
// zipping without being brought into that state. Mode 1, the default, is on foot.
class hero_mode_loco : public ai_locomotion
{
public:
  explicit hero_mode_loco(ai_interface* owner) : ai_locomotion(owner, HERO) {}
  int current_mode() const override { return mode; }
  int mode = 1;
};

// Grimbo half a metre over the floor at the origin facing +z with his move animations; the
// hero 2 m in front of him, on foot with the hero locomotion, is his threat.
class grimbo_moves : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.5f, 0.0f});
    animate(disc, grimbo,
            {{"IDLE", 1.0f},
             {"GROUND_ZERO_LAUNCH", 0.3f},
             {"GROUND_ZERO_LOOPING", 1.0f},
             {"GROUND_ZERO_BLAST", 0.3f},
             {"COUNTER_KICK", 0.5f},
             {"COUNTER_PUNCH", 0.5f}});
    give_physics(grimbo, true, false);
    // Built on grimbo's ai interface, so it has to come after fighter() has made him.
    host = std::make_unique<host_goal>(grimbo->ai_ifc());
    the_hero = hero({0.0f, 0.5f, 2.0f});
    animate(disc, the_hero, {{"IDLE", 1.0f}, {"RCT_GRIMBO_COUNTER_KICK", 0.2f}, {"RCT_GRIMBO_COUNTER_PUNCH", 0.2f}});
    give_damage(the_hero, 1000);
    give_physics(the_hero, true, false);
    // The raw pointer stays behind for changing the mode later; the unique_ptr handed to
    // set_locomotion takes over ownership, so the fixture must not delete it.
    loco = new hero_mode_loco(the_hero->ai_ifc());
    the_hero->ai_ifc()->set_locomotion(std::unique_ptr<ai_locomotion>(loco));
    // Blasts would otherwise throw him out of the room.
    the_hero->ai_ifc()->set_flag(reactions, false);
    world->set_hero(0, the_hero);
    grimbo->ai_ifc()->set_current_threat(the_hero);
  }

  // A world frame, then the move's. Grimbo's senses are not under test: the hero stays his
  // threat while there is one.
  bool step(ai_action& a)
  {
    // The world moves first, so the move judges this frame's positions. The result is the move's
    // own: true means it has ended.
    world_frame();
    return a.frame_advance(frame);
  }
  // A frame in which grimbo's animation raises the signal.
  bool signal_frame(ai_action& a, unsigned signal = anim_action)
  {
    world_frame();
    // Raised between the world frame and the move's frame, so the move finds the signal in the
    // very step that follows.
    grimbo->raise_signal(signal);
    return a.frame_advance(frame);
  }
  void world_frame()
  {
    frames(1);
    if (keep_threat)
      grimbo->ai_ifc()->set_current_threat(the_hero);
  }
  int hero_points() const { return the_hero->damage_ifc()->get_hit_points().current; }
  bool grimbo_flag(uint32_t f) const { return grimbo->ai_ifc()->get_flag(f); }

  // A ground zero as the melee goal sets one up, with a short fixed wave.
  grimbo_ground_zero_ai_action* ground_zero(int blasts, float wave)
  {
    auto* a = grimbo_ground_zero_ai_action::acquire(host.get());
    a->center = grimbo->get_abs_position();
    a->radius = 15.0f;
    a->wave_time_base = wave;
    // With no spread the wave lasts exactly the given time, which keeps frame counts and script
    // arguments predictable.
    a->wave_time_spread = 0.0f;
    a->wave_time = wave;
    // A fraction on purpose: a hit takes 30 points where rounding would take 31.
    a->damage = 30.9f;
    a->blasts_left = blasts;
    a->hold_timer = false;
    a->going_into_service();
    return a;
  }
  // Both signals of the launch: the wave runs from the second.
  void start_wave(grimbo_ground_zero_ai_action& a)
  {
    signal_frame(a);
    signal_frame(a);
  }
  void end(ai_action& a)
  {
    // Leaving service gives back flags and makes the finish call; release then returns the object
    // to the pool, where the next acquire may hand out the same address.
    a.going_out_of_service();
    a.release();
  }

  entity* grimbo = nullptr;
  entity* the_hero = nullptr;
  hero_mode_loco* loco = nullptr;
  std::unique_ptr<host_goal> host;
  // Tests that remove the hero or his role as threat clear this first; otherwise world_frame would
  // set the_hero as threat again, even after he has been destroyed.
  bool keep_threat = true;
};
} // namespace

TEST_F(grimbo_moves, two_waves_push_then_blast_and_the_script_hears_each_launch)
{
  // Two blasts of a 0.5 s wave: expected are two start calls, two hits of 30 and one finish call.
  auto* a = ground_zero(2, 0.5f);
  EXPECT_TRUE(grimbo->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_TRUE(grimbo->physical_ifc()->is_flagged(physical_interface::IMMOVABLE));
  EXPECT_TRUE(grimbo_flag(ai_interface::flag_head_forced_off));
  EXPECT_FALSE(grimbo_flag(ai_interface::flag_hit_reactions));
  EXPECT_FALSE(grimbo_flag(ai_interface::flag_knockdowns));
  const int before = hero_points();
  start_wave(*a);
  EXPECT_TRUE(a->looping);
  EXPECT_FALSE(grimbo->anim_finished(9)) << "the wave loop runs in slot 9";
  // Measured after the wave has started, so that the single step below covers one frame of
  // pushing: 4 / 30, about 0.133 units.
  const float z0 = the_hero->get_abs_position().z;
  step(*a);
  EXPECT_NEAR(the_hero->get_abs_position().z - z0, 4.0f * frame, 1e-3f) << "pushed away at 4 units a second";
  int n = 0;
  // The wave needs about 15 frames; the limit of 60 turns a wave that does not end into a failed
  // assertion instead of an endless loop.
  while (!a->blasting && n++ < 60)
    step(*a);
  ASSERT_TRUE(a->blasting);
  EXPECT_TRUE(grimbo->anim_finished(9));
  // The first blast does not end the move, because one is still to come.
  EXPECT_FALSE(signal_frame(*a));
  EXPECT_EQ(hero_points(), before - 30) << "the damage is truncated";
  EXPECT_EQ(a->blasts_left, 1);
  for (n = 0; !a->waiting_for_loop && n < 60; ++n)
    EXPECT_FALSE(step(*a));
  ASSERT_TRUE(a->waiting_for_loop) << "the next launch once the blast animation has finished";
  signal_frame(*a);
  ASSERT_TRUE(a->looping) << "a later launch starts its wave at the first signal";
  for (n = 0; !a->blasting && n < 60; ++n)
    step(*a);
  // With the last blast the move reports its end in the same frame as the hit.
  EXPECT_TRUE(signal_frame(*a));
  EXPECT_EQ(hero_points(), before - 60);

  // Checked before end(), which adds the finish call as a third entry.
  ASSERT_EQ(recorded().size(), 2u);
  for (int i = 0; i < 2; ++i)
  {
    const hook_call& c = recorded()[i];
    EXPECT_EQ(c.signature, "grimbo_ground_zero_start(entity,vector3d,num,num)");
    ASSERT_EQ(c.args.size(), 4u);
    EXPECT_EQ(c.args[0].entity, script_handles::of(grimbo));
    EXPECT_LT(c.args[1].vec.y, 0.5f) << "the ground below him";
    EXPECT_FLOAT_EQ(c.args[2].num, 0.5f);
    // The last argument counts the blasts still to come including this one: 2 at the first launch,
    // 1 at the second.
    EXPECT_FLOAT_EQ(c.args[3].num, 2.0f - static_cast<float>(i));
  }
  end(*a);
  EXPECT_EQ(recorded().back().signature, "grimbo_ground_zero_finish(entity,vector3d)");
  EXPECT_FALSE(grimbo->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_FALSE(grimbo->physical_ifc()->is_flagged(physical_interface::IMMOVABLE));
  EXPECT_FALSE(grimbo_flag(ai_interface::flag_head_forced_off));
  EXPECT_TRUE(grimbo_flag(reactions));
}

TEST_F(grimbo_moves, only_a_hero_on_foot_in_the_open_is_pushed_but_the_blast_tests_distance_alone)
{
  // The room is small: the radius is 2 here.
  struct push_case
  {
    // The push asks for mode 1, a clear line and a distance within the radius; the blast asks for
    // the distance alone. That is why pushed and hurt differ for the crouched, swinging, zipping
    // and walled-off hero.
    const char* why;
    vector3d at;
    int mode;
    bool wall;
    bool pushed;
    bool hurt;
  } cases[] = {
      {"on foot", {0.0f, 0.0f, 1.5f}, 1, false, true, true},
      {"exactly at the radius", {0.0f, 0.0f, 2.0f}, 1, false, true, true},
      {"outside the radius", {0.0f, 0.0f, 2.5f}, 1, false, false, false},
      {"crouched or crawling", {0.0f, 0.0f, 1.5f}, 2, false, false, true},
      {"swinging", {0.0f, 0.0f, 1.5f}, 3, false, false, true},
      {"zipping", {0.0f, 0.0f, 1.5f}, 4, false, false, true},
      {"behind a wall", {0.0f, 0.0f, 1.9f}, 1, true, false, true},
      {"high above, near in plan", {0.0f, 2.5f, 1.0f}, 1, false, false, false},
  };
  for (const push_case& c : cases)
  {
    SCOPED_TRACE(c.why);
    // The wall stands at z = 1, between grimbo at the origin and the hero at 1.9, who is still
    // inside the radius of 2.
    entity* wall = c.wall ? add_prop("WALL", {0.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 0.1f}) : nullptr;
    // Without gravity the hero placed 2.5 above stays there. His distance is the root of 2.5² +
    // 1², about 2.69, so he is out of range although only 1 away in plan.
    the_hero->physical_ifc()->set_flag(physical_interface::GRAVITY, false);
    loco->mode = c.mode;
    auto* a = ground_zero(1, 0.5f);
    a->radius = 2.0f;
    start_wave(*a);
    // Placed after start_wave, whose two world frames could have moved him. The steps that follow
    // advance only the move, so a change in z comes from the push alone.
    place(the_hero, a->center + c.at);
    const float z0 = the_hero->get_abs_position().z;
    a->frame_advance(frame);
    EXPECT_EQ(the_hero->get_abs_position().z > z0 + 1e-3f, c.pushed);
    // Put back before the blast: one push of 0.133 would carry the hero at exactly 2.0 out to
    // 2.133 and turn his expected hit into a miss.
    place(the_hero, a->center + c.at);
    const int before = hero_points();
    // Cuts the 0.5 s wave short: the next step goes over to the blast, and the signal after it
    // deals the damage.
    a->end_now = true;
    a->frame_advance(frame);
    grimbo->raise_signal(anim_action);
    EXPECT_TRUE(a->frame_advance(frame));
    EXPECT_EQ(hero_points() < before, c.hurt);
    end(*a);
    // Taken away again so that the next case has an open line.
    if (wall)
      world->destroy_entity(wall);
  }
}

TEST_F(grimbo_moves, a_held_wave_runs_until_ended_and_no_threat_ends_at_once)
{
  auto* a = ground_zero(1, 0.2f);
  a->hold_timer = true;
  start_wave(*a);
  // Thirty frames are 1 s, five times the wave time, so a running timer would have ended the wave
  // long before.
  for (int i = 0; i < 30; ++i)
    EXPECT_FALSE(step(*a));
  EXPECT_FLOAT_EQ(a->time_left, 0.2f) << "a held wave's timer does not run";
  EXPECT_TRUE(a->looping);
  a->end_now = true;
  step(*a);
  EXPECT_TRUE(a->blasting);
  EXPECT_TRUE(signal_frame(*a));
  end(*a);

  keep_threat = false;
  // Without a threat the second move has nobody to fight and is expected to end on its first
  // frame.
  grimbo->ai_ifc()->set_current_threat(nullptr);
  // The first move has already recorded a finish call; left in the list, it could satisfy the
  // check on the last entry below.
  recorded().clear();
  auto* b = grimbo_ground_zero_ai_action::acquire(host.get());
  EXPECT_EQ(b, a) << "taken again from the pool";
  b->center = grimbo->get_abs_position();
  b->wave_time = 1.0f;
  b->blasts_left = 2;
  b->hold_timer = false;
  b->going_into_service();
  EXPECT_TRUE(b->launching);
  // The pooled object comes back with end_now still true from the held wave, so entry has to clear
  // it or the new wave would be cut short.
  EXPECT_FALSE(b->end_now) << "every start value set anew";
  EXPECT_TRUE(b->frame_advance(frame));
  end(*b);
  EXPECT_EQ(recorded().back().signature, "grimbo_ground_zero_finish(entity,vector3d)");
  EXPECT_TRUE(grimbo_flag(reactions));
  EXPECT_FALSE(grimbo->get_ext_flag(EXFLAG_INVULNERABLE));
}

// A figure without the launch or the blast animation gets no signal to go on: the move ends
// at its first step, and its end still gives everything back and tells the script.
TEST_F(grimbo_moves, a_ground_zero_without_its_animations_ends_at_once)
{
  struct missing_case
  {
    std::vector<anim_spec> anims;
    // Without a launch animation no signal is due. With launch and loop but no blast, two signals
    // start the wave, so that case reaches the point where the blast animation is needed.
    int launch_signals;
  };
  const missing_case cases[] = {
      {{{"IDLE", 1.0f}}, 0},
      {{{"IDLE", 1.0f}, {"GROUND_ZERO_LAUNCH", 0.3f}, {"GROUND_ZERO_LOOPING", 1.0f}}, 2},
  };
  int n = 0;
  for (const missing_case& c : cases)
  {
    // Numbered names, BARE0 and BARE1, keep the two figures apart in the world they share.
    entity* bare = fighter(("BARE" + std::to_string(n++)).c_str(), {3.0f, 0.5f, 0.0f});
    animate(disc, bare, c.anims);
    // A move without a threat ends at once anyway; with one set, the missing animation is what
    // ends it.
    bare->ai_ifc()->set_current_threat(the_hero);
    // Lives for one pass of the loop only, so the move using it is released before the pass ends.
    host_goal bare_host(bare->ai_ifc());
    auto* a = grimbo_ground_zero_ai_action::acquire(&bare_host);
    a->center = bare->get_abs_position();
    a->wave_time = 0.1f;
    a->blasts_left = 2;
    a->hold_timer = false;
    a->going_into_service();
    bool ended = false;
    for (int i = 0; i < c.launch_signals; ++i)
    {
      frames(1);
      bare->raise_signal(anim_action);
      ended = a->frame_advance(frame);
    }
    // The wave of 0.1 s is about 3 frames, so 10 are ample for a move that is going to end.
    for (int f = 0; f < 10 && !ended; ++f)
    {
      frames(1);
      ended = a->frame_advance(frame);
    }
    EXPECT_TRUE(ended) << c.anims.size();
    EXPECT_EQ(a->blasts_left, 2) << "no blast without its animation";
    a->going_out_of_service();
    a->release();
    EXPECT_FALSE(bare->get_ext_flag(EXFLAG_INVULNERABLE));
    EXPECT_TRUE(bare->ai_ifc()->get_flag(reactions));
    EXPECT_EQ(recorded().back().signature, "grimbo_ground_zero_finish(entity,vector3d)");
  }
}

TEST_F(grimbo_moves, the_ground_point_is_his_own_position_without_ground_below)
{
  // Far under the floor, where a search downward finds no ground. Elsewhere the reported point
  // lies below his height of 0.5; here it falls back to his own height.
  place(grimbo, {0.0f, -50.0f, 0.0f});
  auto* a = ground_zero(1, 0.5f);
  // The start call comes from going_into_service: no frame has been run yet.
  ASSERT_EQ(recorded().size(), 1u);
  const vector3d p = recorded()[0].args[1].vec;
  EXPECT_FLOAT_EQ(p.y, grimbo->get_abs_position().y);
  end(*a);
}

TEST_F(grimbo_moves, releasing_an_unused_move_is_reported_and_changes_nothing)
{
  auto* a = grimbo_counter_attack_ai_action::acquire(host.get());
  a->release();
  // Counted after the valid release, so it already includes the object. A second entry for it in
  // the pool would let two later acquires share one move.
  const std::size_t free_before = grimbo_counter_attack_ai_action::free_count();
  const std::string said = reports_of([&] { a->release(); });
  EXPECT_NE(said.find("Tried to release an unused ai_action"), std::string::npos);
  EXPECT_EQ(grimbo_counter_attack_ai_action::free_count(), free_before);
}

namespace
{
class grimbo_counter : public grimbo_moves
{
protected:
  // Returns a counter already in service, with the hero placed and the lock taken. The released
  // flag is set to false first because a pooled object may carry true from its last use.
  grimbo_counter_attack_ai_action* counter(grimbo_counter_attack_ai_action::eCounterAttackMove move)
  {
    auto* a = grimbo_counter_attack_ai_action::acquire(host.get());
    a->set_target(the_hero);
    a->move = move;
    a->damage = 20;
    a->released = false;
    a->going_into_service();
    return a;
  }
  // Gives the number of the frame in which the move ended, counted from 1, or -1 after 300 frames
  // (10 s), so callers can tell an end from a hang by the sign.
  int finish(ai_action& a)
  {
    for (int i = 1; i <= 300; ++i)
      if (step(a))
        return i;
    return -1;
  }
};
} // namespace

TEST_F(grimbo_counter, kick_and_punch_place_the_hero_and_hit_once_per_attack_signal)
{
  struct move_case
  {
    grimbo_counter_attack_ai_action::eCounterAttackMove move;
    float reach;
  } cases[] = {{grimbo_counter_attack_ai_action::COUNTER_KICK, 2.0f},
               {grimbo_counter_attack_ai_action::COUNTER_PUNCH, 0.8f}};
  for (const move_case& c : cases)
  {
    SCOPED_TRACE(c.reach);
    // The previous case leaves the hero at its own reach, so each one starts again from 2 m.
    place(the_hero, {0.0f, 0.5f, 2.0f});
    auto* a = counter(c.move);
    const vector3d g = grimbo->get_abs_position();
    const vector3d h = the_hero->get_abs_position();
    // Only the distance in plan is compared; a difference in height does not count toward the
    // reach.
    EXPECT_NEAR((vector3d(h.x, 0.0f, h.z) - vector3d(g.x, 0.0f, g.z)).length(), c.reach, 1e-3f);
    EXPECT_FALSE(grimbo->anim_finished(10));
    EXPECT_FALSE(the_hero->anim_finished(10));
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 1) << "the push lock taken";
    EXPECT_TRUE(the_hero->ai_ifc()->get_flag(ai_interface::flag_prone_back));
    EXPECT_TRUE(grimbo->ignores_collisions_with(the_hero));
    EXPECT_TRUE(the_hero->ignores_collisions_with(grimbo));
    const int before = hero_points();
    signal_frame(*a, attack);
    signal_frame(*a, attack);
    EXPECT_EQ(hero_points(), before - 40) << "two raises, two hits";
    // A frame without the attack signal must not hit again: 2 x 20 stay 40.
    step(*a);
    EXPECT_EQ(hero_points(), before - 40);
    EXPECT_GT(finish(*a), 0);
    EXPECT_TRUE(a->released);
    // The hero's reaction of 0.2 s (6 frames) ends well before grimbo's 0.5 s (15 frames), so the
    // lock goes back during the move. The released flag keeps end() from giving it back a second
    // time.
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0) << "given back when his reaction finished";
    end(*a);
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0) << "given back once";
    EXPECT_FALSE(grimbo->ignores_collisions_with(the_hero));
    EXPECT_FALSE(the_hero->ignores_collisions_with(grimbo));
    EXPECT_TRUE(grimbo_flag(ai_interface::flag_hit_reactions));
    EXPECT_FALSE(grimbo_flag(ai_interface::flag_head_forced_off));
  }
}

TEST_F(grimbo_counter, another_move_plays_nothing_and_still_gives_the_lock_back)
{
  const vector3d h = the_hero->get_abs_position();
  // The value 2 is neither kick nor punch: nobody is placed, no animation starts and the first
  // step ends the move, yet the hero's disable count must come out at 0.
  auto* a = counter(static_cast<grimbo_counter_attack_ai_action::eCounterAttackMove>(2));
  EXPECT_TRUE(grimbo->anim_finished(10));
  EXPECT_NEAR(the_hero->get_abs_position().z, h.z, 1e-3f);
  EXPECT_TRUE(step(*a));
  end(*a);
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
}

TEST_F(grimbo_counter, a_target_gone_mid_move_ends_it_and_grimbo_gets_his_flags_back)
{
  auto* a = counter(grimbo_counter_attack_ai_action::COUNTER_KICK);
  EXPECT_FALSE(step(*a));
  const entity* gone = the_hero;
  // Cleared before the hero is destroyed, so that no later world frame hands his dead pointer to
  // grimbo's brain.
  keep_threat = false;
  world->destroy_entity(the_hero);
  frames(1);
  EXPECT_EQ(a->get_target(), nullptr);
  // The move has to cope with a null target both here and in end(), where grimbo still gets his
  // own flags back.
  EXPECT_TRUE(a->frame_advance(frame));
  end(*a);
  EXPECT_TRUE(grimbo_flag(ai_interface::flag_hit_reactions));
  EXPECT_FALSE(grimbo_flag(ai_interface::flag_head_forced_off));
  EXPECT_FALSE(grimbo->ignores_collisions_with(gone)) << "compared as a key only";
}

namespace
{
// The hero's own goal, by the name the hold looks for.
class hero_goal_stand_in : public ai_goal
{
public:
  explicit hero_goal_stand_in(ai_interface* owner) : ai_goal(owner) { type_name = pstring("TARNOKX"); }
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  float calculate_priority(float) override { return 0.0f; }
};

// The pad as the hold reads it: the first mash control goes down in the frames a case asks.
bool& pressing()
{
  // The control hook is a plain function pointer and cannot carry state, so the tests switch the
  // key through this one static value. SetUp resets it, because it outlives a single test.
  static bool on = false;
  return on;
}
// Returns 1 on each call while the switch is on, so every frame counts as a fresh press rather
// than one long hold.
float mash_delta(int control) { return control == 187 && pressing() ? 1.0f : 0.0f; }

class grimbo_grab : public grimbo_moves
{
protected:
  void SetUp() override
  {
    grimbo_moves::SetUp();
    animate(disc, grimbo,
            {{"IDLE", 1.0f},
             {"GRAB_LEAP", 0.3f},
             {"GRAB_SLAM", 0.5f},
             {"GRAB_PUNCH", 0.5f},
             {"GRAB_PICK_UP_THROW", 0.5f},
             {"GRAB_PICK_UP_GLIDER", 0.3f},
             {"GRAB_HOLD", 1.0f}});
    animate(disc, the_hero,
            {{"IDLE", 1.0f},
             {"RCT_GRIMBO_GRAB_SLAM", 0.2f},
             {"RCT_GRIMBO_GRAB_PUNCH", 0.2f},
             {"RCT_GRIMBO_PICK_UP_THROW", 0.2f},
             {"RCT_GRIMBO_PICK_UP_GLIDER", 0.2f},
             {"RCT_GRIMBO_GRAB_HOLD", 1.0f},
             {"JUMP_LAUNCH", 0.3f}});
    pressing() = false;
    // The hook table is global: the old entry is kept here and put back in TearDown, or the fake
    // pad would reach later tests.
    saved_delta = g_ai_service_hooks.control_delta;
    g_ai_service_hooks.control_delta = mash_delta;
  }
  void TearDown() override
  {
    g_ai_service_hooks.control_delta = saved_delta;
    grimbo_moves::TearDown();
  }
  grimbo_grab_attack_ai_action* grab(int move, float distance)
  {
    // The hero is placed before entry, and this distance decides at the first signal whether the
    // leap reaches him.
    place(the_hero, grimbo->get_abs_position() + vector3d(0.0f, 0.0f, distance));
    auto* a = grimbo_grab_attack_ai_action::acquire(host.get());
    a->set_target(the_hero);
    a->grab_move = move;
    // No chance of a taunt, so this roll does not disturb the tests.
    a->taunt_chance = 0.0f;
    a->hurt_timer = 1.0f;
    a->damage = 25;
    a->released = false;
    a->going_into_service();
    return a;
  }
  bool both_ignore() const
  {
    // Each entity keeps its own answer, so both directions are asked; one alone would leave the
    // other still colliding.
    return grimbo->ignores_collisions_with(the_hero) && the_hero->ignores_collisions_with(grimbo);
  }
  bool hero_flag(uint32_t f) const { return the_hero->ai_ifc()->get_flag(f); }

  float (*saved_delta)(int) = nullptr;
};
} // namespace

TEST_F(grimbo_grab, the_leap_grabs_within_reach_only)
{
  // The reach is exclusive: 1.99 grabs, exactly 2.0 does not. A miss still plays out the leap and
  // gives back the flags, but never takes the push lock.
  struct reach_case
  {
    float distance;
    bool grabbed;
  } cases[] = {{1.99f, true}, {2.0f, false}};
  for (const reach_case& c : cases)
  {
    SCOPED_TRACE(c.distance);
    auto* a = grab(grimbo_grab_attack_ai_action::GRAB_PUNCH, c.distance);
    EXPECT_TRUE(both_ignore());
    EXPECT_FALSE(grimbo_flag(reactions));
    EXPECT_FALSE(hero_flag(ai_interface::flag_hit_reactions));
    EXPECT_TRUE(hero_flag(ai_interface::flag_head_forced_off));
    EXPECT_FALSE(signal_frame(*a));
    EXPECT_EQ(a->grabbed, c.grabbed);
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), c.grabbed ? 1 : 0);
    int n = 1;
    while (!step(*a) && n < 100)
      ++n;
    EXPECT_LT(n, 100) << "ends with grimbo's animation";
    end(*a);
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
    EXPECT_FALSE(grimbo->ignores_collisions_with(the_hero));
    EXPECT_FALSE(the_hero->ignores_collisions_with(grimbo));
    EXPECT_TRUE(grimbo_flag(reactions));
    // SetUp had switched the hero's reactions off, so the end of the move turns them on rather
    // than restoring the state it found.
    EXPECT_TRUE(hero_flag(reactions));
    EXPECT_FALSE(hero_flag(ai_interface::flag_head_forced_off));
  }
}

TEST_F(grimbo_grab, each_finisher_holds_out_lays_down_and_hits_at_the_attack_signal)
{
  struct finisher_case
  {
    int move;
    bool held_out;
    bool front;
    bool back;
  } cases[] = {{grimbo_grab_attack_ai_action::GRAB_SLAM, true, false, true},
               {grimbo_grab_attack_ai_action::GRAB_PUNCH, false, false, false},
               {grimbo_grab_attack_ai_action::GRAB_PICK_UP_THROW, true, true, false}};
  for (const finisher_case& c : cases)
  {
    SCOPED_TRACE(c.move);
    // The finishers leave the prone flags set; without this the throw would still see the flag of
    // the slam.
    the_hero->ai_ifc()->set_flag(ai_interface::flag_prone_front | ai_interface::flag_prone_back, false);
    auto* a = grab(c.move, 1.5f);
    signal_frame(*a);
    ASSERT_TRUE(a->grabbed);
    const vector3d gap = the_hero->get_abs_position() - grimbo->get_abs_position();
    // From 1.5 away, slam and throw bring the hero to 1.0 in front of grimbo, while the punch
    // leaves him where he was.
    EXPECT_NEAR(gap.length(), c.held_out ? 1.0f : 1.5f, 0.05f);
    EXPECT_FALSE(grimbo->anim_finished(10));
    EXPECT_FALSE(the_hero->anim_finished(12));
    EXPECT_EQ(hero_flag(ai_interface::flag_prone_front), c.front);
    EXPECT_EQ(hero_flag(ai_interface::flag_prone_back), c.back);
    const int before = hero_points();
    signal_frame(*a, attack);
    EXPECT_EQ(hero_points(), before - 25);
    int n = 0;
    while (!step(*a) && n++ < 100)
      ;
    EXPECT_TRUE(a->released) << "his reaction ended first";
    end(*a);
    EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
  }
}

TEST_F(grimbo_grab, the_hold_breaks_on_the_twelfth_press_in_a_window)
{
  // The hold looks for the hero's goal by name, so one has to be in his brain before the move
  // starts.
  the_hero->ai_ifc()->add_goal(std::make_unique<hero_goal_stand_in>(the_hero->ai_ifc()));
  auto* a = grab(grimbo_grab_attack_ai_action::GRAB_PICK_UP_GLIDER, 1.0f);
  signal_frame(*a);
  ASSERT_TRUE(a->hold_pending);
  int n = 0;
  while (a->hold_pending && n++ < 60)
    step(*a);
  ASSERT_FALSE(a->hold_pending) << "the hold starts when the pick-up ends";
  // Drawn when the hold begins, between 4 and 8 s, far longer than the 14 frames of pressing
  // below.
  EXPECT_NEAR(a->hold_time, 6.0f, 2.0f);
  const vector3d gap = the_hero->get_abs_position() - grimbo->get_abs_position();
  EXPECT_NEAR(gap.length(), 1.0f, 0.05f);
  pressing() = true;
  // The first two presses open the window and do not count; twelve more free him.
  for (int i = 1; i < 14; ++i)
    EXPECT_FALSE(step(*a)) << i;
  EXPECT_TRUE(step(*a));
  // The jump plays in slot 10, while the reaction to the hold in slot 12 has to be over.
  EXPECT_FALSE(the_hero->anim_finished(10)) << "he jumps away";
  EXPECT_TRUE(the_hero->anim_finished(12));
  end(*a);
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
  EXPECT_TRUE(hero_flag(reactions));
}

TEST_F(grimbo_grab, an_unbroken_hold_chokes_at_intervals_and_ends_by_itself)
{
  the_hero->ai_ifc()->add_goal(std::make_unique<hero_goal_stand_in>(the_hero->ai_ifc()));
  auto* a = grab(grimbo_grab_attack_ai_action::GRAB_PICK_UP_GLIDER, 1.0f);
  // Kept different from the tick damage: four ticks of 5 would cost 20 points, while the hold
  // takes 80.
  a->damage = 5;
  signal_frame(*a);
  for (int n = 0; a->hold_pending && n < 60; ++n)
    step(*a);
  // The hold draws its time (4 s), then the taunt chance.
  a->hold_time = 4.0f;
  a->hurt_timer = 0.5f;
  // Halfway between the extremes 0 and 32767 used for sure rolls, so random intervals land near
  // their middle and the ticks come 1 s apart.
  enemy_random::queue({16383, 16383, 16383, 16383, 16383, 16383, 16383, 16383});
  const int before = hero_points();
  int frames_held = 0;
  // The switch for the pad stays off, so only the hold time can end this: 4 s are 120 frames, with
  // 2 to spare for rounding and the closing frame.
  while (!step(*a) && frames_held < 300)
    ++frames_held;
  EXPECT_NEAR(frames_held, 120, 2) << "4 s";
  // Ticks at 0.5, 1.5, 2.5, 3.5 s, 20 each whatever the move's own damage.
  EXPECT_EQ(hero_points(), before - 80);
  end(*a);
}

TEST_F(grimbo_grab, a_target_gone_mid_grab_ends_it_and_gives_grimbo_back_his_flags)
{
  auto* a = grab(grimbo_grab_attack_ai_action::GRAB_SLAM, 1.0f);
  signal_frame(*a);
  ASSERT_TRUE(a->grabbed);
  const entity* gone = the_hero;
  keep_threat = false;
  world->destroy_entity(the_hero);
  frames(1);
  EXPECT_TRUE(a->frame_advance(frame));
  end(*a);
  EXPECT_TRUE(grimbo_flag(reactions));
  EXPECT_FALSE(grimbo_flag(ai_interface::flag_head_forced_off));
  EXPECT_FALSE(grimbo->ignores_collisions_with(gone));
}

TEST_F(grimbo_moves, a_blur_dash_aims_beside_or_behind_the_hero_and_is_framed_by_the_script)
{
  struct dash_case
  {
    float start_distance;
    float lo;
    // From close by (2) the dash goes far past, 6 to 10 from the hero; from farther off (7) it
    // ends 1 to 5 from him. The checks allow 0.6 more on either side, so 5.4 to 10.6 and 0.4 to
    // 5.6.
    float hi;
  } cases[] = {{2.0f, 6.0f, 10.0f}, {7.0f, 1.0f, 5.0f}};
  for (const dash_case& c : cases)
  {
    SCOPED_TRACE(c.start_distance);
    place(the_hero, {0.0f, 0.5f, -3.5f});
    place(grimbo, {0.0f, 0.5f, -3.5f + c.start_distance});
    frames(1);
    recorded().clear();
    enemy_random::queue({0, 32767});
    auto* a = grimbo_blur_attack_ai_action::acquire(host.get());
    a->set_target(the_hero);
    a->speed_factor = 10.0f;
    a->going_into_service();
    EXPECT_FALSE(grimbo_flag(reactions));
    // Entry has already chosen the goal point, so it can be read before any frame is run.
    const vector3d dest = grimbo->ai_ifc()->get_locomotion()->get_destination();
    const vector3d from_hero = dest - the_hero->get_abs_position();
    const float length = vector3d(from_hero.x, 0.0f, from_hero.z).length();
    EXPECT_GE(length, c.lo - 0.6f);
    EXPECT_LE(length, c.hi + 0.6f);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].signature, "grimbo_blur_attack_start(entity)");
    EXPECT_FALSE(a->frame_advance(frame));
    // Arrival is declared by hand instead of running the way; the next frame must then end the
    // dash.
    grimbo->ai_ifc()->set_reached_dest(true);
    EXPECT_TRUE(a->frame_advance(frame));
    end(*a);
    EXPECT_EQ(recorded().back().signature, "grimbo_blur_attack_finish(entity)");
    EXPECT_TRUE(grimbo_flag(reactions));
    EXPECT_EQ(a->flame_sound, 0u) << "no sound component, no flame";
  }
}
