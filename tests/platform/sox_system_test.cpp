/*
 * Tests how a level's sound is brought up: a reset reads the sound list, copies the audio image
 * into auxiliary RAM and checks the samples against the list. A bank is written to the fixture's
 * disc first, often damaged on purpose, then the reset is run and soxIsActive, the reports and the
 * fatal errors are compared. A fault in the list or in the image as a whole leaves the level
 * without sound, whereas a fault in one source's samples is reported and the system stays active.
 */
#include "console/dvd.h"
#include "platform/sound/sox_system.h"

#include "console/audio.h"
#include "console/byte_order.h"
#include "platform/sound/sox_sound.h"
#include "support/sound_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class sox_system_test : public testing::Test
{
protected:
  sound_fixture sound;

  // Looks for the text anywhere in a report, so tests can leave out parts of a message that vary;
  // with no reports the answer is false.
  bool any_report_names(const std::vector<std::string>& reports, const std::string& text)
  {
    for (const std::string& r : reports)
      if (r.find(text) != std::string::npos)
        return true;
    return false;
  }
};

}

TEST_F(sox_system_test, a_level_loads_its_sources_by_name_in_any_case_once)
{
  sound_bank_source none = tone_source("SILENT", 100.0f, 0.1f);
  none.has_data = false;
  sound.write_bank({tone_source("DOOR_OPEN", 300.0f, 0.1f), tone_source("Wind", 200.0f, 0.3f), none});
  sound.reset();
  ASSERT_TRUE(soxIsActive());
  const unsigned int door = soxLoadSource("door_open");
  ASSERT_NE(door, 0u);
  // The low bits of a source handle are its slot, and the first source loaded gets slot 0. Loading
  // it again under another spelling returns the same handle and does not raise the count.
  EXPECT_EQ(door & SOX_HANDLE_INDEX_MASK, 0u);
  EXPECT_EQ(soxLoadSource("Door_Open"), door);
  EXPECT_EQ(sox.loaded_sources, 1u);
  EXPECT_EQ(soxGetSource("DOOR_OPEN", false), door);
  EXPECT_STREQ(soxGetSourceName(door)->name, "DOOR_OPEN");
  // soxGetSource finds sources that are already loaded, so WIND gives 0 although the list has it.
  // Its second argument decides whether a miss is a fatal error; soxLoadSource answers a miss, or
  // a source without data, with a plain 0.
  EXPECT_EQ(soxGetSource("WIND", false), 0u);
  EXPECT_NE(soxLoadSource("WIND"), 0u);
  EXPECT_EQ(soxLoadSource("SILENT"), 0u);
  EXPECT_EQ(soxLoadSource("NOTHING"), 0u);
  EXPECT_EQ(soxGetSource("NOTHING", true), 0u);
  ASSERT_EQ(sound.fatals.size(), 1u);
  EXPECT_EQ(sound.fatals[0], "soxGetSource: unable to find source 'NOTHING'.\n");
  EXPECT_TRUE(sound.reports.empty());
}

TEST_F(sox_system_test, the_level_audio_lands_in_auxiliary_ram_after_the_silent_buffer)
{
  // 65,536 bytes exactly, then one short piece past it.
  for (std::size_t bytes : {std::size_t{65536}, std::size_t{65536 + 100}}) {
    std::string image(bytes, '\0');
    // Cut to a byte, i * 7 + 3 runs 3, 10, 17 and so on through all 256 values before it repeats,
    // so a piece that lands a few bytes off does not compare equal.
    for (std::size_t i = 0; i < bytes; ++i)
      image[i] = static_cast<char>(i * 7 + 3);
    sound.write_bank({tone_source("A", 300.0f, 0.1f)});
    // Replaces the image that write_bank has just stored, so it has to come after it. The sound
    // list stays valid, which is enough for the level to become active.
    sound.disc.write(std::string("gcsound/ENGLISH/") + sound_fixture::level + ".gsw", image);
    sound.reset();
    ASSERT_TRUE(soxIsActive());
    const unsigned char* aram = console::audio::ar_memory();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(aram + sox.sample_area_address), bytes), image);
    // The silent buffer is 2,048 zero bytes directly in front of the samples.
    EXPECT_EQ(sox.sample_area_address, sox.silent_buffer_address + 2048);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(aram + sox.silent_buffer_address), 2048), std::string(2048, '\0'));
  }
}

TEST_F(sox_system_test, source_types_read_in_any_case)
{
  const std::pair<const char*, _soxSourceTypeEnum> rows[] = {
      {"ambient", SOX_AMBIENT}, {"SFX", SOX_SFX},     {"Music", SOX_MUSIC}, {"user2", SOX_USER2},
      {"MOVIE", SOX_MOVIE},     {"N/A", SOX_TYPE_NA}, {"", SOX_TYPE_NA},    {"loud", SOX_TYPE_NA},
  };
  for (const auto& [text, type] : rows)
    EXPECT_EQ(soxSourceTypeStringToEnum(text), type) << text;
}

TEST_F(sox_system_test, a_missing_sound_list_leaves_the_level_without_sound)
{
  sound.reset();
  EXPECT_FALSE(soxIsActive());
  ASSERT_EQ(sound.reports.size(), 1u);
  EXPECT_EQ(sound.reports[0], "Couldn't open sound list 'ENGLISH/level.snd'.\n");
  EXPECT_EQ(soxLoadSource("A"), 0u);
  // Nothing is expected of this call but that it returns: the game goes on advancing frames in a
  // level without sound.
  soxFrameAdvance(0.1f);
}

TEST_F(sox_system_test, bad_sound_lists_and_audio_images_are_refused_with_their_file)
{
  const std::string list_name = std::string("gcsound/ENGLISH/") + sound_fixture::level + ".snd";
  const std::string image_name = std::string("gcsound/ENGLISH/") + sound_fixture::level + ".gsw";
  sound.write_bank({tone_source("A", 300.0f, 0.1f), tone_source("B", 300.0f, 0.1f)});
  const std::string good = write_sound_bank({tone_source("A", 300.0f, 0.1f), tone_source("B", 300.0f, 0.1f)}).sound_list;
  // Each row breaks one check and starts from a good list. The version is the big-endian word at
  // offset 4, the record count the one at 0x28: it claims 3 where two records were written. The
  // last row keeps 20 bytes, which end before the count at offset 40.
  std::string bad_tag = good, bad_version = good, too_many = good;
  bad_tag[1] = 'X';
  put_be_u32(&bad_version[4], 0x00020000);
  put_be_u32(&too_many[0x28], 3);
  const std::pair<std::string, std::string> rows[] = {
      {bad_tag, "Corrupt SND file 'ENGLISH/level.snd'.\n"},
      {bad_version, "Unexpected version '0x20000' in SND file 'ENGLISH/level.snd'.\n"},
      {too_many, "Corrupt SND file 'ENGLISH/level.snd': 3 records do not fit in its 336 bytes.\n"},
      {good.substr(0, 20), "Corrupt SND file 'ENGLISH/level.snd'.\n"},
  };
  for (const auto& [list, message] : rows) {
    // Fatal errors from the row before are cleared, so that a size of 1 means this list gave
    // exactly one.
    sound.fatals.clear();
    sound.disc.write(list_name, list);
    sound.reset();
    EXPECT_FALSE(soxIsActive()) << message;
    ASSERT_EQ(sound.fatals.size(), 1u) << message;
    EXPECT_EQ(sound.fatals[0], message);
  }

  sound.disc.write(list_name, good);
  // The list is good again, so the missing image is the one fault left. The same holds for the
  // oversized image further down.
  std::filesystem::remove(sound.disc.path() / image_name);
  console::dvd::rescan();
  sound.fatals.clear();
  sound.reset();
  EXPECT_FALSE(soxIsActive());
  ASSERT_EQ(sound.fatals.size(), 1u);
  EXPECT_EQ(sound.fatals[0], "couldn't find level audio data file 'gcsound/ENGLISH/level.gsw'\n");

  // One byte more than auxiliary RAM holds beside the silent buffer.
  std::filesystem::resize_file(sound.disc.path() / list_name, good.size());
  {
    std::ofstream big(sound.disc.path() / image_name, std::ios::binary);
    // Seeking past the end and writing one byte gives a file of the offset plus one, 16,758,785
    // bytes, without writing the rest. One byte less would just fit.
    big.seekp(console::audio::aram_bytes - console::audio::aram_base_address - 2048);
    big.put('\0');
  }
  console::dvd::rescan();
  sound.fatals.clear();
  sound.reset();
  EXPECT_FALSE(soxIsActive());
  ASSERT_EQ(sound.fatals.size(), 1u);
  EXPECT_NE(sound.fatals[0].find("'gcsound/ENGLISH/level.gsw' of 16758785 bytes does not fit"), std::string::npos);
}

// Samples the audio image does not hold as the sound list places them are reported naming
// both files; that source plays nothing, the others play.
TEST_F(sox_system_test, samples_the_image_does_not_hold_where_the_list_places_them_are_reported_with_both_files)
{
  const std::string image_name = std::string("gcsound/ENGLISH/") + sound_fixture::level + ".gsw";
  const std::string image = write_sound_bank({tone_source("A", 300.0f, 0.1f)}).audio_image;
  ASSERT_GT(image.size(), 16u);
  std::string other_header = image, damaged_frame = image, full_scale = image;
  // A frame is 8 bytes, a header and 7 bytes of data, and the list holds a copy of the first
  // header. Changing one bit at offset 0 makes the two differ, while offset 8 is the second
  // frame's header, which has no copy and is checked by itself. Four bytes, as in the first row,
  // do not hold even one frame.
  other_header[0] = static_cast<char>(other_header[0] ^ 0x01);
  damaged_frame[8] = static_cast<char>(0xF0);
  // Three frames of the largest steps through the second pair (1, 0) hold the decoder at the rail.
  ASSERT_GT(image.size(), 48u);
  for (std::size_t frame = 2; frame < 5; ++frame)
  {
    full_scale[8 * frame] = static_cast<char>(0x1C);
    for (std::size_t b = 1; b < 8; ++b)
      full_scale[8 * frame + b] = static_cast<char>(0x77);
  }
  const std::pair<std::string, const char*> rows[] = {
      {image.substr(0, 4), "lie past its end"},
      {other_header, "start with another frame header than the sound list gives"},
      {damaged_frame, "hold a damaged frame header"},
      {full_scale, "decode to a run of full-scale samples, as damaged samples do"},
  };
  for (const auto& [bytes, fault] : rows) {
    SCOPED_TRACE(fault);
    // The bank is written again for each row and its image then overwritten, so the list keeps
    // describing the undamaged samples.
    sound.write_bank({tone_source("A", 300.0f, 0.1f)});
    sound.disc.write(image_name, bytes);
    sound.reports.clear();
    sound.reset();
    // Bad samples do not take the whole level's sound away: the reset still ends active.
    ASSERT_TRUE(soxIsActive());
    ASSERT_TRUE(any_report_names(sound.reports, "Level audio data file 'gcsound/ENGLISH/level.gsw'"));
    EXPECT_TRUE(any_report_names(sound.reports, "as sound list 'ENGLISH/level.snd' places them) " + std::string(fault)));
  }
}

TEST_F(sox_system_test, a_read_that_fails_during_the_transfer_ends_the_reset_without_sound)
{
  sound.write_bank({tone_source("A", 300.0f, 5.0f)});
  const std::filesystem::path image =
      sound.disc.path() / "gcsound" / "ENGLISH" / (std::string(sound_fixture::level) + ".gsw");
  // The image has to be larger than one piece of 65,536 bytes. Cut to 70,000 when the transfer
  // buffer is allocated, it still gives a full first piece, and the second finds 4,464 bytes where
  // the size taken earlier promised more.
  ASSERT_GT(std::filesystem::file_size(image), 65536u);
  // The file shrinks after it was opened, as a disc that stops reading would.
  sound.on_allocate(65536, [&] { std::filesystem::resize_file(image, 70000); });
  sound.reset();
  EXPECT_FALSE(soxIsActive());
  EXPECT_TRUE(any_report_names(sound.reports, "'gcsound/ENGLISH/level.gsw' could not be read at byte"));
  EXPECT_TRUE(any_report_names(sound.reports, "the level has no sound"));
}

TEST_F(sox_system_test, unknown_source_types_are_reported_at_load_and_play_at_full_volume)
{
  // Type 9 is unknown and reported once, at the reset; SOX_USER1 is known and not reported.
  // Neither has a type volume to scale by, so both play at full level, 8,000 a side. soxGetVolume
  // treats SOX_USER1 as a fatal error, so the empty list at the end shows that playing does not
  // raise it.
  sound.write_bank({tone_source("ODD", 300.0f, 0.5f, 0, 9), tone_source("USER", 300.0f, 0.5f, 0, SOX_USER1)});
  sound.reset();
  ASSERT_TRUE(soxIsActive());
  ASSERT_EQ(sound.reports.size(), 1u);
  EXPECT_EQ(sound.reports[0], "Sound list 'ENGLISH/level.snd': source 'ODD' has the unknown type 9; it plays at volume 1.0.\n");
  for (const char* name : {"ODD", "USER"}) {
    const unsigned int s = soxAddSound(soxLoadSource(name));
    soxPlaySound(s);
    const std::vector<std::int16_t> mix = sound.frames(3);
    EXPECT_NEAR(channel_rms(mix, 0, 1280), 16000.0 / 2.0, 150.0) << name;
    soxStopSound(s);
  }
  EXPECT_TRUE(sound.fatals.empty());
}

TEST_F(sox_system_test, source_parameters_are_what_new_sounds_start_with)
{
  sound.write_bank({tone_source("A", 300.0f, 0.5f)});
  sound.reset();
  const unsigned int a = soxLoadSource("A");
  // Source parameters have to be set before soxAddSound, which gives the new sound its starting
  // values. The minimum range is left alone and keeps the 10.0 of the bank, and the invalid
  // parameter 7 changes none of the values read back.
  soxSetSourceParam(a, SOX_PARAM_VOLUME, 0.25f);
  soxSetSourceParam(a, SOX_PARAM_MAX_RANGE, 50.0f);
  soxSetSourceParam(a, static_cast<_soxSoundParamEnum>(7), 1.0f);
  const unsigned int s = soxAddSound(a);
  EXPECT_EQ(soxGetSoundParam(s, SOX_PARAM_VOLUME), 0.25f);
  EXPECT_EQ(soxGetSoundParam(s, SOX_PARAM_MIN_RANGE), 10.0f);
  EXPECT_EQ(soxGetSoundParam(s, SOX_PARAM_MAX_RANGE), 50.0f);
  ASSERT_EQ(sound.fatals.size(), 1u);
  EXPECT_EQ(sound.fatals[0], "Unhandled parameter in soxSetSourceParam.\n");
}
