// Navigation cells registered with the regions they overlap, across the door between two
// rooms, with the exact test and without, and by their corners when their centre lies outside.
#include "world/ai_polypath.h"

#include "support/disc_fixture.h"
#include "tools/polypath_writer.h"
#include "level/level_services.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace
{
// The rooms west and east of x = 0, joined by a door filling the wall.
class polypath_regions : public testing::Test
{
protected:
  polypath_regions() : disc(false, "[.TERX]\n\\\n[.TXTMESH]\n\\\n")
  {
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world.set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    g_world_ptr = &world;
    // Half a unit above the floor: a cell across the door; one in the west near it, its
    // sphere over the door but no edge through it; one with its centre past the east wall
    // and one corner inside; one wholly outside.
    polypath_source s;
    s.points = {{-0.6f, 0.5f, 0.0f}, {-0.6f, 0.5f, 1.0f}, {0.3f, 0.5f, 0.5f},
                {-0.5f, 0.5f, 2.0f}, {-0.5f, 0.5f, 3.0f}, {-0.1f, 0.5f, 2.5f},
                {4.8f, 0.5f, 4.8f},  {4.8f, 0.5f, 6.0f},  {6.0f, 0.5f, 4.8f},
                {7.0f, 0.5f, 7.0f},  {7.0f, 0.5f, 8.0f},  {8.0f, 0.5f, 7.0f}};
    s.triangles = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}};
    build_polypath(s, mesh);
  }
  ~polypath_regions() override { g_world_ptr = nullptr; }

  // Each cell's regions, by name.
  std::vector<std::set<std::string>> regions_of_cells() const
  {
    std::vector<std::set<std::string>> out(mesh.get_cells().size());
    for (const region* r : world.get_the_terrain()->get_regions())
      for (const ai_polypath_cell* c : r->get_path_cells())
      {
        const auto at = std::find(mesh.get_cells().begin(), mesh.get_cells().end(), c) - mesh.get_cells().begin();
        out[static_cast<std::size_t>(at)].insert(r->get_name().c_str());
      }
    return out;
  }

  level_services services;
  disc_fixture disc;
  world_dynamics_system world;
  ai_polypath mesh;
};
} // namespace

TEST_F(polypath_regions, cells_join_every_region_they_overlap_exactly_or_by_their_sphere)
{
  using names = std::set<std::string>;
  mesh.optimize();
  const auto exact = regions_of_cells();
  EXPECT_EQ(exact[0], (names{"west", "east"})) << "an edge through the door";
  EXPECT_EQ(exact[1], (names{"west"})) << "its sphere reaches the door, no edge does";
  EXPECT_EQ(exact[2], (names{"east"})) << "by its one corner inside";
  EXPECT_EQ(exact[3], names{}) << "nothing of it inside";

  for (region* r : world.get_the_terrain()->get_regions())
    r->clear_path_cells();
  std::vector<region_node*> room;
  for (ai_polypath_cell* c : mesh.cells)
    c->compute_sector(*world.get_the_terrain(), false, room);
  const auto loose = regions_of_cells();
  EXPECT_EQ(loose[0], (names{"west", "east"}));
  EXPECT_EQ(loose[1], (names{"west", "east"})) << "the sphere alone decides";
  EXPECT_EQ(loose[2], (names{"east"}));

  for (ai_polypath_cell* c : mesh.cells)
    c->compute_sector(*world.get_the_terrain(), true, room);
  for (const region* r : world.get_the_terrain()->get_regions())
  {
    std::set<const ai_polypath_cell*> once(r->get_path_cells().begin(), r->get_path_cells().end());
    EXPECT_EQ(once.size(), r->get_path_cells().size()) << "a cell is listed once";
  }
}
