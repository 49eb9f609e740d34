/*
 * Carries a sound from soxAddSound, which binds a slot to a source, through soxPlaySound, which
 * gives it a voice and queues its handle, to soxFrameAdvance, which sets queued voices running and
 * frees stopped ones. Streams use neither voice nor queue and go to the disc-stream functions
 * instead. Volume and range changes only set volume_dirty, and the frame advance turns that into
 * fader and pan values. Slots are given back through _soxReleaseSound, after which the old handle
 * finds nothing.
 */
#include "platform/sound/sox_sound.h"

#include "console/audio.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_internal.h"
#include "platform/sound/sox_stream.h"

#include <cmath>

namespace {

using console::audio::callback_lock;

// Sample rates are divided by this to get the resampling ratio, so a 32000 Hz source at pitch 1
// plays at ratio 1.
constexpr float output_rate = 32000.0f;
constexpr int silent_aux = -904;

// Ranks the voice for acquire_voice by the source's type; a type without a case of its own gets
// 15.
std::uint32_t voice_priority(std::int32_t type)
{
  switch (type) {
  case SOX_AMBIENT:
    return 16;
  case SOX_VOICE:
    return 17;
  case SOX_MOVIE:
    return 18;
  case SOX_MUSIC:
    return 19;
  default:
    return 15;
  }
}

std::uint32_t to_fixed_16_16(float ratio)
{
  const float fixed = ratio * 65536.0f;
  // Written as a negated test so that NaN gives 0 along with zero and negative ratios.
  if (!(fixed > 0.0f))
    return 0;
  // Converting a float too large for the integer type is undefined, so such ratios are capped
  // first.
  return fixed >= 4294967295.0f ? 0xFFFFFFFF : static_cast<std::uint32_t>(fixed);
}

// The nibble address of the first byte of the sound's data in auxiliary RAM.
std::uint32_t data_nibble_address(const soxSourceInfo& info)
{
  // A byte holds two nibbles, hence the doubling.
  return 2 * (sox.sample_area_address + info.data_offset);
}

// Does not test for a full ring; callers compare queue_count with queue_capacity first.
void queue_push(std::uint32_t handle)
{
  sox.queue[sox.queue_tail] = handle;
  sox.queue_tail = (sox.queue_tail + 1) % sox.queue_capacity;
  ++sox.queue_count;
}

std::uint32_t queue_pop()
{
  const std::uint32_t handle = sox.queue[sox.queue_head];
  sox.queue_head = (sox.queue_head + 1) % sox.queue_capacity;
  --sox.queue_count;
  return handle;
}

// Fills the gap with the newest entry, so the order of the queue may change. A handle that is not
// queued leaves it untouched.
void queue_remove(std::uint32_t handle)
{
  std::uint32_t at = sox.queue_head;
  for (std::uint32_t n = 0; n < sox.queue_count; ++n, at = (at + 1) % sox.queue_capacity) {
    if (sox.queue[at] != handle)
      continue;
    // Adding the capacity before subtracting keeps the unsigned value from wrapping: with tail 0
    // and capacity 8 the last entry is 7.
    const std::uint32_t last = (sox.queue_tail + sox.queue_capacity - 1) % sox.queue_capacity;
    sox.queue[at] = sox.queue[last];
    sox.queue[last] = 0;
    sox.queue_tail = last;
    --sox.queue_count;
    return;
  }
}

// Given to acquire_voice as the callback for a voice that is taken away. The voice's user value is
// the sound's handle, so a sound already released, or one that now has another voice, is left
// alone.
void voice_dropped(console::audio::voice* v)
{
  soxSound* sound = _soxFindSound(static_cast<unsigned int>(console::audio::get_voice_user(v)));
  if (!sound || sound->voice != v)
    return;
  // Cleared first so that _soxReleaseSound does not free a voice the sound no longer owns.
  sound->voice = nullptr;
  _soxReleaseSound(_soxSoundIndex(*sound));
}

void update_pitch(soxSound& sound)
{
  if (!sound.voice || !sound.source || !sound.source->info)
    return;
  const float ratio = sound.pitch * (static_cast<float>(sound.source->info->sample_rate) / output_rate);
  // A running voice gets only a new ratio; writing the full set would zero its other resampling
  // values in the middle of playback.
  if (console::audio::get_voice_state(sound.voice) == console::audio::voice_running) {
    console::audio::set_voice_src_ratio(sound.voice, ratio);
    return;
  }
  const std::uint32_t fixed = to_fixed_16_16(ratio);
  // The high 16 bits are the whole part and the low 16 the fraction: a 16000 Hz source at pitch 1
  // gives 0 and 0x8000.
  const console::audio::src_params src{static_cast<std::uint16_t>(fixed >> 16), static_cast<std::uint16_t>(fixed), 0,
                                       {0, 0, 0, 0}};
  console::audio::set_voice_src(sound.voice, src);
  console::audio::set_voice_src_type(sound.voice, 3);
}

void update_volume_global(soxSound& sound)
{
  console::audio::set_fader(sound.voice, _soxFaderOf(_soxEffectiveVolume(sound)));
  console::audio::set_pan(sound.voice, 64);
  console::audio::set_surround_pan(sound.voice, 127);
}

void start_voice(soxSound& sound)
{
  const soxSourceInfo& info = *sound.source->info;
  const std::uint32_t start = data_nibble_address(info);
  const bool loops = (info.flags & SOX_FLAG_LOOP) != 0;
  console::audio::voice_addr addr{};
  addr.loop_flag = loops ? 1 : 0;
  addr.format = 0;
  // A sound that does not loop points at the silent buffer instead; resume_sound recognises that
  // region as the sign that it has ended.
  addr.loop_address = loops ? start + 2 : 2 * sox.silent_buffer_address + 2;
  // ADPCM data comes in frames of 16 nibbles, 2 of header and 14 of samples. End position 30 is
  // two full frames and 2 samples, so start + 2 + 32 + 2; the first 2 skips the header.
  addr.end_address = start + 2 + 16 * (info.end_position / 14) + info.end_position % 14;
  addr.current_address = start + 2;
  console::audio::set_voice_addr(sound.voice, addr);
  console::audio::set_voice_adpcm(sound.voice, info.adpcm);
  console::audio::set_voice_adpcm_loop(sound.voice, info.loop);
}

// The voice or stream is halted before the slot is released, as the release clears the fields that
// lead to it. A sound never started has nothing to halt.
void stop_and_release(soxSound& sound)
{
  if (sound.started) {
    if (_soxIsStream(sound)) {
      if (sox.current_stereo_sound == &sound)
        _soxStopStereoSound();
    } else if (sound.voice) {
      console::audio::set_voice_state(sound.voice, console::audio::voice_stopped);
    }
  }
  _soxReleaseSound(_soxSoundIndex(sound));
}

void advance_queue()
{
  // The count is taken before the loop because waiting sounds are pushed back. Each entry is
  // looked at once per frame, where looping until empty would spin on a source that is not ready.
  const std::uint32_t present = sox.queue_count;
  for (std::uint32_t n = 0; n < present; ++n) {
    const std::uint32_t handle = queue_pop();
    const std::uint32_t index = handle & SOX_HANDLE_INDEX_MASK;
    if (index >= SOX_MAX_SOUNDS) {
      soxPrintf("_soxAdvanceQueue: bogus out of range sound (%u) on queue!\n", handle);
      continue;
    }
    soxSound& sound = sox.sounds[index];
    if (sound.handle != handle) {
      soxPrintf("_soxAdvanceQueue: bogus invalid sound (%u) on queue!\n", handle);
      continue;
    }
    if (!sound.in_use || !sound.started) {
      soxPrintf("_soxAdvanceQueue: bogus unused, non-playing sound (%u) on queue!\n", handle);
      continue;
    }
    if (!sound.source) {
      soxPrintf("_soxAdvanceQueue: bogus source-less sound (%u) on queue!\n", handle);
      continue;
    }
    if (_soxIsStream(sound)) {
      soxPrintf("_soxAdvanceQueue: stereo sound (%u) on queue?\n", handle);
      continue;
    }
    // A sound paused before it ever ran stays in the queue and starts once its pauses are undone.
    if (sound.source->ready && sound.pause_count <= 0) {
      if (sound.voice) {
        console::audio::set_voice_state(sound.voice, console::audio::voice_running);
        sound.running = 1;
      }
    } else if (sox.queue_count < sox.queue_capacity) {
      queue_push(handle);
    }
  }
}

void pause_sound(soxSound& sound)
{
  // Only the first of nested pauses acts; later ones just raise the count.
  if (++sound.pause_count != 1)
    return;
  // The stream call may release the slot when its track has already ended, so nothing may use the
  // sound after it.
  if (_soxIsStream(sound))
    _soxPauseStereoSound(sound);
  else if (sound.running && sound.voice)
    console::audio::set_voice_state(sound.voice, console::audio::voice_stopped);
}

void resume_sound(soxSound& sound)
{
  // Only the resume that brings the count to 0 acts, and one without a pause is ignored.
  if (sound.pause_count <= 0 || --sound.pause_count != 0)
    return;
  if (_soxIsStream(sound)) {
    _soxResumeStereoSound(sound);
    return;
  }
  if (!sound.running || !sound.voice)
    return;
  // A voice that lies past the start of the silent buffer but below its own data has played out.
  // It stays stopped, and the next frame advance frees it.
  const std::uint32_t at = console::audio::get_voice_current_address(sound.voice);
  const bool finished = at > 2 * sox.silent_buffer_address && at < data_nibble_address(*sound.source->info);
  if (!finished)
    console::audio::set_voice_state(sound.voice, console::audio::voice_running);
}

void update_volume(soxSound& sound)
{
  if (_soxIsStream(sound)) {
    if (sox.current_stereo_sound != &sound)
      return;  // it reaches the player once its stream plays
    _soxUpdateVolumeStereo(sound);
    sound.volume_dirty = 0;
    return;
  }
  // The dirty mark is kept while the voice is not running, so the volume is applied after it
  // starts.
  if (!sound.running || !sound.voice)
    return;
  if (sound.emitter)
    _soxUpdateVolume3D(sound);
  else
    update_volume_global(sound);
  sound.volume_dirty = 0;
}

}

soxSound* _soxFindSound(unsigned int handle)
{
  const std::uint32_t index = handle & SOX_HANDLE_INDEX_MASK;
  if (handle < SOX_HANDLE_STEP || index >= SOX_MAX_SOUNDS)
    return nullptr;
  soxSound& s = sox.sounds[index];
  return s.handle == handle && s.in_use ? &s : nullptr;
}

bool _soxIsStream(const soxSound& sound)
{
  return sound.source && sound.source->info && (sound.source->info->flags & SOX_FLAG_STREAM) != 0;
}

// Volume, pitch and ranges get usable defaults, which soxAddSound replaces with the source's
// values.
void _soxClearSound(soxSound& sound)
{
  const std::uint32_t handle = sound.handle;
  sound = soxSound{};
  sound.handle = handle;
  sound.volume = 1.0f;
  sound.pitch = 1.0f;
  sound.min_range = 10.0f;
  sound.max_range = 30.0f;
}

// Also works on a free slot, where there is nothing to undo. The queue entry and emitter link must
// go before the clear, since the handle and emitter pointer are needed to find them.
void _soxReleaseSound(int index)
{
  soxSound& sound = sox.sounds[index];
  if (sox.queue_capacity > 0)
    queue_remove(sound.handle);
  if (sox.current_stereo_sound == &sound)
    _soxStopStereoSound();
  _soxEmitterRemoveSound(sound);
  if (sound.voice) {
    console::audio::release_channel(sound.voice);
    console::audio::free_voice(sound.voice);
  }
  // Read before the clear resets it, so that freeing an unused slot does not lower the count.
  const bool was_in_use = sound.in_use;
  _soxClearSound(sound);
  if (was_in_use && sox.sounds_in_use > 0)
    --sox.sounds_in_use;
}

void _soxReleaseAllSoundsInternal()
{
  for (soxSound& sound : sox.sounds)
    if (sound.in_use)
      stop_and_release(sound);
  // The second pass resets every slot, used or not, to its defaults.
  for (int i = 0; i < SOX_MAX_SOUNDS; ++i)
    _soxReleaseSound(i);
  for (soxEmitter& e : sox.emitters)
    if (e.in_use) {
      // The emitters themselves stay in use, with empty lists.
      std::fill(std::begin(e.sounds), std::end(e.sounds), nullptr);
      e.sound_count = 0;
    }
  sox.sounds_in_use = 0;
}

unsigned int soxAddSound(unsigned int source)
{
  callback_lock hold;
  soxSource* src = soxIsActive() ? _soxFindSource(source) : nullptr;
  if (!src)
    return 0;
  for (soxSound& sound : sox.sounds) {
    if (sound.in_use)
      continue;
    _soxClearSound(sound);
    sound.handle = _soxNextHandle(sound.handle);
    sound.in_use = 1;
    sound.source = src;
    // The sound gets its own copies, so soxSetSoundParam can change them without touching the
    // source.
    sound.volume = src->volume;
    sound.pitch = src->pitch;
    sound.min_range = src->min_range;
    sound.max_range = src->max_range;
    sound.volume_dirty = 1;
    ++sox.sounds_in_use;
    return sound.handle;
  }
  return 0;
}

void soxPlaySound(unsigned int handle)
{
  callback_lock hold;
  soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  // A full queue refuses streams too, although they are never queued. A second play of a started
  // sound does nothing.
  if (!sound || sox.queue_count >= sox.queue_capacity || sound->started)
    return;
  sound->started = 1;
  sound->pause_count = 0;
  soxSource& source = *sound->source;
  if (_soxIsStream(*sound)) {
    _soxPlayStereoSound(*sound, source);
    return;
  }
  if (source.info->data_offset == SOX_NO_SAMPLE_DATA)
    return;
  console::audio::voice* v = console::audio::acquire_voice(voice_priority(source.info->type), voice_dropped, handle);
  if (!v) {
    // With no voice to be had the sound goes back to not started, so a later call can try again.
    sound->started = 0;
    return;
  }
  sound->voice = v;
  console::audio::init_channel(v, 0, 0, silent_aux, silent_aux, 64, 127, 0);
  // Silent until the first volume update that finds the voice running.
  console::audio::set_fader(v, console::audio::silent_fader);
  sound->volume_dirty = 1;
  update_pitch(*sound);
  start_voice(*sound);
  queue_push(handle);
}

void soxStopSound(unsigned int handle)
{
  callback_lock hold;
  if (soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr)
    stop_and_release(*sound);
}

void soxReleaseAllSounds()
{
  callback_lock hold;
  if (soxIsActive())
    _soxReleaseAllSoundsInternal();
}

void soxPauseAllSounds()
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  // Sounds not yet started are passed over: one played during the pause starts with a count of 0,
  // and the matching resume ignores it.
  for (soxSound& sound : sox.sounds)
    if (sound.in_use && sound.started)
      pause_sound(sound);
}

void soxUnpauseAllSounds()
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  for (soxSound& sound : sox.sounds)
    if (sound.in_use && sound.started)
      resume_sound(sound);
}

void soxDampenAllSounds(float factor)
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  sox.dampen_factor = factor;
  // A guarded sound goes from -1 to 0 and is spared, an ordinary one from 0 to 1. One already at 1
  // stays there, so repeated calls do not add up.
  for (soxSound& sound : sox.sounds)
    if (sound.in_use && sound.dampen_state < 1) {
      ++sound.dampen_state;
      sound.volume_dirty = 1;
    }
}

void soxDampenGuardSound(unsigned int handle)
{
  callback_lock hold;
  soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  // A sound that is already dampened keeps its state.
  if (sound && sound->dampen_state <= 0)
    sound->dampen_state = -1;
}

void soxUndampenAllSounds()
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  for (soxSound& sound : sox.sounds)
    if (sound.in_use) {
      sound.dampen_state = 0;
      sound.volume_dirty = 1;
    }
}

_soxSoundStatusEnum soxGetSoundStatus(unsigned int handle)
{
  callback_lock hold;
  const soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  if (!sound)
    return SOX_STATUS_NONE;
  // The pause count comes first because a paused sound is still marked started.
  if (sound->pause_count > 0)
    return SOX_STATUS_PAUSED;
  if (sound == sox.current_stereo_sound)
    return _soxGetStereoSoundStatus();
  if (sound->started)
    return SOX_STATUS_PLAYING;
  return sound->source->ready ? SOX_STATUS_READY : SOX_STATUS_NOT_READY;
}

bool soxIsSoundPlaying(unsigned int handle)
{
  return soxGetSoundStatus(handle) == SOX_STATUS_PLAYING;
}

void soxSetSoundParam(unsigned int handle, _soxSoundParamEnum param, float value)
{
  callback_lock hold;
  soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  if (!sound)
    return;
  switch (param) {
  case SOX_PARAM_VOLUME:
    sound->volume = value;
    break;
  case SOX_PARAM_PITCH:
    sound->pitch = value;
    update_pitch(*sound);
    // Pitch goes straight to the voice and leaves the volume alone, so nothing is marked dirty.
    // Without a voice the value is only stored, and soxPlaySound applies it.
    return;
  case SOX_PARAM_MIN_RANGE:
    sound->min_range = value;
    break;
  case SOX_PARAM_MAX_RANGE:
    sound->max_range = value;
    break;
  default:
    soxFatal("soxSetSoundParam: invalid param.\n");
    return;
  }
  sound->volume_dirty = 1;
}

// A stale handle gives 0, which a real parameter may also hold.
float soxGetSoundParam(unsigned int handle, _soxSoundParamEnum param)
{
  callback_lock hold;
  const soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  if (!sound)
    return 0.0f;
  switch (param) {
  case SOX_PARAM_VOLUME:
    return sound->volume;
  case SOX_PARAM_PITCH:
    return sound->pitch;
  case SOX_PARAM_MIN_RANGE:
    return sound->min_range;
  case SOX_PARAM_MAX_RANGE:
    return sound->max_range;
  }
  soxFatal("soxGetSoundParam: invalid param.\n");
  return 0.0f;
}

void soxSetSoundRange(unsigned int handle, float min_range, float max_range)
{
  callback_lock hold;
  soxSound* sound = soxIsActive() ? _soxFindSound(handle) : nullptr;
  if (!sound)
    return;
  sound->min_range = min_range;
  sound->max_range = max_range;
  sound->volume_dirty = 1;
}

void soxFrameAdvance(float)
{
  callback_lock hold;
  if (!soxIsActive())
    return;
  // Volumes come before the queue, so a voice started in this pass stays at the silent fader until
  // the next one.
  for (soxSound& sound : sox.sounds)
    if (sound.in_use && sound.volume_dirty)
      update_volume(sound);
  advance_queue();
  // Paused voices are stopped as well, so the pause count keeps them from being taken for finished
  // ones.
  for (soxSound& sound : sox.sounds)
    if (sound.in_use && !_soxIsStream(sound) && sound.running && sound.pause_count < 1 && sound.voice &&
        console::audio::get_voice_state(sound.voice) == console::audio::voice_stopped)
      stop_and_release(sound);
  _soxCheckStereoSound();
  // Comes after finished sounds are released, so an emitter they leave empty can go in the same
  // pass.
  _soxAutoReleaseEmitters();
}
