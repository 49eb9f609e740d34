#include "platform/storage/storage_unit.h"

#include "console/dvd.h"
#include "console/byte_order.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace card = console::card;

namespace {

constexpr char save_name[] = "tarnokvg.sav";

// A texture file with one 32 by 32 icon without a palette, its image data at 64.
std::string icon_file()
{
  std::string file(64 + 32 * 32 * 2, '\x5a');
  std::memset(file.data(), 0, 64);
  put_be_u32(&file[4], 1);
  put_be_u32(&file[8], 12);
  put_be_u32(&file[12], 20);
  put_be_u32(&file[16], 0);
  put_be_u16(&file[20], 32);
  put_be_u16(&file[22], 32);
  put_be_u32(&file[28], 64);
  return file;
}

std::vector<std::uint8_t> payload(std::size_t size, std::uint8_t seed)
{
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t n = 0; n < size; ++n)
    bytes[n] = static_cast<std::uint8_t>(seed + n * 7);
  return bytes;
}

alignas(32) std::array<unsigned char, card::work_area_size> work;

class storage_unit_test : public testing::Test
{
protected:
  storage_unit_test()
  {
    storage_unit::icon_size = 0;
    console::dvd::set_root(dir.path() / "disc");
    std::filesystem::create_directories(dir.path() / "disc");
  }
  ~storage_unit_test() override
  {
    card::set_slot_root(0, {});
    card::set_slot_root(1, {});
    console::dvd::set_root({});
    storage_unit::icon_size = 0;
  }
  void insert(int slot, const card::image_layout& layout = {})
  {
    const auto path = dir.path() / ("slot" + std::to_string(slot));
    ASSERT_TRUE(card::make_image(path, layout));
    card::set_slot_root(slot, path);
  }
  // The whole file as the card holds it.
  std::vector<std::uint8_t> raw(const char* name)
  {
    std::vector<std::uint8_t> bytes;
    card::file_info info;
    card::stat stat;
    if (card::mount(0, work.data(), nullptr) == card::ready && card::open(0, name, &info) == card::ready &&
        card::get_status(0, info.file_no, &stat) == card::ready) {
      bytes.resize(stat.length);
      card::read(&info, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
    }
    card::unmount(0);
    return bytes;
  }
  void overwrite_last_word(const char* name)
  {
    card::file_info info;
    card::stat stat;
    ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
    ASSERT_EQ(card::open(0, name, &info), card::ready);
    card::get_status(0, info.file_no, &stat);
    const std::uint8_t word[4] = {1, 2, 3, 4};
    card::write(&info, word, 4, static_cast<std::int32_t>(stat.length - 4));
    card::unmount(0);
  }
  temp_dir dir;
  storage_mgr manager;
};

TEST_F(storage_unit_test, units_exist_only_for_slots_holding_a_card)
{
  EXPECT_EQ(manager.get_unit(0), nullptr);
  EXPECT_EQ(manager.get_unit(2), nullptr);
  EXPECT_EQ(manager.get_max_units(), 2);
  insert(1);
  storage_unit* unit = manager.get_unit(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->get_last_error(), STORAGE_READY);
  EXPECT_EQ(unit->get_total_blocks(), 64);
  EXPECT_EQ(unit->get_free_blocks(), 59);
  manager.release_unit(unit);
}

TEST_F(storage_unit_test, card_states_read_as_storage_codes)
{
  struct row {
    card::image_layout layout;
    int code;
    int free_blocks;  // a card of other sectors still works; the game refuses it
  };
  card::image_layout other, unformatted, big_sectors, foreign;
  other.is_memory_card = false;
  unformatted.formatted = false;
  big_sectors.sector_size = 16384;
  foreign.encoding = 1;
  for (const row& r : {row{other, STORAGE_WRONG_DEVICE, 0}, row{unformatted, STORAGE_BROKEN, 0},
                       row{big_sectors, STORAGE_SECTOR_SIZE, 27}, row{foreign, STORAGE_ENCODING, 0}}) {
    insert(0, r.layout);
    storage_unit unit(0);
    EXPECT_EQ(unit.get_last_error(), r.code);
    EXPECT_EQ(unit.get_free_blocks(), r.free_blocks);
  }
  insert(0, unformatted);
  storage_unit unit(0);
  EXPECT_FALSE(unit.save_file(save_name, "x", 1, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_TRUE(unit.format());
  EXPECT_EQ(unit.get_last_error(), STORAGE_READY);
}

TEST_F(storage_unit_test, a_file_holds_comment_data_and_a_trailing_word_sum)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> data = payload(4792, 3);
  ASSERT_TRUE(unit.save_file(save_name, data.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_TRUE(unit.file_exists(save_name));
  EXPECT_EQ(unit.get_required_blocks(4792), 1);

  const std::vector<std::uint8_t> file = raw(save_name);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[0]), "Tarnok");
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[32]), "Save Game");
  EXPECT_EQ(std::memcmp(&file[64], data.data(), data.size()), 0);
  EXPECT_EQ(be_u32(&file[8188]), storage_word_sum(file.data(), 8188));

  std::vector<std::uint8_t> back(4792);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, data);
  EXPECT_EQ(unit.load_file(save_name, nullptr, 4792, nullptr, true, true), 8192 - 64);
  EXPECT_EQ(unit.load_file("missing", back.data(), 4792, nullptr, true, true), 0);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 8192, nullptr, true, true), 0);
}

TEST_F(storage_unit_test, a_wrong_word_sum_reads_as_minus_three_and_an_io_error)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> data = payload(100, 1);
  ASSERT_TRUE(unit.save_file(save_name, data.data(), 100, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  overwrite_last_word(save_name);
  std::vector<std::uint8_t> back(100, 0xEE);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 100, nullptr, true, true), -3);
  EXPECT_EQ(back, std::vector<std::uint8_t>(100, 0xEE));
  EXPECT_EQ(unit.get_last_error(), STORAGE_IO_ERROR);
}

TEST_F(storage_unit_test, icons_come_before_the_data)
{
  const std::string icons = icon_file();
  dir.write("disc/tkico.tpl", icons);
  insert(0);
  storage_unit unit(0);
  EXPECT_EQ(storage_unit::icon_size, static_cast<int>(icons.size()));
  const std::vector<std::uint8_t> data = payload(7000, 9);
  ASSERT_TRUE(unit.save_file(save_name, data.data(), 7000, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  const std::vector<std::uint8_t> file = raw(save_name);
  ASSERT_EQ(file.size(), 16384u);  // 64 + 2048 + 7000 + 4 is more than a sector
  EXPECT_EQ(file[64], 0x5a);
  EXPECT_EQ(std::memcmp(&file[64 + 2048], data.data(), data.size()), 0);
  std::vector<std::uint8_t> back(7000);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 7000, nullptr, true, true), 7000);
  EXPECT_EQ(back, data);
}

TEST_F(storage_unit_test, saving_over_a_file_replaces_it_through_a_temporary_copy)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> first = payload(4792, 1);
  const std::vector<std::uint8_t> second = payload(4792, 2);
  ASSERT_TRUE(unit.save_file(save_name, first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  ASSERT_TRUE(unit.save_file(save_name, second.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  std::vector<std::uint8_t> back(4792);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, second);
  EXPECT_TRUE(raw("~tarnokvg.sav").empty());
  EXPECT_EQ(unit.get_free_blocks(), 58);

  // The host refuses every write: the save fails and the old file stays whole.
  std::filesystem::create_directory(dir.path() / "slot0" / "card.img.tmp");
  EXPECT_FALSE(unit.save_file(save_name, first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, second);
}

TEST_F(storage_unit_test, a_name_of_31_characters_cannot_be_saved_over)
{
  insert(0);
  storage_unit unit(0);
  const std::string name(31, 'n');
  const std::vector<std::uint8_t> first = payload(10, 1);
  const std::vector<std::uint8_t> second = payload(10, 2);
  ASSERT_TRUE(unit.save_file(name.c_str(), first.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_FALSE(unit.save_file(name.c_str(), second.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  std::vector<std::uint8_t> back(10);
  EXPECT_EQ(unit.load_file(name.c_str(), back.data(), 10, nullptr, true, true), 10);
  EXPECT_EQ(back, first);
}

TEST_F(storage_unit_test, an_interrupted_save_is_settled_by_the_next_lookup)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> old_data = payload(10, 1);
  const std::vector<std::uint8_t> new_data = payload(10, 2);
  ASSERT_TRUE(unit.save_file_trc(save_name, old_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  ASSERT_TRUE(unit.save_file_trc("~tarnokvg.sav", new_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  card::stat stat;
  EXPECT_GE(unit.find_file(save_name, &stat), 0);
  EXPECT_TRUE(raw("~tarnokvg.sav").empty());
  std::vector<std::uint8_t> back(10);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 10, nullptr, true, true), 10);
  EXPECT_EQ(back, old_data);

  ASSERT_TRUE(unit.erase_file(save_name));
  ASSERT_TRUE(unit.save_file_trc("~tarnokvg.sav", new_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_EQ(unit.find_file(save_name, &stat), -1);  // the state before the repair
  EXPECT_EQ(unit.load_file(save_name, back.data(), 10, nullptr, true, true), 10);
  EXPECT_EQ(back, new_data);
}

struct counting_listener : storage_unit_changed_callback {
  void storage_unit_changed(unsigned int slot) override { calls.push_back(slot); }
  std::vector<unsigned> calls;
};

TEST_F(storage_unit_test, listeners_hear_of_each_change_once)
{
  counting_listener listener;
  doCheckMUs();
  listener.calls.clear();
  insert(0);
  doCheckMUs();
  doCheckMUs();
  card::set_slot_root(0, {});
  doCheckMUs();
  EXPECT_EQ(listener.calls, (std::vector<unsigned>{0, 0}));
}

}  // namespace
