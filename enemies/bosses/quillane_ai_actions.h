#pragma once

#include "ai/ai_action.h"

#include <cstdint>

class entity;

// Sets or clears the boss's invulnerable flag and prints the change, if any.
void quillane_set_invulnerable(entity& me, bool on);

// Quillane's pooled special attacks: a goal acquires one, fills in its fields, adds it and
// ticks it until it reports finished. The animations raise the character's ANIM_ACTION signal
// at their action frame and ATTACK at their hit frames.

// The boss rears up on its tail and blasts the ground below it: a shock wave every 0.1 s for
// the duration, ended early by a wave that hurts the brain's threat. Without ground below, no
// wave is applied and the hooks get the boss's own position.
class quillane_tail_attack_ai_action : public pooled_ai_action<quillane_tail_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  unsigned int loop_sound = 0;
  float blast_timer = 0.0f;
  float tick_timer = 0.0f;
  float radius = 0.0f;
  float damage = 0.0f;
  float force = 0.0f;
  float duration = 0.0f;
  bool launching = false;
  bool blasting = false;

private:
  void start_blast(entity& me);
  void blast_tick(entity& me);
  void end_blast(entity& me);
};

// One shock wave at the punch animation's action frame; the boss cannot be hurt while it
// runs. Without ground below, the hook gets the boss's position and the wave is skipped.
class quillane_punch_ground_attack_ai_action : public pooled_ai_action<quillane_punch_ground_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  float radius = 0.0f;
  float damage = 0.0f;
};

// A leap at the target that, on contact within 2 m, holds it in front of the boss and stings
// (variant 0) or throws it (1). Its end deals 20 to the brain's threat, when there is one with
// hit points. The held target's brain is disabled from contact and given back once.
class quillane_grab_attack_ai_action : public pooled_ai_action<quillane_grab_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  static constexpr int sting = 0;
  static constexpr int throw_variant = 1;

  // The variant, the target and taunt chance 1.0, fresh release and impact state.
  void setup(int kind, entity* victim);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Held by script handle, so a target gone reads as none.
  void set_target(entity* e);
  entity* get_target() const;

  int variant = sting;
  float taunt_chance = 1.0f;
  bool released = false;
  bool leaping = false;
  bool holding = false;
  bool first_impact_done = false;

private:
  void seize(entity& me, entity& victim);
  void hit_frame(entity& me);
  void finish(entity& me);
  void let_go();

  uint32_t target = 0;
};
