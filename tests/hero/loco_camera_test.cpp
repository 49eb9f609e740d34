/*
 * Drives the hero's camera code against a real chase camera and checks what it asks of that
 * camera. A test builds the rig, poses the hero in a mode, and runs camera steps that first let
 * the camera take in earlier requests and then let the hero issue new ones. The results are read
 * back from the camera's hint mask, its per-mode distances and headings, and the hero's own
 * timers. The second stick reaches the input manager through a map at namespace scope, which the
 * fixture empties before and after a test. Time passes only through the step lengths handed in, so
 * durations are checked by counting frames.
 */
#include "hero_fixture.h"

#include "core/path_graph.h"
#include "hero/tarnok_controls.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "geometry/collision_geometry.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;
// Sixty steps make one second. Loops that must see a one second change finish run 61 steps, so
// that rounding in the summed frame times cannot leave a remainder.
constexpr float frame = 1.0f / 60.0f;
using loco = ai_locomotion_tarnok;

// Compares headings across the wrap at a full turn. For 6.2 and 0.1 the plain difference is 6.1,
// but the remainder is about -0.18, so the gap is 0.18.
float angle_gap(float a, float b) { return std::fabs(std::remainder(a - b, 2.0f * pi)); }

// Kept outside the fixture because the callbacks below are free functions that receive nothing but
// the control's number.
std::map<int, float> second_stick;
// Asks count first, since indexing the map would insert an entry for every control polled. A
// control that no test has pushed reads as centred.
float stick_state(int control) { return second_stick.count(control) ? second_stick[control] : 0.0f; }
float no_delta(int) { return 0.0f; }

// A hero with a chase camera of his own, the player's view, and an input manager that
// answers the second stick as the test pushes it.
class hero_camera_rig : public hero_floor
{
protected:
  hero_camera_rig()
  {
    input.set_control_state_monkey_callback(stick_state);
    input.set_control_delta_monkey_callback(no_delta);
    // The map outlives a test, so a push left from an earlier one must not turn this test's
    // camera.
    second_stick.clear();
  }
  ~hero_camera_rig() override { second_stick.clear(); }

  void make_rig(const vector3d& at = {0.0f, 0.0f, 0.0f})
  {
    // The camera is built around the body, so the hero has to exist first. It gets its start
    // position before the hero sees it. The hero and view_for_test then hold plain pointers, while
    // cam keeps the ownership.
    make_hero(at);
    stand();
    cam = std::make_unique<tarnok_camera>(entity_id("CHASE"), body);
    cam->set_start_position();
    hero->hero_camera = cam.get();
    view_for_test = cam.get();
  }
  // The hero in the mode, standing on the surface whose normal is up, facing the direction.
  void pose(loco::eLocoMode m, const vector3d& up = {0.0f, 1.0f, 0.0f}, const vector3d& facing = {0.0f, 0.0f, 1.0f})
  {
    hero->mode = m;
    // Clears the record of the mode before, so a case in a table does not look like a change from
    // the case above it.
    hero->prev_mode = loco::LOCO_MODE_NONE;
    // Only the orientation changes; the body stays where the test last put it.
    body->set_rel_po(po(facing, up, body->get_abs_position()));
  }
  // One camera step, the camera's hints cleared first.
  void camera_step(float dt = frame)
  {
    // Advancing by zero seconds lets the camera take in pending requests without moving any blend
    // on. Whatever progresses over time in these tests is therefore carried by the dt given to
    // update_camera.
    cam->frame_advance(0.0f);
    hero->update_camera(dt);
  }
  void push_second_stick(float vertical, float horizontal)
  {
    second_stick[player_r_ud_ctrl[0]] = vertical;
    second_stick[player_r_lr_ctrl[0]] = horizontal;
  }
  void run_loop_playing() { brain->play_animation(pstring("RUN"), loco::loop_slot, 0x205, nullptr, false); }

  pad_input_mgr pads;
  input_mgr input;
  std::unique_ptr<tarnok_camera> cam;
};

// A convex box about its origin, of the half size on every axis.
convex_box cube(float half)
{
  convex_box b;
  // Each row is a unit normal and its distance from the origin, one pair per axis. With half 2 the
  // box reaches from -2 to 2 on x, y and z.
  const vector4d planes[6] = {{1, 0, 0, half},  {-1, 0, 0, half}, {0, 1, 0, half},
                              {0, -1, 0, half}, {0, 0, 1, half},  {0, 0, -1, half}};
  for (int i = 0; i < 6; ++i)
    b.planes[i] = planes[i];
  return b;
}
} // namespace

// --- Without a camera, and the bounds ------------------------------------------------------

TEST_F(hero_camera_rig, without_a_hero_camera_the_hooks_act_on_nothing_and_read_no_camera)
{
  // Uses make_hero and not make_rig, so hero_camera is never set.
  make_hero();
  stand();
  ASSERT_EQ(hero->get_camera(), nullptr) << "the fixture world has no player camera";
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // Serves as a marker: had update_camera gone past its camera check, the timer would have counted
  // down by a frame.
  hero->combat_camera_check_timer = 0.5f;
  hero->update_camera(frame);
  EXPECT_FLOAT_EQ(hero->combat_camera_check_timer.remaining, 0.5f) << "update_camera does nothing";
  hero->set_camera_track_mode_forced(nullptr);
  EXPECT_FALSE(hero->consider_tracked_camera_conditions());
  hero->enable_vent_camera(false);
  EXPECT_FALSE(hero->vent_camera_enabled);
  hero->auto_correct_camera({5.0f, 0.0f, 5.0f}, 0.0f, true);
  EXPECT_FALSE(hero->auto_correct_running);
  // Whole simulation steps follow, because the movement code also asks for the camera and has to
  // manage without one.
  hero->enable();
  for (int i = 0; i < 3; ++i)
    step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING) << "the movement runs on without a camera";
  EXPECT_EQ(hero->get_camera(), nullptr);
}

TEST_F(hero_camera_rig, the_camera_bounds_sit_inside_the_play_area_and_points_are_clamped_low_bound_last)
{
  make_hero();
  hero->min_x = -30.0f;
  hero->max_x = 30.0f;
  hero->min_z = -40.0f;
  hero->max_z = 40.0f;
  // The margin is taken off every side. The camera may go from -30 + 20 = -10 to 30 - 20 = 10 on
  // x, and from -20 to 20 on z.
  hero->camera_bound_dist = 20.0f;
  const struct
  {
    // Points exactly on a limit count as inside, as x 10 and z 20 show, while 10.01 is out. Height
    // plays no part, so y 9 changes nothing.
    vector3d p;
    bool in_area, in_camera_bounds;
  } cases[] = {
      {{30.0f, 0.0f, 0.0f}, true, false},  {{10.0f, 0.0f, 0.0f}, true, true},   {{-10.0f, 9.0f, 20.0f}, true, true},
      {{10.01f, 0.0f, 0.0f}, true, false}, {{0.0f, 0.0f, -20.01f}, true, false}, {{31.0f, 0.0f, 0.0f}, false, false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(hero->point_within_bounds(c.p), c.in_area) << c.p.x << " " << c.p.z;
    EXPECT_EQ(hero->point_within_cam_bounds(c.p), c.in_camera_bounds) << c.p.x << " " << c.p.z;
  }
  // Out on both axes at once: x 50 comes down to 10, z -50 comes up to -20, and y is left alone.
  vector3d p{50.0f, 3.0f, -50.0f};
  hero->correct_point_within_cam_bounds(&p);
  EXPECT_FLOAT_EQ(p.x, 10.0f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  EXPECT_FLOAT_EQ(p.z, -20.0f);
  // The lower limit -30 + 20 and the upper limit 10 - 20 now both come to -10, so an x of 0 has to
  // end there.
  hero->max_x = 10.0f;
  p = {0.0f, 0.0f, 0.0f};
  hero->correct_point_within_cam_bounds(&p);
  EXPECT_FLOAT_EQ(p.x, -10.0f) << "bounds narrower than twice the margin leave x at the lower one";
  // A null point must be accepted. Nothing is asserted after the call, because returning at all is
  // the result.
  hero->correct_point_within_cam_bounds(nullptr);
}

// --- Hints and distances per mode ----------------------------------------------------------

TEST_F(hero_camera_rig, each_mode_sends_its_hints_and_distances_scaled_by_the_render_scale)
{
  make_rig();
  // Different factors across and up show which one each distance uses. The plain ground framing of
  // 3.5 by 0.6, seen in the tests below, becomes 3.5 * 2 = 7.0 by 0.6 * 3 = 1.8.
  body->set_render_scale({2.0f, 3.0f, 2.0f});
  struct mode_case
  {
    const char* name;
    loco::eLocoMode mode;
    vector3d up;
    float velocity_y;
    int zip_kind, zip_phase;
    unsigned hints;
    float xz, xz_time, y, y_time;
  } cases[] = {
      {"standing", loco::LOCO_MODE_STANDING_AND_RUNNING, {0, 1, 0}, 0, 1, 0, 0x801, 7.0f, 0, 1.8f, 0},
      {"falling", loco::LOCO_MODE_FALLING, {0, 1, 0}, -1, 1, 0, 0x10, 7.0f, 0, 12.0f, 0.25f},
      {"jumping up", loco::LOCO_MODE_JUMPING, {0, 1, 0}, 2, 1, 0, 0x20, 7.0f, 0, 0.0f, 0},
      {"jumping down", loco::LOCO_MODE_JUMPING, {0, 1, 0}, -2, 1, 0, 0x20, 7.0f, 0, 12.0f, 0.75f},
      {"swinging", loco::LOCO_MODE_SWINGING, {0, 1, 0}, 0, 1, 0, 0x8, 4.98f, 0, 1.47f, 0.25f},
      {"hanging", loco::LOCO_MODE_HANGING, {0, 1, 0}, 0, 1, 0, 0x1, 4.0f, 0, 6.0f, 0},
      {"last zip phase", loco::LOCO_MODE_ZIPPING, {0, 1, 0}, 0, 3, 3, 0x1, 7.0f, 0, 1.8f, 0},
      {"vertical zip at a wall", loco::LOCO_MODE_ZIPPING, {0, 1, 0}, 0, 1, 1, 0x101, 10.0f, 0.1f, 3.0f, 0.1f},
      {"crawling on a wall", loco::LOCO_MODE_CROUCHED_AND_CRAWLING, {1, 0, 0}, 0, 1, 0, 0x202, 4.66f, 0.25f, 0, 0.25f},
  };
  for (const mode_case& c : cases)
  {
    // The facing must be at right angles to up. On a floor +z will do; on the wall, whose normal
    // is +x, he faces up along +y.
    const vector3d facing = c.up.y > 0.5f ? vector3d{0.0f, 0.0f, 1.0f} : vector3d{0.0f, 1.0f, 0.0f};
    pose(c.mode, c.up, facing);
    body->physical_ifc()->set_velocity({0.0f, c.velocity_y, 0.0f});
    hero->zip_kind = c.zip_kind;
    hero->zip_phase = c.zip_phase;
    hero->zip_line.hit_normal = {1.0f, 0.0f, 0.0f};
    // No mode asks for 99, so a distance that matches its row must have been set by this very step
    // and not left by the row before.
    cam->set_xz_distance(99.0f, 0.0f);
    cam->set_y_distance(99.0f, 0.0f);
    camera_step();
    EXPECT_EQ(cam->hint_mask, c.hints) << c.name;
    EXPECT_NEAR(cam->mode_params[0].xz_distance.target, c.xz, 1e-4f) << c.name;
    EXPECT_NEAR(cam->mode_params[0].xz_distance.time_left, c.xz_time, 1e-6f) << c.name;
    EXPECT_NEAR(cam->mode_params[0].y_distance.target, c.y, 1e-4f) << c.name;
    EXPECT_NEAR(cam->mode_params[0].y_distance.time_left, c.y_time, 1e-6f) << c.name;
  }
  // Relies on the wall crawl being the last row. The wall's normal is +x, so looking at the wall
  // means looking along -x. With +x at heading pi / 2, that is 3 pi / 2.
  EXPECT_NEAR(angle_gap(cam->mode_params[0].y_euler_angle.target, 1.5f * pi), 0.0f, 1e-4f) << "crawling on a wall, it faces the wall";
  EXPECT_FLOAT_EQ(cam->mode_params[0].y_euler_angle.time_left, 0.25f);
}

TEST_F(hero_camera_rig, the_floor_height_moves_at_once_or_over_its_time_and_the_mode_none_faces_the_hero)
{
  make_rig();
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  // A time of zero applies the height within the next step. The second call spreads the change
  // over 2 s, so after 1 s the height is halfway between 1.2 and 2.0, at 1.6.
  hero->set_floor_camera_y_distance(1.2f, 0.0f);
  camera_step();
  EXPECT_FLOAT_EQ(cam->mode_params[0].y_distance.value, 1.2f);
  hero->set_floor_camera_y_distance(2.0f, 2.0f);
  EXPECT_FLOAT_EQ(hero->normal_floor_camera_y, 2.0f);
  for (int i = 0; i < 60; ++i)
    camera_step();
  EXPECT_NEAR(cam->mode_params[0].y_distance.value, 1.6f, 1e-3f) << "halfway after 1 s";
  // Together with the 60 steps above this makes 121 frames, just past the 2 s.
  for (int i = 0; i < 61; ++i)
    camera_step();
  EXPECT_FLOAT_EQ(cam->mode_params[0].y_distance.value, 2.0f);

  pose(loco::LOCO_MODE_NONE, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  camera_step();
  EXPECT_EQ(cam->hint_mask, 0x1u);
  EXPECT_NEAR(cam->mode_params[tarnok_camera::NORMAL_MODE].y_euler_angle.value, pi / 2.0f, 1e-4f) << "at once";
  EXPECT_EQ(cam->mode_params[tarnok_camera::NORMAL_MODE].y_euler_angle.time_left, 0.0f);
  // The request is already stored, but get_heading follows only once the camera has advanced
  // again, which the start of this step does.
  camera_step();
  EXPECT_NEAR(cam->get_heading(), pi / 2.0f, 1e-4f) << "in force from the camera's next frame";
}

TEST_F(hero_camera_rig, a_camera_box_puts_the_camera_overhead_unless_the_vent_camera_or_grimbo_rule_says_no)
{
  make_rig();
  // The box covers y -1 to 3 and two units each way around the hero, who stands at the origin.
  g_world_ptr->add_camera_box(cube(2.0f), {0.0f, 1.0f, 0.0f}, {});
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  const struct
  {
    // Overhead needs the vent camera on. If the grimbo hook answers true, the grimbo switch must
    // be on as well.
    bool vent, grimbo, grimbo_boxes, overhead;
  } cases[] = {
      {true, false, false, true},  {false, false, false, false}, {true, true, false, false},
      {true, true, true, true},
  };
  for (const auto& c : cases)
  {
    hero->enable_vent_camera(c.vent);
    EXPECT_EQ(cam->vent_camera, c.vent);
    // The plus turns the captureless lambda into a function pointer, which gives both arms of the
    // conditional a common type.
    g_chase_camera_hooks.villain_mode = c.grimbo ? +[] { return true; } : nullptr;
    loco::enable_grimbo_camera_boxes(c.grimbo_boxes);
    camera_step();
    // Overhead is close in and high, 1.0 by 4.4. Otherwise the ground framing of 3.5 by 0.6 stays
    // in force.
    EXPECT_FLOAT_EQ(cam->get_xz_distance(), c.overhead ? 1.0f : 3.5f) << c.vent << c.grimbo << c.grimbo_boxes;
    EXPECT_FLOAT_EQ(cam->mode_params[0].y_distance.value, c.overhead ? 4.4f : 0.6f) << c.vent << c.grimbo << c.grimbo_boxes;
  }
  // The hook is global and would otherwise go on answering in the tests that follow.
  g_chase_camera_hooks.villain_mode = nullptr;
  // The last row left the switch on, so reading false afterwards shows that making another
  // locomotion cleared it.
  std::unique_ptr<ai_locomotion> another(hero->make_copy(brain));
  EXPECT_FALSE(g_grimbo_camera_boxes_enabled) << "every new hero locomotion clears the switch";
}

// The rig in a room with a shelf overhead from 2.5 to 3.2 up over the middle.
class hero_camera_room : public hero_camera_rig
{
protected:
  void SetUp() override { load(blocked_room_terrain({{{-2.0f, 2.5f, -2.0f}, {2.0f, 3.2f, 2.0f}}})); }
};

TEST_F(hero_camera_room, under_a_ceiling_the_camera_comes_close_when_forced_or_blocked_and_no_box_is_there)
{
  make_rig();
  // Under the shelf, whose underside is at y 2.5. Nothing is forced here; the blocked way up alone
  // brings the camera close.
  place(body, {0.0f, 0.05f, 0.0f});
  pose(loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  EXPECT_TRUE(hero->handy_ceiling_safe_distance_setter(false)) << "the shelf blocks the way up";
  EXPECT_FLOAT_EQ(cam->mode_params[0].xz_distance.target, 2.0f);
  EXPECT_FLOAT_EQ(cam->mode_params[0].y_distance.target, -1.1f);
  // Only the low byte is compared, so higher hint bits may be set without failing the check.
  EXPECT_EQ(cam->hint_mask & 0xffu, 0x4u);
  // Clear of the shelf, which ends at x 2. From here the argument decides: true forces the close
  // placement, false leaves the overhead one.
  place(body, {3.5f, 0.05f, 0.0f});
  EXPECT_TRUE(hero->handy_ceiling_safe_distance_setter(true));
  EXPECT_FLOAT_EQ(cam->mode_params[0].xz_distance.target, 0.25f);
  push_second_stick(-0.5f, 0.0f);
  EXPECT_FALSE(hero->handy_ceiling_safe_distance_setter(false)) << "room above: the overhead placement";
  EXPECT_FLOAT_EQ(cam->mode_params[0].xz_distance.target, 1.0f);
  // With the stick untouched the overhead height is 4.4, as the camera box test shows. Half a pull
  // down brings it to 2.2 and leaves the distance across at 1.0.
  EXPECT_FLOAT_EQ(cam->mode_params[0].y_distance.target, 2.2f) << "the second stick pulled down brings it nearer";
  // This box spans x 2.5 to 4.5 and y 2 to 4, above the hero. It outranks even the forced close
  // placement.
  g_world_ptr->add_camera_box(cube(1.0f), {3.5f, 3.0f, 0.0f}, {});
  EXPECT_FALSE(hero->handy_ceiling_safe_distance_setter(true)) << "a camera box above keeps the overhead placement";
}

// --- Combat framing ------------------------------------------------------------------------

TEST_F(hero_camera_rig, an_attacker_in_sight_and_reach_widens_the_ground_framing_and_it_holds_two_seconds)
{
  make_rig();
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  // Of the three characters, the one at 5 and the one at 3 are within 8 and the one at 12 is not.
  // Each of the two added first fails exactly one condition: distance for FAR, sight for BLIND.
  hero->combat_camera_check_radius = 8.0f;
  place(body, {0.0f, 0.05f, 0.0f});
  collision_body* near_one = character("NEAR", {0.0f, 0.05f, 5.0f});
  collision_body* far_one = character("FAR", {0.0f, 0.05f, 12.0f});
  collision_body* blind_one = character("BLIND", {3.0f, 0.05f, 0.0f});
  far_one->ai_ifc()->set_flag(ai_interface::flag_threat_in_sight, true);
  brain->add_attacker(far_one->ai_ifc());
  brain->add_attacker(blind_one->ai_ifc());
  camera_step();
  EXPECT_FALSE(hero->combat_camera_active) << "one out of reach, one not seeing the hero";
  // The next check is due after 0.1 to 0.3 s. The loop below may run 20 frames, a third of a
  // second, so it is certain to reach one.
  EXPECT_GE(hero->combat_camera_check_timer.remaining, 0.1f);
  EXPECT_LE(hero->combat_camera_check_timer.remaining, 0.3f);

  near_one->ai_ifc()->set_flag(ai_interface::flag_threat_in_sight, true);
  brain->add_attacker(near_one->ai_ifc());
  for (int i = 0; i < 20 && !hero->combat_camera_active; ++i)
    camera_step();
  ASSERT_TRUE(hero->combat_camera_active) << "found at the next check";
  EXPECT_FLOAT_EQ(hero->combat_camera_hold_timer.remaining, 2.0f);
  // The framing goes from 3.5 by 0.6 to 5.0 by 1.75 over one second. Checks that still find the
  // attacker keep renewing the hold meanwhile.
  for (int i = 0; i < 61; ++i)
    camera_step();
  EXPECT_FLOAT_EQ(hero->floor_camera_xz.value, 5.0f) << "over 1 s";
  EXPECT_FLOAT_EQ(cam->get_xz_distance(), 5.0f);
  EXPECT_FLOAT_EQ(hero->floor_camera_y.value, 1.75f);

  brain->remove_attacker(near_one->ai_ifc());
  brain->remove_attacker(far_one->ai_ifc());
  brain->remove_attacker(blind_one->ai_ifc());
  // 90 frames are 1.5 s. Even if the last sighting came 0.3 s before the removal, that makes 1.8
  // s, still within the 2 s hold.
  for (int i = 0; i < 90; ++i)
    camera_step();
  EXPECT_TRUE(hero->combat_camera_active) << "held 2 s after the last sighting";
  // 130 frames since the removal are about 2.17 s, past the hold whenever the last check fell.
  for (int i = 0; i < 40; ++i)
    camera_step();
  EXPECT_FALSE(hero->combat_camera_active);
  for (int i = 0; i < 61; ++i)
    camera_step();
  EXPECT_FLOAT_EQ(hero->floor_camera_xz.value, 3.5f);
  EXPECT_FLOAT_EQ(hero->floor_camera_y.value, 0.6f);
}

TEST_F(hero_camera_rig, a_prop_between_hero_and_attacker_hides_him_from_the_combat_check)
{
  make_rig();
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  place(body, {0.0f, 0.05f, 0.0f});
  // Stands at z 3, right on the line from the hero at z 0 to the attacker at z 6.
  add_prop("CRATE", {0.0f, 0.5f, 3.0f}, {2.0f, 2.0f, 0.3f});
  collision_body* behind = character("BEHIND", {0.0f, 0.05f, 6.0f});
  behind->ai_ifc()->set_flag(ai_interface::flag_threat_in_sight, true);
  brain->add_attacker(behind->ai_ifc());
  // One second holds at least three checks, so the result does not hang on a single one.
  for (int i = 0; i < 60; ++i)
    camera_step();
  EXPECT_FALSE(hero->combat_camera_active);
}

// --- The manual turn and auto-correct ------------------------------------------------------

TEST_F(hero_camera_rig, the_second_stick_turns_the_camera_with_a_cubic_response_and_locks_the_controls)
{
  make_rig();
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  hero->auto_correct_running = true;
  const struct
  {
    float h;
    // Full push turns 5 pi / 6 rad per second, 0.26 rad in the 0.1 s step. Half a push gives 0.5
    // cubed, an eighth of that, with the sign kept. At 0.3 the cube would still be 0.027, yet no
    // turn is expected: pushes that small are ignored.
    float turn;
  } cases[] = {{0.3f, 0.0f}, {1.0f, 5.0f * pi / 6.0f * 0.1f}, {-0.5f, -5.0f * pi / 6.0f * 0.1f * 0.125f}};
  for (const auto& c : cases)
  {
    push_second_stick(0.0f, c.h);
    // Released before each row, so the lock checked below comes from that row's own push.
    hero->control_orientation_locked = false;
    camera_step(0.1f);
    // The turn goes onto the heading in force, at once, as the normal heading.
    const y_euler_angle_t& asked = cam->mode_params[tarnok_camera::NORMAL_MODE].y_euler_angle;
    EXPECT_NEAR(angle_gap(asked.value, cam->get_heading() + c.turn), 0.0f, 1e-4f) << c.h;
    EXPECT_EQ(asked.time_left, 0.0f) << c.h;
    EXPECT_EQ(hero->manual_camera_turn, c.turn != 0.0f) << c.h;
    EXPECT_EQ(hero->control_orientation_locked, c.turn != 0.0f) << c.h;
    if (c.turn != 0.0f)
      EXPECT_FALSE(hero->auto_correct_running) << "a manual turn ends an auto-correct";
  }
  // The last row left the manual turn set. With the second stick centred, the hero's own stick is
  // what clears it.
  hero->stick_magnitude = 0.5f;
  push_second_stick(0.0f, 0.0f);
  camera_step();
  EXPECT_FALSE(hero->manual_camera_turn) << "moving the hero forgets the manual turn";
}

TEST_F(hero_camera_rig, running_steadily_sideways_away_starts_an_auto_correct_but_straight_away_never)
{
  make_rig();
  hero_settings::values["CAMERA_AUTO_CORRECT"] = 1.0f;
  const struct
  {
    const char* name;
    float stick_angle;
    float setting;
    bool corrects;
  } cases[] = {
      {"sideways", pi / 2.0f, 1.0f, true},
      {"straight away", 0.0f, 1.0f, false},
      {"sideways, setting off", pi / 2.0f, 0.0f, false},
  };
  for (const auto& c : cases)
  {
    hero_settings::values["CAMERA_AUTO_CORRECT"] = c.setting;
    pose(loco::LOCO_MODE_STANDING_AND_RUNNING, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // Each row starts from a clean state: no correction running, controls unlocked, and no steady
    // time carried over from the row before.
    hero->finished_auto_correct();
    hero->control_orientation_locked = false;
    hero->steady_stick_time = 0.0f;
    hero->camera_heading = 0.0f;
    hero->stick_angle = c.stick_angle;
    hero->stick_magnitude = 1.0f;
    run_loop_playing();
    int started = -1;
    // Allows two seconds, well beyond the 0.75 s a correction waits, so a row that starts none has
    // had its full chance.
    for (int i = 0; i < 120 && started < 0; ++i)
    {
      camera_step();
      if (hero->auto_correct_running)
        started = i;
    }
    EXPECT_EQ(started >= 0, c.corrects) << c.name;
    if (!c.corrects)
      continue;
    // 0.75 s is 45 frames, and counting from 0 the 45th has index 44.
    EXPECT_GE(started, 44) << "after 0.75 s of a steady stick";
    EXPECT_NEAR(cam->mode_params[0].y_euler_angle.target, pi / 2.0f, 1e-4f) << "behind the hero";
    EXPECT_FLOAT_EQ(cam->mode_params[0].y_euler_angle.time_left, 0.05f) << "the camera faces across the hero: no extra time";
    EXPECT_TRUE(hero->control_orientation_locked);
    EXPECT_FLOAT_EQ(hero->steady_stick_time, 0.0f);
  }
  // The last row switched the setting off, and that is the state this explicit request has to work
  // in.
  cam->set_y_euler_angle(0.0f, 0.0f);
  hero->auto_correct_camera(0.5f, true);
  EXPECT_TRUE(hero->auto_correct_running) << "scripts still start one with the setting off";
  // Lets the half second turn run out, so the camera is behind the hero when the next step looks.
  cam->frame_advance(1.0f);
  hero->stick_magnitude = 0.0f;
  camera_step();
  EXPECT_FALSE(hero->auto_correct_running) << "the camera behind the hero ends it";
}

TEST_F(hero_camera_rig, a_stick_crossing_zero_keeps_steady_and_a_bigger_move_restarts_the_timer)
{
  make_rig();
  pose(loco::LOCO_MODE_FALLING);
  // Just below a full turn (6.283). Going to 0.02 is 0.02 + 6.283 - 6.25 = 0.053 across zero, so
  // the second 0.1 s is added to the first.
  hero->stick_angle = hero->steady_stick_angle = 6.25f;
  camera_step(0.1f);
  hero->stick_angle = 0.02f;
  camera_step(0.1f);
  EXPECT_NEAR(hero->steady_stick_time, 0.2f, 1e-5f) << "6.25 to 0.02 is 0.053 rad";
  // At least 0.18 away from the earlier angles. The time restarts at zero and this angle becomes
  // the one that later frames are compared with.
  hero->stick_angle = 0.2f;
  camera_step(0.1f);
  EXPECT_FLOAT_EQ(hero->steady_stick_time, 0.0f);
  EXPECT_FLOAT_EQ(hero->steady_stick_angle, 0.2f);
  // The stick does not move in this step, so in the player's view the time would have grown to
  // 0.1.
  view_for_test = view.get();
  camera_step(0.1f);
  EXPECT_FLOAT_EQ(hero->steady_stick_time, 0.0f) << "not the player's view";
}

TEST_F(hero_camera_rig, the_first_frame_snaps_the_camera_behind_the_hero_without_a_blend)
{
  make_rig();
  pose(loco::LOCO_MODE_DISABLED, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  cam->set_normal_mode(5.0f, false);
  ASSERT_TRUE(hero->auto_correct_pending);
  // Goes through the hero's whole frame and not just update_camera, since the pending snap belongs
  // to his first one.
  hero->frame_advance(frame);
  EXPECT_FALSE(hero->auto_correct_pending);
  EXPECT_NEAR(cam->get_heading(), pi / 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam->blend_time_left, 0.0f) << "placed at once, not blended from the old view";
  // He faces +x, so behind him is toward -x, with z unchanged.
  EXPECT_NEAR(cam->get_abs_position().x, -2.19f, 1e-3f);
  EXPECT_NEAR(cam->get_abs_position().z, 0.0f, 1e-3f);
}

// --- Camera tracks -------------------------------------------------------------------------

TEST_F(hero_camera_rig, a_camera_track_is_attached_near_its_path_and_left_when_the_hero_moves_on)
{
  make_rig();
  // A path across the hero's back, in reach of the camera behind him, its points near enough
  // the focus.
  auto* track = new path_graph;
  // The test keeps this pointer after handing the path to the world, because it compares against
  // it and later changes its parameters in place.
  track->make_camera_path();
  track->add_node({-3.0f, 0.0f, -2.0f}, 0);
  track->add_node({3.0f, 0.0f, -2.0f}, 0);
  track->add_edge(0, 1, 0, 1.0f);
  camera_track_params& params = *track->get_camera_track();
  params.attach_auto_correct = true;
  params.attach_distance = 5.0f;
  // The detach limits are squared distances, so 100 stands for 10 units. A minimum of 0 means he
  // can never be too near.
  params.detach_min_distance_squared = 0.0f;
  params.detach_max_distance_squared = 100.0f;
  ASSERT_TRUE(g_world_ptr->add_camera_path_graph(track));
  // The camera still looks along +z from its start position, so facing -z asks for a half turn.
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
  EXPECT_TRUE(hero->consider_tracked_camera_conditions());
  EXPECT_EQ(cam->get_mode(), tarnok_camera::TRACKED_MODE);
  EXPECT_EQ(cam->track_graph, track);
  EXPECT_EQ(hero->camera_track_path, track);
  EXPECT_FLOAT_EQ(cam->blend_time_left, 0.7f);
  EXPECT_TRUE(hero->auto_correct_running) << "facing away from the view, the attach turns the camera behind";
  EXPECT_NEAR(angle_gap(cam->mode_params[0].y_euler_angle.target, pi), 0.0f, 1e-4f);

  hero->finished_auto_correct();
  EXPECT_TRUE(hero->consider_tracked_camera_conditions()) << "a standing hero stays on it";
  hero->mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  EXPECT_FALSE(hero->consider_tracked_camera_conditions()) << "a crawler is offered sticky tracks only";
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
  EXPECT_FLOAT_EQ(cam->blend_time_left, 0.2f);

  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // The path ends at x 3, so from around x 10 the camera is about 7 units away, more than the
  // attach distance of 5.
  place(body, {10.0f, 0.0f, 0.0f});
  cam->set_start_position();
  EXPECT_FALSE(hero->consider_tracked_camera_conditions()) << "the camera behind him is too far from the path";
  // A forced track is taken from the very place where the distance has just ruled it out.
  hero->set_camera_track_mode_forced(track);
  EXPECT_TRUE(hero->consider_tracked_camera_conditions());
  EXPECT_TRUE(cam->track_forced);
  track->get_camera_track()->auto_correct = false;
  hero->finished_auto_correct();
  hero->auto_correct_camera(0.4f, true);
  EXPECT_FALSE(hero->auto_correct_running) << "the track forbids auto-correct";
  // The hero is still out of reach, so once the force is gone the next check returns the camera to
  // its normal mode.
  hero->set_camera_track_mode_off();
  EXPECT_FALSE(hero->consider_tracked_camera_conditions());
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
}
