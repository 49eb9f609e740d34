/*
 * Combines an entity's own time factor with the world's, and runs a timed effect that changes the
 * world's factor. A negative remaining_time marks the effect as idle, and each way of ending it
 * goes through restore_time, which resets both the timer and the world's factor.
 */
#include "entity/time_interface.h"

#include "entity/running_world.h"

matrix_emulator g_matrix_emulator;

namespace
{
const pstring& time_dilation_name()
{
  static const pstring name("TIME_DILATION");
  return name;
}

const pstring& time_mode_name()
{
  static const pstring name("TIME_MODE");
  return name;
}

bool matrix_cheat_on() { return g_matrix_emulator.cheat_enabled(); }
} // namespace

bool time_interface::get_ifc_num(const pstring& name, float& out)
{
  if (name == time_dilation_name())
  {
    out = time_dilation;
    return true;
  }
  if (name == time_mode_name())
  {
    out = static_cast<float>(time_mode);
    return true;
  }
  return false;
}

bool time_interface::set_ifc_num(const pstring& name, float value)
{
  if (name == time_dilation_name())
  {
    time_dilation = value;
    return true;
  }
  if (name == time_mode_name())
  {
    time_mode = num_to_int(value);
    return true;
  }
  return false;
}

// With both factors at 0.5, the modes give 0.5, 0.5 and 0.25; an unlisted mode ignores both and
// gives 1.
float time_interface::calc_time_dilation() const
{
  const float global = running_world::get_global_time_dilation();
  switch (time_mode)
  {
  case GLOBAL_ONLY:
    return global;
  case OWN_ONLY:
    return time_dilation;
  case OWN_TIMES_GLOBAL:
    return time_dilation * global;
  default:
    return 1.0f;
  }
}

void matrix_emulator::enter_the_matrix(float duration, float dilation)
{
  if (!matrix_cheat_on() || !running_world::exists())
    return;
  // Entering again while running replaces the time left instead of adding to it.
  remaining_time = duration;
  running_world::set_global_time_dilation(dilation);
}

void matrix_emulator::exit_the_matrix()
{
  // An idle effect leaves alone a world factor set elsewhere.
  if (remaining_time >= 0.0f)
    restore_time();
}

void matrix_emulator::frame_advance(float dt)
{
  if (remaining_time < 0.0f)
    return;
  remaining_time -= dt;
  // Switching the cheat off ends a running effect at the next advance.
  if (remaining_time <= 0.0f || !matrix_cheat_on())
    restore_time();
}

void matrix_emulator::restore_time()
{
  remaining_time = -1.0f;
  running_world::set_global_time_dilation(1.0f);
}
