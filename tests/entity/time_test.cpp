/*
 * Checks how fast time runs for an entity, and the slow-motion effect that changes the world's
 * factor. An entity's rate comes from the world's global factor, its own, their product or
 * neither, depending on the time component's mode. The effect works through the global world and
 * game pointers, which the fixture must set first, and it starts only with the cheat on;
 * frame_advance then counts it down and restores the world's factor to 1.
 */
#include "entity/entity.h"
#include "entity/time_interface.h"
#include "entity_fixture.h"
#include "game/game.h"
#include "world/world_dynamics_system.h"

// A world and a game object, with the slow-motion effect idle.
class time_test : public entity_test
{
protected:
  // The emulator is a global that keeps its state between tests, so it is replaced by a fresh one
  // here and again at the end.
  time_test()
  {
    g_world_ptr = &world;
    g_game_ptr = &the_game;
    g_matrix_emulator = matrix_emulator();
  }
  ~time_test() override
  {
    // Cleared before the world and game members are destroyed, so that the globals don't point at
    // dead objects.
    g_world_ptr = nullptr;
    g_game_ptr = nullptr;
    g_matrix_emulator = matrix_emulator();
  }

  world_dynamics_system world;
  game the_game;
};

TEST_F(time_test, effective_dilation_by_mode)
{
  entity e(ANONYMOUS, 0);
  EXPECT_EQ(e.get_time_dilation(), 1.0f);
  world.set_global_time_dilation(0.25f);
  EXPECT_EQ(e.get_time_dilation(), 0.25f) << "without a time component the world's factor holds";
  time_interface* t = e.create_time_ifc();
  t->set_time_dilation(0.5f);
  // With 0.25 for the world and 0.5 for the entity, mode 0 takes the world's, 1 the entity's, 2
  // the product 0.125, and other values give 1. These powers of two are exact in floats, so plain
  // equality works.
  const struct
  {
    int mode;
    float expected;
  } cases[] = {{0, 0.25f}, {1, 0.5f}, {2, 0.125f}, {3, 1.0f}, {-1, 1.0f}};
  for (const auto& c : cases)
  {
    t->set_time_mode(c.mode);
    EXPECT_EQ(e.get_time_dilation(), c.expected) << c.mode;
  }
}

TEST_F(time_test, time_mode_is_truncated_toward_zero)
{
  entity e(ANONYMOUS, 0);
  e.create_time_ifc();
  const struct
  {
    // 1e20 doesn't fit an int, so the stored mode stops at the largest one. As a float that value
    // rounds to 2147483648 on both sides, and the comparison holds.
    float set;
    float read;
  } cases[] = {{1.9f, 1.0f}, {-0.5f, 0.0f}, {-2.7f, -2.0f}, {1e20f, 2147483647.0f}};
  for (const auto& c : cases)
  {
    EXPECT_TRUE(e.set_ifc_num("TIME_MODE", c.set));
    float out = 0.0f;
    EXPECT_TRUE(e.get_ifc_num("TIME_MODE", out));
    EXPECT_EQ(out, c.read) << c.set;
  }
  EXPECT_TRUE(e.set_ifc_num("TIME_DILATION", 0.3f));
  EXPECT_FLOAT_EQ(e.time_ifc()->get_time_dilation(), 0.3f);
}

TEST_F(time_test, slow_motion_needs_the_cheat)
{
  g_matrix_emulator.enter_the_matrix(2.0f, 0.3f);
  EXPECT_FALSE(g_matrix_emulator.is_running());
  EXPECT_EQ(world.get_global_time_dilation(), 1.0f);
  the_game.set_matrix_mode_cheat(true);
  g_world_ptr = nullptr;
  g_matrix_emulator.enter_the_matrix(2.0f, 0.3f);
  EXPECT_FALSE(g_matrix_emulator.is_running()) << "no world, no effect";
}

TEST_F(time_test, slow_motion_runs_its_course)
{
  the_game.set_matrix_mode_cheat(true);
  entity e(ANONYMOUS, 0);
  e.create_time_ifc();
  g_matrix_emulator.enter_the_matrix(1.0f, 0.25f);
  // Four frames of 0.25 use up the 1.0 exactly. The factor is checked before each advance, so it
  // must last through the fourth frame and be gone after it.
  for (int frame = 1; frame <= 4; ++frame)
  {
    EXPECT_EQ(world.get_global_time_dilation(), 0.25f) << frame;
    EXPECT_EQ(e.get_time_dilation(), 0.25f);
    g_matrix_emulator.frame_advance(0.25f);
  }
  EXPECT_EQ(world.get_global_time_dilation(), 1.0f);
  // -1 is the remaining time of an idle effect.
  EXPECT_EQ(g_matrix_emulator.get_remaining_time(), -1.0f);
  EXPECT_EQ(e.get_time_dilation(), 1.0f);
}

TEST_F(time_test, slow_motion_ends_when_the_cheat_goes_or_on_exit)
{
  the_game.set_matrix_mode_cheat(true);
  g_matrix_emulator.enter_the_matrix(5.0f, 0.5f);
  g_matrix_emulator.enter_the_matrix(5.0f, 0.2f);
  EXPECT_EQ(world.get_global_time_dilation(), 0.2f) << "a second start replaces the factor";
  the_game.set_matrix_mode_cheat(false);
  // The effect looks at the cheat in its frame, so it ends here with most of its 5 still left.
  g_matrix_emulator.frame_advance(0.1f);
  EXPECT_FALSE(g_matrix_emulator.is_running());
  EXPECT_EQ(world.get_global_time_dilation(), 1.0f);

  the_game.set_matrix_mode_cheat(true);
  g_matrix_emulator.enter_the_matrix(5.0f, 0.5f);
  g_matrix_emulator.exit_the_matrix();
  EXPECT_EQ(world.get_global_time_dilation(), 1.0f);

  // A factor set by someone else while the effect is idle must survive both calls, not be reset to
  // 1.
  world.set_global_time_dilation(0.7f);
  g_matrix_emulator.exit_the_matrix();
  g_matrix_emulator.frame_advance(0.1f);
  EXPECT_EQ(world.get_global_time_dilation(), 0.7f) << "idle, the effect leaves time alone";
}
