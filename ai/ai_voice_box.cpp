#include "ai/ai_voice_box.h"

#include "core/chunk_file.h"

bool ai_voice_box::say(eVoiceCommand command, float priority, float value, float delay)
{
  if (command == VOICE_SILENCE)
    queue.clear();
  else
    queue.push_back({command, priority, value, delay, pstring()});
  return true;
}

bool ai_voice_box::say(const pstring& group, float priority, float value)
{
  queue.push_back({VOICE_SILENCE, priority, value, 0.0f, group});
  return true;
}

void ai_voice_box::handle_chunk(chunk_file& f, stringx& token)
{
  for (token = next_word(f); !at_chunk_end(token); token = next_word(f))
  {
    if (token == "silence_chance")
      serial_in(f, &silence_chance);
    else if (token == "response_chance")
      serial_in(f, &response_chance);
    else if (token == "special_voice_chance")
      serial_in(f, &special_voice_chance);
    else if (token == "volume")
      serial_in(f, &volume);
  }
}
