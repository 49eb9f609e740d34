/*
 * Runs storage_unit and storage_mgr on memory cards kept as image files in a temporary host
 * directory. A test puts a card in a slot with insert(), works through a unit, and then looks at
 * the result both through the unit and through direct card calls that go round it. The fault tests
 * count the card calls of one undisturbed save, then repeat that save from the same image bytes
 * with a fault at a chosen call. Slot roots, the disc root and the icon size outlive a test, so
 * the fixtures reset them.
 */
#include "platform/storage/storage_unit.h"

#include "console/dvd.h"
#include "console/byte_order.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace card = console::card;

namespace {

// The temporary copy of a save has this name with a ~ in front; the tests spell that name out
// where they look for a copy left behind.
constexpr char save_name[] = "tarnokvg.sav";

// A texture file with one 32 by 32 icon without a palette, its image data at 64.
std::string icon_file()
{
  // The 2048 bytes of image data are all 0x5a, so a test can recognise the icon inside a card
  // file.
  std::string file(64 + 32 * 32 * 2, '\x5a');
  std::memset(file.data(), 0, 64);
  // The offsets form a chain: the word at 8 leads to 12, the word at 12 leads to the image header
  // at 20, and the word at 28 leads to the pixels at 64. The zero at 16 stands for the absent
  // palette.
  put_be_u32(&file[4], 1);
  put_be_u32(&file[8], 12);
  put_be_u32(&file[12], 20);
  put_be_u32(&file[16], 0);
  put_be_u16(&file[20], 32);
  put_be_u16(&file[22], 32);
  put_be_u32(&file[28], 64);
  return file;
}

// Byte n is seed + 7n modulo 256, so seed 1 gives 1, 8, 15 and so on. Payloads of different seeds
// differ at every position, so a mixture of two saves equals neither of them.
std::vector<std::uint8_t> payload(std::size_t size, std::uint8_t seed)
{
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t n = 0; n < size; ++n)
    bytes[n] = static_cast<std::uint8_t>(seed + n * 7);
  return bytes;
}

// Shared by the direct mounts in this file, which therefore must not overlap: a helper unmounts
// before the next one mounts.
alignas(32) std::array<unsigned char, card::work_area_size> work;

class storage_unit_test : public testing::Test
{
protected:
  // icon_size is static and is set when a unit finds an icon file on the disc. Zeroing it and
  // starting with an empty disc directory makes data begin right after the 64 comment bytes,
  // unless a test writes an icon file first.
  storage_unit_test()
  {
    storage_unit::icon_size = 0;
    console::dvd::set_root(dir.path() / "disc");
    std::filesystem::create_directories(dir.path() / "disc");
  }
  // This body runs before the members are destroyed, so the slots and the disc let go of their
  // directories before the temporary directory goes.
  ~storage_unit_test() override
  {
    card::set_slot_root(0, {});
    card::set_slot_root(1, {});
    console::dvd::set_root({});
    storage_unit::icon_size = 0;
  }
  // A failed ASSERT here returns from insert() only, not from the test. A second call for the same
  // slot puts a new image at the same path, which the card state test relies on.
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
    // The chain stops at the first call that is not ready and leaves the vector empty. Tests use
    // an empty result as the sign that a file is absent.
    if (card::mount(0, work.data(), nullptr) == card::ready && card::open(0, name, &info) == card::ready &&
        card::get_status(0, info.file_no, &stat) == card::ready) {
      bytes.resize(stat.length);
      card::read(&info, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
    }
    card::unmount(0);
    return bytes;
  }
  // The last four bytes hold the word sum, so this spoils the sum and leaves the data as it was.
  // In a file of one sector the write goes to offset 8188.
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
  // Slot 0 is a real slot without a card; slot 2 lies past the two that exist. Both give null.
  EXPECT_EQ(manager.get_unit(0), nullptr);
  EXPECT_EQ(manager.get_unit(2), nullptr);
  EXPECT_EQ(manager.get_max_units(), 2);
  insert(1);
  storage_unit* unit = manager.get_unit(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->get_last_error(), STORAGE_READY);
  EXPECT_EQ(unit->get_total_blocks(), 64);
  // Five of the 64 blocks are not available for files. Later tests expect 58 after one save of a
  // single sector.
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
  // With sectors of 16384 bytes the space of 64 blocks makes 32, and less the same five that
  // leaves 27. This is the only refused card here that still reports free blocks.
  for (const row& r : {row{other, STORAGE_WRONG_DEVICE, 0}, row{unformatted, STORAGE_BROKEN, 0},
                       row{big_sectors, STORAGE_SECTOR_SIZE, 27}, row{foreign, STORAGE_ENCODING, 0}}) {
    insert(0, r.layout);
    storage_unit unit(0);
    EXPECT_EQ(unit.get_last_error(), r.code);
    EXPECT_EQ(unit.get_free_blocks(), r.free_blocks);
  }
  // The same unit must go from refusing a save to ready once format() has run, without being built
  // again.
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
  // 64 comment bytes, 4792 of data and 4 of sum make 4860, which is rounded up to one sector of
  // 8192.
  ASSERT_TRUE(unit.save_file(save_name, data.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_TRUE(unit.file_exists(save_name));
  EXPECT_EQ(unit.get_required_blocks(4792), 1);

  const std::vector<std::uint8_t> file = raw(save_name);
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[0]), "Tarnok");
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[32]), "Save Game");
  EXPECT_EQ(std::memcmp(&file[64], data.data(), data.size()), 0);
  // The sum sits at the end of the last sector, not right behind the data, and it covers the
  // padding in between as well.
  EXPECT_EQ(be_u32(&file[8188]), storage_word_sum(file.data(), 8188));

  std::vector<std::uint8_t> back(4792);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, data);
  // Without a buffer the call gives the space behind the comment, 8128, and not the 4792 bytes
  // that were saved; the file does not tell the two apart.
  EXPECT_EQ(unit.load_file(save_name, nullptr, 4792, nullptr, true, true), 8192 - 64);
  EXPECT_EQ(unit.load_file("missing", back.data(), 4792, nullptr, true, true), 0);
  // 8192 bytes starting behind the comment would run past the end of the file, so the load gives
  // 0, the same as for a missing file.
  EXPECT_EQ(unit.load_file(save_name, back.data(), 8192, nullptr, true, true), 0);
}

TEST_F(storage_unit_test, a_wrong_word_sum_reads_as_minus_three_and_an_io_error)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> data = payload(100, 1);
  ASSERT_TRUE(unit.save_file(save_name, data.data(), 100, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  overwrite_last_word(save_name);
  // The filler shows that a load with a wrong sum leaves the caller's buffer alone.
  std::vector<std::uint8_t> back(100, 0xEE);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 100, nullptr, true, true), -3);
  EXPECT_EQ(back, std::vector<std::uint8_t>(100, 0xEE));
  EXPECT_EQ(unit.get_last_error(), STORAGE_IO_ERROR);
}

TEST_F(storage_unit_test, icons_come_before_the_data)
{
  const std::string icons = icon_file();
  // The icon file has to be on the disc before the unit is built, because icon_size is already
  // expected to be set right after construction.
  dir.write("disc/tkico.tpl", icons);
  insert(0);
  storage_unit unit(0);
  // icon_size counts the whole file of 2112 bytes with its header, while the save holds only the
  // 2048 bytes of image data.
  EXPECT_EQ(storage_unit::icon_size, static_cast<int>(icons.size()));
  // Without the icon 7068 bytes would fit one sector; with it the total is 9116, so the file size
  // shows that the icon is counted.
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
  // 59 less one file. A temporary copy left on the card would make it 57.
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
  // The copy's ~ would make this name 32 characters long. The first save needs no copy and goes
  // through; the second needs one and is refused.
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
  // save_file_trc puts each file on the card under exactly the name given, so the two calls build
  // the state of a save interrupted after its copy was written but before the old file was erased.
  ASSERT_TRUE(unit.save_file_trc(save_name, old_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  ASSERT_TRUE(unit.save_file_trc("~tarnokvg.sav", new_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  card::stat stat;
  // With both files present the lookup keeps the old one and drops the copy.
  EXPECT_GE(unit.find_file(save_name, &stat), 0);
  EXPECT_TRUE(raw("~tarnokvg.sav").empty());
  std::vector<std::uint8_t> back(10);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 10, nullptr, true, true), 10);
  EXPECT_EQ(back, old_data);

  // Now only the copy exists, as after an interruption between erasing the old file and renaming
  // the copy. The lookup has to give it the real name, or the save would be lost.
  ASSERT_TRUE(unit.erase_file(save_name));
  ASSERT_TRUE(unit.save_file_trc("~tarnokvg.sav", new_data.data(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_GE(unit.find_file(save_name, &stat), 0);  // the copy, now the file
  EXPECT_TRUE(raw("~tarnokvg.sav").empty());
  EXPECT_EQ(unit.load_file(save_name, back.data(), 10, nullptr, true, true), 10);
  EXPECT_EQ(back, new_data);
}

// Nothing in the test registers this object, so it is heard of through its base class alone.
struct counting_listener : storage_unit_changed_callback {
  void storage_unit_changed(unsigned int slot) override { calls.push_back(slot); }
  std::vector<unsigned> calls;
};

TEST_F(storage_unit_test, listeners_hear_of_each_change_once)
{
  counting_listener listener;
  // This first check takes in whatever changed in the slots before the test, and the clear drops
  // those calls.
  doCheckMUs();
  listener.calls.clear();
  insert(0);
  doCheckMUs();
  // A second check without a change must stay silent. The two entries expected below are slot
  // numbers, one for the insertion and one for the removal.
  doCheckMUs();
  card::set_slot_root(0, {});
  doCheckMUs();
  EXPECT_EQ(listener.calls, (std::vector<unsigned>{0, 0}));
}

// Fills the card with a file that leaves `free_sectors` free.
void fill_card(int free_sectors)
{
  card::file_info info;
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  std::int32_t bytes = 0;
  card::free_blocks(0, &bytes, nullptr);
  // With one save on a new card 58 sectors are free, so leaving 0 free takes a filler of 58 * 8192
  // = 475136 bytes.
  const std::uint32_t filler = static_cast<std::uint32_t>(bytes / 8192 - free_sectors) * 8192;
  ASSERT_EQ(card::create(0, "filler", filler, &info), card::ready);
  card::unmount(0);
}

// The starts lead a save down different ways: nothing to replace, replacing through a temporary
// copy, and writing over the old file because no sector is left for a copy.
enum class start { nothing, old_save, old_save_on_a_full_card };

class storage_fault_test : public storage_unit_test, public testing::WithParamInterface<start>
{
protected:
  // The checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor. The
  // payload members are already initialised when this body runs.
  storage_fault_test()
  {
    insert(0);
    if (GetParam() != start::nothing) {
      storage_unit unit(0);
      EXPECT_TRUE(unit.save_file(save_name, old_data.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
      if (GetParam() == start::old_save_on_a_full_card)
        fill_card(0);
    }
    // Taken after the old save and the filler are in place, so that restore() brings back both.
    starting_card = contents(image());
  }
  // A fault still waiting would strike the card calls of a later test.
  ~storage_fault_test() override { card::clear_faults(); }
  std::filesystem::path image() const { return dir.path() / "slot0" / "card.img"; }
  static std::string contents(const std::filesystem::path& path)
  {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The card as the case starts, back in its slot, and the call count restarted.
  void restore()
  {
    // The slot is emptied while the image is rewritten, and the stream is a temporary that closes
    // at the end of its statement, so the bytes are on the host before the card returns. Clearing
    // the faults last makes the next card call number 1.
    card::set_slot_root(0, {});
    std::ofstream(image(), std::ios::binary | std::ios::trunc) << starting_card;
    card::set_slot_root(0, dir.path() / "slot0");
    card::clear_faults();
  }
  bool save_new(std::string& faults)
  {
    // A new unit is built for each save, so card calls made by its constructor are counted and can
    // be hit by a fault too.
    storage_unit unit(0);
    const bool saved =
        unit.save_file(save_name, new_data.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true);
    // However the save ends, it must give back its mounts; this is the one fault reported from
    // here.
    if (unit.get_mount_count() != 0)
      faults += " left mounted;";
    return saved;
  }
  // What a load finds once the card is back: the old save, the new one, or (when there was
  // none before) nothing; never anything else. The faults found, as text.
  std::string old_or_new()
  {
    // A pulled out card leaves the slot empty and a fault may still be waiting. Both are undone
    // first, so that the load sees only what the save left on the card.
    card::clear_faults();
    card::set_slot_root(0, dir.path() / "slot0");
    storage_unit unit(0);
    std::vector<std::uint8_t> back(4792, 0xEE);
    const int got = unit.load_file(save_name, back.data(), 4792, nullptr, true, true);
    std::string faults;
    // Finding no file is right only if there was none at the start; with an old save on the card,
    // 0 counts as a fault below.
    if (got == 0 && GetParam() == start::nothing)
      return faults;
    if (got != 4792)
      faults += " load gave " + std::to_string(got) + ";";
    else if (back != new_data && (back != old_data || GetParam() == start::nothing))
      faults += " neither the old save nor the new one;";
    // Looked at after the load, because the load's lookup settles a copy left by an interrupted
    // save. A copy found here survived even that.
    if (!raw("~tarnokvg.sav").empty())
      faults += " a temporary copy is left;";
    return faults;
  }

  const std::vector<std::uint8_t> old_data = payload(4792, 1);
  const std::vector<std::uint8_t> new_data = payload(4792, 2);
  std::string starting_card;
};

TEST_P(storage_fault_test, a_save_cut_short_at_any_card_call_leaves_the_old_save_or_the_new_one)
{
  restore();
  std::string faults;
  // The undisturbed run gives the number of calls to go through.
  ASSERT_TRUE(save_new(faults));
  const std::uint64_t calls = card::get_call_count();
  // A count near zero would let the loop below pass without having tried anything.
  ASSERT_GT(calls, 10u);
  std::vector<std::string> found;
  // The card's detach messages and the engine's reports are not what is looked at here.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The card pulled out at every call; an I/O error at every call too where an old save is
  // replaced with room for a copy, the case with the most steps.
  const bool every_error = GetParam() == start::old_save;
  for (std::uint64_t at = 1; at <= calls; ++at) {
    for (card::fault kind : {card::fault::pulled_out, card::fault::io_error}) {
      // For the other two starts I/O errors are tried at calls 8, 16, 24 and so on, while the card
      // is still pulled out at every call.
      if (kind == card::fault::io_error && !every_error && at % 8 != 0)
        continue;
      restore();
      card::inject_fault(at, kind);
      std::string fault;
      // The result is not looked at, since a late fault may come when the new save is already in
      // place. Only the state of the card decides.
      save_new(fault);
      fault += old_or_new();
      if (!fault.empty())
        found.push_back((kind == card::fault::pulled_out ? "pulled out at call " : "I/O error at call ") +
                        std::to_string(at) + ":" + fault);
    }
  }
  // The captures end before the check, since a failure message printed under them would be
  // swallowed.
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  // gtest evaluates the streamed part only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(found.empty()) << found.size() << " cases, the first: " << found.front();
}

TEST_P(storage_fault_test, busy_replies_never_fail_a_save)
{
  restore();
  std::string faults;
  ASSERT_TRUE(save_new(faults));
  const std::uint64_t calls = card::get_call_count();
  // Calls 1, 8, 15 and so on are tried. Unlike the other faults, a busy reply must not make the
  // save fail at all.
  for (std::uint64_t at = 1; at <= calls; at += 7) {
    restore();
    card::inject_fault(at, card::fault::busy, 5);
    EXPECT_TRUE(save_new(faults)) << at;
    std::vector<std::uint8_t> back(4792);
    storage_unit unit(0);
    EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
    EXPECT_EQ(back, new_data);
  }
  // The text gathers over all runs, so a unit left mounted in any of them shows up here.
  EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(starts, storage_fault_test,
                         testing::Values(start::nothing, start::old_save, start::old_save_on_a_full_card));

TEST_F(storage_unit_test, on_a_full_card_the_new_save_goes_over_the_old_file_and_a_failed_write_keeps_it)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> first = payload(4792, 1);
  const std::vector<std::uint8_t> second = payload(4792, 2);
  ASSERT_TRUE(unit.save_file(save_name, first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  fill_card(0);
  EXPECT_EQ(unit.get_free_blocks(), 0);
  // No sector is free for a copy, but the new save needs one sector just like the old file, so it
  // can be written in its place.
  ASSERT_TRUE(unit.save_file(save_name, second.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  std::vector<std::uint8_t> back(4792);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, second);

  // The host refuses every write: reported, and the old save stays whole.
  std::filesystem::create_directory(dir.path() / "slot0" / "card.img.tmp");
  const std::string reports = reports_of([&] {
    EXPECT_FALSE(unit.save_file(save_name, first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  });
  EXPECT_NE(reports.find("tarnokvg.sav: the save could not be written; the old save is kept"), std::string::npos);
  // Takes the obstacle away, so that the saves below are refused for lack of room and not by the
  // host.
  std::filesystem::remove(dir.path() / "slot0" / "card.img.tmp");
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, second);

  // A save that does not fit the old file is refused and nothing is lost.
  const std::vector<std::uint8_t> bigger = payload(9000, 3);
  // 64 + 9000 + 4 bytes need two sectors, while the old file has one and the card has none to add.
  const std::string refused = reports_of([&] {
    EXPECT_FALSE(unit.save_file(save_name, bigger.data(), 9000, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  });
  EXPECT_NE(refused.find("no room on the card"), std::string::npos);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, second);
  // With nothing to write over, a full card refuses the file and says why.
  EXPECT_FALSE(unit.save_file("other", first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  EXPECT_EQ(unit.get_last_error(), STORAGE_FAILED);
}

TEST_F(storage_unit_test, a_removed_card_gives_its_code_and_keeps_its_save)
{
  insert(0);
  storage_unit unit(0);
  const std::vector<std::uint8_t> first = payload(4792, 1);
  ASSERT_TRUE(unit.save_file(save_name, first.data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  // The card goes while the unit lives. The same unit must report its absence and then read the
  // card again after its return.
  card::set_slot_root(0, {});
  EXPECT_FALSE(unit.save_file(save_name, payload(4792, 2).data(), 4792, nullptr, nullptr, nullptr, nullptr, nullptr,
                              true, true));
  EXPECT_EQ(unit.get_last_error(), STORAGE_NO_CARD);
  card::set_slot_root(0, dir.path() / "slot0");
  std::vector<std::uint8_t> back(4792);
  EXPECT_EQ(unit.load_file(save_name, back.data(), 4792, nullptr, true, true), 4792);
  EXPECT_EQ(back, first);
}

TEST_F(storage_unit_test, a_lone_temporary_copy_that_was_never_written_is_dropped)
{
  insert(0);
  storage_unit unit(0);
  card::file_info info;
  ASSERT_EQ(card::mount(0, work.data(), nullptr), card::ready);
  ASSERT_EQ(card::create(0, "~tarnokvg.sav", 8192, &info), card::ready);  // all zeros: its sum matches
  card::unmount(0);
  card::stat stat;
  // A matching sum is not enough to take a lone copy for the save: the lookup must tell this one
  // from a written copy, drop it and not rename it.
  EXPECT_EQ(unit.find_file(save_name, &stat), -1);
  EXPECT_TRUE(raw("~tarnokvg.sav").empty());
  EXPECT_TRUE(raw(save_name).empty());
}

TEST_F(storage_unit_test, saving_over_a_31_character_name_is_refused_before_anything_is_written)
{
  insert(0);
  storage_unit unit(0);
  const std::string name(31, 'n');
  ASSERT_TRUE(unit.save_file(name.c_str(), "abc", 3, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  const std::filesystem::path image = dir.path() / "slot0" / "card.img";
  // Taken before the read that follows, so the comparison also needs that read to leave the image
  // alone.
  const auto stamp = std::filesystem::last_write_time(image);
  const std::vector<std::uint8_t> before = raw(name.c_str());
  const std::string reports = reports_of([&] {
    EXPECT_FALSE(unit.save_file(name.c_str(), "xyz", 3, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  });
  EXPECT_NE(reports.find("needs a name of at most 30 characters"), std::string::npos);
  EXPECT_EQ(std::filesystem::last_write_time(image), stamp);
  EXPECT_EQ(raw(name.c_str()), before);
  EXPECT_EQ(unit.get_free_blocks(), 58);  // no copy's blocks lost
}

TEST_F(storage_unit_test, a_card_pulled_out_during_an_operation_is_forgotten_once_it_is_over)
{
  insert(0);
  storage_unit* unit = manager.get_unit(0);
  ASSERT_NE(unit, nullptr);
  // Restarts the count after the manager has built the unit, so the fourth call is counted from
  // the start of the save.
  card::clear_faults();
  card::inject_fault(4, card::fault::pulled_out);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(unit->save_file(save_name, "abc", 3, nullptr, nullptr, nullptr, nullptr, nullptr, true, true));
  // The whole error output is compared, so the removal has to be reported exactly once and with
  // nothing beside it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "mc_callback slot0 result=-3\n");
  card::clear_faults();
  // The mount has to be given up although the card has gone; otherwise the unit would still count
  // itself as mounted.
  EXPECT_EQ(unit->get_mount_count(), 0);
  EXPECT_EQ(unit->get_last_error(), STORAGE_NO_CARD);
  manager.release_unit(unit);
}

}  // namespace
