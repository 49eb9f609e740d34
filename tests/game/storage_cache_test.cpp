/*
 * Runs the storage cache against a card image in a temporary directory and checks which answers
 * come from the cache and which from the card. The fixture puts the image in slot 0 before a test
 * and takes it out afterwards. fill_block mounts the card directly, past the cache, so a change in
 * the free block count shows whether the cache asked the card again.
 */
#include "game/storage_one.h"

#include "console/card.h"
#include "console/dvd.h"
#include "platform/storage/storage_unit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>

namespace card = console::card;

namespace {

class storage_cache_test : public testing::Test
{
protected:
  storage_cache_test()
  {
    console::dvd::set_root(dir.path());
    insert();
    doCheckMUs();
  }
  ~storage_cache_test() override
  {
    cache.release_storage_units();
    card::set_slot_root(0, {});
    doCheckMUs();
    console::dvd::set_root({});
  }
  // A fatal assertion returns from the function it stands in, so it needs a void function and
  // cannot sit in the constructor itself.
  void insert()
  {
    ASSERT_TRUE(card::make_image(dir.path() / "slot0", {}));
    card::set_slot_root(0, dir.path() / "slot0");
  }
  // Takes a block behind the cache's back.
  void fill_block(const char* name)
  {
    alignas(32) static unsigned char work[card::work_area_size];
    card::file_info info;
    ASSERT_EQ(card::mount(0, work, nullptr), card::ready);
    ASSERT_EQ(card::create(0, name, 8192, &info), card::ready);
    card::unmount(0);
  }
  temp_dir dir;
  storage_mgr manager;
  storage_one cache;
};

TEST_F(storage_cache_test, with_caching_on_answers_are_kept_until_the_card_changes)
{
  cache.enable_cache(true);
  cache.reload_storage_unit(0);
  ASSERT_TRUE(cache.is_storage_unit_okay(0));
  EXPECT_EQ(cache.get_free_blocks(0), 59);
  fill_block("a");
  EXPECT_EQ(cache.get_free_blocks(0), 59);
  // One update runs with the slot empty and one with the card back in. After the reload the count
  // drops from 59 to 58, as the 8192 bytes of fill_block take one block.
  card::set_slot_root(0, {});
  cache.update();
  card::set_slot_root(0, dir.path() / "slot0");
  cache.update();
  cache.reload_storage_unit(0);
  EXPECT_EQ(cache.get_free_blocks(0), 58);
}

TEST_F(storage_cache_test, with_caching_off_every_query_asks_the_card)
{
  cache.reload_storage_unit(-1);
  EXPECT_TRUE(cache.is_one_cache_valid(0, 0));
  EXPECT_EQ(cache.get_free_blocks(0), 59);
  fill_block("a");
  // No reload stands between the fill and this query, so 58 can come only from the card.
  EXPECT_EQ(cache.get_free_blocks(0), 58);
}

TEST_F(storage_cache_test, a_save_is_read_back_from_the_card)
{
  cache.enable_cache(true);
  cache.reload_storage_unit(0);
  std::array<std::uint8_t, save_game_file::size> data{}, back{};
  EXPECT_EQ(cache.load_file(0, back.data(), save_game_file::file_name, save_game_file::size), 0);
  EXPECT_FALSE(cache.file_exists(0, save_game_file::file_name));
  data[100] = 7;
  ASSERT_TRUE(cache.save_file(0, data.data(), save_game_file::file_name, save_game_file::size));
  cache.reload_storage_unit(0);
  EXPECT_TRUE(cache.file_exists(0, save_game_file::file_name));
  EXPECT_EQ(cache.load_file(0, back.data(), save_game_file::file_name, save_game_file::size), save_game_file::size);
  EXPECT_EQ(back, data);
  // Asking for one byte more than was saved gives 0, not the size that is there.
  EXPECT_EQ(cache.load_file(0, back.data(), save_game_file::file_name, save_game_file::size + 1), 0);
}

TEST_F(storage_cache_test, units_without_a_card_answer_nothing)
{
  cache.reload_storage_unit(5);
  EXPECT_FALSE(cache.is_storage_unit_okay(5));
  EXPECT_EQ(cache.get_free_blocks(5), 0);
  EXPECT_FALSE(cache.save_file(5, "x", save_game_file::file_name, 1));
  EXPECT_FALSE(cache.file_exists(1, save_game_file::file_name));
  EXPECT_FALSE(cache.format(1));
}

}  // namespace
