/*
 * Follows the music player through its states, idle, queued, playing and fading, against a sound
 * library fed with generated tones. A request made while a track plays is queued, and the old
 * track fades over a second before the new one replaces it. State changes that depend on time or
 * on loading happen in update(), so the tests step frames between a request and its result.
 */
#include "game/game_music.h"

#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

namespace {

// Three looping tracks loaded as the level's sounds; "LATE" is in the bank but not loaded.
class game_music_test : public testing::Test
{
protected:
  game_music_test()
  {
    sound.write_bank({tone_source("SONG_A", 300.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC),
                      tone_source("SONG_B", 400.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC),
                      tone_source("SONG_C", 500.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC),
                      tone_source("LATE", 600.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC)});
    sound.reset();
    for (const char* name : {"SONG_A", "SONG_B", "SONG_C"})
      soxLoadSource(name);
  }
  // The body runs before the members are destroyed, so the music stops while the sound library is
  // still up.
  ~game_music_test() override { music.stop(); }
  // A game frame: the music's update, then the sound library's.
  void frame(float dt)
  {
    // The music goes first, so a volume it sets is in place when the library runs its frame.
    music.update(dt);
    sound.frame();
  }
  float volume() const { return soxGetSoundParam(music.get_sound(), SOX_PARAM_VOLUME); }

  sound_fixture sound;
  game_music music;
};

}  // namespace

TEST_F(game_music_test, a_new_track_fades_the_old_one_out_over_a_second_and_replaces_it)
{
  ASSERT_TRUE(music.play(pstring("SONG_A")));
  EXPECT_EQ(music.get_state(), game_music::PLAYING);
  const unsigned int first = music.get_sound();
  ASSERT_NE(first, 0u);
  frame(0.02f);
  EXPECT_TRUE(music.is_playing_now());

  music.play(pstring("SONG_B"));
  EXPECT_EQ(music.get_state(), game_music::FADING);
  EXPECT_EQ(music.get_fade(), 1.0f);
  EXPECT_EQ(music.get_fade_start_volume(), 1.0f);
  frame(0.5f);
  EXPECT_FLOAT_EQ(volume(), 0.5f);

  // A second request within the second restarts the fade from the lowered volume.
  music.play(pstring("SONG_C"));
  // The queue holds one track, so SONG_C takes the place of SONG_B.
  EXPECT_EQ(music.get_fade(), 1.0f);
  EXPECT_FLOAT_EQ(music.get_fade_start_volume(), 0.5f);
  EXPECT_TRUE(music.get_queued_track() == pstring("SONG_C"));
  frame(0.75f);
  // A quarter of the second is left, scaled by the starting volume: 0.25 * 0.5 = 0.125.
  EXPECT_FLOAT_EQ(volume(), 0.125f);
  EXPECT_EQ(music.get_state(), game_music::FADING);
  frame(0.5f);
  EXPECT_EQ(music.get_state(), game_music::PLAYING);
  EXPECT_NE(music.get_sound(), first);
  EXPECT_EQ(soxGetSoundStatus(first), SOX_STATUS_NONE);
  EXPECT_TRUE(music.get_queued_track() == pstring());
}

TEST_F(game_music_test, stop_during_a_fade_drops_the_queue_and_the_next_update_goes_idle)
{
  music.play(pstring("SONG_A"));
  frame(0.02f);
  music.play(pstring("SONG_B"));
  frame(0.3f);
  music.stop();
  // stop() clears the fade and the queue at once, but the state and the sound handle wait for the
  // next update.
  EXPECT_EQ(music.get_state(), game_music::PLAYING);
  EXPECT_EQ(music.get_fade(), 0.0f);
  EXPECT_TRUE(music.get_queued_track() == pstring());
  frame(0.02f);
  EXPECT_EQ(music.get_state(), game_music::IDLE);
  EXPECT_EQ(music.get_sound(), 0u);
  EXPECT_FALSE(music.is_playing());
}

TEST_F(game_music_test, a_track_that_cannot_be_added_waits_in_the_queue)
{
  music.play(pstring("LATE"));
  // The request is kept rather than dropped, and update() tries it again until the source is
  // loaded.
  EXPECT_EQ(music.get_state(), game_music::QUEUED);
  EXPECT_EQ(music.get_sound(), 0u);
  frame(0.02f);
  EXPECT_EQ(music.get_state(), game_music::QUEUED);
  soxLoadSource("LATE");
  frame(0.02f);
  EXPECT_EQ(music.get_state(), game_music::PLAYING);
  frame(0.02f);
  EXPECT_TRUE(music.is_playing_now());
}
