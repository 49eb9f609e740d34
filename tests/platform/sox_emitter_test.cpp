/*
 * Checks where a positioned sound is heard by measuring the mixed output, and checks the emitter
 * bookkeeping behind it through the sox state. A sound gets its place either from soxPlaySound3D,
 * which takes up an emitter for it, or from an emitter the caller creates, attaches and releases.
 * Moving an emitter marks its listed sounds, and their new pan and volume reach the mixer when a
 * frame runs.
 */
#include "platform/sound/sox_emitter.h"

#include "console/audio_voice.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_volume.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class sox_emitter_test : public testing::Test
{
protected:
  sox_emitter_test()
  {
    sound.write_bank({tone_source("HUM", 500.0f, 0.1f, SOX_FLAG_LOOP), tone_source("TONE", 500.0f, 0.1f)});
    sound.reset();
  }

  // The mix of a looping sound at a point, once its volume has been applied.
  std::vector<std::int16_t> heard_at(float x, float y, float z)
  {
    // The first two frames are thrown away because the volume is not in the mix from the start.
    // The frame after soxStopSound lets the emitter taken by soxPlaySound3D go, so repeated calls
    // within a test do not pile up emitters or overlap in the mix.
    const unsigned int s = soxAddSound(soxLoadSource("HUM"));
    const float at[3] = {x, y, z};
    soxPlaySound3D(s, at);
    sound.frames(2);
    std::vector<std::int16_t> mix = sound.frames(2);
    soxStopSound(s);
    sound.frame();
    return mix;
  }

  sound_fixture sound;
};

}

TEST_F(sox_emitter_test, an_emitter_to_one_side_is_louder_there_and_one_ahead_or_behind_is_centred)
{
  // The listener looks along +z with +y up: -x is its right.
  const std::vector<std::int16_t> right = heard_at(-5.0f, 0.0f, 0.0f);
  EXPECT_GT(channel_rms(right, 1), 10000.0);
  EXPECT_LT(channel_rms(right, 0), 200.0);
  const std::vector<std::int16_t> left = heard_at(5.0f, 0.0f, 0.0f);
  EXPECT_GT(channel_rms(left, 0), 10000.0);
  EXPECT_LT(channel_rms(left, 1), 200.0);
  for (float z : {5.0f, -5.0f}) {
    const std::vector<std::int16_t> centred = heard_at(0.0f, 0.0f, z);
    EXPECT_NEAR(channel_rms(centred, 0), 8000.0, 100.0) << z;
    EXPECT_EQ(channel_rms(centred, 0), channel_rms(centred, 1)) << z;
  }
}

TEST_F(sox_emitter_test, the_pan_follows_the_listener_as_it_turns)
{
  // Right is forward x up. Looking along +x with +y up, that is +z, so the emitter that was
  // straight ahead before the turn is now heard on channel 1.
  const float forward[3] = {1.0f, 0.0f, 0.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  soxSetListenerOrientation(forward, up);
  const std::vector<std::int16_t> right = heard_at(0.0f, 0.0f, 5.0f);
  EXPECT_GT(channel_rms(right, 1), 10000.0);
  EXPECT_LT(channel_rms(right, 0), 200.0);
}

TEST_F(sox_emitter_test, distance_fades_between_the_ranges_and_mutes_beyond_the_maximum)
{
  // The listener stands at z = 20, so the distances are the z values below less 20. Both ranges
  // are inclusive: at 10 the volume is still full, at 30 it is already zero. Between them the fade
  // follows the squared distance.
  const float position[3] = {0.0f, 0.0f, 20.0f};
  soxSetListenerPosition(position);
  EXPECT_EQ(channel_rms(heard_at(0.0f, 0.0f, 60.0f), 0), 0.0);   // 40 away, past 30
  EXPECT_EQ(channel_rms(heard_at(0.0f, 0.0f, 50.0f), 0), 0.0);   // exactly at 30
  EXPECT_NEAR(channel_rms(heard_at(0.0f, 0.0f, 30.0f), 0), 8000.0, 100.0);  // exactly at 10
  // 20 away: (900 - 400) / (900 - 100) of the volume.
  const int fader = _soxFaderOf(500.0f / 800.0f);
  EXPECT_NEAR(channel_rms(heard_at(0.0f, 0.0f, 40.0f), 0), 8000.0 * std::pow(10.0, fader / 200.0), 100.0);
}

TEST_F(sox_emitter_test, mono_mode_gives_equal_channels)
{
  soxSetSpeakerMode(SOX_SPEAKER_MONO);
  // The same place puts nearly everything on channel 1 in the default mode; here both channels
  // exceed 10,000, so mono does not lose the level a centre pan would.
  const std::vector<std::int16_t> mix = heard_at(-5.0f, 0.0f, 0.0f);
  EXPECT_GT(channel_rms(mix, 0), 10000.0);
  EXPECT_EQ(channel_rms(mix, 0), channel_rms(mix, 1));
  EXPECT_EQ(soxGetSpeakerMode(), SOX_SPEAKER_MONO);
}

TEST_F(sox_emitter_test, angles_and_pans_at_the_quarter_turns)
{
  const unsigned int s = soxAddSound(soxLoadSource("HUM"));
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  const unsigned int e = soxCreateEmitter(origin);
  soxSetSoundEmitter(e, s);
  soxPlaySound(s);
  sound.frame();
  // Angles run from 0 straight ahead through pi / 2 at +x, the listener's left, and stay positive,
  // so the right is 3 pi / 2 and not -pi / 2. Pan goes from 0 left to 127 right, surround pan from
  // 0 behind to 127 in front. The last row, almost on top of the listener, counts as straight
  // ahead.
  struct row
  {
    float x, z, angle;
    int pan, surround_pan;
  } rows[] = {{0, 5, 0, 64, 127},
              {0, -5, std::numbers::pi_v<float>, 64, 0},
              {5, 0, std::numbers::pi_v<float> / 2, 0, 64},
              {-5, 0, 3 * std::numbers::pi_v<float> / 2, 127, 64},
              {0, 0.0005f, 0, 64, 127}};
  for (const row& r : rows) {
    const float at[3] = {r.x, 0.0f, r.z};
    soxSetEmitterPosition(e, at);
    sound.frame();
    EXPECT_NEAR(_soxCalcSoundAngle(sox.sounds[s & SOX_HANDLE_INDEX_MASK]), r.angle, 1e-4) << r.x << " " << r.z;
    const console::audio::channel_settings mixer = console::audio::get_channel_settings(sox.sounds[s & SOX_HANDLE_INDEX_MASK].voice);
    EXPECT_EQ(mixer.pan, r.pan) << r.x << " " << r.z;
    EXPECT_EQ(mixer.surround_pan, r.surround_pan) << r.x << " " << r.z;
  }
}

TEST_F(sox_emitter_test, a_point_sound_s_emitter_goes_the_frame_after_its_sound)
{
  const unsigned int s = soxAddSound(soxLoadSource("TONE"));
  const float at[3] = {1.0f, 0.0f, 0.0f};
  soxPlaySound3D(s, at);
  EXPECT_EQ(sox.emitters_in_use, 1u);
  // The tone of 0.1 s fills five frames of 20 ms. The emitter is still held after them, and goes
  // in the sixth frame together with the sound.
  sound.frames(5);
  EXPECT_EQ(sox.emitters_in_use, 1u);
  sound.frame();
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NONE);
  EXPECT_EQ(sox.emitters_in_use, 0u);
}

TEST_F(sox_emitter_test, releasing_an_emitter_stops_its_sounds_and_only_listed_sounds_follow_a_move)
{
  const float at[3] = {0.0f, 0.0f, 5.0f};
  const unsigned int e = soxCreateEmitter(at);
  const unsigned int other = soxCreateEmitter(at);
  std::vector<unsigned int> sounds;
  for (int i = 0; i < 3; ++i) {
    sounds.push_back(soxAddSound(soxLoadSource("HUM")));
    soxSetSoundEmitter(e, sounds.back());
    soxPlaySound(sounds.back());
  }
  const unsigned int elsewhere = soxAddSound(soxLoadSource("HUM"));
  soxSetSoundEmitter(other, elsewhere);
  soxPlaySound(elsewhere);
  // The frames let the started sounds take their first volume update. Otherwise a flag left from
  // the start could not be told from one set by the move, which marks sounds even though the
  // position is unchanged.
  sound.frames(2);
  soxSetEmitterPosition(e, at);
  for (unsigned int s : sounds)
    EXPECT_TRUE(sox.sounds[s & SOX_HANDLE_INDEX_MASK].volume_dirty);
  EXPECT_FALSE(sox.sounds[elsewhere & SOX_HANDLE_INDEX_MASK].volume_dirty);
  soxReleaseEmitter(e);
  for (unsigned int s : sounds)
    EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NONE);
  EXPECT_EQ(soxGetSoundStatus(elsewhere), SOX_STATUS_PLAYING);
  EXPECT_EQ(sox.emitters_in_use, 1u);
}

TEST_F(sox_emitter_test, a_seventeenth_sound_is_placed_but_not_listed)
{
  const float at[3] = {-5.0f, 0.0f, 0.0f};
  const unsigned int e = soxCreateEmitter(at);
  unsigned int last = 0;
  // An emitter lists 16 sounds, yet the seventeenth still points to it. Releasing the emitter
  // therefore has to clear that pointer as well, or the sound would refer to a freed slot; not
  // being listed, the sound itself stays ready.
  for (int i = 0; i < 17; ++i) {
    last = soxAddSound(soxLoadSource("HUM"));
    soxSetSoundEmitter(e, last);
  }
  EXPECT_EQ(sox.emitters[e & SOX_HANDLE_INDEX_MASK].sound_count, 16u);
  EXPECT_EQ(sox.sounds[last & SOX_HANDLE_INDEX_MASK].emitter, &sox.emitters[e & SOX_HANDLE_INDEX_MASK]);
  soxReleaseEmitter(e);
  EXPECT_EQ(soxGetSoundStatus(last), SOX_STATUS_READY);
  EXPECT_EQ(sox.sounds[last & SOX_HANDLE_INDEX_MASK].emitter, nullptr);
}
