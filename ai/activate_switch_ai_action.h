#pragma once

#include "core/stringx.h"

#include <cstdint>

class entity;
class switch_obj;

// A character works a switch: it plays its animation in a slot and flicks the switch
// once, at the animation's action moment (its ANIM_ACTION signal) or at its end. The
// hero is neither knocked down nor wounded while it works one. The character and the
// switch are held by script handle, so either may leave the world meanwhile. A level
// whose animation cache lacks the animation plays none, and the switch is flicked on the
// first step.
class activate_switch_ai_action
{
public:
  // The brain's flag bits the hero gives up while it works a switch.
  static constexpr uint32_t wound_reaction_flag = 0x200;
  static constexpr uint32_t knockdown_flag = 0x2000000;

  activate_switch_ai_action(entity* worker, const stringx& anim, int slot);

  // Null works nothing: the action only plays its animation.
  void set_switch(switch_obj* s);
  void going_into_service();
  // True once the animation has finished.
  bool frame_advance(float dt);
  void going_out_of_service();

  bool has_flicked() const { return flicked; }

private:
  uint32_t worker = 0;
  uint32_t switch_entity = 0;
  stringx anim;
  int slot = 0;
  bool flicked = false;
  bool hero = false;
  bool saved_knockdown_flag = false;
  bool saved_wound_flag = false;
};
