#pragma once

#include "console/audio_voice.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Writers of a level's sound set: the sound list (".snd"), the level audio image (".gsw",
// the sources' ADPCM data) and one stereo stream file (".adp") per stream source, from
// sources given as samples or read from a readable listing:
//
//   # comment
//   NAME TYPE FLAGS RATE VOLUME tone FREQUENCIES SECONDS AMPLITUDE [DECAY]
//   NAME TYPE FLAGS RATE VOLUME wav FILE
//
// TYPE is a source-type name (SFX, AMBIENT, MUSIC, VOICE, MOVIE, USER1, USER2); FLAGS is
// "-" or a comma list of "loop" and "stream"; RATE in Hz (a WAV file's own must match);
// FREQUENCIES a comma list of tones summed, AMPLITUDE their peak, DECAY an exponential fall
// per second. A WAV file is 16-bit PCM, mono or stereo, named relative to the listing.

struct sound_bank_source
{
  std::string name;
  std::int32_t type = 0;
  std::uint32_t flags = 0;  // 2 a stereo disc stream, 4 looping
  std::uint32_t rate = 32000;
  float volume = 1.0f;
  std::vector<std::int16_t> left;   // a mono source's samples, or a stream's left channel
  std::vector<std::int16_t> right;  // a stream's right channel; empty repeats the left
  bool has_data = true;             // false records no sample data
};

struct sound_bank
{
  std::string sound_list;
  std::string audio_image;
  std::vector<std::pair<std::string, std::string>> streams;  // file name, bytes
};

struct adpcm_encoding
{
  std::vector<unsigned char> frames;  // 8 bytes for every 14 samples
  console::audio::adpcm_params params;
  console::audio::adpcm_loop_params loop;  // the decoder's state at the first sample
};

// Encodes with a coefficient set fitted to the samples: three fixed predictors and
// least-squares fits over five stretches; each frame takes the pair and scale that decode
// closest. The decoder starts from the history yn1, yn2 (the two samples before the first),
// which params carries.
adpcm_encoding encode_adpcm(const std::vector<std::int16_t>& samples, std::int16_t yn1 = 0, std::int16_t yn2 = 0);
std::vector<std::int16_t> decode_adpcm(const adpcm_encoding& encoded, std::size_t count);

sound_bank write_sound_bank(const std::vector<sound_bank_source>& sources);
std::string write_stream(const std::vector<std::int16_t>& left, const std::vector<std::int16_t>& right,
                         std::uint32_t rate);

std::vector<std::int16_t> make_tone(const std::vector<float>& frequencies, float seconds, std::uint32_t rate,
                                    float amplitude, float decay = 0.0f);
// A source of a twentieth of a second of one tone, at the source's own rate.
sound_bank_source short_tone_source(const char* name, std::uint32_t flags, float frequency, float amplitude);
// A 16-bit PCM WAV file; false with the reason in `error`.
bool read_wav(const std::string& bytes, std::vector<std::int16_t>& left, std::vector<std::int16_t>& right,
              std::uint32_t& rate, std::string& error);
// The listing's sources; false with the line and reason in `error`.
bool read_sound_listing(const std::string& text, const std::filesystem::path& folder,
                        std::vector<sound_bank_source>& sources, std::string& error);
