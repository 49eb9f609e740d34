// The follow camera in box rooms given through the cameras' world queries.
#include "box_room.h"
#include "camera/camera.h"
#include "camera/camera_world.h"
#include "core/error.h"
#include "entity/entity_id.h"
#include "entity/time_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Comparing each axis on its own makes a failure say which coordinate is off.
void expect_near(const vector3d& a, const vector3d& b, const char* what, float tolerance = 1e-3f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The hooks are given the room by reference, so the room is declared before them and outlives
// them. A test changes the world by writing to its members, even between two frames.
struct follow : ::testing::Test
{
  entity_manager registry;
  box_room world;
  room_hooks hooks{world};
  region_node region{nullptr};
  entity hero{entity_id("HERO"), 0};
  game_camera cam{entity_id("FOLLOW"), &hero, GAME_CAMERA};

  void place_hero(const vector3d& at, const vector3d& facing = {0, 0, 1})
  {
    hero.set_rel_po(po(facing, {0, 1, 0}, at));
    // Without a primary region on the target the camera turns but does not move, so each placement
    // sets it again.
    hero.set_primary_region(&region);
  }
};
} // namespace

TEST_F(follow, jumps_behind_the_target_first_then_swings_round_it)
{
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 0.7f, -2.0f}, "two behind and 0.7 above at once");
  // The look point is (0, 0, 1), and from (0, 0.7, -2) that is the direction (0, -0.7, 3).
  expect_near(cam.get_abs_po().get_z_facing(), normalized(vector3d{0, -0.7f, 3.0f}), "looking one ahead of it");
  EXPECT_TRUE(cam.is_started());
  expect_near(cam.get_last_po().get_position(), cam.get_abs_position(), "the last placement kept");

  // The target turns to face +x: the camera swings round it rather than cutting across.
  place_hero({0, 0, 0}, {1, 0, 0});
  cam.frame_advance(0.1f);
  const vector3d p = cam.get_abs_position();
  // A straight move 0.3 of the way to the new place would end at (-0.6, -1.4), only 1.52 from the
  // target, so this tells a swing from a cut across.
  EXPECT_NEAR(std::hypot(p.x, p.z), 2.0f, 1e-3f) << "the distance from the focus holds";
  // The angle is pi behind a target facing +z and pi / 2 behind one facing +x. After this frame 27
  // of the 90 degrees are done, which leaves the camera at 153.
  EXPECT_NEAR(std::atan2(-p.x, p.z), 3.14159265f - 0.3f * 3.14159265f / 2.0f, 1e-3f) << "0.3 of the turn per second times dt";
  // Ten seconds of frames let the swing settle; the wider tolerance below allows for what is left
  // of it.
  for (int i = 0; i < 200; ++i)
    cam.frame_advance(0.05f);
  expect_near(cam.get_abs_position(), {-2.0f, 0.7f, 0.0f}, "in the end behind its new facing", 1e-2f);
}

TEST_F(follow, under_a_low_ceiling_the_camera_and_its_look_point_stay_below_it)
{
  // The ceiling 0.2 above the focus holds both 0.1 below the focus.
  world.high.y = 0.2f;
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  EXPECT_NEAR(cam.get_abs_position().y, -0.1f, 1e-3f) << "0.3 under the ceiling";
  // With the camera and the look point both at -0.1 the view is level. Without the ceiling its y
  // would be about -0.23.
  EXPECT_NEAR(cam.get_abs_po().get_z_facing().y, 0.0f, 1e-3f) << "the look point is held there too";
}

TEST_F(follow, a_wall_behind_brings_it_in_and_lifts_it)
{
  world.low.z = -1.0f;
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  // The line to the desired place stops at the wall; off it by 0.3, then lifted by
  // 3 - the distance to the look point.
  const vector3d off_wall{0, 0.35f, -0.7f};
  // The line from the target to (0, 0.7, -2) meets the wall halfway, at y = 0.35, and 0.3 off the
  // wall is z = -0.7. From there the look point is about 1.74 away, so the lift is about 1.26 and
  // the camera ends near y = 1.61.
  const float lift = 3.0f - (off_wall - vector3d{0, 0, 1}).length();
  expect_near(cam.get_abs_position(), {0, 0.35f + lift, -0.7f}, "in front of the wall, raised");
}

TEST_F(follow, a_blocked_line_from_the_chest_makes_it_jump_instead_of_swinging)
{
  // A second camera on the same hero serves as the control: it makes the same move before the wall
  // is put up, which shows that the jump comes from the wall and not from the distance.
  game_camera free_cam{entity_id("FREE"), &hero, GAME_CAMERA};
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  free_cam.frame_advance(0.02f);
  place_hero({3, 0, 0});
  free_cam.frame_advance(0.02f);
  EXPECT_GT(std::fabs(free_cam.get_abs_position().x - 3.0f), 0.5f) << "without the wall it swings slowly";

  // The wall stands between the camera, still at x = 0, and the hero at x = 3. It has to go up
  // after the control camera's frame, because both share this room.
  world.wall_x = 1.5f;
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {3, 0.7f, -2.0f}, "the wall between: straight to the desired place");
}

TEST_F(follow, a_target_without_a_region_only_turns_and_a_lost_target_holds_its_place)
{
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  hero.set_primary_region(nullptr);
  // The hero now faces +x, so the look point moves to (1, 0, 0) while the camera stays at (0, 0.7,
  // -2).
  hero.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {0, 0, 0}));
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 0.7f, -2.0f}, "holds its place");
  expect_near(cam.get_abs_po().get_z_facing(), normalized(vector3d{1, -0.7f, 2.0f}), "turned to the look point");

  auto gone = std::make_unique<entity>(entity_id("GONE"), 0);
  cam.set_target(gone.get());
  // The target is destroyed while the camera still follows it. A plain pointer would be left
  // dangling here.
  gone.reset();
  EXPECT_EQ(cam.get_target(), nullptr) << "held by handle, forgotten";
  // The count shows that without a target the frame returns before it asks the world about any
  // line.
  const int before = world.line_queries;
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 0.7f, -2.0f}, "no target: it holds its place");
  EXPECT_EQ(world.line_queries, before);
}

TEST_F(follow, sync_hands_over_without_a_jump_and_external_control_holds_everything)
{
  place_hero({0, 0, 0});
  cam.frame_advance(0.02f);
  camera other(nullptr, entity_id("OTHER"), CAMERA);
  other.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {4, 1, 4}));
  cam.sync(other);
  expect_near(cam.get_abs_position(), {4, 1, 4}, "took the other's place");
  EXPECT_FALSE(cam.is_started()) << "so its next blend jumps";
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 0.7f, -2.0f}, "jumped back behind the target");

  cam.set_flag(EFLAG_EXTERNALLY_CONTROLLED, true);
  cam.sync(other);
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 0.7f, -2.0f}, "neither sync nor follow");
  // An earlier frame had started the camera; being held from outside clears that again, so it
  // would jump to its place, not swing, once it follows again.
  EXPECT_FALSE(cam.is_started());

  // A camera with a parent takes the other's world placement relative to it.
  entity carrier(entity_id("CARRIER"), 0);
  carrier.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {1, 0, 0}));
  camera carried(&carrier, entity_id("CARRIED"), CAMERA);
  carried.sync(other);
  expect_near(carried.get_abs_position(), {4, 1, 4}, "the same place in the world");
  // The carrier stands at x = 1 without any turn, so the world place (4, 1, 4) becomes (3, 1, 4).
  expect_near(carried.get_rel_po().get_position(), {3, 1, 4}, "relative to the carrier");
}

TEST_F(follow, out_of_the_world_targets_and_places_are_reported)
{
  place_hero({2e30f, 0, 0});
  // Resetting after the hero is placed keeps reports from the set-up out of the count.
  reset_report_counts();
  cam.frame_advance(0.02f);
  EXPECT_EQ(reported_warnings(), 2) << "the target, then the place it took";
  // Near 2e30 neighbouring floats are about 1.5e23 apart, so an exact match within a small
  // tolerance is not to be had, and 1e25 is still tiny next to the position.
  expect_near(cam.get_abs_position(), {2e30f, 0, 0}, "at the target's place", 1e25f);
}

TEST(collide_with_world, stops_short_of_a_wall_and_pushes_the_sphere_out_or_stays)
{
  entity_manager registry;
  box_room world;
  world.high.x = 5.0f;
  room_hooks hooks(world);
  camera cam(nullptr, entity_id("CAM"), CAMERA);
  const vector3d at = collide_with_world(&cam, {0, 1, 0}, 0.3f, {10, 0, 0}, nullptr);
  EXPECT_NEAR(at.x, 5.0f - 0.3001f, 1e-4f) << "0.01 before the wall, then out to the radius";
  expect_near(collide_with_world(&cam, {0, 1, 0}, 0.3f, {1, 0, 0}, nullptr), {1, 1, 0}, "a free move is made");
  // The sphere starts 0.1 from the wall with a radius of 0.3, so it overlaps even though the move
  // is zero. The push has to happen without any motion.
  expect_near(collide_with_world(&cam, {4.9f, 1, 0}, 0.3f, {0, 0, 0}, nullptr), {4.6999f, 1, 0}, "pushed out at rest");

  // A sphere that cannot be freed (the surface at its centre) stays where it started.
  g_camera_world_hooks.in_world = [](const vector3d& c, float, const vector3d&, region_node*, vector3d& nearest, bool) {
    nearest = c;
    return false;
  };
  expect_near(collide_with_world(&cam, {0, 1, 0}, 0.3f, {1, 0, 0}, nullptr), {0, 1, 0}, "unchanged");
}

TEST(camera_entity, owns_a_listener_that_follows_it_and_runs_at_its_own_time)
{
  entity_manager registry;
  entity hero(entity_id("WATCHED"), 0);
  hero.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {5, 0, 0}));
  // No hero is available while the camera is being built. The cast gives the lambda an entity
  // pointer as its return type, which a bare nullptr would not.
  g_camera_world_hooks.hero = [] { return static_cast<entity*>(nullptr); };
  station_camera cam(nullptr, entity_id("STATION"), CAMERA);
  ASSERT_NE(cam.get_listener(), nullptr);
  EXPECT_EQ(cam.get_listener()->get_flavor(), MIC);
  ASSERT_TRUE(cam.time_ifc());
  EXPECT_EQ(cam.time_ifc()->get_time_mode(), time_interface::OWN_ONLY);
  cam.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 2, 0}));
  // A static local can be used in a lambda without being captured, which keeps the hook below free
  // of captures.
  static entity* watched = nullptr;
  watched = &hero;
  g_camera_world_hooks.hero = [] { return watched; };
  cam.frame_advance(0.02f);
  // The hooks are cleared as soon as the frame is done, so the static pointer is not followed
  // after the hero is gone. The checks below read only what that frame left behind.
  g_camera_world_hooks = {};
  expect_near(cam.get_abs_po().get_z_facing(), normalized(vector3d{5, -2, 0}), "the station camera watches the hero");
  expect_near(cam.get_listener()->get_abs_position(), {0, 2, 0}, "the listener is where the camera is");
  vector3d look, up;
  cam.get_look_and_up(&look, &up);
  expect_near(look, cam.get_abs_po().get_z_facing(), "look");
  expect_near(up, cam.get_abs_po().get_y_facing(), "up");
}
