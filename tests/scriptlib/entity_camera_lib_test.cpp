#include "object_lib_fixture.h"

#include "camera/jorby_camera.h"
#include "entity/entity.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
void expect_near(const vector3d& got, const vector3d& want, const std::string& what, float tolerance = 1e-4f)
{
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// TARGET stands at (1, 1, 1) turned to face +x; PARENT at (2, 0, 0). CHILD and WORLD_CHILD
// hang on PARENT; CHILD snaps to TARGET's placement taken in PARENT's frame, WORLD_CHILD and
// LOOSE onto TARGET in the world. Statics: 0, 12 and 24 their positions; 36 CHILD's facing.
const char snap_script[] = R"sx(object _objects global
static 48
function _objects()
psh obj entity CHILD
psh obj entity PARENT
bsl entity "set_parent(entity)"
psh obj entity WORLD_CHILD
psh obj entity PARENT
bsl entity "set_parent(entity)"
psh obj entity CHILD
psh obj entity TARGET
bsl entity "snap_to(entity)"
psh obj entity WORLD_CHILD
psh obj entity TARGET
bsl entity "abs_snap_to(entity)"
psh obj entity LOOSE
psh obj entity TARGET
bsl entity "abs_snap_to(entity)"
psh obj entity CHILD
bsl entity "get_abs_position()"
pop static size 12 _objects 0
psh obj entity WORLD_CHILD
bsl entity "get_abs_position()"
pop static size 12 _objects 12
psh obj entity LOOSE
bsl entity "get_abs_position()"
pop static size 12 _objects 24
psh obj entity CHILD
bsl entity "get_facing()"
pop static size 12 _objects 36
ret
end
)sx";

const char snap_entities[] = "entity TARGET levels\\prop pos 1 1 1 lookat 2 1 1 chunkend\n"
                             "entity PARENT levels\\prop pos 2 0 0 chunkend\n"
                             "entity CHILD levels\\prop pos 0 0 0 chunkend\n"
                             "entity WORLD_CHILD levels\\prop pos 0 0 0 chunkend\n"
                             "entity LOOSE levels\\prop pos -3 0 -3 chunkend\n";

// A director of the camera's priority 5 sets its target and roll and slides it at speed 4 to
// (4, 0, 0), looking at (0, 0, 4) with a roll of 1, one step a frame until it arrives; a
// rival of priority 0 tries to aim it every frame. PROP is asked to slide too. Statics: 0
// the director's calls; 4 its last result; 8 the rival's; 12 PROP's.
const char slide_script[] = R"sx(object _objects global
static 16
function _objects()
psh imm 0
pop static _objects 0
spn func _objects director
spn func _objects rival
ret
end
function director()
psh imm 5
bsl "set_camera_priority(num)"
psh obj entity JORBY_CAM
psh imm 1
psh imm 2
psh imm 3
bsl entity "camera_set_target(vector3d)"
psh obj entity JORBY_CAM
psh imm 0.5
bsl entity "camera_set_roll(num)"
psh obj entity JORBY_CAM
psh imm 0
bsl entity "camera_set_collide_with_world(num)"
slide:
psh static _objects 0
psh imm 1
add
pop static _objects 0
psh obj entity JORBY_CAM
psh imm 4
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 4
psh imm 1
psh imm 4
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 4
psh static _objects 4
bf next
ret
next:
bsl "wait_frame()"
bra slide
ret
end
function rival()
aim:
psh obj entity JORBY_CAM
psh imm 9
psh imm 9
psh imm 9
bsl entity "camera_set_target(vector3d)"
psh obj entity JORBY_CAM
psh imm 3
bsl entity "camera_set_roll(num)"
psh obj entity JORBY_CAM
psh imm 1
bsl entity "camera_set_collide_with_world(num)"
psh obj entity JORBY_CAM
psh imm 9
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 8
psh obj entity PROP
psh imm 9
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 12
bsl "wait_frame()"
bra aim
ret
end
)sx";

class entity_camera_lib : public object_lib_level
{
protected:
  jorby_camera& state() { return *world->get_jorby_camera(); }
  entity& camera() { return *world->get_jorby_camera_entity(); }
};

TEST_F(entity_camera_lib, snaps_place_in_the_parents_frame_or_in_the_world)
{
  load(snap_script, snap_entities);
  reports.clear();
  frame();
  ASSERT_TRUE(script::gso) << reports;
  expect_near(vec(0), {3, 1, 1}, "snap_to takes the world placement as one in the parent's frame");
  expect_near(vec(36), {1, 0, 0}, "and its facing");
  expect_near(vec(12), {1, 1, 1}, "abs_snap_to places a child on the target in the world");
  expect_near(vec(24), {1, 1, 1}, "and an entity without a parent");
  EXPECT_EQ(reports, "");
}

TEST_F(entity_camera_lib, a_slide_arrives_only_through_repeated_calls_and_a_rival_thread_is_blocked)
{
  load(slide_script, "entity PROP levels\\prop pos 1 0 1 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  reports.clear();
  world->enable_jorby_cam(true, 5.0f);
  frame();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f);
  expect_near(camera().get_abs_position(), {1, 0, 0}, "a quarter of the way");
  expect_near(state().get_look_target(), {0.75f, 1.5f, 3.25f}, "the target a quarter of the way from (1, 2, 3)");
  EXPECT_FLOAT_EQ(state().get_roll(), 0.625f);
  EXPECT_FALSE(state().collides_with_world()) << "the rival's switch is blocked";
  EXPECT_EQ(num(8), 0.0f) << "the rival's slide is blocked";
  EXPECT_EQ(num(12), 0.0f) << "another entity never slides";
  expect_near(named("PROP")->get_abs_position(), {1, 0, 1}, "PROP stays");
  // Each step covers a quarter of what is left: the position, the last to come within 0.01,
  // does so at the 21st call.
  for (int call = 2; call <= 20; ++call)
  {
    frame();
    ASSERT_EQ(num(0), static_cast<float>(call));
    ASSERT_EQ(num(4), 0.0f) << "call " << call;
  }
  frame();
  EXPECT_EQ(num(0), 21.0f);
  EXPECT_EQ(num(4), 1.0f) << "arrived";
  expect_near(camera().get_abs_position(), {4, 0, 0}, "at the goal", 0.01f);
  expect_near(state().get_look_target(), {0, 0, 4}, "looking at it", 0.01f);
  EXPECT_NEAR(state().get_roll(), 1.0f, 0.01f);
  EXPECT_EQ(reports, "");
}

// With the camera's priority, one thread slides it at speeds 1, 0.5 and 4 in turn (static 0
// to 8 the results, 12 to 44 the positions after each), then orbits it about (1, 0, 1):
// without a parent at a yaw of 0.00005 and a pitch of pi/2 (48 its position), hung on PARENT
// at (2, 0, 0) at yaw and pitch 0 (60), and slides there at speed 1 with a yaw of pi/2 (72 its
// position, 84 the result).
const char orbit_script[] = R"sx(object _objects global
static 96
function _objects()
psh imm 5
bsl "set_camera_priority(num)"
psh obj entity JORBY_CAM
psh imm 4
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 0
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 12
psh obj entity JORBY_CAM
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0.5
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 4
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 24
psh obj entity JORBY_CAM
psh imm 4
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 4
bsl entity "camera_slide_to(vector3d,vector3d,num,num)"
pop static _objects 8
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 36
psh obj entity JORBY_CAM
psh imm 1
psh imm 0
psh imm 1
psh imm 2
psh imm 0.00005
psh imm 1.5707964
bsl entity "camera_orbit(vector3d,num,num,num)"
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 48
psh obj entity JORBY_CAM
psh obj entity PARENT
bsl entity "set_parent(entity)"
psh obj entity JORBY_CAM
psh imm 1
psh imm 0
psh imm 1
psh imm 2
psh imm 0
psh imm 0
bsl entity "camera_orbit(vector3d,num,num,num)"
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 60
psh obj entity JORBY_CAM
psh imm 1
psh imm 0
psh imm 1
psh imm 2
psh imm 1.5707964
psh imm 0
psh imm 1
bsl entity "camera_slide_to_orbit(vector3d,num,num,num,num)"
pop static _objects 84
psh obj entity JORBY_CAM
bsl entity "get_abs_position()"
pop static size 12 _objects 72
psh obj entity JORBY_CAM
psh imm 0
bsl entity "set_parent(entity)"
ret
end
)sx";

TEST_F(entity_camera_lib, slides_at_each_speed_and_orbits_with_and_without_a_parent)
{
  load(orbit_script, "entity PARENT levels\\prop pos 2 0 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  world->enable_jorby_cam(true, 5.0f);
  frame();
  EXPECT_EQ(num(0), 1.0f) << "speed 1 arrives in one call";
  expect_near(vec(12), {4, 0, 0}, "speed 1");
  EXPECT_EQ(num(4), 1.0f) << "speed 0.5 is reported and arrives at once";
  expect_near(vec(24), {0, 0, 0}, "speed 0.5, taken as 1");
  EXPECT_NE(reports.find("slide_to requires that speed be >1.0f"), std::string::npos) << reports;
  EXPECT_EQ(num(8), 0.0f);
  expect_near(vec(36), {1, 0, 0}, "speed 4 covers a quarter");
  expect_near(vec(48), {3, 2, 1}, "a tiny yaw counts as 0; the pitch raises without drawing in");
  expect_near(vec(60), {3, 0, 1}, "the orbit is taken from the parent's position");
  expect_near(vec(72), {1, 0, 3}, "the slide at speed 1 reaches the orbit point");
  EXPECT_EQ(num(84), 1.0f);
  expect_near(state().get_look_target(), {1, 0, 1}, "the camera looks at the centre");
}

// Rolls at once (a time of 0, then a negative time), then over two seconds. Statics: 0 and
// 4 set after the two at once, 8 after the timed one.
const char roll_script[] = R"sx(object _objects global
static 12
function _objects()
psh imm 0
pop static _objects 8
psh obj entity JORBY_CAM
psh imm 1
psh imm 0
bsl entity "wait_camera_set_roll(num,num)"
psh imm 1
pop static _objects 0
psh obj entity JORBY_CAM
psh imm -1
psh imm -3
bsl entity "wait_camera_set_roll(num,num)"
psh imm 1
pop static _objects 4
psh obj entity JORBY_CAM
psh imm 1
psh imm 2
bsl entity "wait_camera_set_roll(num,num)"
psh imm 1
pop static _objects 8
ret
end
)sx";

TEST_F(entity_camera_lib, a_roll_over_time_ends_in_the_frame_its_time_is_spent)
{
  load(roll_script, "");
  ASSERT_TRUE(script::gso) << reports;
  frame();
  EXPECT_EQ(num(0), 1.0f) << "a time of 0 sets the roll at once";
  EXPECT_EQ(num(4), 1.0f) << "so does a negative time";
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(state().get_roll(), -1.0f);
  frame();
  EXPECT_FLOAT_EQ(state().get_roll(), -0.75f) << "an eighth of the way from -1 to 1";
  for (int i = 0; i < 6; ++i)
    frame();
  EXPECT_EQ(num(8), 0.0f) << "1.75 of 2 seconds";
  frame();
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(state().get_roll(), 1.0f);
}

TEST(jorby_camera, faces_its_target_turned_by_its_roll_unless_a_scene_drives_it)
{
  jorby_camera cam;
  po at;
  at.set_position({0, 0, -5});
  cam.set_rel_po(at);
  cam.camera_set_target({0, 0, 0});
  cam.frame_advance(0.1f);
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "facing the target");
  expect_near(cam.get_abs_po().get_x_facing(), {1, 0, 0}, "level");
  cam.camera_set_roll(1.5707964f);
  cam.frame_advance(0.1f);
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "still facing it");
  expect_near(cam.get_abs_po().get_x_facing(), {0, -1, 0}, "rolled a quarter turn about the view");
  cam.set_flag(EFLAG_EXTERNALLY_CONTROLLED, true);
  cam.camera_set_target({5, 0, -5});
  cam.frame_advance(0.1f);
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "a scene's track keeps it as it is");
}
} // namespace
