#pragma once

#include "ai/ai_goal.h"
#include "entity/target_info.h"

// A developer goal for quillane's grab: whenever the brain's threat stands within reach in
// front of the character, it stings it; otherwise the character idles.
class quillane_test_ai_goal : public idle_ai_goal
{
public:
  explicit quillane_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  // A grab starts only once this is 0; going into service clears it.
  float grab_timer = 6.0f;
  target_info target;
};
