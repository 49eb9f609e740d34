/*
 * Places damageable entities in a two-room level and checks which of them a sphere reaches: by
 * region walk, by damage_interface::find_damageable and by apply_radius_damage. The fixture loads
 * the terrain from a test disc and publishes its world through g_world_ptr, and place() then puts
 * entities into the rooms. Closing the door between the rooms separates the region-aware queries
 * from the purely geometric one. The found list is shared state of damage_interface, so it is read
 * right after the query that filled it.
 */
#include "entity/damage_interface.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "level/level_services.h"
#include "geometry/portal.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The two rooms west and east of x = 0, joined by a door filling the wall, with
// damageable entities placed in them.
class find_damageable_test : public testing::Test
{
protected:
  find_damageable_test() : disc(false, "[.TERX]\n\\\n[.TXTMESH]\n\\\n")
  {
    // Both files must be on the disc before the terrain is constructed below. It is asked for as
    // rooms.scn, though what lies on the disc is rooms.terx.
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world.set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    g_world_ptr = &world;
  }
  ~find_damageable_test() override
  {
    // Entities leave the region lists while the terrain still exists, and are destroyed before the
    // global pointer is cleared.
    for (auto& e : placed)
      e->remove_from_terrain();
    placed.clear();
    g_world_ptr = nullptr;
  }

  // The returned pointer is borrowed: placed owns the entity, which lives until it is erased there
  // or the fixture ends. Zero hit points make an entity that ALIVE_ONLY rejects.
  entity* place(const char* name, const vector3d& at, int hit_points = 10)
  {
    auto e = std::make_unique<entity>(entity_id(name), 0);
    e->create_damage_ifc()->set_hit_points(hit_points);
    e->set_visible(true);
    entity_set_abs_position(e.get(), at);
    e->compute_sector(*world.get_the_terrain(), true);
    placed.push_back(std::move(e));
    return placed.back().get();
  }
  static std::vector<std::string> found(const vector3d& c, float r, unsigned int filter, bool regions)
  {
    const int n = damage_interface::find_damageable(c, r, filter, regions);
    std::vector<std::string> names;
    for (const damage_interface* d : damage_interface::get_found_damageable())
      names.push_back(d->get_my_entity()->get_name().c_str());
    EXPECT_EQ(static_cast<std::size_t>(n), names.size());
    std::sort(names.begin(), names.end());
    return names;
  }
  region_node* node(const char* name) { return world.get_the_terrain()->find_region(stringx(name)); }
  portal* door() { return *node("west")->get_edges()[0].get_data(); }
  static std::vector<std::string> names_of(const std::vector<region_node*>& list)
  {
    std::vector<std::string> out;
    for (region_node* n : list)
      out.push_back((*n->get_data())->get_name().c_str());
    return out;
  }

  level_services services;
  disc_fixture disc;
  world_dynamics_system world;
  std::vector<std::unique_ptr<entity>> placed;
};
} // namespace

TEST_F(find_damageable_test, the_sphere_walk_passes_open_portals_and_closed_ones_only_when_asked)
{
  std::vector<region_node*> out;
  build_region_list_radius(&out, node("west"), {-3, 1, 0}, 1.0f, true, nullptr);
  EXPECT_EQ(names_of(out), std::vector<std::string>{"west"}) << "short of the door";
  out.clear();
  std::vector<region_node*> extra{node("east")};
  // Radius 2 about x = -1 reaches x = 1, past the door. The extra list already holds east, so the
  // walk adds just west, behind it.
  build_region_list_radius(&out, node("west"), {-1, 1, 0}, 2.0f, true, &extra);
  EXPECT_EQ(names_of(out), (std::vector<std::string>{"west", "east"}));
  EXPECT_EQ(names_of(extra), (std::vector<std::string>{"east", "west"})) << "each once";
  door()->set_closed(1);
  out.clear();
  build_region_list_radius(&out, node("west"), {-1, 1, 0}, 2.0f, true, nullptr);
  EXPECT_EQ(names_of(out), std::vector<std::string>{"west"});
  out.clear();
  // The fifth argument decides: true stops at a closed portal, false goes through it.
  build_region_list_radius(&out, node("west"), {-1, 1, 0}, 2.0f, false, nullptr);
  EXPECT_EQ(names_of(out), (std::vector<std::string>{"west", "east"}));
  build_region_list_radius(nullptr, node("west"), {0, 0, 0}, 1.0f, false, nullptr);
  build_region_list_radius(&out, nullptr, {0, 0, 0}, 1.0f, false, nullptr);
  EXPECT_EQ(out.size(), 2u) << "null start or list: nothing";
}

TEST_F(find_damageable_test, filters_and_the_region_flag_pick_what_the_sphere_reaches)
{
  EXPECT_EQ(damage_interface::find_damageable({0, 0, 0}, 100.0f, 0, false), 0) << "no components yet";
  place("NEAR", {-2, 1, 0});
  place("EDGE", {-1, 1, 2});  // exactly 2 from the centre
  place("DEAD", {-1, 1, 1}, 0);
  entity* hidden = place("HIDDEN", {-1.5f, 1, 0});
  hidden->set_visible(false);
  place("EAST", {0.5f, 1, 0});
  place("FAR", {-4.5f, 1, -4.5f});
  const vector3d c{-1, 1, 0};
  // Filter 0 rejects nobody inside the sphere, and EDGE shows that a distance equal to the radius
  // counts.
  EXPECT_EQ(found(c, 2.0f, 0, false), (std::vector<std::string>{"DEAD", "EAST", "EDGE", "HIDDEN", "NEAR"}));
  EXPECT_EQ(found(c, 2.0f, damage_interface::ALIVE_ONLY, false),
            (std::vector<std::string>{"EAST", "EDGE", "HIDDEN", "NEAR"}));
  EXPECT_EQ(found(c, 2.0f, damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY, false),
            (std::vector<std::string>{"EAST", "EDGE", "NEAR"}));
  EXPECT_EQ(found(c, 2.0f, damage_interface::VISIBLE_ONLY, true), (std::vector<std::string>{"DEAD", "EAST", "EDGE", "NEAR"}))
      << "the open door lets the sphere into the east room";
  door()->set_closed(1);
  EXPECT_EQ(found(c, 2.0f, damage_interface::VISIBLE_ONLY, true), (std::vector<std::string>{"DEAD", "EDGE", "NEAR"}));
  EXPECT_EQ(found(c, 2.0f, damage_interface::VISIBLE_ONLY, false),
            (std::vector<std::string>{"DEAD", "EAST", "EDGE", "NEAR"}))
      << "without the flag the rooms do not matter";
  // FAR is about 34.8 away, inside the radius of 40, so all six are found even though the door is
  // still closed.
  EXPECT_EQ(found({30, 1, 0}, 40.0f, 0, true).size(), 6u) << "a centre outside the world: no region filter";

  // A component that goes away leaves the found list.
  const auto near = std::find_if(placed.begin(), placed.end(), [](const auto& e) { return e->get_name() == "NEAR"; });
  (*near)->remove_from_terrain();
  // Erasing destroys the entity and its component. No query runs in between, so the list of six
  // shrinks to five by itself.
  placed.erase(near);
  EXPECT_EQ(damage_interface::get_found_damageable().size(), 5u);
}

TEST_F(find_damageable_test, radius_damage_blasts_what_the_sphere_reaches_through_open_doors)
{
  entity* near = place("NEAR", {-1, 1, 0}, 100);
  entity* east = place("EAST", {0.5f, 1, 0}, 100);
  entity* hidden = place("HIDDEN", {-1, 1, 1}, 100);
  hidden->set_visible(false);
  world.set_hero(0, near);
  // The blast takes whole points: 10.9 costs 10, leaving 90. NEAR at 0.5 and EAST at 1 lose the
  // same, so distance inside the radius does not weaken it here. HIDDEN is about 1.1 away and is
  // spared for being invisible.
  world.apply_radius_damage({-0.5f, 1, 0}, 2.0f, 10.9f, false);
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 90);
  EXPECT_EQ(east->damage_ifc()->get_hit_points().current, 90) << "through the door";
  EXPECT_EQ(hidden->damage_ifc()->get_hit_points().current, 100);
  const damage_info& blast = east->damage_ifc()->get_last_hit();
  EXPECT_EQ(blast.type, DAMAGE_BLAST);
  EXPECT_FLOAT_EQ(blast.direction.x, 1.0f) << "away from the centre, normalised";
  door()->set_closed(1);
  world.apply_radius_damage({-0.5f, 1, 0}, 2.0f, 5.0f, false);
  EXPECT_EQ(east->damage_ifc()->get_hit_points().current, 90) << "a closed door stops it";
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 85);
  // The radius of 100 would cover all three, but a centre in no region harms none of them unless
  // the last argument asks for the heroes.
  world.apply_radius_damage({30, 1, 0}, 100.0f, 5.0f, false);
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 85) << "a centre outside the world";
  world.apply_radius_damage({30, 1, 0}, 100.0f, 5.0f, true);
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 80) << "the heroes wherever the centre is";
  EXPECT_EQ(east->damage_ifc()->get_hit_points().current, 90);
  // The hero slot would otherwise keep pointing at an entity that the fixture destroys before the
  // world.
  world.set_hero(0, nullptr);
}
