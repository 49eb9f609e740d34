#pragma once

#include "ai/ai_locomotion.h"

// Moves its entity straight at the target at walking or running speed, never past it: no
// pause to face first, no stuck handling, no cliffs and no keeping to the ground.
class ai_locomotion_direct : public ai_locomotion
{
public:
  explicit ai_locomotion_direct(ai_interface* owner) : ai_locomotion(owner, DIRECT) {}

  ai_locomotion* make_copy(ai_interface* to) const override;
  // Plays "RUN" or "WALK" while moving.
  void going_into_service() override;
  void going_out_of_service() override;
  bool process_movement(float dt) override;
  bool set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force) override;
};
