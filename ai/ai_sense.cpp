#include "ai/ai_sense.h"

void run_periodic_countdown(float& countdown, float period, float dt)
{
  if (period < 0.0f)
    return;
  countdown -= dt;
  if (countdown > 0.0f)
    return;
  if (period == 0.0f)
    countdown = 0.0f;
  else
    while (countdown <= 0.0f)
      countdown += period;
}

bool ai_sense::frame_advance_detection(float dt)
{
  run_periodic_countdown(detection_countdown, detection_period, dt);
  return false;
}

void ai_sense::copy(const ai_sense& from)
{
  min_range = from.min_range;
  max_range = from.max_range;
  xz_arc = from.xz_arc;
  detection_period = from.detection_period;
}
