/*
 * Plays an item-handling animation and applies the item's effect at its mark and at its end.
 * Derived classes supply the item, the animation names and the effect, while the base holds the
 * slot from going_into_service to going_out_of_service. The entity's weapon_action_mark signal
 * carries the mark to frame_advance, so it is cleared before the animation starts and again after
 * each use.
 */
#include "ai/weapon_handling_ai_actions.h"

#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "core/pstring.h"
#include "entity/entity.h"
#include "items/gun.h"

namespace
{
constexpr unsigned weapon_handling_play_flags = 0xa01;
} // namespace

void weapon_handling_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* e = get_my_entity();
  if (!e)
    return;
  e->clear_signal_raised(weapon_action_mark);
  play_first_found(*e, hand_anim_names(first_prefix(), fallback_name(), held()), weapon_anim_slot, weapon_handling_play_flags);
}

bool weapon_handling_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  const bool finished = e->anim_finished(weapon_anim_slot);
  // One test for both cases, so a mark raised on the very frame the animation ends gives one
  // effect, not two.
  if (finished || e->signal_raised(weapon_action_mark))
  {
    e->clear_signal_raised(weapon_action_mark);
    apply_effect();
  }
  return finished;
}

void weapon_handling_ai_action::going_out_of_service()
{
  if (entity* e = get_my_entity())
    e->kill_anim(weapon_anim_slot);
  ai_action::going_out_of_service();
}

// Said before the animation starts; whether it is heard is the voice box's choice.
void reload_gun_ai_action::going_into_service()
{
  if (ai_interface* ai = get_ai_interface(); ai && ai->get_voice_box().enabled)
    ai->get_voice_box().say(pstring("RELOAD"), 1.0f, 1.0f);
  weapon_handling_ai_action::going_into_service();
}

handheld_item* reload_gun_ai_action::held() const { return weapon; }

// With a mark in the animation this runs at the mark and again at the end, so its steps must bear
// repeating.
void reload_gun_ai_action::apply_effect()
{
  if (!weapon)
    return;
  weapon->reload_clip();
  if (weapon->is_pump_action())
    weapon->safety_on = false;
}

handheld_item* cock_gun_ai_action::held() const { return weapon; }

void cock_gun_ai_action::apply_effect()
{
  if (weapon && weapon->safety_on)
    weapon->remove_safety();
}

void draw_item_ai_action::apply_effect()
{
  if (weapon)
    weapon->draw(true);
}

void holster_item_ai_action::apply_effect()
{
  if (weapon)
    weapon->holster(true);
}
