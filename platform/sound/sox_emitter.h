#pragma once

#include "platform/sound/sox_system.h"

// Positional sound: emitters carry up to 16 sounds each, whose volume falls off with the
// distance to the listener between their ranges and whose pan follows their angle to it.

unsigned int soxCreateEmitter(const float (&position)[3]);
// An ordinary emitter at the midpoint of a and b.
unsigned int soxCreateLineEmitter(const float (&a)[3], const float (&b)[3]);
// Stops every sound on it and frees the slot.
void soxReleaseEmitter(unsigned int emitter);
void soxSetEmitterPosition(unsigned int emitter, const float (&position)[3]);
// The frame advance releases it once it holds no sound.
void soxSetEmitterAutoRelease(unsigned int emitter);
// A sound past the 16th is placed by the emitter without being on its list.
void soxSetSoundEmitter(unsigned int emitter, unsigned int sound);
// The emitter that places the sound; 0 for none.
unsigned int soxGetSoundEmitter(unsigned int sound);
// False, leaving position as it was, for an emitter not in use.
bool soxGetEmitterPosition(unsigned int emitter, float (&position)[3]);
// Plays the sound at a point, on an emitter of its own released after it.
void soxPlaySound3D(unsigned int sound, const float (&position)[3]);
void soxSetListenerPosition(const float (&position)[3]);
void soxSetListenerOrientation(const float (&forward)[3], const float (&up)[3]);
// The pan angle of a sound on an emitter, in [0, 2 pi); 0 straight ahead or at the listener.
float _soxCalcSoundAngle(const soxSound& sound);
