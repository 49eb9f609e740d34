#pragma once

#include <cstdint>

class input_mgr;
class input_device;

// One rumble effect; the constructor gives the idle values.
struct rumble_struct
{
  float intensity = -1.0f;  // peak level, 0..1
  float duration = -1.0f;   // seconds of one play; -1 endless
  float ramp_up = 0.0f;     // fraction of the duration spent rising
  float ramp_down = 0.0f;   // fraction of the duration spent falling at the end
  std::int32_t repeat_count = -1;  // plays left
  float pause = -1.0f;      // seconds between plays
  float level = 0.0f;       // level sent to the device now
  bool constant = false;    // endless constant rumble
  bool resumable = true;    // a constant rumble to bring back after a timed effect
  float elapsed = 0.0f;     // seconds since the play began
};

// Plays one rumble effect at a time on the input manager's current pad, timed in seconds
// of frame time: a constant rumble until stopped, or a timed one with ramps, plays and
// pauses. A resumable constant rumble is put aside while a timed effect plays and comes
// back afterwards. A timed effect is cut after 5 seconds (the watchdog) or when the hero
// dies.
class rumble_manager
{
public:
  static constexpr float watchdog_seconds = 5.0f;

  explicit rumble_manager(input_mgr& owner);
  rumble_manager(const rumble_manager&) = delete;
  rumble_manager& operator=(const rumble_manager&) = delete;

  void init_rumble_info();
  // Switches rumble back on, when the player's option allows it.
  void enable_vibration();
  // Stops any rumble and switches rumble off.
  void disable_vibration();
  void stop_vibration();
  // The effect playing (idle when none), for a pause to save and restart.
  void get_current_rumble_info(rumble_struct& out);

  void vibrate(float intensity, bool resumable);
  void vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int count, float pause);
  void vibrate(const rumble_struct& effect);
  // Scene presets: 0 stops, 1 to 3 rumble low, medium and high.
  void setup_scene_vibration(int preset);
  void frame_advance(float dt);

  bool is_playing() const { return playing; }
  bool is_idle() const { return idle; }
  float get_level() const { return current.level; }
  const rumble_struct& get_current() const { return current; }
  const rumble_struct& get_saved() const { return saved; }
  bool is_resume_pending() const { return resume_pending; }
  bool is_scene_vibration_on() const { return scene_vibration_on; }
  // "set_vibration_resume": while false no effect starts.
  void set_vibration_allowed(bool on) { vibration_allowed = on; }
  bool is_vibration_allowed() const { return vibration_allowed; }
  // The player's rumble option; without one rumble may always come back on.
  void set_option_check(bool (*allows)()) { option_allows = allows; }

private:
  // The start gate: the device to play on, or null when nothing may start.
  input_device* start_device();
  void put_resumable_aside();
  void send_level();
  void back_to_idle();

  input_mgr& owner;
  input_device* device = nullptr;
  rumble_struct current;
  rumble_struct saved;
  float remaining = 0.0f;
  float pause_left = 0.0f;
  float watchdog = 0.0f;
  bool playing = false;
  bool idle = true;
  // Between two plays of a repeated effect: the motor is stopped and the pause runs.
  bool between_plays = false;
  bool scene_vibration_on = false;
  bool vibration_allowed = true;
  bool resume_pending = false;
  bool repeat_pending = false;
  bool (*option_allows)() = nullptr;
};
