/*
 * Carries a switch-working action from entry to exit. going_into_service stores two of the brain's
 * flags and clears them, frame_advance watches the animation for the moment to flick, and
 * going_out_of_service puts the flags back. The stored values live in the action, so entry must
 * come before exit.
 */
#include "ai/activate_switch_ai_action.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "world/world_dynamics_system.h"

namespace
{
constexpr unsigned anim_action_signal = 5;

void hold_hero_controls(ai_interface* ai, bool on)
{
  ai_locomotion* l = ai ? ai->get_locomotion() : nullptr;
  if (l && l->get_type() == ai_locomotion::HERO)
    l->set_action_holds_controls(on);
}
} // namespace

void activate_switch_ai_action::set_switch(switch_obj* s) { switch_entity = script_handles::of(s); }

switch_obj* activate_switch_ai_action::get_switch() const { return script_handles::find_as<switch_obj>(switch_entity); }

bool activate_switch_ai_action::is_hero() const
{
  const entity* e = get_my_entity();
  return e && g_world_ptr && g_world_ptr->is_hero(e);
}

void activate_switch_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  hold_hero_controls(ai, true);
  if (ai && is_hero())
  {
    // Each flag is stored before it is cleared, so one that was already off is still off after the
    // run.
    saved_knockdown_flag = ai->get_flag(knockdown_flag);
    ai->set_flag(knockdown_flag, false);
    saved_wound_flag = ai->get_flag(wound_reaction_flag);
    ai->set_flag(wound_reaction_flag, false);
  }
  flicked = false;
}

bool activate_switch_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  keep_in_world(*e);
  const bool finished = anim_done();
  switch_obj* s = get_switch();
  // An animation that ends without raising the signal still flicks here. The switch is found again
  // from its handle each frame, and one that is gone is skipped.
  if (s && !flicked && (finished || e->signal_raised(anim_action_signal)))
  {
    e->clear_signal_raised(anim_action_signal);
    flicked = true;
    s->flick(e);
  }
  return finished;
}

void activate_switch_ai_action::going_out_of_service()
{
  ai_interface* ai = get_ai_interface();
  hold_hero_controls(ai, false);
  if (ai && is_hero())
  {
    ai->set_flag(knockdown_flag, saved_knockdown_flag);
    ai->set_flag(wound_reaction_flag, saved_wound_flag);
  }
  anim_ai_action::going_out_of_service();
}
