// Saving, loading and the storage units, run by assembled scripts against card images on
// the stand-in memory card.
#include "library_fixture.h"

#include "console/card.h"
#include "game/game_settings.h"
#include "game/storage_one.h"
#include "platform/storage/storage_unit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace card = console::card;

// Runs the save, load and storage functions against card images that live in a temporary
// directory, one folder per slot. The fixture starts with a formatted card in unit 0 and none in
// unit 1, so unit 1 serves as the missing card until a test inserts one. Scripts reach the cards
// through the storage cache, while the helpers write and read files through a storage_unit of
// their own; whatever changes a card behind the cache must therefore reload or invalidate that
// unit before the next script runs. Results are codes whose meaning differs from function to
// function, so a 0 can be success in one and failure in another.
class save_functions : public library_fixture
{
protected:
  save_functions()
  {
    insert(0);
    cache.reload_storage_unit(-2);
    // A slot's level must be a level of the game, or reading the file drops the slot.
    the_game->set_level_num(3);
  }
  ~save_functions() override
  {
    // The slot roots are process-wide, so they are cleared for the next test. This body runs
    // before the members are destroyed, which means that the units are released and the slots
    // emptied while the card directory still exists.
    cache.release_storage_units();
    card::set_slot_root(0, {});
    card::set_slot_root(1, {});
  }
  std::filesystem::path slot_dir(int slot) const { return cards.path() / ("slot" + std::to_string(slot)); }
  // The image is made first, then the slot is pointed at it, and the unit is reloaded last so that
  // the cache looks at the new card. Calling it again for the same slot swaps the card. A failed
  // ASSERT leaves only this function, not the test that called it.
  void insert(int slot, const card::image_layout& layout = {})
  {
    ASSERT_TRUE(card::make_image(slot_dir(slot), layout));
    card::set_slot_root(slot, slot_dir(slot));
    cache.reload_storage_unit(slot);
  }
  // A file of our own making on the card, as another program might leave it.
  void put_file(int slot, const std::string& name, const std::vector<std::uint8_t>& bytes)
  {
    // This unit writes past the cache, so without the invalidation below the scripts could still
    // be answered from what was cached before the write.
    storage_unit unit(slot);
    ASSERT_TRUE(unit.save_file(name.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()), nullptr, nullptr,
                               nullptr, nullptr, nullptr, true, true));
    cache.invalidate_cache(slot);
  }
  std::vector<std::uint8_t> save_file_bytes(int slot)
  {
    std::vector<std::uint8_t> bytes(save_game_file::size);
    storage_unit unit(slot);
    // A short or failed read fails the test but does not stop it; the bytes that were not read
    // stay zero.
    EXPECT_EQ(unit.load_file(save_game_file::file_name, bytes.data(), save_game_file::size, nullptr, true, true),
              save_game_file::size);
    return bytes;
  }
  // Runs one call and gives what it pushed.
  float call(const std::string& body)
  {
    // The reports are dropped here, since many of these calls are expected to complain. A test
    // that cares about the messages has to call pass() itself.
    load_g(body + "\npop static g 0");
    pass();
    return num(0);
  }
  game_settings& settings() { return *the_game->get_gamefile(); }

  // Declared first so that it is destroyed last: the directory outlives the manager and the cache
  // that work on it.
  temp_dir cards;
  storage_mgr manager;
  storage_one cache;
};

TEST_F(save_functions, a_save_is_the_last_save_until_the_record_is_invalidated)
{
  the_game->set_level_num(4);
  // The unit is pushed before the slot. check_to_save() gives 0 for the place of the last save and
  // 1 for another one, and after invalidate_save_record() the same unit 0 and slot 2 give 1 again.
  // save_game_to_last() gives 0 on success and -1 when no last save is known.
  load_g("bsl \"get_last_save_device()\"\npop static g 0\nbsl \"get_last_save_slot()\"\npop static g 4\n"
         "psh imm 0\npsh imm 2\nbsl \"save_game(num,num)\"\npop static g 8\n"
         "psh imm 0\npsh imm 2\nbsl \"check_to_save(num,num)\"\npop static g 12\n"
         "psh imm 0\npsh imm 3\nbsl \"check_to_save(num,num)\"\npop static g 16\n"
         "bsl \"get_last_save_device()\"\npop static g 20\nbsl \"get_last_save_slot()\"\npop static g 24\n"
         "bsl \"save_game_to_last()\"\npop static g 28\n"
         "bsl \"invalidate_save_record()\"\npsh imm 0\npsh imm 2\nbsl \"check_to_save(num,num)\"\npop static g 32\n"
         "bsl \"save_game_to_last()\"\npop static g 36\nbsl \"get_last_save_slot()\"\npop static g 40");
  // The first save replaces the missing file, with the settings' warning.
  const std::string reports = pass();
  EXPECT_NE(reports.find("Old version save file being replaced.  Data lost."), std::string::npos) << reports;
  EXPECT_EQ(num(0), -1.0f);
  EXPECT_EQ(num(4), -1.0f);
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_EQ(num(16), 1.0f) << "another slot";
  EXPECT_EQ(num(20), 0.0f);
  EXPECT_EQ(num(24), 2.0f);
  EXPECT_EQ(num(28), 0.0f);
  EXPECT_EQ(num(32), 1.0f);
  EXPECT_EQ(num(36), -1.0f);
  EXPECT_EQ(num(40), -1.0f);
  EXPECT_FALSE(the_game->has_unsaved_progress());
}

TEST_F(save_functions, a_changed_file_on_the_last_unit_is_told_apart)
{
  load_g("psh imm 0\npsh imm 2\nbsl \"save_game(num,num)\"\npop static g 0");
  pass();
  // Another save of the same file from elsewhere changes its identifier.
  std::vector<std::uint8_t> bytes = save_file_bytes(0);
  // The real file is copied and then altered, so that the result is still a well-formed save that
  // merely differs from the one the game wrote.
  save_game_file other;
  std::copy(bytes.begin(), bytes.end(), other.data());
  other.set_slot(5, settings().get_current());
  // The checksum has to be stored after the slot is set, because it must match the final contents;
  // otherwise the file would count as damaged and not as changed.
  other.store_checksum();
  put_file(0, save_game_file::file_name, std::vector<std::uint8_t>(other.data(), other.data() + save_game_file::size));
  // The unit and slot are those of the last save, yet the answer is 3 and not 0, since the file on
  // the card is no longer the one that was written. save_game_to_last() refuses for the same
  // reason with -2.
  EXPECT_EQ(call("psh imm 0\npsh imm 2\nbsl \"check_to_save(num,num)\""), 3.0f);
  EXPECT_EQ(call("bsl \"save_game_to_last()\""), -2.0f);
}

TEST_F(save_functions, loading_a_slot_takes_its_level_and_a_damaged_save_loads_nothing)
{
  the_game->set_level_num(6);
  load_g("psh imm 0\npsh imm 1\nbsl \"save_game(num,num)\"\npop static g 0\n"
         "psh imm 1\npsh imm 1\nbsl \"load_game(num,num)\"\npop static g 4");
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f) << "no card in unit 1";
  // The level is moved away from the saved 6, so finding 6 after the load proves that it came from
  // the card.
  the_game->set_level_num(2);
  EXPECT_EQ(call("psh imm 0\npsh imm 1\nbsl \"load_game(num,num)\""), 1.0f);
  EXPECT_EQ(the_game->get_level_num(), 6);
  EXPECT_EQ(call("psh imm 1\nbsl \"get_game_level(num)\""), 6.0f);
  // Slot 2 was never written, and an empty slot has level -1.
  EXPECT_EQ(call("psh imm 2\nbsl \"get_game_level(num)\""), -1.0f);
  EXPECT_EQ(call("bsl \"load_most_recent()\""), 6.0f);

  std::vector<std::uint8_t> damaged = save_file_bytes(0);
  // One byte is inverted and the checksum is left alone, so the file no longer matches it. The
  // whole file is then refused: no slot loads and the count of saved games drops to 0.
  damaged[100] ^= 0xFF;
  put_file(0, save_game_file::file_name, damaged);
  the_game->set_level_num(2);
  EXPECT_EQ(call("psh imm 0\npsh imm 1\nbsl \"load_game(num,num)\""), 0.0f);
  EXPECT_EQ(the_game->get_level_num(), 2) << "nothing was loaded";
  EXPECT_EQ(call("psh imm 0\nbsl \"get_saved_games(num)\""), 0.0f);
}

TEST_F(save_functions, without_a_save_file_nothing_loads)
{
  EXPECT_EQ(call("bsl \"does_saved_game_exist()\""), 0.0f);
  EXPECT_EQ(call("psh imm 0\npsh imm 0\nbsl \"load_game(num,num)\""), 0.0f);
  // "Nothing loaded" is -1 here and 0 for load_game(), because load_most_recent() gives the level
  // on success.
  EXPECT_EQ(call("bsl \"load_most_recent()\""), -1.0f);
  EXPECT_EQ(call("bsl \"check_disk_space()\""), 1.0f) << "room for a new file";
  EXPECT_EQ(call("psh imm 0\nbsl \"get_storage_id(num)\""), 1.0f) << "a ready unit without a save";
}

TEST_F(save_functions, the_identifier_is_the_byte_sum_of_the_save_file)
{
  // The order of the calls matters: the first update_storage_id_selection(0) sees a new identifier
  // and gives 1, and the second sees the same one and gives 0.
  load_g("psh imm 0\npsh imm 0\nbsl \"save_game(num,num)\"\npop static g 0\n"
         "psh imm 0\nbsl \"get_storage_id(num)\"\npop static g 4\npsh imm -1\nbsl \"get_storage_id(num)\"\npop static g 8\n"
         "psh imm 0\nbsl \"update_storage_id_selection(num)\"\npop static g 12\n"
         "psh imm 0\nbsl \"update_storage_id_selection(num)\"\npop static g 16\n"
         "psh imm 1\nbsl \"update_storage_id_selection(num)\"\npop static g 20\n"
         "psh imm 0\nbsl \"get_saved_games(num)\"\npop static g 24\nbsl \"does_saved_game_exist()\"\npop static g 28");
  pass();
  std::int64_t sum = 0;
  for (std::uint8_t b : save_file_bytes(0))
    sum += b;
  // A script number is a float, so the sum is narrowed the same way before comparing; a large sum
  // is rounded alike on both sides.
  EXPECT_EQ(num(4), static_cast<float>(sum));
  EXPECT_EQ(num(8), num(4)) << "-1 is the save image in memory";
  EXPECT_EQ(num(12), 1.0f) << "a new identifier";
  EXPECT_EQ(num(16), 0.0f);
  EXPECT_EQ(num(20), -2.0f) << "no card in unit 1";
  EXPECT_EQ(num(24), 1.0f);
  EXPECT_EQ(num(28), 1.0f);
}

TEST_F(save_functions, storage_information_follows_the_card_image)
{
  struct row
  {
    const char* what;
    card::image_layout layout;
    float info;
  };
  card::image_layout big_sectors;
  big_sectors.sector_size = 16384;
  card::image_layout other_device;
  other_device.is_memory_card = false;
  card::image_layout unformatted;
  unformatted.formatted = false;
  card::image_layout other_encoding;
  other_encoding.encoding = 1;
  // Each layout departs from the default in one field, so each code can be put down to that field
  // alone.
  const row rows[] = {
    {"a ready card", {}, 0.0f},
    {"sectors of 16 KB", big_sectors, -6.0f},
    {"another device", other_device, -7.0f},
    {"an unformatted card", unformatted, -5.0f},
    {"another encoding", other_encoding, -8.0f},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.what);
    insert(1, r.layout);
    EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_info(num)\""), r.info);
  }
  // Every card call of a free-blocks query fails; the unit keeps the I/O error.
  insert(1);
  // Dropping the cached state makes the next query go to the card, where the injected faults wait
  // for calls 1 to 8.
  cache.invalidate_cache(1);
  for (std::uint64_t n = 1; n <= 8; ++n)
    card::inject_fault(n, card::fault::io_error);
  EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_free_blocks(num)\""), 0.0f);
  // The faults are gone before the state is asked for, so the -4 is the error remembered from the
  // failed query and not a fresh failure.
  card::clear_faults();
  EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_info(num)\""), -4.0f) << "an I/O error on mounting";
  card::set_slot_root(1, {});
  cache.reload_storage_unit(1);
  EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_info(num)\""), -2.0f) << "no card";
}

TEST_F(save_functions, a_full_card_without_a_save_file_has_too_few_blocks)
{
  card::image_layout small;
  small.size_mbits = 1;
  insert(1, small);
  const int free_blocks = static_cast<int>(call("psh imm 1\nbsl \"get_storage_free_blocks(num)\""));
  // With one free block or none, the filler size below would go under zero and wrap round to a
  // huge unsigned number.
  ASSERT_GT(free_blocks, 1);
  // With 5 blocks free the filler is 4 * 8192 - 64 = 32704 bytes. That fits in four blocks, yet
  // the file takes up all five, as the 0 below shows.
  put_file(1, "filler", std::vector<std::uint8_t>(static_cast<std::size_t>(free_blocks - 1) * 8192 - 64, 1));
  EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_free_blocks(num)\""), 0.0f);
  EXPECT_EQ(call("psh imm 1\nbsl \"get_storage_info(num)\""), -3.0f);
  EXPECT_EQ(call("psh imm 1\nbsl \"does_storage_out_of_space(num)\""), 1.0f);
  EXPECT_EQ(call("bsl \"check_disk_space()\""), 1.0f) << "unit 0 still has room";
  card::set_slot_root(0, {});
  cache.reload_storage_unit(0);
  EXPECT_EQ(call("bsl \"check_disk_space()\""), -1.0f) << "no unit is ready, none is corrupt";
}

TEST_F(save_functions, formatting_empties_the_card)
{
  // A save is written first so that there is something to lose; does_saved_game_exist() must then
  // give 0 without any reload from the test.
  load_g("psh imm 0\npsh imm 0\nbsl \"save_game(num,num)\"\npop static g 0\n"
         "psh imm 0\nbsl \"format_storage_unit(num)\"\npop static g 4\nbsl \"does_saved_game_exist()\"\npop static g 8\n"
         "psh imm 1\nbsl \"format_storage_unit(num)\"\npop static g 12");
  pass();
  EXPECT_EQ(num(4), 1.0f);
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(num(12), 0.0f) << "no card to format";
}

TEST_F(save_functions, the_memory_card_check_leaves_the_cache_switch_as_it_found_it)
{
  // Both starting states are tried, since a check that simply left the cache on, or off, would
  // pass with one of them.
  for (bool on : {true, false})
  {
    cache.enable_cache(on);
    load_g("psh imm 0\npsh imm 3\nbsl \"do_memory_card_check(num,num)\"");
    pass();
    EXPECT_EQ(the_game->get_last_memory_card_check(), 0);
    EXPECT_EQ(cache.get_enable_cache(), on);
  }
}

// Units outside 0 to 8 and slots outside 0 to 7 never reach the card tables.
TEST_F(save_functions, units_and_slots_outside_the_tables_are_unavailable)
{
  struct row
  {
    const char* call;
    float expected;
  };
  // Besides plain out-of-range numbers there are 1e30, which no int can hold, and the bits of a
  // NaN, which no range comparison matches. Each function gives its usual "not available" answer,
  // such as -2 for the information and 0 for a save. The row for unit 0 shows that a good unit
  // still gets through.
  const row rows[] = {
    {"psh imm 9\npsh imm 0\nbsl \"save_game(num,num)\"", 0.0f},
    {"psh imm 0\npsh imm 8\nbsl \"save_game(num,num)\"", 0.0f},
    {"psh imm 0\npsh imm -1\nbsl \"check_to_save(num,num)\"", -1.0f},
    {"psh imm -4\npsh imm 0\nbsl \"check_to_save(num,num)\"", -1.0f},
    {"psh imm 1e30\npsh imm 0\nbsl \"load_game(num,num)\"", 0.0f},
    {"psh imm 0x7FC00000\nbsl \"get_storage_info(num)\"", -2.0f},
    {"psh imm 9\nbsl \"get_storage_info(num)\"", -2.0f},
    {"psh imm 9\nbsl \"is_storage_mountable(num)\"", 0.0f},
    {"psh imm 0\nbsl \"is_storage_mountable(num)\"", 1.0f},
    {"psh imm -5\nbsl \"get_storage_free_blocks(num)\"", 0.0f},
    {"psh imm 99\nbsl \"get_storage_id(num)\"", 0.0f},
    {"psh imm 9\nbsl \"format_storage_unit(num)\"", 0.0f},
    {"psh imm 12\nbsl \"update_storage_id_selection(num)\"", -2.0f},
    {"psh imm 9\nbsl \"get_saved_games(num)\"", 0.0f},
    {"psh imm 8\nbsl \"get_game_level(num)\"", -1.0f},
    {"psh imm 9\nbsl \"does_storage_out_of_space(num)\"", 0.0f},
    {"psh imm 9\nbsl \"is_storage_harddrive(num)\"", 0.0f},
  };
  for (const row& r : rows)
  {
    // Every script also reloads and checks unit 9, two calls that push nothing. The empty report
    // shows that they are refused quietly.
    load_g(std::string(r.call) + "\npop static g 0\npsh imm 9\nbsl \"reload_storage_unit(num)\"\n"
           "psh imm 9\npsh imm 0\nbsl \"do_memory_card_check(num,num)\"");
    EXPECT_EQ(pass(), "") << r.call;
    EXPECT_EQ(num(0), r.expected) << r.call;
  }
  EXPECT_EQ(the_game->get_last_memory_card_check(), -1) << "no check for unit 9";
}

TEST_F(save_functions, the_fixed_answers)
{
  // The disk-space number is cut to a whole one, so 3.7 comes back as 3. The 9 devices are units 0
  // to 8.
  load_g("bsl \"get_num_storage_devices()\"\npop static g 0\npsh imm 0\nbsl \"get_next_saved_game(num)\"\npop static g 4\n"
         "psh imm 3.7\nbsl \"set_disk_space_check(num)\"\nbsl \"get_disk_space_check()\"\npop static g 8\n"
         "psh imm 0\nbsl \"get_storage_name(num)\"\npop static g 12\nbsl \"is_error_loading_file()\"\npop static g 16");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 9.0f);
  EXPECT_EQ(num(4), 0.0f) << "no address goes into a slot";
  EXPECT_EQ(num(8), 3.0f);
  EXPECT_EQ(str(12), "");
  EXPECT_EQ(num(16), 0.0f);
}
