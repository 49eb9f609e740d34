#include "console/audio.h"
#include "console/audio_mixer.h"
#include "console/audio_voice.h"
#include "tools/sound_bank_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr std::uint32_t data_at = 0x10000;

// A second of a looping tone in auxiliary RAM, played by `count` voices at spread pans and
// pitches near 1.
void start_voices(int count)
{
  const std::vector<std::int16_t> tone = make_tone({330.0f, 440.0f}, 1.0f, 32000, 12000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  static std::vector<unsigned char> image;
  image.assign(e.frames.begin(), e.frames.end());
  image.resize((image.size() + 31) / 32 * 32 + 32);
  auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(image.data()) + 31) & ~std::uintptr_t{31});
  console::audio::arq_request task{};
  console::audio::arq_post_request(&task, 0, console::audio::arq_main_to_aram, console::audio::arq_priority_high,
                                   reinterpret_cast<unsigned long>(aligned), data_at,
                                   static_cast<std::uint32_t>(image.size() - 32), nullptr);
  console::audio::init_voices();
  console::audio::init_mixer();
  const std::uint32_t start = 2 * data_at;
  const std::uint32_t last = static_cast<std::uint32_t>(tone.size() - 1);
  for (int i = 0; i < count; ++i) {
    console::audio::voice* v = console::audio::acquire_voice(15, nullptr, 0);
    console::audio::set_voice_addr(v, {1, 0, start + 2, start + 2 + 16 * (last / 14) + last % 14, start + 2});
    console::audio::set_voice_adpcm(v, e.params);
    console::audio::set_voice_adpcm_loop(v, e.loop);
    console::audio::set_voice_src_ratio(v, 0.9f + 0.2f * static_cast<float>(i) / static_cast<float>(count));
    console::audio::init_channel(v, 0, 0, -960, -960, (i * 37) % 128, 127, -60);
    console::audio::set_voice_state(v, console::audio::voice_running);
  }
}

// One audio frame (5 ms of sound) with that many voices; "realtime" is how many times
// faster than the sound plays the mixer runs on one core.
void mix_voices(benchmark::State& state)
{
  start_voices(static_cast<int>(state.range(0)));
  std::int16_t out[2 * console::audio::frame_samples];
  for (auto _ : state) {
    console::audio::mix_frame(out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["realtime"] = benchmark::Counter(0.005 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  console::audio::quit_voices();
}
BENCHMARK(mix_voices)->Arg(1)->Arg(16)->Arg(64);
}  // namespace
