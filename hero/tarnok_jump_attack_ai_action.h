#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"

#include <cstdint>

class ai_locomotion_tarnok;
class entity;
class tarnokX_ai_goal;

// The hero's leaping punch or kick. With a target he flies at it at a fixed speed, steering
// toward it and overshooting it, and strikes it on contact, the animation posed by how far he
// has flown; without one he strikes the first hostile character or damageable object that
// comes within reach of the jump. The target and the victim are held by script handle: one
// that leaves the world is struck no more.
class tarnok_jump_attack_ai_action : public pooled_ai_action<tarnok_jump_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Null for an untargeted attack; the turn rate is kept at 0 or more, the overshoot at 1 or more.
  void setup(bool punch, entity* target, float turn_rate, float overshoot);
  void going_into_service() override;
  // True once the flight is flown, the animation has ended (untargeted) or the hero has landed.
  bool frame_advance(float dt) override;
  // After a targeted attack the hero falls to a slowed landing, or rebounds off a struck target.
  void going_out_of_service() override;

  entity* get_target() const;
  bool has_hit() const { return hit; }
  float get_travelled() const { return travelled; }
  float get_distance() const { return distance; }
  const vector3d& get_direction() const { return direction; }

  static constexpr float flight_speed = 40.0f;

private:
  // The flight step toward the target; the squared distance left to it after the step.
  float fly(entity& hero, entity& target, float dt);
  void pose_by_progress(entity& hero) const;
  // The nearest hostile character in sight, else a damageable entity within reach; null when none.
  entity* find_victim(entity& hero, float& d2, float& reach);
  void strike(entity& hero, entity& victim);
  bool finished() const;
  void rebound(entity& hero, const entity* target);

  bool punch = true;
  uint32_t target = 0;
  int32_t anim_damage = 0;
  vector3d direction{0.0f, 0.0f, 1.0f};
  float travelled = 0.0f;
  float distance = 0.0f;
  bool hit = false;
  float overshoot = 5.0f;
  float turn_rate = 10.0f;
  tarnokX_ai_goal* hero_goal = nullptr;
  ai_locomotion_tarnok* hero_loco = nullptr;
};
