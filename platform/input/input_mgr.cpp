/*
 * Maps numbered game controls onto device axes and sums the axis values when a state or delta is
 * asked for. Devices are held as plain pointers that are not deleted here, so they must outlive
 * their use by the manager. poll_controllers first settles which pad to read and then polls, so a
 * pad chosen in that call is read in it too. frame_advance passes scene rumble requests to the
 * rumble manager, which this class owns. A monkey callback, when set, replaces the device values
 * altogether.
 */
#include "platform/input/input_mgr.h"

#include "platform/input/rumble_manager.h"
#include "platform/platform_hooks.h"

#include <algorithm>

input_mgr* input_mgr::instance = nullptr;

namespace {

constexpr input_device::device_id_t first_non_controller_id = 9;
constexpr int monkey_control = 192;

// A digital control's reading of an axis value.
float threshold(float value)
{
  return value < -0.75f ? -1.0f : value > 0.75f ? 1.0f : 0.0f;
}

float sign(float value)
{
  return value < 0.0f ? -1.0f : value > 0.0f ? 1.0f : 0.0f;
}

}  // namespace

input_mgr::input_mgr() : rumble(std::make_unique<rumble_manager>(*this))
{
  instance = this;
  scan_devices();
}

input_mgr::~input_mgr()
{
  if (instance == this)
    instance = nullptr;
}

void input_mgr::insert_device(input_device* device)
{
  if (!device || std::find(devices.begin(), devices.end(), device) != devices.end())
    return;
  devices.push_back(device);
  // The table takes the id as it is now, so it must be set before insertion; a device with an id
  // outside 1 to 10 is found by search only.
  const device_id_t id = device->get_id();
  if (id >= 1 && id <= max_table_id)
    by_id[static_cast<std::size_t>(id)] = device;
}

input_device* input_mgr::get_device_from_map(device_id_t id) const
{
  for (input_device* device : devices)
    if (device->get_id() == id)
      return device;
  return nullptr;
}

input_device* input_mgr::get_device(device_id_t id) const
{
  return id >= 1 && id <= max_table_id ? by_id[static_cast<std::size_t>(id)] : nullptr;
}

void input_mgr::scan_devices()
{
  if (pad_chosen || !pad_input_mgr::instance)
    return;
  joypad_device& first = pad_input_mgr::instance->get_device(0);
  if (!first_scan_done) {
    first_scan_done = true;
    first.set_id(1);
    insert_device(&first);
    return;
  }
  console::pad::status ports[console::pad::port_count];
  console::pad::read(ports);
  for (int port = 0; port < console::pad::port_count; ++port) {
    const std::int8_t err = ports[port].err;
    if (err == console::pad::err_no_controller)
      console::pad::reset(console::pad::chan0_bit >> port);
    // A transfer error still counts as a working controller; any other error leaves the port to a
    // later scan.
    if (err != console::pad::err_none && err != console::pad::err_transfer)
      continue;
    // The registered device object reads the first working port from now on.
    joypad_device& chosen = pad_input_mgr::instance->get_device(port);
    // The exchange moves the working port into the object already held in devices and by_id, so no
    // registration changes. It trades the ids too, which is why the id is set to 1 again.
    if (&chosen != &first)
      first.exchange(chosen);
    first.set_id(1);
    pad_chosen = true;
    return;
  }
}

void input_mgr::register_control(const game_control& control)
{
  controls[control.id] = control;
}

void input_mgr::map_control(int control, device_id_t device_id, int axis)
{
  const auto found = controls.find(control);
  input_device* device = get_device_from_map(device_id);
  if (found == controls.end() || !device)
    return;
  const int axis_id = device->get_axis_id(axis);
  if (axis_id == -1)
    return;
  // Entries add up: an axis mapped twice is summed twice.
  found->second.axes.push_back({device_id, axis_id, axis});
}

void input_mgr::clear_mapping()
{
  for (auto& [id, control] : controls)
    control.axes.clear();
}

const game_control* input_mgr::get_control(int id) const
{
  const auto found = controls.find(id);
  return found == controls.end() ? nullptr : &found->second;
}

void input_mgr::poll_devices()
{
  for (input_device* device : devices)
    device->poll();
}

input_device* input_mgr::device_for(const device_axis& a) const
{
  // An axis mapped to device 3 reads device 1 while current_pad is 1; an axis of device 9 stays
  // with device 9.
  const device_id_t id = a.device < first_non_controller_id ? current_pad : a.device;
  return id >= 1 && id <= max_table_id ? get_device(id) : get_device_from_map(id);
}

float input_mgr::get_control_state(int id) const
{
  if (state_callback)
    return state_callback(id);
  const game_control* control = get_control(id);
  if (!control || control->axes.empty())
    return 0.0f;
  float sum = 0.0f;
  for (const device_axis& a : control->axes)
    if (const input_device* device = device_for(a)) {
      const float value = device->get_axis_state(a.axis_id, a.axis);
      sum += control->type == CT_DIGITAL ? threshold(value) : value;
    }
  // Reached only by a mapped control with no monkey callback; the returns above bypass the hook.
  if (g_platform_hooks.demo_control)
    g_platform_hooks.demo_control(id, &sum, false);
  return sum;
}

float input_mgr::get_control_delta(int id) const
{
  if (delta_callback)
    return delta_callback(id);
  const game_control* control = get_control(id);
  if (!control || control->axes.empty())
    return 0.0f;
  float sum = 0.0f;
  for (const device_axis& a : control->axes)
    if (const input_device* device = device_for(a)) {
      // Digital axes compare thresholded values: a move from 0.7 to 0.8 gives 1, not 0.1, and a
      // jump from -1 to 1 gives 1, not 2.
      if (control->type == CT_DIGITAL)
        sum += sign(threshold(device->get_axis_state(a.axis_id, a.axis)) -
                    threshold(device->get_axis_old_state(a.axis_id, a.axis)));
      else
        sum += device->get_axis_delta(a.axis_id, a.axis);
    }
  if (g_platform_hooks.demo_control)
    g_platform_hooks.demo_control(id, &sum, true);
  return sum;
}

float input_mgr::get_control_trigger(int id) const
{
  const float delta = get_control_delta(id);
  const float state = get_control_state(id);
  // A press from 0 to 1 has delta 1 and state 1 and gives 1. While held the delta is 0, and on
  // release the state is 0, so both give 0.
  return delta == state ? delta : 0.0f;
}

void input_mgr::advance_scene_vibration()
{
  const platform_hooks& h = g_platform_hooks;
  if (!h.scene_camera_present || !h.scene_camera_present())
    return;
  if (scene_anim_playing && !scene_vibration_active)
    scene_vibration_active = true;
  if (scene_vibration_active && !scene_anim_playing) {
    // Requests still raised when the scene ends are dropped, so that they do not start rumble in a
    // later scene.
    for (int preset = 1; preset < 4; ++preset)
      h.clear_scene_rumble(preset);
    rumble->setup_scene_vibration(0);
    scene_vibration_active = false;
    return;
  }
  if (!scene_anim_playing)
    return;
  // Takes one request per call, lowest number first, so a raised 0, which stops the rumble, wins
  // over the levels. setup_scene_vibration clears the request it is given.
  for (int preset = 0; preset < 4; ++preset)
    if (h.scene_rumble_raised(preset)) {
      rumble->setup_scene_vibration(preset);
      return;
    }
}

void input_mgr::frame_advance(float dt)
{
  advance_scene_vibration();
  if (!rumble->is_idle())
    rumble->frame_advance(dt);
}

float vessik_monkey_state_callback(int control)
{
  return control == monkey_control ? 1.0f : 0.0f;
}

float vessik_monkey_delta_callback(int control)
{
  // A delta of 1 on every read makes a game_button on this control report a press at each update.
  return control == monkey_control ? 1.0f : 0.0f;
}

void register_vessik_monkey()
{
  if (!input_mgr::instance)
    return;
  input_mgr::instance->set_control_state_monkey_callback(vessik_monkey_state_callback);
  input_mgr::instance->set_control_delta_monkey_callback(vessik_monkey_delta_callback);
}

void poll_controllers()
{
  if (!input_mgr::instance)
    return;
  input_mgr::instance->scan_devices();
  input_mgr::instance->poll_devices();
}
