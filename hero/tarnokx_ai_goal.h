#pragma once

#include "ai/ai_goal.h"

// The hero's goal, which will turn controller input into actions and movement modes. So far
// only its type name, its three construction options and the web fluid the HUD shows; it
// reads its block with the goal base's reader and does not act yet.
class tarnokX_ai_goal : public ai_goal
{
public:
  tarnokX_ai_goal(ai_interface* owner, bool create_dome, bool create_gloves, bool create_impact_web);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;

  const bool create_dome;
  const bool create_gloves;
  const bool create_impact_web;
  // The web fluid and its bounds.
  float webbing = 100.0f;
  float min_webbing = 0.0f;
  float max_webbing = 100.0f;
};
