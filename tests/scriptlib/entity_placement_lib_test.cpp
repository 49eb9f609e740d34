/*
 * Checks the script calls that read and set an entity's placement, and the C++ function
 * entity_set_abs_po. The script tests load a level of a few entities, step frames so that the
 * script runs, and compare its statics or the entities themselves with placements worked out by
 * hand. The camera test adds a priority that decides whether a thread may move the scripted
 * camera. The last test builds a chain of three linked entities without a level, to reach stale
 * and scaled parents directly.
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr float pi = 3.14159265f;

// Tighter than a timed motion would allow, since the placements here are set in one step or moved
// in very few.
void expect_near(const vector3d& got, const vector3d& want, const char* what)
{
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// PROP stands at (1, 0, 1) facing +z; TURNED at (0, 1, 0) faces +x; CHILD hangs below
// TURNED. Statics: 0 PROP's position; 12 TURNED's facing; 24 its x axis; 36 its y axis; 48
// CHILD's relative position; 60 the angle of a point ahead of PROP; 64 of a point on its +x
// side; 68 of its own position; 72 a hiding point with nobody's AI; 84 PROP's detonate
// position.
const char readers_script[] = R"sx(object _objects global
static 96
function _objects()
psh obj entity CHILD
psh obj entity TURNED
bsl entity "set_parent_rel(entity)"
psh obj entity PROP
bsl entity "get_abs_position()"
pop static size 12 _objects 0
psh obj entity TURNED
bsl entity "get_facing()"
pop static size 12 _objects 12
psh obj entity TURNED
bsl entity "get_x_facing()"
pop static size 12 _objects 24
psh obj entity TURNED
bsl entity "get_y_facing()"
pop static size 12 _objects 36
psh obj entity CHILD
bsl entity "get_rel_position()"
pop static size 12 _objects 48
psh obj entity PROP
psh imm 1
psh imm 0
psh imm 5
bsl entity "rel_angle(vector3d)"
pop static _objects 60
psh obj entity PROP
psh imm 3
psh imm 0
psh imm 1
bsl entity "rel_angle(vector3d)"
pop static _objects 64
psh obj entity PROP
psh imm 1
psh imm 0
psh imm 1
bsl entity "rel_angle(vector3d)"
pop static _objects 68
psh obj entity PROP
psh imm 4
psh imm 0
psh imm 4
psh imm 2
bsl entity "get_hidey_pos(vector3d,num)"
pop static size 12 _objects 72
psh obj entity PROP
bsl entity "get_detonate_position()"
pop static size 12 _objects 84
ret
end
)sx";

// TURNED looks along +x, so its x axis is (0, 0, -1). CHILD's line is read as a world placement
// first; once the script links it, the same numbers count in TURNED's frame.
const char scene_entities[] = "entity PROP levels\\prop pos 1 0 1 chunkend\n"
                              "entity TURNED levels\\prop pos 0 1 0 lookat 1 1 0 chunkend\n"
                              "entity CHILD levels\\prop pos 0.5 0 2 chunkend\n";

class entity_placement_lib : public object_lib_level
{
};

// One frame is enough, because the script has no waits and writes all its statics in a single
// pass.
TEST_F(entity_placement_lib, scripts_read_positions_axes_and_angles)
{
  load(readers_script, scene_entities);
  frame();
  ASSERT_TRUE(script::gso) << reports;
  expect_near(vec(0), {1, 0, 1}, "position");
  expect_near(vec(12), {1, 0, 0}, "facing of the turned entity");
  expect_near(vec(24), {0, 0, -1}, "its x axis");
  expect_near(vec(36), {0, 1, 0}, "its y axis");
  expect_near(vec(48), {0.5f, 0, 2}, "the child keeps its relative placement");
  // TURNED's position (0, 1, 0) plus 0.5 along its x axis (0, 0, -1) plus 2 along its facing (1,
  // 0, 0) gives (2, 1, -0.5).
  expect_near(named("CHILD")->get_abs_position(), {2, 1, -0.5f}, "and reads it in its parent's frame");
  EXPECT_NEAR(num(60), 0.0f, 1e-6f) << "ahead";
  // The point (3, 0, 1) lies two units to the +x side of PROP, which faces +z. Angles toward +x
  // are negative, the same sense in which a positive turn about the up axis takes +z to -x.
  EXPECT_NEAR(num(64), -pi / 2, 1e-5f) << "on the +x side";
  // The point coincides with the entity, so there is no direction to measure and the result is 0.
  EXPECT_FLOAT_EQ(num(68), 0.0f) << "its own position";
  expect_near(vec(72), {4, 0, 4}, "without the hero's AI the point itself");
  expect_near(vec(84), {1, 0, 1}, "detonate position");
}

// Statics: 0 the handle of the entity to set, poked in by the test.
const char setters_script[] = R"sx(object _objects global
static 4
function _objects()
bsl "wait_frame()"
psh obj entity DROP
psh obj entity TURNED
bsl entity "set_parent(entity)"
psh obj entity DROP
psh imm 0
bsl entity "set_parent(entity)"
psh obj entity UP
psh imm 0
psh imm 1
psh imm 0
bsl entity "set_xz_facing(vector3d)"
psh obj entity DOWN
psh imm 0
psh imm -1
psh imm 0
bsl entity "set_xz_facing(vector3d)"
psh obj entity ALMOST
psh imm 0
psh imm 0.94
psh imm -0.1
bsl entity "set_xz_facing(vector3d)"
psh obj entity ABOVE
psh imm 0
psh imm 7
psh imm 0
bsl entity "set_abs_xz_facing(vector3d)"
psh obj entity POINTED
psh imm -3
psh imm 1
psh imm 0
bsl entity "set_abs_xz_facing(vector3d)"
psh obj entity SKEW
psh imm 0
psh imm 0
psh imm 2
psh imm 0
psh imm 2
psh imm 0
bsl entity "set_facing(vector3d,vector3d)"
psh obj entity LOOKER
psh imm 0
psh imm 0
psh imm -1
bsl entity "set_po_facing(vector3d)"
psh obj entity MOVED
psh imm 2
psh imm 0
psh imm 3
bsl entity "set_rel_position(vector3d)"
psh obj entity FAST
psh imm 0
psh imm 0
psh imm 1
bsl entity "set_velocity(vector3d)"
ret
end
)sx";

// The entities under test start turned to +x, so an unchanged facing of (1, 0, 0) can be told from
// one that was set. Each setter gets an entity of its own, so that no result depends on an earlier
// call.
TEST_F(entity_placement_lib, scripts_set_parents_positions_and_facings)
{
  std::string lines = scene_entities;
  for (const char* name : {"DROP", "UP", "DOWN", "ALMOST", "ABOVE", "POINTED", "SKEW", "LOOKER", "MOVED", "FAST"})
    lines += std::string("entity ") + name + " levels\\prop pos 0 1 0 lookat 1 1 0 chunkend\n";
  load(setters_script, lines);
  // Created before the frames run, so that the physical interface exists when the script calls
  // set_velocity on FAST.
  physical_interface* fast = named("FAST")->create_physical_ifc();
  // The script waits a frame before its first call, so the setters run in the second of these two
  // frames.
  frame();
  frame();
  ASSERT_TRUE(script::gso) << reports;
  entity* drop = named("DROP");
  EXPECT_FALSE(drop->has_parent());
  expect_near(drop->get_abs_position(), {0, 1, 0}, "the relative placement reads as world coordinates");
  // Neither straight up nor straight down has a level direction to face.
  expect_near(named("UP")->get_abs_po().get_z_facing(), {1, 0, 0}, "up: unchanged");
  expect_near(named("DOWN")->get_abs_po().get_z_facing(), {1, 0, 0}, "down: unchanged");
  expect_near(named("DOWN")->get_abs_po().get_x_facing(), {0, 0, -1}, "down: x axis unchanged");
  // The limit applies to the y component as given, not to a normalised direction: (0, 0.94, -0.1)
  // has y 0.94, but scaled to length 1 it would have about 0.994 and count as straight up.
  expect_near(named("ALMOST")->get_abs_po().get_z_facing(), {0, 0, -1}, "just below 0.95 turns level");
  expect_near(named("ABOVE")->get_abs_po().get_z_facing(), {1, 0, 0}, "a point straight above: unchanged");
  expect_near(named("POINTED")->get_abs_po().get_z_facing(), {-1, 0, 0}, "toward the point, level");
  // With y up and the facing -x, up x facing gives (0, 0, 1), so the axes stay right-handed after
  // the turn.
  expect_near(named("POINTED")->get_abs_po().get_x_facing(), {0, 0, 1}, "side axis level");
  // The script passes facing (0, 0, 2) and then up (0, 2, 0); the axes must come back with length
  // 1, so that set_facing does not scale the entity.
  const po& skew = named("SKEW")->get_abs_po();
  expect_near(skew.get_z_facing(), {0, 0, 1}, "facing normalised");
  expect_near(skew.get_y_facing(), {0, 1, 0}, "up normalised");
  expect_near(skew.get_x_facing(), {1, 0, 0}, "side = up x facing");
  expect_near(named("LOOKER")->get_abs_po().get_z_facing(), {0, 0, -1}, "along the world direction");
  expect_near(named("LOOKER")->get_abs_position(), {0, 1, 0}, "in place");
  expect_near(named("MOVED")->get_abs_position(), {2, 0, 3}, "moved");
  // The script gives (0, 0, 1). FAST faces +x, so its own z axis is world (1, 0, 0).
  expect_near(fast->get_velocity(), {1, 0, 0}, "the velocity given in its own axes, along its facing");
  // Passing 0 to set_parent is the regular way to unlink an entity and must not be reported as a
  // null argument.
  EXPECT_EQ(reports.find("null"), std::string::npos) << reports;
}

// A thread whose camera priority is not the scripted camera's changes nothing of it; one
// with the camera's priority does. Statics: 0 the scripted camera's handle, poked in.
const char camera_script[] = R"sx(object _objects global
static 4
function _objects()
bsl "wait_frame()"
psh static _objects 0
psh imm 1
psh imm 2
psh imm 3
bsl entity "set_rel_position(vector3d)"
psh static _objects 0
psh imm 0
psh imm 0
psh imm 1
psh imm 0
psh imm 1
psh imm 0
bsl entity "set_facing(vector3d,vector3d)"
psh static _objects 0
psh imm 4
psh imm 0
psh imm 0
psh imm 1
bsl entity "wait_translate(vector3d,num)"
psh imm 5
bsl "set_camera_priority(num)"
psh static _objects 0
psh imm 0
psh imm 0
psh imm 1
psh imm 0.5
bsl entity "wait_translate(vector3d,num)"
ret
end
)sx";

// Frames of 0.25 s are counted here: the script's own wait_frame, the frame that makes the blocked
// calls, four for the blocked second and two for the half-second move, eight in all.
TEST_F(entity_placement_lib, the_camera_check_blocks_threads_without_the_cameras_priority)
{
  load(camera_script, "");
  ASSERT_TRUE(script::gso) << reports;
  // The 5 is the camera's priority. It has to equal the number the script later passes to
  // set_camera_priority, or the second wait would move nothing either.
  world->enable_jorby_cam(true, 5.0f);
  entity* camera = world->get_jorby_camera_entity();
  const std::uint32_t handle = script_handles::of(camera);
  // The script pushes this slot as an entity, so the handle's four bytes are copied in unchanged,
  // not converted to a number. It has to be in place before the first frame runs the script.
  std::memcpy(script::gso->get_static_block().at(0, 4), &handle, 4);
  const vector3d start = camera->get_abs_position();
  frame();
  expect_near(camera->get_abs_position(), start, "set_rel_position blocked");
  // This facing makes the camera's own axes equal to the world's, so the later own-axis move of
  // (0, 0, 1) can be compared directly with a world offset.
  expect_near(camera->get_abs_po().get_z_facing(), {0, 0, 1}, "set_facing is not checked");
  // The blocked wait lasts its second, moving nothing; then the thread takes the priority.
  for (int i = 0; i < 4; ++i)
  {
    frame();
    expect_near(camera->get_abs_position(), start, "blocked wait");
  }
  // The first of these frames ends the blocked second, takes the priority and starts the second
  // wait; the other two carry it through its 0.5 s.
  frame();
  frame();
  frame();
  expect_near(camera->get_abs_position(), start + vector3d{0, 0, 1}, "moved with the camera's priority");
}

// The placement a child stores is relative, so entity_set_abs_po has to derive it from the wanted
// world placement and the inverse of the parent's. The cases go from no parent to a parent whose
// absolute placement is stale and then to one with a scale.
TEST(entity_set_abs_po, places_roots_children_of_stale_and_scaled_parents)
{
  entity parent(entity_id("PARENT"), 0);
  entity child(entity_id("CHILD"), 0);
  entity grandchild(entity_id("GRANDCHILD"), 0);
  po wanted;
  wanted.set_rot(vector3d{0, 1, 0}, 0.5f);
  wanted.set_position({1, 2, 3});
  entity_set_abs_po(&parent, wanted);
  // Comparing the bytes rules out a detour through an inverse and a product, which would leave
  // rounding differences even for a root.
  EXPECT_EQ(std::memcmp(&parent.get_rel_po(), &wanted, sizeof wanted), 0) << "a root takes it bit for bit";
  child.link_ifc()->set_parent(&parent);
  grandchild.link_ifc()->set_parent(&child);
  po moved;
  moved.set_position({-4, 0, 2});
  // The parent's absolute placement is out of date: it is brought up to date first.
  po parent_now;
  parent_now.set_rot(vector3d{1, 0, 0}, 1.0f);
  parent_now.set_position({0, 5, 0});
  // Only the relative placement is replaced. The child comes out right only if the inverse is
  // taken from this new placement and not from the earlier one at (1, 2, 3).
  parent.set_rel_po(parent_now);
  entity_set_abs_po(&child, moved);
  expect_near(child.get_abs_position(), {-4, 0, 2}, "child placed in the world");
  expect_near(child.get_abs_po().get_z_facing(), {0, 0, 1}, "and turned as asked");
  // The grandchild's absolute placement depends on the child's, so the flag must be set for it to
  // be worked out again.
  EXPECT_TRUE(grandchild.get_bone_flag(bone::BONE_DIRTY)) << "descendants marked";
  // The rigid inverse does not undo a scaled parent's scale: the scale is applied once by the
  // inverse and once more by the parent.
  po scaled;
  scaled.set_scale({2, 2, 2});
  parent.set_rel_po(scaled);
  entity_set_abs_po(&child, moved);
  // Traced for (-4, 0, 2): the inverse, which only transposes the axes, multiplies by 2 and gives
  // (-8, 0, 4); the parent's scale of 2 then gives (-16, 0, 8).
  expect_near(child.get_abs_position(), {-16, 0, 8}, "scaled twice by the parent");
  // Both links are taken apart while all three local entities still exist, before the end of the
  // scope destroys them.
  child.link_ifc()->clear_parent();
  grandchild.link_ifc()->clear_parent();
}
} // namespace
