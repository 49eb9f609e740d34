#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// Knocks a character off its feet where it stands when a knockdown hit (damage type 8)
// reaches it: it turns along the blow, plays the front or back launch and landing, and is
// left prone. No flight and no impulse: the animations carry the fall.
class knockdown_ai_goal : public ai_goal
{
public:
  explicit knockdown_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

private:
  void play(const char* front, const char* back);

  vector3d knock_dir{0.0f, 0.0f, 1.0f};
  bool knocked = false;
  bool knock_front = false;
  bool landing = false;
};
