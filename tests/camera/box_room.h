#pragma once

// A box room the cameras see through their world queries, for the camera tests.
#include "camera/camera_world.h"
#include "core/vector.h"
#include "entity/entity_id.h"

#include <optional>

namespace
{
// The world the cameras see: the inside of an axis-aligned box, with an optional wall across
// x = wall_x that only line queries meet.
struct box_room
{
  vector3d low{-10.0f, -1.0f, -10.0f};
  vector3d high{10.0f, 4.0f, 10.0f};
  std::optional<float> wall_x;
  int line_queries = 0;

  // The first face of the box the segment leaves through.
  bool line(const vector3d& a, const vector3d& b, vector3d& hit, vector3d& normal) const
  {
    float best = 2.0f;
    const vector3d d = b - a;
    for (int axis = 0; axis < 3; ++axis)
    {
      const float da = (&d.x)[axis], pa = (&a.x)[axis];
      for (const float side : {(&low.x)[axis], (&high.x)[axis]})
        if (da != 0.0f)
        {
          const float t = (side - pa) / da;
          if (t >= 0.0f && t <= 1.0f && t < best && (side - pa) * da > 0.0f)
          {
            best = t;
            normal = {0, 0, 0};
            (&normal.x)[axis] = da > 0.0f ? -1.0f : 1.0f;
          }
        }
    }
    if (wall_x && (a.x - *wall_x) * (b.x - *wall_x) < 0.0f)
    {
      const float t = (*wall_x - a.x) / d.x;
      if (t < best)
      {
        best = t;
        normal = {d.x > 0.0f ? -1.0f : 1.0f, 0, 0};
      }
    }
    if (best > 1.0f)
      return false;
    hit = a + d * best;
    return true;
  }

  bool sphere_inside(const vector3d& c, float r, vector3d& nearest) const
  {
    float closest = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
      for (const bool top : {false, true})
      {
        const float gap = top ? (&high.x)[axis] - (&c.x)[axis] : (&c.x)[axis] - (&low.x)[axis];
        if (gap < closest)
        {
          closest = gap;
          nearest = c;
          (&nearest.x)[axis] = top ? (&high.x)[axis] : (&low.x)[axis];
        }
      }
    return closest >= r;
  }
};

inline box_room* room = nullptr;

// The entity registry, in force for the scope.
struct registry_scope
{
  entity_manager registry;
  registry_scope() { entity_manager::instance = &registry; }
  ~registry_scope()
  {
    if (entity_manager::instance == &registry)
      entity_manager::instance = nullptr;
  }
};

struct room_hooks
{
  explicit room_hooks(box_room& r)
  {
    room = &r;
    g_camera_world_hooks.find_intersection = [](const vector3d& a, const vector3d& b, region_node*, unsigned int,
                                                vector3d& hit, vector3d& normal) {
      ++room->line_queries;
      return room->line(a, b, hit, normal);
    };
    g_camera_world_hooks.in_world = [](const vector3d& c, float r, const vector3d&, region_node*, vector3d& nearest,
                                       bool) { return room->sphere_inside(c, r, nearest); };
  }
  ~room_hooks()
  {
    g_camera_world_hooks = {};
    room = nullptr;
  }
};

} // namespace
