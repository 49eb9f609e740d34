/*
 * Turns game pad input into signals on a controller object, and answers scripts' direct questions
 * about the pads. Each update walks the devices to examine, stops at the first one that has
 * something to report, and raises at most that one signal. The same walk serves the script
 * questions, so both look at the menu devices in a menu level and at the active pad elsewhere. Two
 * controllers live between construct and destruct, and the lookup gives null outside that time.
 */
#include "scriptlib/script_controller.h"

#include "core/chunk_file.h"
#include "entity/generic_interface.h"
#include "platform/input/input_device.h"
#include "platform/input/input_mgr.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"
#include "world/world_dynamics_system.h"

#include <array>
#include <cstring>
#include <memory>

namespace
{
// The position in this table is the signal's number, and the code below relies on the pairing: a
// press is even and its release is one higher, as with X at 0 and 1 or START at 24 and 25.
// Reordering the names would change which signal a button raises.
const char* const controller_signal_names[script_controller::signal_total] = {
  "script_controller::X_PRESSED",        "script_controller::X_RELEASED",
  "script_controller::SQUARE_PRESSED",   "script_controller::SQUARE_RELEASED",
  "script_controller::TRIANGLE_PRESSED", "script_controller::TRIANGLE_RELEASED",
  "script_controller::CIRCLE_PRESSED",   "script_controller::CIRCLE_RELEASED",
  "script_controller::L1_PRESSED",       "script_controller::L1_RELEASED",
  "script_controller::L2_PRESSED",       "script_controller::L2_RELEASED",
  "script_controller::R1_PRESSED",       "script_controller::R1_RELEASED",
  "script_controller::R2_PRESSED",       "script_controller::R2_RELEASED",
  "script_controller::LEFT_PRESSED",     "script_controller::LEFT_RELEASED",
  "script_controller::RIGHT_PRESSED",    "script_controller::RIGHT_RELEASED",
  "script_controller::UP_PRESSED",       "script_controller::UP_RELEASED",
  "script_controller::DOWN_PRESSED",     "script_controller::DOWN_RELEASED",
  "script_controller::START_PRESSED",    "script_controller::START_RELEASED",
  "script_controller::SELECT_PRESSED",   "script_controller::SELECT_RELEASED"};

// Pad axes the controller reads.
enum pad_axis : int
{
  axis_horizontal = 2,
  axis_vertical = 3,
  axis_a = 10,
  axis_b = 11,
  axis_x = 13,
  axis_y = 14,
  axis_l_click = 16,
  axis_r_click = 17,
  axis_r_travel = 18,
  axis_z = 19,
  axis_start = 20,
  axis_select = 21,
  axis_no_controller = 22
};

constexpr int first_menu_device = 1;
constexpr int last_menu_device = 8;
constexpr float direction_threshold = 0.8f;

std::unique_ptr<std::array<script_controller, 2>> script_pad;

bool in_menu_level() { return g_scriptlib_hooks.menu_level && g_scriptlib_hooks.menu_level(); }

input_device* device_of(input_mgr& input, input_device::device_id_t id)
{
  // Numbers from 1 to max_table_id name a device in the table directly; any other goes through the
  // map.
  return id >= 1 && id <= input_mgr::max_table_id ? input.get_device(id) : input.get_device_from_map(id);
}

// Calls `visit(device)` for each examined device in order until it answers true: the
// first eight in a menu level, else the active one; absent and unplugged ones skipped.
template <class F>
bool for_examined_devices(F&& visit)
{
  input_mgr* input = input_mgr::instance;
  if (!input)
    return false;
  // The range is fixed before the walk, so a visit that changes the current pad does not alter
  // which devices are examined. Outside a menu level first and last are the same pad and the loop
  // runs once.
  const bool menu = in_menu_level();
  const int first = menu ? first_menu_device : input->get_current_pad();
  const int last = menu ? last_menu_device : input->get_current_pad();
  for (int id = first; id <= last; ++id)
  {
    input_device* device = device_of(*input, id);
    if (!device || device->get_id() == -1 || device->get_axis_state(axis_no_controller, 0) == 1.0f)
      continue;
    if (visit(*device))
      return true;
  }
  return false;
}

// The press (+1) or release (-1) signal of a button, or -1 for none.
int button_signal(const input_device& device, int axis, int pressed_id)
{
  // Only a whole step of 1 counts. For the button whose press is 6, a change of 1 gives 6 and a
  // change of -1 gives 7.
  const float change = device.get_axis_delta(axis, 0);
  if (change == 1.0f)
    return pressed_id;
  if (change == -1.0f)
    return pressed_id + 1;
  return -1;
}

// A direction crossing the threshold on the side of its sign (+1 or -1): the press, or
// failing that the release, signal.
int direction_signal(float old_state, float state, float sign, int pressed_id)
{
  const float t = direction_threshold;
  // Multiplying by the sign lets one test serve both sides. For left, with sign -1, a move from
  // -0.5 to -0.9 is tested as 0.5 to 0.9, crosses 0.8 and gives 16.
  if (sign * old_state < t && sign * state >= t)
    return pressed_id;
  if (sign * old_state > t && sign * state <= t)
    return pressed_id + 1;
  return -1;
}

// The first signal the device makes, in the controller's test order; -1 for none.
int first_signal(const input_device& device)
{
  if (device.get_axis_delta(axis_start, 0) == 1.0f)
  {
    // This makes the function more than a query: a start press also sets the world's time dilation
    // back to 1 before the signal is raised.
    if (g_world_ptr && g_world_ptr->get_global_time_dilation() != 1.0f)
      g_world_ptr->set_global_time_dilation(1.0f);
    return 24;
  }
  if (device.get_axis_delta(axis_start, 0) == -1.0f)
    return 25;
  static constexpr std::array<std::array<int, 2>, 9> buttons{{{axis_select, 26},
                                                              {axis_a, 0},
                                                              {axis_b, 6},
                                                              {axis_x, 2},
                                                              {axis_y, 4},
                                                              {axis_l_click, 8},
                                                              {axis_r_travel, 10},
                                                              {axis_r_click, 12},
                                                              {axis_z, 14}}};
  // The list order is the priority, as the first match ends the search: when select and another
  // listed button go down in the same update, select is the one returned.
  for (const auto& [axis, id] : buttons)
    if (const int s = button_signal(device, axis, id); s >= 0)
      return s;
  const float h_old = device.get_axis_old_state(axis_horizontal, 0);
  const float h = device.get_axis_state(axis_horizontal, 0);
  const float v_old = device.get_axis_old_state(axis_vertical, 0);
  const float v = device.get_axis_state(axis_vertical, 0);
  // Directions come after all the buttons, in the order right, left, down, up. Down is the
  // positive side of the vertical axis.
  for (int s : {direction_signal(h_old, h, 1.0f, 18), direction_signal(h_old, h, -1.0f, 16),
                direction_signal(v_old, v, 1.0f, 22), direction_signal(v_old, v, -1.0f, 20)})
    if (s >= 0)
      return s;
  return -1;
}
} // namespace

void script_controller::construct_signal_list() { make_signal_list(signal_total); }

const char* script_controller::get_signal_name(unsigned short id) const
{
  // A number past the end gives an empty name instead of a read beyond the table.
  return id < signal_total ? controller_signal_names[id] : "";
}

void script_controller::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short id = 0; id < signal_total; ++id)
    signal_manager::instance->insert(stringx(controller_signal_names[id]), id);
}

void script_controller::update()
{
  // Signals need leave from the game: with the hook unset or answering no, the devices are not
  // even looked at.
  if (!g_scriptlib_hooks.controllers_may_signal || !g_scriptlib_hooks.controllers_may_signal())
    return;
  const bool menu = in_menu_level();
  int found = -1;
  for_examined_devices([&](const input_device& device) {
    found = first_signal(device);
    // In a menu level the device that signalled drives the game from now on.
    if (found >= 0 && menu)
      input_mgr::instance->set_current_pad(device.get_id());
    // True ends the walk, so a later device's input cannot replace the signal found.
    return found >= 0;
  });
  if (found >= 0)
    raise_signal(static_cast<unsigned>(found));
}

void construct_script_controllers() { script_pad = std::make_unique<std::array<script_controller, 2>>(); }

void destruct_script_controllers() { script_pad.reset(); }

script_controller* get_script_controller(int which)
{
  return script_pad && (which == 0 || which == 1) ? &(*script_pad)[static_cast<std::size_t>(which)] : nullptr;
}

void update_first_script_controller()
{
  if (script_controller* pad = get_script_controller(0))
    pad->update();
}

namespace
{
// The controller functions ask the devices, not the controller value: both answer alike.
enum class pad_question
{
  button_pressed,
  up,
  down,
  left,
  right
};

class slf_controller_question_t : public object_function
{
public:
  slf_controller_question_t(script_library_class* type, const char* signature, pad_question what_in)
    : object_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The script passes a raw axis number, so 10 asks about axis_a. Only this question has an
    // argument, and it must come off before the controller value beneath it.
    const int axis = what == pad_question::button_pressed ? num_to_int(stack.pop_num()) : 0;
    const bool valid = pop_object<script_controller>(stack, "script_controller") != nullptr;
    const bool yes = valid && for_examined_devices([&](const input_device& device) { return answers(device, axis); });
    stack.push_num(slf::truth(yes));
    return true;
  }

private:
  bool answers(const input_device& device, int axis) const
  {
    switch (what)
    {
    case pad_question::button_pressed:
      // Reads the change, so it is true only when the button has just gone down, while the
      // directions below read the state and stay true as long as they are held.
      return device.get_axis_delta(axis, 0) == 1.0f;
    case pad_question::up:
      return device.get_axis_state(axis_vertical, 0) <= -direction_threshold;
    case pad_question::down:
      return device.get_axis_state(axis_vertical, 0) >= direction_threshold;
    case pad_question::left:
      return device.get_axis_state(axis_horizontal, 0) <= -direction_threshold;
    case pad_question::right:
      return device.get_axis_state(axis_horizontal, 0) >= direction_threshold;
    }
    return false;
  }

  pad_question what;
};

const library_entry controller_entries[] = {
  {"script_controller", "is_button_pressed(num)", "num", make_set_function<slf_controller_question_t, pad_question::button_pressed>},
  {"script_controller", "is_up_pressed()", "num", make_set_function<slf_controller_question_t, pad_question::up>},
  {"script_controller", "is_down_pressed()", "num", make_set_function<slf_controller_question_t, pad_question::down>},
  {"script_controller", "is_left_pressed()", "num", make_set_function<slf_controller_question_t, pad_question::left>},
  {"script_controller", "is_right_pressed()", "num", make_set_function<slf_controller_question_t, pad_question::right>},
};
} // namespace

script_referent* slc_controller_t::find_instance(const stringx& name) const
{
  // The match is exact; read_value raises the name to upper case first, so names from a file match
  // in either case. Any other name gives null with no report.
  if (name == "CONTROLLER_1")
    return get_script_controller(0);
  if (name == "CONTROLLER_2")
    return get_script_controller(1);
  return nullptr;
}

void slc_controller_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_controller_lib()
{
  // The type is made before the entries, which name it as their class.
  new slc_controller_t("script_controller", 4, "signaller");
  register_library_entries(controller_entries);
}

std::span<const library_entry> controller_library_entries() { return controller_entries; }
