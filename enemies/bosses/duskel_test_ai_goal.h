#pragma once

#include "ai/ai_goal.h"
#include "enemies/enemy_goal.h"

#include <cstdint>

class signaller;

// A developer goal for the pit throw: holds the character where it went into service, cancels
// every hit on it and answers each by throwing its current threat toward "THROW_PIT_TARGET"
// (the world origin without one). A hit while there is no threat is dropped.
class duskel_test_ai_goal : public ai_goal
{
public:
  explicit duskel_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  // Where every test goal holds its character, shared by all.
  static vector3d& anchor();

  bool hit = false;

private:
  friend void duskel_test_damage_callback(signaller* s, const char* user);
  void start_throw();

  damage_callback_link damage_link;
};

// Cancels the hit on the goal's character and marks it to be answered.
void duskel_test_damage_callback(signaller* s, const char* user);
