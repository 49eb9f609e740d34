/*
 * Checks how an archive is opened, searched, read, closed and refused. The level_archive
 * constructor builds one real archive and keeps its bytes in memory; tests patch big-endian words
 * there, and reopen writes the copy back before opening it. Stored members are read as memory
 * images and temporary ones through handles. The corruption table runs one body over many damaged
 * headers, and each must fail with its own message and leave the stash state empty.
 */
#include "stash_fixture.h"

#include "console/byte_order.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using reader_test = stash_test;

// A level with two stored members and two temporary ones.
class level_archive : public stash_test
{
protected:
  level_archive()
  {
    mesh = add_file("meshes\\city.gcmesh", 300);
    texture = add_file("city.gct", 128);
    anim = add_file("walk.anmb", 50);
    picture = add_file("sky.tga", 17);
    // The header lines state how many slots each aux kind needs, here one of kind 1. EXPECT is
    // used because GoogleTest's ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(build({"$ auxtype 0 needs 0", "$ auxtype 1 needs 1", "$ auxtype 2 needs 0",
                       "0,n/a,meshes\\city.gcmesh", "0,n/a,city.gct", "0,n/a,walk.anmb", "0,n/a,sky.tga"}));
    archive = bytes_of("level.gcs");
  }

  uint32_t field(std::size_t offset) const { return be_u32(archive.data() + offset); }
  // Changes the copy in memory only; the file on disc stays as it was until reopen writes it.
  void set_field(std::size_t offset, uint32_t value) { put_be_u32(archive.data() + offset, value); }
  uint32_t index_offset() const { return field(0); }
  // Offset of the index record of a member (records are in name order).
  std::size_t record_of(const char* name) const
  {
    // Records are 64 bytes as built, with the name at the start, so record i begins at
    // index_offset() + 64 * i. Once a test changes the record size this stride no longer fits.
    for (uint32_t i = 0; i < field(8); ++i)
      if (pstring::load_be(reinterpret_cast<const unsigned char*>(archive.data()) + index_offset() + 64 * i) ==
          pstring(name))
        return index_offset() + 64 * i;
    // ADD_FAILURE marks the test failed without returning, since ASSERT can't be used in a
    // function with a result.
    ADD_FAILURE() << name << " not in the index";
    return 0;
  }
  bool reopen()
  {
    put_bytes("level.gcs", archive);
    return stash::open_stash("level.gcs", "heroes\\aux_gc.txt");
  }

  std::string archive, mesh, texture, anim, picture;
};

TEST_F(level_archive, every_member_is_found_with_its_bytes)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_EQ(image_of("city.gcmesh"), mesh);
  // The list gives this name in lower case, so the lookup has to ignore case.
  EXPECT_EQ(image_of("CITY.GCT"), texture);
  EXPECT_EQ(handle_read("walk.anmb"), anim);
  EXPECT_EQ(handle_read("sky.tga"), picture);
  EXPECT_TRUE(stash::file_exists(pstring("walk.anmb")));
  EXPECT_FALSE(stash::file_exists(pstring("other.anmb")));
  // The count comes from the "$ auxtype 1 needs 1" line, carried through the archive's aux block.
  EXPECT_EQ(stash::max_aux_stash_runtime_buffers[1], 1u);

  // Stored members are 128-byte aligned in the buffer; temporary ones have no main-memory image.
  unsigned char* data = nullptr;
  int size = 0;
  stash_index_entry* entry = nullptr;
  ASSERT_TRUE(stash::get_memory_image(pstring("city.gct"), data, size, entry));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 128, 0u);
  EXPECT_EQ(entry->used, 1);
  EXPECT_EQ(image_of("walk.anmb"), "<absent>");
  EXPECT_EQ(handle_read("city.gcmesh"), "<absent>");
}

// The member has 50 bytes, so reads of 30 and 20 end on its last byte. The end flag must be set by
// the read that reaches the end, not by a later one that returns 0.
TEST_F(level_archive, reads_end_exactly_at_the_member_end)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  stash handle;
  ASSERT_TRUE(handle.open("walk.anmb"));
  char buffer[64];
  EXPECT_EQ(handle.read(buffer, 30), 30);
  EXPECT_FALSE(handle.at_end);
  EXPECT_EQ(handle.read(buffer, 20), 20);
  EXPECT_TRUE(handle.at_end);
  EXPECT_EQ(handle.read(buffer, 20), 0);
  // The read that returned 0 must not touch the buffer, which still holds bytes 30 to 49.
  EXPECT_EQ(std::string(buffer, 20), anim.substr(30, 20));
  // Opening the same member again rewinds it.
  ASSERT_TRUE(handle.open("walk.anmb"));
  EXPECT_EQ(handle.read(buffer, 64), 50);
  EXPECT_EQ(std::string(buffer, 50), anim);
}

// Closing and freeing are separate steps: close_stash ends lookups by name and memory images,
// while handles go on opening until free_stored drops the temporary part.
TEST_F(level_archive, closing_hides_members_but_handles_still_open)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  stash::close_stash();
  EXPECT_FALSE(stash::file_exists(pstring("city.gct")));
  EXPECT_EQ(image_of("city.gct"), "<absent>");
  EXPECT_EQ(handle_read("walk.anmb"), anim);
  stash::free_stored();
  EXPECT_EQ(handle_read("walk.anmb"), "<absent>");
  EXPECT_EQ(stash::temp_buf, 0u);
}

TEST_F(level_archive, short_records_keep_their_defaults)
{
  // Records of 48 bytes: rewrite the index with each record cut there.
  const uint32_t entries = field(8);
  std::string index;
  for (uint32_t i = 0; i < entries; ++i)
    index += archive.substr(index_offset() + 64 * i, 48);
  // The aux block holds one 32-bit count per kind, so three kinds take 12 bytes.
  const std::string aux = archive.substr(field(24), 12);
  // Everything before the index keeps its place, so the index offset and the part offsets stay
  // valid. The four records shrink from 256 to 192 bytes, and the aux block moves up behind them.
  archive = archive.substr(0, index_offset()) + index + aux;
  set_field(12, 48);
  set_field(24, index_offset() + 48 * entries);
  stash::free_stored();
  ASSERT_TRUE(reopen());
  unsigned char* data = nullptr;
  int size = 0;
  stash_index_entry* entry = nullptr;
  ASSERT_TRUE(stash::get_memory_image(pstring("city.gct"), data, size, entry));
  // Fields past byte 48 are not in the file, so they must hold what a new entry starts with, not
  // bytes of the next record.
  EXPECT_EQ(entry->padded_size, 0u);
  EXPECT_EQ(entry->insert_order, stash_index_entry::insert_counter);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), std::size_t(size)), texture);
}

TEST_F(level_archive, disc_data_words_never_become_pointers)
{
  // The word at byte 48 gets a value that would be a wild address. The member must still be found,
  // with a null data pointer in its entry.
  set_field(record_of("city.gct") + 48, 0xDEADBEEF);
  ASSERT_TRUE(reopen());
  unsigned char* data = nullptr;
  int size = 0;
  stash_index_entry* entry = nullptr;
  ASSERT_TRUE(stash::get_memory_image(pstring("city.gct"), data, size, entry));
  EXPECT_EQ(entry->data, nullptr);
}

// Damage to single records must not cost the whole archive: opening succeeds, the two bad members
// are reported or absent, and their neighbours keep their bytes. A size of 0xFFFFFFF0 added in 32
// bits to an offset of 32 wraps to 16, so a check of the end alone would accept it.
TEST_F(level_archive, a_member_outside_its_part_alone_is_refused)
{
  set_field(record_of("city.gct") + 32, 0x7FFFFF00);     // stored offset far out
  set_field(record_of("sky.tga") + 36, 0xFFFFFFF0);      // temp size far out
  testing::internal::CaptureStderr();
  ASSERT_TRUE(reopen());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("level.gcs"), std::string::npos);
  EXPECT_NE(report.find("city.gct"), std::string::npos);
  EXPECT_EQ(image_of("city.gct"), "<absent>");
  EXPECT_EQ(handle_read("sky.tga"), "<absent>");
  EXPECT_EQ(image_of("city.gcmesh"), mesh);
  EXPECT_EQ(handle_read("walk.anmb"), anim);
}

// One row of the table: how to damage the archive and what must be reported. The edit takes the
// base class because corrupt_archive, which has this type as its parameter, can only be declared
// afterwards.
struct corruption
{
  const char* what;
  std::function<void(level_archive&)> apply;
  const char* report;  // a piece of the expected message
};

// Makes protected members of level_archive public, so that the table's lambdas, which are not
// members, can reach them.
class corrupt_archive : public level_archive, public testing::WithParamInterface<corruption>
{
public:
  using level_archive::archive;
  using level_archive::index_offset;
  using level_archive::set_field;
  using level_archive::field;
};

TEST_P(corrupt_archive, is_refused_with_a_report)
{
  GetParam().apply(*this);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reopen()) << GetParam().what;
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(GetParam().report), std::string::npos) << GetParam().what << ": " << report;
  // A refusal at any stage must leave nothing behind: no open flag, no index entries and neither
  // buffer, even when the failure comes after some parts were taken.
  EXPECT_FALSE(stash::stash_file_is_open);
  EXPECT_EQ(stash::index_tree.count, 0);
  EXPECT_EQ(stash::temp_buf, 0u);
  EXPECT_EQ(stash::stored_buf_end, 0u);
}

// The downcast holds because the edits are applied only to the running corrupt_archive test.
void set(level_archive& a, std::size_t offset, uint32_t value)
{
  static_cast<corrupt_archive&>(a).set_field(offset, value);
}

// Each row damages one header or aux word, or cuts the file. Several values are chosen to wrap in
// 32 bits: 0x10000000 index entries of 64 bytes make 0x400000000, whose low 32 bits are 0. Rows
// that need an offset read it from the archive before patching.
const corruption corruptions[] = {
    {"magic", [](level_archive& a) { set(a, 4, 0x12345AFE); }, "not a valid stash file"},
    {"revision 4", [](level_archive& a) { set(a, 4, 0x5AFE0004); }, "is of version 4, and the current version is 5"},
    {"revision 6", [](level_archive& a) { set(a, 4, 0x5AFE0006); }, "is of version 6"},
    {"truncated header", [](level_archive& a) { static_cast<corrupt_archive&>(a).archive.resize(40); },
     "level.gcs is too short"},
    {"index offset", [](level_archive& a) { set(a, 0, 0xFFFFFF00); }, "level.gcs is refused: its index"},
    {"index entries", [](level_archive& a) { set(a, 8, 0x10000000); }, "its index"},
    {"index entry size", [](level_archive& a) { set(a, 12, 0x01000000); }, "its index"},
    {"index entry size 0", [](level_archive& a) { set(a, 12, 0); }, "index entries have no size"},
    {"stored offset", [](level_archive& a) { set(a, 16, 0xFFFFFFF0); }, "its stored part"},
    {"stored size", [](level_archive& a) { set(a, 20, 0x7FFFFFFF); }, "its stored part"},
    {"temp offset", [](level_archive& a) { set(a, 32, 0x80000000); }, "its temp part"},
    {"temp size", [](level_archive& a) { set(a, 36, 0xFFFFFFFF); }, "its temp part"},
    {"aux offset", [](level_archive& a) { set(a, 24, 0xFFFFFFFC); }, "its aux block"},
    {"slot count", [](level_archive& a) { set(a, static_cast<corrupt_archive&>(a).field(24) + 4, 5); },
     "asks for 5 slots of aux kind 1"},
    {"stored unreadable", [](level_archive& a) { set(a, 40, 2); }, "Error reading stored portion of the buffer"},
    {"index unreadable", [](level_archive& a) { set(a, 40, 1); }, "Error reading index block"},
    {"odd index offset", [](level_archive& a) { set(a, 0, static_cast<corrupt_archive&>(a).index_offset() - 2); },
     "Error reading index block"},
};

INSTANTIATE_TEST_SUITE_P(table, corrupt_archive, testing::ValuesIn(corruptions),
                         [](const testing::TestParamInfo<corruption>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs each to be unique, so "index entry size 0" becomes
                           // "index_entry_size_0".
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (c == ' ')
                               c = '_';
                           return name;
                         });

// The mesh's 300 bytes round up to 384 at 128-byte alignment and the texture adds 128, which gives
// the 512 in both messages. The first open finds a buffer of 256 bytes, the second finds none.
TEST_F(level_archive, stored_part_larger_than_the_buffer_is_refused)
{
  stash::acquire_stash_bufferspace(256);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Stored buffer is larger (512) than the big ass buffer max (256)"),
            std::string::npos);
  stash::release_stash_bufferspace();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error allocating memory for stored buffer (size 512)"),
            std::string::npos);
}

// A missing file is an ordinary answer, unlike a damaged one: the caller gets false and nothing is
// printed.
TEST_F(level_archive, missing_archive_fails_quietly)
{
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stash::open_stash("other.gcs", "heroes\\aux_gc.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The big buffer has one user at a time, and both directions are checked: it can't be lent while a
// level is loaded, and a level can't be loaded while it is lent.
TEST_F(level_archive, big_buffer_is_not_lent_while_it_holds_a_level)
{
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(stash::pimp_out_the_big_ass_buffer(100), nullptr);
  // The text is not needed, but the capture has to end here because GoogleTest allows only one at
  // a time.
  testing::internal::GetCapturedStderr();
  stash::free_stored();
  EXPECT_EQ(stash::pimp_out_the_big_ass_buffer(100), stash::big_ass_buffer);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  testing::internal::GetCapturedStderr();
  stash::return_the_big_ass_buffer();
  EXPECT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
}

}  // namespace
