#pragma once

#include "core/vector.h"

#include <vector>

// The small shapes collision, visibility and trigger code pass around, as plain values.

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
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;

  sphere() = default;
  sphere(const vector3d& c, float r) : center(c), radius(r) {}
};

// A swept sphere: the core segment from base to end, and the radius about it.
struct capsule
{
  vector3d base;
  vector3d end;
  float radius;
};

// A convex volume bounded by planes whose normals point inwards.
struct hull
{
  std::vector<plane> faces;

  void add_face(const plane& p) { faces.push_back(p); }
  // True unless some face has the centre further than the radius on its outer side.
  // Conservative: a sphere just off an edge or a corner, within its radius of each
  // face's plane, counts as included.
  bool includes(const sphere& s) const
  {
    for (const plane& f : faces)
      if (f.distance(s.center) < -s.radius)
        return false;
    return true;
  }
};
