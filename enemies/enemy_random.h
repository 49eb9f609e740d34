#pragma once

#include <initializer_list>

// The random draws of the enemy and boss goals, on the program's generator. Tests may queue
// the raw draws (0 to 32767) that come next; each is used once, then the generator resumes.
namespace enemy_random
{
// The next raw draw, 0 to 32767.
int draw();
// u = draw / 32767, 0 to 1 with both ends possible.
float unit();
// s = 2u - 1, the signed draw: -1 to 1.
float signed_unit();
// t + v x s: uniform between t - v and t + v.
float spread(float t, float v);
// A fresh u < c.
bool chance(float c);
// A fresh u <= c.
bool chance_at_most(float c);
// draw mod n; 0 for n of 0 or less.
int choice(int n);

// Test seam: these raw draws come first, in order (each clamped to 0..32767).
void queue(std::initializer_list<int> draws);
void clear_queue();
int queued();
} // namespace enemy_random
