/*
 * Plays one rumble effect at a time on the current pad's device. The vibrate calls fill current
 * and send its first level; frame_advance then takes a timed effect through ramps, pauses and
 * repeats, and leaves a constant one alone until it is stopped or replaced. A resumable constant
 * effect is put aside when a timed one starts and comes back after it. Each start looks the device
 * up again, so a changed pad counts from the next effect.
 */
#include "platform/input/rumble_manager.h"

#include "platform/input/input_mgr.h"
#include "platform/platform_hooks.h"

#include <algorithm>

namespace {

float unit_clamp(float v)
{
  return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// A hero that exists and is dead cuts a timed effect; with no hero nothing is cut.
bool hero_dead()
{
  return g_platform_hooks.hero_dead && g_platform_hooks.hero_dead();
}

constexpr float scene_levels[] = {0.0f, 0.4f, 0.7f, 1.0f};

}  // namespace

rumble_manager::rumble_manager(input_mgr& owner_in) : owner(owner_in)
{
}

void rumble_manager::init_rumble_info()
{
  const float elapsed = current.elapsed;
  current = rumble_struct{};
  current.elapsed = elapsed;
}

void rumble_manager::enable_vibration()
{
  if (!option_allows || option_allows())
    owner.set_rumble_off(owner.get_rumble_off() & ~input_mgr::rumble_disabled);
}

void rumble_manager::disable_vibration()
{
  // Stopped before the bit is set, because frame_advance does nothing while it is set and would
  // leave the motor running.
  stop_vibration();
  owner.set_rumble_off(owner.get_rumble_off() | input_mgr::rumble_disabled);
}

void rumble_manager::back_to_idle()
{
  init_rumble_info();
  remaining = 0.0f;
  playing = false;
  idle = true;
  between_plays = false;
  current.constant = false;
}

void rumble_manager::stop_vibration()
{
  if (!playing)
    return;
  back_to_idle();
  if (device)
    device->stop_vibration();
}

void rumble_manager::get_current_rumble_info(rumble_struct& out)
{
  if (!playing)
    init_rumble_info();
  out = current;
}

input_device* rumble_manager::start_device()
{
  if (owner.is_rumble_disabled() || !vibration_allowed)
    return nullptr;
  device = owner.get_device(owner.get_current_pad());
  return device;
}

void rumble_manager::send_level()
{
  if (device)
    device->vibrate(current.level);
}

void rumble_manager::put_resumable_aside()
{
  // Must run before current is overwritten. A timed effect leaves saved untouched, so a constant
  // one put aside earlier survives several timed effects in a row.
  if (!current.constant || !current.resumable)
    return;
  if (!playing)
    init_rumble_info();
  saved = current;
  resume_pending = true;
}

void rumble_manager::vibrate(float intensity, bool resumable)
{
  if (!start_device())
    return;
  current.intensity = unit_clamp(intensity);
  current.duration = -1.0f;
  current.ramp_up = 0.0f;
  current.ramp_down = 0.0f;
  current.repeat_count = -1;
  current.pause = -1.0f;
  current.constant = true;
  current.resumable = resumable;
  current.level = current.intensity;
  playing = true;
  idle = false;
  between_plays = false;
  send_level();
}

void rumble_manager::vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int count,
                             float pause)
{
  if (!start_device())
    return;
  put_resumable_aside();
  current.intensity = unit_clamp(intensity);
  current.duration = duration;
  current.ramp_up = ramp_up;
  current.ramp_down = ramp_down;
  // Counts plays in all: 3 goes to 2, 1 and 0 as each play ends, while 0 and 1 both give a single
  // play. The cap keeps the signed value from turning negative.
  current.repeat_count = static_cast<std::int32_t>(std::min<unsigned int>(count, 0x7FFFFFFF));
  current.pause = pause;
  current.elapsed = 0.0f;
  current.constant = false;
  remaining = duration;
  playing = true;
  idle = false;
  between_plays = false;
  current.level = ramp_up > 0.0f ? 0.0f : current.intensity;
  send_level();
  // Set at the start and not at a repeat, so it limits all plays and pauses together.
  watchdog = watchdog_seconds;
}

void rumble_manager::vibrate(const rumble_struct& effect)
{
  if (!start_device())
    return;
  put_resumable_aside();
  current = effect;
  // Continues from where the effect stood: a duration of 2 with 0.5 elapsed leaves 1.5 seconds.
  remaining = effect.duration - effect.elapsed;
  playing = true;
  idle = false;
  between_plays = false;
  send_level();
  watchdog = watchdog_seconds;
}

void rumble_manager::setup_scene_vibration(int preset)
{
  const platform_hooks& h = g_platform_hooks;
  if (!h.scene_camera_present || !h.scene_camera_present() || preset < 0 || preset > 3)
    return;
  h.clear_scene_rumble(preset);
  if (preset == 0) {
    stop_vibration();
    scene_vibration_on = false;
    return;
  }
  // On a joypad_device the levels 0.4, 0.7 and 1 select patterns 2, 3 and 4. Being resumable, the
  // scene's rumble is only interrupted by a timed effect.
  vibrate(scene_levels[preset], true);
  scene_vibration_on = true;
}

void rumble_manager::frame_advance(float dt)
{
  if (owner.is_rumble_disabled())
    return;
  watchdog = std::max(watchdog - dt, 0.0f);
  if (repeat_pending) {
    repeat_pending = false;
    if (current.repeat_count > 0) {
      remaining = current.duration;
      playing = true;
      between_plays = false;
      current.elapsed = 0.0f;
      current.level = current.intensity;
      send_level();
    } else if (resume_pending) {
      resume_pending = false;
      // Passed as a copy because vibrate may write saved before it reads its argument.
      vibrate(rumble_struct(saved));
    }
    return;
  }
  // Constant effects leave here, so neither the watchdog nor a dead hero cuts them.
  if (current.constant)
    return;
  remaining = std::max(remaining - dt, 0.0f);
  pause_left = std::max(pause_left - dt, 0.0f);
  current.elapsed += dt;
  if (watchdog == 0.0f && playing) {
    remaining = 0.0f;
    current.repeat_count = 0;
  }
  if (remaining > 0.0f) {
    // Ramps are fractions of the duration: with duration 2, ramp_up 0.25 and ramp_down 0.5, the
    // level rises until 0.5 s and falls from 1 s, passing half intensity at 0.25 s and 1.5 s.
    const float rise = current.duration * current.ramp_up;
    const float fall = current.duration * current.ramp_down;
    const float t0 = current.duration - fall;
    if (current.ramp_up > 0.0f && current.elapsed <= rise) {
      current.level = std::min(current.intensity * current.elapsed / rise, current.intensity);
      send_level();
    }
    // The fall divides by its own length, so the level reaches 0 exactly at the end.
    if (current.ramp_down > 0.0f && current.elapsed >= t0) {
      current.level = std::max(current.intensity * (1.0f - (current.elapsed - t0) / fall), 0.0f);
      send_level();
    }
  }
  // Zeroing the time and the count lets the code below stop the motor and bring back an effect
  // that was put aside.
  if (hero_dead()) {
    remaining = 0.0f;
    current.repeat_count = 0;
  }
  if (remaining > 0.0f)
    return;
  // A play has ended: the motor stops once and the pause before the next play runs.
  if (playing && !between_plays) {
    if (device)
      device->stop_vibration();
    pause_left = std::max(current.pause, 0.0f);
    --current.repeat_count;
    // Keeps the later frames of the pause from stopping the motor and lowering the count again.
    between_plays = true;
  }
  if (current.repeat_count > 0) {
    if (pause_left == 0.0f)
      repeat_pending = true;
  } else if (resume_pending) {
    // No plays are left here, so the next call takes the resume branch at its top.
    repeat_pending = true;
  } else {
    back_to_idle();
    current.resumable = true;
    current.level = 0.0f;
  }
}
