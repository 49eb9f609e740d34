/*
 * Runs the memory card calls against image files in a temporary folder. card_test makes an image
 * with insert, points slot 0 at its folder and then mounts it; a slot with no image behind it
 * answers no_card. card_fault_test starts with a card already inserted and makes chosen calls
 * fail. Slot roots, mounts and faults belong to the card code and not to the fixture, so they
 * outlive a test and the destructors must undo them.
 */
#include "console/card.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace card = console::card;

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so comparisons
// need an image known to exist.
std::string contents(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One work area serves every mount here; it has static storage, so it outlasts the fixture that
// unmounts the card.
alignas(32) std::array<unsigned char, card::work_area_size> work;

class card_test : public testing::Test
{
protected:
  // This body runs before the member dir is destroyed, so the slot lets go of the image folder
  // while dir still exists.
  ~card_test() override
  {
    card::unmount(0);
    card::set_slot_root(0, {});
  }
  // Returns the slot's folder; the image is card.img inside it. Each call in a test uses the same
  // slot0 path, so a mounted card is unmounted before the next insert. The check is EXPECT_TRUE
  // because gtest's ASSERT macros can't be used in a function that returns a value.
  std::filesystem::path insert(const card::image_layout& layout = {})
  {
    const std::filesystem::path slot = dir.path() / "slot0";
    EXPECT_TRUE(card::make_image(slot, layout));
    card::set_slot_root(0, slot);
    return slot;
  }
  temp_dir dir;
};

TEST_F(card_test, slot_states_give_the_card_results)
{
  EXPECT_EQ(card::probe_ex(0, nullptr, nullptr), card::no_card);
  card::set_slot_root(0, dir.path() / "absent");
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::no_card);
  EXPECT_EQ(card::probe_ex(2, nullptr, nullptr), card::fatal_error);

  card::image_layout other;
  other.is_memory_card = false;
  insert(other);
  EXPECT_EQ(card::probe_ex(0, nullptr, nullptr), card::wrong_device);

  card::image_layout unformatted;
  unformatted.formatted = false;
  insert(unformatted);
  // A mount that answers broken still leaves the card reachable: check and create answer broken
  // too, and format can repair it without another mount.
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::broken);
  EXPECT_EQ(card::check(0), card::broken);
  card::file_info info;
  EXPECT_EQ(card::create(0, "a", 8192, &info), card::broken);
  EXPECT_EQ(card::format(0), card::ready);
  EXPECT_EQ(card::check(0), card::ready);
  card::unmount(0);

  card::image_layout foreign;
  foreign.encoding = 1;
  insert(foreign);
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::encoding);
  card::unmount(0);

  const std::filesystem::path slot = insert();
  // The temporary stream closes at the end of this statement, so the garbage has reached the file
  // before the mount reads it.
  std::ofstream(slot / "card.img", std::ios::binary) << "garbage";
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::broken);
}

// The geometry comes from the image on the host; one no card has is a damaged image, not
// a card whose files would be made that large.
TEST_F(card_test, an_image_claiming_a_geometry_no_card_has_is_broken)
{
  struct row {
    std::int32_t size_mbits;
    std::int32_t sector_size;
  };
  // The first row has an ordinary 8192-byte sector and the second an ordinary 4 Mbit size, so each
  // field must be checked by itself.
  for (const row& r : {row{256, 8192}, row{4, 1 << 30}, row{0xD804, 0x27002040}}) {
    card::image_layout layout;
    layout.size_mbits = r.size_mbits;
    layout.sector_size = r.sector_size;
    insert(layout);
    EXPECT_EQ(card::mount(0, work.data(), nullptr), card::broken) << r.size_mbits << " Mbit";
    card::file_info info;
    EXPECT_EQ(card::create(0, "a", static_cast<std::uint32_t>(r.sector_size), &info), card::broken);
    card::unmount(0);
  }
}

// An image that is a directory, or larger than any card (a sparse file), is named by the
// host's check and mounts as a broken card: nothing reads or allocates its size.
TEST_F(card_test, an_image_that_is_no_card_file_is_named_and_mounts_broken)
{
  const std::filesystem::path slot = insert();
  // An empty string means no fault, and a folder that doesn't exist counts as none.
  EXPECT_EQ(card::image_fault(slot), "");
  EXPECT_EQ(card::image_fault(dir.path() / "no card here"), "");
  std::filesystem::remove(slot / "card.img");
  std::filesystem::create_directory(slot / "card.img");
  EXPECT_EQ(card::image_fault(slot), (slot / "card.img").string() + ": not a regular file");
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::broken);
  card::unmount(0);

  std::filesystem::remove(slot / "card.img");
  { std::ofstream make(slot / "card.img", std::ios::binary); }
  // 1 << 36 is 68719476736, the byte count the message must show.
  std::filesystem::resize_file(slot / "card.img", std::uintmax_t{1} << 36);
  EXPECT_NE(card::image_fault(slot).find("card.img: 68719476736 bytes, more than"), std::string::npos);
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::broken);
}

TEST_F(card_test, probe_reports_the_geometry)
{
  card::image_layout big;
  big.size_mbits = 16;
  big.sector_size = 16384;
  insert(big);
  std::int32_t mbits = 0, sector = 0;
  EXPECT_EQ(card::probe_ex(0, &mbits, &sector), card::ready);
  EXPECT_EQ(mbits, 16);
  EXPECT_EQ(sector, 16384);
}

TEST_F(card_test, files_survive_unmount_and_keep_their_status)
{
  insert();
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  std::int32_t bytes = 0, files = 0;
  card::free_blocks(0, &bytes, &files);
  // 64 blocks of 8192 bytes make 524288 bytes, or 4 Mbit, less the blocks the card keeps for
  // itself.
  EXPECT_EQ(bytes, (64 - card::system_blocks) * 8192);
  EXPECT_EQ(files, card::max_files);

  card::file_info info;
  ASSERT_EQ(card::create(0, "save", 16384, &info), card::ready);
  // Both refused creates are handed the info of the open file, and the write to offset 100 below
  // still reaches "save", so a refusal must leave the handle usable.
  EXPECT_EQ(card::create(0, "save", 8192, &info), card::exist);
  EXPECT_EQ(card::create(0, "a-name-of-thirty-two-characters!", 8192, &info), card::name_too_long);
  // 16380 + 5 = 16385, one byte past the 16384-byte file; the whole write is refused.
  EXPECT_EQ(card::write(&info, "hello", 5, 16380), card::fatal_error);
  ASSERT_EQ(card::write(&info, "hello", 5, 100), card::ready);
  card::stat status;
  ASSERT_EQ(card::get_status(0, info.file_no, &status), card::ready);
  status.icon_addr = 64;
  status.comment_addr = 0;
  status.icon_format = card::format_rgb5a3;
  status.icon_speed = 3;
  ASSERT_EQ(card::set_status(0, info.file_no, &status), card::ready);
  card::close(&info);
  card::unmount(0);

  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  ASSERT_EQ(card::open(0, "save", &info), card::ready);
  // Only five bytes were written, without a terminator; the zeroed sixth byte ends the string.
  char text[6] = {};
  ASSERT_EQ(card::read(&info, text, 5, 100), card::ready);
  EXPECT_STREQ(text, "hello");
  ASSERT_EQ(card::get_status(0, info.file_no, &status), card::ready);
  EXPECT_EQ(status.length, 16384u);
  // The offset is worked out from the status set before the unmount: the icon starts at 64 and
  // takes 32 * 32 pixels of 2 bytes, so the data follows at 64 + 2048 = 2112.
  EXPECT_EQ(status.offset_data, 64u + 32 * 32 * 2);
  card::free_blocks(0, &bytes, &files);
  // "save" takes 16384 / 8192 = 2 blocks; the refused creates took none.
  EXPECT_EQ(bytes, (64 - card::system_blocks - 2) * 8192);

  ASSERT_EQ(card::rename(0, "save", "other"), card::ready);
  EXPECT_EQ(card::open(0, "save", &info), card::no_file);
  EXPECT_EQ(card::delete_file(0, "other"), card::ready);
  EXPECT_EQ(card::delete_file(0, "other"), card::no_file);
}

TEST_F(card_test, a_full_card_refuses_a_file)
{
  insert();
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  card::file_info info;
  // This file takes every free block, so even a single further block can't be had.
  ASSERT_EQ(card::create(0, "big", (64 - card::system_blocks) * 8192, &info), card::ready);
  EXPECT_EQ(card::create(0, "more", 8192, &info), card::insufficient_space);
}

TEST_F(card_test, a_failed_host_write_leaves_the_old_image_whole)
{
  const std::filesystem::path slot = insert();
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  card::file_info info;
  ASSERT_EQ(card::create(0, "save", 8192, &info), card::ready);
  ASSERT_EQ(card::write(&info, "old", 3, 0), card::ready);
  const std::string before = contents(slot / "card.img");

  // A folder now bears the name card.img.tmp, so the host write fails there before card.img is
  // touched.
  std::filesystem::create_directory(slot / "card.img.tmp");
  EXPECT_EQ(card::write(&info, "new", 3, 0), card::io_error);
  EXPECT_EQ(card::create(0, "second", 8192, &info), card::io_error);
  EXPECT_EQ(contents(slot / "card.img"), before);
  char text[4] = {};
  // The card itself must also still give "old": a failed write may not show in later reads.
  ASSERT_EQ(card::open(0, "save", &info), card::ready);
  ASSERT_EQ(card::read(&info, text, 3, 0), card::ready);
  EXPECT_STREQ(text, "old");
}

// The detach callbacks are lambdas without captures, so they report through this variable. -1
// means no detach yet, and each test that uses it sets it first.
std::int32_t detached_slot = -1;

TEST_F(card_test, taking_a_mounted_card_out_detaches_it)
{
  insert();
  detached_slot = -1;
  ASSERT_EQ(card::mount(0, work.data(), [](std::int32_t slot, std::int32_t) { detached_slot = slot; }), card::ready);
  // Clearing the root of a mounted slot runs the callback within this call, as the next line
  // relies on.
  card::set_slot_root(0, {});
  EXPECT_EQ(detached_slot, 0);
  card::file_info info;
  EXPECT_EQ(card::create(0, "a", 8192, &info), card::no_card);
}

class card_fault_test : public card_test
{
protected:
  // The base has been built by now, so insert can use dir. Clearing afterwards makes the test
  // start with a count of 0 and no faults.
  card_fault_test()
  {
    insert();
    card::clear_faults();
  }
  // Runs before the base destructor, so no leftover fault is pending when the card is unmounted.
  ~card_fault_test() override { card::clear_faults(); }
};

TEST_F(card_fault_test, calls_are_counted_from_the_last_clear)
{
  std::int32_t mbits = 0;
  std::int32_t sector = 0;
  card::probe_ex(0, &mbits, &sector);
  card::mount(0, work.data(), nullptr);
  card::file_info info;
  card::create(0, "a", 8192, &info);
  EXPECT_EQ(card::get_call_count(), 3u);
  card::clear_faults();
  EXPECT_EQ(card::get_call_count(), 0u);
}

TEST_F(card_fault_test, a_busy_fault_answers_busy_then_lets_the_call_through)
{
  // The probe is call 1, so the fault starts at the first mount and covers calls 2, 3 and 4; call
  // 5 goes through.
  card::inject_fault(2, card::fault::busy, 3);
  EXPECT_EQ(card::probe_ex(0, nullptr, nullptr), card::ready);
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(card::mount(0, work.data(), nullptr), card::busy);
  EXPECT_EQ(card::mount(0, work.data(), nullptr), card::ready);
}

TEST_F(card_fault_test, an_io_error_fails_the_call_and_changes_nothing)
{
  const std::filesystem::path slot = dir.path() / "slot0";
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  const std::string before = contents(slot / "card.img");
  // The number counts from the injection and not from the last clear: the mount has already been
  // made, yet 1 means the create that comes next.
  card::inject_fault(1, card::fault::io_error);
  card::file_info info;
  EXPECT_EQ(card::create(0, "a", 8192, &info), card::io_error);
  EXPECT_EQ(contents(slot / "card.img"), before);
  EXPECT_EQ(card::open(0, "a", &info), card::no_file);
  // Without a repeat count the fault strikes once, so the same create now succeeds.
  EXPECT_EQ(card::create(0, "a", 8192, &info), card::ready);
}

TEST_F(card_fault_test, a_card_pulled_out_at_a_call_is_gone_from_that_call_on)
{
  detached_slot = -1;
  ASSERT_EQ(card::mount(0, work.data(), [](std::int32_t slot, std::int32_t) { detached_slot = slot; }), card::ready);
  // Counted from here, creating "a" is call 1 and creating "b" is call 2, where the card leaves
  // and the detach callback runs.
  card::inject_fault(2, card::fault::pulled_out);
  card::file_info info;
  EXPECT_EQ(card::create(0, "a", 8192, &info), card::ready);
  EXPECT_EQ(detached_slot, -1);
  EXPECT_EQ(card::create(0, "b", 8192, &info), card::no_card);
  EXPECT_EQ(detached_slot, 0);
  EXPECT_EQ(card::probe_ex(0, nullptr, nullptr), card::no_card);
  // Put back, the card holds what reached it before it left.
  card::set_slot_root(0, dir.path() / "slot0");
  // No unmount is needed first, since pulling the card out has already detached it.
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  EXPECT_EQ(card::open(0, "a", &info), card::ready);
  EXPECT_EQ(card::open(0, "b", &info), card::no_file);
}

}  // namespace
