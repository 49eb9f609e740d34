/*
 * Runs a single music track through a small state machine: play requests a track, and update,
 * called with the elapsed seconds, carries out fades and retries. The sound handle is 0 when there
 * is no sound. Update has to keep running, since it alone notices that a track has ended.
 */
#include "game/game_music.h"

#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "platform/sound/soxx_wrapper.h"

#include <algorithm>

game_music::~game_music()
{
  if (sound)
    soxStopSound(sound);
}

bool game_music::start(const pstring& track)
{
  const unsigned int added = soxxAddSound(soxGetSource(track.unpack_string(), false));
  sound = added;
  if (added)
    soxPlaySound(added);
  return added != 0;
}

bool game_music::play(const pstring& track)
{
  if (state == IDLE || state == QUEUED) {
    if (start(track)) {
      state = PLAYING;
      queued = pstring();
    } else {
      queued = track;
      state = QUEUED;
    }
    return true;
  }
  // Called again during a fade, this starts a new fade from the already lowered volume and
  // replaces the waiting track.
  fade = 1.0f;
  fade_start_volume = soxGetSoundParam(sound, SOX_PARAM_VOLUME);
  queued = track;
  state = FADING;
  return true;
}

void game_music::stop()
{
  if (sound) {
    soxStopSound(sound);
    // Leaving the fade keeps update from starting the queued track.
    if (state == FADING) {
      fade = 0.0f;
      fade_start_volume = 0.0f;
      state = PLAYING;
    }
  }
  queued = pstring();
}

void game_music::update(float dt)
{
  switch (state) {
  case PLAYING:
    if (soxGetSoundStatus(sound) == SOX_STATUS_NONE) {
      state = IDLE;
      sound = 0;
    }
    break;
  case QUEUED:
    if (start(queued)) {
      state = PLAYING;
      queued = pstring();
    }
    break;
  case FADING:
    // With a start volume of 0.8, a quarter second leaves fade at 0.75 and the volume at 0.6.
    fade = std::max(0.0f, fade - dt);
    if (fade > 0.0f) {
      if (soxIsSoundPlaying(sound))
        soxSetSoundParam(sound, SOX_PARAM_VOLUME, fade_start_volume * fade);
      break;
    }
    if (soxIsSoundPlaying(sound))
      soxStopSound(sound);
    if (!soxIsSoundPlaying(sound) && start(queued)) {
      state = PLAYING;
      queued = pstring();
    }
    break;
  case IDLE:
    break;
  }
}

bool game_music::is_playing() const
{
  return soxGetSoundStatus(sound) != SOX_STATUS_NONE;
}

bool game_music::is_playing_now() const
{
  return soxGetSoundStatus(sound) == SOX_STATUS_PLAYING;
}
