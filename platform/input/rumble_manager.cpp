#include "platform/input/rumble_manager.h"

#include "platform/input/input_mgr.h"

#include <algorithm>

namespace
{
// 0..1; a NaN gives 0.
float clamped(float intensity) { return intensity > 0.0f ? std::min(intensity, 1.0f) : 0.0f; }
} // namespace

bool rumble_manager::may_start() const { return !input.is_rumble_disabled() && vibration_allowed; }

void rumble_manager::reset_current()
{
  const float elapsed = current.elapsed;
  current = rumble_struct();
  current.elapsed = elapsed;
}

void rumble_manager::put_constant_aside()
{
  if (!current.constant || !current.resumable)
    return;
  if (!playing)
    reset_current();
  saved = current;
  resume_pending = true;
}

void rumble_manager::vibrate(float intensity, bool resumable)
{
  if (!may_start())
    return;
  current.intensity = clamped(intensity);
  current.duration = -1.0f;
  current.ramp_up = current.ramp_down = 0.0f;
  current.repeat_count = -1;
  current.pause = -1.0f;
  current.constant = true;
  current.resumable = resumable;
  current.level = current.intensity;
  playing = true;
  idle = false;
}

void rumble_manager::vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int count,
                             float pause)
{
  if (!may_start())
    return;
  put_constant_aside();
  current.intensity = clamped(intensity);
  current.duration = duration;
  current.ramp_up = ramp_up;
  current.ramp_down = ramp_down;
  current.repeat_count = static_cast<std::int32_t>(std::min<unsigned int>(count, INT32_MAX));
  current.pause = pause;
  current.elapsed = 0.0f;
  current.constant = false;
  current.level = ramp_up > 0.0f ? 0.0f : current.intensity;
  playing = true;
  idle = false;
}

void rumble_manager::stop_vibration()
{
  if (!playing)
    return;
  reset_current();
  playing = false;
  idle = true;
}

void rumble_manager::disable_vibration()
{
  stop_vibration();
  input.set_rumble_off(input.get_rumble_off() | input_mgr::rumble_disabled);
}

void rumble_manager::enable_vibration()
{
  if (!option_allows || option_allows())
    input.set_rumble_off(input.get_rumble_off() & ~input_mgr::rumble_disabled);
}
