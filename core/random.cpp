/*
 * Every draw, whole or scaled, advances one shared 32-bit state, so an extra call shifts all later
 * results.
 */
#include "core/random.h"

#include <cstdint>

namespace tarnok
{
static std::uint32_t rand_state = 1;

int rand()
{
  rand_state = rand_state * 1103515245u + 12345u;
  // From state 1 the first draw is 16838.
  return static_cast<int>((rand_state >> 16) & 0x7FFFu);
}

void srand(unsigned seed) { rand_state = seed; }

float random() { return static_cast<float>(rand()) * (1.0f / 32767.0f); }

float rand_fraction() { return static_cast<float>(rand()) / static_cast<float>(rand_max); }

float random(float bound) { return bound * random(); }
}
