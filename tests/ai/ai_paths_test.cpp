#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A 4 x 4 mesh of 2-unit squares over [-4, 4] in x and z, with the middle column of squares
// (x in [0, 2]) missing but for its northmost square, plus one cell far off on its own.
std::unique_ptr<ai_polypath> mesh_with_a_wall()
{
  auto mesh = grid_mesh(4, 2.0f, {-4.0f, 0.0f, -4.0f}, [](int i, int j) { return i != 2 || j == 3; });
  mesh->add_triangle({20.0f, 0.0f, 20.0f}, {22.0f, 0.0f, 20.0f}, {22.0f, 0.0f, 22.0f});
  return mesh;
}

class ai_paths : public ai_mesh_floor
{
};
} // namespace

TEST_F(ai_paths, every_edge_normal_points_out_of_its_cell_whichever_way_the_corners_were_given)
{
  ai_polypath mesh;
  mesh.add_triangle({0, 0, 0}, {2, 0, 0}, {0, 0, 2});
  mesh.add_triangle({2, 0, 0}, {0, 0, 2}, {2, 0, 2});
  for (const ai_polypath_cell& c : mesh.get_cells())
    for (int i = 0; i < 3; ++i)
    {
      const vector3d mid = (c.corner(i) + c.corner((i + 1) % 3)) * 0.5f;
      EXPECT_GT(dot(c.edge_normal(i), mid - c.centre), 0.0f) << "edge " << i;
      EXPECT_NEAR(c.edge_normal(i).length(), 1.0f, 1e-5f);
    }
  const ai_polypath_cell& first = mesh.get_cells()[0];
  int joined = 0;
  for (const ai_polypath_cell* n : first.next)
    joined += n == &mesh.get_cells()[1];
  EXPECT_EQ(joined, 1) << "the shared diagonal joins the two cells";
}

TEST_F(ai_paths, a_path_request_finds_a_way_round_the_mesh_or_says_a_straight_line_or_none_serves)
{
  use_mesh(mesh_with_a_wall());
  auto* l = mover<ai_locomotion_walk>("W", {-3.0f, 0.0f, -3.0f});
  struct path_case
  {
    vector3d target;
    bool use_poly_paths;
    bool found;
    bool reachable;
    const char* what;
  };
  const path_case cases[] = {
      {{-3.0f, 0.0f, 3.0f}, true, false, true, "in plain sight: no path is needed"},
      {{3.0f, 0.0f, -3.0f}, true, true, true, "behind the missing squares: a path round them"},
      {{21.5f, 0.0f, 20.5f}, true, false, false, "on a cell of its own: none"},
      {{3.0f, 0.0f, -3.0f}, false, false, false, "the mesh switched off"},
  };
  for (const path_case& c : cases)
  {
    l->use_poly_paths = c.use_poly_paths;
    EXPECT_EQ(l->set_path(c.target, 0.5f, false), c.found) << c.what;
    EXPECT_EQ(l->is_dest_reachable(), c.reachable) << c.what;
  }
  l->use_poly_paths = true;
  ASSERT_TRUE(l->set_path({3.0f, 0.0f, -3.0f}, 0.5f, false));
  const ai_path& route = l->get_nav_path();
  ASSERT_GE(route.waypoints.size(), 2u);
  EXPECT_TRUE(std::any_of(route.waypoints.begin(), route.waypoints.end(),
                          [](const vector3d& w) { return w.x >= 0.0f && w.x <= 2.0f && w.z >= 2.0f - 1e-4f; }))
      << "through the gap at the north end";
  EXPECT_NEAR((route.waypoints.back() - vector3d{3.0f, 0.0f, -3.0f}).length(), 0.0f, 1e-5f);
  EXPECT_GT(l->path_distance({3.0f, 0.0f, -3.0f}), 6.0f + 1e-3f) << "the way round is longer than the line";
  EXPECT_NEAR(l->path_distance({-3.0f, 0.0f, 3.0f}), 6.0f, 1e-4f) << "in plain sight it is the line";
}

TEST_F(ai_paths, a_level_without_a_mesh_gives_no_path_and_counts_every_request)
{
  auto* l = mover<ai_locomotion_walk>("W", {0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(l->set_path({5.0f, 0.0f, 5.0f}, 0.5f, false));
  EXPECT_FALSE(l->is_dest_reachable());
  l->get_my_entity()->ai_ifc()->goto_position({5.0f, 0.0f, 5.0f}, 0.5f, false, false, false);
  const int before = l->get_path_requests();
  for (int i = 0; i < 3; ++i)
    l->set_goto_path(0.5f, false);
  EXPECT_EQ(l->get_path_requests(), before + 3);
  EXPECT_FALSE(l->is_on_goto_path());
}

TEST_F(ai_paths, crossed_point_counts_heights_only_beyond_one_unit_and_passing_the_point)
{
  auto* l = mover<ai_locomotion_walk>("W", {0.0f, 0.0f, 0.0f});
  struct crossed_case
  {
    vector3d point, pos, prev;
    float radius;
    bool xz_only;
    bool crossed;
    const char* what;
  };
  const crossed_case cases[] = {
      {{0.3f, 0.5f, 0.0f}, {0, 0, 0}, {-1, 0, 0}, 0.4f, false, true, "0.5 above counts as level"},
      {{0.3f, 1.5f, 0.0f}, {0, 0, 0}, {-1, 0, 0}, 0.4f, false, false, "1.5 above: the height counts"},
      {{0.3f, 1.5f, 0.0f}, {0, 0, 0}, {-1, 0, 0}, 0.4f, true, true, "unless only x and z are asked for"},
      {{0.0f, 0.0f, 0.0f}, {3, 0, 0}, {-1, 0, 0}, 0.5f, false, true, "passed, though outside the radius"},
      {{5.0f, 0.0f, 0.0f}, {3, 0, 0}, {-1, 0, 0}, 0.5f, false, false, "still ahead"},
      {{0.0f, 0.0f, 0.0f}, {0, 0, 0}, {-1, 0, 0}, -1.0f, false, false, "a negative radius never arrives"},
  };
  for (const crossed_case& c : cases)
    EXPECT_EQ(l->crossed_point(c.point, c.pos, c.prev, c.radius, c.xz_only), c.crossed) << c.what;
}

TEST_F(ai_paths, a_standing_walker_keeps_its_cell_step_by_step_and_finds_it_again_after_a_push)
{
  ai_polypath* mesh = use_mesh(grid_mesh(4, 2.0f, {-4.0f, 0.0f, -4.0f}));
  auto* l = mover<ai_locomotion_walk>("W", {-3.5f, 0.0f, -3.5f});
  entity* e = l->get_my_entity();
  give_physics(e, true, true);
  run(2, 0.05f);
  ASSERT_TRUE(e->physical_ifc()->is_effectively_standing());
  l->update_path_cell(0.05f);
  ASSERT_NE(l->get_cur_cell(), nullptr);
  for (float x = -3.5f; x < 3.5f; x += 0.5f)
  {
    place(e, {x, 0.0f, -3.0f});
    l->update_path_cell(0.05f);
    ASSERT_NE(l->get_cur_cell(), nullptr);
    EXPECT_TRUE(l->get_cur_cell()->is_point_in_cell_collumn(e->get_abs_position())) << x;
  }
  place(e, {-3.0f, 0.0f, 3.5f});
  l->update_path_cell(0.05f);
  EXPECT_TRUE(l->get_cur_cell()->is_point_in_cell_collumn(e->get_abs_position())) << "found again after the push";
  EXPECT_EQ(l->get_cur_cell(), mesh->closest_cell(e->get_abs_position(), nullptr, nullptr));
  e->physical_ifc()->set_flag(physical_interface::ENABLED, false);
  l->invalidate_path_cell();
  EXPECT_EQ(l->get_cur_cell(), nullptr);
}

TEST_F(ai_paths, the_mesh_limit_takes_back_a_step_over_the_border_and_undoes_a_move_it_cannot_correct)
{
  use_mesh(grid_mesh(4, 2.0f, {-4.0f, 0.0f, -4.0f}));
  auto* l = mover<ai_locomotion>("LIMITED", {3.8f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->limit_to_path = true;
  e->set_frame_delta_trans({0.0f, 0.0f, 0.0f}, 1.0f);
  const auto step_out = [&](const vector3d& to, const vector3d& recorded) {
    e->invalidate_frame_delta();
    l->adjust_cur_cell();
    ASSERT_NE(l->get_cur_cell(), nullptr);
    e->ai_ifc()->goto_position({10.0f, 0.0f, 0.0f}, 0.5f, false, false, false);
    entity_set_abs_position(e, to);
    e->set_frame_delta_trans(recorded, 0.05f);
    l->frame_advance(0.05f);
  };
  step_out({4.1f, 0.0f, 0.3f}, {0.3f, 0.0f, 0.3f});
  EXPECT_LE(e->get_abs_position().x, 4.0f + 1e-4f) << "back inside the border";

  place(e, {3.8f, 0.0f, 0.0f});
  step_out({6.0f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.0f});
  EXPECT_NEAR((e->get_abs_position() - vector3d{3.8f, 0.0f, 0.0f}).length(), 0.0f, 1e-5f)
      << "five corrections could not bring it back: the whole move is undone";
  EXPECT_FALSE(e->is_frame_delta_valid());
}
