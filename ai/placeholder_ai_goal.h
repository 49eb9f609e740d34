#pragma once

#include "ai/ai_goal.h"

// A goal whose behaviour comes with a later class: it keeps its type name, reads its block
// with the goal base's reader and never wants to act.
class placeholder_ai_goal : public ai_goal
{
public:
  placeholder_ai_goal(ai_interface* owner, const pstring& type);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
};
