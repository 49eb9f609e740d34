#pragma once

#include "core/vector.h"

// A plane {d, normal}: a point p is in front when normal . p - d > 0.
struct plane
{
  float d = 0.0f;
  vector3d normal{0.0f, 0.0f, 0.0f};

  plane() = default;
  // The normal is normalised when it is long enough to have a direction.
  plane(const vector3d& point, const vector3d& n) : normal(n)
  {
    normal.normalize();
    d = dot(normal, point);
  }
  float distance(const vector3d& p) const { return dot(normal, p) - d; }
};

struct sphere
{
  vector3d center;
  float radius;

  sphere(const vector3d& c, float r) : center(c), radius(r) {}
};

// A swept sphere: the core segment from base to end, and the radius about it.
struct capsule
{
  vector3d base;
  vector3d end;
  float radius;
};
