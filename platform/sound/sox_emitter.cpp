/*
 * Turns emitter and listener positions into fader and pan settings for voices. The setters only
 * store new values and mark sounds volume_dirty; at the frame advance _soxUpdateVolume3D reads
 * both positions and writes the voice. An emitter lists its sounds and each sound points back at
 * it, so both links must be undone before a slot is cleared. The shared sox record is used under
 * callback_lock, which these calls take again inside one another, so it has to nest.
 */
#include "platform/sound/sox_emitter.h"

#include "console/audio.h"
#include "console/audio_voice.h"
#include "platform/sound/sox_internal.h"
#include "platform/sound/sox_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using console::audio::callback_lock;
constexpr float pi = std::numbers::pi_v<float>;

struct vec
{
  float x, y, z;
};

vec operator-(const vec& a, const vec& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const vec& a, const vec& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec cross(const vec& a, const vec& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vec scaled(const vec& a, float s)
{
  return {a.x * s, a.y * s, a.z * s};
}

vec listener_position()
{
  return {sox.listener[0][3], sox.listener[1][3], sox.listener[2][3]};
}

// Row 1 is up and row 2 forward, as soxSetListenerOrientation stores them, not necessarily of unit
// length.
vec row(int r)
{
  return {sox.listener[r][0], sox.listener[r][1], sox.listener[r][2]};
}

void set_row(int r, const vec& v)
{
  sox.listener[r][0] = v.x;
  sox.listener[r][1] = v.y;
  sox.listener[r][2] = v.z;
}

vec emitter_position(const soxEmitter& e)
{
  return {e.position[0], e.position[1], e.position[2]};
}

void mark_all_dirty()
{
  for (soxSound& s : sox.sounds)
    if (s.in_use)
      s.volume_dirty = 1;
}

// A position that is no number (NaN) pans to the middle.
int pan_value(float x)
{
  // The negated test also catches NaN, so neither it nor a huge value reaches the conversion to
  // int.
  if (!(x >= -2.0f && x <= 2.0f))
    return x > 2.0f ? 127 : x < -2.0f ? 0 : 64;
  // 0.5 gives 32 + 64 = 96; 1 gives 128, which the clamp lowers to 127.
  return std::clamp(static_cast<int>(std::trunc(64.0f * x)) + 64, 0, 127);
}

// Falls off linearly in the squared distance, which needs no square root. With ranges 10 and 30 a
// sound 20 away gets (900 - 400) / (900 - 100) = 0.625. The sound must have an emitter.
float attenuation(const soxSound& sound)
{
  const vec d = emitter_position(*sound.emitter) - listener_position();
  const float d2 = dot(d, d);
  const float mx2 = sound.max_range * sound.max_range;
  const float mn2 = sound.min_range * sound.min_range;
  if (d2 > mx2)
    return 0.0f;
  if (d2 < mn2)
    return 1.0f;
  // Equal ranges can reach this point with d2 on the boundary; the test then avoids dividing by
  // zero.
  return mx2 > mn2 ? (mx2 - d2) / (mx2 - mn2) : 0.0f;
}

// Stopping a sound takes it off the list through _soxReleaseSound, so the loop keeps taking entry
// 0 until the list is empty.
void release_emitter(soxEmitter& e)
{
  while (e.sound_count > 0) {
    soxSound* s = e.sounds[0];
    if (soxGetSoundStatus(s->handle) != SOX_STATUS_NONE)
      soxStopSound(s->handle);
    else
      _soxEmitterRemoveSound(*s);
  }
  // A sound past the list's 16 still points here; it is no longer placed.
  for (soxSound& s : sox.sounds)
    if (s.emitter == &e)
      s.emitter = nullptr;
  if (e.in_use && sox.emitters_in_use > 0)
    --sox.emitters_in_use;
  _soxClearEmitter(e);
}

}

// The low bits of a handle pick the slot and the rest count its uses. Comparing the whole handle
// rejects one kept from an earlier use of the slot.
soxEmitter* _soxFindEmitter(unsigned int handle)
{
  const std::uint32_t index = handle & SOX_HANDLE_INDEX_MASK;
  if (handle < SOX_HANDLE_STEP || index >= SOX_MAX_EMITTERS)
    return nullptr;
  soxEmitter& e = sox.emitters[index];
  return e.handle == handle && e.in_use ? &e : nullptr;
}

// The handle survives because _soxNextHandle builds the next one from its slot number and use
// count.
void _soxClearEmitter(soxEmitter& emitter)
{
  const std::uint32_t handle = emitter.handle;
  emitter = soxEmitter{};
  emitter.handle = handle;
}

// The last entry fills the gap, so list order is not kept. sound.emitter stays set; callers
// overwrite or clear it.
void _soxEmitterRemoveSound(soxSound& sound)
{
  soxEmitter* e = sound.emitter;
  if (!e)
    return;
  for (std::uint32_t i = 0; i < e->sound_count; ++i) {
    if (e->sounds[i] != &sound)
      continue;
    e->sounds[i] = e->sounds[e->sound_count - 1];
    e->sounds[--e->sound_count] = nullptr;
    return;
  }
}

void _soxAutoReleaseEmitters()
{
  for (soxEmitter& e : sox.emitters)
    if (e.in_use && e.auto_release && e.sound_count == 0)
      release_emitter(e);
}

// Measures the angle between the direction to the listener and the reversed forward, then takes
// its sign from the up axis. With the listener at the origin, forward +z and up +y, a sound at (5,
// 0, 0) gives pi / 2.
float _soxCalcSoundAngle(const soxSound& sound)
{
  const vec to_listener = listener_position() - emitter_position(*sound.emitter);
  const float length = std::sqrt(dot(to_listener, to_listener));
  if (length < 0.001f)
    return 0.0f;
  const vec d = scaled(to_listener, 1.0f / length);
  // The listener's own forward (reversed, as d points at the listener) and up.
  vec f = scaled(row(2), -1.0f);
  const float f_length = std::sqrt(dot(f, f));
  if (f_length < 0.001f)
    return 0.0f;
  f = scaled(f, 1.0f / f_length);
  const float c = dot(d, f);
  // Near 1 or -1 the cross product is too short to give a sign, and rounding could push c outside
  // what acos accepts.
  if (c >= 0.999f)
    return 0.0f;
  if (c <= -0.999f)
    return pi;
  const vec x = cross(d, f);
  vec u = row(1);
  const float u_length = std::sqrt(dot(u, u));
  if (u_length < 0.001f)
    return 0.0f;
  u = scaled(u, 1.0f / u_length);
  float theta = std::acos(c);
  if (dot(u, x) >= 0.0f)
    theta = -theta;
  while (theta < 0.0f)
    theta += 2.0f * pi;
  return theta;
}

void _soxUpdateVolume3D(soxSound& sound)
{
  const float a = attenuation(sound);
  // Too faint to hear: the pans keep their old values and the angle is not worked out.
  if (a <= 0.01f) {
    console::audio::set_fader(sound.voice, console::audio::silent_fader);
    return;
  }
  sound.angle = _soxCalcSoundAngle(sound);
  const int fader = _soxFaderOf(a * _soxEffectiveVolume(sound));
  console::audio::set_fader(sound.voice, fader);
  if (sox.speaker_mode == SOX_SPEAKER_MONO) {
    console::audio::set_pan(sound.voice, 64);
    console::audio::set_surround_pan(sound.voice, 127);
    return;
  }
  // Straight ahead (angle 0) gives pan 64 and surround 127; directly behind (pi) gives 64 and 0.
  console::audio::set_pan(sound.voice, pan_value(std::cos(pi / 2.0f + sound.angle)));
  console::audio::set_surround_pan(sound.voice, pan_value(std::sin(pi / 2.0f + sound.angle)));
}

unsigned int soxCreateEmitter(const float (&position)[3])
{
  callback_lock hold;
  if (!soxIsActive())
    return 0;
  for (soxEmitter& e : sox.emitters) {
    if (e.in_use)
      continue;
    _soxClearEmitter(e);
    e.handle = _soxNextHandle(e.handle);
    std::copy(position, position + 3, e.position);
    e.in_use = 1;
    ++sox.emitters_in_use;
    return e.handle;
  }
  return 0;
}

unsigned int soxCreateLineEmitter(const float (&a)[3], const float (&b)[3])
{
  const float mid[3] = {a[0] + (b[0] - a[0]) * 0.5f, a[1] + (b[1] - a[1]) * 0.5f, a[2] + (b[2] - a[2]) * 0.5f};
  return soxCreateEmitter(mid);
}

void soxReleaseEmitter(unsigned int handle)
{
  callback_lock hold;
  if (soxEmitter* e = soxIsActive() ? _soxFindEmitter(handle) : nullptr)
    release_emitter(*e);
}

void soxSetEmitterPosition(unsigned int handle, const float (&position)[3])
{
  callback_lock hold;
  soxEmitter* e = soxIsActive() ? _soxFindEmitter(handle) : nullptr;
  if (!e)
    return;
  std::copy(position, position + 3, e->position);
  for (std::uint32_t i = 0; i < e->sound_count; ++i)
    e->sounds[i]->volume_dirty = 1;
}

void soxSetEmitterAutoRelease(unsigned int handle)
{
  callback_lock hold;
  if (soxEmitter* e = soxIsActive() ? _soxFindEmitter(handle) : nullptr)
    e->auto_release = 1;
}

void soxSetSoundEmitter(unsigned int emitter, unsigned int sound)
{
  callback_lock hold;
  soxEmitter* e = soxIsActive() ? _soxFindEmitter(emitter) : nullptr;
  soxSound* s = e ? _soxFindSound(sound) : nullptr;
  if (!s)
    return;
  // Leaves the old emitter's list first, so no sound is on two lists, or twice on one when the
  // emitter is the same.
  _soxEmitterRemoveSound(*s);
  if (e->sound_count < SOX_EMITTER_SOUNDS)
    e->sounds[e->sound_count++] = s;
  s->emitter = e;
  s->volume_dirty = 1;
}

unsigned int soxGetSoundEmitter(unsigned int sound)
{
  callback_lock hold;
  const soxSound* s = soxIsActive() ? _soxFindSound(sound) : nullptr;
  return s && s->emitter ? s->emitter->handle : 0;
}

bool soxGetEmitterPosition(unsigned int emitter, float (&position)[3])
{
  callback_lock hold;
  const soxEmitter* e = soxIsActive() ? _soxFindEmitter(emitter) : nullptr;
  if (!e)
    return false;
  std::copy(e->position, e->position + 3, position);
  return true;
}

void soxPlaySound3D(unsigned int sound, const float (&position)[3])
{
  callback_lock hold;
  // Checked before an emitter is made, so a stale sound handle uses up no slot.
  if (!soxIsActive() || !_soxFindSound(sound))
    return;
  const unsigned int emitter = soxCreateEmitter(position);
  if (!emitter)
    return;
  soxSetEmitterAutoRelease(emitter);
  soxSetSoundEmitter(emitter, sound);
  soxPlaySound(sound);
}

void soxSetListenerPosition(const float (&position)[3])
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  for (int r = 0; r < 3; ++r)
    sox.listener[r][3] = position[r];
  mark_all_dirty();
}

void soxSetListenerOrientation(const float (&forward)[3], const float (&up)[3])
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  const vec f{forward[0], forward[1], forward[2]};
  const vec u{up[0], up[1], up[2]};
  // Forward and up are stored as given, since _soxCalcSoundAngle normalises them on each use.
  set_row(2, f);
  set_row(1, u);
  vec right = cross(u, f);
  const float length2 = dot(right, right);
  // Parallel or zero vectors give a zero cross product, which is stored as it is.
  if (length2 > 0.0f)
    right = scaled(right, 1.0f / std::sqrt(length2));
  set_row(0, right);
  mark_all_dirty();
}
