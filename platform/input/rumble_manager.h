#pragma once

#include <cstdint>

class input_mgr;

// One rumble effect.
struct rumble_struct
{
  float intensity = -1.0f;
  // Seconds of one play; -1 endless.
  float duration = -1.0f;
  // Fractions of the duration spent rising and falling.
  float ramp_up = 0.0f;
  float ramp_down = 0.0f;
  std::int32_t repeat_count = -1;
  // Seconds between plays.
  float pause = -1.0f;
  float level = 0.0f;
  bool constant = false;
  // A constant rumble to bring back after a timed effect.
  bool resumable = true;
  float elapsed = 0.0f;
};

// Controller rumble, one effect at a time, owned by the input manager. Effects are started
// and stopped here; timing them and driving a pad's motor come with the pad devices.
class rumble_manager
{
public:
  explicit rumble_manager(input_mgr& owner) : input(owner) {}
  rumble_manager(const rumble_manager&) = delete;
  rumble_manager& operator=(const rumble_manager&) = delete;

  // A constant endless rumble, intensity clamped to 0..1.
  void vibrate(float intensity, bool resumable);
  // A timed effect played `count` times.
  void vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int count, float pause);
  void stop_vibration();
  // Stops any rumble and switches rumble off in the input manager.
  void disable_vibration();
  // Switches rumble back on when the player's option allows it.
  void enable_vibration();

  // While false no new effect starts.
  bool is_vibration_allowed() const { return vibration_allowed; }
  void set_vibration_allowed(bool on) { vibration_allowed = on; }
  // The player's rumble option; without one rumble may always come back on.
  void set_option_check(bool (*allows)()) { option_allows = allows; }

  bool is_playing() const { return playing; }
  bool is_idle() const { return idle; }
  const rumble_struct& get_current() const { return current; }
  const rumble_struct& get_saved() const { return saved; }
  bool is_resume_pending() const { return resume_pending; }

private:
  // Nothing starts while rumble is off or not allowed.
  bool may_start() const;
  // Keeps a resumable constant rumble to bring back after the timed effect that replaces it.
  void put_constant_aside();
  void reset_current();

  input_mgr& input;
  rumble_struct current;
  rumble_struct saved;
  bool playing = false;
  bool idle = true;
  bool vibration_allowed = true;
  bool resume_pending = false;
  bool (*option_allows)() = nullptr;
};
