#pragma once

#include "console/pad.h"
#include "core/singleton.h"
#include "platform/input/input_device.h"

#include <array>
#include <cstdint>
#include <memory>

// A command list of a pad's motor: each word is an action in its top 8 bits (1 rumble,
// 2 stop, 3 hard stop, 0xFF end: back to the first command) and a duration in
// milliseconds in its low 24 bits.
namespace pad_motor_action {
constexpr std::uint32_t rumble = 1;
constexpr std::uint32_t stop = 2;
constexpr std::uint32_t hard_stop = 3;
constexpr std::uint32_t end = 0xFF;
}

extern const std::uint32_t pad_motor_speed0[];
extern const std::uint32_t pad_motor_speed1[];
extern const std::uint32_t pad_motor_speed2[];
extern const std::uint32_t pad_motor_speed3[];
extern const std::uint32_t pad_motor_speed4[];
// The five patterns from the weakest to continuous rumble, then null.
extern const std::uint32_t* const pad_motor_speed[6];

// Plays a command list on one port's motor, a step each time its pad is polled.
class pad_motor
{
public:
  static const std::uint32_t default_commands[];

  explicit pad_motor(int channel);

  // Starts a list at its first command, to be timed from the next poll.
  void start(const std::uint32_t* commands);
  // Starts the current list again at its first command.
  void restart() { start(list); }
  // Times the current command and gives the motor the next one when it is over.
  void advance(std::uint32_t now_ms);

  int channel;
  const std::uint32_t* list;
  const std::uint32_t* current;
  std::uint32_t started_ms = 0;
  bool active = false;
  bool fresh = true;

private:
  void apply() const;
};

// A controller pad in one port: its status turned into 23 axes, and its motor.
class joypad_device : public input_device
{
public:
  static constexpr int axis_count = 23;
  // Axis 22: no controller in the port.
  static constexpr int axis_no_controller = 22;

  explicit joypad_device(int port);

  stringx get_name() const override;
  stringx get_name(int) const override;
  device_id_t get_id() const override { return id; }
  int get_axis_count() const override { return axis_count; }
  int get_axis_id(int axis) const override { return axis; }
  float get_axis_state(int axis, int) const override;
  float get_axis_old_state(int axis, int) const override;
  float get_axis_delta(int axis, int) const override;
  void poll() override;
  void vibrate(float intensity) override;
  void vibrate(int, int, int, int) override;
  void stop_vibration() override;
  bool is_vibrator_present() const override { return true; }

  int get_port() const { return port; }
  const pad_motor& get_motor() const { return *motor; }
  // Trades what the two devices read and drive: id, port and motor.
  void exchange(joypad_device& other);

  // One axis of a status record.
  static float axis_value(const console::pad::status& s, int axis);

  // The latest read of each port, and the previous good one.
  static std::array<console::pad::status, console::pad::port_count> pads;
  static std::array<console::pad::status, console::pad::port_count> old_pads;

private:
  int port;
  std::unique_ptr<pad_motor> motor;
};

// The console's controller devices: one pad device per port, index = port.
class pad_input_mgr : public singleton
{
public:
  static pad_input_mgr* instance;

  pad_input_mgr();
  ~pad_input_mgr() override;

  joypad_device& get_device(int index) { return *devices[static_cast<std::size_t>(index)]; }

private:
  std::array<std::unique_ptr<joypad_device>, console::pad::port_count> devices;
};
