/*
 * Holds the pool of voices, decodes their ADPCM data from audio memory and sums them into the mix;
 * it also supplies the ADPCM decoder that the disc stream uses. In each audio frame the frame
 * callback runs first, then run_voice resamples each running voice, pulling samples through
 * decode_next. Fader and pan calls change a voice's made settings, which become audible once
 * update_mixer_settings copies them to applied. callback_lock guards the pool, and the callbacks
 * run with it held.
 */
#include "console/audio_voice.h"

#include "console/audio.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace console::audio {

// One slot of the pool. A default-constructed voice is a free, stopped one, which clear relies on.
// previous and current are the decoded samples on either side of the output position, and fraction
// is the 16.16 place between them.
struct voice
{
  bool in_use = false;
  std::uint32_t priority = 0;
  voice_drop_callback dropped = nullptr;
  std::uintptr_t user = 0;
  std::uint64_t acquired = 0;  // order of acquisition, for taking the oldest first
  voice_state state = voice_stopped;
  voice_addr addr{};
  adpcm_params adpcm{};
  adpcm_loop_params loop{};
  std::uint32_t ratio = 0x10000;
  std::uint32_t fraction = 0;
  std::int32_t previous = 0;
  std::int32_t current = 0;
  channel_settings made;     // set on the main thread
  channel_settings applied;  // heard from the next mixer update on
};

namespace {

voice voices[voice_count];
std::uint64_t acquisitions = 0;
frame_callback on_frame = nullptr;
std::uint32_t voice_mode = 0;

// The converter reads at most eight input samples an output sample.
constexpr std::uint32_t max_ratio = 8u << 16;

void clear(voice& v)
{
  v = voice{};
}

// The signed nibble of a byte, the high one first.
int nibble_of(unsigned char byte, bool low)
{
  const int n = low ? byte & 0xF : byte >> 4;
  // Two's complement in four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  return n >= 8 ? n - 16 : n;
}

// A frame's scale and coefficient pair, from its header byte.
struct frame_header
{
  int scale, c1, c2;
};

frame_header header_of(unsigned char pred_scale, const std::int16_t* coefficients)
{
  // The mask keeps the pair within the 16 coefficients. A header of 0x23 gives scale 3 and pair 2,
  // which is coefficients 4 and 5.
  const int pair = (pred_scale >> 4) & 7;
  return {pred_scale & 15, coefficients[2 * pair], coefficients[2 * pair + 1]};
}

int nibble_at(std::uint32_t address, bool& inside)
{
  // Voice addresses count nibbles, so the byte is half the address, and an even address means the
  // high nibble.
  const std::uint32_t byte = address >> 1;
  inside = byte < aram_bytes;
  return inside ? nibble_of(ar_memory()[byte], address & 1) : 0;
}

// The next decoded sample; at the end the voice loops or stops, then reads silence.
std::int32_t decode_next(voice& v)
{
  if (v.state != voice_running)
    return 0;
  std::uint32_t address = v.addr.current_address;
  bool inside = true;
  // A frame is 16 nibbles, the first two being its header. At address 0x20 the header is byte 0x10
  // and the first sample is at 0x22. Between headers the last pred_scale stays in force, so a
  // voice started inside a frame needs the right one from set_voice_adpcm.
  if ((address & 15) == 0) {
    const std::uint32_t byte = address >> 1;
    if (byte >= aram_bytes) {
      v.state = voice_stopped;
      return 0;
    }
    v.adpcm.pred_scale = ar_memory()[byte];
    address += 2;
  }
  const int n = nibble_at(address, inside);
  if (!inside) {
    v.state = voice_stopped;
    return 0;
  }
  const frame_header h = header_of(static_cast<unsigned char>(v.adpcm.pred_scale), v.adpcm.coefficients);
  const std::int16_t sample = adpcm_decode_sample(n, h.scale, h.c1, h.c2, v.adpcm.yn1, v.adpcm.yn2);
  v.adpcm.yn2 = v.adpcm.yn1;
  v.adpcm.yn1 = sample;
  // The end address is inclusive: its sample has already been decoded and is still returned.
  if (address == v.addr.end_address) {
    v.addr.current_address = v.addr.loop_address;
    if (v.addr.loop_flag) {
      // The samples before the loop point are not the ones just decoded, so the prediction has to
      // go on from the history and header saved for that point.
      v.adpcm.pred_scale = v.loop.pred_scale;
      v.adpcm.yn1 = v.loop.yn1;
      v.adpcm.yn2 = v.loop.yn2;
    } else {
      v.state = voice_stopped;
    }
  } else {
    v.addr.current_address = address + 1;
  }
  return sample;
}

float fader_gain(int fader)
{
  // The fader counts tenths of a decibel: 0 is gain 1, -200 is 0.1 and 60 is about 2.
  return fader <= silent_fader ? 0.0f : std::pow(10.0f, static_cast<float>(fader) / 200.0f);
}

// Constant power: 0 all left, 64 both at -3 dB, 127 all right.
void pan_gains(int pan, float& left, float& right)
{
  const int p = std::clamp(pan, 0, 127);
  // Two slopes, because 64 is not halfway to 127: 64 / 128 and 0.5 + 0 / 126 both give 0.5, and
  // 127 gives exactly 1. Pan 32 gives a quarter, or 22.5 degrees: left 0.92, right 0.38.
  const float t = p <= 64 ? static_cast<float>(p) / 128.0f : 0.5f + static_cast<float>(p - 64) / 126.0f;
  const float angle = t * std::numbers::pi_v<float> / 2.0f;
  left = std::cos(angle);
  right = std::sin(angle);
}

// Unheard, the voice moves on through the same steps and nothing is summed.
template <bool heard>
void run_voice(voice& v, float* left, float* right)
{
  float gain_left = 0.0f;
  float gain_right = 0.0f;
  if constexpr (heard) {
    const float gain = fader_gain(v.applied.fader);
    pan_gains(v.applied.pan, gain_left, gain_right);
    gain_left *= gain;
    gain_right *= gain;
  }
  for (int i = 0; i < frame_samples; ++i) {
    if constexpr (heard) {
      const float s = static_cast<float>(v.previous) +
                      static_cast<float>(v.current - v.previous) * static_cast<float>(v.fraction) / 65536.0f;
      left[i] += s * gain_left;
      right[i] += s * gain_right;
    }
    v.fraction += v.ratio;
    // At a ratio of 0x20000 this decodes two samples for each output sample; at 0 it decodes none
    // and the voice holds its place.
    while (v.fraction >= 0x10000) {
      v.fraction -= 0x10000;
      v.previous = v.current;
      v.current = decode_next(v);
    }
    // A voice that stopped inside the frame adds nothing to the rest of it.
    if (v.state != voice_running)
      break;
  }
}

}

std::int16_t adpcm_decode_frame_sample(const unsigned char* frames, std::uint32_t index, const std::int16_t* coefficients,
                                       int h1, int h2)
{
  // Finds one sample without decoding those before it, so the caller must supply the two preceding
  // samples as h1 and h2. Index 30 is frame 2, place 2: the high nibble of that frame's byte 2.
  const unsigned char* frame = frames + adpcm_frame_bytes * (index / adpcm_frame_samples);
  const std::uint32_t within = index % adpcm_frame_samples;
  const frame_header h = header_of(frame[0], coefficients);
  return adpcm_decode_sample(nibble_of(frame[1 + within / 2], within % 2), h.scale, h.c1, h.c2, h1, h2);
}

void adpcm_decode_frame(const unsigned char* frame, const std::int16_t* coefficients, std::int16_t& h1,
                        std::int16_t& h2, std::int16_t out[adpcm_frame_samples])
{
  const frame_header h = header_of(frame[0], coefficients);
  for (int i = 0; i < adpcm_frame_samples; ++i) {
    const std::int16_t s = adpcm_decode_sample(nibble_of(frame[1 + i / 2], i % 2), h.scale, h.c1, h.c2, h1, h2);
    // The history is passed by reference and left at the last two samples, ready for the frame
    // that follows.
    h2 = h1;
    h1 = s;
    out[i] = s;
  }
}

std::int16_t adpcm_decode_sample(int nibble, int scale, int c1, int c2, int h1, int h2)
{
  // Fixed point with 11 fraction bits, where a coefficient of 2048 is 1.0 and 1024 rounds to
  // nearest. Nibble 3, scale 4, c1 2048, h1 100 and c2 0 give 98304 + 204800 + 1024 = 304128, and
  // shifted down 148, that is 48 + 100. The sum is 64-bit so that large terms cannot overflow
  // before the clamp.
  const std::int64_t sum = static_cast<std::int64_t>(nibble) * (std::int64_t{1} << std::min(scale, adpcm_max_scale)) * 2048 +
                           static_cast<std::int64_t>(c1) * h1 + static_cast<std::int64_t>(c2) * h2 + 1024;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum >> 11, -32768, 32767));
}

void init_voices()
{
  callback_lock hold;
  // Voices in use are cleared without their drop callbacks, and pointers handed out earlier then
  // refer to free slots.
  for (voice& v : voices)
    clear(v);
  on_frame = nullptr;
  voice_mode = 0;
}

void quit_voices()
{
  init_voices();
}

frame_callback register_frame_callback(frame_callback callback)
{
  callback_lock hold;
  // The old callback is returned so that the caller can put it back or call it from the new one.
  frame_callback old = on_frame;
  on_frame = callback;
  return old;
}

void set_voice_mode(std::uint32_t mode)
{
  callback_lock hold;
  voice_mode = mode;
}

voice* acquire_voice(std::uint32_t priority, voice_drop_callback dropped, std::uintptr_t user)
{
  callback_lock hold;
  voice* chosen = nullptr;
  for (voice& v : voices)
    if (!v.in_use) {
      chosen = &v;
      break;
    }
  if (!chosen) {
    // With no free slot, the lowest priority strictly below the new one loses its voice, the
    // oldest first among equals. If the priorities are 3, 3 and 7, a request at 5 takes the older
    // 3, and a request at 3 gets null.
    for (voice& v : voices)
      if (v.priority < priority &&
          (!chosen || v.priority < chosen->priority || (v.priority == chosen->priority && v.acquired < chosen->acquired)))
        chosen = &v;
    if (!chosen)
      return nullptr;
    // Called before the slot is cleared, so the callback can still read the old owner's user value
    // and address.
    if (chosen->dropped)
      chosen->dropped(chosen);
  }
  clear(*chosen);
  chosen->in_use = true;
  chosen->priority = priority;
  chosen->dropped = dropped;
  chosen->user = user;
  chosen->acquired = ++acquisitions;
  return chosen;
}

void free_voice(voice* v)
{
  // The drop callback does not run here; it is for voices taken away by acquire_voice.
  callback_lock hold;
  if (v)
    clear(*v);
}

std::uintptr_t get_voice_user(const voice* v)
{
  callback_lock hold;
  return v ? v->user : 0;
}

void set_voice_state(voice* v, voice_state state)
{
  callback_lock hold;
  if (v)
    v->state = state;
}

voice_state get_voice_state(const voice* v)
{
  callback_lock hold;
  return v ? v->state : voice_stopped;
}

void set_voice_addr(voice* v, const voice_addr& addr)
{
  callback_lock hold;
  if (!v)
    return;
  v->addr = addr;
  // A new address restarts the resampler from silence, so nothing of the old sound is interpolated
  // into the new one. It also clears the fraction, so one given to set_voice_src must be set
  // afterwards.
  v->fraction = 0;
  v->previous = 0;
  v->current = 0;
}

std::uint32_t get_voice_current_address(const voice* v)
{
  callback_lock hold;
  return v ? v->addr.current_address : 0;
}

void set_voice_adpcm(voice* v, const adpcm_params& params)
{
  callback_lock hold;
  if (v)
    v->adpcm = params;
}

void set_voice_adpcm_loop(voice* v, const adpcm_loop_params& params)
{
  callback_lock hold;
  if (v)
    v->loop = params;
}

void set_voice_src(voice* v, const src_params& params)
{
  callback_lock hold;
  if (!v)
    return;
  // The two halves form a 16.16 ratio: high 1 and low 0x8000 is 1.5 input samples per output
  // sample.
  v->ratio = std::min(static_cast<std::uint32_t>(params.ratio_high) << 16 | params.ratio_low, max_ratio);
  v->fraction = params.current_fraction;
}

void set_voice_src_ratio(voice* v, float ratio)
{
  callback_lock hold;
  // Written as a negated test so that NaN becomes 0 along with zero and negative ratios; the limit
  // at 8 keeps the conversion to an integer in range.
  if (v)
    v->ratio = !(ratio > 0.0f) ? 0 : ratio >= 8.0f ? max_ratio : static_cast<std::uint32_t>(ratio * 65536.0f);
}

void set_voice_src_type(voice*, std::uint32_t)
{
  // Every type converts linearly here.
}

int count_running_voices()
{
  callback_lock hold;
  return static_cast<int>(std::count_if(std::begin(voices), std::end(voices),
                                        [](const voice& v) { return v.in_use && v.state == voice_running; }));
}

void init_mixer()
{
  callback_lock hold;
  // Resets levels and pans for the whole pool; playback state and ownership stay as they are.
  for (voice& v : voices)
    v.made = v.applied = channel_settings{};
}

void quit_mixer()
{
  init_mixer();
}

void init_channel(voice* v, int, int, int aux_a, int aux_b, int pan, int surround_pan, int fader)
{
  callback_lock hold;
  if (!v)
    return;
  v->made = {fader, pan, surround_pan, aux_a, aux_b};
  // Both copies are set, so a new channel is heard with its own settings without waiting for
  // update_mixer_settings.
  v->applied = v->made;
}

void release_channel(voice* v)
{
  callback_lock hold;
  if (!v)
    return;
  v->made = v->applied = channel_settings{};
}

void set_fader(voice* v, int fader)
{
  callback_lock hold;
  // The upper limit of 60 is +6 dB.
  if (v)
    v->made.fader = std::clamp(fader, silent_fader, 60);
}

void set_pan(voice* v, int pan)
{
  callback_lock hold;
  if (v)
    v->made.pan = std::clamp(pan, 0, 127);
}

void set_surround_pan(voice* v, int surround_pan)
{
  callback_lock hold;
  if (v)
    v->made.surround_pan = std::clamp(surround_pan, 0, 127);
}

void update_mixer_settings()
{
  callback_lock hold;
  for (voice& v : voices)
    v.applied = v.made;
}

channel_settings get_channel_settings(const voice* v)
{
  callback_lock hold;
  // Returns the settings last made, so a caller reads back its own change before it is heard.
  return v ? v->made : channel_settings{};
}

void mix_voices(float* left, float* right)
{
  callback_lock hold;
  // Before the voices, so what the callback starts, stops or changes takes effect in this same
  // frame.
  if (on_frame)
    on_frame();
  // Voices are summed apart from the caller's buffers, so that folding to mono touches only them
  // and not what left and right already hold.
  float voice_left[frame_samples] = {};
  float voice_right[frame_samples] = {};
  for (voice& v : voices)
    if (v.in_use && v.state == voice_running)
      run_voice<true>(v, voice_left, voice_right);
  const bool mono = voice_mode == 1;
  for (int i = 0; i < frame_samples; ++i) {
    const float sum = voice_left[i] + voice_right[i];
    left[i] += mono ? sum : voice_left[i];
    right[i] += mono ? sum : voice_right[i];
  }
}

void advance_voices()
{
  callback_lock hold;
  // The callback runs for unheard frames too, as it may start or stop voices and later frames
  // depend on that.
  if (on_frame)
    on_frame();
  for (voice& v : voices)
    if (v.in_use && v.state == voice_running)
      run_voice<false>(v, nullptr, nullptr);
}

}
