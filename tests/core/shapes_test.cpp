/*
 * Checks how a plane normalises and measures distance, and how a hull of inward-facing planes
 * decides whether a sphere is included.
 */
#include "core/shapes.h"

#include <gtest/gtest.h>

namespace
{
// The box from (0, 0, 0) to (10, 10, 10), faces pointing in.
hull box_hull()
{
  hull h;
  h.add_face(plane({0, 0, 0}, {1, 0, 0}));
  h.add_face(plane({10, 0, 0}, {-1, 0, 0}));
  h.add_face(plane({0, 0, 0}, {0, 1, 0}));
  h.add_face(plane({0, 10, 0}, {0, -1, 0}));
  h.add_face(plane({0, 0, 0}, {0, 0, 1}));
  h.add_face(plane({0, 0, 10}, {0, 0, -1}));
  return h;
}
}

TEST(shapes, a_plane_normalises_its_normal_unless_it_is_too_short)
{
  // The normal has length 2, so it is scaled to (0, 1, 0). Then d is 5, the normal dotted with the
  // point, and a point at y = 7 lies 7 - 5 = 2 in front.
  const plane p({0, 5, 0}, {0, 2, 0});
  EXPECT_EQ(p.normal.y, 1.0f);
  EXPECT_EQ(p.d, 5.0f);
  EXPECT_EQ(p.distance({3, 7, 1}), 2.0f);
  const plane tiny({1, 1, 1}, {1e-6f, 0, 0});
  EXPECT_EQ(tiny.normal.x, 1e-6f) << "kept as given";
  const sphere s;
  EXPECT_EQ(s.radius, 0.0f);
  EXPECT_EQ(s.center.length2(), 0.0f);
}

TEST(shapes, a_hull_includes_spheres_that_reach_inside_and_conservatively_near_corners)
{
  // The near-corner sphere is about 0.87 from the corner, beyond its radius of 0.8, yet only 0.5
  // outside each of three planes, so it is included.
  const hull h = box_hull();
  struct
  {
    vector3d center;
    float radius;
    bool included;
  } cases[] = {
      {{5, 5, 5}, 0.0f, true},
      {{-0.5f, 5, 5}, 1.0f, true},   // reaches in through a face
      {{-2, 5, 5}, 1.0f, false},
      {{-1, 5, 5}, 1.0f, true},      // touching counts
      {{10.5f, 10.5f, 10.5f}, 0.8f, true},  // off the corner, within the radius of each plane
      {{11, 11, 5}, 0.9f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h.includes(sphere(c.center, c.radius)), c.included) << c.center.x << "," << c.center.y << "," << c.center.z;
  EXPECT_TRUE(hull().includes(sphere({1e6f, 0, 0}, 0.0f))) << "no faces: everything";
}
