#include "entity/anim/anim.h"

#include <cmath>

// A looping control whose length is not a positive number cannot wrap: it counts as finished.
bool anim_control_t::is_finished() const
{
  if (has(ANIM_LOOPING) && loops_left())
    return !(end > 0);
  return has(ANIM_REVERSE) ? time <= 0 : time >= end;
}

void anim_control_t::wrapped()
{
  flags |= ANIM_WRAPPED;
  if (loops > 0)
    --loops;
}

// The wrap takes the remainder in one step rather than subtracting one cycle at a time, so
// a long frame over a short cycle costs the same as any other.
void anim_control_t::frame_advance(float frame_dt)
{
  dt = frame_dt;
  flags &= ~ANIM_WRAPPED;
  if (has(ANIM_PAUSED) || is_finished())
    return;
  const float step = frame_dt * timescale;
  if (has(ANIM_REVERSE))
  {
    time -= step;
    if (has(ANIM_LOOPING) && time < 0)
    {
      if (!loops_left())
        return;
      time = std::fmod(time, end);
      if (time < 0)
        time += end;
      if (time >= end)
        time = 0;
      wrapped();
    }
    return;
  }
  time += step;
  if (has(ANIM_LOOPING) && time > end)
  {
    if (!loops_left())
      return;
    time = std::fmod(time, end);
    if (time == 0)
      time = end;
    wrapped();
  }
}
