/*
 * Holds a block by playing its animation while a callback on the DAMAGED signal edits incoming
 * hits. Going into service saves two brain flags and registers the callback; take_hit may scale a
 * hit or break the block, and frame_advance turns an expired time into a stopped animation. Going
 * out of service undoes the flags and the callback.
 */
#include "ai/block_ai_action.h"

#include "ai/ai_interface.h"
#include "ai/ai_radio.h"
#include "core/signal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"

namespace
{
class signal* damaged_signal(entity& e) { return e.signal_ptr(entity::DAMAGED); }
} // namespace

void block_ai_action_damage_callback(signaller*, const char* action)
{
  reinterpret_cast<block_ai_action*>(const_cast<char*>(action))->take_hit();
}

void block_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  if (ai)
  {
    saved_wound_flag = ai->get_flag(wound_reaction_flag);
    ai->set_flag(wound_reaction_flag, false);
    saved_knockdown_flag = ai->get_flag(knockdown_flag);
    // Stays on only if it was on before and keep_knockdown allows it.
    ai->set_flag(knockdown_flag, saved_knockdown_flag && keep_knockdown);
  }
  if (class signal* s = e ? damaged_signal(*e) : nullptr)
    damage_callback_id = s->add_callback(block_ai_action_damage_callback, reinterpret_cast<char*>(this), false);
  broken = false;
}

void block_ai_action::take_hit()
{
  entity* e = get_my_entity();
  damage_interface* d = e ? e->damage_ifc() : nullptr;
  if (!d)
    return;
  damage_info& hit = d->edit_last_hit();
  if (hit.type == DAMAGE_MELEE)
  {
    const int scaled = static_cast<int>(blocked_damage_scale * static_cast<float>(hit.amount));
    // The cast drops fractions: 7 at scale 0.25 gives 1, while 3 gives 0 and is raised to 1. A
    // scale of 0 blocks the blow entirely.
    hit.amount = scaled == 0 && blocked_damage_scale > 0.0f ? 1 : scaled;
  }
  else if (hit.type == DAMAGE_NONBLOCKING_MELEE)
  {
    // Zero makes the next frame_advance stop the animation. Wound reactions come back at once
    // instead of at the end of the run.
    block_time = 0.0f;
    if (ai_interface* ai = get_ai_interface())
      ai->set_flag(wound_reaction_flag, saved_wound_flag);
    broken = true;
  }
}

bool block_ai_action::frame_advance(float dt)
{
  entity* e = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!e)
    return true;
  if (ai)
  {
    const ai_radio_message& m = ai->get_radio().get_message();
    if (m.pending && m.kind == RADIO_ATTACK_OVER)
      block_time = 0.0f;
  }
  if (block_time >= 0.0f)
  {
    block_time -= dt;
    if (block_time <= 0.0f)
    {
      // Negative means no countdown, so the animation is stopped once.
      block_time = -1.0f;
      e->kill_anim(anim_slot);
    }
  }
  keep_in_world(*e);
  return anim_done();
}

void block_ai_action::going_out_of_service()
{
  ai_interface* ai = get_ai_interface();
  if (ai)
  {
    // A broken block has already restored this flag, and restoring it again could overwrite a
    // later change.
    if (!broken)
      ai->set_flag(wound_reaction_flag, saved_wound_flag);
    ai->set_flag(knockdown_flag, saved_knockdown_flag);
  }
  if (entity* e = get_my_entity())
    if (class signal* s = damaged_signal(*e))
      s->kill_callback(damage_callback_id);
  damage_callback_id = 0;
  broken = false;
  anim_ai_action::going_out_of_service();
}
