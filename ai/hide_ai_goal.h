#pragma once

#include "ai/ai_goal.h"

// While the character is threatened or attacked it runs to cover and idles there; arrived
// and still threatened, it picks a cover point again, so it shifts between nearby spots.
// Without cover it idles where it stands. Its tuning is the idle goal's.
class hide_ai_goal : public idle_ai_goal
{
public:
  explicit hide_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  // 1.6 while on its way to cover or while threatened or attacked, else 0.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  // Runs to cover from the threat, else a random attacker, else where the character stands.
  void go_hide();

private:
  bool threatened() const;
};
