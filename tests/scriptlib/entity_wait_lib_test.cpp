/*
 * Checks script calls that make a thread wait for an entity's position, region or pickup, and
 * calls that take items out of the world's list. For the waits, a script spawns one thread per
 * condition, and each thread writes 1 to its own static when it gets past its wait. The test then
 * moves one entity at a time, runs one frame and reads that static, so it sees in which frame a
 * wait ended. The removal test uses a shorter script split by a wait_frame(), which lets it look
 * at the list between the refused and the accepted calls.
 */
#include "object_lib_fixture.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/item.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// GUARD is suspended twice and let go once (statics 0 and 4 its state after each); PROP's
// visibility and activity (8, 12). Each wait of its own thread sets its static once it ends:
// 16 NEAR within 5 of the origin (asked with -5); 20 EITHER within 1 of the origin or 100 of
// (3, 1, 3); 24 HIGH within 10 of the origin and above 3; 28 LOW below 1; 32 FOLLOWER within
// 2 of LEADER; 36 CASED in the sector "ROOM" (the room is "room"); 40 OUTSIDE not in "room";
// 44 LOST in "room"; 48 FAR within 5 of (8, 1, 0) and in "room"; 52 GEM picked up.
const char wait_script[] = R"sx(object _objects global
static 56
function _objects()
psh obj entity GUARD
bsl entity "suspend()"
psh obj entity GUARD
bsl entity "suspend()"
psh obj entity GUARD
bsl entity "is_suspended()"
pop static _objects 0
psh obj entity GUARD
bsl entity "unsuspend()"
psh obj entity GUARD
bsl entity "is_suspended()"
pop static _objects 4
psh obj entity PROP
bsl entity "is_visible()"
pop static _objects 8
psh obj entity PROP
bsl entity "is_active()"
pop static _objects 12
psh obj entity PROP
psh imm 1
bsl entity "set_control_active(num)"
psh obj entity GUARD
psh imm 1
bsl entity "set_force_simple_shadow(num)"
psh obj entity PROP
psh imm 1
bsl entity "set_force_simple_shadow(num)"
spn func _objects near
spn func _objects either
spn func _objects high
spn func _objects low
spn func _objects follower
spn func _objects cased
spn func _objects outside
spn func _objects lost
spn func _objects far
spn func _objects pickup
ret
end
function near()
psh imm 0
pop static _objects 16
psh obj entity NEAR
psh imm 0
psh imm 1
psh imm 0
psh imm -5
bsl entity "wait_prox(vector3d,num)"
psh imm 1
pop static _objects 16
ret
end
function either()
psh imm 0
pop static _objects 20
psh obj entity EITHER
psh imm 0
psh imm 1
psh imm 0
psh imm 1
psh imm 3
psh imm 1
psh imm 3
psh imm 100
bsl entity "wait_prox(vector3d,num,vector3d,num)"
psh imm 1
pop static _objects 20
ret
end
function high()
psh imm 0
pop static _objects 24
psh obj entity HIGH
psh imm 0
psh imm 1
psh imm 0
psh imm 10
psh imm 3
bsl entity "wait_prox_minY(vector3d,num,num)"
psh imm 1
pop static _objects 24
ret
end
function low()
psh imm 0
pop static _objects 28
psh obj entity LOW
psh imm 0
psh imm 1
psh imm 0
psh imm 10
psh imm 1
bsl entity "wait_prox_maxY(vector3d,num,num)"
psh imm 1
pop static _objects 28
ret
end
function follower()
psh imm 0
pop static _objects 32
psh obj entity FOLLOWER
psh obj entity LEADER
psh imm 2
bsl entity "wait_prox(entity,num)"
psh imm 1
pop static _objects 32
ret
end
function cased()
psh imm 0
pop static _objects 36
psh obj entity CASED
psh str "ROOM"
bsl entity "wait_for_sector(str)"
psh imm 1
pop static _objects 36
ret
end
function outside()
psh imm 0
pop static _objects 40
psh obj entity OUTSIDE
psh str "room"
bsl entity "wait_for_not_sector(str)"
psh imm 1
pop static _objects 40
ret
end
function lost()
psh imm 0
pop static _objects 44
psh obj entity LOST
psh str "room"
bsl entity "wait_for_sector(str)"
psh imm 1
pop static _objects 44
ret
end
function far()
psh imm 0
pop static _objects 48
psh obj entity FAR
psh imm 8
psh imm 1
psh imm 0
psh imm 5
psh str "room"
bsl entity "wait_prox_sector(vector3d,num,str)"
psh imm 1
pop static _objects 48
ret
end
function pickup()
psh imm 0
pop static _objects 52
psh obj entity GEM
bsl entity "wait_for_pickup()"
psh imm 1
pop static _objects 52
ret
end
)sx";

// The places are chosen so that only EITHER and OUTSIDE meet their condition at once. NEAR, for
// example, is about 5.66 from 0 1 0 and needs 5, HIGH stands at exactly 3 and has to be above it,
// and FOLLOWER is 3 from LEADER and needs 2.
const char wait_entities[] = "entity GUARD levels\\prop pos -4 1 -4 chunkend\n"
                             "entity PROP levels\\prop pos -4 1 4 chunkend\n"
                             "entity NEAR levels\\prop pos 4 1 -4 chunkend\n"
                             "entity EITHER levels\\prop pos 4 1 -4 chunkend\n"
                             "entity HIGH levels\\prop pos 1 3 0 chunkend\n"
                             "entity LOW levels\\prop pos -1 2 0 chunkend\n"
                             "entity FOLLOWER levels\\prop pos 0 1 4 chunkend\n"
                             "entity LEADER levels\\prop pos 3 1 4 chunkend\n"
                             "entity CASED levels\\prop pos 2 1 2 chunkend\n"
                             "entity OUTSIDE levels\\prop pos 9 1 9 chunkend\n"
                             "entity LOST levels\\prop pos -9 1 -9 chunkend\n"
                             "entity FAR levels\\prop pos 8 1 0 chunkend\n";

class entity_wait_lib : public object_lib_level
{
protected:
  // Moves the entity and recomputes its region, as a move of the world would.
  void move(const char* name, const vector3d& to)
  {
    entity* e = named(name);
    // The position has to be set before the region is computed from it. With the old region left
    // in place, the sector waits would go on seeing the room the entity came from.
    entity_set_abs_position(e, to);
    e->compute_sector(*world->get_the_terrain(), false);
  }
};

TEST_F(entity_wait_lib, waits_end_in_the_frame_their_condition_first_holds)
{
  // GEM has no entity line, yet the script refers to it as an entity, so it is made before the
  // script is loaded. The unique_ptr keeps ownership in the test.
  auto gem = std::make_unique<item>(entity_id("GEM"), ITEM, 0);
  load(wait_script, wait_entities);
  ASSERT_TRUE(script::gso) << reports;
  // The script suspends GUARD through its AI, so the interface has to be there before the first
  // frame.
  named("GUARD")->create_ai_ifc();
  reports.clear();
  frame();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f) << "one unsuspend undoes two suspends";
  EXPECT_EQ(named("GUARD")->ai_ifc()->get_disable_count(), 0) << "the second pushed no disable";
  // PROP is sent the same shadow call with no AI made for it. The threads are spawned after that
  // call, so the ended waits below also show that the script got past it.
  EXPECT_TRUE(named("GUARD")->ai_ifc()->flags2 & ai_interface::flags2_force_simple_shadow);
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(num(12), 0.0f) << "a placed prop is inactive";
  // EITHER is about 5.66 from the first point, which allows only 1, and about 7.07 from the
  // second, so it is the second pair that ends the wait.
  EXPECT_EQ(num(20), 1.0f) << "within 100 of the second point";
  EXPECT_EQ(num(40), 1.0f) << "out of every region is not in the room";
  EXPECT_NE(reports.find("LOST is out of the world."), std::string::npos) << reports;
  // Each thread zeroes its static before it waits, so 0 here stands for a wait that has not ended.
  for (int offset : {16, 24, 28, 32, 36, 44, 48, 52})
    EXPECT_EQ(num(offset), 0.0f) << offset;

  // Each condition then holds in a frame of its own, or only just does not.
  struct step
  {
    const char* name;
    vector3d to;
    int offset;
    bool ends;
  };
  // Order matters for NEAR: a static stays 1 once its wait has ended, so the step that must not
  // end it comes first. At 0 1 -5 the distance is exactly 5, which is not within 5, while 4.99 is.
  // It also shows that the script's -5 acts as 5. FAR was at its point but outside the room; at x
  // 4.5 it is 3.5 away and inside, so both halves hold.
  const step steps[] = {
    {"NEAR", {0, 1, -5}, 16, false},    {"NEAR", {0, 1, -4.99f}, 16, true}, {"HIGH", {1, 3.01f, 0}, 24, true},
    {"LOW", {-1, 0.5f, 0}, 28, true},   {"FOLLOWER", {2, 1, 4}, 32, true}, {"CASED", {0, 1, 0}, 36, false},
    {"LOST", {-4, 1, -1}, 44, true},    {"FAR", {4.5f, 1, 0}, 48, true},
  };
  for (const step& s : steps)
  {
    move(s.name, s.to);
    frame();
    // A single frame is allowed between the move and the check, so a wait that noticed its
    // condition a frame late would fail here.
    EXPECT_EQ(num(s.offset), s.ends ? 1.0f : 0.0f) << s.name;
  }
  // GEM is left alone through all the steps, so the frames passing by do not end its wait; only
  // the pickup does.
  EXPECT_EQ(num(52), 0.0f);
  gem->set_picked_up(true);
  frame();
  EXPECT_EQ(num(52), 1.0f);
  EXPECT_EQ(num(36), 0.0f) << "sector names differ in case";
}

// The world's item list holds GEM: numbers naming no slot (negative, past the end, not a
// number) leave it, slot 0 is emptied; removing PROP, no item, does nothing; BAUBLE, an item,
// leaves the list.
const char remove_script[] = R"sx(object _objects global
function _objects()
psh imm -1
bsl _global_slc "remove_item_from_world(num)"
psh imm 2
bsl _global_slc "remove_item_from_world(num)"
psh imm 0
psh imm 0
div
bsl _global_slc "remove_item_from_world(num)"
bsl "wait_frame()"
psh imm 0
bsl _global_slc "remove_item_from_world(num)"
psh obj entity PROP
bsl _global_slc "remove_item_entity_from_world(entity)"
psh obj entity BAUBLE
bsl _global_slc "remove_item_entity_from_world(entity)"
ret
end
)sx";

// The script's wait_frame() splits the work: the first frame makes the three refused calls, the
// second the three with a valid slot or an entity.
TEST_F(entity_wait_lib, items_leave_the_world_only_by_a_slot_that_exists_or_as_items)
{
  // Both items are named by the script but have no entity line, so they exist before it is loaded.
  // The world's list is handed plain pointers, and the test keeps ownership.
  auto gem = std::make_unique<item>(entity_id("GEM"), ITEM, 0);
  auto bauble = std::make_unique<item>(entity_id("BAUBLE"), ITEM, 0);
  load(remove_script, "entity PROP levels\\prop pos 0 1 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  // The order of adding fixes the slots: GEM gets 0 and BAUBLE 1. That makes 2 the first number
  // past the end.
  world->add_item(gem.get());
  world->add_item(bauble.get());
  reports.clear();
  frame();
  ASSERT_EQ(world->get_items().size(), 2u);
  EXPECT_EQ(world->get_items()[0], gem.get()) << reports;
  // The script gets its nan by dividing 0 by 0. It fails every ordinary comparison, so a range
  // check has to be written to turn it away.
  for (const char* bad : {"-1 names no slot", "2 names no slot", "nan names no slot"})
    EXPECT_NE(reports.find(bad), std::string::npos) << bad << "\n" << reports;
  frame();
  const auto& items = world->get_items();
  // Counting the pointer holds whether the slot is blanked or taken out of the list, so the check
  // does not depend on the list's length.
  EXPECT_EQ(std::count(items.begin(), items.end(), gem.get()), 0) << "slot 0 emptied";
  EXPECT_EQ(std::count(items.begin(), items.end(), bauble.get()), 0) << "the item removed";
  EXPECT_NE(named("PROP"), nullptr);
}
} // namespace
