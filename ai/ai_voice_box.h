#pragma once

#include <cstdint>
#include <vector>

// Voice commands, by their number in the voice command table.
enum eVoiceCommand : int32_t {
  VOICE_NEW_THREAT = 1,
  VOICE_NEW_THREAT_MED = 2,
  VOICE_NEW_THREAT_HIGH = 3,
  VOICE_LOST_THREAT = 4,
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
  };

  // True when the line was queued.
  bool say(eVoiceCommand command, float priority, float value, float delay);
  bool is_speaking() const { return !queue.empty(); }
  const std::vector<line>& get_queue() const { return queue; }
  void frame_advance(float) {}
  void clear_speaking_records_and_such() {}
  void copy(const ai_voice_box& from) { enabled = from.enabled; }

  // "disable_voice" / "enable_voice".
  bool enabled = true;

private:
  std::vector<line> queue;
};
