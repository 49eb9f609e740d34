#pragma once

#include "core/singleton.h"

#include <cstdint>
#include <memory>

class rumble_manager;

// The controller devices of the console. No device is read yet.
class pad_input_mgr : public singleton
{
public:
  static pad_input_mgr* instance;
  pad_input_mgr();
  ~pad_input_mgr() override;
};

// Game controls over the devices: polled once per tick, scanned and advanced per frame.
// No device is mapped yet, so controls answer only through the test callbacks.
class input_mgr : public singleton
{
public:
  // Bit of the rumble-off word that switches all rumble off.
  static constexpr std::uint32_t rumble_disabled = 2;
  // A test callback: a value for the control id.
  using control_callback = float (*)(int control);

  static input_mgr* instance;
  input_mgr();
  ~input_mgr() override;

  void poll_devices() { ++polls; }
  void scan_devices() {}
  void frame_advance(float) {}
  int get_poll_count() const { return polls; }

  // Both pass through the demo player, which records or replaces the value.
  float get_control_state(int control) const;
  // The control's change since the last poll.
  float get_control_delta(int control) const;
  // The control's value only in the poll in which it left 0, else 0.
  float get_control_trigger(int control) const;
  void set_control_state_monkey_callback(control_callback callback) { state_callback = callback; }
  void set_control_delta_monkey_callback(control_callback callback) { delta_callback = callback; }

  rumble_manager* get_rumble_manager() const { return rumble.get(); }
  std::uint32_t get_rumble_off() const { return rumble_off; }
  void set_rumble_off(std::uint32_t word) { rumble_off = word; }
  bool is_rumble_disabled() const { return rumble_off & rumble_disabled; }

  // Set while a scene animation plays.
  bool is_scene_anim_playing() const { return scene_anim_playing; }
  void set_scene_anim_playing(bool on) { scene_anim_playing = on; }

private:
  int polls = 0;
  control_callback state_callback = nullptr;
  control_callback delta_callback = nullptr;
  std::unique_ptr<rumble_manager> rumble;
  std::uint32_t rumble_off = 0;
  bool scene_anim_playing = false;
};
