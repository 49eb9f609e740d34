/*
 * Feeds synthesized tones through the ADPCM decoder, the voice table, the mixer and the disc and
 * DMA streams, and judges the output by its loudness, frequency and exact samples. A tone is
 * encoded, copied into auxiliary RAM and played by a voice, and each mixed frame then yields 160
 * stereo samples, 5 ms at 32 kHz. Voices, mixer and streams are shared by the whole process, so
 * the fixture initializes them before a test and shuts them down after it. Counters filled by
 * callbacks sit at namespace scope and have to be reset by the test that reads them.
 */
#include "console/audio.h"
#include "console/audio_dma.h"
#include "console/audio_mixer.h"
#include "console/audio_stream.h"
#include "console/audio_voice.h"
#include "console/dvd.h"
#include "console/os.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"
#include "tools/sound_bank_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace audio = console::audio;

namespace {

constexpr std::uint32_t data_at = 0x10000;  // byte address in auxiliary RAM

// Puts ADPCM frames into auxiliary RAM at data_at.
void put_in_aram(const std::vector<unsigned char>& frames)
{
  std::vector<unsigned char> padded(frames);
  // Rounds the length up to a multiple of 32 to go with the aligned buffer: 40 bytes become 64.
  padded.resize((padded.size() + 31) / 32 * 32);
  alignas(32) static unsigned char buffer[1 << 16];
  // A failed ASSERT leaves just this helper; the calling test carries on.
  ASSERT_LE(padded.size(), sizeof buffer);
  std::copy(padded.begin(), padded.end(), buffer);
  audio::arq_request task{};
  ASSERT_TRUE(audio::arq_post_request(&task, 0, audio::arq_main_to_aram, audio::arq_priority_high,
                                      reinterpret_cast<unsigned long>(buffer), data_at,
                                      static_cast<std::uint32_t>(padded.size()), nullptr));
}

// A voice playing the encoding from data_at, looping or not, at the given pan and fader.
audio::voice* start_voice(const adpcm_encoding& e, std::size_t samples, bool loop, int pan, int fader)
{
  audio::voice* v = audio::acquire_voice(15, nullptr, 0);
  // Voice addresses count 4-bit nibbles, hence twice the byte address. A frame is 16 nibbles, two
  // of header and 14 samples, so the first sample lies at start + 2. For 1600 samples the last
  // index is 1599 = 114 * 14 + 3, which puts the end at start + 2 + 1824 + 3. There must be at
  // least one sample, or the subtraction below wraps.
  const std::uint32_t start = 2 * data_at;
  const std::uint32_t last = static_cast<std::uint32_t>(samples - 1);
  // A voice that doesn't loop still gets a loop address, at the base of auxiliary RAM, and that is
  // where its current address is found once it has stopped.
  audio::voice_addr addr{static_cast<std::uint16_t>(loop), 0, loop ? start + 2 : 2 * audio::aram_base_address + 2,
                         start + 2 + 16 * (last / 14) + last % 14, start + 2};
  audio::set_voice_addr(v, addr);
  audio::set_voice_adpcm(v, e.params);
  audio::set_voice_adpcm_loop(v, e.loop);
  audio::init_channel(v, 0, 0, -960, -960, pan, 127, fader);
  // Set running last, when addresses, coefficients and levels are all in place.
  audio::set_voice_state(v, audio::voice_running);
  return v;
}

std::vector<std::int16_t> mix(int frames)
{
  // The output interleaves left and right, so each frame takes 2 * frame_samples values and the
  // next one starts right behind it.
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2 * audio::frame_samples);
  for (int i = 0; i < frames; ++i)
    audio::mix_frame(out.data() + static_cast<std::size_t>(i) * 2 * audio::frame_samples);
  return out;
}

class audio_mixer_test : public testing::Test
{
protected:
  audio_mixer_test()
  {
    audio::init_voices();
    audio::init_mixer();
    audio::stream_init();
    audio::ai_reset();
  }
  ~audio_mixer_test() override
  {
    audio::quit_voices();
    audio::stream_shutdown();
    audio::ai_reset();
  }
};

int drops = 0;
audio::voice* dropped_voice = nullptr;

void count_drop(audio::voice* v)
{
  ++drops;
  dropped_voice = v;
}

}

TEST(console_adpcm, samples_follow_the_decoder_formula_and_clamp)
{
  // Coefficients are in 1/2048ths, so 2048 repeats the previous sample. The pair 4096, -2048 with
  // history 100, 50 gives 2 * 100 - 50 = 150. A nibble is shifted left by the scale, 7 << 11 =
  // 14336, and 28672 + 32000 is cut to 32767.
  struct row
  {
    int nibble, scale, c1, c2, h1, h2, expected;
  } rows[] = {
      {1, 0, 0, 0, 0, 0, 1},          {-8, 0, 0, 0, 0, 0, -8},          {7, 11, 0, 0, 0, 0, 14336},
      {0, 0, 2048, 0, 1000, 0, 1000}, {0, 0, 4096, -2048, 100, 50, 150}, {7, 12, 2048, 0, 32000, 0, 32767},
      {-8, 12, 0, 0, 0, 0, -32768},   {3, 2, 1024, 1024, -4, 4, 12},
      // A damaged header's scale past the largest is taken as the largest.
      {1, 15, 0, 0, 0, 0, 4096},      {-1, 13, 0, 0, 0, 0, -4096},
  };
  for (const row& r : rows)
    EXPECT_EQ(audio::adpcm_decode_sample(r.nibble, r.scale, r.c1, r.c2, r.h1, r.h2), r.expected)
        << r.nibble << " " << r.scale << " " << r.c1 << " " << r.c2;
}

TEST(console_adpcm, a_whole_frame_decodes_as_its_samples_decode_one_by_one)
{
  // The fixed seed gives the same frames on each run, so a failing round number can be reproduced.
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (int round = 0; round < 500; ++round) {
    // Any header byte: damaged scales and pair numbers past 7 included.
    unsigned char frame[audio::adpcm_frame_bytes];
    for (unsigned char& b : frame)
      b = static_cast<unsigned char>(byte(gen));
    std::int16_t coefficients[16];
    for (std::int16_t& c : coefficients)
      c = static_cast<std::int16_t>(value(gen));
    std::int16_t h1 = static_cast<std::int16_t>(value(gen));
    std::int16_t h2 = static_cast<std::int16_t>(value(gen));
    std::int16_t expected[audio::adpcm_frame_samples];
    // The history is copied up front because adpcm_decode_frame later overwrites h1 and h2.
    int e1 = h1;
    int e2 = h2;
    for (int i = 0; i < audio::adpcm_frame_samples; ++i) {
      expected[i] = audio::adpcm_decode_frame_sample(frame, static_cast<std::uint32_t>(i), coefficients, e1, e2);
      // The older sample must be taken from e1 before e1 receives the new one, or both would hold
      // the same value.
      e2 = e1;
      e1 = expected[i];
    }
    std::int16_t got[audio::adpcm_frame_samples];
    audio::adpcm_decode_frame(frame, coefficients, h1, h2, got);
    EXPECT_TRUE(std::equal(got, got + audio::adpcm_frame_samples, expected)) << "round " << round;
    // The frame decoder has to leave its last two samples in h1 and h2, since the next frame is
    // predicted from them.
    EXPECT_EQ(h1, e1);
    EXPECT_EQ(h2, e2);
  }
}

TEST_F(audio_mixer_test, a_full_table_gives_the_oldest_lowest_priority_voice_to_a_higher_request)
{
  std::vector<audio::voice*> voices;
  // The table is filled with priority 15 except for two voices at 12, number 10 being the older.
  // Each voice's user value is its index.
  for (int i = 0; i < audio::voice_count; ++i)
    voices.push_back(audio::acquire_voice(i == 10 || i == 20 ? 12 : 15, count_drop, static_cast<std::uintptr_t>(i)));
  drops = 0;
  // An equal priority isn't enough to take a voice: the request fails and no drop callback runs.
  EXPECT_EQ(audio::acquire_voice(12, count_drop, 99), nullptr);
  EXPECT_EQ(drops, 0);
  audio::voice* taken = audio::acquire_voice(13, count_drop, 100);
  EXPECT_EQ(taken, voices[10]);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(audio::get_voice_user(taken), 100u);
  EXPECT_EQ(audio::acquire_voice(13, count_drop, 101), voices[20]);
  // Both voices at 12 have been replaced by ones at 13, so nothing below 13 is left to take.
  EXPECT_EQ(audio::acquire_voice(13, count_drop, 102), nullptr);
  audio::free_voice(voices[0]);
  // With a slot free, even priority 1 gets a voice, and nobody is dropped for it.
  EXPECT_EQ(audio::acquire_voice(1, nullptr, 103), voices[0]);
}

TEST_F(audio_mixer_test, a_voice_plays_its_samples_at_the_fader_and_pan_and_stops_at_its_end)
{
  const std::vector<std::int16_t> tone = make_tone({500.0f}, 0.1f, 32000, 16000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  put_in_aram(e.frames);
  // The fader counts tenths of a decibel: -60 is -6 dB, a gain of 10^-0.3 or about 0.5. Pan 64
  // gives each side sqrt(0.5), which keeps the total power the same, and -960 is silence.
  struct row
  {
    int pan, fader;
    double left, right;  // gains
  } rows[] = {
      {0, 0, 1.0, 0.0},
      {127, 0, 0.0, 1.0},
      {64, 0, std::sqrt(0.5), std::sqrt(0.5)},
      {64, -60, std::sqrt(0.5) * std::pow(10.0, -0.3), std::sqrt(0.5) * std::pow(10.0, -0.3)},
      {64, -960, 0.0, 0.0},
  };
  // The reference is the decoded tone, not the original, so encoding loss doesn't count against
  // the mixer. Samples are doubled because channel_rms reads interleaved stereo.
  const double source_rms = channel_rms([&] {
    std::vector<std::int16_t> both;
    for (std::int16_t s : decode_adpcm(e, tone.size()))
      both.insert(both.end(), {s, s});
    return both;
  }(), 0);
  for (const row& r : rows) {
    audio::voice* v = start_voice(e, tone.size(), false, r.pan, r.fader);
    const std::vector<std::int16_t> out = mix(25);  // 0.125 s
    EXPECT_NEAR(channel_rms(out, 0, 0, 3000), source_rms * r.left, 20.0) << r.pan << " " << r.fader;
    EXPECT_NEAR(channel_rms(out, 1, 0, 3000), source_rms * r.right, 20.0) << r.pan << " " << r.fader;
    // The tone has 3200 samples, so from 3250 to the end at 4000 the output must be exactly zero.
    EXPECT_EQ(channel_rms(out, 0, 3250), 0.0);
    EXPECT_EQ(audio::get_voice_state(v), audio::voice_stopped);
    EXPECT_EQ(audio::get_voice_current_address(v), 2 * audio::aram_base_address + 2);
    audio::free_voice(v);
  }
}

TEST_F(audio_mixer_test, a_looping_voice_goes_on_and_the_ratio_sets_its_pitch)
{
  // 500 Hz for 0.05 s is 25 whole cycles, so the loop joins without a jump that would disturb the
  // measured frequency.
  const std::vector<std::int16_t> tone = make_tone({500.0f}, 0.05f, 32000, 16000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  put_in_aram(e.frames);
  audio::voice* v = start_voice(e, tone.size(), true, 64, 0);
  std::vector<std::int16_t> out = mix(100);  // 0.5 s, ten times the source
  EXPECT_EQ(audio::get_voice_state(v), audio::voice_running);
  EXPECT_NEAR(channel_frequency(out, 0), 500.0, 10.0);
  // Ratio 2 reads two source samples for each output sample, which doubles the pitch.
  audio::set_voice_src_ratio(v, 2.0f);
  out = mix(100);
  EXPECT_NEAR(channel_frequency(out, 0), 1000.0, 20.0);
  EXPECT_GT(channel_rms(out, 1, 2500), 5000.0);
}

TEST_F(audio_mixer_test, mono_mode_puts_the_sum_of_both_sides_in_each)
{
  const std::vector<std::int16_t> tone = make_tone({500.0f}, 0.05f, 32000, 8000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  put_in_aram(e.frames);
  // Panned fully left, so the sum of both sides equals the left one and mono must repeat that
  // level in each channel.
  start_voice(e, tone.size(), true, 0, 0);
  const double left_only = channel_rms(mix(10), 0);
  audio::set_voice_mode(1);
  const std::vector<std::int16_t> out = mix(10);
  EXPECT_NEAR(channel_rms(out, 0), left_only, 20.0);
  EXPECT_EQ(channel_rms(out, 0), channel_rms(out, 1));
}

TEST_F(audio_mixer_test, mixer_settings_wait_for_the_frame_callback)
{
  audio::voice* v = audio::acquire_voice(15, nullptr, 0);
  audio::init_channel(v, 0, 0, -960, -960, 64, 127, 0);
  audio::set_fader(v, -100);
  // Past the end of the range, so it reads back as 127.
  audio::set_pan(v, 130);
  EXPECT_EQ(audio::get_channel_settings(v).fader, -100);
  EXPECT_EQ(audio::get_channel_settings(v).pan, 127);
  static int frames_seen = 0;
  // Zeroed apart from the definition, whose initializer runs only once even when the test is
  // repeated.
  frames_seen = 0;
  audio::register_frame_callback([] { ++frames_seen; });
  mix(3);
  EXPECT_EQ(frames_seen, 3);
}

namespace {

int dma_callbacks = 0;

void count_dma()
{
  ++dma_callbacks;
}

}

namespace {

// A disc with one stream file of a 1 kHz left and 250 Hz right channel.
class disc_stream_test : public audio_mixer_test
{
protected:
  disc_stream_test()
  {
    console::dvd::set_root(disc.path());
    disc.write("music.adp", write_stream(make_tone({1000.0f}, 0.2f, 32000, 12000.0f),
                                         make_tone({250.0f}, 0.2f, 32000, 12000.0f), 32000));
  }

  // Repeats the base fixture's setup so that one test can begin several runs from the same state.
  static void init_voices_and_streams()
  {
    audio::init_voices();
    audio::init_mixer();
    audio::stream_init();
    audio::ai_reset();
  }

  // Queues the track, sets levels and repeat mode, and only then lets the stream run. Both
  // channels have the same amplitude, so their output ratio is 255 to 128.
  void start(std::uint32_t repeat)
  {
    ASSERT_TRUE(audio::stream_queue_track("music.adp", &track, 63, nullptr));
    audio::stream_set_volume(255, 128);
    audio::stream_set_repeat_mode(repeat);
    audio::stream_set_state(audio::stream_running);
  }

  temp_dir disc;
  audio::stream_track track{};
};

}

TEST_F(disc_stream_test, a_stream_plays_both_channels_at_their_volumes_and_ends_or_repeats)
{
  start(audio::stream_repeat_none);
  // The first read after a start reports busy and the next one running. It is the reading that
  // moves the answer on, so the order of these two checks matters.
  EXPECT_EQ(audio::stream_get_state(), audio::stream_busy);
  EXPECT_EQ(audio::stream_get_state(), audio::stream_running);
  std::vector<std::int16_t> out = mix(30);  // 0.15 s
  EXPECT_NEAR(channel_frequency(out, 0), 1000.0, 20.0);
  EXPECT_NEAR(channel_frequency(out, 1), 250.0, 15.0);
  EXPECT_NEAR(channel_rms(out, 0, 320) / channel_rms(out, 1, 320), 255.0 / 128.0, 0.05);
  // Together with the 30 frames before, this makes 0.25 s, past the end of the 0.2 s track.
  mix(20);
  EXPECT_EQ(audio::stream_get_state(), audio::stream_stopped);
  EXPECT_EQ(channel_rms(mix(2), 0), 0.0);

  start(audio::stream_repeat_all);
  out = mix(200);  // a second: five times the track
  EXPECT_EQ(audio::stream_get_state(), audio::stream_busy);
  EXPECT_EQ(audio::stream_get_state(), audio::stream_running);
  // The last 1000 of 32000 samples, which lie in the fifth pass over the track.
  EXPECT_GT(channel_rms(out, 0, 31000), 5000.0);
}

namespace {

std::vector<std::uint32_t> stream_events;
int frame_callbacks = 0;

// What a run leaves: each frame callback, DMA call back and stream event, every voice's
// state and address, and the mix from then on, which hears the voices' and streams' places.
struct audio_trace
{
  std::vector<std::uint32_t> events;
  int frames = 0;
  int dma_calls = 0;
  std::vector<std::uint32_t> voices;
  audio::stream_state stream = audio::stream_stopped;
  std::vector<std::int16_t> after;
  // Compares every member, so a field added to the trace takes part in the comparison by itself.
  bool operator==(const audio_trace&) const = default;
};

}

TEST_F(disc_stream_test, frames_moved_on_unheard_leave_everything_as_frames_mixed_leave_it)
{
  // Voices that loop, end and run at other pitches, the disc stream ending and starting
  // again, and the DMA stream using up buffers, over ends that fall inside frames.
  const std::vector<std::int16_t> tone = make_tone({500.0f, 1300.0f}, 0.07f, 32000, 14000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  put_in_aram(e.frames);
  // At 48 kHz a 5 ms frame uses 240 of these 700 stereo samples, so the buffer runs out after
  // about 2.9 frames, inside one.
  static std::int16_t dma_buffer[2 * 700];
  for (int i = 0; i < 1400; ++i)
    dma_buffer[i] = static_cast<std::int16_t>(37 * i % 9000 - 4500);
  // Builds the same scene each time, moves it on by quiet_frames, either mixed or only advanced,
  // and records what is left behind.
  const auto run = [&](int quiet_frames, bool heard) {
    init_voices_and_streams();
    stream_events.clear();
    frame_callbacks = 0;
    dma_callbacks = 0;
    audio::register_frame_callback([] { ++frame_callbacks; });
    struct voice_case
    {
      bool loop;
      float ratio;
      int pan, fader;
    } cases[] = {{true, 1.0f, 20, 0}, {false, 1.0f, 64, -30}, {true, 2.7f, 100, -5}, {false, 0.61f, 127, 10},
                 {true, 7.9f, 0, -960}};
    std::vector<audio::voice*> voices;
    for (const voice_case& c : cases) {
      voices.push_back(start_voice(e, tone.size(), c.loop, c.pan, c.fader));
      audio::set_voice_src_ratio(voices.back(), c.ratio);
    }
    EXPECT_TRUE(audio::stream_queue_track("music.adp", &track, 63,
                                          [](std::uint32_t event) { stream_events.push_back(event); }));
    audio::stream_set_volume(200, 90);
    audio::stream_set_state(audio::stream_running);
    audio::ai_init();
    audio::ai_register_dma_callback(count_dma);
    audio::ai_set_dsp_sample_rate(audio::dsp_rate_48khz);
    audio::ai_init_dma(dma_buffer, sizeof dma_buffer);
    audio::ai_start_dma();
    std::int16_t out[2 * audio::frame_samples];
    for (int i = 0; i < quiet_frames; ++i) {
      // Restarts the stream halfway. With 130 frames that is at frame 65, 0.325 s in, after the
      // 0.2 s track has run out; with 45 it is still playing.
      if (i == quiet_frames / 2) {
        audio::stream_set_repeat_mode(audio::stream_repeat_all);
        audio::stream_set_state(audio::stream_running);
      }
      if (heard)
        audio::mix_frame(out);
      else
        audio::advance_frame();
    }
    audio_trace t;
    // Everything is recorded before the final mix, which moves voices and streams on and runs the
    // callbacks again.
    t.events = stream_events;
    t.frames = frame_callbacks;
    t.dma_calls = dma_callbacks;
    for (const audio::voice* v : voices)
      t.voices.insert(t.voices.end(), {audio::get_voice_state(v), audio::get_voice_current_address(v)});
    t.stream = audio::stream_get_state();
    // Thirty heard frames turn any difference in position or decoder history into differing
    // samples.
    t.after = mix(30);
    audio::register_frame_callback(nullptr);
    audio::ai_stop_dma();
    return t;
  };
  for (int frames : {0, 1, 7, 45, 61, 130}) {
    const std::uint64_t mixed = audio::get_mixed_frames();
    const audio_trace unheard = run(frames, false);
    // Advanced frames count as mixed ones here, plus the thirty heard at the end.
    EXPECT_EQ(audio::get_mixed_frames() - mixed, static_cast<std::uint64_t>(frames + 30));
    EXPECT_TRUE(unheard == run(frames, true)) << frames << " frames";
  }
}

TEST_F(disc_stream_test, a_stream_file_that_does_not_hold_up_is_refused)
{
  const std::string good = write_stream(make_tone({1000.0f}, 0.1f, 32000, 1000.0f), {}, 32000);
  // Each bad file differs from the good one in a single way: 40 bytes missing at the end, one
  // header byte changed, or another tag.
  std::string short_data = good.substr(0, good.size() - 40);
  std::string bad_rate = good;
  bad_rate[9] = 0x7F;
  disc.write("short.adp", short_data);
  disc.write("rate.adp", bad_rate);
  disc.write("tag.adp", "XXXX" + good.substr(4));
  for (const char* name : {"short.adp", "rate.adp", "tag.adp", "missing.adp"}) {
    EXPECT_FALSE(audio::stream_queue_track(name, &track, 63, nullptr)) << name;
    audio::stream_set_state(audio::stream_running);
    // The first read is thrown away because a started stream would report busy there; the second
    // gives the settled state.
    audio::stream_get_state();
    EXPECT_EQ(audio::stream_get_state(), audio::stream_stopped) << name;
  }
}

TEST_F(audio_mixer_test, the_dma_stream_is_resampled_and_calls_back_when_a_buffer_is_used_up)
{
  // 1,024 stereo samples of a 1 kHz tone at 48 kHz: 32 ms a buffer.
  static std::int16_t buffer[2048];
  for (int i = 0; i < 1024; ++i)
    buffer[2 * i] = buffer[2 * i + 1] = static_cast<std::int16_t>(10000.0 * std::sin(2.0 * 3.14159265 * 1000.0 * i / 48000.0));
  audio::ai_init();
  audio::ai_register_dma_callback(count_dma);
  audio::ai_set_dsp_sample_rate(audio::dsp_rate_48khz);
  audio::ai_init_dma(buffer, sizeof buffer);
  audio::ai_start_dma();
  // Reset after the start, so that only buffers used up while mixing are counted.
  dma_callbacks = 0;
  // 100 ms at 48 kHz take 4800 samples, that is four buffers of 1024 and 704 of a fifth. The
  // callback only counts and supplies no new buffer, so the same one plays again.
  const std::vector<std::int16_t> out = mix(20);  // 100 ms: four buffers used up
  EXPECT_EQ(dma_callbacks, 4);
  EXPECT_NEAR(channel_frequency(out, 0), 1000.0, 30.0);
  audio::ai_stop_dma();
  EXPECT_EQ(channel_rms(mix(2), 1), 0.0);
}

TEST_F(audio_mixer_test, the_wav_file_holds_the_run_time_and_repeats_byte_for_byte)
{
  temp_dir dir;
  const std::vector<std::int16_t> tone = make_tone({440.0f}, 0.05f, 32000, 9000.0f);
  const adpcm_encoding e = encode_adpcm(tone);
  put_in_aram(e.frames);
  const bool was_deterministic = console::os::is_deterministic_time();
  console::os::set_deterministic_time(true);
  std::string files[2];
  for (int run = 0; run < 2; ++run) {
    // Voices and mixer start afresh for each file; state left from the first run would break the
    // byte comparison.
    audio::init_voices();
    audio::init_mixer();
    const std::filesystem::path path = dir.path() / ("run" + std::to_string(run) + ".wav");
    ASSERT_TRUE(audio::start_mixer(path));
    start_voice(e, tone.size(), true, 30, 0);
    // Sixty retraces of 1/60 s at the time base's ticks are 200 audio frames.
    for (int i = 0; i < 60; ++i)
      audio::advance_mixer(console::os::timer_clock / 60);
    audio::stop_mixer();
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[run] = bytes.str();
  }
  // Restored ahead of the ASSERT below, which leaves the test on failure.
  console::os::set_deterministic_time(was_deterministic);
  // 44 bytes of header, then 200 frames of 160 samples at 4 bytes each, 128000 in all. The check
  // also guards the indexing that follows.
  ASSERT_EQ(files[0].size(), 44u + 200u * 160u * 4u);
  EXPECT_EQ(files[0].substr(0, 4), "RIFF");
  // The data length is stored low byte first, and 128000 fits in the three bytes read here.
  EXPECT_EQ(static_cast<unsigned char>(files[0][40]) | static_cast<unsigned char>(files[0][41]) << 8 |
                static_cast<unsigned char>(files[0][42]) << 16,
            200 * 160 * 4);
  EXPECT_EQ(files[0], files[1]);
}
