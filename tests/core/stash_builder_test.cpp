/*
 * Builds stash archives from small file lists and checks the bytes written. The fixture's build
 * call turns list lines into an archive, bytes_of reads it back, and the tests then follow the
 * offsets in the header to the data parts, the index and the auxiliary block. Further tests cover
 * the order of the index, byte order for another target, list lines that are left out, the extra
 * member for scene animations and failed builds.
 */
#include "stash_fixture.h"

#include "console/host.h"
#include "console/byte_order.h"
#include "core/error.h"

#include <gtest/gtest.h>

namespace {

using builder_test = stash_test;

pstring record_name(const std::string& archive, uint32_t index_offset, int record)
{
  // Records are 64 bytes each and start with the name, so record 2 is 128 bytes past the index
  // offset.
  return pstring::load_be(reinterpret_cast<const unsigned char*>(archive.data()) + index_offset + 64 * record);
}

TEST_F(builder_test, lays_out_parts_index_and_aux_block)
{
  add_file("a.gcmesh", 100);
  add_file("b.anmb", 100);
  ASSERT_TRUE(build({"$ auxtype 0 needs 0", "$ auxtype 1 needs 1", "$ auxtype 2 needs 0", "0,n/a,a.gcmesh",
                     "0,n/a,b.anmb"}));
  const std::string archive = bytes_of("level.gcs");
  const auto* b = reinterpret_cast<const unsigned char*>(archive.data());
  // The parts follow each other: a 64-byte header, 128 stored, 112 temporary, two index records of
  // 64 and three auxiliary counts of 4 bytes, 444 in all.
  ASSERT_EQ(archive.size(), 444u);
  EXPECT_EQ(be_u16(b + 4), 0x5AFE);
  EXPECT_EQ(be_u16(b + 6), 5);
  // Stored data is padded to multiples of 128 and temporary data to multiples of 16, so the same
  // 100 bytes take 128 in one part and 112 in the other.
  EXPECT_EQ(be_u32(b + 20), 128u);  // stored size
  EXPECT_EQ(be_u32(b + 36), 112u);  // temp size
  EXPECT_EQ(be_u32(b + 32), 192u);  // temp offset
  EXPECT_EQ(be_u32(b + 0), 304u);   // index offset
  EXPECT_EQ(be_u32(b + 8), 2u);
  EXPECT_EQ(be_u32(b + 24), 432u);  // aux offset
  // The block holds one count per auxiliary kind, so the 1 for kind 1 is the second word.
  EXPECT_EQ(be_u32(b + 432 + 4), 1u);

  const unsigned char* mesh = b + 304;
  EXPECT_TRUE(record_name(archive, 304, 0) == pstring("a.gcmesh"));
  EXPECT_EQ(be_u32(mesh + 32), 0u);
  EXPECT_EQ(be_u32(mesh + 36), 100u);
  EXPECT_EQ(mesh[40], mesh_member);
  // 0xFF marks a member that belongs to no auxiliary archive; a hero's member has its table index
  // here.
  EXPECT_EQ(mesh[42], 0xFF);
  EXPECT_EQ(mesh[44], 1);
  EXPECT_EQ(mesh[45], 1);
  EXPECT_EQ(be_u32(mesh + 48), 0u);
  EXPECT_EQ(be_u32(mesh + 52), 128u);
  const unsigned char* anim = b + 368;
  // This byte tells the parts apart: 1 for the mesh in the stored part, 0 for the animation in the
  // temporary part.
  EXPECT_EQ(anim[44], 0);
  EXPECT_EQ(be_u32(anim + 52), 112u);
  // The padding is zero-filled.
  EXPECT_EQ(archive.substr(64 + 100, 28), std::string(28, '\0'));
}

TEST_F(builder_test, level_index_is_in_name_order)
{
  for (const char* name : {"zeta.gct", "alpha.gct", "mid.gct"})
    add_file(name, 10);
  ASSERT_TRUE(build({"0,n/a,zeta.gct", "0,n/a,alpha.gct", "0,n/a,mid.gct"}));
  const std::string archive = bytes_of("level.gcs");
  const uint32_t index = be_u32(archive.data());
  EXPECT_TRUE(record_name(archive, index, 0) == pstring("alpha.gct"));
  EXPECT_TRUE(record_name(archive, index, 1) == pstring("mid.gct"));
  EXPECT_TRUE(record_name(archive, index, 2) == pstring("zeta.gct"));
  // Insertion numbers follow the list.
  EXPECT_EQ(be_u32(archive.data() + index + 56), 1u);
  EXPECT_EQ(be_u32(archive.data() + index + 64 + 56), 2u);
  EXPECT_EQ(be_u32(archive.data() + index + 128 + 56), 0u);
}

TEST_F(builder_test, little_endian_target_swaps_header_and_index_words)
{
  add_file("a.gct", 20);
  ASSERT_TRUE(build({"0,n/a,a.gct"}, "level.gcs", stash::target_console_p));
  const std::string archive = bytes_of("level.gcs");
  const auto* b = reinterpret_cast<const unsigned char*>(archive.data());
  EXPECT_EQ(b[4], 0xFE);
  EXPECT_EQ(b[5], 0x5A);
  EXPECT_EQ(b[6], 5);
  EXPECT_EQ(b[20], 128);  // stored size, low byte first
  // One stored file padded to 128 after the 64-byte header puts the index at 192.
  EXPECT_EQ(b[0], 192);   // index offset
  const unsigned char* record = b + 192;
  const uint64_t word0 = pstring("a.gct").word(0);
  // The name is swapped as whole 64-bit words, not copied as a string, so each word starts with
  // its low byte.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(record[i], uint8_t(word0 >> (8 * i)));
  EXPECT_EQ(record[36], 20);  // size
  EXPECT_EQ(record[52], 128);  // padded size
  // The auxiliary block stays big-endian.
  EXPECT_EQ(be_u32(b + 256), 0u);
}

TEST_F(builder_test, leaves_out_files_that_do_not_belong)
{
  add_file("sound.wav", 10);
  add_file("a.gct", 10);
  add_file("b.gct", 10);
  add_file("dir\\a.gct", 30);
  const int errors = reported_errors();
  testing::internal::CaptureStderr();
  // Only the first a.gct passes. The others fail by extension, a missing file, a member name
  // already taken once the directory is dropped, a malformed line, an unknown kind 7 and a name of
  // 40 characters.
  ASSERT_TRUE(build({"0,n/a,sound.wav", "0,n/a,a.gct", "0,n/a,missing.gct", "0,n/a,dir\\a.gct", "not a line",
                     "7,n/a,b.gct", "0,n/a,abcdefghijklmnopqrstuvwxyzabcdefghij.gct"}));
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("Could not read file 'missing.gct'; it is left out of the stash"), std::string::npos) << reports;
  EXPECT_GT(reported_errors(), errors) << "the missing file is counted as an error";
  const std::string archive = bytes_of("level.gcs");
  EXPECT_EQ(be_u32(archive.data() + 8), 1u);   // only the first a.gct
  // A second member in the stored part would have made this 256.
  EXPECT_EQ(be_u32(archive.data() + 20), 128u);
}

TEST_F(builder_test, scene_animations_get_a_resident_member)
{
  add_file("one.snmb", 1000);
  add_file("two.snmb", 3000);
  ASSERT_TRUE(build({"0,n/a,one.snmb", "0,n/a,two.snmb"}));
  const std::string archive = bytes_of("level.gcs");
  EXPECT_EQ(be_u32(archive.data() + 8), 3u);
  // The third member is as large as the biggest scene animation, 3000 bytes, padded to 3072. The
  // animations themselves stay in the temporary part, padded to 1008 and 3008.
  EXPECT_EQ(be_u32(archive.data() + 20), 3072u);
  EXPECT_EQ(be_u32(archive.data() + 36), 1008u + 3008u);
  ASSERT_TRUE(stash::open_stash("level.gcs", "heroes\\aux_gc.txt"));
  EXPECT_EQ(image_of("SNMBRESIDENT"), std::string(3000, '\0'));
}

TEST_F(builder_test, fails_without_a_host_or_list)
{
  const int errors = reported_errors();
  // With no root set the build fails quietly. The error count must stay as it was, unlike in the
  // missing list case below.
  console::host::set_root({});
  EXPECT_FALSE(build({"0,n/a,a.gct"}));
  EXPECT_EQ(reported_errors(), errors) << "no host, no fault";
  // The root has to be back before the next call, or that call would fail for want of a host and
  // never look for the list.
  console::host::set_root(dir.path());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stash::create_stash(stash::target_this_console, "none.gcfmc", "level.gcs", -1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not read the file list none.gcfmc; its stash is not built\n");
  EXPECT_EQ(reported_errors(), errors + 1);
  // The failed build must leave this shared mode on, because later index lookups depend on it.
  EXPECT_TRUE(stash_index_entry::alpha_sorted_mode);
}

}  // namespace
