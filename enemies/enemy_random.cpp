/*
 * Hands out random numbers from a queue of preset draws while it has any, and from the program's
 * generator after that.
 */
#include "enemies/enemy_random.h"

#include "core/random.h"

#include <algorithm>
#include <deque>

namespace
{
std::deque<int>& pending()
{
  static std::deque<int> draws;
  return draws;
}
} // namespace

namespace enemy_random
{
int draw()
{
  std::deque<int>& q = pending();
  if (q.empty())
    return tarnok::rand();
  const int d = q.front();
  q.pop_front();
  return d;
}

float unit() { return static_cast<float>(draw()) / static_cast<float>(tarnok::rand_max); }

float signed_unit() { return 2.0f * unit() - 1.0f; }

float spread(float t, float v) { return t + v * signed_unit(); }

// A draw of 32767 makes u exactly 1, so even chance(1) fails on it, while chance(0) fails on every
// draw.
bool chance(float c) { return unit() < c; }

bool chance_at_most(float c) { return unit() <= c; }

int choice(int n) { return n > 0 ? draw() % n : 0; }

void queue(std::initializer_list<int> draws)
{
  for (int d : draws)
    pending().push_back(std::clamp(d, 0, tarnok::rand_max));
}

void clear_queue() { pending().clear(); }

int queued() { return static_cast<int>(pending().size()); }
} // namespace enemy_random
