/*
 * Checks the two links between brains, a carrier with its grapple slave and a rider with its
 * vehicle, from forming to release. The tests build characters with body(), link them through
 * their ai interfaces and then look at both ends: the link itself, the parent, collisions,
 * physics, animation slots and signals. Service events are caught by a hook into the shared list
 * event_lines, which the fixture empties after each test. Names matter throughout, since offset
 * records and idle animations are looked up by the partner's name and must be in place before the
 * link is made.
 */
#include "brain_level.h"

#include "ai/ai_hooks.h"
#include "ai/ai_locomotion_helicopter.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/link_ai_goals.h"
#include "core/chunk_file.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/scene_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "tools/scene_anim_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame_time = 1.0f / 30.0f;
// At namespace scope so that the hook's lambda, which captures nothing, can reach it.
std::vector<std::string> event_lines;

// The file name, without its extension, of the animation in the slot; "" for none.
std::string in_slot(const entity* e, int slot)
{
  // A finished animation that still sits in its slot counts as none.
  const entity_anim_tree* t = e->get_anim_tree(slot);
  const std::string name = t && !t->is_finished() ? t->get_name().c_str() : "";
  // Without a dot find() returns npos, and substr then keeps the whole name.
  return name.substr(0, name.find('.'));
}

bool parented_to(const entity* child, const entity* parent)
{
  // Tested in this order so that an entity without a link interface gives false before link_ifc()
  // is used.
  return child->has_link_ifc() && child->link_ifc()->get_parent() == parent;
}

class links : public brain_level
{
protected:
  links() { g_ai_service_hooks.event_line = [](const char* text) { event_lines.emplace_back(text); }; }
  ~links() override
  {
    // The hook is global and outlives the fixture. Unhooking it and emptying the list keep one
    // test's events from satisfying has_event() in the next.
    g_ai_service_hooks.event_line = nullptr;
    event_lines.clear();
  }

  // A character with a brain and physics (enabled, gravity off) unless told otherwise,
  // willing to be carried and to be ridden unless told otherwise.
  entity* body(const char* name, const vector3d& at, float grapple_mod = 1.0f, float vehicle_mod = 1.0f,
               bool physics = true)
  {
    entity* e = character(name, at, 0, 0);
    if (physics)
      give_physics(e, true, false);
    ai_interface* ai = e->ai_ifc();
    // The goals double as consent: can_be_carried() and can_be_mounted() turn false when the
    // matching priority_mod is 0, which is how the tests make an unwilling character.
    ai->add_goal(std::make_unique<grapple_ai_goal>(ai))->priority_mod = grapple_mod;
    ai->add_goal(std::make_unique<vehicle_ai_goal>(ai))->priority_mod = vehicle_mod;
    return e;
  }
  static ai_interface* brain(entity* e) { return e->ai_ifc(); }
  static bool has_event(const std::string& text)
  {
    return std::find(event_lines.begin(), event_lines.end(), text) != event_lines.end();
  }
};
} // namespace

TEST_F(links, a_pick_up_is_refused_without_a_willing_grapple_goal_and_by_a_full_carrier)
{
  entity* owner = body("OWNER", {0.0f, 0.0f, 0.0f});
  entity* unwilling = body("UNWILLING", {2.0f, 0.0f, 0.0f}, 0.0f);
  entity* slave = body("SLAVE", {-2.0f, 0.0f, 0.0f});
  entity* other = body("OTHER", {0.0f, 0.0f, 2.0f});
  EXPECT_FALSE(brain(unwilling)->can_be_carried()) << "a priority_mod of 0 forbids it";
  EXPECT_TRUE(brain(unwilling)->can_be_mounted());
  // Consent is read at the time of the question: the same character could be mounted a line
  // earlier, and lowering the goal's priority_mod is enough to change that.
  brain(unwilling)->get_goal(pstring("VEHICLE"))->priority_mod = 0.0f;
  EXPECT_FALSE(brain(unwilling)->can_be_mounted());
  EXPECT_FALSE(brain(slave)->mount_vehicle(brain(unwilling)));
  EXPECT_FALSE(brain(owner)->set_grapple_slave(brain(unwilling), true));
  EXPECT_FALSE(brain(owner)->set_grapple_slave(nullptr, true));
  EXPECT_FALSE(brain(owner)->set_grapple_slave(brain(owner), true)) << "not itself";
  EXPECT_EQ(brain(unwilling)->get_grapple_owner(), nullptr);
  EXPECT_TRUE(unwilling->are_collisions_active()) << "a refusal changes nothing";
  // The pick-up that succeeds comes after the refusals, so they are shown to have left the owner
  // free. From here on both ends of the link count as taken, which the checks below go through.
  ASSERT_TRUE(brain(owner)->set_grapple_slave(brain(slave), false));
  EXPECT_FALSE(brain(owner)->set_grapple_slave(brain(other), false)) << "one slave at a time";
  EXPECT_FALSE(brain(slave)->can_be_carried()) << "carried";
  EXPECT_FALSE(brain(owner)->can_be_carried()) << "carrying";
  EXPECT_TRUE(has_event("grapple: OWNER picks up SLAVE"));
}

TEST_F(links, a_snapped_pick_up_seats_the_slave_on_the_carrier_and_takes_its_collisions_targeting_and_hurt)
{
  entity* owner = body("OWNER", {0.0f, 0.0f, 0.0f});
  entity* slave = body("SLAVE", {2.0f, 0.0f, 3.0f});
  give_animations(owner, {{"OWNER_CARRY", 1.0f}});
  give_animations(slave, {{"GRAPPLE_LOOP", 1.0f}});
  // Set before the pick-up so that the release can be seen to restore the earlier state; clearing
  // the flag on release would go unnoticed with a slave that started without it.
  slave->set_ext_flag(EXFLAG_INVULNERABLE, true);
  // The slave carries the name and the owner the records: the owner looks up "BOX" among its own
  // offsets to find the seat and its carry animation.
  brain(slave)->create_grapple_ifc()->name = "BOX";
  grapple_offset_info seat;
  seat.offset = {1.0f, 2.0f, 0.5f};
  seat.owner_carry_anim = "OWNER_CARRY";
  brain(owner)->create_grapple_ifc()->insert_grapple_offset("BOX", seat);
  // The owner is turned to face +x, so an offset applied along the world axes would miss the
  // expected place. Its forward part of 0.5, for example, has to end up along x, not z.
  owner->set_rel_po(po({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
  owner->dirty_family(false);

  ASSERT_TRUE(brain(owner)->set_grapple_slave(brain(slave), true));
  EXPECT_EQ(brain(slave)->get_grapple_owner(), brain(owner));
  EXPECT_EQ(brain(owner)->get_grapple_slave(), brain(slave));
  const po& frame = owner->get_abs_po();
  const vector3d expected = frame.get_x_facing() * 1.0f + frame.get_y_facing() * 2.0f + frame.get_facing() * 0.5f;
  EXPECT_NEAR((slave->get_abs_position() - expected).length(), 0.0f, 1e-4f);
  EXPECT_TRUE(parented_to(slave, owner));
  // Slot 11 holds the carry animation on both sides: the owner's comes from the record, the slave
  // plays its GRAPPLE_LOOP.
  EXPECT_EQ(in_slot(owner, 11), "OWNER_CARRY");
  EXPECT_EQ(in_slot(slave, 11), "GRAPPLE_LOOP");
  EXPECT_FALSE(slave->are_collisions_active());
  EXPECT_FALSE(slave->are_character_collisions_active());
  EXPECT_FALSE(slave->are_terrain_collisions_active());
  EXPECT_FALSE(slave->allow_targeting());
  EXPECT_TRUE(slave->get_ext_flag(EXFLAG_INVULNERABLE));
  // Physics is switched off while the owner's placement moves the slave, and must come back on
  // with the release.
  EXPECT_FALSE(slave->physical_ifc()->is_enabled());
  EXPECT_FALSE(slave->physical_ifc()->is_effectively_standing());
  EXPECT_NEAR(slave->get_abs_po().get_facing().x, -1.0f, 1e-3f) << "turned to face the carrier, 3 ahead of it";

  // The second argument decides about the parent: true detaches the slave here, while the test
  // without a snap passes false and the slave stays attached.
  brain(owner)->release_grapple_slave(false, true);
  EXPECT_EQ(brain(slave)->get_grapple_owner(), nullptr);
  EXPECT_TRUE(slave->are_collisions_active());
  EXPECT_TRUE(slave->are_character_collisions_active());
  EXPECT_TRUE(slave->allow_targeting()) << "targetable again";
  EXPECT_TRUE(slave->get_ext_flag(EXFLAG_INVULNERABLE)) << "invulnerable before, so after";
  EXPECT_TRUE(slave->physical_ifc()->is_enabled());
  EXPECT_FALSE(slave->has_parent());
  EXPECT_EQ(in_slot(owner, 11), "");
  EXPECT_EQ(in_slot(slave, 11), "");
  EXPECT_TRUE(has_event("grapple: OWNER puts down SLAVE"));
}

TEST_F(links, without_a_snap_the_slave_stays_put_and_an_unknown_grapple_name_gets_the_default_record)
{
  entity* owner = body("OWNER", {0.0f, 0.0f, 0.0f});
  // Without physics: letting go of a body's control parent would detach it.
  entity* slave = body("SLAVE", {2.0f, 0.0f, 3.0f}, 1.0f, 1.0f, false);
  // Switched off beforehand so that the release has an unusual state to bring back; simply turning
  // collisions on would fail the check at the end.
  slave->set_collisions_active(false, true);
  brain(slave)->create_grapple_ifc()->name = "CRATE";
  ASSERT_TRUE(brain(owner)->set_grapple_slave(brain(slave), false));
  EXPECT_NEAR((slave->get_abs_position() - vector3d{2.0f, 0.0f, 3.0f}).length(), 0.0f, 1e-6f);
  EXPECT_FALSE(slave->has_parent());
  // No record was inserted for "CRATE", so the lookup answers with the default: 1 up and
  // GRAPPLE_LOOP as the owner's animation.
  const grapple_offset_info r = brain(owner)->get_grapple_ifc()->get_grapple_offset("CRATE");
  EXPECT_EQ(r.offset.y, 1.0f);
  EXPECT_EQ(std::string(r.owner_carry_anim.c_str()), "GRAPPLE_LOOP");
  // The pick-up without a snap made no parent, so one is set by hand to give the release something
  // it must leave alone.
  entity_set_abs_parent(slave, owner);
  brain(owner)->release_grapple_slave(true, false);
  EXPECT_FALSE(slave->are_collisions_active()) << "off before the pick-up, so off after";
  EXPECT_TRUE(parented_to(slave, owner)) << "not unparented";
}

// While carried, the goal wins the vote with 1000.5 and holds two brain flags. How it ends decides
// who cleans up: outvoted, the goal itself puts the character down, signals PUT_DOWN and leaves
// the parent; released by the carrier, it just stops.
TEST_F(links, the_grapple_goal_holds_a_carried_character_and_puts_it_down_when_outvoted)
{
  entity* owner = body("OWNER", {0.0f, 0.0f, 0.0f});
  entity* slave = body("SLAVE", {2.0f, 0.0f, 3.0f}, 1.0f, 1.0f, false);
  ai_interface* ai = brain(slave);
  signal_count put_down(slave, entity::PUT_DOWN);
  // A frame before the pick-up shows that the goal does not win while nobody carries the
  // character.
  ai->frame_advance(frame_time);
  EXPECT_NE(ai->get_current_goal()->get_type(), pstring("GRAPPLE"));
  ASSERT_TRUE(brain(owner)->set_grapple_slave(ai, true));
  ai->frame_advance(frame_time);
  ASSERT_EQ(ai->get_current_goal()->get_type(), pstring("GRAPPLE"));
  EXPECT_EQ(ai->get_current_goal()->priority, 1000.5f);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_hit_reactions)) << "hit reactions wait";
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_head_forced_off));
  EXPECT_FALSE(ai->goto_position({3.0f, 0.0f, 3.0f}, 0.5f, false, false, false)) << "a carried brain refuses";

  // A forced goal takes over despite the 1000.5, so the grapple goal is left while the link still
  // exists.
  ai->set_forced_goal(ai->get_disable_goal());
  ai->frame_advance(frame_time);
  EXPECT_EQ(put_down.count, 1);
  EXPECT_EQ(ai->get_grapple_owner(), nullptr);
  EXPECT_TRUE(parented_to(slave, owner)) << "it hangs where it was";
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_hit_reactions)) << "restored";
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_off));

  // The forced goal has to go first, otherwise the grapple goal could not win again after the
  // second pick-up.
  ai->set_forced_goal(nullptr);
  ASSERT_TRUE(brain(owner)->set_grapple_slave(ai, false));
  ai->frame_advance(frame_time);
  brain(owner)->release_grapple_slave(true, true);
  ai->frame_advance(frame_time);
  EXPECT_EQ(put_down.count, 1) << "released by the carrier: no signal from the goal";
  EXPECT_NE(ai->get_current_goal()->get_type(), pstring("GRAPPLE"));

  ai_goal* g = ai->get_goal(pstring("GRAPPLE"));
  // The copy is expected to start at the default 1, not at the 0.5 set on the goal it was copied
  // from.
  g->priority_mod = 0.5f;
  std::unique_ptr<ai_goal> copy(g->make_copy(ai));
  EXPECT_EQ(copy->priority_mod, 1.0f);
}

// Each side finds its idle under a different name: the vehicle plays VEHICLE_IDLE, the rider the
// vehicle's name with _IDLE added, here MULE_IDLE. Both have the same length, so their times can
// be compared directly later on.
TEST_F(links, a_mount_seats_the_rider_at_its_offset_with_both_idles_in_step_and_the_attach_pose_gone)
{
  entity* vehicle = body("MULE", {0.0f, 0.0f, 0.0f});
  entity* rider = body("RIDER", {2.0f, 0.0f, 0.0f});
  give_animations(vehicle, {{"VEHICLE_IDLE", 2.0f}, {"VEHICLE_ATTACH", 1.0f}});
  give_animations(rider, {{"MULE_IDLE", 2.0f}});
  brain(vehicle)->create_vehicle_ifc()->name = "MULE";
  vehicle_offset_info seat;
  seat.offset = {0.0f, 1.5f, -0.5f};
  seat.defined = true;
  // The seat belongs to the rider and is keyed by the vehicle's name, so one rider can hold
  // different seats for different vehicles.
  brain(rider)->create_vehicle_ifc()->insert_vehicle_offset("MULE", seat);
  // The vehicle faces -x, so 0.5 backward in the seat becomes 0.5 along +x: (0, 1.5, -0.5) ends up
  // at (0.5, 1.5, 0).
  vehicle->set_rel_po(po({-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
  vehicle->dirty_family(false);

  ASSERT_TRUE(brain(rider)->mount_vehicle(brain(vehicle)));
  EXPECT_EQ(brain(rider)->get_vehicle_slave(), brain(vehicle));
  EXPECT_EQ(brain(vehicle)->get_vehicle_driver(), brain(rider));
  EXPECT_TRUE(brain(rider)->get_mount_info().defined) << "the record under the vehicle's name";
  EXPECT_NEAR((rider->get_abs_position() - vector3d{0.5f, 1.5f, 0.0f}).length(), 0.0f, 1e-4f)
      << "the offset turned by the vehicle";
  EXPECT_TRUE(parented_to(rider, vehicle));
  EXPECT_EQ(in_slot(vehicle, 1), "VEHICLE_IDLE");
  EXPECT_EQ(in_slot(rider, 1), "MULE_IDLE");
  EXPECT_EQ(in_slot(vehicle, 12), "") << "the attach pose is gone";
  EXPECT_FALSE(rider->are_character_collisions_active());
  EXPECT_FALSE(rider->physical_ifc()->is_enabled());
  EXPECT_TRUE(has_event("vehicle: RIDER mounts MULE"));
  // Comparing after some frames shows that the two idles stay together, not just that they start
  // together.
  run(5, frame_time);
  EXPECT_NEAR(rider->get_anim_tree(1)->get_control_a().time, vehicle->get_anim_tree(1)->get_control_a().time, 1e-5f)
      << "in step";

  entity* second = body("SECOND", {-2.0f, 0.0f, 0.0f});
  EXPECT_FALSE(brain(second)->mount_vehicle(brain(vehicle))) << "ridden already";
  entity* spare = body("SPARE", {3.0f, 0.0f, 3.0f});
  EXPECT_FALSE(brain(rider)->mount_vehicle(brain(spare))) << "riding already";
  // A vehicle may itself become a rider, but not with its driver aboard: the old link is undone
  // first, with everything a dismount restores.
  ASSERT_TRUE(brain(vehicle)->mount_vehicle(brain(spare))) << "mounting while ridden throws the driver off";
  EXPECT_EQ(brain(rider)->get_vehicle_slave(), nullptr);
  EXPECT_FALSE(rider->has_parent());
  EXPECT_TRUE(rider->physical_ifc()->is_enabled());
  EXPECT_EQ(in_slot(rider, 1), "");
  EXPECT_TRUE(has_event("vehicle: RIDER dismounts MULE"));
}

// Once a vehicle rides another, names are combined. The top rider's key is its vehicle's name and
// then the one below, "M_B", for the seat as well as for the idle M_B_IDLE; the two vehicles put
// each other's name before VEHICLE_IDLE.
TEST_F(links, a_vehicle_that_rides_another_keys_the_offset_by_both_names_and_idles_in_slot_8)
{
  entity* bottom = body("BOTTOM", {0.0f, 0.0f, 0.0f});
  entity* middle = body("MIDDLE", {0.0f, 1.0f, 0.0f});
  entity* top = body("TOP", {0.0f, 2.0f, 0.0f});
  brain(bottom)->create_vehicle_ifc()->name = "B";
  brain(middle)->create_vehicle_ifc()->name = "M";
  give_animations(middle, {{"B_VEHICLE_IDLE", 1.0f}});
  give_animations(bottom, {{"M_VEHICLE_IDLE", 1.0f}});
  give_animations(top, {{"M_B_IDLE", 1.0f}});
  vehicle_offset_info seat;
  seat.offset = {0.0f, 3.0f, 0.0f};
  seat.defined = true;
  brain(top)->create_vehicle_ifc()->insert_vehicle_offset("M_B", seat);
  // The order matters: the middle one must already ride when the top one mounts, or the key would
  // be plain "M" and the "M_B" seat would not be found.
  ASSERT_TRUE(brain(middle)->mount_vehicle(brain(bottom)));
  ASSERT_TRUE(brain(top)->mount_vehicle(brain(middle)));
  EXPECT_TRUE(brain(top)->get_mount_info().defined);
  EXPECT_EQ(in_slot(middle, 8), "B_VEHICLE_IDLE");
  EXPECT_EQ(in_slot(bottom, 8), "M_VEHICLE_IDLE");
  EXPECT_EQ(in_slot(top, 8), "M_B_IDLE");
  brain(middle)->dismount_vehicle();
  EXPECT_EQ(brain(top)->get_vehicle_slave(), nullptr) << "the chain comes apart from the top";
  EXPECT_EQ(in_slot(top, 8), "");
  EXPECT_EQ(in_slot(bottom, 8), "");
}

// A rider's brain does not move itself: goto_position() goes to the vehicle's locomotion, and the
// rider's reached_dest() follows the vehicle's when the rider's brain advances.
TEST_F(links, a_riders_requests_reach_its_vehicle_which_its_goal_keeps_still_and_its_arrival_is_the_riders)
{
  entity* vehicle = body("MULE", {0.0f, 0.0f, 0.0f});
  entity* rider = body("RIDER", {2.0f, 0.0f, 0.0f});
  brain(vehicle)->set_locomotion(std::make_unique<ai_locomotion_walk>(brain(vehicle)));
  ASSERT_TRUE(brain(rider)->mount_vehicle(brain(vehicle)));
  brain(vehicle)->frame_advance(frame_time);
  ASSERT_EQ(brain(vehicle)->get_current_goal()->get_type(), pstring("VEHICLE"));
  // Above the 1000.5 of a carried character's grapple goal, so the vehicle goal wins if both
  // apply.
  EXPECT_EQ(brain(vehicle)->get_current_goal()->priority, 1002.0f);
  EXPECT_TRUE(brain(rider)->goto_position({3.0f, 0.0f, 3.0f}, 0.5f, false, false, false));
  EXPECT_NEAR((brain(vehicle)->get_locomotion()->get_destination() - vector3d{3.0f, 0.0f, 3.0f}).length(), 0.0f,
              1e-6f);
  brain(rider)->frame_advance(frame_time);
  EXPECT_FALSE(brain(rider)->reached_dest()) << "the vehicle has not arrived";
  // Set by hand in place of a real walk; the rider takes it over in its next frame.
  brain(vehicle)->set_reached_dest(true);
  brain(rider)->frame_advance(frame_time);
  EXPECT_TRUE(brain(rider)->reached_dest());
}

TEST_F(links, dismounting_a_helicopter_leaves_its_gravity_off_and_ends_its_drive)
{
  entity* heli = body("HELI", {0.0f, 1.0f, 0.0f});
  entity* rider = body("RIDER", {2.0f, 0.0f, 0.0f});
  // The brain owns the locomotion. The raw pointer is kept just to question the derived type, and
  // is valid as long as the brain holds this object.
  auto* l = new ai_locomotion_helicopter(brain(heli));
  brain(heli)->set_locomotion(std::unique_ptr<ai_locomotion>(l));
  ASSERT_TRUE(brain(rider)->mount_vehicle(brain(heli)));
  brain(rider)->begin_drive(false);
  EXPECT_TRUE(l->is_driving()) << "through the riding chain";
  // body() starts with gravity off, so it is turned on here; otherwise the check after the
  // dismount would pass without the dismount doing anything.
  heli->physical_ifc()->set_gravity(true);
  brain(rider)->dismount_vehicle();
  EXPECT_FALSE(heli->physical_ifc()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FALSE(l->is_driving());
  EXPECT_TRUE(rider->are_terrain_collisions_active());
}

// The parent chain must stay free of loops. A rider becomes the vehicle's child, so neither the
// rider itself nor something already hanging from it can be its vehicle.
TEST_F(links, a_mount_that_would_close_a_loop_is_refused_with_the_reason)
{
  entity* a = body("A", {0.0f, 0.0f, 0.0f});
  entity* b = body("B", {2.0f, 0.0f, 0.0f});
  const std::string self = reports_of([&] { EXPECT_FALSE(brain(a)->mount_vehicle(brain(a))); });
  EXPECT_NE(self.find("Vehicle 'A' can not be mounted"), std::string::npos) << self;
  EXPECT_EQ(brain(a)->get_vehicle_driver(), nullptr);
  // The snap makes B a child of A. Mounting B would then make A a child of its own child.
  ASSERT_TRUE(brain(a)->set_grapple_slave(brain(b), true));
  const std::string carried = reports_of([&] { EXPECT_FALSE(brain(a)->mount_vehicle(brain(b))); });
  EXPECT_NE(carried.find("Vehicle 'B' can not be mounted"), std::string::npos) << "it hangs from the rider";
  EXPECT_FALSE(a->has_parent());
  // B already hangs from A, so riding A adds no loop, and being carried does not stop it from
  // mounting.
  ASSERT_TRUE(brain(b)->mount_vehicle(brain(a))) << "the other way round is no loop";
  EXPECT_EQ(brain(b)->get_vehicle_slave(), brain(a));
}

// Goes through the four ends of the two links, destroying the carrier, the slave, the vehicle and
// the rider in turn. The surviving partner must be left without a link to a brain that is gone.
TEST_F(links, a_destroyed_brain_lets_its_partners_go_as_a_put_down_or_a_dismount_would)
{
  entity* owner = body("OWNER", {0.0f, 0.0f, 0.0f});
  entity* slave = body("SLAVE", {2.0f, 0.0f, 0.0f});
  signal_count put_down(slave, entity::PUT_DOWN);
  ASSERT_TRUE(brain(owner)->set_grapple_slave(brain(slave), true));
  owner->destroy_ai_ifc();
  EXPECT_EQ(brain(slave)->get_grapple_owner(), nullptr);
  EXPECT_FALSE(slave->has_parent());
  EXPECT_TRUE(slave->are_collisions_active());
  EXPECT_TRUE(slave->allow_targeting());
  EXPECT_EQ(put_down.count, 1);

  entity* carrier = body("CARRIER", {0.0f, 0.0f, 3.0f});
  // Picking up the same slave again works just because losing its first owner freed it completely.
  ASSERT_TRUE(brain(carrier)->set_grapple_slave(brain(slave), true));
  slave->destroy_ai_ifc();
  EXPECT_EQ(brain(carrier)->get_grapple_slave(), nullptr);
  // The stored handle is looked at too, since get_grapple_slave() could return null for a brain
  // that is gone while the handle still names its entity.
  EXPECT_TRUE(brain(carrier)->get_grapple_ifc()->slave == 0) << "no link left to it";
  EXPECT_FALSE(slave->has_parent());

  entity* vehicle = body("MULE", {3.0f, 0.0f, 0.0f});
  entity* rider = body("RIDER", {3.0f, 0.0f, 2.0f});
  give_animations(vehicle, {{"VEHICLE_IDLE", 2.0f}});
  ASSERT_TRUE(brain(rider)->mount_vehicle(brain(vehicle)));
  vehicle->destroy_ai_ifc();
  EXPECT_EQ(brain(rider)->get_vehicle_slave(), nullptr);
  EXPECT_FALSE(rider->has_parent());
  EXPECT_TRUE(rider->physical_ifc()->is_enabled());
  // The vehicle's entity outlives its brain, so its idle has to be stopped on the way out or it
  // would play on.
  EXPECT_EQ(in_slot(vehicle, 1), "");

  entity* mule = body("MULE2", {-3.0f, 0.0f, 0.0f});
  // The carrier can be used again as a rider because its slave's link went with the slave's brain.
  ASSERT_TRUE(brain(carrier)->mount_vehicle(brain(mule)));
  carrier->destroy_ai_ifc();
  EXPECT_EQ(brain(mule)->get_vehicle_driver(), nullptr);
  EXPECT_TRUE(brain(mule)->can_be_mounted());
}

TEST_F(links, ai_file_entries_carry_and_mount_named_characters_and_report_those_that_refuse)
{
  entity* slave = body("CRATEGUY", {2.0f, 0.0f, 0.0f});
  entity* mule = body("MULE", {-2.0f, 0.0f, 0.0f});
  body("UNWILLING", {0.0f, 0.0f, 3.0f}, 0.0f, 0.0f);
  signal_count picked(slave, entity::PICKED_UP);
  // A plain character without the two goals from body(): consent is asked of the one to be carried
  // or mounted, not of the one who acts.
  entity* carrier = character("CARRIER", {0.0f, 0.0f, 0.0f}, 0, 0);
  // Entries take effect in the order read: the offset record stands before its carry so that the
  // pick-up can use it, and hack_rotate_deg turns the slave picked up just before. Names are in
  // lower case here yet find CRATEGUY and MULE. The last chunkend closes the block that
  // read_data() itself reads.
  disc.write("links.txt", "grapple:\n  offset: crateguy\n    pos 0 2 0\n    owner_putdown_anim drop\n"
                          "    slave_throw_anim tossed\n  chunkend\n  carry crateguy\n"
                          "  hack_rotate_deg 0 90 0\n  carry nobody\n  carry unwilling\nchunkend\n"
                          "vehicle:\n  name rider\n  offset: mule\n    pos 0 1 0\n  chunkend\n  mount mule\n"
                          "  mount unwilling\n  mount ghost\nchunkend\nchunkend\n");
  // Must be set before the file is read, as the carry looks up the record under this name.
  brain(slave)->create_grapple_ifc()->name = "CRATEGUY";
  const std::string reports = reports_of([&] {
    chunk_file f;
    f.open(stringx("links.txt"), chunk_file::text_only | 1);
    brain(carrier)->read_data(f);
  });
  EXPECT_EQ(brain(carrier)->get_grapple_slave(), brain(slave));
  EXPECT_EQ(picked.count, 1);
  const grapple_offset_info r = brain(carrier)->get_grapple_ifc()->get_grapple_offset("CRATEGUY");
  EXPECT_EQ(std::string(r.owner_putdown_anim.c_str()), "drop") << "the put-down and throw animations kept";
  EXPECT_EQ(std::string(r.slave_throw_anim.c_str()), "tossed");
  // Not given in the file, so the record keeps its default next to the two animations that were
  // read.
  EXPECT_EQ(std::string(r.owner_throw_anim.c_str()), "GRAPPLE_THROW");
  EXPECT_NEAR(slave->get_abs_position().y - carrier->get_abs_position().y, 2.0f, 1e-4f) << "at the record's offset";
  EXPECT_NEAR(std::fabs(slave->get_abs_po().get_facing().x), 1.0f, 1e-3f) << "turned by the hack";
  EXPECT_EQ(brain(carrier)->get_vehicle_slave(), brain(mule));
  EXPECT_EQ(std::string(brain(carrier)->get_vehicle_name().c_str()), "RIDER");
  EXPECT_NE(reports.find("No Slave found! 'NOBODY'"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Slave 'UNWILLING' can not be carried"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Vehicle 'UNWILLING' can not be mounted"), std::string::npos) << reports;
  EXPECT_NE(reports.find("No vehicle found! 'GHOST'"), std::string::npos) << reports;
  EXPECT_EQ(brain(carrier)->get_vehicle_slave(), brain(mule)) << "a refused mount keeps the current one";
}

// The scene takes the rider off its vehicle and puts it back on, so the link and the idle survive,
// but without the parent: the scene places the rider itself, and a parent would add the vehicle's
// placement.
TEST_F(links, a_scene_animation_dismounts_and_remounts_a_rider_and_frees_it_from_its_seat)
{
  entity* vehicle = body("MULE", {0.0f, 0.0f, 0.0f});
  entity* rider = body("RIDER", {2.0f, 0.0f, 0.0f});
  give_animations(rider, {{"MULE_IDLE", 2.0f}});
  brain(vehicle)->create_vehicle_ifc()->name = "MULE";
  ASSERT_TRUE(brain(rider)->mount_vehicle(brain(vehicle)));
  ASSERT_TRUE(rider->has_parent());
  const std::vector<unsigned char> bytes = write_scene_anim(
      *parse_scene_anim_desc("entity RIDER\nduration 1\nnode -\n  position 0 0 2 0\nend\nendentity\n"));
  // Stored as 32-bit words to give the data an alignment that a byte vector does not promise. The
  // size is rounded up with one word to spare: 10 bytes give 13 / 4 + 1 = 4 words. The image is
  // declared before the scene, so it is destroyed after it.
  std::vector<std::uint32_t> image((bytes.size() + 3) / 4 + 1, 0u);
  std::memcpy(image.data(), bytes.data(), bytes.size());
  scene_anim scene;
  ASSERT_TRUE(scene.binary_fixup(reinterpret_cast<unsigned char*>(image.data()),
                                 static_cast<std::uint32_t>(bytes.size()), "ride.snmb"));
  std::vector<scene_anims_info> records;
  // The mount above already logged "RIDER mounts MULE"; without the clearing that line would
  // satisfy the check for the remount.
  event_lines.clear();
  scene.play(records, 1, 0);
  EXPECT_TRUE(has_event("vehicle: RIDER dismounts MULE"));
  EXPECT_TRUE(has_event("vehicle: RIDER mounts MULE"));
  EXPECT_EQ(brain(rider)->get_vehicle_slave(), brain(vehicle)) << "riding again";
  EXPECT_FALSE(rider->has_parent()) << "free of the seat for the scene";
  EXPECT_EQ(in_slot(rider, 1), "MULE_IDLE");
  // A static call, so what it takes back belongs to no single brain. It ends the disabling that
  // goes with the scene, so that it does not reach into later tests.
  ai_interface::pop_disable_all(false);
}
