#include "platform/input/rumble_manager.h"

#include <algorithm>

void rumble_manager::vibrate(float intensity, float duration, float ramp_up, float ramp_down, unsigned int repeats,
                             float pause)
{
  if (!may_start())
    return;
  current = {std::clamp(intensity, 0.0f, 1.0f), duration, ramp_up, ramp_down, repeats, pause};
  const float repeats_time = static_cast<float>(repeats);
  remaining = duration * repeats_time + pause * std::max(repeats_time - 1.0f, 0.0f);
  running = remaining > 0.0f;
}

void rumble_manager::vibrate(float intensity, bool resume)
{
  if (!may_start())
    return;
  current = effect{};
  current.intensity = std::clamp(intensity, 0.0f, 1.0f);
  remaining = 0.0f;
  running = true;
  resumable = resume;
  if (resume)
    resume_effect = current;
}

void rumble_manager::stop_vibration()
{
  current = effect{};
  remaining = 0.0f;
  running = false;
  resumable = false;
}

void rumble_manager::disable_vibration()
{
  stop_vibration();
  enabled = false;
}

void rumble_manager::enable_vibration()
{
  enabled = true;
}

void rumble_manager::frame_advance(float dt)
{
  if (!running || remaining <= 0.0f)
    return;
  remaining -= dt;
  if (remaining > 0.0f)
    return;
  running = resumable;
  current = resumable ? resume_effect : effect{};
}
