#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// Keeps the character at its post: where it stood and faced when first in service, or a post
// sent by radio. Each later service period walks it back and turns it to the post's facing.
class guard_ai_goal : public ai_goal
{
public:
  explicit guard_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  // Adopts a radio post waiting in the mailbox (left there); always 0.015.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  float frame_advance(float dt) override;

  const vector3d& get_post_position() const { return post_position; }
  const vector3d& get_post_facing() const { return post_facing; }

private:
  vector3d post_position{0.0f, 0.0f, 0.0f};
  vector3d post_facing{0.0f, 0.0f, 1.0f};
  bool first_service = true;
  bool turn_on_arrival = false;
  bool repost = false;
};
