/*
 * Covers streamed music, which is played from files of its own and through one shared stream
 * track, and then the soxx layer that picks a sound folder for the game. The stream tests start a
 * track, advance frames and tell tracks apart by their frequency in the mix. The wrapper tests
 * also need developer options and a game behind global pointers, since language and hero name come
 * from there.
 */
#include "console/dvd.h"
#include "platform/sound/sox_stream.h"

#include "console/audio_stream.h"
#include "core/developer_options.h"
#include "core/localize_manager.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "core/pstring.h"
#include "platform/sound/soxx_wrapper.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

sound_bank_source stream_source(const std::string& name, float frequency, float seconds, bool loop)
{
  sound_bank_source s = tone_source(name, frequency, seconds, SOX_FLAG_STREAM | (loop ? SOX_FLAG_LOOP : 0), SOX_MUSIC);
  // The right channel carries twice the left one's frequency, so swapped or merged channels show
  // up in the measured frequencies.
  s.right = make_tone({frequency * 2}, seconds, s.rate, 16000.0f);
  return s;
}

class sox_stream_test : public testing::Test
{
protected:
  sox_stream_test()
  {
    sound.write_bank({stream_source("THEME", 500.0f, 0.2f, false), stream_source("LOOP", 1000.0f, 0.1f, true)});
    sound.reset();
  }

  unsigned int play(const char* name)
  {
    const unsigned int s = soxAddSound(soxLoadSource(name));
    soxPlaySound(s);
    return s;
  }

  sound_fixture sound;
};

}

TEST_F(sox_stream_test, a_stream_plays_at_its_volume_and_ends_with_status_one)
{
  const unsigned int s = play("THEME");
  soxSetSoundParam(s, SOX_PARAM_VOLUME, 0.5f);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  const std::vector<std::int16_t> mix = sound.frames(5);
  EXPECT_NEAR(channel_frequency(mix, 0), 500.0, 15.0);
  EXPECT_NEAR(channel_frequency(mix, 1), 1000.0, 20.0);
  // Stream volume has 255 steps: 0.5 * 255 = 127.5 is cut to 127, which makes about 5,635. There
  // is no centre pan loss here, unlike with sounds played on voices.
  EXPECT_NEAR(channel_rms(mix, 0, 640), 16000.0 / std::sqrt(2.0) * 127.0 / 255.0, 100.0);
  // Five frames and six more make 0.22 s, past the 0.2 s of the track. An ended stream keeps its
  // handle and reports not ready until it is stopped; a one-shot on a voice is released by itself.
  sound.frames(6);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NOT_READY);
  EXPECT_EQ(channel_rms(sound.frame(), 0), 0.0);
  soxStopSound(s);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NONE);
}

TEST_F(sox_stream_test, a_looping_stream_repeats_and_a_second_stream_replaces_the_first)
{
  const unsigned int first = play("LOOP");
  sound.frames(25);  // half a second: five times the track
  EXPECT_EQ(soxGetSoundStatus(first), SOX_STATUS_PLAYING);
  EXPECT_GT(channel_rms(sound.frame(), 0), 8000.0);
  // There is one stream at a time. The new one ends the old sound within the call, before a frame
  // runs, and the old handle goes stale.
  const unsigned int second = play("THEME");
  EXPECT_EQ(soxGetSoundStatus(first), SOX_STATUS_NONE);
  EXPECT_EQ(soxGetSoundStatus(second), SOX_STATUS_PLAYING);
  sound.frame();
  EXPECT_NEAR(channel_frequency(sound.frames(3), 0), 500.0, 20.0);
}

TEST_F(sox_stream_test, pausing_a_stream_holds_it_and_resuming_goes_on)
{
  const unsigned int s = play("LOOP");
  sound.frames(2);
  soxPauseAllSounds();
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PAUSED);
  EXPECT_EQ(channel_rms(sound.frames(2), 0), 0.0);
  soxUnpauseAllSounds();
  EXPECT_GT(channel_rms(sound.frame(), 0), 8000.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
}

TEST_F(sox_stream_test, a_stream_missing_from_the_language_folder_plays_from_the_sound_folder)
{
  const std::filesystem::path english = sound.disc.path() / "gcsound" / "ENGLISH";
  std::filesystem::rename(english / "THEME.adp", sound.disc.path() / "gcsound" / "THEME.adp");
  // The file was moved directly on the host, so the disc has to be scanned again before its new
  // place can be found.
  console::dvd::rescan();
  const unsigned int s = play("THEME");
  sound.frame();
  EXPECT_NEAR(channel_frequency(sound.frames(3), 0), 500.0, 20.0);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_PLAYING);
  EXPECT_STREQ(sox.stream_track.path, "gcsound/THEME.adp");
}

TEST(sox_stream_events, event_names)
{
  EXPECT_STREQ(_soxStreamEventString(console::audio::stream_event_ended), "DTK_EVENT_TRACK_ENDED");
  EXPECT_STREQ(_soxStreamEventString(1), "DTK_EVENT_PLAYBACK_STARTED");
  EXPECT_STREQ(_soxStreamEventString(3), "?");
}

namespace {

// The game's language and the player's villain decide the folder a level's sounds come from.
class soxx_wrapper_test : public testing::Test
{
protected:
  soxx_wrapper_test()
  {
    // The disc file is written before the options object is built, and the options are published
    // before the game is created. sound is the first member, so its disc already exists here.
    sound.disc.write("GAME.INI", "[ints]\n");
    options = std::make_unique<os_developer_options>();
    os_developer_options::instance = options.get();
    game_object = std::make_unique<game>();
    g_game_ptr = game_object.get();
  }
  ~soxx_wrapper_test() override
  {
    // The global is cleared before the game it points to is destroyed. The options object outlives
    // the game, because members are destroyed after this body has run; its pointer is reset so
    // that later tests do not find a dangling one.
    g_game_ptr = nullptr;
    game_object.reset();
    os_developer_options::instance = nullptr;
  }

  sound_fixture sound;
  std::unique_ptr<os_developer_options> options;
  localize_manager localisation;
  std::unique_ptr<game> game_object;
};

}

TEST_F(soxx_wrapper_test, levels_read_their_sounds_from_their_language_s_folder_the_villain_s_included)
{
  // Languages 5 and 9 fall back to ENGLISH. The hero plrgrimbo switches to folders of its own
  // where the language has one, GERMAN becoming QZGER, and falls back to ENGLISH for 9 as well.
  struct row
  {
    int language;
    const char* hero;
    const char* folder;
  } rows[] = {{0, "tarnok", "ENGLISH"}, {2, "tarnok", "GERMAN"},  {5, "tarnok", "ENGLISH"}, {9, "tarnok", "ENGLISH"},
              {2, "plrgrimbo", "QZGER"}, {4, "plrgrimbo", "QZJPN"}, {9, "plrgrimbo", "ENGLISH"}};
  for (const row& r : rows) {
    // Each bank holds a source named after its folder, so a load that succeeds proves which folder
    // was read. The bank is stored under the plain level name, while soxxReset gets a path with
    // backslashes and has to use its last part.
    sound.write_bank({tone_source(std::string("IN_") + r.folder, 300.0f, 0.1f)}, r.folder);
    options->set_int(os_developer_options::LANGUAGE, r.language);
    game_object->get_gamefile()->set_str(pstring("HERO_NAME"), stringx(r.hero));
    soxxReset("levels\\sample\\level", false);
    EXPECT_STREQ(sox.sound_folder, "gcsound");
    EXPECT_NE(soxxLoadSource((std::string("IN_") + r.folder).c_str()), 0u) << r.language << " " << r.hero;
  }
}

TEST_F(soxx_wrapper_test, adding_a_sound_of_source_zero_asks_nothing)
{
  sound.write_bank({tone_source("A", 300.0f, 0.1f)});
  soxxReset("level", false);
  // Source 0 is what a failed load returns, so adding it is quietly answered with 0. An unknown
  // handle that is not 0 also gives 0, but is reported.
  EXPECT_EQ(soxxAddSound(0), 0u);
  EXPECT_TRUE(sound.reports.empty());
  EXPECT_EQ(soxxAddSound(0x7777), 0u);
  ASSERT_EQ(sound.reports.size(), 1u);
  EXPECT_EQ(sound.reports[0], "Ugh, what now? this source 0x7777 generated an invalid id\n");
  soxxSetVolume(SOX_MUSIC, 0.25f);
  EXPECT_EQ(soxxGetVolume(SOX_MUSIC), 0.25f);
}
