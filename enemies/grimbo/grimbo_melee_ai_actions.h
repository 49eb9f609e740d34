#pragma once

#include "ai/ai_action.h"
#include "core/pstring.h"
#include "core/vector.h"
#include "world/intersection_queries.h"

#include <cstdint>

class entity;

// Grimbo's close-combat moves on foot, pooled actions his goals acquire, set up and add.
// The entities a move works on are held by script handle: one that leaves the world ends
// the move, and the move gives back what it took from grimbo and from the target.

// An entity kept by script handle; reads null once it has left the world.
class kept_entity
{
public:
  void set(entity* e);
  entity* get() const;
  // The pointer last set, for undoing collision ignorance only; never dereferenced.
  const entity* key() const { return last; }

private:
  uint32_t handle = 0;
  const entity* last = nullptr;
};

// Shock waves over the ground around grimbo: while a wave runs the hero within the radius
// is pushed away, and each wave ends in a blast that hurts him if still inside. Grimbo is
// invulnerable and immobile throughout; the level script draws the waves.
class grimbo_ground_zero_ai_action : public pooled_ai_action<grimbo_ground_zero_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 15.0f;
  float wave_time_base = 4.0f;
  float wave_time_spread = 1.0f;
  float time_left = 0.0f;
  float damage = 30.0f;
  float push_speed = 4.0f;
  float wave_time = 0.0f;
  bool blasting = false;
  bool waiting_for_loop = false;
  bool looping = false;
  bool launching = false;
  // Each wave lasts until end_now.
  bool hold_timer = false;
  bool end_now = false;
  line_info sight_line;
  int32_t blasts_left = 1;

private:
  void launch();
  void run_wave(entity& threat, const vector3d& d, float dt);
  void blast(entity& threat, const vector3d& d);
  bool may_push(entity& threat);
};

// A kick or punch answering the hero's jump attack: a paired animation, the hit landing at
// grimbo's ATTACK signal.
class grimbo_counter_attack_ai_action : public pooled_ai_action<grimbo_counter_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  enum eCounterAttackMove : int32_t
  {
    COUNTER_KICK = 0,
    COUNTER_PUNCH = 1,
  };

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  entity* get_target() const { return target.get(); }
  void set_target(entity* e) { target.set(e); }

  eCounterAttackMove move = COUNTER_KICK;
  int32_t damage = 20;
  // The target's push lock has been given back.
  bool released = false;

private:
  kept_entity target;
};
