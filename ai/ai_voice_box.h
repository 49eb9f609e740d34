#pragma once

#include "core/pstring.h"
#include "core/stringx.h"

#include <cstdint>

class ai_interface;
class chunk_file;
class entity;
class sound_interface;

// Voice commands, by their number in the voice command table; a command's name is the name
// of the sound group that says it.
enum eVoiceCommand : int32_t {
  // Stops the line being said.
  VOICE_SILENCE = 0,
  VOICE_NEW_THREAT = 1,
  VOICE_NEW_THREAT_MED = 2,
  VOICE_NEW_THREAT_HIGH = 3,
  VOICE_LOST_THREAT = 4,
  VOICE_NEW_CUE_VIS = 5,
  VOICE_NEW_CUE_AUD = 6,
  VOICE_INVESTIGATE = 7,
  VOICE_THREATEN = 8,
  VOICE_COWER = 9,
  VOICE_RUN = 10,
  VOICE_TAUNT = 11,
  VOICE_SPECIAL_TAUNT = 12,
  VOICE_PAIN = 13,
  VOICE_ATTACK = 14,
  VOICE_ON_HEAD = 15,
  VOICE_DEATH = 16,
  VOICE_IDLE = 17,
  VOICE_NEW_THREAT_RESP = 18,
  VOICE_LOST_THREAT_RESP = 19,
  VOICE_NEW_CUE_VIS_RESP = 20,
  VOICE_NEW_CUE_AUD_RESP = 21,
  VOICE_INVESTIGATE_RESP = 22,
  VOICE_THREATEN_RESP = 23,
  VOICE_COWER_RESP = 24,
  VOICE_RUN_RESP = 25,
  VOICE_SPECIAL_TAUNT_RESP = 26,
  VOICE_TAUNT_RESP = 27,
  VOICE_ON_HEAD_RESP = 28,
};

// A character's voice. Commands are queued and said by the box's own frame step: one voice
// at a time among all brains, random silence that grows in crowds, no repeats, lines cut
// only by higher priorities, allies answering each other and taunts drawing a reply. Named
// groups and sound files are said at once and hold the box until they have ended and
// max_wait has passed. The brain it answers and the entity whose taunt it answers are held
// by script handle, so one gone meanwhile reads as none.
class ai_voice_box
{
public:
  static constexpr int command_count = 29;
  static const pstring voice_id[command_count];

  explicit ai_voice_box(ai_interface* owner);
  virtual ~ai_voice_box() = default;
  ai_voice_box(const ai_voice_box&) = delete;
  ai_voice_box& operator=(const ai_voice_box&) = delete;

  // Reads the "voice:" block itself, word by word into `token`, up to its "chunkend"; the
  // chances and the volume take a number each, other words are ignored.
  virtual void handle_chunk(chunk_file& f, stringx& token);
  // Called by the brain once a frame while the box is enabled.
  virtual void frame_advance(float dt);

  void copy(const ai_voice_box& from);
  // Queues the command; `silence` is the chance that it is dropped (negative: the crowd
  // decides). SILENCE stops the current line. False when the command was not taken.
  bool say(eVoiceCommand command, float priority, float volume, float silence);
  // Plays the named group, or the sound file, at once.
  bool say(const pstring& group, float priority, float volume);
  bool say_file(const stringx& file, float priority, float volume);
  // Stops the current line; with forget the box's sound data are cleared too (the command
  // is kept) and the line counts as interrupted.
  void shut_up(bool forget);
  bool is_speaking() const;
  bool is_last_id_playing() const;
  // Whether a line of that priority may be said now; a higher one cuts the current line.
  bool check_priority(float p);
  static eVoiceCommand get_voice_response(eVoiceCommand command);
  // The command of that name; -1 for none.
  static int find_command(const stringx& name);
  // The crowd rules for the pending command; may drop it or turn it into an answer.
  bool can_play_sound();
  void clear_speaking_records_and_such() { started = false; }
  void clear_sound_data();

  ai_interface* get_respond_to() const;
  entity* get_respond_entity() const;
  ai_interface* get_owner() const { return owner; }

  eVoiceCommand command = VOICE_SILENCE;
  eVoiceCommand last_command = VOICE_SILENCE;
  uint32_t sound_id = 0;
  float priority = -1.0f;
  bool queued = false;
  bool interrupted = false;
  bool answered = false;
  bool started = false;
  float wait_timer = -1.0f;
  float response_chance = 0.7f;
  float line_silence = 0.6f;
  float silence_chance = 0.6f;
  float special_voice_chance = 0.4f;
  float max_wait = 8.0f;
  float volume = 1.0f;
  bool respond_by_index = false;
  int respond_index = -1;
  stringx line_name;
  float cooldown = 0.75f;
  // "disable_voice" / "enable_voice".
  bool enabled = true;

private:
  void set_respond_to(ai_interface* brain);
  sound_interface* sounds() const;
  bool group_exists(const pstring& name) const;
  bool owner_dead() const;
  // The gates a named group or file passes before it plays.
  bool may_say_now(float p);
  // Plays a group of this box's entity, recording the handle; false when nothing played.
  bool play_group(const pstring& group, int index, int* played_index);
  void drop_command();
  void answer();
  void say_pending();
  void draw_taunt_reply(int variant);
  ai_interface* find_taunt_listener() const;
  // The event line of a line said.
  void report_line(const pstring& group) const;

  ai_interface* owner;
  // The answered brain's entity and the taunting entity, by script handle.
  uint32_t respond_to = 0;
  uint32_t respond_entity = 0;
};
