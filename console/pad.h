#pragma once

#include <cstdint>
#include <vector>

// The controller ports. What is plugged in and pressed comes from the host (the scripted
// input file, or a test); a port nobody sets has no controller. Reset, recalibrate and
// motor commands are logged with the retrace count at which they were given; a port reset
// again with nothing plugged in since is logged once, and the log keeps its latest 65,536
// entries.
namespace console::pad {

constexpr int port_count = 4;

// Button bits of a status record.
enum button : std::uint16_t {
  button_left = 0x0001,
  button_right = 0x0002,
  button_down = 0x0004,
  button_up = 0x0008,
  trigger_z = 0x0010,
  trigger_r = 0x0020,
  trigger_l = 0x0040,
  button_a = 0x0100,
  button_b = 0x0200,
  button_x = 0x0400,
  button_y = 0x0800,
  button_start = 0x1000,
};

// The error value of a status record.
enum error : std::int8_t {
  err_none = 0,
  err_no_controller = -1,
  err_not_ready = -2,
  err_transfer = -3,
};

enum motor_command : int {
  motor_stop = 0,
  motor_rumble = 1,
  motor_stop_hard = 2,
};

// Port 0 of a channel mask; port n is this bit shifted right by n.
constexpr std::uint32_t chan0_bit = 0x80000000u;

struct status {
  std::uint16_t button = 0;
  std::int8_t stick_x = 0;
  std::int8_t stick_y = 0;
  std::int8_t substick_x = 0;
  std::int8_t substick_y = 0;
  std::uint8_t trigger_left = 0;
  std::uint8_t trigger_right = 0;
  std::uint8_t analog_a = 0;
  std::uint8_t analog_b = 0;
  std::int8_t err = err_no_controller;
};

// Fills one record per port.
void read(status statuses[port_count]);
bool reset(std::uint32_t channel_mask);
// True once the controllers have been recalibrated (here at once).
bool recalibrate(std::uint32_t channel_mask);
void control_motor(int channel, motor_command command);

// What the port holds from now on (analog A and B follow their buttons).
void set_status(int port, const status& s);
// Every port empty, motors stopped, the log cleared.
void unplug_all();
// The last motor command given to a port (motor_stop before any).
motor_command get_motor(int port);

enum class command_kind { reset, recalibrate, motor };
struct log_entry {
  std::uint32_t retrace;
  command_kind kind;
  int port;
  motor_command motor;  // for motor commands
};
// The commands logged from index `first` on (indices count every command logged, so a
// reader adds what it got to its index).
std::vector<log_entry> log_since(std::size_t first);

}  // namespace console::pad
