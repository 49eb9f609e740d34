// The region lookup of the camera's collision code.
#include "camera/camera_collision.h"
#include "support/collision_level.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

namespace
{
class camera_regions : public collision_level
{
protected:
  void SetUp() override { load(box_room_terrain()); }
};
} // namespace

TEST_F(camera_regions, a_point_outside_the_world_is_exchanged_for_the_other_and_neither_inside_gives_none)
{
  // The expected region is looked up at a point inside the room, so the checks below compare node
  // pointers and need no knowledge of the terrain's layout.
  region_node* room = world->get_the_terrain()->find_sector_node({0, 1, 0});
  ASSERT_NE(room, nullptr);
  vector3d a{0, 1, 0}, b{0, 9, 0};
  EXPECT_EQ(get_region_node(a, b), room);
  EXPECT_EQ(a.y, 1.0f) << "inside: left as it was";
  EXPECT_EQ(b.y, 9.0f);

  a = {0, 9, 0};
  b = {1, 2, 0};
  EXPECT_EQ(get_region_node(a, b), room) << "the other point's region";
  EXPECT_EQ(a.x, 1.0f) << "and the caller sees the points exchanged";
  EXPECT_EQ(b.y, 9.0f);

  // With both points outside, the exchange still happens: a ends with b's -3, so after a null
  // result a caller's points may stand in the other order.
  a = {0, 9, 0};
  b = {0, -3, 0};
  EXPECT_EQ(get_region_node(a, b), nullptr);
  EXPECT_EQ(a.y, -3.0f);
}
