/*
 * Turns control states and deltas into pitch, yaw and move requests for the two objects the
 * controller was given. The CAMERA_STATE option picks one of two layouts each frame, and both read
 * through the same helpers, which give 0 while there is no input manager. Each layout writes all
 * five requests on every call, so releasing a key sets its request back to 0.
 */
#include "world/controller.h"

#include "core/developer_options.h"
#include "platform/input/input_mgr.h"
#include "world/motion_object.h"

namespace {

constexpr float turn_scale = 0.0033333334f;
constexpr int keyboard_camera_state = 2;

float state(int control)
{
  return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f;
}

float delta(int control)
{
  return input_mgr::instance ? input_mgr::instance->get_control_delta(control) : 0.0f;
}

float held(int control)
{
  // The compare is exact, so an axis at 0.99 or -1 does not count as held.
  return state(control) == 1.0f ? 1.0f : 0.0f;
}

}  // namespace

void mouselook_controller::frame_advance(float dt)
{
  const int camera_state =
      os_developer_options::instance ? os_developer_options::instance->get_int(os_developer_options::CAMERA_STATE) : 0;
  if (camera_state == keyboard_camera_state)
    keyboard_layout(dt);
  else
    controller_layout(dt);
}

void mouselook_controller::keyboard_layout(float dt)
{
  // With both modifiers held they cancel out: 5 * 5 * 0.2 = 5.
  float speed = 5.0f;
  if (held(111) != 0.0f)
    speed *= 5.0f;
  if (held(112) != 0.0f)
    speed *= 0.2f;
  float pitch;
  float yaw;
  if (held(113) != 0.0f) {
    pitch = delta(84);
    if (developer_flag(os_developer_options::FLAG_INVERT_MOUSE_Y))
      pitch = -pitch;
    yaw = -delta(85);
  } else {
    pitch = 100.0f * (held(107) - held(108));
    if (developer_flag(os_developer_options::FLAG_INVERT_KEYBOARD_Y))
      pitch = -pitch;
    yaw = 100.0f * (held(109) - held(110));
    // Held keys give a rate, so they are scaled by frame time, unlike the deltas above. At dt 0.02
    // a key gives 100 * 0.02 = 2.
    pitch *= dt;
    yaw *= dt;
  }
  turn->set_psi_delta(turn_scale * pitch * speed);
  turn->set_theta_delta(turn_scale * yaw * speed);
  dolly->set_dolly(dt * speed * (held(101) - held(102)));
  dolly->set_lift(dt * speed * (held(105) - held(106)));
  dolly->set_strafe(dt * speed * (held(104) - held(103)));
}

void mouselook_controller::controller_layout(float dt)
{
  float speed = 10.0f;
  if (held(86) != 0.0f)
    speed *= 5.0f;
  if (held(87) != 0.0f)
    speed *= 0.2f;
  float pitch = delta(84);
  if (developer_flag(os_developer_options::FLAG_INVERT_MOUSE_Y))
    pitch = -pitch;
  const float yaw = -delta(85);
  turn->set_psi_delta(turn_scale * pitch * speed);
  turn->set_theta_delta(turn_scale * yaw * speed);
  // Control 83 works both ways, -1 for up and 1 for down; with 82 held as well, down cancels to 0.
  const float up = held(82) != 0.0f || state(83) == -1.0f ? 1.0f : 0.0f;
  const float down = state(83) == 1.0f ? 1.0f : 0.0f;
  dolly->set_dolly(dt * speed * (held(78) - held(79)));
  dolly->set_lift(dt * speed * (up - down));
  dolly->set_strafe(dt * speed * (held(81) - held(80)));
}
