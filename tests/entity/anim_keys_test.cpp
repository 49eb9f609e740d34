/*
 * Tests how animation tracks are played over time. A control holds the time, the end and the
 * flags, and its frame_advance moves the time on; the players are then given the control and work
 * out positions, rotations, scales or signals for that moment. Players keep state between calls,
 * such as the key last reached, the root's start placement or the last time seen, so the order of
 * the steps within a test matters.
 */
#include "entity/anim/key_anim.h"
#include "support/anim_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class anim_keys : public anim_test
{
};

namespace
{
// Loops and timescale keep their defaults; with ANIM_LOOPING, the default loops of -1 repeats
// without end.
anim_control_t control_at(float time, float end, unsigned int flags = 0)
{
  anim_control_t c;
  c.time = time;
  c.end = end;
  c.flags = flags;
  return c;
}

void expect_near(const vector3d& a, const vector3d& b, float eps = 1e-4f)
{
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares component by component, so a quaternion and its negative count as different although
// they turn alike.
void expect_near(const quaternion& a, const quaternion& b, float eps = 1e-4f)
{
  EXPECT_NEAR(a.w, b.w, eps);
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Cosine and sine of 45 degrees: as w and one axis component it makes a quarter turn about that
// axis.
const float half = std::sqrt(0.5f);
}  // namespace

TEST_F(anim_keys, positions_are_exact_at_keys_linear_between_and_held_at_the_ends)
{
  fixed_anim a("duration 3\nnode A\n  position 1 0 0 0\n  position 2 4 2 0\n  position 3 4 2 8\n"
               "  position 3.00005 9 9 9\nend\n");
  linear_anim<vector3d> player;
  player.play(a.node(0).get_prs_track()->get_position_track(), ANIM_ACTIVE);
  // At 1.25, a quarter of the way from (0, 0, 0) to (4, 2, 0), the value is (1, 0.5, 0). The last
  // two keys lie 0.00005 apart, and from 3.0 on the last one's value holds. The times rise, so one
  // player can serve all cases with its cursor moving forward.
  const struct
  {
    float time;
    vector3d value;
  } cases[] = {
      {0.0f, {0, 0, 0}},  {1.0f, {0, 0, 0}},   {1.25f, {1, 0.5f, 0}}, {2.0f, {4, 2, 0}},
      {2.5f, {4, 2, 4}},  {2.99f, {4, 2, 7.92f}}, {3.0f, {9, 9, 9}},   {3.00002f, {9, 9, 9}}, {10.0f, {9, 9, 9}},
  };
  for (const auto& c : cases)
  {
    // Starts at a value no case expects, so a call that writes nothing is caught.
    vector3d by_time{-1, -1, -1};
    player.get_value(c.time, &by_time);
    SCOPED_TRACE(c.time);
    expect_near(by_time, c.value);
    // The cursor form, moving forward from the last frame, agrees below the end.
    anim_control_t control = control_at(c.time, 100);
    vector3d by_cursor{-1, -1, -1};
    player.frame_advance(control, &by_cursor);
    expect_near(by_cursor, c.value);
  }
}

// At 1.5, past the end of 1.0, the value is that of the key at 0, not the blend 1.5. At exactly
// 1.0 it still blends, halfway from 0 to 2.
TEST_F(anim_keys, past_the_control_end_the_cursor_key_is_held)
{
  fixed_anim a("node A\n  position 0 0 0 0\n  position 2 2 0 0\nend\n");
  linear_anim<vector3d> player;
  player.play(a.node(0).get_prs_track()->get_position_track(), ANIM_ACTIVE);
  vector3d v{};
  player.frame_advance(control_at(1.5f, 1.0f), &v);
  expect_near(v, {0, 0, 0});
  player.frame_advance(control_at(1.0f, 1.0f), &v);
  expect_near(v, {1, 0, 0});
}

TEST_F(anim_keys, reverse_moves_the_cursor_back_and_a_wrap_restarts_it)
{
  fixed_anim a("node A\n  scale 0 1\n  scale 1 2\n  scale 2 3\nend\n");
  linear_anim<float> player;
  player.play(a.node(0).get_prs_track()->get_scale_track(), ANIM_ACTIVE);
  player.set_time(1.9f);
  // The cursor is the last key at or before the time, so 1.9 gives the key at 1 and not the nearer
  // one at 2.
  EXPECT_EQ(player.get_cursor()->time, 1.0f);
  float s = 0;
  player.frame_advance(control_at(0.5f, 2, ANIM_REVERSE), &s);
  EXPECT_EQ(player.get_cursor()->time, 0.0f);
  EXPECT_FLOAT_EQ(s, 1.5f);
  player.set_time(1.5f);
  // Time falls from 1.5 to 0.25 without ANIM_REVERSE; ANIM_WRAPPED accounts for the jump back to
  // the first key.
  player.frame_advance(control_at(0.25f, 2, ANIM_WRAPPED), &s);
  EXPECT_EQ(player.get_cursor()->time, 0.0f);
  EXPECT_FLOAT_EQ(s, 1.25f);
}

TEST_F(anim_keys, rotations_slerp_between_keys)
{
  // A quarter turn about y.
  fixed_anim a("duration 1\nnode A\n  rotation 0 1 0 0 0\n  rotation 1 0.70710678 0 0.70710678 0\nend\n");
  po_anim player;
  player.construct(po(), *a.node(0).get_prs_track(), 0);
  quaternion q{};
  player.get_quatcomp_to_quat_value(control_at(0.5f, 1), &q);
  // Half of a quarter turn is 45 degrees, and a quaternion holds half the angle, hence pi / 8.
  const float eighth_w = std::cos(3.14159265f / 8), eighth_y = std::sin(3.14159265f / 8);
  expect_near(q, {eighth_w, 0, eighth_y, 0}, 2e-4f);
  // The lerp of the components would not be unit length.
  EXPECT_NEAR(q.w * q.w + q.y * q.y, 1.0f, 1e-3f);
  player.get_quatcomp_to_quat_value(control_at(1, 1), &q);
  expect_near(q, {half, 0, half, 0});
}

// A channel without keys takes its value from the rest placement. Node A has only positions, so
// its rotation and scale come from `rest`; node B has only scales, so its position does.
TEST_F(anim_keys, po_anim_poses_from_keys_and_rest_values)
{
  fixed_anim a("node A\n  position 0 1 2 3\nend\nnode B\n  scale 0 2\n  scale 1 4\nend\n");
  po_anim player;
  po rest(vector3d(5, 6, 7), quaternion(half, 0, half, 0), 3.0f);
  player.construct(rest, *a.node(0).get_prs_track(), 0);
  po out;
  player.frame_advance(control_at(0, 1), &out);
  expect_near(out.get_position(), {1, 2, 3});
  EXPECT_NEAR(out.get_scale(), 3.0f, 1e-4f);
  expect_near(out.get_quaternion(), {half, 0, half, 0});

  player.construct(rest, *a.node(1).get_prs_track(), 0);
  player.frame_advance(control_at(0.5f, 1), &out);
  expect_near(out.get_position(), {5, 6, 7});
  EXPECT_NEAR(out.get_scale(), 3.0f, 1e-4f);
}

// Each wrap has to carry over the 2 units of the finished cycle; otherwise the walk would jump
// back to its start at x = 10.
TEST_F(anim_keys, a_looping_root_motion_walk_keeps_walking)
{
  fixed_anim a("duration 1\nnode A root_motion\n  position 0 0 0 0\n  position 1 0 0 2\nend\n");
  po_anim player;
  po start(vector3d(10, 0, 0), quaternion(half, 0, half, 0), 1.0f);
  player.construct(start, *a.node(0).get_prs_track(), ANIM_LOOPING);
  ASSERT_TRUE(player.has(ANIM_ROOT_MOTION));
  anim_control_t c = control_at(0, 1, ANIM_LOOPING);
  po out;
  float travelled = 0;
  for (int frame = 0; frame < 10; ++frame)
  {
    // The control moves first, so the player sees the new time and the wrap flag of the same
    // frame.
    c.frame_advance(0.25f);
    player.frame_advance(c, &out);
    travelled = out.get_position().x - 10;
  }
  // The quarter turn of the start takes the keys' +z to -x: 2.5 cycles of 2 units.
  EXPECT_NEAR(travelled, -5.0f, 1e-3f);
  EXPECT_NEAR(out.get_position().z, 0.0f, 1e-3f);
}

TEST_F(anim_keys, reverse_root_motion_starts_at_the_current_placement_and_walks_back)
{
  fixed_anim a("duration 1\nnode A root_motion\n  position 0 0 0 0\n  position 1 0 0 2\nend\n");
  po_anim player;
  // In reverse the anchor is set against the last key. That key has z = 2 and the placement z = 5,
  // so the walk is anchored at z = 3; half a second back the keys give 1, and the result is 4.
  player.construct(po(vector3d(0, 0, 5), quaternion(1, 0, 0, 0), 1.0f), *a.node(0).get_prs_track(), ANIM_REVERSE);
  anim_control_t c = control_at(1, 1, ANIM_REVERSE);
  po out;
  player.frame_advance(c, &out);
  expect_near(out.get_position(), {0, 0, 5});
  c.frame_advance(0.5f);
  player.frame_advance(c, &out);
  expect_near(out.get_position(), {0, 0, 4});
}

// At 0.5 the keys alone give z = 1, an eighth of a turn and scale 1.5. The start has to make up
// the difference: for the scale, 6 / 1.5 = 4.
TEST_F(anim_keys, reset_start_makes_the_current_value_the_given_placement)
{
  fixed_anim a("node A root_motion\n  position 0 0 0 0\n  position 1 0 0 2\n"
               "  rotation 0 1 0 0 0\n  rotation 1 0.70710678 0 0.70710678 0\n  scale 0 1\n  scale 1 2\nend\n");
  po_anim player;
  player.construct(po(), *a.node(0).get_prs_track(), 0);
  const anim_control_t c = control_at(0.5f, 1);
  const po current(vector3d(3, 4, 5), quaternion(half, half, 0, 0), 6.0f);
  player.reset_start(c, current);
  po out;
  player.frame_advance(c, &out);
  expect_near(out.get_position(), {3, 4, 5});
  EXPECT_NEAR(out.get_scale(), 6.0f, 1e-3f);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      EXPECT_NEAR(out.m[r][col], current.m[r][col], 1e-3f);
}

// The anchor scale is the wanted scale divided by the key's scale. With a key of 0 that would be
// infinite, so the wanted scale is taken as it is: 2 from construct, then 1 from reset_start.
TEST_F(anim_keys, a_scale_key_of_zero_leaves_the_anchor_scale)
{
  fixed_anim a("duration 1\nnode A root_motion\n  scale 0 1\n  scale 1 0\nend\n");
  po_anim player;
  player.construct(po(vector3d(0, 0, 0), quaternion(1, 0, 0, 0), 2.0f), *a.node(0).get_prs_track(), ANIM_REVERSE);
  EXPECT_FLOAT_EQ(player.get_start_scale(), 2.0f);
  player.reset_start(control_at(1, 1), po());
  EXPECT_FLOAT_EQ(player.get_start_scale(), 1.0f);
  EXPECT_TRUE(std::isfinite(player.get_start_scale()));
}

TEST_F(anim_keys, signal_keys_fire_once_per_crossing)
{
  fixed_anim a("duration 1\nnode A\n  signal 0 1\n  signal 0.5 6\n  signal 1 8\nend\n");
  const signal_track& track = *a.node(0).get_signal_track();
  using fired = std::vector<unsigned short>;
  signal_anim forward;
  forward.construct(track, ANIM_LOOPING);
  // Each step runs from the time of the step before. A forward move leaves out the time it starts
  // from and includes the time it reaches, so a key fires on arrival and not again while paused
  // there.
  const struct
  {
    float time;
    fired expected;
  } steps[] = {
      {0.0f, {}},         // no movement
      {0.25f, {}},        // the key at 0 is behind the open end
      {0.5f, {1, 2}},     // bits of mask 6
      {0.5f, {}},         // paused
      {0.75f, {}},        //
      {0.2f, {0, 3}},     // wrapped: the keys at 0 and 1, in list order
      {0.9f, {1, 2}},     //
  };
  for (const auto& s : steps)
  {
    // The 99 is a leftover from an earlier frame; the call has to clear it.
    fired out{99};
    forward.frame_advance(control_at(s.time, 1), &out);
    EXPECT_EQ(out, s.expected) << s.time;
  }

  signal_anim reverse;
  reverse.construct(track, ANIM_REVERSE | ANIM_LOOPING);
  fired out;
  reverse.frame_advance(control_at(0.9f, 1), &out);
  EXPECT_EQ(out, (fired{0, 3}));  // from 0 back round to 0.9: keys at or below 0, or above 0.9
  // In reverse, too, the key at 0.5 fires on arrival, and the next step, which leaves it, does not
  // repeat it.
  reverse.frame_advance(control_at(0.5f, 1), &out);
  EXPECT_EQ(out, (fired{1, 2}));
  reverse.frame_advance(control_at(0.1f, 1), &out);
  EXPECT_EQ(out, fired{});
}

TEST_F(anim_keys, a_key_at_the_wrapped_to_time_waits_and_skipping_silences_one_frame)
{
  fixed_anim a("node A\n  signal 0.25 1\nend\n");
  signal_anim s;
  s.construct(*a.node(0).get_signal_track(), 0);
  std::vector<unsigned short> out;
  s.frame_advance(control_at(0.75f, 1), &out);
  EXPECT_EQ(out.size(), 1u);
  // The time drops without any flag, so the player takes it for a wrap from 0.75. A key exactly at
  // the time reached does not fire yet.
  s.frame_advance(control_at(0.25f, 1), &out);
  EXPECT_TRUE(out.empty());
  s.skip_passed_signals();
  // From 0.25 to 0.2 reads as another wrap, which the skip keeps silent. It lasts one frame, so
  // crossing 0.25 again fires the key.
  s.frame_advance(control_at(0.2f, 1), &out);
  EXPECT_TRUE(out.empty());
  s.frame_advance(control_at(0.3f, 1), &out);
  EXPECT_EQ(out.size(), 1u);
}

// 0.6 + 0.6 = 1.2 wraps to 0.2 and uses up one loop; two more steps reach 1.4, wrap to 0.4 and use
// the other. At zero loops the current pass still plays out, and then the time goes past the end
// without wrapping.
TEST_F(anim_keys, control_loops_counts_down_and_then_finishes)
{
  anim_control_t c = control_at(0, 1, ANIM_LOOPING);
  c.loops = 2;
  c.frame_advance(0.6f);
  c.frame_advance(0.6f);
  EXPECT_TRUE(c.has(ANIM_WRAPPED));
  EXPECT_EQ(c.loops, 1);
  EXPECT_NEAR(c.time, 0.2f, 1e-5f);
  c.frame_advance(0.6f);
  c.frame_advance(0.6f);
  EXPECT_EQ(c.loops, 0);
  EXPECT_FALSE(c.is_finished());
  c.frame_advance(0.6f);
  c.frame_advance(0.6f);
  EXPECT_FALSE(c.has(ANIM_WRAPPED));
  EXPECT_GT(c.time, 1.0f);
  EXPECT_TRUE(c.is_finished());

  anim_control_t endless = control_at(0, 1, ANIM_LOOPING);
  for (int i = 0; i < 100; ++i)
    endless.frame_advance(0.37f);
  EXPECT_FALSE(endless.is_finished());
  EXPECT_EQ(endless.loops, -1);
  EXPECT_GE(endless.time, 0.0f);
  EXPECT_LE(endless.time, 1.0f);
}

TEST_F(anim_keys, control_end_paused_reverse_and_degenerate_lengths)
{
  anim_control_t once = control_at(0.5f, 1);
  EXPECT_FALSE(once.is_finished());
  once.frame_advance(0.5f);
  EXPECT_TRUE(once.is_finished());
  once.frame_advance(0.5f);
  EXPECT_FLOAT_EQ(once.time, 1.0f);

  // Pausing holds the time but still records the step in dt.
  anim_control_t paused = control_at(0.5f, 1, ANIM_PAUSED);
  paused.frame_advance(0.25f);
  EXPECT_FLOAT_EQ(paused.time, 0.5f);
  EXPECT_FLOAT_EQ(paused.dt, 0.25f);

  // 0.25 - 2 * 0.25 = -0.25, which wraps up by one length to 0.75.
  anim_control_t back = control_at(0.25f, 1, ANIM_REVERSE | ANIM_LOOPING);
  back.timescale = 2;
  back.frame_advance(0.25f);
  EXPECT_TRUE(back.has(ANIM_WRAPPED));
  EXPECT_NEAR(back.time, 0.75f, 1e-6f);

  // A length that is zero, negative or not a number cannot be wrapped into. Such a loop counts as
  // finished at once, and its time stays put.
  for (float end : {0.0f, -1.0f, std::nanf("")})
  {
    anim_control_t loop = control_at(0, end, ANIM_LOOPING);
    EXPECT_TRUE(loop.is_finished()) << end;
    loop.frame_advance(1);
    EXPECT_EQ(loop.time, 0.0f) << end;
  }
  // The step spans about 1e33 lengths, far too many to take off one by one, and the time must
  // still end within the length.
  anim_control_t tiny = control_at(0, 1e-30f, ANIM_LOOPING);
  tiny.frame_advance(1000.0f);
  EXPECT_LE(tiny.time, 1e-30f);
}
