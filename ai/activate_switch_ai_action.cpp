#include "ai/activate_switch_ai_action.h"

#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "world/world_dynamics_system.h"

namespace
{
constexpr unsigned anim_action_signal = 5;
} // namespace

activate_switch_ai_action::activate_switch_ai_action(entity* worker_in, const stringx& anim_in, int slot_in)
    : worker(script_handles::of(worker_in)), anim(anim_in), slot(slot_in)
{
}

void activate_switch_ai_action::set_switch(switch_obj* s) { switch_entity = script_handles::of(s); }

void activate_switch_ai_action::going_into_service()
{
  flicked = false;
  entity* e = script_handles::find_as<entity>(worker);
  if (!e)
    return;
  if (ett_manager::instance && ett_manager::instance->find(anim))
    e->play_anim(slot, anim, 0.0f, 0, 1);
  else
    e->kill_anim(slot);
  hero = g_world_ptr && g_world_ptr->is_hero(e);
  ai_interface* ai = e->ai_ifc();
  if (hero && ai)
  {
    saved_knockdown_flag = ai->get_flag(knockdown_flag);
    saved_wound_flag = ai->get_flag(wound_reaction_flag);
    ai->set_flag(knockdown_flag, false);
    ai->set_flag(wound_reaction_flag, false);
  }
}

bool activate_switch_ai_action::frame_advance(float)
{
  entity* e = script_handles::find_as<entity>(worker);
  if (!e)
    return true;
  const bool finished = e->anim_finished(slot);
  switch_obj* s = script_handles::find_as<switch_obj>(switch_entity);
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
  entity* e = script_handles::find_as<entity>(worker);
  if (!e)
    return;
  ai_interface* ai = e->ai_ifc();
  if (hero && ai)
  {
    ai->set_flag(knockdown_flag, saved_knockdown_flag);
    ai->set_flag(wound_reaction_flag, saved_wound_flag);
  }
  e->kill_anim(slot);
}
