// The developer cameras under scripted controls, the sniper zoom and the interpolating camera.
#include "box_room.h"
#include "visual/geometry_manager.h"
#include "camera/view_cameras.h"
#include "core/stringx.h"
#include "entity/entity_id.h"
#include "platform/input/input_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
// The tolerance applies to each axis separately, not to the distance between the points; what
// labels the failing check.
void expect_near(const vector3d& a, const vector3d& b, const char* what, float tolerance = 1e-3f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Keyed by control number, these feed the two functions below. Nothing resets a pressed entry
// after a frame, so while it is set each frame_advance reads a new press.
std::map<int, float> held_controls;
std::map<int, float> pressed_controls;
// The count test comes first because operator[] would insert an entry for a control nobody set; an
// absent control reads as 0.
float held_state(int control) { return held_controls.count(control) ? held_controls[control] : 0.0f; }
float pressed_delta(int control) { return pressed_controls.count(control) ? pressed_controls[control] : 0.0f; }

std::vector<entity*> ais;
std::vector<std::string> posted;

// Members are built in declaration order and destroyed in reverse, so hooks receives a finished
// world, and hero is gone before the region, world, input and names it was set up among.
struct developer_rig : ::testing::Test
{
  registry_scope names;
  input_mgr input;
  box_room world;
  room_hooks hooks{world};
  region_node region{nullptr};
  entity hero{entity_id("HERO"), 0};

  developer_rig()
  {
    input.set_control_state_monkey_callback(held_state);
    input.set_control_delta_monkey_callback(pressed_delta);
    // These containers live at namespace scope and outlast a fixture, so a control still held by
    // one test would otherwise steer the cameras of the next.
    held_controls.clear();
    pressed_controls.clear();
    ais.clear();
    posted.clear();
    // The lambda returns a copy of ais as it is at the moment of the call, so a test changes the
    // world's AIs between frames just by assigning the vector.
    g_camera_world_hooks.ai_entities = [] { return ais; };
    g_camera_world_hooks.post_message = [](const stringx& text, float seconds) {
      EXPECT_EQ(seconds, 2.0f);
      posted.emplace_back(text.c_str());
    };
    // The arguments are facing, up and position: the hero stands at the origin looking along +z,
    // hence the negative z of a camera behind him.
    hero.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, 0}));
    hero.set_primary_region(&region);
  }
};
} // namespace

TEST_F(developer_rig, free_look_orbits_under_its_controls_clamping_pitch_and_wrapping_yaw)
{
  mouselook_camera cam(entity_id("MOUSE_CAM"), &hero, MOUSELOOK_CAMERA);
  cam.frame_advance(0.02f);
  // Pivot 0.9 above the target; the camera 1.6 behind and 0.3 below it.
  expect_near(cam.get_abs_position(), {0, 0.6f, -1.6f}, "behind the target");

  held_controls[8] = 1.0f;
  for (int i = 0; i < 50; ++i)
    cam.frame_advance(0.02f);
  EXPECT_FLOAT_EQ(cam.get_orbit_pitch(), 1.0f) << "pitch stops at 1.0";
  held_controls[8] = -1.0f;
  // Twice as many steps as before, since the pitch now has to cross from 1.0 down to -1.3 and
  // still be stopped by the limit.
  for (int i = 0; i < 100; ++i)
    cam.frame_advance(0.02f);
  EXPECT_FLOAT_EQ(cam.get_orbit_pitch(), -1.3f) << "and at -1.3";
  held_controls.clear();
  held_controls[9] = -1.0f;
  // Forty steps of 0.02 s carry the yaw to 3.2, and 3.2 - 2 pi is about -3.08. A yaw clamped at pi
  // would pass the two range checks but fail the sign check.
  for (int i = 0; i < 40; ++i)
    cam.frame_advance(0.02f);
  EXPECT_LE(cam.get_orbit_yaw(), 3.14159265f);
  EXPECT_GE(cam.get_orbit_yaw(), -3.14159265f) << "past pi it wraps";
  EXPECT_LT(cam.get_orbit_yaw(), 0.0f) << "3.2 wrapped to the negative side";

  camera other(nullptr, entity_id("OTHER"), CAMERA);
  // Syncing with another camera discards the orbit built up so far: both angles return to zero.
  cam.sync(other);
  EXPECT_EQ(cam.get_orbit_pitch(), 0.0f);
  EXPECT_EQ(cam.get_orbit_yaw(), 0.0f);
}

TEST_F(developer_rig, free_look_comes_in_before_a_wall_and_backs_out_at_ten_per_second)
{
  // The wall at z = -1 cuts into the free distance of 1.6. One short frame is enough to bring the
  // camera in to -1 + 0.3 = -0.7; just the way out is gradual.
  world.low.z = -1.0f;
  mouselook_camera cam(entity_id("MOUSE_CAM"), &hero, MOUSELOOK_CAMERA);
  cam.frame_advance(0.02f);
  const float near_z = cam.get_abs_position().z;
  EXPECT_NEAR(near_z, -0.7f, 0.01f) << "0.3 in front of the wall";
  world.low.z = -10.0f;
  cam.frame_advance(0.05f);
  // Measured from near_z rather than from -0.7, so the slack allowed in the first check doesn't
  // add to this one. The rate gives 10 * 0.05 = 0.5.
  EXPECT_NEAR(cam.get_abs_position().z, near_z - 0.5f, 0.01f) << "half a unit in a twentieth of a second";
  // A full second at ten per second could cover 10 units, so ending at -1.6 shows that the way out
  // stops at the full distance.
  for (int i = 0; i < 10; ++i)
    cam.frame_advance(0.1f);
  EXPECT_NEAR(cam.get_abs_position().z, -1.6f, 1e-3f) << "back to its full distance";
}

TEST_F(developer_rig, the_ai_camera_steps_through_the_ais_and_its_modes)
{
  entity first(entity_id("FIRST"), 0), second(entity_id("SECOND"), 0);
  first.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {3, 0, 0}));
  second.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {-3, 0, 0}));
  ai_camera cam(entity_id("AI_CAM"), &hero, AI_CAMERA);
  cam.frame_advance(0.02f);
  EXPECT_EQ(cam.get_current_ai(), nullptr) << "no AI: nothing to track";

  ais = {&first, &second};
  cam.prev_ai();
  EXPECT_EQ(cam.get_current_ai(), &second) << "from nothing back to the last";
  cam.next_ai();
  EXPECT_EQ(cam.get_current_ai(), &first) << "after the last, the first";
  EXPECT_EQ(posted.back(), "Tracking 'FIRST'");

  posted.clear();
  // Left set for four frames, this counts as four presses, and each one moves to the next mode and
  // posts its name.
  pressed_controls[266] = 1.0f;
  for (int i = 0; i < 4; ++i)
    cam.frame_advance(0.02f);
  pressed_controls.clear();
  EXPECT_EQ(posted, (std::vector<std::string>{"Eye mode", "Eye mode 2", "Threat mode", "Chase mode"}));
  EXPECT_EQ(cam.get_target(), &first);
  expect_near(cam.get_abs_position(), {3, 0.6f, -1.6f}, "without eyes or threat it chases");

  // The chase distance stays within 1.6 and 9.6.
  held_controls[109] = 1.0f;
  cam.frame_advance(1.0f);
  // The distance is stored as a negative offset behind the AI, so -1.6 is the nearest and -9.6 the
  // farthest.
  EXPECT_FLOAT_EQ(g_ai_camera_view_distance, -1.6f);
  held_controls.clear();
  held_controls[110] = 1.0f;
  for (int i = 0; i < 10; ++i)
    cam.frame_advance(1.0f);
  EXPECT_FLOAT_EQ(g_ai_camera_view_distance, -9.6f);

  // A tracked AI that leaves the world is forgotten; the next one is taken.
  {
    // This entity lives only to the end of the block. After it the camera's selection refers to a
    // destroyed entity, which get_current_ai must answer with null instead of the old pointer.
    entity gone(entity_id("GONE"), 0);
    ais = {&second};
    cam.next_ai();
    EXPECT_EQ(cam.get_current_ai(), &first) << "one that is not in the list stays selected";
    ais = {&first, &gone};
    cam.next_ai();
    EXPECT_EQ(cam.get_current_ai(), &gone);
  }
  // The list is replaced before the camera is asked again because it still holds the address of
  // the destroyed entity. The query alone yields null; the following frame picks the new AI.
  ais = {&second};
  EXPECT_EQ(cam.get_current_ai(), nullptr);
  cam.frame_advance(0.02f);
  EXPECT_EQ(cam.get_current_ai(), &second);
}

TEST_F(developer_rig, the_ai_camera_looks_through_the_eyes_and_past_the_ai_to_its_threat)
{
  entity ai(entity_id("GUARD"), 0), eye_node(entity_id("EYE"), 0), threat(entity_id("THREAT"), 0);
  ai.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, 0}));
  // The eye faces -z while the AI faces +z, which sets up the turned-around case checked below.
  eye_node.set_rel_po(po({0, 0, -1}, {0, 1, 0}, {0, 1.5f, 0}));
  threat.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, 10}));
  ais = {&ai};
  // Static, so that the lambdas below can read them without captures. The addresses are assigned
  // in separate statements because a static initializer runs just once, and a repeated test would
  // keep the old ones.
  static entity* eyes = nullptr;
  static entity* foe = nullptr;
  eyes = &eye_node;
  foe = &threat;
  g_camera_world_hooks.ai_eye_node = [](entity*) { return eyes; };
  g_camera_world_hooks.ai_threat = [](entity*) { return foe; };
  g_camera_world_hooks.eye_position = [](const entity* e) { return e->get_abs_position() + vector3d{0, 1.5f, 0}; };
  ai_camera cam(entity_id("AI_CAM"), &hero, AI_CAMERA);

  pressed_controls[266] = 1.0f;
  cam.frame_advance(0.02f);
  expect_near(cam.get_abs_position(), {0, 1.5f, 0}, "at the eye");
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "an eye looking back is turned to the AI's facing");
  // Two more presses pass through the second eye mode into threat mode.
  cam.frame_advance(0.02f);
  cam.frame_advance(0.02f);
  pressed_controls.clear();
  // 3.5 back from the AI's eye along the line to the threat's.
  expect_near(cam.get_abs_position(), {0, 1.5f, -3.5f}, "behind the AI");
  expect_near(cam.get_abs_po().get_z_facing(), {0, 0, 1}, "looking toward the threat");
}

TEST(sniper_camera, zoom_requests_are_disabled_and_the_zoom_is_held_at_one)
{
  entity_manager registry;
  geometry_manager view;
  sniper_camera cam(entity_id("SNIPER_CAM"), nullptr, SNIPER_CAMERA);
  cam.zoom_in(0.5f, 1.0f);
  cam.frame_advance(0.5f);
  EXPECT_EQ(cam.get_zoom(), 1.0f);
  cam.set_zoom(2.0f);
  EXPECT_EQ(cam.get_zoom(), 1.0f);
  // Both globals are spoiled first. A reciprocal of 0 belongs to no zoom, so finding 1 afterwards
  // proves it was computed again.
  PROJ_ZOOM = 1.5f;
  PROJ_RECIP_ZOOM = 0.0f;
  cam.frame_advance(0.02f);
  EXPECT_EQ(PROJ_ZOOM, 1.0f) << "an advance sets the zoom back";
  EXPECT_EQ(PROJ_RECIP_ZOOM, 1.0f) << "and rebuilds the view frame";
}

TEST(interp_camera, steps_proportionally_or_at_a_limited_speed)
{
  entity_manager registry;
  struct row
  {
    float weight;
    vector3d after;
  };
  // With weight 1 the step is rate * time in units: 5 * 0.1 = 0.5 along x. With weight 0 it is
  // that fraction of the remaining way: 0.5 * 10 = 5. On y both give 0.25, because the distance
  // there is 1.
  for (const row& r : {row{1.0f, {0.5f, 0.25f, 0.5f}}, row{0.0f, {5.0f, 0.25f, 2.5f}}})
  {
    interp_camera cam(entity_id("INTERP"), nullptr, INTERP_CAMERA);
    cam.target_po = po({1, 0, 0}, {0, 1, 0}, {10, 1, 5});
    cam.follow_rate[0] = 5.0f;
    cam.follow_rate[1] = 2.5f;
    cam.follow_rate[2] = 5.0f;
    cam.rotation_rate = 5.0f;
    cam.clamp_weight = r.weight;
    cam.interpolate(0.1f, false, false);
    expect_near(cam.get_abs_position(), r.after, "a step");
    EXPECT_GT(cam.get_abs_po().get_z_facing().x, 0.1f) << "turning toward the target";
    EXPECT_LT(cam.get_abs_po().get_z_facing().x, 0.9f) << "half of the way";
    // The two flags make the call ignore the rates and land on target_po in position and facing.
    cam.interpolate(0.1f, true, true);
    expect_near(cam.get_abs_position(), {10, 1, 5}, "snapped");
    expect_near(cam.get_abs_po().get_z_facing(), {1, 0, 0}, "snapped");
  }
}

TEST_F(developer_rig, the_test_interp_camera_closes_on_a_point_above_and_behind_its_target_looking_at_its_chest)
{
  g_camera_world_hooks.chest_position = [](const entity* e) { return e->get_abs_position() + vector3d{0, 1, 0}; };
  hero.set_rel_po(po({1, 0, 0}, {0, 1, 0}, {4, 0, 0}));
  test_interp_camera cam(entity_id("INTERP"), &hero, INTERP_CAMERA);
  cam.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, 0}));
  cam.follow_rate[0] = cam.follow_rate[1] = cam.follow_rate[2] = 2.0f;
  // 100 * 0.25 is far more than a whole turn step, so the facing must stop at the target instead
  // of overshooting.
  cam.rotation_rate = 100.0f;
  cam.clamp_weight = 0.0f;
  cam.frame_advance(0.25f);
  // Aimed for: the hero's position + 2 up - 3 along his facing = (1, 2, 0), half of the way a step.
  expect_near(cam.target_po.get_position(), {1, 2, 0}, "2 above and 3 behind the target");
  // The chest is at (4, 1, 0) and the camera stood at the origin. Aiming from the new goal (1, 2,
  // 0) would give the direction (3, -1, 0) instead.
  expect_near(cam.target_po.get_z_facing(), normalized(vector3d{4, 1, 0}), "toward the chest from where it stood");
  expect_near(cam.get_abs_position(), {0.5f, 1.0f, 0.0f}, "half of the way at rate 2 for a quarter second");
  expect_near(cam.get_abs_po().get_z_facing(), normalized(vector3d{4, 1, 0}), "turned at once at a high rate");
  EXPECT_NEAR(cam.get_abs_po().get_scale(), 1.0f, 1e-5f);

  // Without a target target_po keeps its last value, and the next half step goes from (0.5, 1, 0)
  // to (0.75, 1.5, 0).
  cam.set_target(nullptr);
  cam.frame_advance(0.25f);
  expect_near(cam.get_abs_position(), {0.75f, 1.5f, 0.0f}, "no target: it still closes on the last aim");
}
