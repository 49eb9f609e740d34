/*
 * Checks how walkers use a mesh of triangular cells: asking for a path, keeping track of the cell
 * underfoot, staying inside the border and moving over to a new mesh. Meshes are built from point
 * and triangle lists and handed to the level, after which optimize() enters their cells in the
 * lists that the terrain's regions keep. Those lists and the walkers hold plain pointers to cells,
 * so several tests turn on who still refers to a mesh when it goes. The later tests compare a
 * search through a region with one through the whole mesh.
 */
#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace
{
// A 4 x 4 mesh of 2-unit squares over [-4, 4] in x and z, with the middle column of squares
// (x in [0, 2]) missing but for its northmost square, plus one cell far off on its own.
std::unique_ptr<ai_polypath> mesh_with_a_wall()
{
  // Square i = 2 starts at x = -4 + 2 * 2 = 0, and j = 3 at z = 2, so the only way across is the
  // square from (0, 2) to (2, 4).
  polypath_source source = grid_polypath(4, 4, {-4.0f, 0.0f, -4.0f}, 2.0f, [](int i, int j) { return i != 2 || j == 3; });
  // Taken before the insert, so it is the index of the first corner added and the new triangle can
  // refer to its own three points.
  const int first = static_cast<int>(source.points.size());
  source.points.insert(source.points.end(), {{20.0f, 0.0f, 20.0f}, {22.0f, 0.0f, 22.0f}, {22.0f, 0.0f, 20.0f}});
  source.triangles.push_back({first, first + 1, first + 2});
  auto mesh = std::make_unique<ai_polypath>();
  build_polypath(source, *mesh);
  return mesh;
}

class ai_paths : public ai_mesh_floor
{
};

class ai_paths_rooms : public ai_mesh_floor
{
protected:
  void SetUp() override { load(grid_terrain{two_room_terrain(), {{"door", two_room_portal_mesh()}}}); }

  // Each region's cells as positions in the mesh, in the order the region lists them.
  std::vector<std::vector<std::ptrdiff_t>> listed_cells(const ai_polypath& mesh) const
  {
    std::vector<std::vector<std::ptrdiff_t>> lists;
    for (const region* r : world->get_the_terrain()->get_regions())
    {
      std::vector<std::ptrdiff_t>& list = lists.emplace_back();
      // Positions can be compared between two meshes built from the same source, which the cells'
      // addresses cannot. A cell of some other mesh would come out as the cell count.
      for (const ai_polypath_cell* c : r->get_path_cells())
        list.push_back(std::find(mesh.get_cells().begin(), mesh.get_cells().end(), c) - mesh.get_cells().begin());
    }
    return lists;
  }
};
} // namespace

TEST_F(ai_paths, a_path_request_finds_a_way_round_the_mesh_or_says_a_straight_line_or_none_serves)
{
  use_mesh(mesh_with_a_wall());
  auto* l = mover<ai_locomotion_walk>("W", {-3.0f, 0.0f, -3.0f});
  // found is the result of set_path, reachable what the walker says afterwards. Found false with
  // reachable true means that the straight line serves; both false means that there is no way.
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
  // One walker runs all the rows, so a path found in the second must not make the third look
  // reachable.
  for (const path_case& c : cases)
  {
    l->use_poly_paths = c.use_poly_paths;
    EXPECT_EQ(l->set_path(c.target, 0.5f, false), c.found) << c.what;
    EXPECT_EQ(l->is_dest_reachable(), c.reachable) << c.what;
  }
  l->use_poly_paths = true;
  ASSERT_TRUE(l->set_path({3.0f, 0.0f, -3.0f}, 0.5f, false));
  const ai_path& route = l->get_nav_path();
  ASSERT_GE(route.waypoints.size(), 3u);
  // The small allowance takes in a waypoint lying right on the corner of the gap at z = 2.
  EXPECT_TRUE(std::any_of(route.waypoints.begin(), route.waypoints.end(), [](const ai_path::waypoint& w) {
    return w.position.x >= 0.0f && w.position.x <= 2.0f && w.position.z >= 2.0f - 1e-4f;
  })) << "through the gap at the north end";
  EXPECT_NEAR((route.waypoints.back().position - vector3d{3.0f, 0.0f, -3.0f}).length(), 0.0f, 1e-5f);
  // The straight line is 6 long. Round the corners (0, 2) and (2, 2) of the gap the way is about
  // 5.8 + 2 + 5.1 = 12.9.
  EXPECT_GT(l->path_distance({3.0f, 0.0f, -3.0f}), 6.0f + 1e-3f) << "the way round is longer than the line";
  EXPECT_NEAR(l->path_distance({-3.0f, 0.0f, 3.0f}), 6.0f, 1e-4f) << "in plain sight it is the line";
}

TEST_F(ai_paths, a_level_without_a_mesh_gives_no_path_and_counts_every_request)
{
  auto* l = mover<ai_locomotion_walk>("W", {0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(l->set_path({5.0f, 0.0f, 5.0f}, 0.5f, false));
  EXPECT_FALSE(l->is_dest_reachable());
  // Gives the walker the destination that set_goto_path needs below. The count is read after this,
  // so earlier requests do not enter into it.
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
  // The first three rows stop 0.3 short of the point in x, so the radius decides and not the
  // passing. At 0.5 above, the full distance would be 0.58, over the 0.4 allowed; it still counts,
  // as the height is left out. At 1.5 above, the height counts and puts the point out of reach. In
  // the last row the walker stands on the point itself.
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
  // Lets the physics settle the walker on the floor; the assertion below makes sure that the cell
  // tracking is tested on a standing one.
  run(2, 0.05f);
  ASSERT_TRUE(e->physical_ifc()->is_effectively_standing());
  l->update_path_cell(0.05f);
  ASSERT_NE(l->get_cur_cell(), nullptr);
  // Off the edges: a point on one is in no cell's column.
  for (float x = -3.4f; x < 3.5f; x += 0.5f)
  {
    place(e, {x, 0.0f, -3.2f});
    l->update_path_cell(0.05f);
    ASSERT_NE(l->get_cur_cell(), nullptr);
    EXPECT_TRUE(l->get_cur_cell()->is_point_in_cell_collumn(e->get_abs_position())) << x;
  }
  // This jump goes from one corner of the mesh to the opposite one, far beyond a step, so the cell
  // kept so far is no help. The answer must match a search of the whole mesh.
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
  // The order matters. The cell is taken while the entity still stands inside the mesh, then the
  // entity is moved and the step recorded, and frame_advance applies the limit. The recorded step
  // is a separate argument so that it can differ from the real move.
  const auto step_out = [&](const vector3d& to, const vector3d& recorded) {
    e->invalidate_frame_delta();
    l->adjust_cur_cell();
    // A failed assertion leaves only this lambda, not the test, so the checks after the call still
    // run.
    ASSERT_NE(l->get_cur_cell(), nullptr);
    e->ai_ifc()->goto_position({10.0f, 0.0f, 0.0f}, 0.5f, false, false, false);
    entity_set_abs_position(e, to);
    e->set_frame_delta_trans(recorded, 0.05f);
    l->frame_advance(0.05f);
  };
  step_out({4.1f, 0.0f, 0.3f}, {0.3f, 0.0f, 0.3f});
  EXPECT_LE(e->get_abs_position().x, 4.0f + 1e-4f) << "back inside the border";

  place(e, {3.8f, 0.0f, 0.0f});
  // The entity moves 2.2 but records only 0.01, so corrections of that size cannot bring it back
  // over the 2 units to the border.
  step_out({6.0f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.0f});
  EXPECT_NEAR((e->get_abs_position() - vector3d{3.8f, 0.0f, 0.0f}).length(), 0.0f, 1e-5f)
      << "five corrections could not bring it back: the whole move is undone";
  EXPECT_FALSE(e->is_frame_delta_valid());
}

// A walker on a path over the old mesh: the new one takes its place only once the region
// lists and the walker hold none of the old cells.
TEST_F(ai_paths, a_second_mesh_replaces_the_first_once_no_region_or_walker_holds_an_old_cell)
{
  // This pointer must not be used once the second use_mesh below has replaced the mesh.
  ai_polypath* old_mesh = use_mesh(mesh_with_a_wall());
  old_mesh->optimize();
  const region* floor = region_of(world->get_the_terrain()->find_sector_node({0.0f, 1.0f, 0.0f}));
  ASSERT_NE(floor, nullptr);
  ASSERT_FALSE(floor->get_path_cells().empty());
  auto* l = mover<ai_locomotion_walk>("W", {-3.0f, 0.0f, -3.0f});
  // Leaves the walker with both a path and a current cell of the old mesh, the two things it has
  // to let go of.
  ASSERT_TRUE(l->set_path({3.0f, 0.0f, -3.0f}, 0.5f, false));
  ASSERT_NE(l->get_cur_cell(), nullptr);

  ai_polypath* new_mesh = use_mesh(grid_mesh(2, 1.0f, {-1.0f, 0.1f, -1.0f}));
  new_mesh->optimize();
  EXPECT_EQ(l->get_cur_cell(), nullptr);
  EXPECT_TRUE(l->get_nav_path().waypoints.empty());
  EXPECT_EQ(l->get_nav_path().polypath, nullptr);
  // 2 x 2 squares of two triangles each; an old cell left in the list would raise the count.
  EXPECT_EQ(floor->get_path_cells().size(), 8u) << "the new cells only";
  for (const ai_polypath_cell* c : floor->get_path_cells())
    EXPECT_NE(std::find(new_mesh->get_cells().begin(), new_mesh->get_cells().end(), c), new_mesh->get_cells().end());
  // The walker must also be able to go on with the new mesh after losing its cell and path.
  l->update_path_cell(0.05f);
  run(2, 0.05f);
}

// A floor cell under the point and, first in the file, a cell beside it at the point's height:
// an entity's tolerance takes the floor; a bare point the nearer edge. A point whose region
// holds no cell falls back to the whole mesh, and with no cell at all the error says so.
TEST_F(ai_paths, the_cell_for_a_point_takes_an_entitys_tolerance_then_falls_back_to_the_mesh_then_fails)
{
  polypath_source s;
  // The first cell starts at x = 1.3, which is 0.4 from the point at x = 0.9 and level with it.
  // The second lies under the point, 1.5 - 0.2 = 1.3 below.
  s.points = {{1.3f, 1.5f, -1.0f}, {1.3f, 1.5f, 1.0f}, {3.0f, 1.5f, 0.0f},
              {-1.0f, 0.2f, -1.0f}, {-1.0f, 0.2f, 1.0f}, {1.0f, 0.2f, 0.0f}};
  // The order of the triangles is the order of the mesh's cells, which the expectations on
  // get_cells() rely on.
  s.triangles = {{0, 1, 2}, {3, 4, 5}};
  auto built = std::make_unique<ai_polypath>();
  build_polypath(s, *built);
  ai_polypath* mesh = use_mesh(std::move(built));
  mesh->optimize();
  const vector3d p{0.9f, 1.5f, 0.0f};
  entity* e = character("E", {5.0f, 0.0f, 5.0f});
  EXPECT_EQ(mesh->closest_cell(p, nullptr, nullptr), mesh->get_cells()[0]) << "the edge 0.4 beside";
  EXPECT_EQ(mesh->closest_cell(p, nullptr, e), mesh->get_cells()[1]) << "the floor 1.3 below, within 2";
  region_node* node = world->get_the_terrain()->find_sector_node(p);
  ASSERT_NE(region_of(node), nullptr);
  // Empties only the region's list; the mesh keeps its cells, so the search has something to fall
  // back to.
  region_of(node)->clear_path_cells();
  EXPECT_EQ(reports_of([&] { EXPECT_EQ(mesh->closest_cell(p, node, e), mesh->get_cells()[0]); }), "")
      << "the region holds none: the whole mesh, without the tolerance, so the nearer edge";
  // Inactive cells are passed over, so the mesh now offers nothing although its cells still exist.
  for (ai_polypath_cell* c : mesh->cells)
    c->active = false;
  const std::string reports = reports_of([&] { EXPECT_EQ(mesh->closest_cell(p, nullptr, e), nullptr); });
  EXPECT_NE(reports.find("No polypath cells found in level (second search)!"), std::string::npos) << reports;
  EXPECT_EQ(reports_of([&] { EXPECT_EQ(mesh->closest_cell({0, -5, 0}, nullptr, nullptr), nullptr); }), "")
      << "outside the world: the whole mesh at once, and no message";
}

// Over both rooms and the door between them, with cells below the floor (in solid matter) and a
// count that leaves some over after the fours: the whole mesh at once lists every cell in the
// regions, and in the order, that each cell on its own gives.
TEST_F(ai_paths_rooms, the_mesh_lists_its_cells_in_the_regions_each_cell_finds_alone)
{
  // 5 x 5 squares give 50 cells and the loop adds 3 below the floor: 53 is 13 fours and 1 over.
  polypath_source source = grid_polypath(5, 5, {-5.0f, 0.5f, -5.0f}, 2.0f);
  for (int k = 0; k < 3; ++k)
  {
    const int first = static_cast<int>(source.points.size());
    const float x = -4.0f + 3.0f * static_cast<float>(k);
    source.points.insert(source.points.end(), {{x, -1.0f, 0.0f}, {x, -1.0f, 1.0f}, {x + 1.0f, -1.0f, 0.0f}});
    source.triangles.push_back({first, first + 1, first + 2});
  }
  const auto clear_regions = [&] {
    for (region* r : world->get_the_terrain()->get_regions())
      r->clear_path_cells();
  };
  std::vector<std::vector<std::ptrdiff_t>> lists[2];
  // The first round enters the cells through the whole mesh, the second cell by cell in mesh
  // order, each with a mesh of its own.
  for (int way = 0; way < 2; ++way)
  {
    clear_regions();
    ai_polypath mesh;
    build_polypath(source, mesh);
    ASSERT_EQ(mesh.get_cells().size() % 4, 1u);
    std::vector<region_node*> room;
    if (way == 0)
      mesh.optimize();
    else
      for (ai_polypath_cell* c : mesh.cells)
        c->compute_sector(*world->get_the_terrain(), true, room);
    lists[way] = listed_cells(mesh);
    // The mesh ends with this round while the regions live on, so their lists must be emptied
    // first or they would keep pointers to destroyed cells.
    clear_regions();
  }
  EXPECT_EQ(lists[0], lists[1]);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_GT(lists[0][0].size() + lists[0][1].size(), 50u) << "cells at the door are in both rooms";
}
