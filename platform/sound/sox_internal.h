#pragma once

#include "platform/sound/sox_system.h"

#include <atomic>

// What the library's parts share besides the state record.

extern bool _soxInitializedOnce;
extern bool _soxInitialized;

// A slot's next handle: a new generation, wrapping round so that handles stay below 2^24,
// where the scripts' numbers hold them exactly.
inline std::uint32_t _soxNextHandle(std::uint32_t handle)
{
  const std::uint32_t next = handle + SOX_HANDLE_STEP;
  return next < (1u << 24) ? next : (handle & SOX_HANDLE_INDEX_MASK) + SOX_HANDLE_STEP;
}

// The slot a handle names while it is current, else null.
soxSource* _soxFindSource(unsigned int handle);
soxSound* _soxFindSound(unsigned int handle);
soxEmitter* _soxFindEmitter(unsigned int handle);

// Slots back to their free values; the handles are kept.
void _soxClearSound(soxSound& sound);
void _soxClearEmitter(soxEmitter& emitter);
void _soxReleaseAllSources();
// Frees a sound's slot: its queue entry, its emitter's list, its voice.
void _soxReleaseSound(int index);
// The internal release of every sound slot, when the system data is cleared.
void _soxReleaseAllSoundsInternal();
void _soxEmitterRemoveSound(soxSound& sound);
// Every emitter marked for it and holding no sound.
void _soxAutoReleaseEmitters();
void _soxUpdateVolume3D(soxSound& sound);
bool _soxIsStream(const soxSound& sound);
// The slot number of a sound of the state record.
inline int _soxSoundIndex(const soxSound& sound) { return static_cast<int>(&sound - sox.sounds); }
