/*
 * Registers the game's controls with the input manager, maps them to device axes, and answers
 * press and unplug questions from the pads. Registration walks one fixed order of ids and picks
 * analog or digital for each. Mapping is a separate pass over a table of control, device and axis,
 * followed by the menu and Tarnok controls. The two query methods read the devices directly,
 * bypassing the controls, and can change which pad is current. With no input manager, setup does
 * nothing and the queries find no devices.
 */
#include "game/game_controls.h"

#include "core/developer_options.h"
#include "game/game.h"
#include "hero/tarnok_controls.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// An id listed here is registered as CT_ANALOG; an id left out becomes digital.
constexpr int analog_controls[] = {8, 9, 10, 11, 16, 17, 32, 51, 52, 68, 84, 85, 124, 125, 126, 127};

// The order is deliberately not ascending: 145 to 151 follow 5, 8 to 11 precede 6 and 7, and 36
// waits until after 100. Adding or removing an id also changes the count given to callers.
std::vector<int> make_registration_order()
{
  std::vector<int> order;
  const auto range = [&order](int first, int last) {
    for (int id = first; id <= last; ++id)
      order.push_back(id);
  };
  range(0, 5);
  range(145, 151);
  range(8, 11);
  range(6, 7);
  range(12, 32);
  for (int id : {35, 33, 34})
    order.push_back(id);
  range(37, 50);
  for (int id : {53, 54, 51, 52, 56, 55})
    order.push_back(id);
  range(57, 100);
  order.push_back(36);
  range(101, 127);
  for (int id : {131, 133, 132, 134, 144, 264, 265, 266})
    order.push_back(id);
  return order;
}

// Built on the first call and kept for the life of the program, so the pointer given out by
// game_control_registration_order stays valid.
const std::vector<int>& registration_order()
{
  static const std::vector<int> order = make_registration_order();
  return order;
}

struct default_mapping
{
  int control;
  int device;
  int axis;
};

// Device 1 is the main controller; device 9 is answered by no device here.
constexpr default_mapping default_mappings[] = {
  {0, 1, 10},   {0, 9, 1},    {0, 9, 18},   {1, 1, 11},   {1, 9, 2},    {2, 1, 13},   {2, 9, 24},
  {3, 1, 14},   {3, 9, 25},   {4, 1, 3},    {4, 1, 8},    {5, 1, 2},    {5, 1, 7},    {8, 1, 3},
  {9, 1, 2},    {16, 1, 16},  {17, 1, 17},  {28, 9, 77},  {31, 9, 78},  {32, 1, 7},   {132, 1, 20},
  {132, 1, 22}, {133, 1, 10}, {134, 1, 22}, {145, 9, 49}, {146, 9, 86}, {147, 9, 85}, {148, 9, 84},
  {149, 9, 83}, {150, 9, 45}, {151, 9, 47}, {264, 9, 51}, {265, 9, 50}, {266, 9, 47},
};
constexpr default_mapping camera_editor_mappings[] = {{89, 1, 0}, {264, 1, 1}, {266, 1, 19}};

constexpr int max_controller_id = 8;

// The devices the controller scan looks at: every controller 1 to 8 when `all`, else
// only the main one; missing devices and devices without an id are skipped.
std::vector<input_device*> scanned_devices(bool all)
{
  std::vector<input_device*> found;
  input_mgr* manager = input_mgr::instance;
  if (!manager)
    return found;
  const auto add = [&found, manager](input_device::device_id_t id) {
    input_device* device = manager->get_device(id);
    if (device && device->get_id() != -1)
      found.push_back(device);
  };
  if (all)
    for (input_device::device_id_t id = 1; id <= max_controller_id; ++id)
      add(id);
  else
    add(manager->get_current_pad());
  return found;
}

}  // namespace

const int* game_control_registration_order(int& count)
{
  count = static_cast<int>(registration_order().size());
  return registration_order().data();
}

void game::setup_input_registrations()
{
  if (!input_mgr::instance)
    return;
  for (int id : registration_order()) {
    const bool analog = std::find(std::begin(analog_controls), std::end(analog_controls), id) != std::end(analog_controls);
    input_mgr::instance->register_control(game_control(id, analog ? CT_ANALOG : CT_DIGITAL));
  }
  register_tarnok_controls();
  register_menu_controls();
}

void game::setup_inputs()
{
  if (!input_mgr::instance)
    return;
  for (const default_mapping& m : default_mappings)
    input_mgr::instance->map_control(m.control, m.device, m.axis);
  map_menu_controls();
  map_tarnok_controls();
  // The camera editor's keys on the pad: the d-pad's left and right step the view camera, and
  // while the AI-tracking camera is the view its down picks the next character and Z its view.
  if (developer_flag(os_developer_options::CAMERA_EDITOR))
    for (const default_mapping& m : camera_editor_mappings)
      input_mgr::instance->map_control(m.control, m.device, m.axis);
}

// The old mappings are cleared first because setup_inputs only adds. The registered controls
// themselves are left alone.
void game::reset_control_mappings()
{
  if (!input_mgr::instance)
    return;
  input_mgr::instance->clear_mapping();
  input_mgr::instance->scan_devices();
  setup_inputs();
}

// Only the change to pressed counts, a delta of exactly 1, so a held button answers once. The
// lowest-numbered pad wins when several are pressed, and it becomes the current pad even though
// the method is const.
bool game::is_button_pressed(int axis) const
{
  for (input_device* device : scanned_devices(front_end || any_pad))
    if (device->get_axis_state(joypad_device::axis_no_controller, 0) != 1.0f &&
        device->get_axis_delta(axis, 0) == 1.0f) {
      input_mgr::instance->set_current_pad(device->get_id());
      return true;
    }
  return false;
}

// The scan ends at the first connected device, so later pads are not looked at. In the front end,
// if pad 1 changes while pad 2 is connected, the state is put back to 0 because a working pad
// remains. If none is connected, the last pad that changed becomes current.
void game::get_disconnect_state(float* state) const
{
  *state = 0.0f;
  input_device* connected = nullptr;
  input_device* changed = nullptr;
  for (input_device* device : scanned_devices(front_end)) {
    const float change = device->get_axis_delta(joypad_device::axis_no_controller, 0);
    if (change == 1.0f || change == -1.0f) {
      *state = change;
      changed = device;
    }
    if (device->is_connected()) {
      connected = device;
      break;
    }
  }
  if (connected && changed && changed != connected)
    *state = 0.0f;
  else if (!connected && front_end && changed)
    input_mgr::instance->set_current_pad(changed->get_id());
}
