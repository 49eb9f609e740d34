/*
 * Exercises the host file calls against a real temporary directory, which set_root makes the root
 * that guest paths are resolved under. The root is process-wide state: the fixture sets it for a
 * test and empties it afterwards, and results are checked both through the handles and directly on
 * disk.
 */
#include "console/host.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contents(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(host_files, without_a_host_every_call_fails)
{
  // An empty root means there is no host, so even handle 0 is refused, and closing it must be
  // harmless.
  console::host::set_root({});
  EXPECT_EQ(console::host::create("a.txt"), -1);
  EXPECT_EQ(console::host::open("a.txt"), -1);
  char buffer[4];
  EXPECT_EQ(console::host::read(0, buffer, 4), -1);
  EXPECT_EQ(console::host::write(0, "abcd", 4), -1);
  EXPECT_EQ(console::host::seek(0, 0, console::host::origin::start), -1);
  EXPECT_EQ(console::host::size(0), -1);
  console::host::close(0);
}

class host_test : public testing::Test
{
protected:
  // Members are constructed before this body runs, so dir already exists here although it is
  // declared below.
  host_test() { console::host::set_root(dir.path()); }
  ~host_test() override { console::host::set_root({}); }
  temp_dir dir;
};

TEST_F(host_test, write_then_read_back_with_seek_and_size)
{
  dir.write("Heroes/keep.txt", "");
  // The existing folder is found whatever its case and with a backslash, while the new file keeps
  // the spelling given.
  int out = console::host::create("heroes\\List.gcfmc");
  ASSERT_GE(out, 0);
  EXPECT_EQ(console::host::write(out, "hello world", 11), 11);
  EXPECT_EQ(console::host::size(out), 11);
  console::host::close(out);
  EXPECT_EQ(contents(dir.path() / "Heroes" / "List.gcfmc"), "hello world");

  int in = console::host::open("HEROES/list.GCFMC");
  ASSERT_GE(in, 0);
  EXPECT_EQ(console::host::size(in), 11);
  EXPECT_EQ(console::host::seek(in, 6, console::host::origin::start), 6);
  char buffer[16] = {};
  // From offset 6 of 11 only 5 bytes remain, and the zeroed buffer supplies the terminator for the
  // string comparison.
  EXPECT_EQ(console::host::read(in, buffer, 16), 5);
  EXPECT_STREQ(buffer, "world");
  // Seeks return the new offset: 11 - 5 = 6, then 6 - 2 = 4, while 4 - 20 would fall before the
  // start and is refused.
  EXPECT_EQ(console::host::seek(in, -5, console::host::origin::end), 6);
  EXPECT_EQ(console::host::seek(in, -2, console::host::origin::current), 4);
  EXPECT_EQ(console::host::seek(in, -20, console::host::origin::current), -1);
  EXPECT_EQ(console::host::write(in, "x", 1), -1);
  console::host::close(in);
  EXPECT_EQ(console::host::read(in, buffer, 1), -1);
}

TEST_F(host_test, paths_never_leave_the_host_directory)
{
  temp_dir outside;
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "out");
  const std::string absolute = (outside.path() / "a.txt").string();
  // In turn: an absolute path, a parent step, a link leading outside, a drive letter, and a climb
  // through a folder that does not exist.
  for (const std::string& path : {absolute, std::string("../a.txt"), std::string("out/a.txt"),
                                  std::string("c:\\a.txt"), std::string("new/../../a.txt")})
    EXPECT_EQ(console::host::create(path.c_str()), -1) << path;
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_EQ(console::host::open("out"), -1);
}

TEST_F(host_test, creating_a_file_makes_its_folders)
{
  int out = console::host::create("levels\\New\\list.gcfmc");
  ASSERT_NE(out, -1);
  EXPECT_EQ(console::host::write(out, "ab", 2), 2);
  console::host::close(out);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "levels" / "New" / "list.gcfmc"), 2u);
  EXPECT_EQ(console::host::open("missing/a.txt"), -1);
}

}  // namespace
