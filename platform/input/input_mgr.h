#pragma once

#include "core/singleton.h"
#include "platform/input/input_device.h"
#include "platform/input/joypad_device.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class rumble_manager;

enum control_t : int { CT_DIGITAL = 0, CT_ANALOG = 1 };

// One device axis feeding a game control: the device, the device's id for the axis, and
// the axis number it was mapped with.
struct device_axis
{
  input_device::device_id_t device;
  int axis_id;
  int axis;
};

// A numbered game control and the device axes mapped to it.
struct game_control
{
  game_control() = default;
  game_control(int control_id, control_t control_type) : id(control_id), type(control_type) {}

  int id = 0;
  control_t type = CT_DIGITAL;
  std::vector<device_axis> axes;
};

// Game controls over the input devices. Controls mapped to a controller (ids below 9)
// read the current pad instead; every state and delta passes the demo hook.
class input_mgr : public singleton
{
public:
  static input_mgr* instance;
  using device_id_t = input_device::device_id_t;
  using control_callback = float (*)(int control);
  // Bit of the rumble-off word that switches all rumble off.
  static constexpr std::uint32_t rumble_disabled = 2;
  static constexpr device_id_t max_table_id = 10;

  input_mgr();
  ~input_mgr() override;

  // Registers the first pad; later calls move it to the first port with a working
  // controller, once.
  void scan_devices();
  void insert_device(input_device* device);
  input_device* get_device_from_map(device_id_t id) const;
  // The device registered under an id of 1 to 10, or null.
  input_device* get_device(device_id_t id) const;
  bool is_pad_chosen() const { return pad_chosen; }

  void register_control(const game_control& control);
  // Ignored for an unregistered device or an axis the device does not know.
  void map_control(int control, device_id_t device, int axis);
  void clear_mapping();
  int swap_button_function(int, int) { return 0; }
  const game_control* get_control(int id) const;

  void poll_devices();
  // Both pass through the demo player, which records or replaces the value.
  float get_control_state(int control) const;
  float get_control_delta(int control) const;
  // The delta in the poll in which the control left 0, else 0.
  float get_control_trigger(int control) const;
  // Scene vibration and rumble, once per game frame.
  void frame_advance(float dt);

  void set_control_state_monkey_callback(control_callback cb) { state_callback = cb; }
  void set_control_delta_monkey_callback(control_callback cb) { delta_callback = cb; }

  rumble_manager* get_rumble_manager() const { return rumble.get(); }
  std::uint32_t get_rumble_off() const { return rumble_off; }
  void set_rumble_off(std::uint32_t word) { rumble_off = word; }
  bool is_rumble_disabled() const { return (rumble_off & rumble_disabled) != 0; }
  bool is_scene_anim_playing() const { return scene_anim_playing; }
  void set_scene_anim_playing(bool on) { scene_anim_playing = on; }
  bool is_scene_vibration_active() const { return scene_vibration_active; }
  void clear_scene_vibration() { scene_vibration_active = false; }
  device_id_t get_current_pad() const { return current_pad; }
  void set_current_pad(device_id_t id) { current_pad = id; }

private:
  input_device* device_for(const device_axis& a) const;
  void advance_scene_vibration();

  std::unique_ptr<rumble_manager> rumble;
  std::vector<input_device*> devices;
  std::map<int, game_control> controls;
  std::uint32_t rumble_off = 0;
  bool scene_anim_playing = false;
  bool scene_vibration_active = false;
  control_callback state_callback = nullptr;
  control_callback delta_callback = nullptr;
  std::array<input_device*, max_table_id + 1> by_id{};
  device_id_t current_pad = 1;
  bool pad_chosen = false;
  bool first_scan_done = false;
};

// Scans for controllers and reads them; nothing before the input manager exists.
void poll_controllers();

// Test mode: control 192 reads 1, every other control 0, whatever the devices do.
float vessik_monkey_state_callback(int control);
float vessik_monkey_delta_callback(int control);
void register_vessik_monkey();
