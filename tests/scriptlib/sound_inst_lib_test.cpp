/*
 * Runs one script through the sound functions and checks its statics, its messages and the sound
 * library's own state. The script's constructor makes most of the calls in the first frame and
 * leaves each result at a fixed offset, read here as a number or as a raw sound handle. Two
 * threads it spawns wait for sounds to play, so the test steps frame by frame and checks what each
 * step changed. Music requests travel from the script through global hooks to the fixture's
 * game_music. Moving a call or a wait_frame() in the script shifts the frame in which the test
 * must look for its result.
 */
#include "object_lib_fixture.h"

#include "console/dvd.h"
#include "entity/sound_interface.h"
#include "game/game_music.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_volume.h"
#include "script/script.h"
#include "scriptlib/scriptlib_hooks.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The statics, in the order the constructor fills them: the number "load_sound" gives for
// TONE (0) and for an empty name (4); for LOOP with ranges 10.7 and 50.2 (8); the sound
// created for TONE (12) and for a name no source has (16); TONE's sound ready, valid, playing,
// queuing (20 to 32); its volume after 1.5 (36) and after -0.2 (40); its pitch after -1 (44);
// its positions (48, 52); the null sound (56), its volume and validity (60, 64); the static
// sound's result and value for a missing name (68, 72) and for TONE (76, 80); 84 and 88 set
// when the waits for TONE's sound and for the null sound end; the line sound (92); the music
// volume set by type name (96); a type that is none (100), a type without a volume (104); the
// four fixed volumes after 2, -1, 0.25 and 0.75 (108 to 120); the speaker modes after 3, 2 and
// 0 (124 to 132) and the default (136); the music playing and queued (140, 144); TONE's sound
// playing a frame after its wait ended and valid once stopped (148, 152); the static sound's
// validity after everything stopped (156); LOOP's sound (160).
const char sound_script[] = R"sx(object _objects global
static 164
function _objects()
psh imm 0
pop static _objects 84
psh imm 0
pop static _objects 88
psh str "TONE"
bsl _global_slc "load_sound(str)"
pop static _objects 0
psh str ""
bsl _global_slc "load_sound(str)"
pop static _objects 4
psh str "sounds\\LOOP.wav"
psh imm 10.7
psh imm 50.2
bsl _global_slc "load_sound_ranges(str,num,num)"
pop static _objects 8
psh str "TONE"
bsl _global_slc "create_sound(str)"
pop static _objects 12
psh str "NOPE"
bsl _global_slc "create_sound(str)"
pop static _objects 16
psh str "LOOP"
bsl _global_slc "create_sound(str)"
pop static _objects 160
psh static _objects 12
bsl sound_instance "is_ready()"
pop static _objects 20
psh static _objects 12
bsl sound_instance "is_valid()"
pop static _objects 24
psh static _objects 12
bsl sound_instance "is_playing()"
pop static _objects 28
psh static _objects 12
bsl sound_instance "is_queuing()"
pop static _objects 32
psh static _objects 12
psh imm 1.5
bsl sound_instance "set_volume(num)"
psh static _objects 12
bsl sound_instance "get_volume()"
pop static _objects 36
psh static _objects 12
psh imm -0.2
bsl sound_instance "set_volume(num)"
psh static _objects 12
bsl sound_instance "get_volume()"
pop static _objects 40
psh static _objects 12
psh imm 0
bsl sound_instance "set_pitch(num)"
psh static _objects 12
psh imm -1
bsl sound_instance "set_pitch(num)"
psh static _objects 12
bsl sound_instance "get_pitch()"
pop static _objects 44
psh static _objects 12
psh imm 1
bsl sound_instance "set_pitch(num)"
psh static _objects 12
psh imm 0.5
bsl sound_instance "set_volume(num)"
psh static _objects 12
psh imm 2
psh imm 8
bsl sound_instance "set_ranges(num,num)"
psh static _objects 12
psh imm 3
bsl sound_instance "set_pos(num)"
psh static _objects 12
bsl sound_instance "get_pos()"
pop static _objects 48
psh static _objects 12
bsl sound_instance "get_scaled_pos()"
pop static _objects 52
psh static _objects 12
bsl sound_instance "release()"
psh static _objects 12
bsl sound_instance "rewind()"
psh static _objects 12
bsl sound_instance "queue()"
psh static _objects 12
bsl sound_instance "undampen()"
psh static _objects 12
bsl sound_instance "dampen()"
psh static _objects 12
bsl sound_instance "dampen_guard()"
bsl _global_slc "create_null_sound()"
pop static _objects 56
psh static _objects 56
bsl sound_instance "get_volume()"
pop static _objects 60
psh static _objects 56
bsl sound_instance "is_valid()"
pop static _objects 64
psh str "NOPE"
bsl _global_slc "create_static_sound(str)"
pop static _objects 68
bsl _global_slc "get_static_sound()"
pop static _objects 72
psh str "TONE"
bsl _global_slc "create_static_sound(str)"
pop static _objects 76
bsl _global_slc "get_static_sound()"
pop static _objects 80
spn func _objects waiter
spn func _objects null_waiter
psh str "TONE"
psh imm 0
psh imm 0
psh imm 0
psh imm 4
psh imm 0
psh imm 0
psh imm 1
psh imm 9
bsl _global_slc "create_line_sound(str,vector3d,vector3d,num,num)"
pop static _objects 92
psh str "TONE"
psh imm 1
psh imm 1
psh imm 1
psh imm 0.5
psh imm 1
psh imm -1
psh imm 5
bsl _global_slc "play_3d_sound(str,vector3d,num,num,num,num)"
psh str "dir\\TONE.wav"
bsl _global_slc "play_sound(str)"
psh str "music"
psh imm 2
bsl _global_slc "set_volume_by_type(str,num)"
psh str "MUSIC"
bsl _global_slc "get_volume_by_type(str)"
pop static _objects 96
psh str "bogus"
bsl _global_slc "get_volume_by_type(str)"
pop static _objects 100
psh str "USER1"
psh imm 0.5
bsl _global_slc "set_volume_by_type(str,num)"
psh str "user2"
bsl _global_slc "get_volume_by_type(str)"
pop static _objects 104
psh imm 2
bsl _global_slc "set_music_volume(num)"
bsl _global_slc "get_music_volume()"
pop static _objects 108
psh imm -1
bsl _global_slc "set_sfx_volume(num)"
bsl _global_slc "get_sfx_volume()"
pop static _objects 112
psh imm 0.25
bsl _global_slc "set_movie_volume(num)"
bsl _global_slc "get_movie_volume()"
pop static _objects 116
psh imm 0.75
bsl _global_slc "set_voice_volume(num)"
bsl _global_slc "get_voice_volume()"
pop static _objects 120
psh imm 3
bsl _global_slc "set_speaker_mode(num)"
bsl _global_slc "get_speaker_mode()"
pop static _objects 124
psh imm 2
bsl _global_slc "set_speaker_mode(num)"
bsl _global_slc "get_speaker_mode()"
pop static _objects 128
psh imm 0
bsl _global_slc "set_speaker_mode(num)"
bsl _global_slc "get_speaker_mode()"
pop static _objects 132
bsl _global_slc "get_default_speaker_mode()"
pop static _objects 136
psh imm 0.8
bsl _global_slc "set_master_volume(num)"
psh imm 1
bsl _global_slc "set_dampen_value(num)"
psh imm 0
bsl _global_slc "enable_all_sound_interfaces(num)"
psh str "music\\SONG_A.wav"
bsl _global_slc "play_music(str)"
psh str "SONG_B"
bsl _global_slc "play_music_now(str)"
bsl _global_slc "is_music_playing()"
pop static _objects 140
bsl _global_slc "is_music_queued()"
pop static _objects 144
ret
end
function waiter()
psh static _objects 12
bsl sound_instance "wait_for_play()"
psh imm 1
pop static _objects 84
bsl "wait_frame()"
psh static _objects 12
bsl sound_instance "is_playing()"
pop static _objects 148
psh imm 0.5
bsl _global_slc "dampen_all_instances(num)"
psh static _objects 12
bsl sound_instance "stop()"
psh static _objects 12
bsl sound_instance "is_valid()"
pop static _objects 152
bsl _global_slc "pause_all_sounds()"
bsl _global_slc "unpause_all_sounds()"
bsl _global_slc "undampen_all_instances()"
psh str "SONG_B"
bsl _global_slc "play_music(str)"
bsl "wait_frame()"
bsl _global_slc "stop_all_sounds()"
bsl _global_slc "get_static_sound()"
bsl sound_instance "is_valid()"
pop static _objects 156
bsl _global_slc "stop_music()"
ret
end
function null_waiter()
bsl _global_slc "create_null_sound()"
bsl sound_instance "wait_for_play()"
psh imm 1
pop static _objects 88
ret
end
)sx";

// The sound instances and the global functions against the sound library, the music through
// a game's music track.
class sound_inst_lib : public object_lib_level
{
protected:
  // Puts the sound bank on the test's disc and replaces the global hooks; the test loads the
  // script afterwards, when both are in place.
  sound_inst_lib()
  {
    console::dvd::set_root(disc.disc.path());
    // The bank has no NOPE, the name the script uses for a missing source.
    sound.write_bank({tone_source("TONE", 440.0f, 1.0f), tone_source("LOOP", 300.0f, 0.1f, SOX_FLAG_LOOP),
                      tone_source("SONG_A", 500.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC),
                      tone_source("SONG_B", 600.0f, 0.1f, SOX_FLAG_LOOP, SOX_MUSIC)},
                     disc.disc);
    sound.reset();
    // The script loads TONE and LOOP itself but neither song, so the songs are loaded here.
    soxLoadSource("SONG_A");
    soxLoadSource("SONG_B");
    // Saved before the first hook is replaced, so the destructor can put back the whole set.
    saved = g_scriptlib_hooks;
    // The lambdas capture nothing and reach the track through the static the_music, which must
    // therefore be set before a script asks for music.
    g_scriptlib_hooks.play_music = [](const pstring& track) { the_music->play(track); };
    g_scriptlib_hooks.stop_music = [] { the_music->stop(); };
    g_scriptlib_hooks.is_music_playing = [] { return the_music->is_playing(); };
    g_scriptlib_hooks.is_music_playing_now = [] { return the_music->is_playing_now(); };
    g_scriptlib_hooks.default_speaker_mode = [] { return 0; };
    the_music = &music;
  }
  ~sound_inst_lib() override
  {
    // The hooks are global and outlive the test; left in place they would call through a null
    // the_music.
    g_scriptlib_hooks = saved;
    the_music = nullptr;
    // The script turns all sound interfaces off with a global switch, so it is turned on again for
    // the tests that follow.
    sound_interface::enable_all_sound_interfaces(true);
  }
  // A world frame, then the game's music and the sound library's frame.
  void sound_frame()
  {
    // The script runs first, so the music and the sound library see its requests in the same call.
    frame();
    music.update(0.25f);
    sound.frame();
  }

  sound_fixture sound;
  game_music music;
  scriptlib_hooks saved;
  static game_music* the_music;
};

game_music* sound_inst_lib::the_music = nullptr;

TEST_F(sound_inst_lib, sound_instances_and_the_global_functions_drive_the_sound_library)
{
  load(sound_script, "");
  ASSERT_TRUE(script::gso) << reports;
  // Drops the messages from loading, so the searches below find only what was reported from the
  // first frame on.
  reports.clear();
  sound_frame();
  EXPECT_GT(num(0), 0.0f);
  // 16777216 is 2 to the 24th. A float holds every whole number up to there exactly, so the
  // source's number survives being a script number.
  EXPECT_LT(num(0), 16777216.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_GT(num(8), 0.0f);
  // The ranges were given for sounds\LOOP.wav and the sound was created as LOOP, so this also
  // shows that both names lead to one source and that a new sound takes its source's ranges.
  EXPECT_FLOAT_EQ(soxGetSoundParam(word(160), SOX_PARAM_MIN_RANGE), 10.0f) << "the source's ranges, truncated";
  EXPECT_FLOAT_EQ(soxGetSoundParam(word(160), SOX_PARAM_MAX_RANGE), 50.0f);
  // Sounds are read with word() because the script stores them as raw handles, not as numbers.
  const unsigned int tone = word(12);
  ASSERT_NE(tone, 0u);
  EXPECT_EQ(word(16), 0u);
  EXPECT_NE(reports.find("Script bug.  Could not find sound source for NOPE"), std::string::npos) << reports;
  EXPECT_EQ(num(20), 1.0f) << "status 2: ready";
  EXPECT_EQ(num(24), 1.0f);
  EXPECT_EQ(num(28), 0.0f);
  EXPECT_EQ(num(32), 0.0f);
  EXPECT_EQ(num(36), 1.0f) << "1.5 clamped";
  EXPECT_EQ(num(40), 0.0f) << "-0.2 clamped";
  EXPECT_NE(reports.find("set_volume call has crazy value 1.5 (needs to be in 0..1)"), std::string::npos);
  EXPECT_NE(reports.find("set_volume call has crazy value -0.2 (needs to be in 0..1)"), std::string::npos);
  EXPECT_EQ(reports.find("crazy value 0 "), std::string::npos) << "a pitch of 0 is fine";
  EXPECT_NE(reports.find("set_pitch call has crazy value -1 (needs to be in >0.0)"), std::string::npos);
  // The script set 0 just before the -1, so 0 is expected whether the -1 is clamped or ignored.
  EXPECT_EQ(num(44), 0.0f);
  EXPECT_FLOAT_EQ(soxGetSoundParam(tone, SOX_PARAM_MIN_RANGE), 2.0f);
  EXPECT_FLOAT_EQ(soxGetSoundParam(tone, SOX_PARAM_MAX_RANGE), 8.0f);
  // The script called set_pos(3) before both readings, and the position still reads 0.
  EXPECT_EQ(num(48), 0.0f);
  EXPECT_EQ(num(52), 0.0f);
  EXPECT_NE(reports.find("Rewind is not supported under SOX, so please stop using it."), std::string::npos);
  // The null sound is handle 0; asking it for its volume and validity answers 0 instead of
  // failing.
  EXPECT_EQ(word(56), 0u);
  EXPECT_EQ(num(60), 0.0f);
  EXPECT_EQ(num(64), 0.0f);
  EXPECT_EQ(num(68), 0.0f);
  EXPECT_EQ(word(72), 0u) << "no static sound for a missing name";
  EXPECT_EQ(num(76), 1.0f);
  EXPECT_NE(word(80), 0u);
  const unsigned int line = word(92);
  ASSERT_NE(line, 0u);
  EXPECT_EQ(soxGetSoundStatus(line), SOX_STATUS_READY) << "made, not started";
  float middle[3] = {};
  // The line runs from (0, 0, 0) to (4, 0, 0), so the emitter belongs at x = (0 + 4) / 2 = 2.
  ASSERT_TRUE(soxGetEmitterPosition(soxGetSoundEmitter(line), middle));
  EXPECT_EQ(middle[0], 2.0f) << "between the two points";
  EXPECT_FLOAT_EQ(soxGetSoundParam(line, SOX_PARAM_MAX_RANGE), 9.0f);
  EXPECT_EQ(num(96), 2.0f) << "set by a type name in any case, unclamped";
  // The answer is -1 both for an unknown type name and for a known type that has no volume of its
  // own.
  EXPECT_EQ(num(100), -1.0f);
  EXPECT_EQ(num(104), -1.0f);
  EXPECT_NE(reports.find("USER1 sounds have no volume of their own"), std::string::npos) << reports;
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(sound.fatals.empty()) << sound.fatals.front();
  // set_music_volume(2) is clamped to 1, while the same 2 given by type name was kept; the script
  // read static 96 before this call changed the volume.
  EXPECT_EQ(num(108), 1.0f);
  EXPECT_EQ(num(112), 0.0f);
  EXPECT_EQ(soxGetVolume(SOX_AMBIENT), 0.0f) << "the effects' volume is the ambience's";
  EXPECT_EQ(num(116), 0.25f);
  EXPECT_EQ(num(120), 0.75f);
  EXPECT_EQ(num(124), 1.0f) << "3 is no mode: still stereo";
  EXPECT_EQ(num(128), 2.0f);
  // The script's last call set mode 0, so mono in the library is the script's 0; the 2 above was
  // read before that call.
  EXPECT_EQ(soxGetSpeakerMode(), SOX_SPEAKER_MONO);
  EXPECT_EQ(num(132), 0.0f);
  EXPECT_EQ(num(136), 0.0f);
  EXPECT_FALSE(sound_interface::sound_interfaces_enabled);
  EXPECT_EQ(num(140), 1.0f) << "the music plays";
  EXPECT_EQ(num(144), 0.0f);
  EXPECT_EQ(num(84), 0.0f) << "a wait to play lasts a frame at least";
  // The waiting thread has made only its first call, which leaves the sound ready but not started.
  EXPECT_EQ(soxGetSoundStatus(tone), SOX_STATUS_READY);

  // Second frame: the wait finds the sound ready, starts it and returns; the thread sets static 84
  // and waits for the next frame.
  sound_frame();
  EXPECT_EQ(num(84), 1.0f) << "ready at its second call: started";
  // Third frame: the thread reads is_playing(), stops the sound, tests its validity and asks for
  // SONG_B while music is on. It then waits a frame, so the fade can be seen here before
  // stop_music() runs.
  sound_frame();
  EXPECT_EQ(num(148), 1.0f);
  EXPECT_EQ(num(152), 0.0f) << "stopped and released";
  EXPECT_EQ(music.get_state(), game_music::FADING) << "a second track fades the first out";
  // Fourth frame: the thread finishes with stop_all_sounds(), the validity of the static sound and
  // stop_music().
  sound_frame();
  EXPECT_EQ(num(156), 0.0f) << "every sound stopped";
  EXPECT_TRUE(music.get_queued_track() == pstring()) << "stop_music forgets the queued track";
  // The wait for the null sound gives up at its 61st call after the first.
  for (int frame_number = 5; frame_number <= 61; ++frame_number)
    sound_frame();
  // Four frames ran before the loop and the loop adds 57, which makes 61. The first wait call on
  // the null sound came in frame 1, so the 61st call after it falls in frame 62 and the thread
  // must still be waiting here.
  EXPECT_EQ(num(88), 0.0f);
  sound_frame();
  EXPECT_EQ(num(88), 1.0f);
}
} // namespace
