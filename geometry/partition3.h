#pragma once

#include "core/vector.h"

struct sector;

// One plane of the partition tree: a point p is in front when normal . p - d >= 0.
struct partition3
{
  float d = 0.0f;
  vector3d normal{0.0f, 0.0f, 0.0f};
  // The open leaf reached through the front side, or null.
  sector* sect = nullptr;

  float distance(const vector3d& p) const { return dot(normal, p) - d; }
  void reverse()
  {
    d = -d;
    normal = -normal;
  }
};
