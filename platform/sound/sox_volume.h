#pragma once

// The sound library's volumes: per type of source, the master volume, the dampen
// factor, the fader a volume gives, and the speaker mode.
enum _soxSourceTypeEnum {
  SOX_SFX = 0,
  SOX_AMBIENT = 1,
  SOX_MUSIC = 2,
  SOX_VOICE = 3,
  SOX_MOVIE = 4,
  SOX_USER1 = 5,
  SOX_USER2 = 6,
  SOX_TYPE_NA = 7,
};
constexpr int SOX_VOLUME_TYPES = 5;
enum _soxSpeakerModeEnum { SOX_SPEAKER_STEREO = 0, SOX_SPEAKER_MONO = 1, SOX_SPEAKER_SURROUND = 4 };

struct soxSound;

void soxSetMasterVolume(float volume);
// Types 0 to 4; the type's sounds take it at their next update.
void soxSetVolume(_soxSourceTypeEnum type, float volume);
// 0 before the library's first start.
float soxGetVolume(_soxSourceTypeEnum type);
void soxSetSpeakerMode(_soxSpeakerModeEnum mode);
_soxSpeakerModeEnum soxGetSpeakerMode();

// The sound's volume × master × its type's volume (1 for a type without one), × the
// dampen factor while it is dampened.
float _soxEffectiveVolume(const soxSound& sound);
// Tenths of a decibel: -960 for a volume of 0 or less or not a number, else
// trunc(212 × log10(v)).
int _soxFaderOf(float volume);
// Marks every sound in use of the type for a volume update.
void _soxMarkTypeDirty(_soxSourceTypeEnum type);
