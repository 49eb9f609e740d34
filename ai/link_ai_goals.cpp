/*
 * Two goals that hold a character still for as long as the owner reports a carrier or a driver.
 * Each creates its link interface on construction, votes by asking whether the link is set, and on
 * entry stops movement and forces the head off. The carried goal also suspends hit reactions and
 * breaks the link itself if it loses service early; the ridden goal leaves its link alone.
 */
#include "ai/link_ai_goals.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"

namespace
{
constexpr float carried_priority = 1000.5f;
// Above the knockdown goal's 1000.9, so a knockdown does not take over a ridden character. The
// carried value lies below it, but the knockdown goal starts no new knock while a grapple owner is
// set.
constexpr float ridden_priority = 1002.0f;
} // namespace

grapple_ai_goal::grapple_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("grapple");
  owner->create_grapple_ifc();
}

ai_goal* grapple_ai_goal::make_copy(ai_interface* to) const { return new grapple_ai_goal(to); }

float grapple_ai_goal::calculate_priority(float)
{
  priority = owner->get_grapple_owner() ? carried_priority : 0.0f;
  return priority;
}

void grapple_ai_goal::going_into_service()
{
  in_service = true;
  owner->stop_movement(true);
  // Saved before it is switched off, so that leaving restores the former setting and does not
  // enable reactions that were off before.
  saved_flag_200 = owner->get_flag(ai_interface::flag_hit_reactions);
  owner->set_flag(ai_interface::flag_hit_reactions, false);
  owner->set_flag(ai_interface::flag_head_forced_off, true);
}

void grapple_ai_goal::going_out_of_service()
{
  // Outvoted while still held: put down where it hangs.
  if (ai_interface* carrier = owner->get_grapple_owner())
  {
    if (entity* e = owner->get_my_entity())
      e->raise_signal(entity::PUT_DOWN);
    carrier->release_grapple_slave(true, false);
  }
  owner->set_flag(ai_interface::flag_hit_reactions, saved_flag_200);
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  in_service = false;
  dump_actions();
}

vehicle_ai_goal::vehicle_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("vehicle");
  owner->create_vehicle_ifc();
}

ai_goal* vehicle_ai_goal::make_copy(ai_interface* to) const { return new vehicle_ai_goal(to); }

float vehicle_ai_goal::calculate_priority(float)
{
  priority = owner->get_vehicle_driver() ? ridden_priority : 0.0f;
  return priority;
}

void vehicle_ai_goal::going_into_service()
{
  in_service = true;
  owner->set_flag(ai_interface::flag_head_forced_off, true);
  owner->stop_movement(true);
}

void vehicle_ai_goal::going_out_of_service()
{
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  in_service = false;
  dump_actions();
}
