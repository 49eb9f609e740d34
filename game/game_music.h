#pragma once

#include "core/pstring.h"

// The one music track that plays at a time. A new track while one plays fades the old
// one out over a second and starts the new one after it; a track whose sound cannot be
// added waits in the queue and is tried again every update.
class game_music
{
public:
  enum state_t : int { IDLE = 0, QUEUED = 1, PLAYING = 2, FADING = 3 };

  game_music() = default;
  ~game_music();
  game_music(const game_music&) = delete;
  game_music& operator=(const game_music&) = delete;

  bool play(const pstring& track);
  // Stops the sound; the state stays playing until the next update sees it stopped.
  void stop();
  void update(float dt);
  // Whether the music sound exists at all, and whether it is playing right now.
  bool is_playing() const;
  bool is_playing_now() const;

  state_t get_state() const { return state; }
  float get_fade() const { return fade; }
  float get_fade_start_volume() const { return fade_start_volume; }
  unsigned int get_sound() const { return sound; }
  const pstring& get_queued_track() const { return queued; }

private:
  // Adds and plays the track's sound; false, with no sound, when it cannot be added.
  bool start(const pstring& track);

  state_t state = IDLE;
  float fade = 0.0f;
  float fade_start_volume = 0.0f;
  unsigned int sound = 0;
  pstring queued;
};
