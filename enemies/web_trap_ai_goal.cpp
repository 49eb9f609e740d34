/*
 * Keeps a capped total of webbing and reports how full it is.
 */
#include "enemies/web_trap_ai_goal.h"

web_trap_ai_goal::web_trap_ai_goal(ai_interface* owner_in) : placeholder_ai_goal(owner_in, pstring("web_trap")) {}

ai_goal* web_trap_ai_goal::make_copy(ai_interface* to) const
{
  // The copy starts with an empty meter.
  auto* copy = new web_trap_ai_goal(to);
  copy->trap_time = trap_time;
  return copy;
}

bool web_trap_ai_goal::add_webbing(float amount, entity*)
{
  trap_meter += amount;
  // With trap_time 2, a total of 1.9 returns true and 2.2 becomes 2.
  if (trap_meter < trap_time)
    return true;
  trap_meter = trap_time;
  return false;
}

float web_trap_ai_goal::get_trap_percent() const { return trap_time > 0.0f ? trap_meter / trap_time : 0.0f; }
