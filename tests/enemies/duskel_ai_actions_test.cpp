/*
 * Drives the boss's combat actions by hand, outside any goal's vote, and checks hit points, brain
 * flags and recorded level hooks. An action is acquired for a bare host goal, set up, put into
 * service, and then advanced once after each world frame; animation marks are imitated by raising
 * signals on the boss between the two. Closing an action goes through end, which takes it out of
 * service before releasing it. Many cases begin from the same scene: a hero with 100 points
 * standing 1 m in front of the boss.
 */
#include "enemies/bosses/duskel_ai_actions.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "items/melee_item.h"
#include "entity/visual_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Exists so that actions have a goal to be acquired for. The fixture owns it and does not enter it
// in the brain, so its vote of 0 and null copy play no part.
class host_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  float calculate_priority(float) override { return 0.0f; }
};

// Duskel half a metre over the floor facing +z with his move animations, the hero 1 m in
// front as his attack target.
class duskel_actions : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("DUSKEL", {0.0f, 0.5f, 0.0f});
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"360MACHETTE", 0.5f},
             {"ATTACK_COMBO", 2.0f},
             {"LUNGING_MACHETTE_LAUNCH", 0.2f},
             {"LUNGING_MACHETTE_FLY", 1.0f},
             {"LUNGING_MACHETTE_LAUNCH_LAND", 0.2f},
             {"LONG_JUMP_LAUNCH", 0.2f},
             {"LONG_JUMP_FLY", 1.0f},
             {"LONG_JUMP_LAND", 0.2f},
             {"DRINK_POTION", 1.0f},
             {"GRAPPLE_THROW", 1.0f}});
    host = std::make_unique<host_goal>(boss->ai_ifc());
    the_hero = hero({0.0f, 0.5f, 1.0f});
    world->set_hero(0, the_hero);
    ai()->set_current_threat(the_hero);
    ai()->set_attack_target(the_hero);
  }

  ai_interface* ai() const { return boss->ai_ifc(); }
  // The world moves first and the action second. The result is the action's own: true once it has
  // finished.
  bool step(ai_action& a)
  {
    frames(1);
    return a.frame_advance(frame);
  }
  // A frame in which the animation raises the signal, then the action's.
  bool signal_frame(ai_action& a, unsigned id)
  {
    // The signal is raised after the world frame and just before the action's turn, so the action
    // meets it in this same frame.
    frames(1);
    boss->raise_signal(id);
    return a.frame_advance(frame);
  }
  // Returns the number of steps the action took to finish, or -1 if the limit of 300 frames, 10 s,
  // runs out.
  int finish(ai_action& a, int limit = 300)
  {
    for (int i = 1; i <= limit; ++i)
      if (step(a))
        return i;
    return -1;
  }
  static int points(const entity* e) { return e->damage_ifc()->get_hit_points().current; }
  std::vector<std::string> hooks() const
  {
    std::vector<std::string> names;
    for (const hook_call& c : recorded())
      names.push_back(c.signature);
    return names;
  }
  bool holding_still() const
  {
    return ai()->get_flag(ai_interface::flag_head_forced_off) && !ai()->get_flag(ai_interface::flag_hit_reactions) &&
           !ai()->get_flag(ai_interface::flag_knockdowns);
  }
  // Not the plain opposite of holding_still: both ask for all three flags, so a half-restored
  // brain fails both.
  bool moving_freely() const
  {
    return !ai()->get_flag(ai_interface::flag_head_forced_off) && ai()->get_flag(ai_interface::flag_hit_reactions) &&
           ai()->get_flag(ai_interface::flag_knockdowns);
  }
  // The order matters: leaving service restores the brain's flags and fires closing hooks, which
  // must happen before the action is given up. Read its fields before calling this.
  template <class A>
  void end(A* a)
  {
    a->going_out_of_service();
    a->release();
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  std::unique_ptr<host_goal> host;
};
} // namespace

TEST_F(duskel_actions, the_spin_hits_everyone_close_once_and_no_latecomer)
{
  entity* second = fighter("BYSTANDER", {-1.5f, 0.5f, 0.0f});
  entity* far = fighter("FAR", {0.0f, 0.5f, -3.0f});
  entity* late = fighter("LATE", {3.0f, 0.5f, 0.0f});
  auto* a = duskel_360machette_ai_action::acquire(host.get());
  a->damage = 25;
  a->going_into_service();
  EXPECT_TRUE(holding_still());
  // The damage falls on this first step: the hero at 1 m and the bystander at 1.5 m lose 25, while
  // 3 m is out of range.
  step(*a);
  EXPECT_EQ(points(the_hero), 75);
  EXPECT_EQ(points(second), 75);
  EXPECT_EQ(points(far), 100);
  EXPECT_EQ(points(boss), 100) << "not itself";
  // Moved well within range after the first step, so a spin that kept looking for victims would
  // hurt him.
  place(late, {1.0f, 0.5f, 0.0f});
  EXPECT_GT(finish(*a), 0);
  EXPECT_EQ(points(the_hero), 75) << "one hit per spin";
  EXPECT_EQ(points(late), 100);
  end(a);
  EXPECT_TRUE(moving_freely());
  EXPECT_EQ(hooks(), (std::vector<std::string>{"duskel_360machette_begin(entity,entity)",
                                               "duskel_360machette_end(entity,entity)"}));
}

TEST_F(duskel_actions, the_spin_hands_the_level_hooks_the_model_of_the_item_whose_id_is_the_machete_s)
{
  auto* machete = new melee_item(entity_id("MACHETE"), ITEM, 0u);
  // The item id differs from the entity id given above, so a lookup by the wrong one would find
  // nothing.
  machete->set_item_id(stringx("r_machette"));
  boss->add_item(machete);
  machete->create_visual_item();
  ASSERT_NE(machete->get_visual_item(), nullptr);
  EXPECT_EQ(duskel_machete(boss), machete) << "named after its file, found by its id";
  auto* a = duskel_360machette_ai_action::acquire(host.get());
  a->going_into_service();
  end(a);
  ASSERT_EQ(recorded().size(), 2u);
  for (const hook_call& c : recorded())
  {
    ASSERT_EQ(c.args.size(), 2u) << c.signature;
    EXPECT_EQ(c.args[1].entity, script_handles::of(machete->get_visual_item())) << c.signature;
  }
}

TEST_F(duskel_actions, the_combo_counts_three_blows_and_starts_over)
{
  auto* a = duskel_attack_combo_ai_action::acquire(host.get());
  a->setup(stringx("ATTACK_COMBO"), 7, stringx(), false, false, false, true, false, 1.0f);
  a->going_into_service();
  // The blows take 15, 15 and 30, and the fourth takes 15 again: 100, 85, 70, 40, 25. The count
  // therefore stands at 1 after it, not 4.
  const int expected[] = {85, 70, 40, 25};
  for (int left : expected)
  {
    signal_frame(*a, 8);
    EXPECT_EQ(points(the_hero), left);
  }
  EXPECT_EQ(a->hit_count, 1);
  end(a);
}

TEST_F(duskel_actions, a_blow_needs_the_target_strictly_in_reach_and_in_front)
{
  // Reach is 1 m between the two bodies' edges, so both radii are added. A target at exactly this
  // distance is missed, and one almost square to the side, 0.05 m ahead, is still hit.
  const float reach = 1.0f + boss->get_radius() + the_hero->get_radius();
  struct where
  {
    vector3d at;
    bool hit;
  } cases[] = {{{0.0f, 0.5f, reach - 0.01f}, true},
               {{0.0f, 0.5f, reach}, false},
               {{0.0f, 0.5f, -1.0f}, false},
               {{1.0f, 0.5f, 0.05f}, true}};
  for (const where& c : cases)
  {
    place(the_hero, c.at);
    // The hero is not healed between cases, so a hit shows as a drop from this value and not as a
    // fixed total.
    const int before = points(the_hero);
    auto* a = duskel_attack_combo_ai_action::acquire(host.get());
    a->setup(stringx("ATTACK_COMBO"), 7, stringx(), false, false, false, true, false, 1.0f);
    a->going_into_service();
    signal_frame(*a, 8);
    EXPECT_EQ(points(the_hero) < before, c.hit) << c.at.z << " " << c.at.x;
    end(a);
  }
}

TEST_F(duskel_actions, a_lunge_takes_off_at_its_mark_and_lands_with_a_heavy_blow)
{
  physical_interface* phys = give_physics(boss, false, true);
  auto* a = acquire_lunging_machette(host.get(), {0.0f, 0.5f, 1.0f});
  a->going_into_service();
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.25f);
  // Once in service, destination holds a launch direction instead of a place, so its level part
  // times launch_speed is the speed over the ground.
  EXPECT_NEAR(std::hypot(a->destination.x, a->destination.z) * a->launch_speed, 15.0f, 1e-2f) << "15 m/s across";
  signal_frame(*a, 5);
  EXPECT_EQ(a->state, 1) << "off the ground on the mark";
  EXPECT_GT(finish(*a), 0);
  EXPECT_EQ(points(the_hero), 50);
  end(a);
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.0f);
  EXPECT_TRUE(ai()->get_flag(ai_interface::flag_hit_reactions));
}

TEST_F(duskel_actions, a_lunge_without_mark_leaves_at_the_launch_end_and_without_target_does_no_harm)
{
  ai()->set_attack_target(nullptr);
  auto* a = acquire_lunging_machette(host.get(), {0.0f, 0.5f, 4.0f});
  a->going_into_service();
  // The 0.2 s launch lasts six frames, and the step that notices its end makes about seven. No
  // signal is raised, so the animation's end must trigger the take-off.
  int frames_to_leave = 0;
  while (a->state == 0 && frames_to_leave < 30)
  {
    step(*a);
    ++frames_to_leave;
  }
  EXPECT_NEAR(frames_to_leave, 7, 1) << "the 0.2 s launch";
  EXPECT_GT(finish(*a), 0) << "without physics the ground below ends the flight";
  EXPECT_EQ(points(the_hero), 100);
  end(a);
}

TEST_F(duskel_actions, long_jump_kinds_work_out_their_launch)
{
  give_physics(boss, false, true);
  // Kind 0 is given no place to go: it leaves along the boss's facing at 45 degrees, hence 0.7071
  // both up and forward.
  auto* forward = acquire_long_jump(host.get(), {}, 0);
  forward->going_into_service();
  EXPECT_NEAR(forward->destination.y, 0.7071f, 1e-3f);
  EXPECT_NEAR(forward->destination.z, 0.7071f, 1e-3f);
  EXPECT_FLOAT_EQ(forward->launch_speed, 10.0f);
  end(forward);

  // Kind 2 aims at the given point, here behind the boss, so the launch direction must have a
  // negative z.
  auto* ballistic = acquire_long_jump(host.get(), {0.0f, 0.5f, -6.0f}, 2);
  ballistic->going_into_service();
  EXPECT_NEAR(std::hypot(ballistic->destination.x, ballistic->destination.z) * ballistic->launch_speed, 15.0f, 1e-2f);
  EXPECT_LT(ballistic->destination.z, 0.0f);
  EXPECT_GT(finish(*ballistic), 0);
  EXPECT_EQ(points(the_hero), 100) << "a jump strikes nobody";
  end(ballistic);
}

TEST_F(duskel_actions, the_potion_makes_berserk_on_its_second_mark_only)
{
  for (int marks : {1, 2, 3})
  {
    // The three passes share one boss and one hook record, so the flag and the record are cleared
    // first. With three marks the hook must still have fired just once.
    ai()->flags2 &= ~duskel_berserk_flag;
    recorded().clear();
    auto* a = duskel_potion_ai_action::acquire(host.get());
    a->going_into_service();
    EXPECT_TRUE(holding_still());
    for (int i = 0; i < marks; ++i)
      signal_frame(*a, 5);
    EXPECT_EQ((ai()->flags2 & duskel_berserk_flag) != 0, marks >= 2) << marks;
    EXPECT_EQ(hooks().size(), marks >= 2 ? 1u : 0u) << marks;
    EXPECT_GT(finish(*a), 0);
    end(a);
    EXPECT_TRUE(moving_freely());
  }
}

TEST_F(duskel_actions, breaking_without_a_rifle_just_plays_out)
{
  auto* a = acquire_break_rifle(host.get(), nullptr);
  a->going_into_service();
  EXPECT_TRUE(holding_still());
  // The mark comes with no rifle to break, and the action must get past it without calling a level
  // hook.
  signal_frame(*a, 5);
  EXPECT_TRUE(hooks().empty());
  end(a);
  EXPECT_TRUE(moving_freely());
}

TEST_F(duskel_actions, the_throw_turns_at_most_half_a_turn_a_second_and_launches_the_victim)
{
  auto* a = duskel_throw_ai_action::acquire(host.get());
  a->setup(the_hero, {10.0f, 0.0f, 0.0f});
  EXPECT_GT(a->throw_speed, 0.0f);
  EXPECT_GT(a->throw_direction.x, 0.0f) << "toward the target";
  a->going_into_service();
  EXPECT_TRUE(the_hero->signal_raised(entity::PICKED_UP)) << "grabbed";
  const vector3d before = boss->get_abs_po().get_facing();
  step(*a);
  const vector3d after = boss->get_abs_po().get_facing();
  // Rounding can push the dot product of two unit vectors just over 1, where acos gives NaN, so it
  // is capped. The limit is pi times 1/30, about 0.105 radians.
  const float turned = std::acos(std::fmin(1.0f, dot(before, after)));
  EXPECT_GT(turned, 0.0f);
  EXPECT_LE(turned, 3.14159265f * frame + 1e-3f) << "about 6 degrees a frame";
  signal_frame(*a, 5);
  EXPECT_EQ(ai()->get_grapple_slave(), nullptr);
  end(a);
  EXPECT_TRUE(moving_freely());
}

TEST_F(duskel_actions, a_throw_with_nothing_to_aim_at_goes_forward_and_up)
{
  world->set_hero(0, nullptr);
  auto* fallback = duskel_throw_ai_action::acquire(host.get());
  // The vector's direction along +x is not used here, but its length of 5 matches the resulting
  // speed.
  fallback->setup(the_hero, {5.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(fallback->throw_speed, 5.0f);
  EXPECT_NEAR(fallback->throw_direction.y, 0.7071f, 1e-3f);
  EXPECT_NEAR(fallback->throw_direction.z, 0.7071f, 1e-3f);
  // It never went into service, so it is released directly and not through end.
  fallback->release();
}

TEST_F(duskel_actions, the_grabbed_victims_loop_takes_its_variants_play_flags)
{
  for (bool reversed : {false, true})
  {
    const std::vector<std::string> keywords = reversed ? std::vector<std::string>{"reverse"} : std::vector<std::string>{};
    animate(disc, the_hero, {{"IDLE", 1.0f}, {"GRAPPLE_LOOP", 1.0f, {}, keywords}});
    auto* a = duskel_throw_ai_action::acquire(host.get());
    a->setup(the_hero, {10.0f, 0.0f, 0.0f});
    a->going_into_service();
    const entity_anim_tree* loop = the_hero->get_anim_tree(11);
    ASSERT_NE(loop, nullptr) << reversed;
    // 0x205 is 517 and has the 0x2 bit clear; the reversed variant adds that bit, which makes 519.
    EXPECT_TRUE(loop->get_control_a().has(0x205)) << reversed;
    EXPECT_EQ(loop->get_control_a().has(0x2), reversed) << "517, or 519 for a reversed variant";
    end(a);
  }
}

// An 8 m leap peaks under half a metre, so its landing starts at the top: the body flies on
// to touch down in the last quarter (the physics stands it a little early), light or heavy.
TEST_F(duskel_actions, a_flat_long_jump_flies_on_to_its_destination_whatever_the_mass)
{
  physical_interface* phys = give_physics(boss, false, true);
  // Stands the hero 3 m to the side, clear of the flight along x = 0.
  place(the_hero, {3.0f, 0.5f, 0.0f});
  for (float mass : {1.0f, 2.0f})
  {
    place(boss, {0.0f, 0.0f, 4.0f});
    // Speed left over from the previous mass's jump would otherwise carry into this one.
    phys->clear_motion();
    phys->set_mass(mass);
    auto* jump = acquire_long_jump(host.get(), {0.0f, 0.0f, -4.0f}, 2);
    jump->going_into_service();
    EXPECT_GT(finish(*jump), 0);
    end(jump);
    // The action is already over while the body may still be in the air, so world frames alone
    // carry it down, for at most 2 s.
    for (int i = 0; i < 60 && !phys->is_effectively_standing(); ++i)
      frames(1);
    const vector3d p = boss->get_abs_position();
    // The flight runs from z = 4 to z = -4, so -2 marks three quarters of it; -4.3 allows 0.3 m of
    // overshoot.
    EXPECT_LT(p.z, -2.0f) << "mass " << mass;
    EXPECT_GT(p.z, -4.3f) << "mass " << mass;
    EXPECT_NEAR(p.x, 0.0f, 0.1f) << "mass " << mass;
  }
}
