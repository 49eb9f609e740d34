#include "world/motion_object.h"

#include "core/developer_options.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "world/controller.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {


class motion_object_test : public testing::Test
{
protected:
  motion_object_test() : body(entity_id("BODY"), 0u)
  {
    physics = body.create_physical_ifc();
    physics->set_mass(2.0f);
  }
  // Up before the entity is named.
  level_services services;
  entity body;
  physical_interface* physics;
};

float launch_height(void* context)
{
  return *static_cast<float*>(context);
}

}  // namespace

TEST_F(motion_object_test, a_launcher_lifts_to_its_height_less_the_speed_already_rising)
{
  struct row {
    float height, rising, added;
  };
  const row rows[] = {{2.5f, 0.0f, 7.0f}, {2.5f, 3.0f, 4.0f}, {2.5f, 8.0f, 0.0f}, {2.5f, -2.0f, 7.0f}};
  for (const row& r : rows) {
    float height = r.height;
    launcher lift(YVEC, &body, launch_height, &height);
    physics->set_velocity({0.0f, r.rising, 0.0f});
    physics->set_acceleration_factor(ZEROVEC);
    lift.frame_advance(0.02f);
    EXPECT_EQ(physics->get_acceleration_factor().y, 0.0f) << "unarmed";
    lift.arm(true);
    lift.frame_advance(0.02f);
    // The impulse is speed x mass; the component turns it back into a speed change.
    EXPECT_NEAR(physics->get_acceleration_factor().y, r.added, 1e-4f) << r.rising;
    EXPECT_TRUE(lift.is_armed());
  }
}

TEST_F(motion_object_test, theta_and_psi_turn_the_entity_and_hold_the_pitch_at_a_quarter_turn)
{
  theta_and_psi_mcs turn(&body, 0.0f, 0.0f);
  turn.set_theta_delta(0.5f);
  turn.set_psi_delta(1.0f);
  for (int i = 0; i < 4; ++i)
    turn.frame_advance(0.02f);
  EXPECT_FLOAT_EQ(turn.get_theta(), 2.0f);
  EXPECT_FLOAT_EQ(turn.get_psi(), 1.5707964f);
  turn.set_psi_delta(-100.0f);
  turn.frame_advance(0.02f);
  EXPECT_FLOAT_EQ(turn.get_psi(), -1.5707964f);
  // Looking straight down, the forward axis is the world's down.
  EXPECT_NEAR(std::fabs(body.get_abs_po().get_z_facing().y), 1.0f, 1e-5f);
}

TEST_F(motion_object_test, dolly_and_strafe_move_along_the_entity_axes_once)
{
  po turned;
  turned.set_rot(YVEC, 1.5707964f);  // forward is now +x or -x, side is along z
  body.set_rel_po(turned);
  dolly_and_strafe_mcs move(&body);
  move.set_dolly(2.0f);
  move.set_lift(1.0f);
  move.frame_advance(0.02f);
  const vector3d forward = body.get_abs_po().get_z_facing();
  EXPECT_NEAR(body.get_abs_position().x, 2.0f * forward.x, 1e-5f);
  EXPECT_NEAR(body.get_abs_position().y, 1.0f, 1e-5f);
  move.frame_advance(0.02f);  // the requests were used up
  EXPECT_NEAR(body.get_abs_position().y, 1.0f, 1e-5f);
  move.set_strafe(3.0f);
  move.frame_advance(0.02f);
  const vector3d side = body.get_abs_po().non_affine_slow_xform(XVEC);
  EXPECT_NEAR(body.get_abs_position().z, 2.0f * forward.z + 3.0f * side.z, 1e-5f);
}

TEST_F(motion_object_test, a_contact_joint_pushes_out_removes_the_normal_speed_and_slides_with_friction)
{
  struct row {
    const char* what;
    vector3d normal;
    vector3d velocity;
    float friction;
    vector3d expected;
    bool separating;
  };
  const row rows[] = {
    // Into a floor at 1: normal part gone, friction (0.1 + 1) x 0.4 against the slide.
    {"floor", YVEC, {2.0f, -1.0f, 0.0f}, 0.4f, {2.0f - 0.44f, 0.0f, 0.0f}, false},
    // A wall takes no friction.
    {"wall", XVEC, {-1.0f, 0.0f, 2.0f}, 0.4f, {0.0f, 0.0f, 2.0f}, false},
    // Friction that would turn the slide round stops it.
    {"stop", YVEC, {0.2f, -1.0f, 0.0f}, 0.4f, {0.0f, 0.0f, 0.0f}, false},
    // Moving away from a one-sided joint keeps the velocity.
    {"away", YVEC, {1.0f, 3.0f, 0.0f}, 0.4f, {1.0f, 3.0f, 0.0f}, true},
  };
  for (const row& r : rows) {
    body.set_rel_po(po());
    physics->set_velocity(r.velocity);
    // The contact plane lies 0.5 out along the normal: the entity's point is pushed onto it.
    linear_joint contact(&body, 0.0f, 0.0f, r.normal, r.normal, r.normal * 0.5f, r.normal * 0.5f,
                         linear_joint::contact_type, r.friction, true);
    contact.frame_advance(0.02f);
    const vector3d v = physics->get_velocity();
    EXPECT_NEAR(v.x, r.expected.x, 1e-5f) << r.what;
    EXPECT_NEAR(v.y, r.expected.y, 1e-5f) << r.what;
    EXPECT_NEAR(v.z, r.expected.z, 1e-5f) << r.what;
    EXPECT_EQ(contact.is_separating(), r.separating) << r.what;
    EXPECT_NEAR(dot(body.get_abs_position(), r.normal), 0.5f, 1e-5f) << r.what;
  }
  // Only the contact kind acts.
  body.set_rel_po(po());
  physics->set_velocity({0.0f, -1.0f, 0.0f});
  linear_joint other(&body, 0.0f, 0.0f, YVEC, YVEC, YVEC, YVEC, 1, 0.4f, true);
  other.frame_advance(0.02f);
  EXPECT_EQ(physics->get_velocity().y, -1.0f);
  EXPECT_EQ(body.get_abs_position().y, 0.0f);
}

namespace {

// Controls the test holds, in both layouts.
std::map<int, float> held_controls;
std::map<int, float> control_deltas;

float held_state(int control)
{
  const auto found = held_controls.find(control);
  return found == held_controls.end() ? 0.0f : found->second;
}

float held_delta(int control)
{
  const auto found = control_deltas.find(control);
  return found == control_deltas.end() ? 0.0f : found->second;
}

class mouselook_test : public motion_object_test
{
protected:
  mouselook_test()
  {
    input.set_control_state_monkey_callback(held_state);
    input.set_control_delta_monkey_callback(held_delta);
    held_controls.clear();
    control_deltas.clear();
  }
  ~mouselook_test() override { os_developer_options::instance = nullptr; }
  // One frame of the free camera: the controller writes, the systems move.
  void fly(float dt)
  {
    look.frame_advance(dt);
    turn.frame_advance(dt);
    move.frame_advance(dt);
  }

  pad_input_mgr pads;
  input_mgr input;
  os_developer_options options;
  dolly_and_strafe_mcs move{&body};
  theta_and_psi_mcs turn{&body, 0.0f, 0.0f};
  mouselook_controller look{&move, &turn};
};

}  // namespace

TEST_F(mouselook_test, the_controller_layout_flies_and_turns_the_camera)
{
  os_developer_options::instance = &options;
  options.set_int(os_developer_options::CAMERA_STATE, 0);
  held_controls[78] = 1.0f;  // forward at 10 a second
  held_controls[83] = -1.0f;  // lift like control 82
  control_deltas[85] = -0.3f;  // yaw by 0.0033 x 0.3 x 10
  fly(0.5f);
  EXPECT_NEAR(body.get_abs_position().y, 5.0f, 1e-4f);
  EXPECT_NEAR(turn.get_theta(), 0.01f, 1e-6f);
  EXPECT_NEAR(body.get_abs_position().length(), std::sqrt(50.0f), 1e-3f);
  // 82 held with 83 at 1 lifts nothing; the fast modifier multiplies by 5.
  held_controls.clear();
  control_deltas.clear();
  held_controls[82] = 1.0f;
  held_controls[83] = 1.0f;
  held_controls[86] = 1.0f;
  held_controls[81] = 1.0f;
  const vector3d before = body.get_abs_position();
  fly(0.1f);
  EXPECT_NEAR(body.get_abs_position().y, before.y, 1e-4f);
  EXPECT_NEAR((body.get_abs_position() - before).length(), 5.0f, 1e-4f);
}

TEST_F(mouselook_test, the_keyboard_layout_turns_by_keys_and_inverts_only_its_own_pitch)
{
  os_developer_options::instance = &options;
  options.set_int(os_developer_options::CAMERA_STATE, 2);
  held_controls[107] = 1.0f;
  held_controls[108] = 1.0f;  // both pitch keys: no pitch
  held_controls[111] = 1.0f;
  held_controls[112] = 1.0f;  // both modifiers: speed 5 x 5 x 0.2 = 5
  held_controls[101] = 1.0f;
  fly(0.2f);
  EXPECT_EQ(turn.get_psi(), 0.0f);
  EXPECT_NEAR(body.get_abs_position().length(), 1.0f, 1e-4f);
  held_controls.erase(108);
  options.set_flag(os_developer_options::FLAG_INVERT_KEYBOARD_Y, true);
  fly(0.1f);
  EXPECT_NEAR(turn.get_psi(), -0.0033333334f * 100.0f * 0.1f * 5.0f, 1e-6f);
  // The mouse pitch (control 113 held) ignores the keyboard inversion, not the mouse one.
  held_controls[113] = 1.0f;
  control_deltas[84] = 1.0f;
  const float psi = turn.get_psi();
  fly(0.1f);
  EXPECT_NEAR(turn.get_psi() - psi, 0.0033333334f * 5.0f, 1e-6f);
  options.set_flag(os_developer_options::FLAG_INVERT_MOUSE_Y, true);
  fly(0.1f);
  EXPECT_NEAR(turn.get_psi() - psi, 0.0f, 1e-6f);
}
