#pragma once

#include "ai/ai_goal.h"

// Keeps a character passive while another carries it: it wins the vote and stops the
// character, and hit reactions wait; losing the vote while still carried puts it down. Its
// presence with a priority_mod above 0 is also what lets the character be picked up.
class grapple_ai_goal : public ai_goal
{
public:
  explicit grapple_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

private:
  bool saved_flag_200 = false;
};

// Keeps a character passive while another rides it: it wins the vote and stops the
// character, whose movement the rider steers through the riding chain. Its presence with a
// priority_mod above 0 is also what lets the character be mounted.
class vehicle_ai_goal : public ai_goal
{
public:
  explicit vehicle_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
};
