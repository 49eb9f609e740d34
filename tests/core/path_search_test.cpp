/*
 * Tests route finding over small graphs built in code, the removal of bias along a path, and the
 * walk from way point to way point. The fixture installs a region hook and starts the graph system
 * before a test builds its graph, and undoes both afterwards. Routes come back as node pointers,
 * which the tests turn into indices, and their costs are held against a separate Dijkstra search.
 * Searches given a result path are expected to return the cheapest route and leave the work path
 * empty, while those given null leave their first route in the work path.
 */
#include "core/path.h"
#include "core/path_graph.h"
#include "tools/path_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <vector>

namespace
{
region_node somewhere{nullptr};

std::string reports_while(const std::function<void()>& f)
{
  // The capture has to start before f runs and is ended by the read, so just the output of f is
  // returned.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Graphs built in code, every point in one stand-in region with nothing in the way.
class path_search : public testing::Test
{
protected:
  path_search()
  {
    g_path_graph_hooks = path_graph_hooks();
    g_path_graph_hooks.find_region = [](const vector3d&) { return &somewhere; };
    path_graph_system_construct();
  }
  ~path_search() override
  {
    path_graph_system_destruct();
    g_path_graph_hooks = path_graph_hooks();
  }

  void build(const path_graph_source& source) { build_path_graph(source, g); }

  path_graph_node* node(int i) { return g.get_node(i); }

  std::vector<int> indices(const path& p)
  {
    std::vector<int> out;
    // Matches by pointer against the nodes of g; a null way point, or one from another graph, adds
    // no index, so the result can be shorter than the path.
    for (const path_graph_node* n : p.way_points)
      for (int i = 0; i < g.get_num_nodes(); ++i)
        if (g.get_node(i) == n)
          out.push_back(i);
    return out;
  }

  // The cheapest cost from a to b by Dijkstra, to compare the search against.
  float cheapest(int from, int to)
  {
    // Infinity marks nodes not reached yet, and is also what comes back when no route exists.
    std::vector<float> best(static_cast<size_t>(g.get_num_nodes()), std::numeric_limits<float>::infinity());
    using entry = std::pair<float, int>;
    std::priority_queue<entry, std::vector<entry>, std::greater<>> open;
    best[static_cast<size_t>(from)] = 0.0f;
    open.push({0.0f, from});
    while (!open.empty())
    {
      auto [d, i] = open.top();
      open.pop();
      // The queue cannot lower an entry in place, so a cheaper way to a node is pushed as a second
      // entry. The older, dearer one surfaces later and is dropped here.
      if (d > best[static_cast<size_t>(i)])
        continue;
      for (const path_graph_edge* e : node(i)->edges)
      {
        const path_graph_node* other = e->other_end(node(i));
        // Edges hold node pointers while the costs are kept by index, hence the scan. The strict
        // comparison queues a node again only when its cost really drops, which keeps cycles of
        // zero cost from looping forever.
        for (int j = 0; j < g.get_num_nodes(); ++j)
          if (node(j) == other && d + e->cost() < best[static_cast<size_t>(j)])
          {
            best[static_cast<size_t>(j)] = d + e->cost();
            open.push({best[static_cast<size_t>(j)], j});
          }
      }
    }
    return best[static_cast<size_t>(to)];
  }

  path_graph g;
};

// Start 0 at the origin, goal 3 at (10, 0, 0). The upper way (1) heads straight for the
// goal but is dear; the lower way (2) bends away and is cheap.
path_graph_source two_ways()
{
  path_graph_source s{"TWO_WAYS", {}, {}, {}, {}};
  s.nodes = {{{0, 0, 0}}, {{5, 0, 1}}, {{5, 0, -4}}, {{10, 0, 0}}};
  // The upper way is shorter, 2 * sqrt(26) or about 10.2 against 2 * sqrt(41) or about 12.8, but
  // its weight of 5 raises the cost to about 51. A search that compared lengths would therefore
  // pick the wrong way.
  s.edges = {{0, 1, 5.0f}, {1, 3, 5.0f}, {0, 2}, {2, 3}};
  return s;
}

TEST_F(path_search, with_a_result_path_the_cheapest_route_wins)
{
  build(two_ways());
  path result;
  ASSERT_TRUE(g.find_path(node(0), node(3), &result, 0));
  EXPECT_EQ(indices(result), (std::vector<int>{0, 2, 3}));
  EXPECT_FLOAT_EQ(result.cost, cheapest(0, 3));
  EXPECT_FLOAT_EQ(result.length, 2.0f * std::sqrt(41.0f));
  EXPECT_EQ(result.current, 0);
  EXPECT_TRUE(g.get_work_path().way_points.empty()) << "the work path unwinds";
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(node(i)->flags & path_graph_node::VISITED);
}

TEST_F(path_search, without_one_the_first_route_in_edge_order_stays_in_the_work_path)
{
  build(two_ways());
  ASSERT_TRUE(g.find_path(node(0), node(3), nullptr, 0));
  const path& work = g.get_work_path();
  EXPECT_EQ(indices(work), (std::vector<int>{0, 1, 3})) << "the edge pointing at the goal is tried first";
  // Two edges of length sqrt(26) at weight 5, about 51. This dearer route is accepted because a
  // search without a result path stops at the first one it finds.
  EXPECT_FLOAT_EQ(work.cost, 2.0f * 5.0f * std::sqrt(26.0f));
  EXPECT_TRUE(node(1)->flags & path_graph_node::VISITED) << "the route's marks stay";
}

TEST_F(path_search, a_direct_edge_to_the_goal_is_tried_first)
{
  // Both edges from 0 point straight at the goal; the one ending there goes first although
  // it was added last.
  path_graph_source s = chain_graph("DIRECT", 3, {0, 0, 0}, {1, 0, 0});
  // Spans two chain steps, so it is as long as the route 0, 1, 2 and has no advantage in length;
  // what is tested is the order in which edges are tried.
  s.edges.push_back({0, 2});
  build(s);
  ASSERT_TRUE(g.find_path(node(0), node(2), nullptr, 0));
  EXPECT_EQ(indices(g.get_work_path()), (std::vector<int>{0, 2}));
}

TEST_F(path_search, equal_costs_keep_the_first_route_found)
{
  // Two mirror-image ways of equal cost; the first-listed edge leads the first one found.
  path_graph_source s{"MIRROR", {}, {}, {}, {}};
  s.nodes = {{{0, 0, 0}}, {{2, 0, 2}}, {{2, 0, -2}}, {{4, 0, 0}}};
  // All four edges have length sqrt(8), so the two ways tie. Replacing the best route on an equal
  // cost, instead of only on a lower one, would give 0, 1, 3.
  s.edges = {{0, 2}, {0, 1}, {2, 3}, {1, 3}};
  build(s);
  path result;
  ASSERT_TRUE(g.find_path(node(0), node(3), &result, 0));
  EXPECT_EQ(indices(result), (std::vector<int>{0, 2, 3}));
}

TEST_F(path_search, mask_searches_find_the_cheapest_marked_node)
{
  path_graph_source s = chain_graph("MASKED", 6, {0, 0, 0}, {1, 0, 0});
  // Nodes 2 and 4 carry the wanted bit. From node 5 the nearer is 4, one step against three; from
  // node 0 it is 2, two steps against four.
  s.nodes[4].flags = 0x0100;
  s.nodes[1].flags = 0x0200;
  s.nodes[2].flags = 0x0100;
  build(s);
  path result;
  ASSERT_TRUE(g.find_path(node(5), nullptr, &result, 0x0100));
  EXPECT_EQ(indices(result), (std::vector<int>{5, 4}));
  ASSERT_TRUE(g.find_path(node(0), nullptr, &result, 0x0100));
  EXPECT_EQ(indices(result), (std::vector<int>{0, 1, 2})) << "the 0x0200 node is not a goal";
  ASSERT_TRUE(g.find_path(node(2), nullptr, &result, 0x0100));
  EXPECT_EQ(indices(result), (std::vector<int>{2})) << "a start that is a goal is the whole route";
  // The result still holds the route of the search before, so the empty list checked next shows
  // that a failed search clears it.
  EXPECT_FALSE(g.find_path(node(0), nullptr, &result, 0x0800));
  EXPECT_TRUE(result.way_points.empty());
  EXPECT_FALSE(g.find_path(node(0), nullptr, &result, 0)) << "no destination and no mask";
}

TEST_F(path_search, unreachable_goals_and_trivial_routes)
{
  path_graph_source s = chain_graph("ISLAND", 3, {0, 0, 0}, {1, 0, 0});
  // Node 3 is given no edge, so no route can reach it.
  s.nodes.push_back({{9, 0, 9}});
  build(s);
  path result;
  EXPECT_FALSE(g.find_path(node(0), node(3), &result, 0));
  EXPECT_TRUE(result.way_points.empty());
  EXPECT_FALSE(g.find_path(node(0), node(3), nullptr, 0));
  EXPECT_TRUE(g.get_work_path().way_points.empty());
  EXPECT_FALSE(g.find_path(nullptr, node(1), &result, 0));

  ASSERT_TRUE(g.find_path(node(1), node(1), &result, 0));
  EXPECT_EQ(indices(result), (std::vector<int>{1}));
  EXPECT_EQ(result.length, 0.0f);
  EXPECT_EQ(result.cost, 0.0f);
  ASSERT_TRUE(g.find_path(node(1), node(1), nullptr, 0));
  EXPECT_EQ(indices(g.get_work_path()), (std::vector<int>{1}));
}

TEST_F(path_search, points_start_and_end_at_their_nearest_nodes)
{
  build(two_ways());
  path result;
  // The first point lies about 0.2 from node 0 and the second about 0.6 from node 3, far closer
  // than to any other node, so the route matches the one between those nodes.
  ASSERT_TRUE(g.find_path({0.2f, 0, 0.1f}, {9.5f, 0, 0.3f}, &result, 0));
  EXPECT_EQ(indices(result), (std::vector<int>{0, 2, 3}));
}

TEST_F(path_search, below_the_budget_grid_routes_are_the_cheapest)
{
  path_graph_source s = grid_graph("GRID", 4, 4, {0, 0, 0}, 2.0f);
  // The weights cycle through 1, 3, 5, 2, 4, so routes with equally many steps usually differ in
  // cost and the cheapest is not simply the straightest.
  for (size_t i = 0; i < s.edges.size(); ++i)
    s.edges[i].weight = 1.0f + static_cast<float>((i * 7) % 5);
  build(s);
  path result;
  for (int goal : {5, 12, 15})
  {
    ASSERT_TRUE(g.find_path(node(0), node(goal), &result, 0));
    EXPECT_FLOAT_EQ(result.cost, cheapest(0, goal)) << "goal " << goal;
    // Staying under the budget means the search was not cut short, which is what allows the exact
    // match with Dijkstra above.
    EXPECT_LT(g.get_search_edges_tried(), path_graph::search_edge_budget);
  }
}

TEST_F(path_search, a_search_stops_at_its_budget_with_the_best_route_so_far)
{
  path_graph_source s = grid_graph("BIG_GRID", 12, 12, {0, 0, 0}, 1.0f);
  for (size_t i = 0; i < s.edges.size(); ++i)
    s.edges[i].weight = 1.0f + static_cast<float>((i * 7) % 5);
  build(s);
  path result;
  bool found = false;
  const std::string out = reports_while([&] { found = g.find_path(node(0), node(143), &result, 0); });
  EXPECT_EQ(g.get_search_edges_tried(), path_graph::search_edge_budget);
  EXPECT_NE(out.find("path search stopped after trying"), std::string::npos) << out;
  // Must stop the test on failure, because front() and back() below are undefined on an empty
  // list.
  ASSERT_TRUE(found);
  EXPECT_EQ(indices(result).front(), 0);
  EXPECT_EQ(indices(result).back(), 143);
  // Only a lower bound holds here: a search that was cut short may not have reached the cheapest
  // route.
  EXPECT_GE(result.cost, cheapest(0, 143));
  EXPECT_TRUE(g.get_work_path().way_points.empty());
  for (int i = 0; i < g.get_num_nodes(); ++i)
    ASSERT_FALSE(node(i)->flags & path_graph_node::VISITED);
}

TEST_F(path_search, restore_path_takes_the_bias_back)
{
  build(two_ways());
  for (int i = 0; i < g.get_num_edges(); ++i)
    g.get_edge(i)->bias = 1.0f;
  path p;
  // The neighbouring pairs are 0-2, 2-3, 3-0, 0-null and null-1. Nodes 0 and 1 do share an edge,
  // so joining them across the null would wrongly lower its bias from 1 to 0.75.
  p.way_points = {node(0), node(2), node(3), node(0), nullptr, node(1)};
  p.bias_amount = 0.25f;
  g.restore_path(&p);
  EXPECT_FLOAT_EQ(g.get_edge(node(0), node(2))->bias, 0.75f);
  EXPECT_FLOAT_EQ(g.get_edge(node(2), node(3))->bias, 0.75f);
  EXPECT_FLOAT_EQ(g.get_edge(node(0), node(1))->bias, 1.0f) << "3 to 0 has no edge; null breaks the pair";
  EXPECT_FLOAT_EQ(g.get_edge(node(1), node(3))->bias, 1.0f);
}

TEST(crossed_point, flat_rule_radius_and_overshoot)
{
  // In the first case the point is 0.3 away horizontally but about 0.58 in full, so it counts as
  // crossed only while height is ignored. One unit below, the full distance of about 1.04 is used
  // and exceeds the radius of 0.5.
  const vector3d w{10, 0, 0};
  const struct
  {
    vector3d position, last;
    float radius;
    bool flat;
    bool want;
    const char* what;
  } cases[] = {
      {{10, -0.5f, 0.3f}, {9.5f, -0.5f, 0}, 0.5f, false, true, "0.5 below: horizontal distance only"},
      {{10, -1.0f, 0.3f}, {9.5f, -1.0f, 0}, 0.5f, false, false, "1.0 below: full distance"},
      {{10, -1.0f, 0.3f}, {9.5f, -1.0f, 0}, 0.5f, true, true, "flat ignores any height"},
      {{9, 0, 0}, {8.8f, 0, 0}, 0.5f, false, false, "short of the radius"},
      {{9, 0, 0}, {10.2f, 0, 0}, 0.5f, false, true, "the last position was within the radius"},
      {{14, 0, 0}, {8, 0, 0}, 0.5f, false, true, "overshot within one frame"},
      {{9.4f, 0, 0}, {8, 0, 0}, 0.5f, false, false, "not yet as far as the radius"},
      {{9.5f, 0, 0}, {8, 0, 0}, 0.5f, false, true, "on the radius"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crossed_point(w, c.position, c.last, c.radius, c.flat), c.want) << c.what;
}

TEST_F(path_search, the_way_point_walk_advances_as_points_are_crossed)
{
  build(chain_graph("WALK", 3, {0, 0, 0}, {4, 0, 0}));
  path p;
  p.way_points = {node(0), node(1), node(2)};
  // Starts at a place no node occupies, so a call that failed to write the position would show.
  vector3d at{-1, -1, -1};
  region_node* region = nullptr;
  // Each call passes the current position, then that of the frame before. Here 0.1 is within 0.5
  // of the start, so the walk moves on at once and returns node 1 at x = 4.
  ASSERT_TRUE(p.get_next_way_point({0.1f, 0, 0}, {-1, 0, 0}, 0.5f, &at, &region, false));
  EXPECT_EQ(p.current, 1) << "the start was reached";
  EXPECT_FLOAT_EQ(at.x, 4.0f);
  EXPECT_EQ(region, &somewhere);
  ASSERT_TRUE(p.get_next_way_point({2, 0, 0}, {1, 0, 0}, 0.5f, &at, &region, false));
  EXPECT_EQ(p.current, 1);
  // Moving from x = 2 to x = 6 ends 2 units past node 1, well outside the radius, so the advance
  // rests on the overshoot rule alone.
  ASSERT_TRUE(p.get_next_way_point({6, 0, 0}, {2, 0, 0}, 0.5f, &at, &region, false));
  EXPECT_EQ(p.current, 2) << "overshooting still advances";
  EXPECT_FLOAT_EQ(at.x, 8.0f);
  EXPECT_FALSE(p.get_next_way_point({8, 0, 0}, {6, 0, 0}, 0.5f, &at, &region, false));
  EXPECT_EQ(region, nullptr) << "a finished path gives no region";
  // Asking again after the end must keep returning false and not step beyond the last way point.
  EXPECT_FALSE(p.get_next_way_point({8, 0, 0}, {8, 0, 0}, 0.5f, &at, &region, false));
  path empty;
  EXPECT_FALSE(empty.get_next_way_point({0, 0, 0}, {0, 0, 0}, 1.0f, &at, &region, true));
}
} // namespace
