#pragma once

// The game's own random generator: the C standard's sample generator, so that scripts, AI
// choices and demos see the same sequence as on the console. It lives in a namespace because
// the host C library already owns ::rand, ::srand and ::random.
namespace tarnok
{
inline constexpr int rand_max = 32767;

// Next draw, 0 to rand_max. The state starts as if srand(1) had been called.
int rand();
void srand(unsigned seed);

// 0 to 1 inclusive: the draw times 1 / rand_max.
float random();
// 0 to 1 inclusive: the draw divided by rand_max, which rounds 768 of the draws differently
// from random()'s product.
float rand_fraction();
// 0 to bound inclusive.
float random(float bound);
// Uniform in [-1, 1].
inline float random_signed() { return 2.0f * random() - 1.0f; }
}
