#pragma once

// The sound library's volume per kind of source and its speaker mode.
enum _soxSourceTypeEnum { SOX_SFX = 0, SOX_AMBIENT = 1, SOX_MUSIC = 2, SOX_VOICE = 3, SOX_MOVIE = 4, SOX_SOURCE_TYPES = 5 };
enum _soxSpeakerModeEnum { SOX_SPEAKER_STEREO = 0, SOX_SPEAKER_MONO = 1, SOX_SPEAKER_SURROUND = 4 };

void soxxSetVolume(_soxSourceTypeEnum type, float volume);
float soxxGetVolume(_soxSourceTypeEnum type);
void soxSetSpeakerMode(_soxSpeakerModeEnum mode);
_soxSpeakerModeEnum soxGetSpeakerMode();
