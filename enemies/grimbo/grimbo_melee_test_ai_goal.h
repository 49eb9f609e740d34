#pragma once

#include "ai/ai_goal.h"

#include <cstdint>

class grimbo_ground_zero_ai_action;

// A developer goal: while grimbo has a target he runs his two big ground attacks in turn, a
// blur dash first, then a ground zero of two waves, each after the pause of the one before.
class grimbo_melee_test_ai_goal : public ai_goal
{
public:
  explicit grimbo_melee_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  // Runs the pause down, in service or not.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  // Until the next attack may start.
  float attack_timer = 5.0f;
  // Started last; pooled, so it stays a valid action after it ends.
  grimbo_ground_zero_ai_action* ground_zero_action = nullptr;
  // The attack started last: 1 a blur dash, 0 a ground zero.
  int32_t attack_count = 0;
  bool blurring = false;

private:
  void choose_an_attack();
  void start_ground_zero();
  // Grimbo dashes himself to a point 2 to 8 units round the target, off its facing.
  void grimbo_blur_attack();
  void end_blur();
};
