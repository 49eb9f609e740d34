#pragma once

#include "ai/ai_locomotion.h"

// The hero's locomotion, kind 6. So far it moves as the locomotion base does; the hero's
// movement modes come with it.
class ai_locomotion_tarnok : public ai_locomotion
{
public:
  explicit ai_locomotion_tarnok(ai_interface* owner);

  ai_locomotion* make_copy(ai_interface* to) const override;
};
