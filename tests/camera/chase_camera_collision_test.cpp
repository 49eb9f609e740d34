// The chase camera's collision correction: pulled in before walls, stepping in while its
// feelers touch, and camera boxes in which the level does not stop it.
#include "box_room.h"
#include "camera/tarnok_camera.h"
#include "support/collision_level.h"
#include "tools/world_writer.h"
#include "geometry/collision_geometry.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void expect_near(const vector3d& a, const vector3d& b, const char* what, float tolerance = 1e-4f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A convex box about its origin with the half sizes on each axis.
convex_box box_of(const vector3d& half)
{
  convex_box b;
  const vector4d planes[6] = {{1, 0, 0, half.x},  {-1, 0, 0, half.x}, {0, 1, 0, half.y},
                              {0, -1, 0, half.y}, {0, 0, 1, half.z},  {0, 0, -1, half.z}};
  for (int i = 0; i < 6; ++i)
    b.planes[i] = planes[i];
  return b;
}

bool villain_played() { return true; }

// The camera against the box rooms of the cameras' own world queries, which count the lines.
struct chase_collision : ::testing::Test
{
  registry_scope registry;
  box_room room;
  room_hooks hooks{room};
  entity hero{entity_id("HERO"), 0};
  tarnok_camera cam{entity_id("CHASE"), &hero};

  chase_collision()
  {
    cam.vent_camera = false;
    cam.look_point = {0, 1, 0};
  }
};
} // namespace

TEST_F(chase_collision, a_free_view_line_leaves_the_position_alone)
{
  vector3d p{-6, 1, 0};
  EXPECT_FALSE(cam.collision_correct_position(p)) << "the result is always false";
  expect_near(p, {-6, 1, 0}, "unchanged");
  EXPECT_FALSE(cam.colliding);
  EXPECT_EQ(room.line_queries, 5) << "the view line and one pass of four feelers";
}

TEST_F(chase_collision, a_wall_pulls_the_camera_in_just_in_front_of_it)
{
  room.wall_x = -3.0f;
  vector3d p{-6, 1, 0};
  cam.collision_correct_position(p);
  expect_near(p, {-2.925f, 1, 0}, "0.075 in front of the wall, toward the look point");
  EXPECT_TRUE(cam.colliding);

  // The view line runs 0.1 past the candidate: a wall just behind it counts.
  room.wall_x = -6.05f;
  p = {-6, 1, 0};
  cam.collision_correct_position(p);
  expect_near(p, {-5.975f, 1, 0}, "pulled off the wall behind");
}

TEST_F(chase_collision, feelers_that_touch_step_the_camera_in_at_most_twenty_times_and_no_nearer_than_the_limit)
{
  // A duct along x, its side walls 0.05 from the view line: a side feeler touches everywhere.
  room.low.z = -0.05f;
  room.high.z = 0.05f;
  const struct
  {
    float start, end;
    int queries;
  } cases[] = {
      // Twenty steps of 0.075, one feeler each, then the passes stop.
      {6.0f, 4.5f, 21},
      // Eleven steps: 1.25 is not yet under sqrt(1.5), 1.175 is, and the passes end there.
      {2.0f, 1.175f, 13},
      // Already near: no step, but the feeler counts.
      {1.0f, 1.0f, 2},
  };
  for (const auto& c : cases)
  {
    room.line_queries = 0;
    cam.colliding = false;
    vector3d p{-c.start, 1, 0};
    cam.collision_correct_position(p);
    EXPECT_NEAR(p.x, -c.end, 1e-4f) << c.start;
    EXPECT_TRUE(cam.colliding) << c.start;
    EXPECT_EQ(room.line_queries, c.queries) << c.start;
  }
}

TEST_F(chase_collision, near_the_look_point_the_camera_counts_as_colliding_even_when_nothing_is_touched)
{
  vector3d p{-1, 1, 0};
  cam.collision_correct_position(p);
  expect_near(p, {-1, 1, 0}, "not moved");
  EXPECT_TRUE(cam.colliding);

  // On the look point itself every line has no length: nothing is met, nothing divides by zero.
  p = cam.look_point;
  room.line_queries = 0;
  cam.collision_correct_position(p);
  expect_near(p, cam.look_point, "still there");
  EXPECT_TRUE(cam.colliding);
  EXPECT_EQ(room.line_queries, 5) << "the loop ends at once";
}

// The camera in a real room of the level, a wall standing across the view from x = -3.2 to
// -3.0, and camera boxes of the level around it.
class chase_camera_boxes : public collision_level
{
protected:
  void SetUp() override
  {
    load(blocked_room_terrain({{{-3.2f, -1.0f, -4.0f}, {-3.0f, 3.5f, 4.0f}}}));
    cam.look_point = {0, 1, 0};
  }
  void TearDown() override
  {
    g_chase_camera_hooks.villain_mode = nullptr;
    g_grimbo_camera_boxes_enabled = false;
  }
  // A box of the level spanning x from x0 to x1, 3 wide and 3 high about the view line.
  void add_box(float x0, float x1)
  {
    world->add_camera_box(box_of({0.5f * (x1 - x0), 1.5f, 1.5f}), {0.5f * (x0 + x1), 1, 0}, {});
  }

  entity hero{entity_id("HERO"), 0};
  tarnok_camera cam{entity_id("CHASE"), &hero};
};

TEST_F(chase_camera_boxes, a_wall_in_a_camera_box_stops_the_camera_only_when_boxes_do_not_count)
{
  add_box(-5.0f, -2.0f);
  const struct
  {
    const char* what;
    bool vent;
    tarnok_camera::camera_hint_t hint;
    int32_t mode;
    bool villain, villain_boxes;
    bool pulled_in, colliding;
  } cases[] = {
      {"vent camera", true, 0, tarnok_camera::NORMAL_MODE, false, false, false, true},
      {"no vent camera", false, 0, tarnok_camera::NORMAL_MODE, false, false, true, true},
      {"hint 0x4", false, tarnok_camera::HINT_SPINE_FOCUS_BOXES, tarnok_camera::NORMAL_MODE, false, false, false, true},
      {"hint 0x2 alone", false, tarnok_camera::HINT_SPINE_FOCUS, tarnok_camera::NORMAL_MODE, false, false, true, true},
      {"axis mode", false, 0, tarnok_camera::AXIS_MODE, false, false, false, true},
      // Boxes count but none is found: pulled in, and colliding only as the feelers say.
      {"villain, switch off", true, 0, tarnok_camera::NORMAL_MODE, true, false, true, false},
      {"villain, switch on", true, 0, tarnok_camera::NORMAL_MODE, true, true, false, true},
  };
  for (const auto& c : cases)
  {
    cam.vent_camera = c.vent;
    cam.hint_mask = c.hint;
    cam.mode = c.mode;
    g_chase_camera_hooks.villain_mode = c.villain ? villain_played : nullptr;
    g_grimbo_camera_boxes_enabled = c.villain_boxes;
    cam.colliding = !c.colliding;
    vector3d p{-4, 1, 0};
    cam.collision_correct_position(p);
    expect_near(p, c.pulled_in ? vector3d{-2.925f, 1, 0} : vector3d{-4, 1, 0}, c.what, 1e-3f);
    EXPECT_EQ(cam.colliding, c.colliding) << c.what;
  }
}

TEST_F(chase_camera_boxes, in_a_camera_box_colliding_tells_whether_the_view_line_crosses_the_box_walls)
{
  // Each case in a lane of its own along z, so that its box is the only one about.
  const struct
  {
    float x0, x1, z;
    bool colliding;
  } cases[] = {
      {-5.0f, -2.0f, -3.0f, true}, // the view line enters the box the camera is in
      {-3.1f, 1.0f, 0.0f, true},   // and leaves the box the look point is in
      {-5.0f, 1.0f, 3.0f, false},  // camera and look point in one box
  };
  for (const auto& c : cases)
  {
    world->add_camera_box(box_of({0.5f * (c.x1 - c.x0), 1.5f, 1.4f}), {0.5f * (c.x0 + c.x1), 1, c.z}, {});
    cam.look_point = {0, 1, c.z};
    cam.colliding = !c.colliding;
    vector3d p{-4, 1, c.z};
    cam.collision_correct_position(p);
    expect_near(p, {-4, 1, c.z}, "never pulled in by the wall in the box", 1e-3f);
    EXPECT_EQ(cam.colliding, c.colliding) << c.x0 << " to " << c.x1;
  }
}

TEST_F(chase_camera_boxes, a_feeler_that_ends_in_a_camera_box_does_not_count)
{
  // Low over the floor, clear of the wall: the downward feeler meets the floor.
  cam.look_point = {0, 0.05f, 4.5f};
  vector3d p{-3, 0.05f, 4.5f};
  cam.collision_correct_position(p);
  EXPECT_NEAR(p.x, -1.5f, 1e-3f) << "twenty steps in";
  EXPECT_TRUE(cam.colliding);

  world->add_camera_box(box_of({1.0f, 1.0f, 1.0f}), {-3, 0, 4.5f}, {});
  cam.colliding = false;
  p = {-3, 0.05f, 4.5f};
  cam.collision_correct_position(p);
  EXPECT_NEAR(p.x, -3.0f, 1e-4f) << "the floor under the box stops nothing";
  EXPECT_FALSE(cam.colliding);
}

TEST_F(chase_camera_boxes, the_camera_box_lookup_skips_disabled_boxes_and_follows_the_villain_rule)
{
  // The first box counts only while the hero is in a region of its list: with no hero, a
  // world frame switches it off.
  region_node elsewhere{nullptr};
  world->add_camera_box(box_of({1.5f, 1.5f, 1.5f}), {-3.5f, 1, 0}, {&elsewhere});
  add_box(-6.0f, -1.0f);
  const auto& boxes = world->get_camera_boxes();
  EXPECT_EQ(find_camera_box({-4, 1, 0}), boxes[0]) << "the first that holds the point";
  world->frame_advance(0.0f);
  EXPECT_EQ(find_camera_box({-4, 1, 0}), boxes[1]) << "a disabled box is passed over";
  EXPECT_EQ(find_camera_box({4, 1, 0}), nullptr);
  g_chase_camera_hooks.villain_mode = villain_played;
  EXPECT_EQ(find_camera_box({-4, 1, 0}), nullptr) << "a villain without the switch";
  g_grimbo_camera_boxes_enabled = true;
  EXPECT_EQ(find_camera_box({-4, 1, 0}), boxes[1]);
}
