#pragma once

#include "core/pstring.h"

#include <cstdint>
#include <vector>

class chunk_file;
class stringx;

// Voice commands, by their number in the voice command table.
enum eVoiceCommand : int32_t {
  // Stops the line being said.
  VOICE_SILENCE = 0,
  VOICE_NEW_THREAT = 1,
  VOICE_NEW_THREAT_MED = 2,
  VOICE_NEW_THREAT_HIGH = 3,
  VOICE_LOST_THREAT = 4,
  VOICE_NEW_CUE_VIS = 5,
  VOICE_NEW_CUE_AUD = 6,
  VOICE_COWER = 9,
  VOICE_RUN = 10,
  VOICE_TAUNT = 11,
  VOICE_IDLE = 17,
};

// A character's voice: queues the lines it is told to say. No line is played yet, so a
// queued line stays queued, and the box counts as speaking while it holds one.
class ai_voice_box
{
public:
  struct line
  {
    eVoiceCommand command;
    float priority;
    float value;
    float delay;
    // The sound group said as a line; the empty name for a command's line.
    pstring group;
  };

  // Reads the "voice:" block itself, word by word into `token`, up to its "chunkend"; the
  // chances and the volume take a number each, other words are ignored.
  void handle_chunk(chunk_file& f, stringx& token);
  // True when the line was queued; SILENCE drops the queued lines instead.
  bool say(eVoiceCommand command, float priority, float value, float delay);
  // A named sound group as a line.
  bool say(const pstring& group, float priority, float value);
  bool is_speaking() const { return !queue.empty(); }
  const std::vector<line>& get_queue() const { return queue; }
  void frame_advance(float) {}
  void clear_speaking_records_and_such() {}
  void copy(const ai_voice_box& from)
  {
    enabled = from.enabled;
    silence_chance = from.silence_chance;
    response_chance = from.response_chance;
    special_voice_chance = from.special_voice_chance;
    volume = from.volume;
  }

  // "disable_voice" / "enable_voice".
  bool enabled = true;
  float silence_chance = 0.0f;
  float response_chance = 0.0f;
  float special_voice_chance = 0.0f;
  float volume = 1.0f;

private:
  std::vector<line> queue;
};
