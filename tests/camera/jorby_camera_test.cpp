// The scripted camera's slides, orbits, roll and collision sweep.
#include "box_room.h"
#include "camera/jorby_camera.h"
#include "core/error.h"
#include "entity/entity_id.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The tolerance bounds each axis by itself, not the distance between the points, and a failed axis
// does not stop the other two from being checked.
void expect_near(const vector3d& a, const vector3d& b, const char* what, float tolerance = 1e-3f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST(jorby_camera, slides_cover_one_over_the_speed_of_the_way_and_arrive_when_all_three_are_close)
{
  jorby_camera cam;
  EXPECT_TRUE(cam.camera_slide_to({4, 0, 0}, {0, 0, 4}, 1.0f, 1.0f)) << "speed 1 arrives in one call";
  expect_near(cam.get_abs_position(), {4, 0, 0}, "there");

  // The count starts at 1 because the call that returns true ends the loop without reaching the
  // increment.
  int calls = 1;
  // Speed 4 leaves three quarters of each gap per call: 4 * 0.75^20 = 0.0127 is still too far, and
  // the next call leaves 0.0095.
  while (!cam.camera_slide_to({0, 0, 0}, {0, 0, 0}, 0.0f, 4.0f))
    ++calls;
  // 4 * 0.75^n < 0.01 first at n = 21.
  EXPECT_EQ(calls, 21);
  expect_near(cam.get_look_target(), {0, 0, 0}, "looking there", 0.01f);

  // A fresh camera has its position, target and roll at zero, so one call at speed 4 shows each
  // value at a quarter of what was asked.
  jorby_camera quarter;
  quarter.camera_slide_to({4, 0, 0}, {4, 0, 0}, 4.0f, 4.0f);
  expect_near(quarter.get_abs_position(), {1, 0, 0}, "a quarter of the position");
  expect_near(quarter.get_look_target(), {1, 0, 0}, "of the target");
  EXPECT_FLOAT_EQ(quarter.get_roll(), 1.0f) << "and of the roll";
}

TEST(jorby_camera, a_slide_slower_than_one_is_reported_and_arrives_at_once)
{
  // NaN is in the list because each ordered comparison with it is false: a plain test for a speed
  // below 1 would let it through.
  for (const float speed : {0.5f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()})
  {
    jorby_camera cam;
    // The count is kept outside the camera, so it is cleared for each speed to make the expected
    // number one report per slide.
    reset_report_counts();
    EXPECT_TRUE(cam.camera_slide_to({2, 1, 0}, {0, 1, 0}, 0.5f, speed)) << speed;
    EXPECT_EQ(reported_errors(), 1) << speed;
    expect_near(cam.get_abs_position(), {2, 1, 0}, "arrived");
    EXPECT_FLOAT_EQ(cam.get_roll(), 0.5f);
  }
}

TEST(jorby_camera, orbits_about_a_centre_and_faces_it)
{
  entity_manager registry;
  jorby_camera cam;
  cam.camera_orbit({1, 0, 1}, 5.0f, 0.0f, 0.0f);
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {6, 0, 1}, "5 along world x");
  expect_near(cam.get_abs_po().get_z_facing(), {-1, 0, 0}, "looking at the centre");

  // The elevation is 30 degrees, so y = 2 * sin 30 = 1, while z stays the full 2: the level radius
  // is not shortened by the cosine of the elevation.
  cam.camera_orbit({0, 0, 0}, 2.0f, 1.5707964f, 0.5235988f);
  expect_near(cam.get_abs_position(), {0, 1, 2}, "the angle turns toward +z, the elevation raises by r sin e");

  // Hung on a parent, the orbit is about the centre taken from the parent's position.
  entity parent(entity_id("PARENT"), 0);
  parent.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {2, 0, 0}));
  cam.link_ifc()->set_parent(&parent);
  // The centre less the parent's position is (-1, 0, 1); the radius of 2 along x makes that (1, 0,
  // 1), and adding the parent back gives (3, 0, 1).
  EXPECT_TRUE(cam.camera_slide_to_orbit({1, 0, 1}, 2.0f, 0.0f, 0.0f, 1.0f));
  expect_near(cam.get_rel_po().get_position(), {1, 0, 1}, "relative to the parent");
  expect_near(cam.get_abs_position(), {3, 0, 1}, "in the world");
}

TEST(jorby_camera, a_roll_turns_about_the_view_unless_it_is_tiny)
{
  jorby_camera cam;
  cam.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, -5}));
  cam.camera_set_roll(0.0009f);
  cam.frame_advance(0.02f);
  // An applied roll of 0.0009 would move this axis by about 0.0009, which the default tolerance of
  // 0.001 would hide, hence the tighter one.
  expect_near(cam.get_abs_po().get_x_facing(), {1, 0, 0}, "a roll below 0.001 is ignored", 1e-6f);
  cam.camera_set_roll(0.5f);
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "still facing the target");
  expect_near(cam.get_abs_po().get_x_facing(), {std::cos(0.5f), -std::sin(0.5f), 0}, "rolled");
}

TEST(jorby_camera, kept_out_of_the_world_it_stops_before_a_wall_and_sweeps_from_its_safe_place)
{
  entity_manager registry;
  box_room world;
  world.high.x = 5.0f;
  room_hooks hooks(world);
  jorby_camera cam;
  cam.camera_set_target({0, 0, 0});
  cam.camera_set_collide_with_world(true);
  // The slide itself does not collide: it asks for x = 8, and the frame that follows sweeps from
  // the target and stops at 5 - 0.3.
  cam.camera_slide_to({8, 0, 0}, {0, 0, 0}, 0.0f, 1.0f);
  cam.frame_advance(0.02f);
  EXPECT_NEAR(cam.get_abs_position().x, 4.7f, 1e-3f) << "0.3 in front of the wall";
  EXPECT_TRUE(cam.is_started());
  expect_near(cam.get_safe_position(), cam.get_abs_position(), "its safe place");

  // From the safe place on, a move along the wall is swept from there.
  cam.camera_slide_to({4.7f, 0, 3}, {0, 0, 0}, 0.0f, 1.0f);
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {4.7f, 0, 3}, "free along the wall", 2e-3f);

  // After a hand-over the sweep starts from the look target again: a place behind the wall
  // comes back inside.
  camera elsewhere(nullptr, entity_id("ELSEWHERE"), CAMERA);
  elsewhere.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {9, 0, 0}));
  cam.sync(elsewhere);
  EXPECT_FALSE(cam.is_started());
  cam.frame_advance(0.02f);
  EXPECT_NEAR(cam.get_abs_position().x, 4.7f, 1e-3f);

  // Driven by a scene, it neither syncs nor collides nor turns.
  cam.set_flag(EFLAG_EXTERNALLY_CONTROLLED, true);
  const po held = cam.get_abs_po();
  // The other camera still stands at x = 9, so a sync that took effect would show as a jump away
  // from the held place.
  cam.sync(elsewhere);
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), held.get_position(), "held");
}
