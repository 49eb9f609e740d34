#pragma once

#include <cstdint>

// The voice library and its mixer: 64 software voices that play 4-bit ADPCM from
// auxiliary RAM, each with a mixer channel (fader, pan, surround pan). The mixer
// (audio_mixer.h) runs them one audio frame at a time.
namespace console::audio {

constexpr int voice_count = 64;
// Output samples per second, and per audio frame of 5 ms.
constexpr int output_rate = 32000;
constexpr int frame_samples = 160;
// 8-byte ADPCM frames: a header byte (coefficient-pair index, scale) and 14 samples.
constexpr int adpcm_frame_bytes = 8;
constexpr int adpcm_frame_samples = 14;
constexpr int silent_fader = -960;

struct voice;

// Runs when the voice is taken away for a request of higher priority.
using voice_drop_callback = void (*)(voice* v);
// Runs at the start of every audio frame.
using frame_callback = void (*)();

enum voice_state : std::uint32_t { voice_stopped = 0, voice_running = 1 };

// Addresses count 4-bit nibbles from the start of auxiliary RAM.
struct voice_addr
{
  std::uint16_t loop_flag;
  std::uint16_t format;  // 0: ADPCM
  std::uint32_t loop_address;
  std::uint32_t end_address;  // the last sample played
  std::uint32_t current_address;
};

// The decoder's parameters, in the layout the sound list stores them.
struct adpcm_params
{
  std::int16_t coefficients[16];
  std::uint16_t gain;
  std::uint16_t pred_scale;
  std::int16_t yn1;
  std::int16_t yn2;
};
static_assert(sizeof(adpcm_params) == 40);

struct adpcm_loop_params
{
  std::uint16_t pred_scale;
  std::int16_t yn1;
  std::int16_t yn2;
};
static_assert(sizeof(adpcm_loop_params) == 6);

// The sample-rate converter: the 16.16 ratio of input to output samples, at most 8.
struct src_params
{
  std::uint16_t ratio_high;
  std::uint16_t ratio_low;
  std::uint16_t current_fraction;
  std::int16_t last_samples[4];
};

struct channel_settings
{
  int fader = silent_fader;  // tenths of a decibel
  int pan = 64;              // 0 left, 64 centre, 127 right
  int surround_pan = 127;    // kept, not heard in stereo
  int aux_a = silent_fader;  // the aux sends are ignored
  int aux_b = silent_fader;
};

// The largest scale a frame header's encoder writes; a damaged header's larger one is taken as it.
constexpr int adpcm_max_scale = 12;
// One sample of the decoder: (n·2^scale·2048 + c1·h1 + c2·h2 + 1024) >> 11, clamped, with the
// scale bounded by adpcm_max_scale so that damaged samples cannot swing the mix further.
std::int16_t adpcm_decode_sample(int nibble, int scale, int c1, int c2, int h1, int h2);
// The sample at `index` of 8-byte ADPCM frames (14 samples a frame, high nibble first), decoded
// after h1 and h2 with the pair of the eight `coefficients` pairs its frame's header names.
std::int16_t adpcm_decode_frame_sample(const unsigned char* frames, std::uint32_t index, const std::int16_t* coefficients,
                                       int h1, int h2);
// The 14 samples of one 8-byte frame in turn, as adpcm_decode_frame_sample decodes each after
// the two before it; h1 and h2 come in as the history and leave as the frame's last two.
void adpcm_decode_frame(const unsigned char* frame, const std::int16_t* coefficients, std::int16_t& h1,
                        std::int16_t& h2, std::int16_t out[adpcm_frame_samples]);

void init_voices();
// Frees every voice without running a drop callback.
void quit_voices();
// Returns the callback it replaces.
frame_callback register_frame_callback(frame_callback callback);
// 1 puts the sum of both channels of the voices into each; any other value is stereo.
void set_voice_mode(std::uint32_t mode);

// A free voice, else the lowest-priority voice below the request (the oldest first),
// whose drop callback runs; null when there is none lower.
voice* acquire_voice(std::uint32_t priority, voice_drop_callback dropped, std::uintptr_t user);
void free_voice(voice* v);
std::uintptr_t get_voice_user(const voice* v);
void set_voice_state(voice* v, voice_state state);
voice_state get_voice_state(const voice* v);
void set_voice_addr(voice* v, const voice_addr& addr);
std::uint32_t get_voice_current_address(const voice* v);
void set_voice_adpcm(voice* v, const adpcm_params& params);
void set_voice_adpcm_loop(voice* v, const adpcm_loop_params& params);
void set_voice_src(voice* v, const src_params& params);
void set_voice_src_ratio(voice* v, float ratio);
void set_voice_src_type(voice* v, std::uint32_t type);
// Voices acquired and running.
int count_running_voices();

void init_mixer();
void quit_mixer();
void init_channel(voice* v, int mode, int input, int aux_a, int aux_b, int pan, int surround_pan, int fader);
void release_channel(voice* v);
// These take effect at the next update_mixer_settings.
void set_fader(voice* v, int fader);
void set_pan(voice* v, int pan);
void set_surround_pan(voice* v, int surround_pan);
void update_mixer_settings();
// The settings last made, applied or not.
channel_settings get_channel_settings(const voice* v);

// The mixer's part: runs the frame callback, then adds one audio frame of every running
// voice into the two channels.
void mix_voices(float* left, float* right);
// The same frame unheard: the callback runs and the voices move on as mix_voices moves them.
void advance_voices();

}
