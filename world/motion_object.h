#pragma once

#include "core/motion_object.h"

// Pulls every free-falling physical entity of the world's active list down.
class gravity_generator : public force_generator
{
public:
  void frame_advance(float dt) override;
};
