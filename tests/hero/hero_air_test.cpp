/*
 * Checks the hero's movement off the ground and around it: the probes run by late(), the
 * take-offs, steering in the air, and landings with their rumble and camera jolt. Each test puts
 * him in a mode and place with hero_in(), writes the inputs and timers it needs, calls one step of
 * the hero for one frame and reads back velocity, acceleration, animation slot and flags. The pair
 * prev_mode and mode matters throughout: when they differ, the step treats the frame as the entry
 * into the mode, and when they are equal as its continuation. Table-driven tests repeat this for
 * values on both sides of a limit, so a changed threshold shows up as the failing case.
 */
#include "ai/combo_move_ai_action.h"
#include "hero_hall.h"

#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "entity/anim/entity_anim.h"
#include "platform/input/rumble_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr float frame = 1.0f / 60.0f;
constexpr float pi = std::numbers::pi_v<float>;

// A horizontal unit direction, measured from +z toward +x: 0 gives (0, 0, 1), 90 gives (1, 0, 0)
// and 20 gives about (0.34, 0, 0.94).
vector3d turned(float degrees) { return {std::sin(degrees * pi / 180.0f), 0.0f, std::cos(degrees * pi / 180.0f)}; }
} // namespace

// --- The late probes ---------------------------------------------------------------------

TEST_F(hero_hall, a_hero_pushed_out_of_the_terrain_returns_to_his_last_place_inside)
{
  // Three units under the floor before any valid place has been recorded, so there is nothing to
  // return to.
  hero_in(loco::LOCO_MODE_FALLING, {20.0f, -3.0f, 20.0f});
  late();
  EXPECT_TRUE(hero->no_valid_position) << "a place outside is never recorded as one inside";
  EXPECT_FLOAT_EQ(body->get_abs_position().y, -3.0f) << "with none recorded he is left where he is";
  // This frame inside records (20, 1, 20), the place the next step outside must bring him back to.
  place(body, {20.0f, 1.0f, 20.0f});
  late();
  EXPECT_FALSE(hero->no_valid_position);
  place(body, {20.0f, -3.0f, 20.0f});
  late();
  EXPECT_FLOAT_EQ(body->get_abs_position().y, 1.0f);
  // A different x tells the outcomes apart: being put back to the recorded place would show 20 and
  // not 21.
  place(body, {21.0f, -0.0001f, 20.0f});
  late();
  EXPECT_FLOAT_EQ(body->get_abs_position().x, 21.0f) << "feet sunk a hair into the floor are still inside";
  body->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, true);
  place(body, {20.0f, -3.0f, 20.0f});
  late();
  EXPECT_FLOAT_EQ(body->get_abs_position().y, -3.0f) << "a scene animation's hero is left alone";
}

TEST_F(hero_hall, the_wall_push_timer_counts_only_a_run_at_the_wall_within_its_angle)
{
  struct push
  {
    float degrees;
    bool run;
    bool disable_crawl;
    bool counts;
  } cases[] = {
      {0.0f, true, false, true},  {20.0f, true, false, true},  {-20.0f, true, false, true},
      {30.0f, true, false, false}, {0.0f, false, false, false}, {0.0f, true, true, false},
  };
  for (const push& c : cases)
  {
    // The loop variable refers into the array, so the pointer difference is the row's index, used
    // to name the failing case.
    const std::string at = std::to_string(&c - cases);
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {wall_lane, 1.0f, 1.3f}, turned(c.degrees));
    hero->run_input = c.run;
    hero->disable_crawl = c.disable_crawl;
    // Each call adds one frame, so three make 3/60 = 0.05 seconds. A case that does not count must
    // stay at 0.
    for (int i = 0; i < 3; ++i)
      late();
    EXPECT_NEAR(hero->wall_push_time, c.counts ? 3.0f * frame : 0.0f, 1e-6f) << at;
  }
  // 35 degrees lies beyond what counted on foot, where 30 was already refused, but within the
  // wider limit in the air.
  hero_in(loco::LOCO_MODE_JUMPING, {wall_lane, 1.0f, 1.3f}, turned(35.0f));
  hero->stick_magnitude = 0.5f;
  late();
  EXPECT_NEAR(hero->wall_push_time, frame, 1e-6f) << "in the air the catch takes up to about 41 degrees";
  // Dropping below the needed push clears the time already gathered; it does not merely stop the
  // counting.
  hero->stick_magnitude = 0.1f;
  late();
  EXPECT_EQ(hero->wall_push_time, 0.0f) << "only while the stick is pushed";
}

TEST_F(hero_hall, hurdles_and_ledges_are_told_apart_and_a_blocked_landing_is_never_vaulted)
{
  struct obstacle
  {
    float lane;
    bool ledge;
    bool vaulted;
    const char* anim;
  } cases[] = {
      {hurdle_lane, false, true, "RUN_1M_HURDLE"},
      {step_lane, true, true, "RUN_1M_LEDGE"},
      {walled_hurdle_lane, false, false, ""},
      {beamed_step_lane, true, false, ""},
  };
  for (const obstacle& c : cases)
  {
    const std::string at = std::to_string(&c - cases);
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {c.lane, 1.0f, 0.0f});
    hero->run_input = true;
    late();
    EXPECT_EQ(hero->vault_is_ledge, c.ledge) << at;
    EXPECT_NEAR(hero->vault_timer, c.vaulted ? frame : 0.0f, 1e-6f) << at;
    if (c.vaulted)
    {
      // Set by hand to skip the wait: late() has gathered only one frame, and the vault starts
      // once enough time at the obstacle has passed.
      hero->vault_timer = c.ledge ? 0.1f : 0.2f;
      hero->process_movement_standing_and_running(frame);
      EXPECT_TRUE(hero->vaulting) << at;
      EXPECT_TRUE(hero->in_transition) << at;
    }
  }
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {hurdle_lane, 1.0f, 0.0f});
  hero->run_input = true;
  hero->mode = loco::LOCO_MODE_FALLING;
  // A full second on the timer shows that the probe resets it in another mode and does not just
  // leave it alone.
  hero->vault_timer = 1.0f;
  late();
  EXPECT_EQ(hero->vault_timer, 0.0f) << "nor outside the ground mode";
}

TEST_F(hero_hall, the_drawn_web_lines_stay_on_the_hand)
{
  for (const bool fast : {false, true})
  {
    hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, 0.0f});
    hero->fast_swing = fast;
    // The line goes to the attach point while the curve starts from the higher anchor, so the two
    // differ in height to keep the checks below apart.
    hero->swinger.attach_point = {20.0f, 30.0f, 10.0f};
    hero->swinger.web_anchor = {20.0f, 50.0f, 10.0f};
    hero->swinger.hand_offset = {0.0f, 0.5f, 0.0f};
    hero->swing_web_line->set_visible(true);
    late();
    const spline& curve = hero->swing_web_line->get_curve();
    const vector3d hand{20.0f, 10.5f, 0.0f};
    EXPECT_NEAR((curve.control_pts[0] - hand).length(), 0.0f, 1e-5f) << "without hand members, the hero and the offset";
    // Three quarters of the way from the anchor to the hand: 50 + 0.75 * (10.5 - 50) = 20.375.
    EXPECT_NEAR(curve.control_pts[1].y, 50.0f + 0.75f * (10.5f - 50.0f), 1e-4f) << "the middle sags toward the hand";
    // The shown share of the line grows by 6 a second in a fast swing and 1.5 otherwise, so one
    // frame gives 0.1 or 0.025. From hand to attach point is about 21.9, so the fast line is about
    // 2.19 long after that frame.
    const float progress = (fast ? 6.0f : 1.5f) * frame;
    EXPECT_NEAR(hero->swinger.web_shot_progress, progress, 1e-6f);
    EXPECT_NEAR(hero->swing_web_line->get_max_length(), progress * (hero->swinger.attach_point - hand).length(), 1e-3f);
    // With the frame already run, 13 * 0.1 = 1.3 and 46 * 0.025 = 1.15 both pass the full length.
    for (int i = 0; i < (fast ? 12 : 45); ++i)
      late();
    EXPECT_EQ(hero->swing_web_line->get_max_length(), -1.0f) << "drawn whole from the full length on";
  }
  hero_in(loco::LOCO_MODE_ZIPPING, {20.0f, 10.0f, 0.0f});
  hero->zip_phase = 2;
  late();
  EXPECT_TRUE(hero->web_line->is_visible());
  EXPECT_NEAR((hero->web_line->get_curve().control_pts[1] - body->get_abs_position()).length(), 0.0f, 1e-5f);
  EXPECT_NEAR(hero->web_line->get_tube_radius(), 0.05f, 1e-6f);
}

// --- Jumps ---------------------------------------------------------------------------------

TEST_F(hero_hall, a_standing_take_off_waits_for_its_moment_and_a_running_one_goes_at_once)
{
  for (const bool running : {false, true})
  {
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 0.0f, 0.0f});
    stand();
    hero->enable();
    // Written again after stand() and enable(), so the test does not rest on the mode those two
    // leave behind.
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    hero->running_jump = running;
    phys()->set_velocity({3.0f, 0.0f, 2.0f});
    // The differing pair marks the first frame of the jump, which picks the animation and decides
    // whether to wind up.
    hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    hero->mode = loco::LOCO_MODE_JUMPING;
    hero->process_movement_jumping(frame);
    EXPECT_EQ(slot(3), running ? "HERO_RUN_JUMP_TAKEOFF" : "HERO_JUMP_TAKEOFF");
    EXPECT_EQ(hero->jump_windup, !running);
    EXPECT_FLOAT_EQ(phys()->get_acceleration_factor().y, running ? 20.0f : 0.0f) << "the impulse, once";
    // From here on the jump is under way, so the next calls must not start it over.
    hero->prev_mode = loco::LOCO_MODE_JUMPING;
    if (running)
      continue;
    hero->process_movement_jumping(frame);
    EXPECT_EQ(phys()->get_velocity().x, 0.0f) << "held in place while it winds up";
    EXPECT_EQ(phys()->get_acceleration_factor().y, 0.0f);
    // Raised by hand in place of the animation. The jump takes the signal down again when it uses
    // it, or a later jump would go off too early.
    body->raise_signal(loco::anim_action_signal);
    hero->process_movement_jumping(frame);
    EXPECT_FALSE(hero->jump_windup);
    EXPECT_FLOAT_EQ(phys()->get_acceleration_factor().y, 20.0f) << "at the action moment";
    EXPECT_FALSE(body->signal_raised(loco::anim_action_signal));
    // Cleared by hand, so that any value found after the next call would be a second impulse.
    phys()->set_acceleration_factor({0.0f, 0.0f, 0.0f});
    hero->process_movement_jumping(frame);
    EXPECT_EQ(phys()->get_acceleration_factor().y, 0.0f) << "one impulse a jump";
  }
}

TEST_F(hero_hall, a_launcher_take_off_starts_its_combo_move_and_waits_for_the_moment)
{
  for (const bool punch : {true, false})
  {
    hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 0.0f, 0.0f});
    goal->dump_actions();
    hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    hero->dragon_punch_request = punch;
    // The kick is requested in both rounds; in the first it competes with the punch and loses, and
    // both requests are cleared either way.
    hero->dragon_kick_request = true;
    // A signal left over from before the take-off. It has to be dropped on entry, or the launcher
    // would leave the ground without waiting for its own moment.
    body->raise_signal(loco::anim_action_signal);
    hero->process_movement_jumping(frame);
    const auto* launcher = static_cast<const combo_move_ai_action*>(goal->get_air_action());
    ASSERT_NE(launcher, nullptr) << punch;
    EXPECT_EQ(launcher->get_move_type(), punch ? COMBO_DRAGON_PUNCH : COMBO_DRAGON_KICK) << "the punch wins";
    EXPECT_TRUE(hero->jump_windup);
    EXPECT_FALSE(hero->dragon_punch_request || hero->dragon_kick_request);
    EXPECT_FALSE(body->signal_raised(loco::anim_action_signal)) << "the take-off waits for the next moment";
  }
}

TEST_F(hero_hall, the_double_jump_flips_only_while_rising)
{
  for (const float vy : {4.0f, -0.5f})
  {
    hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 5.0f, 0.0f});
    phys()->set_velocity({0.0f, vy, 0.0f});
    press(jump_control);
    // The press has to be read by the controller before the jumping step can react to it.
    hero->update_controller(frame);
    next();
    hero->process_movement_jumping(frame);
    EXPECT_EQ(hero->double_jumped, vy > 0.0f) << vy;
    // The flip adds 15, less than the 20 of a take-off from the ground.
    EXPECT_FLOAT_EQ(phys()->get_acceleration_factor().y, vy > 0.0f ? 15.0f : 0.0f) << vy;
    EXPECT_EQ(slot(3), vy > 0.0f ? "HERO_JUMP_FLIP" : "HERO_JUMP_FLY") << vy;
  }
}

TEST_F(hero_hall, the_second_stick_past_a_third_dodges_instead_of_jumping)
{
  struct dodge
  {
    float x, y;
    const char* anim;
  } cases[] = {
      {-0.36f, 0.0f, "HERO_DODGE_LEFT"}, {0.36f, 0.0f, "HERO_DODGE_RIGHT"}, {0.0f, -0.36f, "HERO_DODGE_FORWARD"},
      {0.0f, 0.36f, "HERO_DODGE_BACK"},  {0.34f, 0.0f, "HERO_JUMP_TAKEOFF"},
  };
  for (const dodge& c : cases)
  {
    hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 0.0f, 0.0f});
    hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    hero->alt_x_axis.state = c.x;
    hero->alt_y_axis.state = c.y;
    hero->process_movement_jumping(frame);
    EXPECT_EQ(slot(3), c.anim);
    // The expected flag is derived from the expected animation's name, so the table needs no
    // column for it.
    EXPECT_EQ(hero->dodging, std::string(c.anim).find("DODGE") != std::string::npos) << c.anim;
  }
  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 0.0f, 0.0f});
  hero->prev_mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  // Half a push is past the limit and would dodge from standing; only the previous mode differs
  // here.
  hero->alt_x_axis.state = 0.5f;
  hero->process_movement_jumping(frame);
  EXPECT_EQ(slot(3), "HERO_CROUCH_JUMP_TAKEOFF") << "from crouching it is a crouch jump";
  // Out of a combo aimed at someone the jump does not dodge.
  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 0.0f, 0.0f});
  hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  collision_body* foe = character("FOE", {20.0f, 1.0f, 3.0f});
  goal->set_combo_attack_target(foe);
  hero->alt_x_axis.state = 0.5f;
  hero->process_movement_jumping(frame);
  EXPECT_EQ(slot(3), "HERO_JUMP_TAKEOFF");
  EXPECT_FALSE(hero->dodging);
}

TEST_F(hero_hall, in_the_air_the_stick_steers_at_the_modes_speeds_and_the_apex_lightens_gravity)
{
  hero_in(loco::LOCO_MODE_FALLING, {20.0f, 5.0f, 0.0f});
  hero->prev_mode = loco::LOCO_MODE_JUMPING;
  hero->stick_magnitude = 1.0f;
  // The sideways 9 must vanish, since steering sets the horizontal velocity from the heading and
  // the stick; the vertical -2 stays as it was.
  phys()->set_velocity({9.0f, -2.0f, 0.0f});
  hero->process_movement_falling(frame);
  EXPECT_NEAR(phys()->get_velocity().z, 7.5f, 1e-4f) << "replaced, not added to";
  EXPECT_NEAR(phys()->get_velocity().x, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(phys()->get_velocity().y, -2.0f);
  EXPECT_NEAR(hero->gravity_mod, 0.33333f * hero->max_gravity_mod, 1e-4f) << "a fall starts lighter";

  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 5.0f, 0.0f});
  hero->stick_magnitude = 0.5f;
  // Rising in the last frame and sinking at -0.1 in this one: the change of sign is what marks the
  // apex.
  hero->last_vertical_speed = 1.0f;
  phys()->set_velocity({0.0f, -0.1f, 0.0f});
  hero->process_movement_jumping(frame);
  // Half a push gives half the speed: 3.75 in a plain jump and 6.25 once double_jumped is set.
  EXPECT_NEAR(phys()->get_velocity().z, 0.5f * 7.5f, 1e-4f);
  EXPECT_FLOAT_EQ(hero->gravity_mod, 0.5f * hero->max_gravity_mod) << "past the apex";
  hero->double_jumped = true;
  hero->process_movement_jumping(frame);
  EXPECT_NEAR(phys()->get_velocity().z, 0.5f * 12.5f, 1e-4f) << "after the flip";
}

TEST_F(hero_hall, a_swing_break_carry_over_decays_without_changing_sign_and_brakes_twice_as_hard_against_the_stick)
{
  for (const float stick_toward : {1.0f, -1.0f})
  {
    hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 5.0f, 0.0f}, {0.0f, 0.0f, stick_toward});
    hero->swing_break_jump = true;
    hero->swing_break_velocity = {0.0f, 25.0f, 10.0f};
    hero->stick_magnitude = 1.0f;
    hero->process_movement_jumping(frame);
    // One frame brakes by 5/60, about 0.083, leaving 9.917; with the stick against the motion it
    // is about 0.167, leaving 9.833.
    const float braking = 5.0f * frame * (stick_toward < 0.0f ? 2.0f : 1.0f);
    EXPECT_NEAR(hero->swing_break_velocity.z, 10.0f - braking, 1e-4f) << stick_toward;
    // Less than one frame's braking, so plain subtraction would turn it negative and send him
    // backwards.
    hero->swing_break_velocity.z = 0.01f;
    hero->process_movement_jumping(frame);
    EXPECT_EQ(hero->swing_break_velocity.z, 0.0f) << "stops at 0";
  }
}

TEST_F(hero_hall, a_wall_touched_in_the_air_keeps_only_the_push_along_it)
{
  // Heading diagonally at 7.5 is about 5.3 along x and 5.3 along z. The wall's normal points along
  // -z, so the z part is removed and the x part stays.
  hero_in(loco::LOCO_MODE_FALLING, {20.0f, 5.0f, 0.0f}, normalized(vector3d{1.0f, 0.0f, 1.0f}));
  hero->stick_magnitude = 1.0f;
  phys()->set_flag(physical_interface::COLLIDED_THIS_FRAME, true);
  phys()->set_last_collision_normal({0.0f, 0.0f, -1.0f});
  hero->process_movement_falling(frame);
  EXPECT_NEAR(phys()->get_velocity().z, 0.0f, 1e-4f);
  EXPECT_NEAR(phys()->get_velocity().x, 7.5f / std::sqrt(2.0f), 1e-3f);
  face(body, {0.0f, 0.0f, -1.0f});
  hero->process_movement_falling(frame);
  // The total speed equals the vertical part alone only if nothing horizontal is left.
  EXPECT_NEAR(phys()->get_velocity().length(), std::fabs(phys()->get_velocity().y), 1e-4f)
      << "steering away from it stops the horizontal motion for the frame";
}

// --- Landings ------------------------------------------------------------------------------

TEST_F(hero_hall, a_landing_plays_by_its_mode_and_sets_landed_moving_otherwise)
{
  struct landing
  {
    loco::eLocoMode from;
    float drop;
    float stick;
    bool swing_break;
    const char* anim;
  } cases[] = {
      {loco::LOCO_MODE_FALLING, 2.5f, 1.0f, false, "HERO_LAND"},
      {loco::LOCO_MODE_FALLING, 1.5f, 0.0f, false, ""},
      {loco::LOCO_MODE_JUMPING, 5.0f, 0.05f, false, "HERO_JUMP_LAND"},
      {loco::LOCO_MODE_JUMPING, 5.0f, 0.05f, true, "HERO_SWING_BREAK_LAND"},
      {loco::LOCO_MODE_JUMPING, 5.0f, 0.1f, false, ""},
  };
  for (const landing& c : cases)
  {
    const std::string at = std::to_string(&c - cases);
    hero_in(c.from, {20.0f, 0.0f, 0.0f});
    stand();
    // He stands at height 0, so the starting height is the drop itself.
    hero->fall_start_y = c.drop;
    hero->stick_magnitude = c.stick;
    hero->swing_break_jump = c.swing_break;
    if (c.from == loco::LOCO_MODE_FALLING)
      hero->update_mode_falling(frame);
    else
      hero->update_mode_jumping(frame);
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING) << at;
    EXPECT_EQ(slot(9), c.anim) << at;
    // An empty name means no landing animation: he keeps moving and enters no transition.
    EXPECT_EQ(hero->landed_moving, !c.anim[0]) << at;
    EXPECT_EQ(hero->in_transition, c.anim[0] != 0) << at;
    EXPECT_EQ(hero->fall_start_y, -5000.0f) << at;
    EXPECT_FALSE(hero->swing_break_jump) << at;
  }
}

TEST_F(hero_hall, the_landing_feedback_goes_by_the_drop_height)
{
  ASSERT_NE(g_tarnok_camera_ptr, nullptr) << "the world's hero camera";
  tarnok_camera& cam = *g_tarnok_camera_ptr;
  struct drop
  {
    float height;
    float rumble;
    int jolts;
  } cases[] = {{14.9f, -1.0f, -1}, {15.0f, 0.5f, 1}, {39.9f, 0.5f, 1}, {40.0f, 1.0f, 2}};
  for (const drop& c : cases)
  {
    // Rumble and camera outlive the hero's repositioning, so both are put to rest before each
    // drop; otherwise a case could pass on the previous one's effect.
    input.get_rumble_manager()->stop_vibration();
    cam.start_jolt(0.0f, -1, 0.7f);
    hero_in(loco::LOCO_MODE_FALLING, {20.0f, 0.0f, 0.0f});
    stand();
    hero->fall_start_y = c.height;
    hero->update_mode_falling(frame);
    const rumble_struct& r = input.get_rumble_manager()->get_current();
    EXPECT_FLOAT_EQ(input.get_rumble_manager()->is_playing() ? r.intensity : -1.0f, c.rumble) << c.height;
    if (c.rumble > 0.0f)
      EXPECT_FLOAT_EQ(r.duration, c.rumble > 0.5f ? 0.5f : 0.4f) << c.height;
    EXPECT_EQ((cam.jolt_count >= 0), c.jolts >= 0) << c.height;
  }
  // A jolt of two bounces: each starts with a frame that resets the offset and lowers the count.
  // The camera's frame adds it to the place it is about to take.
  cam.start_jolt(2.0f, 2, 0.9f);
  int bounces = 0;
  for (int i = 0; i < 60 && (cam.jolt_count >= 0); ++i)
  {
    // A bounce is counted when a non-zero offset falls back to exactly 0. The position is a copy,
    // so shaking it does not move the camera itself.
    const float before = cam.jolt_offset.y;
    vector3d p = cam.get_abs_position();
    cam.shake_this_position_up(frame, &p);
    if (before != 0.0f && cam.jolt_offset.y == 0.0f)
      ++bounces;
  }
  EXPECT_FALSE((cam.jolt_count >= 0));
  EXPECT_EQ(bounces, 2);
}
