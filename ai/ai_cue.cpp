#include "ai/ai_cue.h"

namespace
{
uint32_t next_cue_id = 0;
}

ai_cue::ai_cue() : id(next_cue_id++) {}

void ai_cue::frame_advance(float dt)
{
  age += dt;
  intensity -= decay * dt;
  if (intensity <= 0.0f || (lifetime >= 0.0f && age > lifetime))
    kill();
}
