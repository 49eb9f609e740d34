/*
 * Turns a control's state and delta into button flags and a hold time, or into an axis with a dead
 * zone; without an input manager both read 0.
 */
#include "platform/input/game_button.h"

#include "platform/input/input_mgr.h"

#include <cmath>

void game_button::update(float dt)
{
  const input_mgr* manager = input_mgr::instance;
  override(dt, manager ? manager->get_control_state(control) : 0.0f,
           manager ? manager->get_control_delta(control) : 0.0f);
}

void game_button::override(float dt, float new_state, float new_delta)
{
  const bool was_down = down;
  state = new_state;
  delta = new_delta;
  down = std::fabs(state) >= 0.5f;
  pressed = delta >= 0.5f;
  released = delta <= -0.5f;
  // Timing starts on the update after the press: with dt 0.02, three updates down give 0, 0.02 and
  // 0.04. The release takes neither branch and keeps 0.04; the update after it resets the time.
  if (!was_down)
    held_time = 0.0f;
  else if (down)
    held_time += dt;
}

void game_button::clear()
{
  down = pressed = released = false;
  delta = state = held_time = 0.0f;
}

void game_axis::update(float)
{
  const input_mgr* manager = input_mgr::instance;
  state = manager ? manager->get_control_state(control) : 0.0f;
  delta = manager ? manager->get_control_delta(control) : 0.0f;
  in_dead_zone = -threshold <= state && state <= threshold;
}

void game_axis::clear()
{
  in_dead_zone = true;
  delta = state = timer = 0.0f;
}
