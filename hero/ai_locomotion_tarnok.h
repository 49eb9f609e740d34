#pragma once

#include "ai/ai_locomotion.h"

// The hero's locomotion, kind 6. So far it moves as the locomotion base does; the hero's
// movement modes come with it. Its height range bounds the hero's area and gives the
// altimeter its scale.
class ai_locomotion_tarnok : public ai_locomotion
{
public:
  explicit ai_locomotion_tarnok(ai_interface* owner);

  ai_locomotion* make_copy(ai_interface* to) const override;
  // "min_height" and "max_height" besides the base's keywords.
  void handle_chunk(chunk_file& f, const stringx& keyword) override;

  float min_height = -10000.0f;
  float max_height = 10000.0f;
};
