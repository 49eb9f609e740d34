/*
 * Checks os_file on a temporary disc and host: reads of awkward ranges, seeking, name lookup,
 * failing reads, host files and the developer flags. The disc holds a 100-byte file whose bytes
 * are computed from their positions, so any delivered range can be verified without a second copy.
 * The disc root, the host root, the lock flag and the options instance are global, and each test
 * must leave them reset for the next.
 */
#include "core/os_file.h"

#include "console/dvd.h"
#include "console/host.h"
#include "core/developer_options.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int file_size = 100;

// Cut to a byte: position 36 gives 253 and 37 gives 4. As 7 is odd, values repeat only after 256
// positions, so data read from a wrong nearby offset is noticed.
unsigned char byte_at(int position)
{
  return static_cast<unsigned char>(position * 7 + 1);
}

std::string pattern(int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text.push_back(static_cast<char>(byte_at(i)));
  return text;
}

class os_file_test : public testing::Test
{
protected:
  // Fills the disc before making it the root, and clears the lock in case an earlier test left it
  // set.
  os_file_test()
  {
    disc.write("Data/File.bin", pattern(file_size));
    console::dvd::set_root(disc.path());
    os_file::system_locked = false;
  }
  ~os_file_test() override
  {
    console::dvd::set_root({});
    console::host::set_root({});
    os_file::system_locked = false;
  }

  temp_dir disc;
};

// One read: where it starts, how the destination lies, how much is asked for and what must come
// back.
struct read_case {
  int position;
  int misalign;  // destination bytes past a 32-byte boundary
  int count;
  int expected;  // bytes delivered, or -1
};

TEST_F(os_file_test, reads_any_range_the_transfer_rules_allow)
{
  // A read is split by the destination address. The head runs to the next 32-byte boundary, the
  // middle is whole 32-byte units and the tail is the rest. A head must be a multiple of 4, and
  // the file position must be one too. The count is cut at the end of the file before these rules
  // apply: at 96 a request for 10 becomes 4 and passes, and at 100 even a destination off by 3
  // gives 0 and not -1.
  const read_case cases[] = {
      {0, 0, 100, 100},   // one direct read of 96 and a bounce read for the last 4
      {0, 8, 100, 100},   // 24 through the bounce buffer first
      {0, 12, 61, 61},    // head 20, middle 32, tail 9
      {0, 0, 37, 37},     // odd length
      {8, 0, 5, 5},       // tail only
      {0, 2, 28, 28},     // head alone, a multiple of 4
      {0, 2, 30, -1},     // head of 30 is not a multiple of 4
      {0, 2, 64, -1},
      {0, 4, 1, -1},      // head of 1
      {4, 0, 200, 96},    // cut at the end
      {96, 4, 10, 4},     // head cut at the end
      {2, 0, 32, -1},     // direct read at an unaligned position
      {2, 0, 8, -1},      // tail at an unaligned position
      {2, 8, 8, -1},      // head at an unaligned position
      {100, 0, 32, 0},    // at the end
      {100, 3, 32, 0},
      {120, 0, 32, 0},    // past the end
  };
  // The same rules hold for the file's bytes read whole and opened from memory.
  for (const bool from_memory : {false, true})
  for (const read_case& c : cases) {
    SCOPED_TRACE(testing::Message() << (from_memory ? "from memory: " : "from the disc: ") << "position "
                                    << c.position << " misalign " << c.misalign << " count " << c.count);
    os_file file(stringx("data/file.bin"), 1);
    ASSERT_TRUE(file.is_file_open());
    if (from_memory) {
      // The bytes are read through the disc first, then the same object is reopened on them. The
      // seek comes after that, so it applies to whichever source is open.
      std::shared_ptr<const file_bytes> whole = file.read_whole();
      ASSERT_NE(whole, nullptr);
      EXPECT_EQ(whole->size, file_size);
      file.open_bytes(whole, "data/file.bin");
      EXPECT_EQ(file.get_size(), file_size);
    }
    file.set_fp(c.position, os_file::FP_BEGIN);
    alignas(32) unsigned char storage[320];
    // The filler marks bytes that were not written. The array has room behind the longest
    // delivery, so the byte at buffer[got] can be checked even when nothing was delivered.
    std::fill(std::begin(storage), std::end(storage), 0xEE);
    unsigned char* buffer = storage + c.misalign;
    const int got = file.read(buffer, c.count);
    EXPECT_EQ(got, c.expected);
    if (got < 0)
      continue;
    for (int i = 0; i < got; ++i)
      ASSERT_EQ(buffer[i], byte_at(c.position + i)) << "byte " << i;
    EXPECT_EQ(buffer[got], 0xEE) << "wrote past what it delivered";
  }
}

// Small reads come out of the read-ahead, which refills wherever they go past it.
TEST_F(os_file_test, small_reads_across_a_long_file_and_back_give_its_bytes)
{
  constexpr int long_size = 10000;
  disc.write("Data/Long.bin", pattern(long_size));
  // The file was added after the fixture set the root, so the disc is scanned again before the
  // name is looked up.
  console::dvd::rescan();
  os_file file(stringx("data/long.bin"), 1);
  ASSERT_TRUE(file.is_file_open());
  alignas(32) unsigned char buffer[6000];
  // An ASSERT in here leaves only the lambda, so after a mismatch the test itself carries on.
  const auto expect_bytes = [&](int from, int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(buffer[i], byte_at(from + i)) << "byte " << from + i;
  };
  int at = 0;
  while (at < long_size) {
    // 52 is a multiple of 4, so each position stays allowed. 192 reads cover 9984 bytes and the
    // last one delivers 16.
    const int got = file.read(buffer, 52);
    ASSERT_EQ(got, std::min(52, long_size - at)) << "at " << at;
    expect_bytes(at, got);
    at += got;
  }
  const struct {
    int position, count;
  } seeks[] = {{4000, 200}, {8, 4}, {4092, 8}, {100, 5000}, {9996, 100}};
  // The positions jump forward and back, so bytes left from an earlier read must not be taken for
  // the new ones. The last case asks for 100 with 4 bytes left.
  for (const auto& s : seeks) {
    SCOPED_TRACE(testing::Message() << "position " << s.position << " count " << s.count);
    file.set_fp(s.position, os_file::FP_BEGIN);
    const int got = file.read(buffer, s.count);
    ASSERT_EQ(got, std::min(s.count, long_size - s.position));
    expect_bytes(s.position, got);
  }
}

TEST_F(os_file_test, reading_to_the_end_and_beyond)
{
  os_file file(stringx("Data\\File.bin"), 1);
  ASSERT_TRUE(file.is_file_open());
  EXPECT_EQ(file.get_size(), file_size);
  alignas(32) unsigned char buffer[128];
  EXPECT_EQ(file.read(buffer, 64), 64);
  EXPECT_FALSE(file.at_eof());
  // A short count is the first sign of the end; the next read returns 0, not -1.
  EXPECT_EQ(file.read(buffer, 64), 36);
  EXPECT_EQ(buffer[35], byte_at(99));
  EXPECT_TRUE(file.at_eof());
  EXPECT_EQ(file.read(buffer, 64), 0);
}

TEST_F(os_file_test, seek_origins)
{
  os_file file(stringx("data/file.bin"), 1);
  // From FP_END the offset counts backwards: 12 means position 100 - 12 = 88.
  file.set_fp(12, os_file::FP_END);
  alignas(32) unsigned char buffer[32];
  EXPECT_EQ(file.read(buffer, 4), 4);
  EXPECT_EQ(buffer[0], byte_at(88));
  EXPECT_FALSE(file.at_eof());
  file.set_fp(0, os_file::FP_END);
  EXPECT_TRUE(file.at_eof());

  file.set_fp(12, os_file::FP_BEGIN);
  testing::internal::CaptureStderr();
  // Only reports. The position stays at 12, as the next read shows.
  file.set_fp(5, os_file::FP_CURRENT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "os_file::set_fp( ..., FP_CURRENT ) is unsupported on this platform\n");
  EXPECT_EQ(file.read(buffer, 4), 4);
  EXPECT_EQ(buffer[0], byte_at(12));

  // The seek itself gives no result; the negative position comes to light as a failed read.
  file.set_fp(-8, os_file::FP_BEGIN);
  EXPECT_EQ(file.read(buffer, 4), -1);
}

TEST_F(os_file_test, names_with_either_separator_and_any_case_open_the_same_file)
{
  for (const char* name : {"Data/File.bin", "data\\file.bin", "DATA\\FILE.BIN"}) {
    os_file file(stringx(name), 1);
    ASSERT_TRUE(file.is_file_open()) << name;
    alignas(32) unsigned char buffer[32];
    EXPECT_EQ(file.read(buffer, 32), 32);
    EXPECT_EQ(buffer[31], byte_at(31));
  }
}

TEST_F(os_file_test, missing_and_overlong_names_are_not_found)
{
  const std::string dirs = std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(60, 'c') + "/";
  // The directories take 183 characters. With 70 more the name has 253 and opens; with 90 more it
  // has 273 and is not found although the file exists.
  disc.write(dirs + std::string(70, 'd'), "near");
  disc.write(dirs + std::string(90, 'e'), "far");
  EXPECT_TRUE(os_file(stringx((dirs + std::string(70, 'd')).c_str()), 1).is_file_open());

  os_file file;
  EXPECT_FALSE(file.open(stringx((dirs + std::string(90, 'e')).c_str()), 1));
  EXPECT_FALSE(file.open(stringx("data/none.bin"), 1));
  // Climbing out of the root is refused even when the rest of the path names a real file.
  EXPECT_FALSE(file.open(stringx("../data/file.bin"), 1));
  EXPECT_FALSE(file.is_file_open());
  // An object without an open file answers -1, which differs from the 0 of an empty read at the
  // end.
  EXPECT_EQ(file.get_size(), -1);
  char buffer[4];
  EXPECT_EQ(file.read(buffer, 4), -1);
}

TEST_F(os_file_test, locked_system_warns_but_opens)
{
  os_file::system_locked = true;
  testing::internal::CaptureStderr();
  os_file file(stringx("data/file.bin"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "data/file.bin: os_file system is locked; no file access allowed\n");
  EXPECT_TRUE(file.is_file_open());
}

TEST_F(os_file_test, failing_disc_reads_stop_and_name_the_file)
{
  os_file file(stringx("data/file.bin"), 1);
  ASSERT_TRUE(file.is_file_open());
  // Shrinks the file behind the open object, which still takes it to be 100 bytes long, so the
  // disc comes up short in the middle of a transfer.
  std::filesystem::resize_file(disc.path() / "Data" / "File.bin", 10);
  alignas(32) unsigned char buffer[64];
  testing::internal::CaptureStderr();
  EXPECT_EQ(file.read(buffer, 64), -1);
  EXPECT_EQ(file.read_whole(), nullptr);
  // Each failure is reported once with the file's name and where it ends: reading again
  // would read no more.
  const std::string out = testing::internal::GetCapturedStderr();
  const std::string report = "at 0 of data/file.bin failed: the file ends after 10 of its 100 bytes";
  // Two failing calls must give exactly two reports. A third mention of the file would mean that a
  // failed read was tried again.
  const auto first = out.find(report);
  ASSERT_NE(first, std::string::npos) << out;
  const auto second = out.find(report, first + report.size());
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.find("data/file.bin", second + report.size()), std::string::npos) << out;
}

TEST_F(os_file_test, host_files_need_a_host)
{
  os_file none(stringx("out.txt"), 2);
  EXPECT_FALSE(none.is_file_open());
  char data[] = "abc";
  // With no host attached the open fails, and writing to the unopened file gives -1.
  EXPECT_EQ(none.write(data, 3), -1);

  temp_dir host;
  console::host::set_root(host.path());
  {
    // The inner block closes the file before its contents are read back.
    os_file out(stringx("out.txt"), 2);
    ASSERT_TRUE(out.is_file_open());
    EXPECT_EQ(out.write(data, 3), 3);
    EXPECT_EQ(out.get_size(), 3);
  }
  std::ifstream in(host.path() / "out.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "abc");
}

TEST_F(os_file_test, host_functions)
{
  char buffer[8];
  EXPECT_EQ(host_fopen("a.txt", HOST_READ), -1);
  EXPECT_EQ(host_read(0, buffer, 8), -1);
  EXPECT_EQ(host_get_size(0), -1);

  temp_dir host;
  console::host::set_root(host.path());
  int out = host_fopen("a.txt", HOST_WRITE);
  ASSERT_GE(out, 0);
  // The "%d" inside the argument must come out as plain text: the file holds "x%d,7\r\n", seven
  // bytes.
  host_fprintf(out, "%s,%d\r\n", "x%d", 7);
  host_fclose(out);
  int in = host_fopen("A.TXT", HOST_READ);
  ASSERT_GE(in, 0);
  EXPECT_EQ(host_get_size(in), 7);
  EXPECT_EQ(host_fseek(in, 2, HOST_BEGIN), 2);
  // From offset 2 five bytes remain, so a request for eight returns 5.
  EXPECT_EQ(host_read(in, buffer, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "d,7\r\n");
  host_fclose(in);
}

TEST_F(os_file_test, developer_flags_steer_the_two_tries)
{
  // Written before the options object is made, since the flags it starts with come from this file.
  disc.write("GAME.INI", "[flags]\nNO_CD = 1\nCD_ONLY = 1\n");
  os_developer_options options;
  os_developer_options::instance = &options;
  // With both flags set, mode 1 finds neither the data file nor "game.ini". The spelling
  // "GAME.INI" is let through, and mode 4 opens the data file regardless.
  EXPECT_FALSE(os_file(stringx("data/file.bin"), 1).is_file_open());
  EXPECT_TRUE(os_file(stringx("GAME.INI"), 1).is_file_open());
  EXPECT_FALSE(os_file(stringx("game.ini"), 1).is_file_open());
  EXPECT_TRUE(os_file(stringx("data/file.bin"), 4).is_file_open());

  options.set_flag(os_developer_options::CD_ONLY, false);
  // NO_CD is still set; clearing CD_ONLY alone is enough for the same open to succeed.
  EXPECT_TRUE(os_file(stringx("data/file.bin"), 1).is_file_open());

  os_file::system_locked = true;
  // With this flag the lock no longer produces its warning.
  options.set_flag(os_developer_options::MOVE_EDITOR, true);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(os_file(stringx("data/file.bin"), 1).is_file_open());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // options is a local object, so the global pointer must be cleared before it goes away. The
  // checks above are EXPECTs, which do not return early, so this line is reached.
  os_developer_options::instance = nullptr;
}

}  // namespace
