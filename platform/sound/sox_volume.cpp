/*
 * Keeps the master, per-type and speaker settings and turns a sound's volume into a mixer fader
 * value. Setters need an active level, while getters answer from the first initialisation on. A
 * type change only flags the sounds concerned, and their faders are left for later.
 */
#include "platform/sound/sox_volume.h"

#include "console/audio.h"
#include "console/audio_voice.h"
#include "platform/sound/sox_internal.h"
#include "platform/sound/sox_system.h"

#include <cmath>

void soxSetMasterVolume(float volume)
{
  console::audio::callback_lock hold;
  if (soxIsActive())
    sox.master_volume = volume;
}

void soxSetVolume(_soxSourceTypeEnum type, float volume)
{
  console::audio::callback_lock hold;
  if (!soxIsActive())
    return;
  if (type < 0 || type >= SOX_VOLUME_TYPES) {
    soxFatal("soxSetVolume: invalid type.\n");
    return;
  }
  sox.type_volumes[type] = volume;
  _soxMarkTypeDirty(type);
}

float soxGetVolume(_soxSourceTypeEnum type)
{
  console::audio::callback_lock hold;
  if (!_soxInitializedOnce)
    return 0.0f;
  if (type < 0 || type >= SOX_VOLUME_TYPES) {
    soxFatal("soxGetVolume: invalid type.\n");
    return 0.0f;
  }
  return sox.type_volumes[type];
}

void soxSetSpeakerMode(_soxSpeakerModeEnum mode)
{
  console::audio::callback_lock hold;
  if (!soxIsActive())
    return;
  sox.speaker_mode = mode;
  console::audio::set_sound_mode(mode == SOX_SPEAKER_MONO ? console::audio::sound_mono : console::audio::sound_stereo);
  console::audio::set_voice_mode(mode);
}

_soxSpeakerModeEnum soxGetSpeakerMode()
{
  console::audio::callback_lock hold;
  if (!_soxInitializedOnce)
    return console::audio::get_sound_mode() == console::audio::sound_mono ? SOX_SPEAKER_MONO : SOX_SPEAKER_STEREO;
  return sox.speaker_mode;
}

float _soxEffectiveVolume(const soxSound& sound)
{
  // A sound without a source counts as SFX; a type outside the table plays at 1.0.
  const int type = sound.source && sound.source->info ? sound.source->info->type : SOX_SFX;
  const float type_volume = type >= 0 && type < SOX_VOLUME_TYPES ? sox.type_volumes[type] : 1.0f;
  float v = sound.volume * sox.master_volume * type_volume;
  // States 0 and -1 are both left at full volume; only a positive state is dampened.
  if (sound.dampen_state > 0)
    v *= sox.dampen_factor;
  return v;
}

int _soxFaderOf(float volume)
{
  // Written as a negation so that NaN is silent too, and log10 never sees zero or less.
  if (!(volume > 0.0f))
    return console::audio::silent_fader;
  // Volume 1.0 gives 0, and 0.5 gives 212 × -0.301, cut to -63. Limits are applied while still a
  // float, because converting an out-of-range float to int is undefined.
  const float fader = std::trunc(212.0f * std::log10(volume));
  return fader < static_cast<float>(console::audio::silent_fader) ? console::audio::silent_fader
         : fader > 960.0f                                          ? 960
                                                                   : static_cast<int>(fader);
}

void _soxMarkTypeDirty(_soxSourceTypeEnum type)
{
  // Free slots and sounds without a source record are passed over.
  for (soxSound& s : sox.sounds)
    if (s.in_use && s.source && s.source->info && s.source->info->type == type)
      s.volume_dirty = 1;
}
