/*
 * Runs the sound library against a temporary disc and hands its mixed output to the test as
 * interleaved 16-bit stereo. A test writes a bank, resets the library to load it, then pulls game
 * frames and measures them with channel_rms or channel_frequency. The library's callbacks are
 * plain functions, so they find the live fixture through the static current, which allows one
 * fixture at a time.
 */
#include "support/sound_fixture.h"

#include "console/audio.h"
#include "console/audio_mixer.h"
#include "console/dvd.h"
#include "platform/sound/sox_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

sound_fixture* sound_fixture::current = nullptr;

sound_fixture::sound_fixture()
{
  // Set before soxInit, so that reports and allocations made during start-up already reach this
  // fixture.
  current = this;
  console::dvd::set_root(disc.path());
  soxSetSystemCallbacks({nullptr, nullptr, fatal, report, allocate, free, report, report});
  soxInit();
  std::strcpy(sox.sound_folder, "gcsound");
}

sound_fixture::~sound_fixture()
{
  // Shut down while the callbacks are still installed, so that memory from allocate goes back
  // through the matching free.
  soxShutdown();
  // What outlives a shutdown goes back to how the first start found it.
  sox.speaker_mode = SOX_SPEAKER_STEREO;
  std::fill(std::begin(sox.type_volumes), std::end(sox.type_volumes), 1.0f);
  sox.master_volume = 1.0f;
  sox.dampen_factor = 0.0f;
  console::audio::set_sound_mode(console::audio::sound_stereo);
  sox.sound_folder[0] = '\0';
  soxSetSystemCallbacks({});
  current = nullptr;
}

void sound_fixture::write_bank(const std::vector<sound_bank_source>& sources, const std::string& language)
{
  write_bank(sources, disc, language);
}

void sound_fixture::write_bank(const std::vector<sound_bank_source>& sources, const temp_dir& into,
                               const std::string& language)
{
  const sound_bank bank = write_sound_bank(sources);
  const std::string folder = "gcsound/" + language + "/";
  into.write(folder + level + ".snd", bank.sound_list);
  into.write(folder + level + ".gsw", bank.audio_image);
  for (const auto& [name, bytes] : bank.streams)
    into.write(folder + name, bytes);
}

void sound_fixture::reset(_soxLanguageEnum language)
{
  std::strcpy(sox.sound_folder, "gcsound");
  soxReset(level, language);
}

std::vector<std::int16_t> sound_fixture::frame()
{
  soxFrameAdvance(0.02f);
  std::vector<std::int16_t> out(4 * 2 * console::audio::frame_samples);
  // Pass i starts 2 * i * frame_samples values in, since every sample is a left and right pair;
  // the four passes fill out exactly.
  for (int i = 0; i < 4; ++i)
    console::audio::mix_frame(out.data() + i * 2 * console::audio::frame_samples);
  return out;
}

std::vector<std::int16_t> sound_fixture::frames(int count)
{
  std::vector<std::int16_t> out;
  for (int i = 0; i < count; ++i) {
    const std::vector<std::int16_t> one = frame();
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

// The action stays armed: it runs on every later allocation of exactly this size, until another
// call replaces it.
void sound_fixture::on_allocate(unsigned int size, std::function<void()> action)
{
  trigger_size = size;
  trigger = std::move(action);
}

void* sound_fixture::allocate(unsigned int size, unsigned int)
{
  // The action runs before the block exists, in the middle of the library's own call.
  if (current && current->trigger && size == current->trigger_size)
    current->trigger();
  // aligned_alloc wants a size that is a multiple of the alignment. The size is rounded up and 32
  // bytes are added, so 33 becomes 96 and a request for 0 still gets 32.
  return std::aligned_alloc(32, (size + 31) / 32 * 32 + 32);
}

void sound_fixture::free(void* p)
{
  std::free(p);
}

void sound_fixture::report(const char* text)
{
  if (current)
    current->reports.emplace_back(text);
}

void sound_fixture::fatal(const char* text)
{
  if (current)
    current->fatals.emplace_back(text);
}

sound_bank_source tone_source(const std::string& name, float frequency, float seconds, std::uint32_t flags,
                              std::int32_t type, float amplitude)
{
  sound_bank_source s;
  s.name = name;
  s.type = type;
  s.flags = flags;
  s.left = make_tone({frequency}, seconds, s.rate, amplitude);
  return s;
}

double channel_rms(const std::vector<std::int16_t>& mix, int channel, std::size_t first, std::size_t count)
{
  const std::size_t frames = mix.size() / 2;
  // SIZE_MAX means "to the end" and is tested first, because adding first to it would wrap around.
  // A stretch past the end is cut to the mix.
  const std::size_t end = count == SIZE_MAX || first + count > frames ? frames : first + count;
  double sum = 0.0;
  for (std::size_t i = first; i < end; ++i)
    sum += static_cast<double>(mix[2 * i + channel]) * mix[2 * i + channel];
  return end > first ? std::sqrt(sum / static_cast<double>(end - first)) : 0.0;
}

double channel_frequency(const std::vector<std::int16_t>& mix, int channel)
{
  int crossings = 0;
  for (std::size_t i = 1; i < mix.size() / 2; ++i)
    if (mix[2 * (i - 1) + channel] < 0 && mix[2 * i + channel] >= 0)
      ++crossings;
  // Crossings over duration: 10 crossings in 640 sample pairs, which is 20 ms, give 500 Hz.
  return crossings * 32000.0 / static_cast<double>(mix.size() / 2);
}
