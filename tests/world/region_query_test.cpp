/*
 * Checks how region lists, entity searches, radius damage and sight tests spread from a starting
 * region through portals. The fixtures load small room layouts with known coordinates; the tests
 * then place entities, close the door or change a radius, and compare names, counts or hit points.
 * Region walks write into a list the test passes in and clears between calls, while entity
 * searches leave their result in the static entity::found_entities, read through found(). Many
 * expectations compare whole vectors, so they fix the order of the walk as well as its contents.
 */
#include "world/region_queries.h"

#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "support/collision_level.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Keeps the order and any repeats of the list, so comparing the result also catches a region
// listed twice or too early.
std::vector<std::string> names(const std::vector<region_node*>& list)
{
  std::vector<std::string> out;
  for (const region_node* n : list)
    out.emplace_back((*n->get_data())->get_name().c_str());
  return out;
}

class region_queries : public collision_level
{
protected:
  region_node* node(const char* name) { return world->get_the_terrain()->find_region(stringx(name)); }

  // Takes the first portal of the terrain, which is the wanted one only in the two-room layout.
  portal* door() { return world->get_the_terrain()->get_portals().front(); }

  // A plain entity at the point, in the regions its point lies in.
  entity* add_plain(const char* name, const vector3d& at, bool visible = true)
  {
    auto* e = new entity(entity_id(name), ENTITY, visible ? static_cast<unsigned>(EFLAG_VISIBLE) : 0u);
    world->add_to_entities(e);
    place(e, at);
    return e;
  }

  damage_interface* damageable(entity* e, int hit_points)
  {
    damage_interface* d = e->create_damage_ifc();
    d->set_hit_points(hit_points);
    return d;
  }

  // Returns a copy, so it stays unchanged by a later search. It dereferences the static pointer,
  // so a search must have run first, and it must not be called after
  // destroy_static_entity_pointers, which leaves that pointer null.
  std::vector<entity*> found() const { return *entity::found_entities; }
};

// Two rooms, "west" and "east", joined by the portal "door" in the wall x = 0.
class two_rooms : public region_queries
{
protected:
  void SetUp() override { load(two_room_terrain()); }
};

// Three by three rooms of 4 x 4 (x and z from 0 to 12) joined by portals.
class grid_rooms : public region_queries
{
protected:
  void SetUp() override { load(grid_rooms_terrain(3, 4.0f)); }
};
} // namespace

TEST_F(two_rooms, a_segment_lists_the_regions_it_passes_through_each_once)
{
  std::vector<region_node*> out, extra{node("east")};
  // The fourth argument is a displacement, not an end point: from x = -3 the segment stops at x =
  // -2, short of the wall. Read as an end point, {1, 0, 0} would lie in the east room.
  build_region_list(&out, node("west"), {-3, 2, 0}, {1, 0, 0}, &extra);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west"})) << "a segment that meets no portal";
  EXPECT_EQ(names(extra), (std::vector<std::string>{"east", "west"}));

  out.clear();
  // Ends at (3, 2, 1) and crosses x = 0 halfway, at z = 0.5. By now extra holds both regions, so
  // this call must add nothing to it.
  build_region_list(&out, node("west"), {-3, 2, 0}, {6, 0, 1}, &extra);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west", "east"}));
  EXPECT_EQ(names(extra), (std::vector<std::string>{"east", "west"})) << "extra holds each region once";

  door()->set_closed(1);
  out.clear();
  build_region_list(&out, node("west"), {-3, 2, 0}, {6, 0, 1}, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west"})) << "a closed portal stops a segment";

  out.clear();
  // A null start region lists nothing, and a null output list must be tolerated; the second call
  // passes simply by returning.
  build_region_list(&out, nullptr, {-3, 2, 0}, {6, 0, 1}, nullptr);
  build_region_list(nullptr, node("west"), {-3, 2, 0}, {6, 0, 1}, nullptr);
  EXPECT_TRUE(out.empty());
}

TEST_F(two_rooms, a_sphere_passes_closed_portals_only_when_told_to)
{
  door()->set_closed(1);
  std::vector<region_node*> out;
  // The sphere reaches x = 1, one unit past the wall, so only the closed door can keep east out.
  // The flag after the radius makes closed portals block the walk.
  build_region_list_radius(&out, node("west"), {-1, 2, 0}, 2.0f, true, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west"}));
  out.clear();
  build_region_list_radius(&out, node("west"), {-1, 2, 0}, 2.0f, false, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west", "east"}));
  out.clear();
  build_region_list_radius(&out, node("west"), {-3, 2, 0}, 2.0f, false, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"west"})) << "too far from the portal";
}

TEST_F(grid_rooms, a_sphere_lists_every_region_it_reaches_once_in_the_order_reached)
{
  std::vector<region_node*> out;
  build_region_list_radius(&out, node("r1_1"), {6, 2, 6}, 1.9f, true, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"r1_1"})) << "every wall is 2 away";
  out.clear();
  build_region_list_radius(&out, node("r1_1"), {6, 2, 6}, 2.5f, true, nullptr);
  std::vector<std::string> reached = names(out);
  // The start region is checked before sorting, because the sort that std::unique relies on loses
  // the order of the walk.
  EXPECT_EQ(reached.front(), "r1_1");
  std::sort(reached.begin(), reached.end());
  EXPECT_EQ(std::unique(reached.begin(), reached.end()), reached.end()) << "each region once";
  for (const char* n : {"r0_1", "r1_0", "r2_1", "r1_2"})
    EXPECT_NE(std::find(reached.begin(), reached.end(), n), reached.end()) << n;

  // Near a corner the diagonal room is reached twice, through both neighbours; it is
  // listed once, behind the neighbour the walk went through first.
  out.clear();
  // Both inner walls are 0.5 away and the shared corner about 0.71, all within 1.5. The walk goes
  // depth first: r1_1 is entered from r1_0 before the start's other neighbour, r0_1, is tried.
  build_region_list_radius(&out, node("r0_0"), {3.5f, 2, 3.5f}, 1.5f, true, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"r0_0", "r1_0", "r1_1", "r0_1"}));
}

TEST_F(grid_rooms, a_sphere_beside_a_portal_disc_goes_on_from_its_rim)
{
  // The portal between r1_1 and r2_1 fills x = 8 for z in [4, 8] and y in [0, 4]; its
  // disc is the circle about (8, 2, 6) through those corners, radius 2.83. The centre
  // lies 3.5 from its axis beside the disc and 0.5 off its plane: the rim point is
  // 0.92 away, within the radius, and the walk goes on from there with the full radius,
  // through r2_1 into r2_2.
  std::vector<region_node*> out;
  // The centre has z = 9.5, outside r1_1, so the walk starts from the region it is given and does
  // not look one up from the point.
  build_region_list_radius(&out, node("r1_1"), {7.5f, 2, 9.5f}, 1.0f, true, nullptr);
  EXPECT_EQ(names(out), (std::vector<std::string>{"r1_1", "r2_1", "r2_2", "r1_2"}));
}

TEST_F(two_rooms, a_search_finds_each_entity_once_and_honours_closed_portals)
{
  entity* near = add_plain("NEAR", {-1, 1, 0});
  entity* across = add_plain("ACROSS", {1, 1, 0});
  entity* far = add_plain("FAR", {4, 1, 0});
  entity* both = add_plain("BOTH", {-0.5f, 1, 1});
  both->force_region(node("west"));
  // Its point is at x = -0.5, in the west; forcing east as well puts it in two regions' lists, the
  // case where a search could count it twice.
  both->force_region(node("east"));

  entity probe(ANONYMOUS, 0);
  // The distances are 0.5 for NEAR, 1 for BOTH and 1.5 for ACROSS; FAR is 4.5 away. With no region
  // given, the search starts from the one holding the point.
  EXPECT_EQ(probe.find_entities(0x1, {-0.5f, 1, 0}, 2.0f, nullptr, true), 3);
  EXPECT_EQ(found(), (std::vector<entity*>{near, both, across})) << "west's list first, then east's";

  door()->set_closed(1);
  EXPECT_EQ(probe.find_entities(0x1, {-0.5f, 1, 0}, 2.0f, nullptr, true), 2);
  EXPECT_EQ(probe.find_entities(0x1, {-0.5f, 1, 0}, 2.0f, nullptr, false), 3);
  EXPECT_EQ(probe.find_entities(0x1, {-0.5f, 1, 0}, 2.0f, node("east"), true), 2) << "from the given region";
  EXPECT_EQ(found(), (std::vector<entity*>{across, both}));
  (void)far;

  // The radius would cover both rooms, but without a starting region the walk never begins, and
  // the earlier result is emptied.
  EXPECT_EQ(probe.find_entities(0x1, {0, -50, 0}, 100.0f, nullptr, true), 0) << "no region at the point";
  EXPECT_TRUE(found().empty());
  // The hero loading's cameras and microphone are listed too, and are not shown.
  const int cameras_and_mic = 8;
  // Without a centre the search has no distance limit. The extra bit drops the four visible
  // entities and leaves 8; the plain mask gives all 12.
  EXPECT_EQ(probe.find_entities(0x1 | 0x20000), cameras_and_mic) << "every placed one is visible";
  EXPECT_EQ(probe.find_entities(0x1), 4 + cameras_and_mic) << "the world's list, in order";
  entity::destroy_static_entity_pointers();
  EXPECT_EQ(entity::found_entities, nullptr);
}

TEST_F(two_rooms, a_search_with_a_sight_bit_drops_entities_something_else_hides)
{
  entity* open_target = add_plain("OPEN", {-2, 1, 2});
  entity* hidden = add_plain("HIDDEN", {-4, 1, 0});
  entity* wall = add_prop("WALL", {-3, 1, 0}, {0.2f, 1, 1});
  entity* solid = add_prop("SOLID", {-2, 1, -2}, {0.3f, 0.3f, 0.3f});
  const vector3d from{-1, 1, 0};

  entity probe(ANONYMOUS, 0);
  // HIDDEN is 3 away, well within the radius of 5, so only the sight test can drop it: the line to
  // it along z = 0 runs through WALL at x = -3.
  probe.find_entities(0x1 | entity::SEARCH_SIGHT_ENTITIES, from, 5.0f, nullptr, true);
  const std::vector<entity*> seen = found();
  EXPECT_NE(std::find(seen.begin(), seen.end(), open_target), seen.end()) << "nothing in the way";
  EXPECT_EQ(std::find(seen.begin(), seen.end(), hidden), seen.end()) << "the wall is in the way";
  EXPECT_NE(std::find(seen.begin(), seen.end(), solid), seen.end()) << "the first hit is the entity itself";
  EXPECT_NE(std::find(seen.begin(), seen.end(), wall), seen.end());

  // The capsule-skip bit alone asks for no test at all.
  probe.find_entities(0x1 | entity::SEARCH_SIGHT_SKIP_CAPSULES, from, 5.0f, nullptr, true);
  EXPECT_EQ(found().size(), 4u);
}

TEST_F(two_rooms, radius_damage_truncates_and_reaches_each_entity_once)
{
  entity* both = add_plain("BOTH", {0.2f, 1, 0});
  both->force_region(node("west"));
  both->force_region(node("east"));
  damage_interface* both_hp = damageable(both, 10);
  damage_interface* edge_hp = damageable(add_plain("EDGE", {-2, 1, 0}), 10);
  damage_interface* out_hp = damageable(add_plain("OUT", {-2.01f, 1, 0}), 10);
  damage_interface* hidden_hp = damageable(add_plain("HIDDEN", {-1, 1, 0}, false), 10);
  damage_interface* dead_hp = damageable(add_plain("DEAD", {-1, 1, 1}), 0);

  // BOTH at distance 0.2 and EDGE at 2 lose the same 2 points, so damage does not fall off with
  // distance. HIDDEN and DEAD are also in range: the first is spared for being invisible, the
  // second stays at 0 instead of going negative.
  world->apply_radius_damage({0, 1, 0}, 2.0f, 2.9f, false);
  EXPECT_EQ(both_hp->get_hit_points().current, 8) << "2.9 gives 2 points, once for both regions";
  EXPECT_EQ(edge_hp->get_hit_points().current, 8) << "exactly at the radius is within reach";
  EXPECT_EQ(out_hp->get_hit_points().current, 10);
  EXPECT_EQ(hidden_hp->get_hit_points().current, 10);
  EXPECT_EQ(dead_hp->get_hit_points().current, 0);

  world->apply_radius_damage({0, -50, 0}, 100.0f, 5.0f, false);
  EXPECT_EQ(both_hp->get_hit_points().current, 8) << "a centre outside every sector does nothing";
}

TEST_F(two_rooms, radius_damage_to_heroes_only)
{
  entity* hero = add_plain("HERO", {3, 1, 0});
  damage_interface* hero_hp = damageable(hero, 10);
  damage_interface* other_hp = damageable(add_plain("OTHER", {3, 1, 1}), 10);
  world->set_hero(0, hero);
  // Both entities are about 51.1 from the centre, inside 60, so OTHER is spared only because it is
  // not a hero.
  world->apply_radius_damage({0, -50, 0}, 60.0f, 3.0f, true);
  EXPECT_EQ(hero_hp->get_hit_points().current, 7) << "the centre need not lie in a sector";
  EXPECT_EQ(other_hp->get_hit_points().current, 10);
  world->apply_radius_damage({0, 1, 0}, 2.0f, 3.0f, true);
  EXPECT_EQ(hero_hp->get_hit_points().current, 7) << "out of reach";
}

TEST_F(two_rooms, visibility_is_blocked_by_terrain_and_beamable_entities)
{
  entity* screen = add_prop("SCREEN", {-3, 1, 0}, {0.2f, 1, 1});
  screen->set_ext_flag(EXFLAG_BEAMABLE, true);
  // Has to run before set_hero: the same line, blocked by SCREEN at x = -3, gives false once a
  // hero exists.
  EXPECT_TRUE(visibility_check({-1, 1, 0}, {-4, 1, 0}, nullptr)) << "no hero: only the terrain is tested";
  EXPECT_FALSE(visibility_check({-1, 1, 0}, {-1, 10, 0}, nullptr)) << "the ceiling";

  entity* hero = add_plain("HERO", {-1, 1, 3});
  world->set_hero(0, hero);
  EXPECT_FALSE(visibility_check({-1, 1, 0}, {-4, 1, 0}, nullptr));
  EXPECT_TRUE(visibility_check({-1, 1, 0}, {-4, 1, 0}, screen)) << "only the target is in the way";
  // The line runs along z towards the hero but ends at z = 2, one unit short, and SCREEN is off to
  // the side.
  EXPECT_TRUE(visibility_check({-1, 1, 0}, {-1, 1, 2}, nullptr));
}
