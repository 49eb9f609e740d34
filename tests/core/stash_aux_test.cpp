/*
 * Tests auxiliary archives: the text definitions that describe them, their building, and swapping
 * one into a slot of an open level. The path starts with a file list, from which
 * create_aux_stashes writes the archive and its definitions file. Opening the level reads those
 * definitions and reserves slot space, and swap_in_aux_stash then fills a slot, after which the
 * members can be found by name. The table of definitions, the largest size per kind and the
 * runtime slots are shared state in stash. The hero_archive fixture goes as far as the built
 * files, so its tests start by opening the level or by changing the definitions first.
 */
#include "stash_fixture.h"

#include "console/byte_order.h"
#include "core/file_manager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using aux_definitions_test = stash_test;

TEST_F(aux_definitions_test, records_are_read_four_tokens_at_a_time)
{
  // Each record is a name, a file, a kind and a size. 4294967297 is 2^32 + 1, which would turn
  // into the valid kind 1 if it were cut to 32 bits.
  put_bytes("heroes\\aux_gc.txt", "first,heroes\\first.gcs,1,100,\r\n"
                                  "bad,heroes\\bad.gcs,3,5,\r\n"
                                  "worse,heroes\\worse.gcs,x,5,\r\n"
                                  // Kinds beyond an int, or beyond a long, are no kind.
                                  "wide,heroes\\wide.gcs,4294967297,5,\r\n"
                                  "huge,heroes\\huge.gcs,-123129111111111111111111111111,5,\r\n"
                                  "second,heroes\\longfilename.gcs,1,300,\r\n"
                                  "third,third,2,7,\r\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(stash::import_aux_stash_definitions("heroes\\aux_gc.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bad"), std::string::npos);
  // Refused records leave no gap, so "second" is at index 1 and "third" at index 2.
  ASSERT_EQ(stash::aux_stash_table.size(), 3u);
  EXPECT_STREQ(stash::aux_stash_table[0].file_name, "heroes\\first");
  // The extension is dropped and the name after the directory is cut to eight characters:
  // longfilename.gcs becomes longfile.
  EXPECT_STREQ(stash::aux_stash_table[1].file_name, "heroes\\longfile");
  EXPECT_TRUE(stash::aux_stash_table[1].name == pstring("second"));
  EXPECT_EQ(stash::aux_stash_table[1].runtime_slot, -1);
  // Records of one kind share slots, so the size kept is 300 from the records of 100 and 300, not
  // their sum.
  EXPECT_EQ(stash::max_aux_stash_sizes[1], 300u);
  EXPECT_EQ(stash::max_aux_stash_sizes[2], 7u);
  EXPECT_EQ(stash::lookup_aux_stash_index_by_name(pstring("third"), stash::aux_stash_kind_2), 2);
  // The kind must match along with the name: "third" is known only as kind 2.
  EXPECT_EQ(stash::lookup_aux_stash_index_by_name(pstring("third"), stash::aux_stash_hero), -1);
  EXPECT_EQ(stash::lookup_aux_stash_name_by_index(3), nullptr);
  EXPECT_FALSE(stash::import_aux_stash_definitions("heroes\\none.txt"));
}

TEST_F(aux_definitions_test, file_names_are_bounded)
{
  stash::aux_stash_table_t record;
  const std::string long_dir(60, 'd');
  record.set_file_name((long_dir + "\\name.gcs").c_str());
  // The directory alone is 60 characters, so the result is cut to 31 and still ends with a
  // terminator.
  EXPECT_EQ(std::strlen(record.file_name), 31u);
  record.set_name(pstring("costume_with_a_long_name"));
  // Setting the name also replaces the file name with its first eight characters, so the long path
  // stored above is gone.
  EXPECT_STREQ(record.file_name, "costume_");
}

// A hero archive built from its list, then swapped into the level's slot.
class hero_archive : public stash_test
{
protected:
  hero_archive()
  {
    mask = add_file("heroes\\mask.gct", 200);
    cape = add_file("heroes\\cape.anmb", 40);
    city = add_file("city.gct", 64);
    put_bytes("heroes\\hero.gcfmc", list_text({"1,hero,heroes\\mask.gct", "1,hero,heroes\\cape.anmb"}));
    const char index = stash::add_aux_stash_name(pstring("hero"), stash::aux_stash_hero);
    // The hero must be in the table before it can be exported, because the export entry refers to
    // it by index.
    stash::add_aux_stash_to_export({stash::aux_stash_hero, static_cast<signed char>(index)});
    // These are EXPECT checks because the ASSERT forms return from the function, which GoogleTest
    // does not allow in a constructor.
    EXPECT_TRUE(stash::create_aux_stashes());
    // This global is on only around the level's build and is put back before any test body runs.
    g_create_aux_stashes = true;
    EXPECT_TRUE(build({"$ auxtype 1 needs 1", "0,n/a,city.gct", "1,hero,heroes\\mask.gct"}));
    g_create_aux_stashes = false;
    stash::free_stored();
  }

  std::string mask, cape, city;
};

TEST_F(hero_archive, builds_in_list_order_and_writes_the_definitions)
{
  const std::string hero = bytes_of("heroes/hero.gcs");
  const auto* b = reinterpret_cast<const unsigned char*>(hero.data());
  ASSERT_EQ(be_u32(b + 8), 2u);
  EXPECT_TRUE(pstring::load_be(b + be_u32(b)) == pstring("mask.gct"));
  // Index records are 64 bytes apart. Sorted by name the cape would come before the mask, so
  // finding the mask first shows that the list order is kept.
  EXPECT_TRUE(pstring::load_be(b + be_u32(b) + 64) == pstring("cape.anmb"));
  EXPECT_EQ(b[be_u32(b) + 42], 0);  // aux index
  EXPECT_EQ(hero.size(), be_u32(b + 24));  // no aux block
  // The size is the mask's 200 bytes padded to 256. The cape is not counted, as an animation goes
  // into the temporary part.
  EXPECT_EQ(bytes_of("heroes/aux_gc.txt"), "hero,hero,1,256,\r\n");
  // The level's list does not take the hero's files.
  EXPECT_EQ(be_u32(bytes_of("level.gcs").data() + 8), 1u);
}

TEST_F(hero_archive, members_appear_once_swapped_in)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_EQ(stash::aux_stash_runtime_buffer[1][0].stored_capacity, 256u);
  // The slot space follows the level's own stored data: 128 for the padded city texture, then 256
  // for one hero slot.
  EXPECT_EQ(stash::aux_stored_buf_end, 128u + 256u);
  // Opening the level only reserves the slot, so the hero's members stay unknown until the swap.
  EXPECT_FALSE(stash::file_exists(pstring("mask.gct")));

  stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("hero"), 0);
  EXPECT_EQ(stash::aux_stash_table[0].runtime_slot, 0);
  EXPECT_TRUE(stash::file_exists(pstring("mask.gct")));
  // The mask is checked through its loaded image and the cape through a file handle, as the two
  // lie in different parts of the archive.
  EXPECT_EQ(image_of("mask.gct"), mask);
  EXPECT_EQ(handle_read("cape.anmb"), cape);
  EXPECT_EQ(image_of("city.gct"), city);

  // The record no longer sits in a slot: its members are gone.
  stash::aux_stash_table[0].runtime_slot = -1;
  EXPECT_FALSE(stash::file_exists(pstring("mask.gct")));
  EXPECT_EQ(handle_read("cape.anmb"), "<absent>");
  EXPECT_EQ(image_of("mask.gct"), "<absent>");
}

TEST_F(hero_archive, unknown_names_and_slots_are_refused)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  testing::internal::CaptureStderr();
  stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("villain"), 0);
  // The level asks for one hero, so slot 0 is the only slot and slot 1 is refused even for a known
  // name.
  stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("hero"), 1);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("villain"), std::string::npos);
  EXPECT_NE(report.find("slot 1"), std::string::npos);
  EXPECT_EQ(stash::aux_stash_runtime_buffer[1][0].aux_index, -1);
  // Neither refusal may leave a trace, so both the slot and the hero's record still say -1.
  EXPECT_EQ(stash::aux_stash_table[0].runtime_slot, -1);
}

TEST_F(hero_archive, an_archive_larger_than_its_slot_is_refused)
{
  // Overwrites the definitions after the archive was built, so the slot is reserved at 128 bytes
  // while hero.gcs still needs 256.
  put_bytes("heroes\\aux_gc.txt", "hero,hero,1,128,\r\n");
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  testing::internal::CaptureStderr();
  stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("hero"), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Aux stored buffer (256) is bigger than the reserved aux runtime stored space (128)."),
            std::string::npos);
  EXPECT_FALSE(stash::file_exists(pstring("mask.gct")));
  EXPECT_EQ(stash::aux_stash_runtime_buffer[1][0].temp_address, 0u);
}

// Reading an auxiliary list that names another auxiliary archive grows the table while
// the archive being built is still in hand; its size must still reach its kind.
TEST_F(aux_definitions_test, an_aux_list_naming_another_aux_archive_keeps_the_size_of_its_own)
{
  add_file("heroes\\mask.gct", 200);
  add_file("heroes\\hood.gct", 64);
  put_bytes("heroes\\hero.gcfmc", list_text({"1,hero,heroes\\mask.gct", "1,villain,heroes\\hood.gct"}));
  stash::clear_aux_stash_table();
  // Asks for the spare capacity to be given up, so adding the villain is likely to move the table.
  // A reference to the hero's record held across that would dangle.
  stash::aux_stash_table.shrink_to_fit();
  stash::max_aux_stash_sizes[stash::aux_stash_hero] = 0;
  const char index = stash::add_aux_stash_name(pstring("hero"), stash::aux_stash_hero);
  stash::add_aux_stash_to_export({stash::aux_stash_hero, static_cast<signed char>(index)});
  EXPECT_TRUE(stash::create_aux_stashes());
  EXPECT_EQ(stash::aux_stash_table.size(), 2u);
  // Only the mask counts, 200 padded to 256. With the hood's 64 bytes, padded to 128, it would be
  // 384.
  EXPECT_EQ(stash::max_aux_stash_sizes[stash::aux_stash_hero], 256u);
  EXPECT_EQ(be_u32(bytes_of("heroes/hero.gcs").data() + 8), 1u) << "the villain's file is not the hero's";
}

TEST_F(hero_archive, slots_that_do_not_fit_the_buffer_refuse_the_level)
{
  put_bytes("heroes\\aux_gc.txt", "hero,hero,1,9000000,\r\n");
  testing::internal::CaptureStderr();
  // The 9000000 bytes asked for one slot are checked while opening, so the whole level is refused
  // and no stash is left open.
  EXPECT_FALSE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("than the big ass buffer max"), std::string::npos);
  EXPECT_FALSE(stash::stash_file_is_open);
}

}  // namespace
