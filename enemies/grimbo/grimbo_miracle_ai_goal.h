#pragma once

#include "ai/ai_goal.h"
#include "core/stringx.h"

// Catches grimbo when he falls: once he drops below the save height on foot and alive, this
// goal outbids every other, brings his glider (named in the AI file) just below him, mounts
// him on it and sends it to a node of his path graph.
class grimbo_miracle_ai_goal : public ai_goal
{
public:
  explicit grimbo_miracle_ai_goal(ai_interface* owner);

  // A fresh goal with the defaults: nothing is copied.
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  // The rescue, skipped when no entity has the glider's name or it has no brain.
  void going_into_service() override;

  float miracle_save_height = 0.0f;
  stringx glider_name;
};
