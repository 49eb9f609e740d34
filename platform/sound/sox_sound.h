#pragma once

#include "platform/sound/sox_system.h"

// Sounds: playing instances of sources on mixer voices (or on the disc-stream player),
// started together at the next frame advance through the start queue.

enum _soxSoundStatusEnum {
  SOX_STATUS_NONE = 0,       // no such sound
  SOX_STATUS_NOT_READY = 1,  // a stream that has stopped
  SOX_STATUS_READY = 2,      // added, not started
  SOX_STATUS_PLAYING = 3,    // started, or waiting in the start queue
  SOX_STATUS_PAUSED = 4,
};

// The first free slot for a current source; 0 when the source is stale or all are taken.
unsigned int soxAddSound(unsigned int source);
// Acquires a voice and queues the sound to start at the next frame advance.
void soxPlaySound(unsigned int sound);
// Stops the sound and frees its slot.
void soxStopSound(unsigned int sound);
void soxReleaseAllSounds();
// Counted: each pause needs its resume.
void soxPauseAllSounds();
void soxUnpauseAllSounds();
void soxDampenAllSounds(float factor);
// Spares the sound the next dampening.
void soxDampenGuardSound(unsigned int sound);
void soxUndampenAllSounds();
_soxSoundStatusEnum soxGetSoundStatus(unsigned int sound);
bool soxIsSoundPlaying(unsigned int sound);
void soxSetSoundParam(unsigned int sound, _soxSoundParamEnum param, float value);
float soxGetSoundParam(unsigned int sound, _soxSoundParamEnum param);
void soxSetSoundRange(unsigned int sound, float min_range, float max_range);
// Once per game frame: volume updates, the start queue, finished sounds, empty emitters.
void soxFrameAdvance(float dt);
