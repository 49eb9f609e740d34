/*
 * Moves entities about a terrain of two rooms, west and east, joined by one portal, and checks
 * which regions they end up in. A position is set first and compute_sector or update_region then
 * brings the regions up to date, so a move shows only after that call. Membership is kept on both
 * sides: the entity has its set of regions, read through names(), and the region has its list of
 * entities, read through listed(). The fixture owns the world, and the entities are locals of each
 * test, so they go before the terrain does.
 */
#include "entity/entity.h"

#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/polytube.h"
#include "platform/gfx/vrx_mesh.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "level/level_services.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records the region callbacks it gets.
class walker : public entity
{
public:
  explicit walker(entity_flavor_t kind = ENTITY, float size = 0.0f) : entity(ANONYMOUS, kind, 0)
  {
    // A walker of size 0 keeps no mesh of its own. With a size, mesh points into this same object,
    // so a copied walker would still point at the first one's shape.
    if (size > 0.0f)
    {
      shape.SphereRadius = size;
      mesh = &shape;
    }
  }
  // Regions hold plain pointers to their entities, so a walker must leave them before it dies.
  // Done here, the removals still reach the override below while the log exists.
  ~walker() override { remove_from_terrain(); }

  void add_me_to_region(region* r) override
  {
    log.push_back(std::string("+") + r->get_name().c_str());
    entity::add_me_to_region(r);
  }
  void remove_me_from_region(region* r) override
  {
    log.push_back(std::string("-") + r->get_name().c_str());
    entity::remove_me_from_region(r);
  }

  // Sorted by name, because the order of the set itself is not fixed by the names; the expected
  // lists must be alphabetical too.
  std::vector<std::string> names() const
  {
    std::vector<std::string> out;
    for (region_node* n : get_regions())
      out.push_back((*n->get_data())->get_name().c_str());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> log;
  vrxMesh shape{};
};

class entity_region_test : public testing::Test
{
protected:
  entity_region_test() : disc(false, "[.TERX]\n\\\n[.TXTMESH]\n\\\n")
  {
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    // The world takes ownership of the terrain, and rooms is only a borrowed pointer to it. Both
    // files have to be on the disc before this line.
    world.set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    rooms = world.get_the_terrain();
    g_world_ptr = &world;
  }
  ~entity_region_test() override
  {
    // The world is a member and dies with the fixture, so the global must not keep its address.
    g_world_ptr = nullptr;
  }

  region_node* node(const char* name) { return rooms->find_region(stringx(name)); }
  // The node is dereferenced at once, so the name must be that of an existing room.
  region* room(const char* name) { return *node(name)->get_data(); }
  static bool listed(const region* r, const entity* e)
  {
    for (entity* x : r->get_entities())
      if (x == e)
        return true;
    return false;
  }

  level_services services;
  disc_fixture disc;
  terrain* rooms = nullptr;
  world_dynamics_system world;
};
}

TEST_F(entity_region_test, moving_across_the_portal_changes_region_and_sector)
{
  walker w;
  entity_set_abs_position(&w, {-2, 1, 0});
  w.compute_sector(*rooms, true);
  EXPECT_EQ(w.get_primary_region(), node("west"));
  EXPECT_EQ(w.names(), std::vector<std::string>{"west"});
  EXPECT_TRUE(listed(room("west"), &w));
  // Within the room nothing changes.
  entity_set_abs_position(&w, {-3, 1, 1});
  w.compute_sector(*rooms, false);
  EXPECT_EQ(w.log, (std::vector<std::string>{"+west"}));
  entity_set_abs_position(&w, {2, 1, 0});
  w.set_needs_compute_sector(true);
  w.compute_sector(*rooms, false);
  EXPECT_FALSE(w.get_ext_flag(EXFLAG_NEEDS_COMPUTE_SECTOR));
  EXPECT_EQ(w.get_primary_region(), node("east"));
  // The old region is left before the new one is entered, and the move inside the west room has
  // added no entry.
  EXPECT_EQ(w.log, (std::vector<std::string>{"+west", "-west", "+east"}));
  EXPECT_FALSE(listed(room("west"), &w));
  EXPECT_TRUE(listed(room("east"), &w));
  // Outside the terrain the regions are kept.
  entity_set_abs_position(&w, {20, 1, 0});
  w.compute_sector(*rooms, false);
  EXPECT_EQ(w.get_primary_region(), node("east"));
}

TEST_F(entity_region_test, a_visual_size_floods_through_touching_portals)
{
  walker big(ENTITY, 1.5f);
  // The sphere reaches from x = -1 to x = 0.5, into the east room, though its centre keeps west as
  // the primary region. Back at x = -4 it reaches only to -2.5.
  entity_set_abs_position(&big, {-1, 2, 0});
  big.compute_sector(*rooms, true);
  EXPECT_EQ(big.get_primary_region(), node("west"));
  EXPECT_EQ(big.names(), (std::vector<std::string>{"east", "west"}));
  entity_set_abs_position(&big, {-4, 2, 0});
  big.compute_sector(*rooms, false);
  EXPECT_EQ(big.names(), std::vector<std::string>{"west"});
  EXPECT_FALSE(listed(room("east"), &big));
}

TEST_F(entity_region_test, closed_portals_stop_most_floods_but_not_doors_or_props)
{
  portal* door_portal = rooms->get_portals().front();
  door_portal->set_closed(1);
  walker item(ITEM, 1.5f), prop(ENTITY, 1.5f);
  // Size and place are the same for both, so the kind alone decides: the closed portal stops the
  // ITEM but not the ENTITY.
  for (walker* w : {&item, &prop})
  {
    entity_set_abs_position(w, {-1, 2, 0});
    w->compute_sector(*rooms, true);
  }
  EXPECT_EQ(item.names(), std::vector<std::string>{"west"});
  EXPECT_EQ(prop.names(), (std::vector<std::string>{"east", "west"}));

  walker door(ITEM, 2.0f);
  entity_set_abs_position(&door, {0, 2, 0});
  door.set_door(true);
  // The portal is looked up from the door's position, so the door is placed first. Once found, it
  // follows the door: opening the door makes the portal active again, closing it undoes that.
  door.find_door_portal(*rooms);
  EXPECT_EQ(door.get_door_portal(), door_portal);
  door.compute_sector(*rooms, true);
  EXPECT_EQ(door.names(), (std::vector<std::string>{"east", "west"}));
  door.set_door_closed(false);
  EXPECT_TRUE(door_portal->is_active());
  door.set_door_closed(true);
  EXPECT_FALSE(door_portal->is_active());
  // An entity that is not a door is never closed.
  walker plain;
  plain.set_door_closed(true);
  EXPECT_FALSE(plain.is_door_closed());

  walker lost;
  // No portal is near this corner, so the search reports the entity and leaves its door portal
  // null.
  entity_set_abs_position(&lost, {-4, 2, 4});
  lost.set_door(true);
  EXPECT_NE(reports_of([&] { lost.find_door_portal(*rooms); })
                .find("'is_door' flag specified for entity"),
            std::string::npos);
  EXPECT_EQ(lost.get_door_portal(), nullptr);
}

TEST_F(entity_region_test, an_entity_that_has_not_moved_keeps_its_set)
{
  walker item(ITEM, 1.5f);
  entity_set_abs_position(&item, {-1, 2, 0});
  item.compute_sector(*rooms, true);
  // A fresh flood would now stop at the portal and give west alone, as for the ITEM in the test
  // before. Both rooms remaining shows that the unmoved entity was not worked out again.
  rooms->get_portals().front()->set_closed(1);
  item.compute_sector(*rooms, false);
  EXPECT_EQ(item.names(), (std::vector<std::string>{"east", "west"}));
}

TEST_F(entity_region_test, forced_regions)
{
  walker w;
  entity_set_abs_position(&w, {-2, 1, 0});
  w.compute_sector(*rooms, true);
  w.force_region(node("east"));
  w.force_region(node("west"));
  EXPECT_EQ(w.names(), (std::vector<std::string>{"east", "west"}));
  // The primary region is the node with the lower address, not the one forced first, so the
  // expected value has to be worked out at run time.
  region_node* first = std::min(node("east"), node("west"));
  EXPECT_EQ(w.get_primary_region(), first);
  // Forced regions do not follow the position.
  entity_set_abs_position(&w, {2, 1, 0});
  w.compute_sector(*rooms, false);
  EXPECT_EQ(w.names(), (std::vector<std::string>{"east", "west"}));
  // Lifting the force does not bring back the earlier regions; the set stays empty until the next
  // compute_sector, which finds east from x = 2.
  w.unforce_regions();
  EXPECT_TRUE(w.names().empty());
  w.compute_sector(*rooms, false);
  EXPECT_EQ(w.names(), std::vector<std::string>{"east"});

  walker follower;
  follower.force_regions(&w);
  EXPECT_EQ(follower.names(), std::vector<std::string>{"east"});
  walker still;
  entity_set_abs_position(&still, {-2, 1, 0});
  still.compute_sector(*rooms, false);
  // This pins the region found from the position, so the later move to x = 2 leaves the walker in
  // west.
  still.force_current_region();
  entity_set_abs_position(&still, {2, 1, 0});
  still.compute_sector(*rooms, false);
  EXPECT_EQ(still.names(), std::vector<std::string>{"west"});
}

TEST_F(entity_region_test, children_follow_their_parent)
{
  walker parent, child;
  entity_set_abs_position(&parent, {-2, 1, 0});
  parent.compute_sector(*rooms, false);
  child.link_ifc()->set_parent(&parent);
  po offset;
  offset.set_position({0, 0.5f, 0});
  // The offset counts from the parent, so the child stands at (-2, 1.5, 0) and later at (2, 1.5,
  // 0) without being moved itself.
  child.set_rel_po(offset);
  EXPECT_EQ(child.update_region(true), node("west"));
  entity_set_abs_position(&parent, {2, 1, 0});
  parent.compute_sector(*rooms, false);
  EXPECT_EQ(child.update_region(false), node("east"));
  EXPECT_TRUE(listed(room("east"), &child));
  child.link_ifc()->clear_parent();
  EXPECT_EQ(child.update_region(true), node("east"));
}

TEST_F(entity_region_test, a_tube_is_in_every_region_holding_one_of_its_points)
{
  polytube web(entity_id("WEB"), 0);
  // Two points lie in west and one in east, yet the set holds two regions: a shared region counts
  // once.
  web.get_curve().control_pts = {{-2, 1, 0}, {-3, 1, 1}, {2, 1, 0}};
  web.compute_sector(*rooms, false);
  EXPECT_TRUE(listed(room("west"), &web));
  EXPECT_TRUE(listed(room("east"), &web));
  EXPECT_EQ(web.get_regions().size(), 2u);

  web.set_control_pt(2, {-1, 1, 0});
  web.compute_sector(*rooms, false);
  EXPECT_TRUE(listed(room("west"), &web));
  EXPECT_FALSE(listed(room("east"), &web)) << "no point lies there any more";

  // A tube moved as a whole takes its points along.
  entity_set_abs_position(&web, {4, 0, 0});
  // The points at x = -2, -3 and -1 shift by 4 to 2, 1 and 3, all in the east room.
  web.compute_sector(*rooms, false);
  EXPECT_FALSE(listed(room("west"), &web));
  EXPECT_TRUE(listed(room("east"), &web));
  // The tube is no walker, whose destructor would do this, so the test takes it out of the region
  // lists itself.
  web.remove_from_terrain();
}
