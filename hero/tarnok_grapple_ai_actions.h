#pragma once

#include "ai/ai_action.h"

#include <cstdint>

class ai_interface;
class entity;

// The hero's blows on an enemy he holds in a grapple (the enemy is the vehicle of his brain):
// paired animations on both, whose names come from the held brain's vehicle name, strike at
// the hero animation's event point (event flag B) or at its end.

// A punch with one fist while the enemy stays held; it strikes once.
class tarnok_grapple_punch_ai_action : public pooled_ai_action<tarnok_grapple_punch_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // The action never switches fists itself: the goal alternates them.
  void setup(bool right_fist);
  void going_into_service() override;
  // True once the punch animation has ended or the enemy is being let go.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // The punch's damage still to strike; 0 once it has landed.
  int32_t get_damage() const { return damage; }

private:
  void strike(entity& hero, entity& enemy);

  int32_t damage = 0;
  bool right_fist = true;
};

// Lets go of the held enemy and slams it to the ground. The released enemy is held by script
// handle.
class tarnok_grapple_slam_ai_action : public pooled_ai_action<tarnok_grapple_slam_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // The enemy is released in the first frame; the slam's damage follows at the event point.
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  entity* get_victim() const;
  int32_t get_damage() const { return damage; }

private:
  void hold_still(entity& hero);

  int32_t damage = 0;
  uint32_t victim = 0;
};

// Whether the held enemy has the slam's reaction animation.
bool can_be_slammed(const ai_interface& held);
