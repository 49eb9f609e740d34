#include "ai/ai_voice_box.h"

bool ai_voice_box::say(eVoiceCommand command, float priority, float value, float delay)
{
  queue.push_back({command, priority, value, delay});
  return true;
}
