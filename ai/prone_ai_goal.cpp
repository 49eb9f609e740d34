/*
 * Keeps a character lying down for a time and then gets it up. Entry plays the lying animation,
 * sets the timer and pins the body; the frame step runs the timer down and starts the get-up
 * animation, whose action keeps the vote alive after the prone flags are gone. Leaving undoes the
 * physical changes and clears the marks the knockdown goal set. Requests from outside arrive as
 * owner flags that are cleared once they have been acted on.
 */
#include "ai/prone_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <algorithm>

namespace
{
constexpr int prone_slot = 9;

struct prone_names
{
  pstring prone_time{"PRONE_TIME"};
  pstring prone_time_var{"PRONE_TIME_VAR"};
};
const prone_names& prone_keys()
{
  static const prone_names names;
  return names;
}

void stop_standing(physical_interface& phys)
{
  phys.set_adv_standing(false);
  phys.set_always_standing(false);
  phys.manage_standing(false);
}
} // namespace

prone_ai_goal::prone_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("prone"); }

ai_goal* prone_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new prone_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Only the tuning passes to a copy; the timer and the saved gravity belong to one spell on the
// ground.
void prone_ai_goal::copy_data(const prone_ai_goal& from)
{
  prone_time = from.prone_time;
  prone_time_var = from.prone_time_var;
}

float prone_ai_goal::calculate_priority(float)
{
  const bool end_requested = (owner->flags2 & ai_interface::flags2_end_prone) != 0;
  // The has_actions test covers the get-up, during which the prone flags are already cleared.
  priority = !end_requested && (owner->is_prone() || has_actions()) ? 1.9f : 0.0f;
  if (end_requested)
    owner->set_flag(ai_interface::flag_prone_back | ai_interface::flag_prone_front, false);
  // An end request lasts for one vote. It must be cleared after the tests above, which still need
  // it.
  owner->flags2 &= ~ai_interface::flags2_end_prone;
  // Drops a requested time that no longer has a prone state to apply to, so it cannot shorten or
  // lengthen a later one.
  if (!(owner->flags2 & (ai_interface::flags2_wounded | ai_interface::flags2_exploding)) && !owner->is_prone())
  {
    owner->set_flag(ai_interface::flag_prone_time_requested, false);
    owner->requested_prone_time = 0.0f;
  }
  return priority;
}

void prone_ai_goal::going_into_service()
{
  in_service = true;
  owner->stop_movement(true);
  const bool front = owner->get_flag(ai_interface::flag_prone_front);
  owner->play_animation(pstring(front ? "PRONE_FRONT" : "PRONE_BACK"), prone_slot, 0x80d, nullptr, true);
  // Being laid down while already prone leaves no waiting time, a requested time comes next, and
  // the tuned time is the default. With prone_time 3 and prone_time_var 1, a random value of 0
  // gives 2 and 1 gives 4.
  if (owner->get_flag(ai_interface::flag_laid_while_prone))
    prone_timer = 0.0f;
  else if (owner->get_flag(ai_interface::flag_prone_time_requested))
    prone_timer = owner->requested_prone_time;
  else
    prone_timer = prone_time + prone_time_var * (2.0f * tarnok::random() - 1.0f);
  owner->set_flag(ai_interface::flag_laid_while_prone | ai_interface::flag_prone_time_requested, false);
  owner->requested_prone_time = 0.0f;
  if (physical_interface* phys = get_my_entity()->physical_ifc())
  {
    stop_standing(*phys);
    // Read before gravity is forced on, because leaving restores this value.
    saved_gravity = phys->is_flagged(physical_interface::GRAVITY);
    phys->set_gravity(true);
    phys->set_flag(physical_interface::IMMOVABLE, true);
  }
  owner->set_flag(ai_interface::flag_head_forced_off, true);
}

float prone_ai_goal::frame_advance(float dt)
{
  owner->flags2 |= ai_interface::flags2_no_wound;
  entity& e = *get_my_entity();
  // The timer stands still until this animation check passes.
  if (e.anim_finished(12))
    prone_timer = std::max(0.0f, prone_timer - dt);
  // A hit cuts the rest short and starts the get-up in this same frame.
  if (owner->get_flag(ai_interface::flag_hit))
    prone_timer = 0.0f;
  if (prone_timer <= 0.0f)
  {
    prone_timer = 0.0f;
    // The timer stays at 0 during the get-up, so this test is what keeps the animation from being
    // started again each frame.
    if (!has_actions())
    {
      const bool front = owner->get_flag(ai_interface::flag_prone_front);
      // The lying animation holds the same slot the get-up is about to use.
      e.kill_anim(prone_slot);
      anim_ai_action* a = anim_ai_action::acquire(this);
      a->setup(stringx(front ? "GET_UP_FRONT" : "GET_UP_BACK"), prone_slot, stringx(), false, false, true, true, false,
               1.0f);
      add_action(a);
      // Cleared only after the front or back animation has been chosen from them.
      owner->set_flag(ai_interface::flag_prone_back | ai_interface::flag_prone_front, false);
    }
  }
  return ai_goal::frame_advance(dt);
}

void prone_ai_goal::going_out_of_service()
{
  entity& e = *get_my_entity();
  e.kill_anim(prone_slot);
  if (physical_interface* phys = e.physical_ifc())
  {
    stop_standing(*phys);
    phys->set_flag(physical_interface::IMMOVABLE, false);
    phys->set_gravity(saved_gravity);
  }
  owner->set_flag(ai_interface::flag_head_forced_off | ai_interface::flag_knocked_down, false);
  owner->flags2 &= ~ai_interface::flags2_item_explosion;
  ai_goal::going_out_of_service();
}

void prone_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "prone_time")
    serial_in(f, &prone_time);
  else if (keyword == "prone_time_var")
    serial_in(f, &prone_time_var);
  else
    ai_goal::handle_chunk(f, keyword);
}

// New values take effect at the next entry, since a timer already running was worked out from the
// old ones.
bool prone_ai_goal::set_num(const pstring& name, float value)
{
  if (name == prone_keys().prone_time)
    prone_time = value;
  else if (name == prone_keys().prone_time_var)
    prone_time_var = value;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool prone_ai_goal::get_num(const pstring& name, float& value) const
{
  if (name == prone_keys().prone_time)
    value = prone_time;
  else if (name == prone_keys().prone_time_var)
    value = prone_time_var;
  else
    return ai_goal::get_num(name, value);
  return true;
}
