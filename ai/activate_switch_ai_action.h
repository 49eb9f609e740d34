#pragma once

#include "ai/anim_ai_action.h"

#include <cstdint>

class switch_obj;

// A character works a switch: it plays its animation as an animation action does and flicks
// the switch once a run, at the animation's action moment (its ANIM_ACTION signal) or at its
// end. The hero is neither knocked down nor wounded while it works one, and its locomotion
// reads no action buttons meanwhile. The switch is held by script handle, so it may leave the
// world meanwhile.
class activate_switch_ai_action : public pooled_ai_action<activate_switch_ai_action, anim_ai_action>
{
public:
  // The brain's flag bits the hero gives up while it works a switch.
  static constexpr uint32_t wound_reaction_flag = 0x200;
  static constexpr uint32_t knockdown_flag = 0x2000000;

  using pooled_ai_action::pooled_ai_action;

  // Null works nothing: the action only plays its animation.
  void set_switch(switch_obj* s);
  switch_obj* get_switch() const;
  void going_into_service() override;
  // True once the animation has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool has_flicked() const { return flicked; }

private:
  bool is_hero() const;

  bool flicked = false;
  uint32_t switch_entity = 0;
  bool saved_knockdown_flag = false;
  bool saved_wound_flag = false;
};
