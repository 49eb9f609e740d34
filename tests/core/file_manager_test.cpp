/*
 * Drives the file manager over a small disc tree that the tests write themselves, and checks where
 * a file is found, what its record remembers and what a handle reads. Files of one name usually
 * get different contents in different folders, so the text read back tells which copy was opened.
 * The tests lean on state the manager carries from call to call: search paths, records, the level
 * context, the disc root and bytes kept in memory. Much of the checking is therefore about what
 * clears or outlives that state. The later fixtures build a level archive first, then ask for
 * files with and without the disc as a second source.
 */
#include "core/file_manager.h"

#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/error.h"
#include "core/filespec.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
const char paths[] =
  "[.TXT]\n"
  "\\DATA\\\n"
  "  -TEXTURES\\\n"
  "\\\n"
  "[.GCT]\n"
  "\\\n";

using flag = file_info_node;

// Reads a small file whole through a handle, into a buffer the disc can transfer to.
std::string read_handle(file_manager& files, int handle)
{
  alignas(32) char bytes[256];
  int size = files.get_file_size(handle);
  // The marker equals no text a test expects, so a failed size query or a file over 256 bytes
  // fails the comparison instead of overrunning the buffer.
  if (size < 0 || size > static_cast<int>(sizeof bytes))
    return "<bad size>";
  // The string takes its length from what read_file returned, not from the size asked for, so a
  // short read shows up as a shorter text.
  return std::string(bytes, static_cast<size_t>(files.read_file(handle, bytes, size)));
}

// GoogleTest builds a new fixture for each test, so each starts with its own disc and manager. The
// flag is handed through so that derived fixtures can choose whether the disc may be used beside
// the archive.
class file_manager_test : public testing::Test
{
protected:
  explicit file_manager_test(bool run_from_stashes = false) : disc(run_from_stashes, paths) {}

  // Only looks up and makes nothing: a name without a record gives null, so a test may dereference
  // the result only after a call that made the record.
  file_info_node* record(const char* name) { return files().find_record(pstring(name)); }
  file_manager& files() { return disc.manager(); }

  disc_fixture disc;
};

TEST_F(file_manager_test, search_paths_are_kept_per_extension)
{
  // The group was written as [.TXT] and is asked for as .txt, so upper and lower case must match.
  path_info_node* group = files().find_path_group(pstring(".txt"));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->dirs.size(), 3u);
  EXPECT_STREQ(group->dirs[0].c_str(), "\\DATA\\");
  EXPECT_STREQ(group->dirs[1].c_str(), "-TEXTURES\\");
  EXPECT_STREQ(group->dirs[2].c_str(), "\\");
  // An extension without a group gives null rather than an empty group.
  EXPECT_EQ(files().find_path_group(pstring(".wav")), nullptr);
}

TEST_F(file_manager_test, faulty_search_path_lines_are_reported)
{
  disc.write("bad_paths.txt", "\\EARLY\\\n[.ANM]\n\\" + std::string(70, 'x') + "\n\\KEPT\\\n[.ANM]\n\\SECOND\\\n");
  testing::internal::CaptureStderr();
  files().set_search_paths("bad_paths.txt");
  files().set_search_paths("no_such_paths.txt");
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Error reading path file bad_paths.txt: '\\EARLY\\' comes before any extension group"),
            std::string::npos)
    << out;
  EXPECT_NE(out.find("is longer than 63 characters and is ignored"), std::string::npos) << out;
  EXPECT_NE(out.find("Error.  Could not open path file no_such_paths.txt"), std::string::npos) << out;
  path_info_node* group = files().find_path_group(pstring(".anm"));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->dirs.size(), 1u);
  EXPECT_STREQ(group->dirs[0].c_str(), "\\KEPT\\");
}

// A damaged path file is found where its text shows it: bytes that are no directory name,
// a file that names no directory at all, and one cut inside its last line.
TEST_F(file_manager_test, a_damaged_search_path_file_is_reported)
{
  struct row
  {
    // The whole content of the path file, written to the disc as it stands.
    std::string text;
    std::string report;
  };
  // Bytes that fit no directory name are printed as \x01 and \xf3 in the report. The last row is
  // taken as cut because its final line, \LEV, has no line end.
  const row rows[] = {
    {"[.ANM]\n\\OK\\\n\\BAD\x01\xF3\\\n", "Path file p.txt: '\\BAD\\x01\\xf3\\' is not a directory name; it is not searched"},
    {"", "Path file p.txt names no search directory"},
    {"[.ANM]\n", "Path file p.txt names no search directory"},
    {"[.ANM]\n\\LEVELS\\\n[.SX]\n\\LEV", "Path file p.txt ends inside its last line; the file may be cut"},
  };
  for (const row& r : rows)
  {
    disc.write("p.txt", r.text);
    // The counters run on through the whole program, so each row compares against the value just
    // before its own call.
    const int before = reported_errors() + reported_warnings();
    testing::internal::CaptureStderr();
    files().set_search_paths("p.txt");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(r.report), std::string::npos) << out;
    EXPECT_EQ(reported_errors() + reported_warnings(), before + 1) << out;
  }
}

TEST_F(file_manager_test, finds_in_the_callers_directory_then_along_the_paths)
{
  disc.write("here\\a.txt", "here");
  disc.write("DATA\\a.txt", "data");
  disc.write("a.txt", "root");
  disc.write("levels\\m1\\textures\\b.txt", "level");
  // The directory part of the first argument, levels\m1\, becomes the place where '-' lines are
  // searched.
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");

  int handle = files().acquire_file("a.txt", "here\\");
  EXPECT_EQ(read_handle(files(), handle), "here");
  EXPECT_STREQ(files().get_file_name(handle).c_str(), "here\\a.txt");
  files().release_file(handle);

  files().release_all_memory_images();
  handle = files().acquire_file(filespec("a.txt"));
  EXPECT_EQ(read_handle(files(), handle), "data");
  EXPECT_STREQ(record("a.txt")->dir, "DATA\\");
  files().release_file(handle);

  handle = files().acquire_file(filespec("b.txt"));
  EXPECT_EQ(read_handle(files(), handle), "level");
  EXPECT_STREQ(record("b.txt")->dir, "levels\\m1\\TEXTURES\\");
  files().release_file(handle);
  files().clear_level_context();
}

// A name that carries its own directory is found along the paths; releasing its handle must
// free its record, or the file could never be opened again.
TEST_F(file_manager_test, a_name_that_carries_its_directory_is_released_for_another_open)
{
  disc.write("here\\a.txt", "here");
  const int before = reported_errors();
  for (int round = 0; round < 2; ++round)
  {
    const int handle = files().acquire_file("here\\a.txt", nullptr);
    ASSERT_NE(handle, -1) << round;
    EXPECT_EQ(read_handle(files(), handle), "here");
    files().release_file(handle);
    // The record is reached by the same text that acquire_file was given, directory included.
    EXPECT_FALSE(record("here\\a.txt")->flags & flag::in_use) << round;
  }
  EXPECT_EQ(reported_errors(), before);
}

// A path given whole is split as its filespec splits it: the same answers, the same reports,
// the same record. Names that fill the packed name's words, that pass its length, that carry
// characters it has no code for or upper case.
TEST_F(file_manager_test, a_whole_path_is_taken_as_its_filespec)
{
  disc.write("here\\a.txt", "here");
  disc.write("DATA\\b.txt", "data");
  disc.write("UP.TXT", "up");
  const std::string long_dir(300, 'd');
  const std::string long_name(45, 'n');
  const char* const cases[] = {"a.txt",         "b.txt",         "here\\a.txt",   "nothing.txt", "here\\",
                               "dot.ted\\b",   "b.",            "\\b.txt",       "DATA\\b.txt", "Up.Txt",
                               "abcdefghij",    "abcdef.ghij",   ".txt",           "a*b.txt",     "caf\xc3\xa9.txt",
                               "a.b.c",         "x\\.hidden"};
  std::vector<std::string> paths(std::begin(cases), std::end(cases));
  paths.push_back(long_dir + "\\a.txt");
  paths.push_back(long_name + ".txt");
  // With a limit of 40 characters, 36 + 4 is the longest name with .txt that fits and 37 + 4 = 41
  // is the first that does not. The 40 letters without an extension below also just fit.
  paths.push_back(std::string(36, 'n') + ".txt");
  paths.push_back(std::string(37, 'n') + ".txt");
  paths.push_back(std::string(30, 'n') + "." + std::string(12, 'e'));
  paths.push_back(std::string(40, 'n'));
  for (const std::string& path : paths)
  {
    SCOPED_TRACE(path);
    // Starts each path without the records of the one before, so that no earlier search answers
    // for it.
    files().release_all_memory_images();
    const stringx text(path.c_str());
    const filespec parts(text);
    int reports = reported_errors() + reported_warnings();
    testing::internal::CaptureStderr();
    // The answer, the messages and the number of reports for the whole text become the reference
    // that the filespec form must repeat below.
    const bool whole = files().file_exists(text, false);
    const std::string whole_said = testing::internal::GetCapturedStderr();
    const int whole_reports = reported_errors() + reported_warnings() - reports;
    pstring by_parts(parts.name.c_str());
    // A record is expected only when the bare name and the directory fit by themselves. The 45
    // letter name and the 300 letter directory are left out, while 37 letters with .txt pass
    // although they make 41 together; the record must then be found under whatever concatinate
    // leaves in by_parts.
    if (parts.name.length() <= file_manager::max_name_length && parts.path.length() < file_info_node::dir_size)
    {
      by_parts.concatinate(parts.ext.c_str());
      EXPECT_NE(files().find_record(by_parts), nullptr);
    }
    // Both counts are differences, so the base is taken anew before the second question.
    reports = reported_errors() + reported_warnings();
    testing::internal::CaptureStderr();
    EXPECT_EQ(files().file_exists(parts, false), whole);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), whole_said);
    EXPECT_EQ(reported_errors() + reported_warnings() - reports, whole_reports);
    const int handle = files().acquire_file(text);
    // A handle must come back exactly when the file was said to exist.
    EXPECT_EQ(handle != -1, whole);
    if (handle != -1)
      files().release_file(handle);
  }
}

TEST_F(file_manager_test, records_follow_handles_and_images)
{
  disc.write("a.txt", "abc");
  int handle = files().acquire_file("a.txt", nullptr);
  ASSERT_NE(handle, -1);
  file_info_node* a = record("a.txt");
  ASSERT_NE(a, nullptr);
  // Compared as a whole and not bit by bit, so a flag set too many, such as image_loaded, fails as
  // well.
  EXPECT_EQ(a->flags, flag::opened | flag::in_use | flag::used | flag::searched | flag::found);
  // The file lies at the root, which the last .TXT line searches, and the root is kept as an empty
  // directory text.
  EXPECT_STREQ(a->dir, "");
  EXPECT_EQ(a->handle, handle);
  // Not opened twice from the disc, and no image while the handle is out.
  EXPECT_EQ(files().acquire_file("a.txt", nullptr), -1);
  EXPECT_EQ(files().acquire_memory_image("a.txt", nullptr, nullptr), nullptr);
  files().release_file(handle);
  EXPECT_FALSE(a->flags & flag::in_use);

  int size = 0;
  // The handle had to be released first, as the refused call above shows. The size pointer is
  // optional; other calls pass null.
  unsigned char* image = files().acquire_memory_image("a.txt", nullptr, &size);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(image, "abc", 3), 0);
  EXPECT_TRUE(a->flags & flag::image_loaded);
  // The image serves every later request; the file no longer opens as a handle.
  EXPECT_EQ(files().acquire_memory_image(filespec("a.txt"), nullptr), image);
  EXPECT_EQ(files().acquire_file("a.txt", nullptr), -1);
  // A loaded image closes the way to a handle but does not make the file count as missing.
  EXPECT_TRUE(files().file_exists("a.txt", nullptr, false));
}

TEST_F(file_manager_test, existence_is_searched_once_and_locking_stops_new_searches)
{
  EXPECT_FALSE(files().file_exists("late.txt", nullptr, false));
  disc.write("late.txt", "x");
  // The miss was stored in the record, so a file that appears later stays unseen until the records
  // are dropped.
  EXPECT_FALSE(files().file_exists("late.txt", nullptr, false));
  EXPECT_TRUE(record("late.txt")->flags & flag::searched);

  disc.write("early.txt", "x");
  disc.write("fresh.txt", "x");
  // Asked before the lock so that its record holds an answer. fresh.txt lies on the disc too, but
  // was not asked for, so under the lock it counts as missing.
  EXPECT_TRUE(files().file_exists("early.txt", nullptr, false));
  files().lock_file_system();
  EXPECT_TRUE(files().is_file_system_locked());
  EXPECT_FALSE(files().file_exists("fresh.txt", nullptr, false));
  EXPECT_TRUE(files().file_exists("early.txt", nullptr, false));
  testing::internal::CaptureStderr();
  // A file already found can still be opened under the lock; the call succeeds and leaves a
  // message.
  int handle = files().acquire_file("early.txt", nullptr);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(handle, -1);
  EXPECT_NE(out.find("os_file system is locked"), std::string::npos) << out;
  files().release_file(handle);
  files().unlock_file_system();
  // The lock ends up in a static flag of os_file, so one left set would reach into the tests that
  // run after this one.
  EXPECT_FALSE(os_file::system_locked);
}

TEST_F(file_manager_test, dir_only_looks_only_where_the_caller_said)
{
  disc.write("DATA\\d.txt", "x");
  EXPECT_FALSE(files().file_exists("d.txt", "elsewhere\\", true));
  files().release_all_memory_images();
  EXPECT_TRUE(files().file_exists("d.txt", "elsewhere\\", false));
}

// As the entity maker asks: first one folder only, then along the search paths.
TEST_F(file_manager_test, a_miss_in_one_directory_leaves_the_search_paths_to_a_later_question)
{
  disc.write("DATA\\e.txt", "x");
  // A miss in a single folder says nothing about the search paths. If it marked the record as
  // fully searched, the next call would answer no from memory and miss DATA\e.txt.
  EXPECT_FALSE(files().file_exists("e.txt", "characters\\e\\", true));
  EXPECT_TRUE(files().file_exists("e.txt", nullptr, false));
  EXPECT_TRUE(files().file_exists("e.txt", nullptr, false));
}

TEST_F(file_manager_test, names_and_directories_that_do_not_fit_are_refused)
{
  const std::string name36(36, 'n');
  disc.write(name36, "x");
  testing::internal::CaptureStderr();
  // 36 letters and the 7 of .gcmesh make 43, over the limit of 40. The file on the disc bears the
  // bare 36 letters, and either a hit or a record under that bare name satisfies this line.
  EXPECT_TRUE(files().file_exists(filespec(stringx(name36.c_str()) + ".gcmesh"), true) ||
              record(name36.c_str()) != nullptr);
  const std::string dir70(70, 'd');
  // 70 letters and the separator make 71 characters, over the 63 a directory may have.
  EXPECT_EQ(files().acquire_file("a.txt", (dir70 + "\\").c_str()), -1);
  // 41 letters and .txt make the 45 named in the report.
  EXPECT_EQ(files().acquire_file((std::string(41, 'z') + ".txt").c_str(), nullptr), -1);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Filename '" + name36 + ".gcmesh' is > 40 chars long (43) aka Art Bug"), std::string::npos)
    << out;
  EXPECT_NE(out.find("is longer than 63 characters"), std::string::npos) << out;
  EXPECT_NE(out.find("is > 40 chars long (45)"), std::string::npos) << out;
  // Looked up by the name alone.
  EXPECT_NE(record(name36.c_str()), nullptr);
}

TEST_F(file_manager_test, run_time_paths_and_found_paths)
{
  // The two arguments have different directories on purpose: the level directory must come from
  // the first one, M0menu\, and not from bonus\.
  files().init_level_context("M0menu\\menu.scn", "bonus\\menu");
  const pstring ext(".gcmesh");
  files().add_path(ext, "M0menu\\meshes\\");
  // Adding a directory twice and removing it once leaves it in the list once, so each add needs
  // its own remove.
  files().add_path(ext, "M0menu\\meshes\\");
  files().add_path(ext, "common\\");
  files().remove_path(ext, "M0menu\\meshes\\");
  path_info_node* group = files().find_path_group(ext);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->dirs.size(), 2u);
  EXPECT_STREQ(group->dirs[0].c_str(), "-meshes\\");
  EXPECT_STREQ(group->dirs[1].c_str(), "\\common\\");

  disc.write("M0menu\\meshes\\box.gcmesh", "x");
  int handle = files().acquire_file(filespec("box.gcmesh"));
  ASSERT_NE(handle, -1);
  stringx open_one("box.gcmesh");
  stringx closed_one("somewhere\\zz.gcmesh");
  // For an open file the answer is the directory it was found in, without the name.
  EXPECT_STREQ(files().get_found_path(open_one).c_str(), "M0menu\\meshes\\");
  // For a name that was not opened, the directory given with it is cut off and the plain name
  // comes back.
  EXPECT_STREQ(files().get_found_path(closed_one).c_str(), "zz.gcmesh");
  files().release_file(handle);
  files().clear_level_context();
}

TEST_F(file_manager_test, a_file_found_in_a_directory_too_long_to_keep_is_reported_and_not_opened)
{
  const std::string level(40, 'l');
  // The joined directory is 40 + 1 + 30 + 1 = 72 characters and too long to keep. The search line
  // alone is short once the level's part is taken off, so add_path accepts it and the fault can
  // only show when the file is found.
  const std::string sub = level + "\\" + std::string(30, 's') + "\\";
  files().init_level_context((level + "\\menu.scn").c_str(), "menu");
  files().add_path(pstring(".gcmesh"), sub.c_str());
  disc.write(sub + "box.gcmesh", "x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(files().acquire_file(filespec("box.gcmesh")), -1);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Directory '" + sub + "' of 'box.gcmesh' is longer than 63 characters"), std::string::npos)
    << out;
  files().clear_level_context();
}

TEST_F(file_manager_test, clearing_the_context_forgets_records_images_and_handles)
{
  disc.write("a.txt", "abc");
  disc.write("b.txt", "def");
  // One image and one handle are deliberately left unreleased, because clearing the context has to
  // get rid of both.
  ASSERT_NE(files().acquire_memory_image("a.txt", nullptr, nullptr), nullptr);
  int handle = files().acquire_file("b.txt", nullptr);
  ASSERT_NE(handle, -1);
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  files().clear_level_context();
  EXPECT_EQ(record("a.txt"), nullptr);
  EXPECT_EQ(files().get_wrapper(handle), nullptr);
  EXPECT_STREQ(files().get_level_dir(), "");
  testing::internal::CaptureStderr();
  files().release_file(handle);
  // The buffer is null, so a read on a handle that is gone must return 0 before it touches the
  // memory.
  EXPECT_EQ(files().read_file(handle, nullptr, 4), 0);
  std::string out = testing::internal::GetCapturedStderr();
  // The number 0 in the report is the first handle this manager gave out.
  EXPECT_NE(out.find("release_file: handle 0 is not open"), std::string::npos) << out;
}

namespace
{
// What a handle on the file reads, whatever its size.
std::string read_all(file_manager& files, const char* name)
{
  const int handle = files.acquire_file(name, nullptr);
  if (handle == -1)
    return "<not opened>";
  const int size = files.get_file_size(handle);
  // A negative size would turn into a huge number when cast to size_t, so it is raised to 0 first.
  auto block = make_file_block(static_cast<size_t>(std::max(size, 0)));
  const int got = files.read_file(handle, block.get(), size);
  // Released before returning, because a file whose handle is still out cannot be opened a second
  // time and the callers read the same name repeatedly.
  files.release_file(handle);
  return std::string(block.get(), static_cast<size_t>(got));
}
} // namespace

// The files are rewritten on the host behind the disc's back: what a handle reads then
// shows whether the bytes came from memory or from the disc.
TEST_F(file_manager_test, small_files_read_in_a_level_are_kept_until_its_context_is_cleared)
{
  // One byte more than the limit, the smallest file that is not kept.
  const std::string big(file_manager::keep_limit + 1, 'b');
  disc.write("DATA\\k.txt", "first");
  disc.write("DATA\\big.txt", big);
  EXPECT_EQ(read_all(files(), "k.txt"), "first");
  disc.write("DATA\\k.txt", "outside a level");
  EXPECT_EQ(read_all(files(), "k.txt"), "outside a level");

  files().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  // The first read inside the level fetches the bytes from the disc and keeps them; the reads
  // outside it kept nothing.
  EXPECT_EQ(read_all(files(), "k.txt"), "outside a level");
  EXPECT_EQ(read_all(files(), "big.txt"), big);
  disc.write("DATA\\k.txt", "second");
  disc.write("DATA\\big.txt", "small now");
  // The old text proves that the bytes came from memory. big.txt shows its new text in the next
  // line because it was over the limit.
  EXPECT_EQ(read_all(files(), "k.txt"), "outside a level");
  EXPECT_EQ(read_all(files(), "big.txt"), "small now");
  EXPECT_FALSE(g_error_loading_file);
  files().clear_level_context();

  files().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  EXPECT_EQ(read_all(files(), "k.txt"), "second");
  disc.write("DATA\\k.txt", "third");
  // Setting the root drops the kept bytes too: without that, this read would still give the kept
  // "second".
  files().set_root_dir("");
  EXPECT_EQ(read_all(files(), "k.txt"), "third");
  files().clear_level_context();
}

// Kept bytes serve the file they were read from: when the search finds another file of the
// name, that file is read.
TEST_F(file_manager_test, kept_bytes_give_way_to_another_file_the_search_finds)
{
  files().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  const pstring ext(".bin");
  files().add_path(ext, "");
  disc.write("p.bin", "at the root");
  disc.write("two\\p.bin", "in two");
  EXPECT_EQ(read_all(files(), "p.bin"), "at the root");
  files().remove_path(ext, "");
  files().add_path(ext, "two\\");
  EXPECT_EQ(read_all(files(), "p.bin"), "in two");
  files().clear_level_context();
}

// A handle's path is the record's found path, whether the disc open's own path is shared
// (the same text) or differs from it (a '/' after a folder's last '\\'), and when the
// kept bytes are read again, also under another root.
TEST_F(file_manager_test, a_handles_path_is_the_found_path_however_it_was_opened)
{
  // caller_dir is null when the caller names no folder. lies_at is where the file really is, root
  // included, and is also written as its content.
  struct open_case
  {
    const char* root;
    const char* caller_dir;
    const char* search_dir;
    const char* lies_at;
  };
  const open_case cases[] = {
    {"", "mine\\", "", "mine\\"},
    {"rt\\", "mine\\", "", "rt\\mine\\"},
    {"", nullptr, "one\\", "one\\"},
    {"", nullptr, "", ""},
    {"rt\\", nullptr, "", "rt\\"},
    {"", nullptr, "a/b\\", "a/b\\"},
    {"", nullptr, "a\\b/", "a\\b/"},
    {"", "\\", "", ""},
    {"rt/", nullptr, "one\\", "rt/one\\"},
  };
  files().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  const pstring ext(".bin");
  int round = 0;
  for (const open_case& c : cases)
  {
    // A new name for each case, so that no record or kept bytes of the case before can answer.
    const std::string name = "h" + std::to_string(round++) + ".bin";
    SCOPED_TRACE(name + " at " + c.lies_at);
    files().set_root_dir(c.root);
    files().add_path(ext, c.search_dir);
    disc.write(std::string(c.lies_at) + name, c.lies_at);
    // The first pass reads the disc and the second the kept bytes; the handle must show the same
    // path both times.
    for (int again = 0; again < 2; ++again)
    {
      const int handle = files().acquire_file(name.c_str(), c.caller_dir);
      ASSERT_NE(handle, -1);
      EXPECT_EQ(read_handle(files(), handle), c.lies_at);
      file_info_node* found = record(name.c_str());
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(files().get_file_name(handle).c_str(), found->found_path(files()).c_str());
      files().release_file(handle);
    }
    // Taken out again so that the next case searches only its own directory.
    files().remove_path(ext, c.search_dir);
  }
  files().set_root_dir("");
  files().clear_level_context();
}

// A file found before is opened at the entry it was found at while the disc's listing and the
// root stay as they were; after a change of either, the search looks again.
TEST_F(file_manager_test, a_file_found_before_is_opened_where_the_search_finds_it)
{
  disc.write("DATA\\k.txt", "k");
  disc.write("other\\DATA\\k.txt", "other k");
  // Leaves a record that already knows where the file is, so the reads below start from a
  // remembered place.
  ASSERT_TRUE(files().file_exists("k.txt", nullptr, false));
  EXPECT_EQ(read_all(files(), "k.txt"), "k");
  // Listed before it, a new file takes its entry number.
  disc.write("DATA\\a.txt", "a");
  EXPECT_EQ(read_all(files(), "k.txt"), "k");
  // The same name now means other\DATA\k.txt, so a place remembered under the former root must not
  // be used.
  files().set_root_dir("other\\");
  EXPECT_EQ(read_all(files(), "k.txt"), "other k");
  files().set_root_dir("");
  EXPECT_EQ(read_all(files(), "k.txt"), "k");
  EXPECT_EQ(read_all(files(), "a.txt"), "a");
}

// A name is found in the first place, in the order searched, that has it: the caller's folder,
// then the extension's search paths, below the root and the level's folder, with and without a
// root of the disc. Where the file lies is chosen at random and the answer is read back.
TEST_F(file_manager_test, a_name_is_found_where_the_first_folder_searched_that_has_it_lies)
{
  disc.write("levels\\m1\\keep", "");
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  const pstring ext(".bin");
  files().add_path(ext, "one\\");
  files().add_path(ext, "levels\\m1\\two\\");
  files().add_path(ext, "");
  // Mirrors the real search order, the caller's folder and then the paths as added above, so the
  // first entry holding the file is the expected answer.
  const char* const order[] = {"mine\\", "one\\", "levels\\m1\\two\\", ""};
  // The fixed seed repeats the same placements on every run, so a failing round can be repeated.
  std::mt19937 random(45);
  for (int round = 0; round < 160; ++round)
  {
    const std::string root = round % 2 ? "rt\\" : "";
    files().set_root_dir(root.c_str());
    const std::string name = "f" + std::to_string(round) + ".bin";
    const bool dir_only = round % 5 == 0;
    const char* expected = nullptr;
    for (const char* dir : order)
      if (random() % 3 == 0)
      {
        disc.write(root + dir + name, dir);
        // Later copies are still written but do not replace the first, which is the one that has
        // to win.
        expected = expected ? expected : dir;
      }
    // Comparing pointers is enough, as expected is always null or one of the entries of order.
    if (dir_only && expected != order[0])
      expected = nullptr;
    SCOPED_TRACE(root + "|" + name + "|" + (expected ? expected : "<none>"));
    EXPECT_EQ(files().file_exists(name.c_str(), order[0], dir_only), expected != nullptr);
    // acquire_file also goes along the search paths, so it cannot be held to an answer given for
    // one folder.
    if (!expected || dir_only)
      continue;
    const int handle = files().acquire_file(name.c_str(), order[0]);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(read_handle(files(), handle), expected);
    EXPECT_EQ(files().get_file_name(handle).c_str(), root + expected + name);
    // The record's directory leaves the root out, while the handle's file name above includes it.
    EXPECT_STREQ(record(name.c_str())->dir, expected);
    files().release_file(handle);
  }
  files().set_root_dir("");
  files().clear_level_context();
}

// Only looking along the search paths, a name no file of the disc bears is not looked for.
// Each answer is the one trying every path the search builds gives: where a search directory
// or the root ends without a separator the name is no last part, and the file is still found.
TEST_F(file_manager_test, a_look_along_the_paths_answers_as_trying_each_path_does)
{
  // Some names match only through joining: DATA\PRE and fix.enx give DATA\PREfix.enx, and root rt
  // and op.enx give rtop.enx. Folder.enx is a folder, so its name on the disc must not count as a
  // file.
  for (const char* file : {"DATA\\a.enx", "DATA\\PREfix.enx", "levels\\m1\\TEXture.enx", "Folder.enx\\in.txt",
                           "elsewhere\\lost.enx", "Upper.ENX", "rtop.enx", "rt\\DATA\\b.enx", "here\\mine.enx"})
    disc.write(file, "x");
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  const pstring ext(".enx");
  for (const char* dir : {"DATA\\", "DATA\\PRE", "levels\\m1\\TEX", ""})
    files().add_path(ext, dir);
  struct row
  {
    const char* root;
    const char* dir;
    const char* name;
    bool found;
  };
  // here without a separator joins to heremine.enx, which does not exist, so the last row is a
  // miss although here\mine.enx is there.
  const row rows[] = {
    {"", nullptr, "a.enx", true},        {"", nullptr, "fix.enx", true},     {"", nullptr, "ture.enx", true},
    {"", nullptr, "upper.enx", true},    {"", nullptr, "folder.enx", false}, {"", nullptr, "lost.enx", false},
    {"", nullptr, "none.enx", false},    {"", nullptr, "b.enx", false},      {"rt", nullptr, "op.enx", true},
    {"rt\\", nullptr, "b.enx", true},   {"rt\\", nullptr, "a.enx", false}, {"", "here\\", "mine.enx", true},
    {"", "here\\", "gone.enx", false}, {"", "here", "mine.enx", false},
  };
  const path_info_node* group = files().find_path_group(ext);
  ASSERT_NE(group, nullptr);
  for (const row& r : rows)
  {
    SCOPED_TRACE(std::string(r.root) + "|" + (r.dir ? r.dir : "-") + "|" + r.name);
    files().set_root_dir(r.root);
    // Works out the answer independently by trying the joined paths one after another, beginning
    // with the caller's folder if there is one.
    bool tried = r.dir && os_file::exists((std::string(r.root) + r.dir + r.name).c_str());
    for (const stringx& dir : group->dirs)
    {
      // The first character of a stored directory is its marker and not part of the path. For -TEX
      // the level directory is put in front, giving levels\m1\TEX and with ture.enx the file
      // TEXture.enx.
      const std::string head = dir.c_str()[0] == '-' ? files().get_level_dir() : "";
      tried = tried || os_file::exists((r.root + head + (dir.c_str() + 1) + r.name).c_str());
    }
    EXPECT_EQ(tried, r.found);
    EXPECT_EQ(files().file_exists(r.name, r.dir, false), r.found);
    const file_info_node* made = record(r.name);
    ASSERT_NE(made, nullptr);
    // A miss decided without trying the paths must leave the same record as a full search:
    // searched set and found clear. Other flags are masked out.
    EXPECT_EQ(made->flags & (flag::searched | flag::found), flag::searched | (r.found ? flag::found : 0));
    files().release_all_memory_images();
  }
  // A file system locked behind the manager's back still warns at each path tried.
  files().set_root_dir("");
  os_file::system_locked = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(files().file_exists("none.enx", nullptr, false));
  const std::string out = testing::internal::GetCapturedStderr();
  // Cleared before the checks, since the flag is static and would otherwise stay set for later
  // tests.
  os_file::system_locked = false;
  int warned = 0;
  for (size_t at = out.find("none.enx: os_file system is locked"); at != std::string::npos;
       at = out.find("none.enx: os_file system is locked", at + 1))
    ++warned;
  // One message for each of the four directories added for .enx. Answering early because no file
  // bears the name would leave none, so that shortcut must not be taken while the lock is set.
  EXPECT_EQ(warned, 4) << out;
  files().clear_level_context();
}

// Memory kept by a level is bounded: past kept_budget, files are read from the disc.
TEST_F(file_manager_test, a_level_keeps_no_more_than_its_budget)
{
  // The number of files of exactly keep_limit bytes that fit in the budget. The loops run up to
  // and including it, so one file more than fits is read.
  const int fit = static_cast<int>(file_manager::kept_budget / file_manager::keep_limit);
  const std::string full(file_manager::keep_limit, 'f');
  const auto name = [](int i) { return "f" + std::to_string(i) + ".txt"; };
  files().init_level_context("levels\\m1\\m1", "levels\\m1\\m1");
  for (int i = 0; i <= fit; ++i)
  {
    disc.write(name(i), full);
    ASSERT_EQ(read_all(files(), name(i).c_str()).size(), full.size()) << i;
  }
  int kept = 0;
  for (int i = 0; i <= fit; ++i)
  {
    // After the rewrite a full-length answer can only come from memory, while "x" means the file
    // was read from the disc again.
    disc.write(name(i), "x");
    kept += read_all(files(), name(i).c_str()) == full ? 1 : 0;
  }
  EXPECT_EQ(kept, fit);
  files().clear_level_context();
}

TEST_F(file_manager_test, auxiliary_context_marks_the_records_made_in_it)
{
  disc.write("level.txt", "x");
  disc.write("hero.txt", "x");
  EXPECT_TRUE(files().file_exists("level.txt", nullptr, false));
  files().set_aux_stash_context(stash::aux_stash_hero, pstring("hero"), 0);
  EXPECT_TRUE(files().file_exists("hero.txt", nullptr, false));
  // Asked again inside the context, but its record was made before it, so the mark checked below
  // must stay that of the level.
  EXPECT_TRUE(files().file_exists("level.txt", nullptr, false));
  files().clear_aux_stash_context(stash::aux_stash_hero, 0);
  EXPECT_EQ(record("hero.txt")->aux.kind, stash::aux_stash_hero);
  EXPECT_EQ(record("hero.txt")->aux.index, 0);
  EXPECT_EQ(record("level.txt")->aux.kind, stash::aux_stash_kind_0);
  EXPECT_EQ(files().get_aux_context().index, -1);
  // The table belongs to stash and not to this manager, so it does not go away with the fixture.
  stash::clear_aux_stash_table();
}

// The level archive is asked first; with RUN_FROM_STASHES only the archive counts.
class archive_test : public file_manager_test
{
protected:
  // The order matters: the host root and the buffer space are set up first, then the members are
  // written and packed, and only then are the loose files changed. member.txt thus reads "archive"
  // from the archive and "disc" from the disc.
  explicit archive_test(bool run_from_stashes = true) : file_manager_test(run_from_stashes)
  {
    console::host::set_root(disc.disc.path());
    aram_mgr::init();
    stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
    disc.write("levels\\m1\\member.txt", "archive");
    disc.write("levels\\m1\\picture.gct", "stored picture");
    // The list names one member per line, each ended by a carriage return and a line feed.
    disc.write("level.gcfmc", "0,n/a,levels\\m1\\member.txt\r\n0,n/a,levels\\m1\\picture.gct\r\n");
    EXPECT_TRUE(stash::create_stash(stash::target_this_console, "level.gcfmc", "levels\\m1\\m1.gcs",
                                    stash::none_assigned_index));
    disc.write("levels\\m1\\member.txt", "disc");
    disc.write("only_on_disc.txt", "disc");
    disc.write("font8x12.fon", "font");
  }
  // Runs before the base fixture is destroyed, so the manager and disc still exist. The level
  // context is closed before the buffer space behind its archive is given back.
  ~archive_test() override
  {
    files().clear_level_context();
    stash::release_stash_bufferspace();
    console::host::set_root({});
  }
};

TEST_F(archive_test, running_from_archives_never_touches_the_disc_but_for_the_font)
{
  testing::internal::CaptureStderr();
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(files().get_stash_path().c_str(), "levels\\m1\\m1.gcs");
  int handle = files().acquire_file("member.txt", nullptr);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(read_handle(files(), handle), "archive");
  // A file from the archive is named without a directory, since no disc search took place.
  EXPECT_STREQ(files().get_file_name(handle).c_str(), "member.txt");
  files().release_file(handle);
  int size = 0;
  unsigned char* picture = files().acquire_memory_image("picture.gct", nullptr, &size);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(picture), static_cast<size_t>(size)), "stored picture");

  EXPECT_EQ(files().acquire_file("only_on_disc.txt", nullptr), -1);
  EXPECT_FALSE(files().file_exists("only_on_disc.txt", nullptr, false));
  // The refusal leaves no record behind, not even one marked as missing.
  EXPECT_EQ(record("only_on_disc.txt"), nullptr);
  // The one file here that still comes from the disc: its 4 bytes are the text "font" written by
  // the fixture.
  unsigned char* font = files().acquire_memory_image("font8x12.fon", "\\", &size);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(size, 4);
}

TEST_F(archive_test, a_missing_archive_is_reported)
{
  testing::internal::CaptureStderr();
  files().init_level_context("levels\\m2\\m2.scn", "levels\\m2\\m2");
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Could not open stash file levels\\m2\\m2.gcs and RUN_FROM_STASHES is set"), std::string::npos)
    << out;
  // The failure is kept as a state that can be asked for later, besides the message.
  EXPECT_TRUE(files().is_error_loading_file());
  EXPECT_EQ(files().acquire_file("member.txt", nullptr), -1);
}

// Uses the same archive and loose files, but passes false so that a file missing from the archive
// is looked for on the disc.
class archive_then_disc_test : public archive_test
{
protected:
  archive_then_disc_test() : archive_test(false) {}
};

TEST_F(archive_then_disc_test, archive_first_then_the_disc)
{
  // Opened directly, without a level context, so only the archive and the disc take part.
  ASSERT_TRUE(stash::open_stash("levels\\m1\\m1.gcs", "heroes\\aux_gc.txt"));
  int handle = files().acquire_file("member.txt", "levels\\m1\\");
  EXPECT_EQ(read_handle(files(), handle), "archive");
  EXPECT_TRUE(files().get_wrapper(handle)->from_stash);
  EXPECT_TRUE(record("member.txt")->flags & flag::used);
  // The archive answered first, so the record counts as used without any search of the disc.
  EXPECT_FALSE(record("member.txt")->flags & flag::searched);
  files().release_file(handle);
  handle = files().acquire_file("only_on_disc.txt", nullptr);
  EXPECT_EQ(read_handle(files(), handle), "disc");
  files().release_file(handle);
}

// Running from loose files, leaving the level writes the list its archive is built from.
TEST_F(archive_then_disc_test, leaving_the_level_writes_the_files_it_used)
{
  files().init_level_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  // Only files really used belong in the list. This one is loaded, while the next name is merely
  // asked for and not found.
  ASSERT_NE(files().acquire_memory_image("only_on_disc.txt", nullptr, nullptr), nullptr);
  EXPECT_FALSE(files().file_exists("never_there.txt", nullptr, false));
  files().clear_level_context();
  // Read as binary so that the carriage returns stay in the text where a text stream would convert
  // line ends.
  std::ifstream list(disc.disc.path() / "levels" / "m1" / "m1.gcfmc", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("0,n/a,only_on_disc.txt\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("never_there"), std::string::npos) << text;
}
}
