/*
 * Checks the developer drawing of the AI by catching it instead of showing it. The fixture points
 * the render hooks at lambdas that fill three lists, and each test sets up a mover, calls render
 * and compares the returned label and the lists. The lists grow with each render, so a test clears
 * them before a step whose beams it counts afresh. Whether the mover has arrived is set by hand,
 * since no frames run here.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_links.h"
#include "ai/ai_loco_command.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "core/script_handle.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct beam_drawn
{
  vector3d a;
  vector3d b;
};
// The lists live outside the fixture because the hook lambdas capture nothing and can reach only
// globals. The fixture's constructor empties them, so no test sees the drawing of another.
std::vector<beam_drawn> beams;
std::vector<vector3d> spheres;
std::vector<std::string> texts;

float distance(const vector3d& a, const vector3d& b) { return (a - b).length(); }

// The developer drawing caught by the hooks the game would fill.
class ai_debug_view : public ai_mesh_floor
{
protected:
  ai_debug_view()
  {
    beams.clear();
    spheres.clear();
    texts.clear();
    g_ai_service_hooks.render_beam = [](const vector3d& a, const vector3d& b, color32, float) {
      beams.push_back({a, b});
    };
    g_ai_service_hooks.render_sphere = [](const vector3d& c, float, color32) { spheres.push_back(c); };
    g_ai_service_hooks.print_3d_text = [](const vector3d&, color32, const char* t) { texts.emplace_back(t); };
  }
  // The hooks and g_render_paths are globals that outlive the test. Left set, they would keep
  // catching the drawing of later tests or add path beams to it.
  ~ai_debug_view() override
  {
    g_ai_service_hooks.render_beam = nullptr;
    g_ai_service_hooks.render_sphere = nullptr;
    g_ai_service_hooks.print_3d_text = nullptr;
    g_render_paths = false;
  }
};
} // namespace

TEST_F(ai_debug_view, the_locomotion_labels_what_it_does_and_beams_to_its_destination_only_while_going)
{
  auto* l = mover<ai_locomotion_walk>("WALKER", {0.0f, 0.0f, 0.0f});
  ai_interface* ai = l->get_my_entity()->ai_ifc();
  ASSERT_TRUE(ai->goto_position({2.0f, 0.0f, 3.0f}, 0.5f, false, false, false));
  ai->set_reached_dest(false);
  EXPECT_EQ(std::string(l->render(0, true).c_str()), "<2.00, 0.00, 3.00> slow");
  ASSERT_EQ(beams.size(), 1u);
  EXPECT_NEAR(distance(beams[0].b, {2.0f, 0.0f, 3.0f}), 0.0f, 1e-5f) << "from the walker to where it goes";

  ASSERT_TRUE(ai->goto_position({-1.0f, 0.0f, 2.0f}, 0.5f, true, false, false));
  ai->set_reached_dest(false);
  EXPECT_EQ(std::string(l->render(0, false).c_str()), "<-1.00, 0.00, 2.00> fast");

  beams.clear();
  ai->set_reached_dest(true);
  EXPECT_EQ(std::string(l->render(0, true).c_str()), "Reached dest");
  // The destination is open again after this, yet the label names the vehicle: riding, told by a
  // slave handle that resolves, comes before the destination.
  ai->set_reached_dest(false);
  entity* vehicle = character("VEHICLE", {3.0f, 0.0f, 0.0f});
  ai->create_vehicle_ifc()->slave = script_handles::of(vehicle);
  EXPECT_EQ(std::string(l->render(0, true).c_str()), "Driving Vehicle [VEHICLE]");
  EXPECT_TRUE(beams.empty()) << "no destination beam when arrived or riding";

  ai_interface::render_debug();
  EXPECT_EQ(texts, (std::vector<std::string>{"WALKER: Driving Vehicle [VEHICLE]", "VEHICLE: No Locomotion"}))
      << "the developer view labels every character";
}

TEST_F(ai_debug_view, the_path_switch_adds_beams_to_the_current_and_the_nearest_cells)
{
  use_mesh(grid_mesh(4, 2.0f, {-4.0f, 0.0f, -4.0f}));
  auto* l = mover<ai_locomotion_walk>("W", {-3.5f, 0.0f, -3.5f});
  ai_interface* ai = l->get_my_entity()->ai_ifc();
  ASSERT_TRUE(ai->goto_position({3.0f, 0.0f, 3.0f}, 0.5f, false, false, false));
  ai->set_reached_dest(false);
  l->render(0, false);
  EXPECT_EQ(beams.size(), 1u) << "the destination only";
  g_render_paths = true;
  beams.clear();
  l->render(0, false);
  EXPECT_EQ(beams.size(), 2u) << "no current cell yet: the nearest one";
  l->adjust_cur_cell();
  ASSERT_NE(l->get_cur_cell(), nullptr);
  beams.clear();
  // Arrival takes away the destination beam, so the single beam left must be the one to the cell
  // and can be compared with its center.
  ai->set_reached_dest(true);
  l->render(0, false);
  ASSERT_EQ(beams.size(), 1u) << "arrived: the cell only, the nearest being the same";
  EXPECT_NEAR(distance(beams[0].b, l->get_cur_cell()->center), 0.0f, 1e-5f);
}

TEST_F(ai_debug_view, the_crawl_draws_its_route_command_after_command_from_where_each_ends)
{
  auto* l = mover<ai_locomotion_crawl>("CRAWLER", {0.0f, 0.0f, 0.0f});
  goto_ai_loco_command* walk = goto_ai_loco_command::acquire(l);
  walk->setup({0.0f, 0.0f, 3.0f}, false, 0.5f, true, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"),
              stringx("WALK_WALL"));
  l->append(walk);
  facing_ai_loco_command* turn = facing_ai_loco_command::acquire(l);
  turn->setup_pos({4.0f, 0.0f, 3.0f}, 1.0f);
  l->append(turn);
  // Arrival also keeps the destination beam out of the list, so the two beams counted below both
  // come from the commands.
  l->get_my_entity()->ai_ifc()->set_reached_dest(true);
  EXPECT_EQ(std::string(l->render(0, true).c_str()), "Cmd List: 2 :-) Reached dest");
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_NEAR(distance(beams[0].a, {0.0f, 0.0f, 0.0f}), 0.0f, 1e-5f) << "the walk from the crawler";
  EXPECT_NEAR(distance(beams[0].b, {0.0f, 0.0f, 3.0f}), 0.0f, 1e-5f);
  EXPECT_NEAR(distance(beams[1].a, {0.0f, 0.0f, 3.0f}), 0.0f, 1e-5f) << "the turn from where the walk ends";
  // The turn looks from (0, 0, 3) at a point with x = 4. Its beam is cut to length 1 and ends at x
  // = 1, so it shows a heading and not a distance.
  EXPECT_NEAR(distance(beams[1].b, {1.0f, 0.0f, 3.0f}), 0.0f, 1e-5f) << "one unit toward its point";
  ASSERT_EQ(spheres.size(), 1u);
  EXPECT_EQ(texts, (std::vector<std::string>{"goto <0.00, 0.00, 3.00>", "face"}));
}
