#pragma once

#include "platform/sound/sox_sound.h"

// Stereo disc streams: sources with the stream flag play straight from the disc through
// the disc-stream player, one at a time. The ordinary sound operations hand over here.

// Stops and releases the current stereo sound, then starts this one.
void _soxPlayStereoSound(soxSound& sound, const soxSource& source);
// Reports a damaged frame the player stopped at since the last check.
void _soxCheckStereoSound();
// Stops the player and forgets the track.
void _soxStopStereoSound();
_soxSoundStatusEnum _soxGetStereoSoundStatus();
void _soxUpdateVolumeStereo(soxSound& sound);
// The first pause of a stream; one whose track has already ended is stopped and released.
void _soxPauseStereoSound(soxSound& sound);
void _soxResumeStereoSound(soxSound& sound);
void _soxStreamQueueCB(std::uint32_t event);
const char* _soxStreamEventString(std::uint32_t event);
