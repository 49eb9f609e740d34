/*
 * Reads controller ports into the shared tables pads and old_pads, presents a status as axes, and
 * steps each port's motor through a command list. poll keeps the last good read in old_pads,
 * advances the motor and then reads again, so deltas span two reads and motor patterns move only
 * when the pad is polled. The tables are indexed by port, not by device, so exchange can hand a
 * port to another object without copying any status.
 */
#include "platform/input/joypad_device.h"

#include "console/os.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t command(std::uint32_t action, std::uint32_t ms)
{
  return action << 24 | ms;
}

constexpr std::uint32_t forever = 0xFFFFFF;

std::uint32_t action_of(std::uint32_t c)
{
  return c >> 24;
}

std::uint32_t duration_of(std::uint32_t c)
{
  return c & 0xFFFFFF;
}

// The time base in milliseconds, low 32 bits, as the motors are timed.
std::uint32_t now_ms()
{
  return static_cast<std::uint32_t>(console::os::get_time() / (console::os::timer_clock / 1000));
}

float clamp_unit(float v)
{
  return std::clamp(v, -1.0f, 1.0f);
}

float pressed(const console::pad::status& s, std::uint16_t bit)
{
  return (s.button & bit) ? 1.0f : 0.0f;
}

float analog_trigger(std::uint8_t value)
{
  // Raw values up to 30 give 0, 105 gives 0.5, and 180 or more gives 1.
  return static_cast<float>(std::clamp(static_cast<int>(value) - 30, 0, 150)) / 150.0f;
}

// The larger of two axes by magnitude; a tie gives the first.
float larger(float a, float b)
{
  return std::fabs(b) > std::fabs(a) ? b : a;
}

}  // namespace

const std::uint32_t pad_motor::default_commands[] = {command(pad_motor_action::rumble, forever),
                                                      command(pad_motor_action::end, 0)};
// Rumbles for 33 ms in a cycle of 165, a fifth of the time. pad_motor_speed1 has the same times
// and differs only in its softer stop.
const std::uint32_t pad_motor_speed0[] = {command(pad_motor_action::rumble, 33), command(pad_motor_action::hard_stop, 132),
                                          command(pad_motor_action::end, 0)};
const std::uint32_t pad_motor_speed1[] = {command(pad_motor_action::rumble, 33), command(pad_motor_action::stop, 132),
                                          command(pad_motor_action::end, 0)};
const std::uint32_t pad_motor_speed2[] = {command(pad_motor_action::rumble, 33), command(pad_motor_action::stop, 66),
                                          command(pad_motor_action::end, 0)};
const std::uint32_t pad_motor_speed3[] = {command(pad_motor_action::rumble, 33), command(pad_motor_action::stop, 33),
                                          command(pad_motor_action::end, 0)};
const std::uint32_t pad_motor_speed4[] = {command(pad_motor_action::rumble, forever), command(pad_motor_action::end, 0)};
const std::uint32_t* const pad_motor_speed[6] = {pad_motor_speed0, pad_motor_speed1, pad_motor_speed2,
                                                 pad_motor_speed3, pad_motor_speed4, nullptr};

pad_motor::pad_motor(int channel_in) : channel(channel_in), list(default_commands), current(default_commands)
{
}

void pad_motor::start(const std::uint32_t* commands)
{
  // Only the pointer is kept, so the list must outlive its playing. It also needs an end word, the
  // one thing that keeps advance from walking past it.
  list = commands;
  current = commands;
  fresh = true;
}

void pad_motor::apply() const
{
  switch (action_of(*current)) {
  case pad_motor_action::rumble:
    console::pad::control_motor(channel, console::pad::motor_rumble);
    break;
  case pad_motor_action::stop:
    console::pad::control_motor(channel, console::pad::motor_stop);
    break;
  case pad_motor_action::hard_stop:
    console::pad::control_motor(channel, console::pad::motor_stop_hard);
    break;
  default:
    break;
  }
}

void pad_motor::advance(std::uint32_t now)
{
  // The first command is applied here and not in start, so its time counts from the poll that
  // sends it.
  if (fresh) {
    fresh = false;
    started_ms = now;
    apply();
    return;
  }
  // A command lasts until the first poll that comes more than its duration later: 33 ms with polls
  // 16 ms apart ends at 48 ms. The unsigned difference stays right when the 32-bit clock wraps.
  if (now - started_ms <= duration_of(*current))
    return;
  ++current;
  if (action_of(*current) == pad_motor_action::end)
    current = list;
  started_ms = now;
  apply();
}

std::array<console::pad::status, console::pad::port_count> joypad_device::pads{};
std::array<console::pad::status, console::pad::port_count> joypad_device::old_pads{};

joypad_device::joypad_device(int port_in) : port(port_in), motor(std::make_unique<pad_motor>(port_in))
{
}

stringx joypad_device::get_name() const
{
  return stringx("pad input device");
}

stringx joypad_device::get_name(int) const
{
  return get_name();
}

float joypad_device::axis_value(const console::pad::status& s, int axis)
{
  using namespace console::pad;
  switch (axis) {
  case 0:
    return (s.button & button_left) ? -1.0f : (s.button & button_right) ? 1.0f : 0.0f;
  case 1:
    return (s.button & button_down) ? 1.0f : (s.button & button_up) ? -1.0f : 0.0f;
  case 2:
    // Axes 2 and 3 merge the direction buttons with the stick; at equal strength the buttons win.
    return larger(axis_value(s, 0), axis_value(s, 4));
  case 3:
    return larger(axis_value(s, 1), axis_value(s, 5));
  case 4:
    return clamp_unit(static_cast<float>(s.stick_x) / 80.0f);
  case 5:
    // Negated to match axis 1, where down is positive: a stick_y of 40 gives -0.5.
    return clamp_unit(-(static_cast<float>(s.stick_y) / 80.0f));
  case 7:
    return clamp_unit(static_cast<float>(s.substick_x) / 61.0f);
  case 8:
    return clamp_unit(-(static_cast<float>(s.substick_y) / 61.0f));
  case 10:
    return pressed(s, button_a);
  case 11:
    return pressed(s, button_b);
  case 13:
    return pressed(s, button_x);
  case 14:
    return pressed(s, button_y);
  case 15:
    return analog_trigger(s.trigger_left);
  case 16:
    return pressed(s, trigger_l);
  case 17:
    return pressed(s, trigger_r);
  case 18:
    return analog_trigger(s.trigger_right);
  case 19:
    return pressed(s, trigger_z);
  case 20:
    return pressed(s, button_start);
  case axis_no_controller:
    return s.err == err_no_controller ? 1.0f : 0.0f;
  // Axes 6, 9, 12 and 21 have no source and read 0.
  default:
    return 0.0f;
  }
}

float joypad_device::get_axis_state(int axis, int) const
{
  return axis_value(pads[static_cast<std::size_t>(port)], axis);
}

float joypad_device::get_axis_old_state(int axis, int) const
{
  return axis_value(old_pads[static_cast<std::size_t>(port)], axis);
}

float joypad_device::get_axis_delta(int axis, int a) const
{
  return get_axis_state(axis, a) - get_axis_old_state(axis, a);
}

void joypad_device::poll()
{
  // Old and new records must be handled in this order, before the read replaces the latest one.
  // Copying the error as well makes axis 22 show a change only in the poll where the controller
  // goes or comes back.
  const auto p = static_cast<std::size_t>(port);
  // A read that failed keeps the values of the last good one.
  if (pads[p].err == console::pad::err_none)
    old_pads[p] = pads[p];
  else
    old_pads[p].err = pads[p].err;
  if (pads[p].err == console::pad::err_no_controller)
    console::pad::reset(console::pad::chan0_bit >> port);
  if (motor->active)
    motor->advance(now_ms());
  console::pad::status all[console::pad::port_count];
  console::pad::read(all);
  pads[p] = all[p];
}

void joypad_device::vibrate(float intensity)
{
  // Not a number counts as the weakest.
  const float clamped = intensity > 0.0f ? std::min(intensity, 0.999f) : 0.0f;
  // The cap of 0.999 keeps the index at 4 or below, clear of the null entry: 0.5 gives 2 and 1
  // gives 4. An intensity of 0 selects pattern 0, which still rumbles, and each call starts its
  // pattern over.
  motor->start(pad_motor_speed[static_cast<int>(clamped / 0.2f)]);
  motor->active = true;
}

void joypad_device::vibrate(int, int, int, int)
{
  // A motor already playing is left alone, so repeated calls do not reset its pattern.
  if (!motor->active)
    motor->restart();
  motor->active = true;
}

void joypad_device::stop_vibration()
{
  motor->active = false;
  // Sent directly, since poll gives an inactive motor no commands.
  console::pad::control_motor(motor->channel, console::pad::motor_stop_hard);
}

void joypad_device::exchange(joypad_device& other)
{
  std::swap(id, other.id);
  std::swap(port, other.port);
  // The motor has to follow the port, because its channel is that port's number.
  std::swap(motor, other.motor);
}

pad_input_mgr* pad_input_mgr::instance = nullptr;

pad_input_mgr::pad_input_mgr()
{
  instance = this;
  for (int port = 0; port < console::pad::port_count; ++port) {
    devices[static_cast<std::size_t>(port)] = std::make_unique<joypad_device>(port);
    console::pad::status cleared;
    cleared.err = console::pad::err_none;
    // Both records get err_none first, because the poll below tests and copies the stored record
    // before it reads the port.
    joypad_device::pads[static_cast<std::size_t>(port)] = cleared;
    joypad_device::old_pads[static_cast<std::size_t>(port)] = cleared;
    devices[static_cast<std::size_t>(port)]->poll();
  }
}

pad_input_mgr::~pad_input_mgr()
{
  if (instance == this)
    instance = nullptr;
}
