#pragma once

#include "console/audio_voice.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The mix of 5 ms audio frames at 32 kHz stereo, and where it goes. In a deterministic run
// the retrace runs the mixer for exactly the time that passed (the remainder carried), so
// the output lasts as long as the run; otherwise a host thread runs it at the real pace.
namespace console::audio {

// One audio frame: the frame callback and the voices, the disc stream and the DMA stream,
// clipped to 16 bits, left and right interleaved. It also goes to the output file.
void mix_frame(std::int16_t out[2 * frame_samples]);
// The same frame when nothing hears it: everything moves on as mix_frame moves it, callbacks
// and events included, and no sample is summed.
void advance_frame();

// Starts mixing for the run; with a file name the mix is written there as a 16-bit,
// 32 kHz stereo WAV file, else it is discarded. False, with a report, when the file
// cannot be made.
bool start_mixer(const std::filesystem::path& wav);
// Stops the mixer's thread and completes the WAV file.
void stop_mixer();
// What went wrong writing the WAV file (a write that did not go whole, or its closing); empty
// while nothing did. Once a write fails, no more is written.
std::string mix_file_fault();
// From the retrace of a deterministic run: the time base moved on by this many ticks.
void advance_mixer(std::uint64_t ticks);
// Audio frames mixed since the start.
std::uint64_t get_mixed_frames();

}
