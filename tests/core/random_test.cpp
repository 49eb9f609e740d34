/*
 * Checks the random number generator against known first draws and a separately written reference,
 * then checks the float versions built on it. The generator keeps one shared state, so a test
 * seeds it before drawing and seeds it again to replay a draw.
 */
#include "core/random.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace
{
// The C standard's sample generator, written out independently.
struct sample_generator
{
  std::uint64_t next;
  int draw()
  {
    // The state stays below 2^32 and the multiplier below 2^31, so the product fits in 64 bits
    // before the modulo. From seed 1 the state becomes 1103527590, and dividing by 65536 gives the
    // first draw, 16838.
    next = (next * 1103515245ull + 12345ull) % 4294967296ull;
    return static_cast<int>((next / 65536) % 32768);
  }
};
}

TEST(random, sequence_from_seed_one_matches_the_sample_generator)
{
  tarnok::srand(1);
  const int known[] = {16838, 5758, 10113, 17515, 31051};
  for (int expected : known)
    EXPECT_EQ(tarnok::rand(), expected);

  sample_generator reference{1};
  tarnok::srand(1);
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(tarnok::rand(), reference.draw()) << "draw " << i;
}

TEST(random, reseeding_restarts_the_sequence_and_draws_stay_in_range)
{
  tarnok::srand(12345);
  const int first = tarnok::rand();
  const int second = tarnok::rand();
  tarnok::srand(12345);
  EXPECT_EQ(tarnok::rand(), first);
  EXPECT_EQ(tarnok::rand(), second);

  // A seed that exercises the wrap of the 32-bit state.
  sample_generator reference{0xFFFFFFFFu};
  tarnok::srand(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i)
  {
    const int v = tarnok::rand();
    ASSERT_EQ(v, reference.draw());
    ASSERT_GE(v, 0);
    ASSERT_LE(v, tarnok::rand_max);
  }
}

TEST(random, float_draws_scale_the_integer_draw)
{
  tarnok::srand(1);
  EXPECT_FLOAT_EQ(tarnok::random(), 16838.0f / 32767.0f);
  EXPECT_FLOAT_EQ(tarnok::random(10.0f), 10.0f * (5758.0f / 32767.0f));
  tarnok::srand(7);
  for (int i = 0; i < 1000; ++i)
  {
    const float v = tarnok::random();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(random, the_fraction_divides_where_random_multiplies)
{
  int differ = 0;
  for (unsigned seed = 0; seed < 5000; ++seed)
  {
    tarnok::srand(seed);
    const int draw = tarnok::rand();
    // Reseeding makes all three functions work from the same draw.
    tarnok::srand(seed);
    const float fraction = tarnok::rand_fraction();
    tarnok::srand(seed);
    const float product = tarnok::random();
    // Compared exactly, because a tolerance would hide the last-bit differences counted below.
    ASSERT_EQ(fraction, static_cast<float>(draw) / 32767.0f) << "seed " << seed;
    ASSERT_EQ(product, static_cast<float>(draw) * (1.0f / 32767.0f)) << "seed " << seed;
    differ += fraction != product ? 1 : 0;
  }
  EXPECT_GT(differ, 0) << "the two round differently for some draws";
  // Leaves the shared state at a known seed instead of the loop's last one.
  tarnok::srand(1);
}
