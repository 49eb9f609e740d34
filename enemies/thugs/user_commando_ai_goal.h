#pragma once

#include "enemies/thugs/commando_ai_goal.h"

// A developer goal that hands an armed thug to the pad: it keeps the hero's brain switched
// off, turns and walks the thug by the stick and draws, holsters, fires, swings and reloads
// each hand's weapon by its buttons, while the armed thug's arm aiming keeps the guns on the
// target. Its copy is a plain armed thug goal.
class user_commando_ai_goal : public commando_ai_goal
{
public:
  // The pad controls it reads.
  static constexpr int reload_right_control = 169;
  static constexpr int reload_left_control = 171;
  static constexpr int use_left_control = 172;
  static constexpr int draw_left_control = 173;
  static constexpr int use_right_control = 175;
  static constexpr int draw_right_control = 176;
  static constexpr int walk_control = 178;
  static constexpr int turn_control = 179;

  explicit user_commando_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  // Always 1; switches the hero's brain off while it is on.
  float calculate_priority(float dt) override;

private:
  void cock_guns();
  void work_hands(entity* target, float dt, float angle, float dist);
  void draw_or_holster(int hand);
  void use_hand(int hand, entity* target, float dt, float angle, float dist);
  void steer(float dt);
};
