#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"

#include <cstdint>

class ai_auto_aim;
class entity;
class tarnokX_ai_goal;

// The hero's quick web bolt: one arm points at the target and 0.2 s later a bolt leaves that
// hand. A live grenade aimed at is caught; anything else is resolved by the brain's combat
// target query, and what the bolt hits takes the damage. The level script is told where the
// bolt left the hand and where it hit. The target is held by script handle: one that leaves
// the world before the bolt fires is forgotten, and the bolt flies at where it was last seen.
class tarnok_weblaser_ai_action : public pooled_ai_action<tarnok_weblaser_ai_action>
{
public:
  // The time from the aim to the bolt.
  static constexpr float fire_delay = 0.2f;

  using pooled_ai_action::pooled_ai_action;

  // locked: the bolt flies exactly at the target; else its aim spreads with the angle off
  // the hero's facing.
  void setup(entity* target, bool right_arm, bool locked, int damage);
  void going_into_service() override;
  // True in the frame the bolt fires.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  entity* get_target() const;
  bool is_right_arm() const { return right_arm; }
  bool is_locked() const { return locked; }
  int get_damage() const { return damage; }
  float get_delay() const { return delay; }
  // The arm aimer turned for the bolt; null in the air or when the brain has none.
  ai_auto_aim* get_aimer() const { return aimer; }

private:
  void fire(entity& hero);
  // The grenade is caught; no hit.
  void intercept(entity& target) const;
  void hit(entity& hero, entity* struck, const vector3d& point, const vector3d& normal) const;
  entity* arm_bone(const char* right, const char* left) const;

  tarnokX_ai_goal* hero_goal = nullptr;
  uint32_t target = 0;
  vector3d aim_point{0.0f, 0.0f, 0.0f};
  bool right_arm = true;
  bool locked = false;
  int32_t damage = 0;
  float delay = fire_delay;
  ai_auto_aim* aimer = nullptr;
};
