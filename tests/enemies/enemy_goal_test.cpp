/*
 * Checks the shared helpers that enemy goals build on: turning script numbers into integers and
 * flags, random draws, the side step, damage callbacks, level hooks and class-wide values. The
 * callback and hook tests need the fight fixture's world, the others run without one. The draw
 * queue and the class-wide values are shared state, so tests have to use up, clear or reset what
 * they put there.
 */
#include "enemies/enemy_goal.h"

#include "core/signal.h"
#include "core/transform.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_random.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

TEST(enemy_script_values, integers_and_flags_truncate_saturate_and_take_nan_as_zero)
{
  struct value_case
  {
    float in;
    int whole;
    bool flag;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 2147483648 is one above INT_MAX and exact as a float, so it is the first value that must
  // saturate. A flag follows the truncated number: 0.5 becomes 0 and reads false.
  const value_case cases[] = {
      {3.9f, 3, true},          {-3.9f, -3, true},       {0.5f, 0, false},
      {-0.5f, 0, false},        {1e20f, INT_MAX, true},  {-1e20f, INT_MIN, true},
      {2147483648.0f, INT_MAX, true}, {nan, 0, false},   {std::numeric_limits<float>::infinity(), INT_MAX, true},
  };
  for (const value_case& c : cases)
  {
    EXPECT_EQ(script_whole(c.in), c.whole) << c.in;
    EXPECT_EQ(script_flag(c.in), c.flag) << c.in;
  }
}

TEST(enemy_random_draws, queued_draws_come_first_then_the_generator_resumes)
{
  enemy_random::clear_queue();
  // The generator's first number is taken and the seed set again. If the queue leaves the
  // generator alone, the same number has to come out after the four queued draws.
  tarnok::srand(7);
  const int first = tarnok::rand();
  tarnok::srand(7);
  enemy_random::queue({0, 32767, 40000, -5});
  EXPECT_FLOAT_EQ(enemy_random::spread(2.0f, 1.0f), 1.0f) << "u = 0 gives t - v";
  EXPECT_FLOAT_EQ(enemy_random::spread(2.0f, 1.0f), 3.0f) << "u = 1 gives t + v";
  EXPECT_EQ(enemy_random::draw(), 32767) << "queued draws are clamped";
  EXPECT_EQ(enemy_random::draw(), 0);
  EXPECT_EQ(enemy_random::draw(), first) << "the program's generator, untouched by the queue";
  EXPECT_EQ(enemy_random::choice(0), 0) << "no case to choose draws nothing";
  EXPECT_EQ(enemy_random::queued(), 0);
}

TEST(enemy_random_draws, a_chance_is_strict_unless_asked_for_at_most)
{
  // A draw of 32767 is u = 1 and a draw of 0 is u = 0. The strict test therefore fails for a
  // chance of 1 on the highest draw (1 < 1) and for a chance of 0 on the lowest (0 < 0).
  enemy_random::queue({32767, 32767, 0, 0});
  EXPECT_FALSE(enemy_random::chance(1.0f));
  EXPECT_TRUE(enemy_random::chance_at_most(1.0f));
  EXPECT_FALSE(enemy_random::chance(0.0f));
  EXPECT_TRUE(enemy_random::chance_at_most(0.0f));
}

TEST(enemy_side_step, steps_back_and_to_the_side_the_parity_picks)
{
  const po frame({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {5.0f, 0.0f, 5.0f});
  const vector3d x = frame.get_x_facing();
  for (bool positive : {true, false})
  {
    // With a = 0.25 and a distance of 2.5 the step goes 2.5 × 1.75 = 4.375 back and 0.625 to the
    // side. It is an offset, so the frame's position (5, 0, 5) must not show in it.
    const vector3d step = side_step_offset(frame, 0.25f, positive, 2.5f);
    EXPECT_NEAR(step.z, -2.5f * 1.75f, 1e-5f) << "backwards by 2 - a";
    EXPECT_NEAR(step.x, 2.5f * 0.25f * (positive ? x.x : -x.x), 1e-5f);
    EXPECT_FLOAT_EQ(step.y, 0.0f);
  }
}

namespace
{
int calls = 0;
// The callback gets its user pointer as const char*; the casts turn it back into the int whose
// address add() was given.
void count_call(signaller*, const char* user) { ++*reinterpret_cast<int*>(const_cast<char*>(user)); }

class enemy_goal_services : public fight_fixture
{
};
} // namespace

TEST_F(enemy_goal_services, a_damage_callback_goes_with_whichever_of_link_and_character_goes_first)
{
  entity* thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
  calls = 0;
  {
    damage_callback_link link;
    link.add(thug, count_call, &calls);
    link.add(thug, count_call, &calls);
    hit(thug, nullptr, 5, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(calls, 1) << "adding again replaces, never doubles";
  }
  hit(thug, nullptr, 5, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(calls, 1) << "the link's end removed the callback";

  damage_callback_link outlives;
  outlives.add(thug, count_call, &calls);
  EXPECT_TRUE(outlives.is_set());
  world->destroy_entity(thug);
  outlives.remove();
  EXPECT_FALSE(outlives.is_set()) << "a character gone took its callback with it";
}

TEST_F(enemy_goal_services, a_hook_starts_with_its_arguments_and_a_script_without_it_gets_nothing)
{
  entity* thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
  EXPECT_NE(start_level_hook(stringx("bossthug_throw_flashbang(entity)"), {hook_entity(thug)}), 0u);
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].signature, "bossthug_throw_flashbang(entity)");
  ASSERT_EQ(recorded()[0].args.size(), 1u);
  EXPECT_EQ(script_handles::find_as<entity>(recorded()[0].args[0].entity), thug);
  g_ai_service_hooks.start_script_function = nullptr;
  EXPECT_EQ(start_level_hook(stringx("x(entity,num)"), {hook_entity(thug), hook_num(2.0f)}), 0u);
}

TEST(class_wide_values, are_shared_and_the_test_reset_puts_each_back_to_its_start)
{
  // The reset takes no arguments and still reaches both values, so they must be known to it from
  // their construction on; static keeps them alive for later resets.
  static class_wide_value<float> volume(1.0f);
  static class_wide_value<vector3d> anchor(vector3d(1, 2, 3));
  volume = 0.25f;
  anchor.get().x = 9;
  reset_class_wide_values();
  EXPECT_EQ(volume.get(), 1.0f);
  EXPECT_EQ(anchor.get().x, 1.0f);
  volume = 0.5f;
  reset_class_wide_values();
  EXPECT_EQ(volume.get(), 1.0f);
}
