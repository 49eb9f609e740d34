#include "entity/polytube.h"
#include "entity/switch_obj.h"

#include "entity/entity_flavor.h"
#include "entity_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class polytube_test : public entity_test
{
protected:
  polytube tube{entity_id("WEB"), 0};

  void points(int n)
  {
    tube.get_curve().control_pts.clear();
    for (int i = 0; i < n; ++i)
      tube.get_curve().control_pts.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
  }
};

TEST_F(polytube_test, a_tube_is_a_drawable_polytube)
{
  EXPECT_EQ(tube.get_flavor(), POLYTUBE);
  EXPECT_TRUE(tube.get_flag(EFLAG_HAS_VISUAL));
}

TEST_F(polytube_test, build_sets_the_curve_and_counts_bezier_pieces)
{
  const struct
  {
    int points;
    spline::eSplineType type;
    int pieces;
  } cases[] = {{7, spline::BEZIER, 2}, {4, spline::BEZIER, 1}, {1, spline::BEZIER, 0}, {8, spline::BEZIER, 2},
               {7, spline::CATMULL_ROM, 1}, {7, spline::B_SPLINE, 1}, {2, spline::STRAIGHT, 1}};
  for (const auto& c : cases)
  {
    points(c.points);
    tube.get_curve().dirty = true;
    tube.build(6, c.type);
    const spline& curve = tube.get_curve();
    EXPECT_EQ(curve.pieces, c.pieces) << c.points << " points, type " << c.type;
    EXPECT_EQ(curve.type, c.type);
    EXPECT_EQ(curve.samples_per_piece, 6);
    EXPECT_EQ(tube.get_rebuild_mark(), 1);
    EXPECT_FALSE(curve.dirty) << "built at once";
  }
  points(7);
  tube.build(6, spline::BEZIER);
  EXPECT_EQ(tube.get_curve().samples.size(), 12u) << "two Bezier pieces of six samples";
}

TEST_F(polytube_test, control_points_change_only_inside_the_list)
{
  points(3);
  ASSERT_EQ(tube.get_rebuild_mark(), 0);
  const std::vector<vector3d> before = tube.get_curve().control_pts;
  for (int index : {-1, 3, 100})
  {
    tube.set_control_pt(index, {9, 9, 9});
    EXPECT_EQ(tube.get_rebuild_mark(), 0) << index;
  }
  EXPECT_EQ(tube.get_curve().control_pts.size(), before.size());
  EXPECT_EQ(tube.get_curve().control_pts[2].x, before[2].x);

  tube.get_curve().rebuild();
  tube.set_control_pt(1, {5, 6, 7});
  EXPECT_EQ(tube.get_curve().control_pts[1].y, 6.0f);
  EXPECT_EQ(tube.get_rebuild_mark(), 1);
  EXPECT_TRUE(tube.get_curve().dirty);
}

TEST_F(entity_test, a_switch_is_torn_down_as_an_entity)
{
  auto* lever = new switch_obj(entity_id("LEVER"), 0);
  EXPECT_EQ(lever->get_flavor(), SWITCH);
  EXPECT_TRUE(lever->get_ext_flag(EXFLAG_SPECIAL_TARGET));
  EXPECT_EQ(registry.find_entity(entity_id("LEVER"), SWITCH, false), lever);
  entity handle(entity_id("HANDLE"), 0);
  handle.link_ifc()->set_parent(lever);
  lever->create_ai_ifc();

  entity* as_entity = lever;
  delete as_entity;
  EXPECT_EQ(registry.find_entity(entity_id("LEVER"), IGNORE_FLAVOR, true), nullptr)
      << "the entity teardown took it out of the registry";
  EXPECT_EQ(handle.link_ifc()->get_parent(), nullptr) << "its link let go of the child";
  EXPECT_TRUE(handle.get_bone_flag(bone::BONE_DIRTY));
}
} // namespace
