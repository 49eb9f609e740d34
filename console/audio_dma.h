#pragma once

#include <cstdint>

// The audio interface's DMA stream: buffers of 16-bit stereo samples (host order, left
// then right) played at the DSP rate, resampled into the 32 kHz mix. When a buffer is used
// up the one last handed over starts and the DMA callback runs.
namespace console::audio {

using dma_callback = void (*)();

enum dsp_rate : std::uint32_t { dsp_rate_32khz = 0, dsp_rate_48khz = 1 };

void ai_init();
// Stops the DMA and forgets its buffers and callback.
void ai_reset();
// Returns the callback it replaces.
dma_callback ai_register_dma_callback(dma_callback callback);
void ai_set_dsp_sample_rate(dsp_rate rate);
dsp_rate ai_get_dsp_sample_rate();
// The buffer played next; the length is in bytes, a whole number of stereo samples.
void ai_init_dma(const void* buffer, std::uint32_t bytes);
void ai_start_dma();
void ai_stop_dma();

// The mixer's part: adds one audio frame of the DMA stream while it runs.
void mix_dma(float* left, float* right);
// The same frame unheard: the stream moves on as mix_dma moves it.
void advance_dma();

}
