#pragma once

#include "ai/ai_goal.h"

// The super mech's idle: the plain idle goal, and in every vote the frame movement of the
// machine and of each of its members is discarded, so that what moved them this frame does
// not count as the machine's movement. It keeps the idle goal's name "IDLE", so an "idle:"
// block read after it tunes it.
class supermech_idle_ai_goal : public idle_ai_goal
{
public:
  using idle_ai_goal::idle_ai_goal;

  ai_goal* make_copy(ai_interface* owner) const override;
  // Discards the frame movement of the machine and its members.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
};
