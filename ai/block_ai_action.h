#pragma once

#include "ai/anim_ai_action.h"

#include <cstdint>

class signaller;

// A melee character holds its block animation while an attack on it lasts: blocked melee
// blows are scaled down, it shows no wound reactions, and a non-blocking melee blow breaks
// the block. It ends when its time runs out, when the attacker's end-of-attack message
// arrives, when the block breaks, or with its animation.
class block_ai_action : public pooled_ai_action<block_ai_action, anim_ai_action>
{
public:
  // The brain's flag bits the block holds.
  static constexpr uint32_t wound_reaction_flag = 0x200;
  static constexpr uint32_t knockdown_flag = 0x2000000;

  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  // True once the animation has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Scales or breaks the hit being applied to the character, by its damage type.
  void take_hit();
  bool is_broken() const { return broken; }

  // Seconds the block may still last; negative: no limit.
  float block_time = 0.0f;
  float blocked_damage_scale = 0.0f;
  // Keep the knockdown flag through the block when it was set.
  bool keep_knockdown = false;

private:
  uint32_t damage_callback_id = 0;
  bool saved_wound_flag = false;
  bool saved_knockdown_flag = false;
  bool broken = false;
};

// Registered on the blocking character's DAMAGED signal; the user data is the action.
void block_ai_action_damage_callback(signaller* source, const char* action);
