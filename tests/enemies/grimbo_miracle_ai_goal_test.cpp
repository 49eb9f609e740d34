/*
 * Checks a rescue in which Grimbo, below a set height and on foot, has his named glider brought
 * under him, mounts it and is sent towards a path node. The fixture reads a vehicle goal for the
 * glider and the rescue goal for Grimbo, and collects the spoken event lines through a global
 * hook. The tests call the goal's vote and its entry into service directly, with queued random
 * draws choosing the node, and cover a missing glider, one without a brain and a missing path
 * graph.
 */
#include "enemies/grimbo/grimbo_miracle_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_locomotion.h"
#include "core/path_graph.h"
#include "entity/entity_placement.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
// Kept at namespace scope because the hook's lambda captures nothing. It outlives each test, so
// SetUp empties it.
std::vector<std::string> miracle_lines;

// Grimbo half a metre up with the rescue below 1 m; his glider stands aside and can be ridden.
class miracle_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.5f, 0.0f});
    glider = fighter("GLIDER", {3.0f, 0.0f, 3.0f});
    read_goals(glider, "vehicle:\nchunkend", "glider.txt");
    reports = read_goals(grimbo, "grimbo_miracle:\nglider_name GLIDER\nmiracle_save_height 1.0\nchunkend");
    // Gives null both when no goal has this name and when it is of another type, hence the null
    // checks that open the tests.
    goal = dynamic_cast<grimbo_miracle_ai_goal*>(grimbo->ai_ifc()->get_goal(pstring("GRIMBO_MIRACLE")));
    miracle_lines.clear();
    g_ai_service_hooks.event_line = [](const char* text) { miracle_lines.push_back(text); };
  }
  void TearDown() override
  {
    g_ai_service_hooks.event_line = nullptr;
    // The brain holds a plain pointer to a graph the fixture owns, so it is taken back while
    // Grimbo still exists.
    grimbo->ai_ifc()->set_current_path_graph(nullptr);
    fight_fixture::TearDown();
  }
  void give_graph(std::initializer_list<vector3d> nodes)
  {
    graph = std::make_unique<path_graph>();
    for (const vector3d& n : nodes)
      graph->add_node(n, 0);
    grimbo->ai_ifc()->set_current_path_graph(graph.get());
  }
  // Riding is a link between the two brains, so the brains are compared, not the entities.
  bool rides() const { return grimbo->ai_ifc()->get_vehicle_slave() == glider->ai_ifc(); }

  entity* grimbo = nullptr;
  entity* glider = nullptr;
  grimbo_miracle_ai_goal* goal = nullptr;
  std::unique_ptr<path_graph> graph;
  std::string reports;
};
} // namespace

TEST_F(miracle_goal, its_keys_and_its_vote)
{
  ASSERT_NE(goal, nullptr) << "made by its keyword under its type name";
  EXPECT_EQ(reports, "");
  EXPECT_EQ(goal->glider_name, stringx("GLIDER"));
  EXPECT_FLOAT_EQ(goal->miracle_save_height, 1.0f);
  EXPECT_NE(read_goals(grimbo, "grimbo_miracle:\nboldness 2\nchunkend").find("Unknown chunk 'boldness' in goal"),
            std::string::npos);
  EXPECT_EQ(read_goals(grimbo, "grimbo_miracle:\npriority_mod 0.5\nchunkend"), "");
  EXPECT_EQ(goal, grimbo->ai_ifc()->get_goal(pstring("GRIMBO_MIRACLE"))) << "a repeated block updates it";
  EXPECT_FLOAT_EQ(goal->priority_mod, 0.5f);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1003.0f) << "below the save height, on foot, alive";
  // At 0.5 m he is not below a save height of 0, so the vote drops to nothing.
  goal->miracle_save_height = 0.0f;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "the default height is the floor";
  // Restored first, so the zero vote that follows can come only from his death.
  goal->miracle_save_height = 1.0f;
  grimbo->damage_ifc()->set_hit_points(0);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "not when dead";
}

TEST_F(miracle_goal, the_glider_comes_under_him_mounts_him_and_flies_to_a_node)
{
  ASSERT_NE(goal, nullptr);
  give_graph({{2.0f, 1.0f, 2.0f}, {-2.0f, 1.0f, 2.0f}, {0.0f, 1.0f, -3.0f}});
  const struct
  {
    int draw;
    float node_x;
  } draws[] = {{2, 2.0f}, {1, -2.0f}, {3, 2.0f}};
  // Draw 1 takes node 1 at x -2. Draw 2 names the last node, which is replaced by node 0 at x 2,
  // and draw 3, past the end, comes to node 0 as well.
  for (const auto& d : draws)
  {
    grimbo->ai_ifc()->dismount_vehicle();
    entity_set_abs_position(grimbo, {0.0f, 0.5f, 0.0f});
    enemy_random::queue({d.draw});
    // Taken before the rescue, since being mounted may move him.
    const vector3d below = grimbo->get_abs_position() - vector3d{0.0f, 1.0f, 0.0f};
    goal->going_into_service();
    EXPECT_TRUE(rides());
    EXPECT_EQ(miracle_lines.back(), "It's a MIRACLE!");
    const ai_locomotion* flight = glider->ai_ifc()->get_locomotion();
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(flight->get_destination().x, d.node_x) << "draw " << d.draw << ": the last node becomes node 0";
    EXPECT_FLOAT_EQ(flight->get_dest_radius(), 4.0f);
    // An empty queue shows that the rescue used up the one draw.
    EXPECT_EQ(enemy_random::queued(), 0);
    EXPECT_NEAR(glider->get_abs_position().y, below.y, 0.6f) << "brought under him";
  }
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "riding, he is no longer rescued";
}

TEST_F(miracle_goal, without_a_glider_brain_the_rescue_is_skipped)
{
  ASSERT_NE(goal, nullptr);
  goal->glider_name = stringx("NOBODY");
  goal->going_into_service();
  EXPECT_FALSE(rides());
  EXPECT_TRUE(miracle_lines.empty());
  entity* crate = add_prop("CRATE", {-3.0f, 0.5f, -3.0f}, {0.5f, 0.5f, 0.5f});
  ASSERT_NE(crate, nullptr);
  goal->glider_name = stringx("CRATE");
  goal->going_into_service();
  // A rescue would have brought it about 1 m below Grimbo, near y -0.5, so an unchanged 0.5 proves
  // it was left alone.
  EXPECT_FLOAT_EQ(crate->get_abs_position().y, 0.5f) << "a glider without a brain is not moved";
  EXPECT_TRUE(miracle_lines.empty());
}

TEST_F(miracle_goal, without_a_path_graph_the_glider_is_placed_and_mounted_only)
{
  ASSERT_NE(goal, nullptr);
  // No graph was handed over, so there is no node to fly to, yet the mounting and the spoken line
  // must still happen.
  goal->going_into_service();
  EXPECT_TRUE(rides());
  EXPECT_EQ(enemy_random::queued(), 0);
  EXPECT_EQ(miracle_lines.back(), "It's a MIRACLE!");
}
