#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"

#include <cstdint>

class entity;

// Plays one animation of the character's table in one slot and finishes when it has ended:
// a random variant of the name (its values and flag word kept), or with play_direct the
// file of that name as it is.
class anim_ai_action : public pooled_ai_action<anim_ai_action, 8>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Options: loop, reverse, then three play-flag switches (0x200, 0x800, 0x20). Clears
  // play_direct and the variant's values.
  void setup(const stringx& name, int slot, const stringx& sound, bool loop, bool reverse, bool option3,
             bool option4, bool option5, float scale);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  stringx anim_name;
  stringx sound_name;
  int anim_slot = 0;
  bool option1 = false;
  bool option2 = false;
  bool option3 = false;
  bool option4 = false;
  bool option5 = false;
  bool play_direct = false;
  int variant_value = 0;
  uint32_t variant_bits = 0;
  float time_scale = 1.0f;

private:
  unsigned int play_flags() const;
};

// Starts a function of the level script with the character's entity as its argument and
// finishes when that thread has ended (at once when none could be started).
class script_ai_action : public pooled_ai_action<script_ai_action, 2>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  // The full signature, "name(entity)".
  stringx function_name;
  uint32_t thread_id = 0;
};

// A melee blow on the brain's attack target: its animation plays (as an anim action's) and
// once, at the animation's ATTACK signal or else at its end, a target within reach and in
// front takes the variant's value as damage. Leaving service tells the target's brain that
// the attack is over and clears the attack target.
class attack_ai_action : public pooled_ai_action<attack_ai_action, 5, anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int damage_type = 3;
  // How far beyond the two characters' radii the blow reaches.
  float reach = 0.0f;

private:
  void strike(entity& me, entity& target) const;

  bool struck = false;
};

// Walks the character to nearby points, a new one at each arrival, until its search time
// (set by the goal after taking it) has run out.
class search_ai_action : public pooled_ai_action<search_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;

  float search_time = 0.0f;
};
