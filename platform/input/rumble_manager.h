#pragma once

// Controller rumble, owned by the input manager. No motor is driven yet: the effect
// running, its intensity, the constant effect to resume, the resume flag and the on/off
// switch are kept as data.
class rumble_manager
{
public:
  struct effect
  {
    float intensity = 0.0f;   // 0 to 1
    float duration = 0.0f;    // of one repeat, in seconds; 0 for a constant rumble
    float ramp_up = 0.0f;     // fractions of the duration
    float ramp_down = 0.0f;
    unsigned int repeats = 0;
    float pause = 0.0f;       // between repeats, in seconds
  };

  // An enveloped rumble, repeated with pauses between repeats.
  void vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int repeats, float pause);
  // A constant rumble; with resume set it comes back after later timed effects end.
  void vibrate(float intensity, bool resume);
  // Stops at once; the constant effect to resume is forgotten.
  void stop_vibration();
  void disable_vibration();
  void enable_vibration();
  // Timed effects run out; a resumable constant one then comes back.
  void frame_advance(float dt);

  bool is_effect_running() const { return running; }
  float get_running_intensity() const { return running ? current.intensity : 0.0f; }
  const effect& get_current_effect() const { return current; }
  bool has_resume_effect() const { return resumable; }
  // While false, every request to start a rumble is ignored.
  bool get_vibration_resume() const { return vibration_resume; }
  void set_vibration_resume(bool on) { vibration_resume = on; }
  bool is_vibration_enabled() const { return enabled; }

private:
  bool may_start() const { return enabled && vibration_resume; }

  effect current;
  effect resume_effect;
  float remaining = 0.0f;  // of the timed effect running; constant ones keep 0
  bool running = false;
  bool resumable = false;
  bool vibration_resume = true;
  bool enabled = true;
};
