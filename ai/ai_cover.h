#pragma once

#include "core/vector.h"

// One candidate point of the cover and ambush searches, with a distance key and a quality
// key whose meanings each search gives.
struct cover_pair
{
  vector3d point{0.0f, 0.0f, 0.0f};
  float dist2 = 0.0f;
  float score = 0.0f;

  // What compare orders by: 0 dist2 descending, 1 dist2 ascending, 2 score descending,
  // 3 score ascending; any other value makes every pair equal. Each search sets it just
  // before it sorts, so searches must not run nested.
  static inline int compare_criteria = 1;
  // Orders two cover_pair for std::qsort (which keeps no order among equals): -1, 0 or 1.
  static int compare(const void* a, const void* b);
};
