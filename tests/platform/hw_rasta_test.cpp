/*
 * Exercises vertex buffer locking, the frame clock and the default render state. A buffer grows
 * only past its capacity, so smaller locks reuse the storage. The clock's counters are static, so
 * its test compares with values read beforehand.
 */
#include "platform/gfx/hw_rasta.h"

#include <gtest/gtest.h>

TEST(hw_rasta, vertex_buffers_grow_only_when_locked_for_more)
{
  vert_buf buf;
  EXPECT_EQ(buf.get_capacity(), 0);
  buf.lock(8);
  hw_rasta_vert* first = buf.get_verts();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[7].colour.a, 0);
  buf.unlock();
  // A smaller request keeps the storage, so the pointer taken earlier must still match.
  buf.lock(4);
  EXPECT_EQ(buf.get_verts(), first);
  EXPECT_TRUE(buf.is_locked());
  buf.lock(12);
  EXPECT_EQ(buf.get_capacity(), 12);
  buf.unlock();
  // A negative count still locks, but the capacity stays at 12.
  buf.lock(-1);
  EXPECT_EQ(buf.get_capacity(), 12);
  EXPECT_TRUE(buf.is_locked());
  buf.deconstruct();
  EXPECT_EQ(buf.get_verts(), nullptr);
}

TEST(hw_rasta, the_game_clock_counts_frames_and_truncated_ticks)
{
  const std::int32_t frames = game_clock::frames;
  const std::uint64_t ticks = game_clock::ticks;
  game_clock::frame_advance(1.0f / 60.0f);
  EXPECT_EQ(game_clock::frames, frames + 1);
  EXPECT_EQ(game_clock::ticks, ticks + 166);
  EXPECT_FLOAT_EQ(game_clock::delta, 1.0f / 60.0f);
  game_clock::frame_advance(-1.0f);
  EXPECT_EQ(game_clock::ticks, ticks + 166);
}

TEST(hw_rasta, the_render_state_record_starts_at_its_defaults)
{
  const vertex_context c;
  EXPECT_EQ(c.filtering, 1);
  EXPECT_EQ(c.source_blend, 6);
  EXPECT_EQ(c.destination_blend, 4);
  EXPECT_TRUE(c.changed);
  EXPECT_FALSE(c.depth_write);
  const hw_rasta r;
  EXPECT_EQ(r.get_screen_width(), 640);
  EXPECT_EQ(r.get_screen_height(), 448);
}
