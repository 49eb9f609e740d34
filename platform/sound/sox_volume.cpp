#include "platform/sound/sox_volume.h"

namespace {

float volumes[SOX_SOURCE_TYPES] = {};
_soxSpeakerModeEnum speaker_mode = SOX_SPEAKER_STEREO;

}  // namespace

void soxxSetVolume(_soxSourceTypeEnum type, float volume)
{
  if (type >= 0 && type < SOX_SOURCE_TYPES)
    volumes[type] = volume;
}

float soxxGetVolume(_soxSourceTypeEnum type)
{
  return type >= 0 && type < SOX_SOURCE_TYPES ? volumes[type] : 0.0f;
}

void soxSetSpeakerMode(_soxSpeakerModeEnum mode) { speaker_mode = mode; }
_soxSpeakerModeEnum soxGetSpeakerMode() { return speaker_mode; }
