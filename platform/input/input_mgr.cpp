#include "platform/input/input_mgr.h"

#include "game/demo.h"
#include "platform/input/rumble_manager.h"

pad_input_mgr* pad_input_mgr::instance = nullptr;
input_mgr* input_mgr::instance = nullptr;

pad_input_mgr::pad_input_mgr()
{
  instance = this;
}

pad_input_mgr::~pad_input_mgr()
{
  instance = nullptr;
}

input_mgr::input_mgr() : rumble(std::make_unique<rumble_manager>(*this))
{
  instance = this;
}

input_mgr::~input_mgr()
{
  instance = nullptr;
}

float input_mgr::get_control_state(int control) const
{
  float value = state_callback ? state_callback(control) : 0.0f;
  g_demo.demo_get_control(control, &value, false);
  return value;
}

float input_mgr::get_control_delta(int control) const
{
  float value = delta_callback ? delta_callback(control) : 0.0f;
  g_demo.demo_get_control(control, &value, true);
  return value;
}

float input_mgr::get_control_trigger(int control) const
{
  const float delta = get_control_delta(control);
  const float state = get_control_state(control);
  return delta == state ? delta : 0.0f;
}
