/*
 * Sums the voices, the disc stream and the DMA stream into 16-bit frames and decides when each
 * frame is due. Frames are driven either by the pacer thread against the host's steady clock or by
 * advance_mixer from ticks, not by both, since advance_mixer returns while a pacer exists.
 * mix_frames then picks the heard or the unheard way through a frame. start_mixer writes a header
 * with no length, and stop_mixer fills it in once the thread has ended.
 */
#include "console/audio_mixer.h"

#include "console/audio.h"
#include "console/audio_dma.h"
#include "console/audio_stream.h"
#include "console/debug_output.h"
#include "console/os.h"
#include "console/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace console::audio {

namespace {

constexpr std::uint64_t ticks_per_frame = os::timer_clock * frame_samples / output_rate;
// The division must be exact: a truncated frame length would let the mix drift from the time base.
static_assert(ticks_per_frame * output_rate == os::timer_clock * frame_samples);

struct mixer_state
{
  std::FILE* wav = nullptr;
  std::string wav_name;
  // Set by the first write that did not go whole; the file is then left as far as it got.
  bool wav_failed = false;
  std::uint64_t wav_frames = 0;
  std::uint64_t mixed = 0;
  // Ticks that do not yet make a whole frame; below ticks_per_frame between calls.
  std::uint64_t pending_ticks = 0;
  bool started = false;
  std::thread pacer;
  // Atomic because the pacer polls it without holding the lock.
  std::atomic<bool> stopping{false};
};

mixer_state mixer;

void put_le(unsigned char* p, std::uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The RIFF header of a 16-bit, 32 kHz stereo file with this many bytes of samples.
void write_wav_header(std::FILE* f, std::uint32_t data_bytes)
{
  unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the samples.
  put_le(h + 4, 36 + data_bytes, 4);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);  // PCM
  put_le(h + 22, 2, 2);
  put_le(h + 24, output_rate, 4);
  put_le(h + 28, output_rate * 4, 4);
  put_le(h + 32, 4, 2);
  put_le(h + 34, 16, 2);
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  put_le(h + 40, data_bytes, 4);
  // Seeks back because the header is written twice: with size 0 to take up its place, then over it
  // with the real size.
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f) != sizeof h)
    mixer.wav_failed = true;
}

void write_frame(const std::int16_t* samples)
{
  unsigned char bytes[4 * frame_samples];
  for (int i = 0; i < 2 * frame_samples; ++i)
    put_le(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
  if (std::fwrite(bytes, 1, sizeof bytes, mixer.wav) != sizeof bytes)
    mixer.wav_failed = true;
  ++mixer.wav_frames;
}

// Nobody hears the mix without a file to take it and a window to play it.
void mix_frames(std::uint64_t count)
{
  if (!(mixer.wav && !mixer.wav_failed) && !window::plays_audio()) {
    for (std::uint64_t i = 0; i < count; ++i)
      advance_frame();
    return;
  }
  std::int16_t out[2 * frame_samples];
  for (std::uint64_t i = 0; i < count; ++i)
    mix_frame(out);
}

void pace()
{
  const auto start = std::chrono::steady_clock::now();
  const auto frame = std::chrono::microseconds(1'000'000 * frame_samples / output_rate);
  std::uint64_t done = 0;
  while (!mixer.stopping) {
    // Counted from the start and not from the last wake-up, so a long sleep is made up. With 5 ms
    // frames, waking at 12 ms gives due 2; waking next at 23 ms gives due 4, and two frames are
    // mixed in a row.
    const auto due = static_cast<std::uint64_t>((std::chrono::steady_clock::now() - start) / frame);
    mix_frames(due - done);
    done = due;
    std::this_thread::sleep_for(frame);
  }
}

}

void mix_frame(std::int16_t out[2 * frame_samples])
{
  callback_lock hold;
  float left[frame_samples] = {};
  float right[frame_samples] = {};
  mix_voices(left, right);
  mix_stream(left, right);
  mix_dma(left, right);
  // Clipping waits until all three sources are summed, so 30000 + 10000 - 15000 comes through
  // whole as 25000.
  for (int i = 0; i < frame_samples; ++i) {
    out[2 * i] = static_cast<std::int16_t>(std::clamp(std::lrint(left[i]), -32768l, 32767l));
    out[2 * i + 1] = static_cast<std::int16_t>(std::clamp(std::lrint(right[i]), -32768l, 32767l));
  }
  ++mixer.mixed;
  if (mixer.wav && !mixer.wav_failed)
    write_frame(out);
  window::queue_audio(out, frame_samples);
}

void advance_frame()
{
  callback_lock hold;
  // The same order as in mix_frame, so callbacks and events come in the same sequence.
  advance_voices();
  advance_stream();
  advance_dma();
  ++mixer.mixed;
}

bool start_mixer(const std::filesystem::path& wav)
{
  callback_lock hold;
  if (mixer.started)
    return true;
  if (!wav.empty()) {
    mixer.wav = std::fopen(wav.c_str(), "wb");
    if (!mixer.wav) {
      debug_output::print("audio: cannot write the mix to '%s'\n", wav.c_str());
      return false;
    }
    mixer.wav_name = wav.string();
    mixer.wav_failed = false;
    write_wav_header(mixer.wav, 0);
    mixer.wav_frames = 0;
  }
  mixer.started = true;
  mixer.pending_ticks = 0;
  // Cleared before the thread starts; a flag left over from the last stop would end pace at once.
  mixer.stopping = false;
  if (!os::is_deterministic_time())
    mixer.pacer = std::thread(pace);
  return true;
}

void stop_mixer()
{
  // The join comes before the lock: the pacer takes that lock for each frame, so waiting for it
  // with the lock held could last forever.
  mixer.stopping = true;
  if (mixer.pacer.joinable())
    mixer.pacer.join();
  callback_lock hold;
  mixer.started = false;
  if (!mixer.wav)
    return;
  if (!mixer.wav_failed)
    write_wav_header(mixer.wav, static_cast<std::uint32_t>(mixer.wav_frames * 4 * frame_samples));
  // Closing flushes buffered samples, so a failure here also leaves the file incomplete.
  if (std::fclose(mixer.wav) != 0)
    mixer.wav_failed = true;
  mixer.wav = nullptr;
}

void advance_mixer(std::uint64_t ticks)
{
  callback_lock hold;
  if (!mixer.started || mixer.pacer.joinable())
    return;
  // Two calls of 0.6 frame each mix nothing and then one frame, with 0.2 frame carried on.
  mixer.pending_ticks += ticks;
  mix_frames(mixer.pending_ticks / ticks_per_frame);
  mixer.pending_ticks %= ticks_per_frame;
}

std::string mix_file_fault()
{
  callback_lock hold;
  // The flag and the name outlive the closing of the file, so this also answers after stop_mixer.
  return mixer.wav_failed ? "the mix could not be written whole to '" + mixer.wav_name + "'" : std::string();
}

std::uint64_t get_mixed_frames()
{
  callback_lock hold;
  return mixer.mixed;
}

}
