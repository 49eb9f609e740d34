/*
 * Plays long sounds through the one disc-stream player, which sox.current_stereo_sound assigns to
 * a single sound at a time. Starting another stops the current one and frees its slot. Pause,
 * resume and volume reach the player only for the sound that owns it. State changes wait until the
 * player is no longer busy, and stopping clears the owner but leaves freeing the slot to the
 * caller.
 */
#include "platform/sound/sox_stream.h"

#include "console/audio.h"
#include "console/audio_stream.h"
#include "console/dvd.h"
#include "platform/sound/sox_internal.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace console::audio;

constexpr std::uint32_t all_events = 63;

// Spins with no time limit until the player leaves the busy state.
void wait_while_busy()
{
  while (stream_get_state() == stream_busy) {
  }
}

// "folder/language/name.adp", or without the language when that is not on the disc.
bool stream_path(const soxSourceInfo& info, char (&path)[64])
{
  // A language number outside the table uses the "N/A" folder.
  const char* language = sox.language >= 0 && sox.language <= SOX_LANGUAGE_NA ? soxLanguageStr[sox.language] : "N/A";
  int n = std::snprintf(path, sizeof path, "%s/%s/%s.adp", sox.sound_folder, language, info.name);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof path && console::dvd::convert_path_to_entrynum(path) >= 0)
    return true;
  // This path is not looked up on the disc; a missing file shows when the track is queued.
  n = std::snprintf(path, sizeof path, "%s/%s.adp", sox.sound_folder, info.name);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof path)
    return true;
  soxError("_soxPlayStereoSound: the stream path of '%s' is longer than 63 characters.\n", info.name);
  return false;
}

// Truncates, so 0.5 gives 127. NaN and negative values give 0, and 1 or more gives 255.
std::uint8_t channel_level(float v)
{
  const float level = std::trunc(255.0f * v);
  return !(level > 0.0f) ? 0 : level >= 255.0f ? 255 : static_cast<std::uint8_t>(level);
}

}

void _soxPlayStereoSound(soxSound& sound, const soxSource& source)
{
  if (soxSound* previous = sox.current_stereo_sound) {
    _soxStopStereoSound();
    // Uses the saved pointer, because stopping the stream has just cleared the current one.
    _soxReleaseSound(_soxSoundIndex(*previous));
  }
  wait_while_busy();
  sox.current_stereo_sound = &sound;
  char path[64];
  if (stream_path(*source.info, path) && !stream_queue_track(path, &sox.stream_track, all_events, _soxStreamQueueCB))
    soxError("_soxPlayStereoSound: the stream '%s' of source '%s' cannot be played; it stays silent.\n", path,
             source.info->name);
  wait_while_busy();
  // Starts silent; the sound is still marked dirty, so the next frame advance sets its real
  // volume.
  stream_set_volume(0, 0);
  stream_set_repeat_mode(source.info->flags & SOX_FLAG_LOOP ? stream_repeat_all : stream_repeat_none);
  stream_set_state(stream_running);
  sound.running = 1;
}

void _soxCheckStereoSound()
{
  const std::int64_t damaged_at = stream_take_damage();
  if (damaged_at >= 0 && sox.current_stereo_sound)
    soxError("Stream of source '%s': the frame at byte %lld is damaged; the stream stops there.\n",
             sox.current_stereo_sound->source ? sox.current_stereo_sound->source->info->name : "",
             static_cast<long long>(damaged_at));
}

// Waits before and after the stop so that the track is removed only once the player has settled;
// sox.stream_track is used again for the next stream.
void _soxStopStereoSound()
{
  if (!sox.current_stereo_sound)
    return;
  wait_while_busy();
  stream_set_state(stream_stopped);
  wait_while_busy();
  stream_remove_track(&sox.stream_track);
  sox.current_stereo_sound = nullptr;
}

_soxSoundStatusEnum _soxGetStereoSoundStatus()
{
  wait_while_busy();
  switch (stream_get_state()) {
  case stream_running:
    return SOX_STATUS_PLAYING;
  case stream_paused:
    return SOX_STATUS_PAUSED;
  case stream_stopped:
    return SOX_STATUS_NOT_READY;
  default:
    return SOX_STATUS_NONE;
  }
}

void _soxUpdateVolumeStereo(soxSound& sound)
{
  const std::uint8_t level = channel_level(_soxEffectiveVolume(sound));
  stream_set_volume(level, level);
}

// If the track has already stopped there is nothing to pause, so the sound is released and the
// caller must not use it afterwards.
void _soxPauseStereoSound(soxSound& sound)
{
  if (sox.current_stereo_sound != &sound)
    return;
  wait_while_busy();
  if (stream_get_state() != stream_stopped) {
    stream_set_state(stream_paused);
    return;
  }
  _soxStopStereoSound();
  _soxReleaseSound(_soxSoundIndex(sound));
}

void _soxResumeStereoSound(soxSound& sound)
{
  if (sox.current_stereo_sound != &sound)
    return;
  wait_while_busy();
  stream_set_state(stream_running);
}

// Events are ignored; the state is asked of the player when needed.
void _soxStreamQueueCB(std::uint32_t)
{
}

// Returns string literals, which the caller must not free.
const char* _soxStreamEventString(std::uint32_t event)
{
  switch (event) {
  case stream_event_started:
    return "DTK_EVENT_PLAYBACK_STARTED";
  case stream_event_stopped:
    return "DTK_EVENT_PLAYBACK_STOPPED";
  case stream_event_paused:
    return "DTK_EVENT_PLAYBACK_PAUSED";
  case stream_event_queued:
    return "DTK_EVENT_TRACK_QUEUED";
  case stream_event_ended:
    return "DTK_EVENT_TRACK_ENDED";
  case stream_event_prepared:
    return "DTK_EVENT_TRACK_PREPARED";
  default:
    return "?";
  }
}
