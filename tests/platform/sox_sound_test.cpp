/*
 * Takes sounds through their life, from soxAddSound to a stale handle, and compares the mix with
 * levels worked out from faders. soxPlaySound puts a sound in a queue; the next frame gives it a
 * voice, and a later one makes it audible, so the tests skip frames before they measure. Pausing,
 * dampening and voice stealing act on the shared sox state, which the fixture resets for each
 * test, while errors are collected in the fixture's lists.
 */
#include "platform/sound/sox_sound.h"

#include "console/audio_voice.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_volume.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A 16,000-amplitude sine plays at an RMS of 16000 / sqrt(2), and the centre pan takes
// each side down by sqrt(2): 8,000 a side at fader 0.
constexpr double centred_rms = 8000.0;

// Faders count tenths of a decibel: -63 is -6.3 dB, a gain of about 0.484.
double fader_gain(int fader)
{
  return std::pow(10.0, fader / 200.0);
}

class sox_sound_test : public testing::Test
{
protected:
  sox_sound_test()
  {
    sound.write_bank({tone_source("TONE", 500.0f, 0.1f), tone_source("HUM", 500.0f, 0.1f, SOX_FLAG_LOOP),
                      tone_source("BIG", 500.0f, 0.1f, 0, SOX_MUSIC)});
    sound.reset();
  }

  // A started sound of the source, heard from the second frame on.
  unsigned int play(const char* name)
  {
    const unsigned int s = soxAddSound(soxLoadSource(name));
    soxPlaySound(s);
    return s;
  }

  sound_fixture sound;
};

}

TEST_F(sox_sound_test, volumes_give_the_levels_their_faders_predict_on_both_channels)
{
  // The three volumes multiply before the fader is looked up: 1.0 * 0.5 * 0.5 = 0.25 gives -127, a
  // gain of about 0.23 and so roughly 1,850 a side. The lowest fader, -960, is expected to be true
  // silence.
  struct row
  {
    float volume, master, type;
    int fader;
  } rows[] = {{1.0f, 1.0f, 1.0f, 0}, {0.5f, 1.0f, 1.0f, -63}, {1.0f, 0.5f, 0.5f, -127}, {0.0f, 1.0f, 1.0f, -960}};
  for (const row& r : rows) {
    soxSetMasterVolume(r.master);
    soxSetVolume(SOX_SFX, r.type);
    const unsigned int s = play("HUM");
    soxSetSoundParam(s, SOX_PARAM_VOLUME, r.volume);
    EXPECT_EQ(channel_rms(sound.frame(), 0), 0.0) << "silent until its first volume update";
    const std::vector<std::int16_t> mix = sound.frames(3);
    EXPECT_EQ(_soxFaderOf(r.volume * r.master * r.type), r.fader);
    const double expected = r.fader == -960 ? 0.0 : centred_rms * fader_gain(r.fader);
    EXPECT_NEAR(channel_rms(mix, 0, 640), expected, 80.0) << r.volume;
    EXPECT_NEAR(channel_rms(mix, 1, 640), expected, 80.0) << r.volume;
    soxStopSound(s);
  }
}

TEST_F(sox_sound_test, faders_of_odd_volumes)
{
  // Zero, negative and not-a-number volumes all give the lowest fader. A NaN fails every ordered
  // comparison, so a plain range check could let it through. Tiny and infinite volumes are held at
  // the two ends, -960 and 960.
  EXPECT_EQ(_soxFaderOf(-1.0f), -960);
  EXPECT_EQ(_soxFaderOf(std::nanf("")), -960);
  EXPECT_EQ(_soxFaderOf(0.0f), -960);
  EXPECT_EQ(_soxFaderOf(1.0f), 0);
  EXPECT_EQ(_soxFaderOf(1e-9f), -960);
  EXPECT_EQ(_soxFaderOf(INFINITY), 960);
}

TEST_F(sox_sound_test, a_one_shot_falls_silent_at_its_end_and_is_released_the_frame_after)
{
  const unsigned int s = play("TONE");
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  std::vector<std::int16_t> mix = sound.frames(5);  // 0.1 s of it starts at 0
  EXPECT_GT(channel_rms(mix, 0, 640, 2000), 7000.0);
  // The voice has run out after the fifth frame, but the sound keeps its slot and status until the
  // next frame notices. Code that polls the status sees the end one frame late.
  EXPECT_EQ(console::audio::count_running_voices(), 0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  mix = sound.frame();
  EXPECT_EQ(channel_rms(mix, 0), 0.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NONE);
  EXPECT_EQ(sox.sounds_in_use, 0u);
  soxStopSound(s);  // stale: nothing
}

TEST_F(sox_sound_test, a_loop_plays_on_and_pitch_two_doubles_its_frequency)
{
  const unsigned int s = play("HUM");
  sound.frames(2);
  EXPECT_NEAR(channel_frequency(sound.frames(25), 0), 500.0, 10.0);
  soxSetSoundParam(s, SOX_PARAM_PITCH, 2.0f);
  EXPECT_NEAR(channel_frequency(sound.frames(25), 1), 1000.0, 20.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  EXPECT_TRUE(soxIsSoundPlaying(s));
}

TEST_F(sox_sound_test, pause_and_resume_leave_a_silent_gap_and_count)
{
  const unsigned int s = play("HUM");
  const unsigned int waiting = soxAddSound(soxLoadSource("HUM"));
  sound.frames(2);
  // Pauses are counted: two of them need two resumes, and after the first resume the output is
  // still silent. A sound that was never played is left ready by both.
  soxPauseAllSounds();
  soxPauseAllSounds();
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PAUSED);
  EXPECT_EQ(channel_rms(sound.frames(3), 0), 0.0);
  soxUnpauseAllSounds();
  EXPECT_EQ(channel_rms(sound.frames(2), 0), 0.0);
  soxUnpauseAllSounds();
  EXPECT_GT(channel_rms(sound.frames(2), 0, 320), 7000.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  EXPECT_EQ(soxGetSoundStatus(waiting), SOX_STATUS_READY);
}

TEST_F(sox_sound_test, a_sound_paused_before_it_starts_waits_in_the_queue)
{
  const unsigned int s = play("HUM");
  // No frame has run since play, so the sound has no voice yet. It must stay queued through the
  // pause and start only after the resume.
  soxPauseAllSounds();
  EXPECT_EQ(channel_rms(sound.frames(3), 0), 0.0);
  EXPECT_EQ(console::audio::count_running_voices(), 0);
  soxUnpauseAllSounds();
  sound.frames(2);
  EXPECT_GT(channel_rms(sound.frame(), 0), 7000.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
}

TEST_F(sox_sound_test, dampening_lowers_by_its_factor_and_a_guard_spares_one_dampening)
{
  const unsigned int plain = play("HUM");
  const unsigned int guarded = play("HUM");
  soxDampenGuardSound(guarded);
  sound.frames(2);
  const double both = channel_rms(sound.frame(), 0);
  EXPECT_NEAR(both, 2 * centred_rms, 100.0);  // the two sounds play in step
  // The guard is used up by the first dampening, which lowers just the plain sound: 8,000 * (1 +
  // 0.484) is about 11,870.
  soxDampenAllSounds(0.5f);
  sound.frame();
  EXPECT_NEAR(channel_rms(sound.frame(), 0), centred_rms * (1.0 + fader_gain(-63)), 100.0);
  // Now both sounds are at -63, about 7,750 together. The plain one has not dropped to a quarter,
  // so a second dampening does not multiply with the first; unlike pauses, dampenings are not
  // counted either, and one undampen restores both.
  soxDampenAllSounds(0.5f);
  sound.frame();
  EXPECT_NEAR(channel_rms(sound.frame(), 0), 2 * centred_rms * fader_gain(-63), 100.0);
  soxUndampenAllSounds();
  sound.frame();
  EXPECT_NEAR(channel_rms(sound.frame(), 0), both, 50.0);
  EXPECT_EQ(soxGetSoundStatus(plain), SOX_STATUS_PLAYING);
}

TEST_F(sox_sound_test, a_voice_taken_by_a_higher_priority_ends_its_sound)
{
  // Starting voice_count sounds within one frame fills the queue, so one more stays ready. Once
  // those sounds hold the 64 voices, an equal priority cannot take one, but the music source BIG
  // can: it ends low[0], the first started, and leaves low[1] alone.
  std::vector<unsigned int> low;
  for (int i = 0; i < console::audio::voice_count; ++i)
    low.push_back(play("HUM"));
  EXPECT_EQ(soxGetSoundStatus(play("HUM")), SOX_STATUS_READY) << "the queue is full";
  sound.frame();
  EXPECT_EQ(console::audio::count_running_voices(), 64);
  const unsigned int extra = play("HUM");
  EXPECT_EQ(soxGetSoundStatus(extra), SOX_STATUS_READY) << "no voice below its priority";
  const unsigned int big = play("BIG");
  EXPECT_EQ(soxGetSoundStatus(big), SOX_STATUS_PLAYING);
  EXPECT_EQ(soxGetSoundStatus(low[0]), SOX_STATUS_NONE);
  EXPECT_EQ(soxGetSoundStatus(low[1]), SOX_STATUS_PLAYING);
  sound.frames(2);
  EXPECT_EQ(console::audio::count_running_voices(), 64);
  EXPECT_EQ(soxGetSoundStatus(big), SOX_STATUS_PLAYING);
}

TEST_F(sox_sound_test, playing_twice_in_a_frame_queues_once)
{
  const unsigned int s = play("TONE");
  soxPlaySound(s);
  EXPECT_EQ(sox.queue_count, 1u);
  soxStopSound(s);
  EXPECT_EQ(sox.queue_count, 0u);
  EXPECT_EQ(soxAddSound(0), 0u);
  EXPECT_EQ(soxGetSoundStatus(0), SOX_STATUS_NONE);
  // The index bits alone are not a handle. The bits above them tell one use of a slot from the
  // next and have to match too.
  EXPECT_EQ(soxGetSoundStatus(s & SOX_HANDLE_INDEX_MASK), SOX_STATUS_NONE);
}

TEST_F(sox_sound_test, bad_parameters_are_fatal_and_change_nothing)
{
  const unsigned int s = soxAddSound(soxLoadSource("TONE"));
  // The casts build parameter numbers the functions do not accept. The fixture records a fatal
  // error and lets the call return, so the messages can be compared in call order at the end; the
  // getters answer 0.
  soxSetSoundParam(s, static_cast<_soxSoundParamEnum>(4), 3.0f);
  EXPECT_EQ(soxGetSoundParam(s, static_cast<_soxSoundParamEnum>(4)), 0.0f);
  soxSetVolume(SOX_USER1, 0.5f);
  EXPECT_EQ(soxGetVolume(SOX_USER1), 0.0f);
  EXPECT_EQ(soxGetSoundParam(s, SOX_PARAM_VOLUME), 1.0f);
  const std::vector<std::string> expected = {"soxSetSoundParam: invalid param.\n", "soxGetSoundParam: invalid param.\n",
                                             "soxSetVolume: invalid type.\n", "soxGetVolume: invalid type.\n"};
  EXPECT_EQ(sound.fatals, expected);
}

// Scripts carry sound handles as numbers: a slot used again and again wraps its handles round
// below 2^24, where a float holds them exactly, and the handles of its earlier uses stay stale.
TEST_F(sox_sound_test, handles_stay_below_two_to_the_24_as_a_slot_is_used_again)
{
  const unsigned int source = soxLoadSource("TONE");
  unsigned int first = 0;
  unsigned int highest = 0;
  unsigned int last = 0;
  // Stopping the sound in each round frees its slot for the next round to use again. Without a
  // wrap the handles would keep climbing and leave the range checked after the loop.
  for (int i = 0; i < 17000; ++i)
  {
    last = soxAddSound(source);
    ASSERT_NE(last, 0u);
    if (i == 0)
      first = last;
    highest = std::max(highest, last);
    soxStopSound(last);
  }
  EXPECT_LT(highest, 1u << 24);
  EXPECT_LT(last, first + 1024u * 1024u) << "wrapped round";
  // A float has 24 significant bits: 2^24 + 1 would come back as 2^24, so a handle above the limit
  // could name another sound.
  EXPECT_EQ(static_cast<unsigned int>(static_cast<float>(highest)), highest);
  EXPECT_EQ(soxGetSoundStatus(first), SOX_STATUS_NONE);
  const unsigned int source_handle = soxLoadSource("HUM");
  EXPECT_LT(source_handle, 1u << 24);
}
