#include "core/path_graph.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
region_node somewhere{nullptr};

struct drawn
{
  char shape;
  vector3d a, b;
  float size;
  int sides;
  size_t points;
  color32 c;
};
// Lives at namespace scope so the hook lambdas can reach it without a capture. It outlasts a
// single test, which is why the fixture constructor empties it.
std::vector<drawn> shapes;

class path_edges : public testing::Test
{
protected:
  path_edges()
  {
    shapes.clear();
    g_path_graph_hooks = path_graph_hooks();
    g_path_graph_hooks.find_region = [](const vector3d&) { return &somewhere; };
    g_path_graph_hooks.render_beam = [](const vector3d& a, const vector3d& b, color32 c, float width) {
      shapes.push_back({'b', a, b, width, 0, 0, c});
    };
    g_path_graph_hooks.render_capsule = [](const vector3d& a, const vector3d& b, float radius, color32 c) {
      shapes.push_back({'c', a, b, radius, 0, 0, c});
    };
    g_path_graph_hooks.render_tube = [](const std::vector<vector3d>& points, float radius, int sides, color32 c) {
      // Keeps just the end points and the count, so the point list must not be empty here.
      shapes.push_back({'t', points.front(), points.back(), radius, sides, points.size(), c});
    };
    for (const vector3d& p : {vector3d{0, 0, 0}, vector3d{3, 0, 4}, vector3d{6, 0, 0}})
      g.add_node(p, 0);
    g.add_edge(0, 1, 0x0101, 2.0f);
    const int pts[] = {0, 1, 2};
    g.add_spline(3, pts, 0, 1.0f);
  }
  ~path_edges() override { g_path_graph_hooks = path_graph_hooks(); }

  path_graph g;
};

TEST_F(path_edges, copies_take_the_ends_flags_length_and_weight_only)
{
  path_graph_edge* from = g.get_edge(0);
  from->bias = 3.0f;
  from->score = 4.0f;
  path_graph_edge e;
  // A value other than the default, so the zero expected later proves that copy() resets the
  // field.
  e.bias = 9.0f;
  e.copy(*from);
  EXPECT_EQ(e.a, from->a);
  EXPECT_EQ(e.b, from->b);
  EXPECT_EQ(e.flags, 0x0101);
  // Nodes 0 and 1 differ by (3, 0, 4), which gives a length of 5; the spline's two such pieces add
  // up to 10.
  EXPECT_FLOAT_EQ(e.length, 5.0f);
  EXPECT_FLOAT_EQ(e.weight, 2.0f);
  EXPECT_EQ(e.bias, 0.0f) << "cleared, not copied";
  EXPECT_EQ(e.score, 0.0f);

  const auto* curve = static_cast<const path_graph_spline*>(g.get_edge(1));
  path_graph_spline s;
  s.copy(*curve);
  EXPECT_EQ(s.curve.control_pts.size(), 3u);
  EXPECT_EQ(s.curve.samples.size(), curve->curve.samples.size());
  EXPECT_EQ(s.sections.size(), 2u);
  EXPECT_FLOAT_EQ(s.total_length, 10.0f);
  EXPECT_EQ(s.b, g.get_node(2));
  s.clear();
  EXPECT_TRUE(s.curve.control_pts.empty());
  EXPECT_TRUE(s.curve.dirty);
  EXPECT_EQ(s.a, nullptr);
  EXPECT_FLOAT_EQ(s.weight, 1.0f);
}

TEST_F(path_edges, edges_draw_as_beams_and_splines_as_tubes_with_capsules)
{
  g.get_edge(0)->render(color32(10, 20, 30, 255), 0.5f, 7.0f);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].shape, 'b');
  EXPECT_EQ(shapes[0].b.x, 3.0f);
  EXPECT_EQ(shapes[0].size, 0.5f) << "the first float is the width";

  shapes.clear();
  g.get_edge(1)->render(color32(10, 20, 30, 255), 9.0f, 0.0f);
  ASSERT_EQ(shapes.size(), 1u) << "no capsules without a radius";
  EXPECT_EQ(shapes[0].shape, 't');
  EXPECT_FLOAT_EQ(shapes[0].size, 0.1f);
  EXPECT_EQ(shapes[0].sides, 3);
  EXPECT_EQ(shapes[0].points, 20u) << "the cached samples";

  shapes.clear();
  g.get_edge(1)->render(color32(10, 20, 30, 255), 9.0f, 0.75f);
  ASSERT_EQ(shapes.size(), 3u);
  for (size_t k = 1; k < 3; ++k)
  {
    EXPECT_EQ(shapes[k].shape, 'c');
    EXPECT_FLOAT_EQ(shapes[k].size, 0.75f);
    // The capsules keep the caller's red but not its alpha of 255.
    EXPECT_EQ(shapes[k].c.a, 0x20);
    EXPECT_EQ(shapes[k].c.r, 10);
  }
  EXPECT_EQ(shapes[2].a.x, 3.0f) << "one capsule per straight piece";
}
} // namespace
