/*
 * Takes game settings through saving, loading and status checks on memory-card images kept in a
 * temporary directory. The fixture puts a good card in slot 0, points the global game at its own
 * game and gives that a fresh settings object. Card contents are seen through a cache, so a test
 * that changes a card by another route must invalidate or reload the cache before it asks the
 * settings anything. Results come back as small status numbers, and many tests also compare raw
 * bytes to show what a failed load or save left alone.
 */
#include "game/game_settings.h"

#include "console/card.h"
#include "console/dvd.h"
#include "console/byte_order.h"
#include "core/pstring.h"
#include "game/game.h"
#include "game/storage_one.h"
#include "platform/input/input_mgr.h"
#include "platform/sound/soxx_wrapper.h"
#include "platform/storage/storage_unit.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace card = console::card;

namespace {

// Reads in binary so that no byte is translated; a file that cannot be opened gives an empty
// string.
std::string contents(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class settings_test : public testing::Test
{
protected:
  // The card goes in and the global game pointer is set before the settings object is made; the
  // reload then makes the cache look at the inserted card.
  settings_test()
  {
    // Volumes reach the sound library only while it has a level.
    sound.write_bank({tone_source("A", 300.0f, 0.1f)});
    sound.reset();
    console::dvd::set_root(dir.path());
    insert(0);
    g_game_ptr = &the_game;
    the_game.set_level_num(1);
    settings = std::make_unique<game_settings>();
    the_game.set_gamefile(settings.get());
    cache.reload_storage_unit(-2);
  }
  // The settings object lets go of the cards when it is destroyed, so it goes while the slots and
  // the game pointer are still set. The roots are cleared here because the directory is removed
  // only later, with the members.
  ~settings_test() override
  {
    settings.reset();
    g_game_ptr = nullptr;
    g_num_levels = 24;
    card::set_slot_root(0, {});
    card::set_slot_root(1, {});
    console::dvd::set_root({});
  }
  std::filesystem::path slot_dir(int slot) const { return dir.path() / ("slot" + std::to_string(slot)); }
  // Leaves the cache alone: a test that swaps a card has to reload afterwards. The default layout
  // is a formatted, usable card.
  void insert(int slot, const card::image_layout& layout = {})
  {
    ASSERT_TRUE(card::make_image(slot_dir(slot), layout));
    card::set_slot_root(slot, slot_dir(slot));
  }
  // Writes a file of our own making through the storage layer, as another program might.
  void put_file(int slot, const std::vector<std::uint8_t>& bytes)
  {
    storage_unit unit(slot);
    ASSERT_TRUE(unit.save_file(save_game_file::file_name, bytes.data(), static_cast<unsigned>(bytes.size()), nullptr,
                               nullptr, nullptr, nullptr, nullptr, true, true));
    // The write went round the cache, which could otherwise still answer with what it read before.
    cache.invalidate_cache(slot);
  }
  // The size check catches a short or failed read; the buffer starts as zeros, so such a read
  // returns no stray bytes.
  std::vector<std::uint8_t> get_file(int slot)
  {
    std::vector<std::uint8_t> bytes(save_game_file::size);
    storage_unit unit(slot);
    EXPECT_EQ(unit.load_file(save_game_file::file_name, bytes.data(), save_game_file::size, nullptr, true, true),
              save_game_file::size);
    return bytes;
  }
  float num(const char* key)
  {
    // An unlikely starting value, so a failed lookup is not mistaken for a stored number.
    float value = -99.0f;
    EXPECT_TRUE(settings->get_num(pstring(key), value)) << key;
    return value;
  }

  sound_fixture sound;
  temp_dir dir;
  storage_mgr manager;
  storage_one cache;
  game the_game;
  std::unique_ptr<game_settings> settings;
};

TEST_F(settings_test, named_values_convert_by_field_type)
{
  // Whole-number fields drop the fraction towards zero: 2.9 becomes 2, and -7.8 below becomes -7,
  // not -8.
  EXPECT_TRUE(settings->set_num(pstring("DIFFICULTY"), 2.9f));
  EXPECT_EQ(num("DIFFICULTY"), 2.0f);
  // A flag becomes 1 for a value that is not zero; plain truncation of 0.5 would have given 0.
  settings->set_num(pstring("COMBO_KJW"), 0.5f);
  EXPECT_EQ(num("COMBO_KJW"), 1.0f);
  settings->set_num(pstring("CHECKPOINT"), -7.8f);
  EXPECT_EQ(num("CHECKPOINT"), -7.0f);
  EXPECT_EQ(num("HERO_HEALTH"), 200.0f);
  // A failed lookup must leave the caller's variable as it was.
  float untouched = 42.0f;
  EXPECT_FALSE(settings->get_num(pstring("NO_SUCH_KEY"), untouched));
  EXPECT_EQ(untouched, 42.0f);
  EXPECT_FALSE(settings->set_num(pstring("NO_SUCH_KEY"), 1.0f));

  stringx name;
  EXPECT_TRUE(settings->set_str(pstring("HERO_NAME"), stringx("plrgrimbo")));
  EXPECT_TRUE(settings->get_str(pstring("HERO_NAME"), name));
  EXPECT_STREQ(name.c_str(), "plrgrimbo");
  // A numeric field is refused when read as text.
  EXPECT_FALSE(settings->get_str(pstring("DIFFICULTY"), name));
}

TEST_F(settings_test, options_apply_to_the_running_systems)
{
  // Volumes are held between 0 and 1, so 1.5 is stored as 1 and -0.5 reaches the sound library as
  // 0.
  set_options(1, 1.5f);
  EXPECT_EQ(get_options(1), 1.0f);
  set_options(0, -0.5f);
  EXPECT_EQ(soxxGetVolume(SOX_SFX), 0.0f);
  set_options(6, 1.0f);
  // An out-of-range 3 leaves this option at 1.
  set_options(6, 3.0f);
  EXPECT_EQ(get_options(6), 1.0f);
  EXPECT_EQ(get_options(14), 0.0f);
  set_options(7, 5.2f);
  EXPECT_EQ(get_options(7), 5.0f);
  set_options(7, 9.0f);  // a costume that only a code gives
  EXPECT_EQ(get_options(7), -1.0f);
  // Setting this option shows up as bonus state 16.
  set_options(12, 1.0f);
  EXPECT_TRUE(settings->bonus_get_state(16));
  set_options(5, 0.0f);
}

TEST_F(settings_test, settings_survive_a_save_and_a_load_through_the_card)
{
  settings->set_num(pstring("BASIC_COMBAT_KILLS"), 12.0f);
  settings->set_num(pstring("RUN_SENSITIVITY"), 0.25f);
  settings->set_num(pstring("M6B_BONUS4"), 300.0f);
  settings->set_str(pstring("HERO_NAME"), stringx("fakehero"));
  set_options(3, 0.75f);
  the_game.set_level_num(7);
  the_game.set_system_date({2004, 5, 3, 12, 8, 30, 1});
  ASSERT_EQ(settings->save_settings(0, 3), 1);

  const std::vector<std::uint8_t> file = get_file(0);
  // The version text sits at byte 2; the tests for unusable files change its first character.
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[2]), "07:58:41");
  // Records of 592 bytes follow a 32-byte header, and 32 + 592 * 8 = 4768, so the number of the
  // last slot saved stands just past eight records, with the date after it.
  EXPECT_EQ(be_s32(&file[4768]), 3);
  EXPECT_EQ(be_s16(&file[4772]), 2004);
  // Record 3 starts at 32 + 592 * 3 = 1808 and opens with the level. Numbers are stored big-endian
  // whatever the host uses.
  EXPECT_EQ(be_s32(&file[32 + 592 * 3]), 7);
  EXPECT_EQ(be_s16(&file[32 + 592 * 3 + 164]), 12);
  // The options are four-byte floats from byte 68 of the record, so option 3 lies 12 bytes further
  // on.
  EXPECT_EQ(be_f32(&file[32 + 592 * 3 + 68 + 12]), 0.75f);

  settings = std::make_unique<game_settings>();  // the old one lets go of the cards
  the_game.set_gamefile(settings.get());
  cache.reload_storage_unit(-2);
  // The level and the volume are spoiled on purpose, so the matching values below can come only
  // from the load.
  the_game.set_level_num(0);
  set_options(3, 0.0f);
  // The count and a slot's level can be read before that slot is loaded.
  EXPECT_EQ(settings->get_num_saved_games(0), 1);
  EXPECT_EQ(settings->get_game_level(3), 7);
  ASSERT_TRUE(settings->load_game_settings(0, 3));
  EXPECT_EQ(num("BASIC_COMBAT_KILLS"), 12.0f);
  EXPECT_EQ(num("RUN_SENSITIVITY"), 0.25f);
  EXPECT_EQ(num("M6B_BONUS4"), 300.0f);
  stringx name;
  settings->get_str(pstring("HERO_NAME"), name);
  EXPECT_STREQ(name.c_str(), "fakehero");
  EXPECT_EQ(the_game.get_level_num(), 7);
  EXPECT_EQ(get_options(3), 0.75f);
  EXPECT_EQ(g_status_health_point, 200);
  EXPECT_EQ(settings->check_to_save(0, 3), 0);
}

TEST_F(settings_test, a_second_save_keeps_the_other_slots)
{
  the_game.set_level_num(4);
  ASSERT_EQ(settings->save_settings(0, 0), 1);
  the_game.set_level_num(9);
  // Saving rewrites a file that holds every slot, so the record of slot 0 has to be carried over;
  // losing it would make the count 1.
  ASSERT_EQ(settings->save_settings(0, 5), 1);
  EXPECT_EQ(settings->get_num_saved_games(0), 2);
  EXPECT_EQ(settings->get_game_level(0), 4);
  EXPECT_EQ(settings->get_game_level(5), 9);
}

TEST_F(settings_test, unusable_files_fail_to_load_and_stay_as_they_were)
{
  save_game_file other_build;
  // Changes the version text but is given a valid checksum below, so the version is the only thing
  // wrong.
  other_build.data()[2] = 'X';
  game_data record;
  record.set_used(true);
  record.set_level(3);
  other_build.set_slot(0, record);
  other_build.store_checksum();
  save_game_file bad_sum = other_build;
  // Puts back the right first character after the checksum was stored: the version matches now,
  // but the sum does not.
  bad_sum.data()[2] = '0';
  const std::vector<std::uint8_t> versions(other_build.data(), other_build.data() + save_game_file::size);
  const std::vector<std::uint8_t> damaged(bad_sum.data(), bad_sum.data() + save_game_file::size);
  // A short file reads with the zeros that fill its sector, so its checksum fails.
  const std::vector<std::uint8_t> short_file(versions.begin(), versions.begin() + 1000);

  for (const auto* bytes : {&versions, &damaged, &short_file}) {
    put_file(0, *bytes);
    const std::string before = contents(slot_dir(0) / "card.img");
    // A marker in memory: a load that fails must not overwrite the current settings.
    settings->set_num(pstring("BASIC_COMBAT_KILLS"), 5.0f);
    EXPECT_FALSE(settings->load_game_settings(0, 0));
    EXPECT_EQ(settings->get_storage_unit_status(0), 1);
    EXPECT_EQ(num("BASIC_COMBAT_KILLS"), 5.0f);
    EXPECT_EQ(settings->get_num_saved_games(0), 0);
    // A file with another version counts as no save (-1), while a failed checksum counts as damage
    // (-3).
    EXPECT_EQ(settings->load_most_recent_game(), bytes == &versions ? -1 : -3);
    EXPECT_EQ(contents(slot_dir(0) / "card.img"), before);
  }
  EXPECT_EQ(the_game.get_last_memory_card_check(), 2);
}

TEST_F(settings_test, a_card_layer_sum_failure_is_a_failure)
{
  ASSERT_EQ(settings->save_settings(0, 1), 1);
  {
    // The work area must stay valid and 32-byte aligned for as long as the card is mounted.
    alignas(32) static unsigned char work[card::work_area_size];
    card::file_info info;
    card::stat stat;
    ASSERT_EQ(card::mount(0, work, nullptr), card::ready);
    ASSERT_EQ(card::open(0, save_game_file::file_name, &info), card::ready);
    card::get_status(0, info.file_no, &stat);
    // Overwriting the last four bytes of the file spoils the card layer's own sum, not the
    // checksum inside the save.
    ASSERT_EQ(card::write(&info, "\1\2\3\4", 4, static_cast<std::int32_t>(stat.length - 4)), card::ready);
    card::unmount(0);
  }
  cache.invalidate_cache(0);
  EXPECT_FALSE(settings->load_game_settings(0, 1));
  EXPECT_EQ(settings->get_storage_info(0), -4);
  EXPECT_EQ(settings->load_most_recent_game(), -3);
}

TEST_F(settings_test, saving_replaces_an_unusable_file)
{
  save_game_file other_build;
  other_build.data()[2] = 'X';
  other_build.store_checksum();
  put_file(0, std::vector<std::uint8_t>(other_build.data(), other_build.data() + save_game_file::size));
  the_game.set_level_num(2);
  // A file of another version does not block a save: it is replaced, and the status goes back to
  // 0.
  ASSERT_EQ(settings->save_settings(0, 6), 1);
  EXPECT_TRUE(settings->load_game_settings(0, 6));
  EXPECT_EQ(settings->get_storage_unit_status(0), 0);
}

TEST_F(settings_test, card_states_surface_as_storage_info)
{
  struct row {
    card::image_layout layout;
    int info;
  };
  card::image_layout other, unformatted, big_sectors, foreign;
  other.is_memory_card = false;
  unformatted.formatted = false;
  big_sectors.sector_size = 16384;
  foreign.encoding = 1;
  for (const row& r : {row{{}, 0}, row{other, -7}, row{unformatted, -5}, row{big_sectors, -6}, row{foreign, -8}}) {
    insert(0, r.layout);
    cache.reload_storage_unit(-2);
    EXPECT_EQ(settings->get_storage_info(0), r.info);
  }
  EXPECT_EQ(settings->get_storage_info(1), -2);
  EXPECT_EQ(settings->save_settings(1, 0), 0);
  EXPECT_FALSE(settings->load_game_settings(1, 0));
  // Slot 0 still holds the last row's card, which cannot be used, and slot 1 is empty, so no unit
  // can take a save.
  EXPECT_EQ(settings->check_for_storage_space(), -1);

  insert(0, unformatted);
  cache.reload_storage_unit(-2);
  // An unformatted card refuses the save until it is formatted, and the cache sees the new state
  // only after a reload.
  EXPECT_EQ(settings->save_settings(0, 0), 0);
  EXPECT_TRUE(settings->format_storage_unit(0));
  cache.reload_storage_unit(-2);
  EXPECT_EQ(settings->get_storage_info(0), 0);
  EXPECT_EQ(settings->check_for_storage_space(), 1);
}

TEST_F(settings_test, a_full_card_has_no_room_for_a_save)
{
  alignas(32) static unsigned char work[card::work_area_size];
  card::file_info info;
  ASSERT_EQ(card::mount(0, work, nullptr), card::ready);
  // One foreign file of 59 * 8192 = 483328 bytes leaves too little room for a save on the default
  // card.
  ASSERT_EQ(card::create(0, "other game", 59 * 8192, &info), card::ready);
  card::unmount(0);
  cache.reload_storage_unit(-2);
  EXPECT_EQ(settings->get_storage_info(0), -3);
  EXPECT_TRUE(settings->does_storage_out_of_space(0));
  EXPECT_EQ(settings->check_for_storage_space(), -1);
  EXPECT_EQ(settings->save_settings(0, 0), 0);
}

TEST_F(settings_test, a_failed_save_leaves_the_old_file_whole)
{
  the_game.set_level_num(3);
  ASSERT_EQ(settings->save_settings(0, 0), 1);
  const std::vector<std::uint8_t> before = get_file(0);
  // A directory under the temporary file's name makes writing the card image fail, and the old
  // image must survive that.
  std::filesystem::create_directory(slot_dir(0) / "card.img.tmp");
  the_game.set_level_num(8);
  EXPECT_LE(settings->save_settings(0, 0), 0);
  std::filesystem::remove(slot_dir(0) / "card.img.tmp");
  EXPECT_EQ(get_file(0), before);
}

TEST_F(settings_test, advancing_a_level_on_save)
{
  the_game.set_level_num(15);
  the_game.set_advance_to_next_level(true);
  // The save stores the level after the current one and clears the request, so it has to be set
  // again for the next save. From 15 comes 16, but from 16 comes 18: level 17 is skipped.
  ASSERT_EQ(settings->save_settings(0, 0), 1);
  EXPECT_EQ(settings->get_game_level(0), 16);
  the_game.set_advance_to_next_level(true);
  ASSERT_EQ(settings->save_settings(0, 0), 1);
  EXPECT_EQ(settings->get_game_level(0), 18);
  EXPECT_EQ(the_game.get_level_num(), 18);
  EXPECT_FALSE(the_game.get_advance_to_next_level());
}

TEST_F(settings_test, another_write_of_the_card_is_noticed)
{
  ASSERT_EQ(settings->save_settings(0, 2), 1);
  // 0 is the slot just saved on an unchanged card, 1 another slot, and 3 below a card written
  // since by someone else.
  EXPECT_EQ(settings->check_to_save(0, 2), 0);
  EXPECT_EQ(settings->check_to_save(0, 1), 1);
  game_settings other;
  the_game.set_level_num(11);
  ASSERT_EQ(other.save_settings(0, 4), 1);
  EXPECT_EQ(settings->check_to_save(0, 2), 3);
  // Saving to the last slot is refused once the card has changed, so the other object's save is
  // not overwritten unasked.
  EXPECT_EQ(settings->save_settings_to_last(), -2);
}

TEST_F(settings_test, the_most_recent_save_wins)
{
  insert(1);
  cache.reload_storage_unit(-2);
  the_game.set_level_num(5);
  the_game.set_system_date({2004, 1, 1, 1, 0, 0, 0});
  ASSERT_EQ(settings->save_settings(0, 0), 1);
  the_game.set_level_num(6);
  the_game.set_system_date({2004, 2, 1, 1, 0, 0, 0});
  ASSERT_EQ(settings->save_settings(1, 0), 1);
  the_game.set_level_num(0);
  // Both cards hold a save; the February one in slot 1 wins and its level, 6, is returned.
  EXPECT_EQ(settings->load_most_recent_game(), 6);
  EXPECT_EQ(settings->get_last_unit(), 1);

  // The answer is 1 when the first date is the older and 2 otherwise, equal dates included.
  EXPECT_EQ(game_settings::get_older_system_time({2004, 1, 1, 1, 0, 0, 0}, {2004, 1, 1, 1, 0, 0, 0}), 2);
  EXPECT_EQ(game_settings::get_older_system_time({2005, 1, 1, 1, 0, 0, 0}, {2004, 6, 1, 1, 0, 0, 0}), 2);
  EXPECT_EQ(game_settings::get_older_system_time({2004, 1, 1, 1, 0, 0, 0}, {2004, 1, 5, 1, 0, 0, 1}), 1);
}

}  // namespace

TEST_F(settings_test, a_loaded_save_switches_rumble_as_its_vibration_option_says)
{
  input_mgr inputs;
  // Off, on and off again, so the switch is seen to work in both directions.
  for (float vibration : {0.0f, 1.0f, 0.0f}) {
    settings->set_num(pstring("VIBRATION"), vibration);
    ASSERT_EQ(settings->save_settings(0, 2), 1);
    // The opposite value is set after saving, so the state checked below has to come from the
    // load.
    settings->set_num(pstring("VIBRATION"), 1.0f - vibration);
    ASSERT_TRUE(settings->load_game_settings(0, 2));
    EXPECT_EQ(inputs.is_rumble_disabled(), vibration == 0.0f) << vibration;
  }
  // The loop ended with rumble disabled, so loading the most recent save must switch it on again.
  settings->set_num(pstring("VIBRATION"), 1.0f);
  ASSERT_EQ(settings->save_settings(0, 2), 1);
  EXPECT_EQ(settings->load_most_recent_game(), the_game.get_level_num());
  EXPECT_FALSE(inputs.is_rumble_disabled());
}
