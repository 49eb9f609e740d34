/*
 * Plays 16-bit stereo buffers into the mix with linear interpolation. One shared state, guarded by
 * callback_lock, holds the buffer handed over and the buffer playing; run_dma steps through the
 * second, and advance brings in the first when it runs out. The heard and unheard variants share
 * that stepping, so position and callbacks come out the same whether or not samples are summed.
 */
#include "console/audio_dma.h"

#include "console/audio.h"
#include "console/audio_voice.h"

#include <cstring>

namespace console::audio {

namespace {

struct dma_state
{
  dma_callback callback = nullptr;
  dsp_rate rate = dsp_rate_32khz;
  const unsigned char* next = nullptr;
  std::uint32_t next_samples = 0;
  const unsigned char* playing = nullptr;
  std::uint32_t playing_samples = 0;
  std::uint32_t position = 0;  // the stereo sample of the playing buffer
  std::uint32_t fraction = 0;  // 16.16 between the previous and the current sample
  float previous[2] = {};
  float current[2] = {};
  bool running = false;
};

dma_state dma;

void read_sample(std::uint32_t index, float out[2])
{
  std::int16_t pair[2];
  std::memcpy(pair, dma.playing + 4 * index, sizeof pair);
  out[0] = pair[0];
  out[1] = pair[1];
}

// The next stereo sample of the stream; a used-up buffer gives way to the next one.
void advance()
{
  if (dma.position >= dma.playing_samples) {
    // An empty buffer gives way without a callback, so a stream with nothing to play does not call
    // back for every sample.
    const bool used_up = dma.playing_samples > 0;
    dma.playing = dma.next;
    dma.playing_samples = dma.next_samples;
    dma.position = 0;
    // Runs after the swap, so a buffer handed over inside the callback follows the one now
    // starting. With no new hand-over the same buffer plays again.
    if (used_up && dma.callback)
      dma.callback();
  }
  dma.previous[0] = dma.current[0];
  dma.previous[1] = dma.current[1];
  if (dma.position < dma.playing_samples)
    read_sample(dma.position++, dma.current);
  else
    dma.current[0] = dma.current[1] = 0.0f;
}

template <bool heard>
void run_dma(float* left, float* right)
{
  // Input samples per output sample in 16.16; 48 kHz into 32 kHz is 1.5. From fraction 0, one step
  // makes 0x18000: one advance, 0x8000 left. The next makes 0x20000: two advances, 0 left.
  const std::uint32_t ratio = dma.rate == dsp_rate_48khz ? 0x18000 : 0x10000;
  for (int i = 0; i < frame_samples && dma.running; ++i) {
    if constexpr (heard) {
      const float t = static_cast<float>(dma.fraction) / 65536.0f;
      left[i] += dma.previous[0] + (dma.current[0] - dma.previous[0]) * t;
      right[i] += dma.previous[1] + (dma.current[1] - dma.previous[1]) * t;
    }
    dma.fraction += ratio;
    while (dma.fraction >= 0x10000) {
      dma.fraction -= 0x10000;
      advance();
    }
  }
}

}

void ai_init()
{
  callback_lock hold;
  dma.running = false;
}

void ai_reset()
{
  callback_lock hold;
  dma = dma_state{};
}

dma_callback ai_register_dma_callback(dma_callback callback)
{
  callback_lock hold;
  dma_callback old = dma.callback;
  dma.callback = callback;
  return old;
}

void ai_set_dsp_sample_rate(dsp_rate rate)
{
  callback_lock hold;
  dma.rate = rate;
}

dsp_rate ai_get_dsp_sample_rate()
{
  callback_lock hold;
  return dma.rate;
}

void ai_init_dma(const void* buffer, std::uint32_t bytes)
{
  callback_lock hold;
  // Only the pointer is kept, so the memory must stay valid while it can still play. The buffer
  // now playing is not touched.
  dma.next = static_cast<const unsigned char*>(buffer);
  dma.next_samples = buffer ? bytes / 4 : 0;
}

void ai_start_dma()
{
  callback_lock hold;
  // Starting a running stream changes nothing; otherwise the playing buffer would jump back to its
  // first sample.
  if (dma.running)
    return;
  dma.running = true;
  dma.playing = dma.next;
  dma.playing_samples = dma.next_samples;
  dma.position = 0;
  dma.fraction = 0;
}

void ai_stop_dma()
{
  callback_lock hold;
  dma.running = false;
}

void mix_dma(float* left, float* right)
{
  callback_lock hold;
  run_dma<true>(left, right);
}

void advance_dma()
{
  callback_lock hold;
  run_dma<false>(nullptr, nullptr);
}

}
