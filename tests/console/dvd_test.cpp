#include "console/disc_index.h"
#include "console/dvd.h"
#include "console/host.h"
#include "console/root_path.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::string bytes(int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text.push_back(static_cast<char>(i + 1));
  return text;
}

class dvd_test : public testing::Test
{
protected:
  dvd_test()
  {
    disc.write("Levels/M1/Scene.SCN", "scene");
    disc.write("top.bin", bytes(100));
    console::dvd::set_root(disc.path());
  }
  ~dvd_test() override { console::dvd::set_root({}); }

  temp_dir disc;
};

TEST_F(dvd_test, lookup_ignores_case_and_accepts_both_separators)
{
  const int entry = console::dvd::convert_path_to_entrynum("Levels/M1/Scene.SCN");
  ASSERT_GE(entry, 0);
  for (const char* path : {"levels/m1/scene.scn", "LEVELS\\M1\\SCENE.scn", "levels\\m1/./scene.scn",
                           "levels//m1/scene.scn"})
    EXPECT_EQ(console::dvd::convert_path_to_entrynum(path), entry) << path;
  EXPECT_NE(console::dvd::convert_path_to_entrynum("top.bin"), entry);
}

TEST_F(dvd_test, lookup_never_leaves_the_disc)
{
  temp_dir outside;
  outside.write("secret.txt", "secret");
  disc.write("inner/file.txt", "x");
  std::filesystem::create_symlink(outside.path() / "secret.txt", disc.path() / "link.txt");
  std::filesystem::create_directory_symlink(outside.path(), disc.path() / "linkdir");
  std::filesystem::create_symlink(disc.path() / "top.bin", disc.path() / "inlink.bin");
  console::dvd::rescan();
  const std::string absolute = (disc.path() / "top.bin").string();
  const std::string up = "inner/../../" + outside.path().filename().string() + "/secret.txt";

  for (const std::string& path : {absolute, std::string("/top.bin"), std::string("\\top.bin"),
                                  std::string("c:\\top.bin"), std::string("inner/../top.bin"), up,
                                  std::string("link.txt"), std::string("linkdir/secret.txt"),
                                  std::string("levels"), std::string(""), std::string("missing.bin")})
    EXPECT_EQ(console::dvd::convert_path_to_entrynum(path.c_str()), -1) << path;
  EXPECT_GE(console::dvd::convert_path_to_entrynum("inlink.bin"), 0);
}

// The host changes the disc after it was listed: a listed file or folder made a link out of
// it opens nothing, while a file reached through a link inside the disc still opens.
TEST_F(dvd_test, a_file_made_a_link_after_the_listing_does_not_lead_out_of_the_disc)
{
  temp_dir outside;
  outside.write("secret.txt", "secret");
  outside.write("M1/Scene.SCN", "outside");
  disc.write("swapped.txt", "mine");
  disc.write("deep/er/swapped.txt", "mine");
  std::filesystem::create_symlink(disc.path() / "top.bin", disc.path() / "inlink.bin");
  console::dvd::rescan();
  const int swapped = console::dvd::convert_path_to_entrynum("swapped.txt");
  const int deeper = console::dvd::convert_path_to_entrynum("deep/er/swapped.txt");
  const int scene = console::dvd::convert_path_to_entrynum("levels/m1/scene.scn");
  ASSERT_GE(swapped, 0);
  ASSERT_GE(deeper, 0);
  ASSERT_GE(scene, 0);
  for (const char* name : {"swapped.txt", "deep/er/swapped.txt"}) {
    std::filesystem::remove(disc.path() / name);
    std::filesystem::create_symlink(outside.path() / "secret.txt", disc.path() / name);
  }
  std::filesystem::remove_all(disc.path() / "Levels");
  std::filesystem::create_directory_symlink(outside.path(), disc.path() / "Levels");
  console::dvd::file_info info;
  EXPECT_FALSE(console::dvd::fast_open(swapped, &info));
  EXPECT_FALSE(console::dvd::fast_open(deeper, &info));
  EXPECT_FALSE(console::dvd::fast_open(scene, &info));
  ASSERT_TRUE(console::dvd::open("inlink.bin", &info));
  EXPECT_EQ(info.length, 100u);
}

// The disc is read-only while it is mounted: a file opens at the size it was listed with,
// without a look at it. A file the host changes after the listing then reads short or fails,
// and one made a pipe does not hold the open.
TEST_F(dvd_test, a_file_changed_after_the_listing_reads_short_or_fails_without_hanging)
{
  disc.write("cut.bin", bytes(100));
  disc.write("pipe.bin", bytes(100));
  disc.write("folder.bin", bytes(100));
  disc.write("grown.bin", bytes(40));
  std::filesystem::resize_file(disc.path() / "cut.bin", 10);
  std::filesystem::remove(disc.path() / "pipe.bin");
  ASSERT_EQ(mkfifo((disc.path() / "pipe.bin").c_str(), 0600), 0);
  std::filesystem::remove(disc.path() / "folder.bin");
  std::filesystem::create_directory(disc.path() / "folder.bin");
  std::filesystem::resize_file(disc.path() / "grown.bin", 100);

  // Each opens at its `listed` size (or not at all); a read of `length` bytes gives `result`.
  struct changed {
    const char* name;
    std::uint32_t listed;
    std::int32_t length;
    std::int32_t result;
  };
  for (changed c : {changed{"cut.bin", 100, 128, 10}, changed{"grown.bin", 40, 64, 64},
                    changed{"pipe.bin", 100, 128, -1}, changed{"folder.bin", 100, 128, -1}}) {
    console::dvd::file_info info;
    alignas(32) unsigned char buffer[128];
    const bool opened = console::dvd::open(c.name, &info);
    if (c.result >= 0) {
      ASSERT_TRUE(opened) << c.name;
    }
    if (!opened)
      continue;
    EXPECT_EQ(info.length, c.listed) << c.name;
    EXPECT_EQ(console::dvd::read_prio(&info, buffer, c.length, 0, 2), c.result) << c.name;
  }
}

// Files open in every folder of a disc of more folders than the index holds open, each its
// own file, before and after a host change of the listing.
TEST_F(dvd_test, every_folder_of_a_disc_of_many_folders_opens_its_own_files)
{
  constexpr int folder_count = 300;
  // Listed in the order of their numbers.
  const auto folder_name = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    return std::string(name);
  };
  for (int i = 0; i < folder_count; ++i) {
    const std::filesystem::path folder = disc.path() / folder_name(i);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "x.bin", std::ios::binary) << std::to_string(i);
  }
  console::dvd::rescan();
  for (int pass = 0; pass < 2; ++pass) {
    for (int i : {0, 1, 127, 254, 255, 256, folder_count - 1}) {
      const std::string name = folder_name(i) + "\\X.BIN";
      console::dvd::file_info info;
      ASSERT_TRUE(console::dvd::open(name.c_str(), &info)) << name;
      alignas(32) char buffer[32] = {};
      ASSERT_EQ(console::dvd::read_prio(&info, buffer, 32, 0, 2), 32) << name;
      EXPECT_EQ(std::string(buffer), std::to_string(i)) << name;
    }
    disc.write("late/y.bin", "y");
  }
}

// The disc is listed when it is mounted: a file written later is found once it is mounted
// again, and the entries opened since are listed for whoever wants to read them alone.
TEST_F(dvd_test, the_disc_is_listed_when_mounted)
{
  const std::filesystem::path later = disc.path() / "Later.bin";
  std::filesystem::copy_file(disc.path() / "top.bin", later);
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("later.bin"), -1);
  console::dvd::rescan();
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("LATER.BIN", &info));
  EXPECT_EQ(info.length, 100u);
  EXPECT_EQ(console::dvd::opened_files(), std::vector<std::filesystem::path>{std::filesystem::canonical(later)});
  ASSERT_TRUE(console::dvd::open("levels/m1/scene.scn", &info));
  EXPECT_EQ(console::dvd::opened_files().size(), 2u);
  console::dvd::set_root(disc.path());
  EXPECT_TRUE(console::dvd::opened_files().empty());
}

// Names that differ in case alone: in each directory the exact spelling wins, otherwise the
// first in sorted order, and a directory chosen so is the only one looked into.
TEST_F(dvd_test, case_twins_are_told_apart_directory_by_directory)
{
  disc.write("Twins/A.txt", "upper");
  disc.write("twins/a.txt", "lower");
  disc.write("twins/only.txt", "only");
  console::dvd::rescan();
  const auto text_of = [](const char* path) {
    console::dvd::file_info info;
    alignas(32) char buffer[32] = {};
    if (!console::dvd::open(path, &info) || console::dvd::read_prio(&info, buffer, 32, 0, 2) != 32)
      return std::string("-");
    return std::string(buffer, info.length);
  };
  EXPECT_EQ(text_of("Twins/A.txt"), "upper");
  EXPECT_EQ(text_of("twins/a.txt"), "lower");
  EXPECT_EQ(text_of("TWINS/a.txt"), "upper");
  EXPECT_EQ(text_of("TWINS/A.TXT"), "upper");
  EXPECT_EQ(text_of("twins/ONLY.txt"), "only");
  EXPECT_EQ(text_of("Twins/only.txt"), "-");
  EXPECT_EQ(text_of("TWINS/only.txt"), "-");
}

// A link to a folder of the disc is followed; one back into a folder on its own path is
// left out, so that listing ends.
TEST_F(dvd_test, links_within_the_disc_are_followed_without_looping)
{
  std::filesystem::create_directory_symlink(disc.path() / "Levels", disc.path() / "alias");
  std::filesystem::create_directory_symlink(disc.path() / "Levels", disc.path() / "Levels" / "M1" / "up");
  console::dvd::rescan();
  EXPECT_GE(console::dvd::convert_path_to_entrynum("alias/m1/scene.scn"), 0);
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("levels/m1/up/m1/scene.scn"), -1);
}

// Without names that differ in case alone a path is folded whole and looked up at once;
// with them it is looked up directory by directory. Both ways find the same files.
TEST_F(dvd_test, a_path_folded_whole_finds_what_the_lookup_by_directory_finds)
{
  disc.write("a/b/c.txt", "c");
  disc.write(".hidden", "h");
  disc.write("dot.d/x", "x");
  const console::disc_index whole(disc.path());
  disc.write("zz/Twin.txt", "upper");
  disc.write("zz/twin.txt", "lower");
  const console::disc_index by_directory(disc.path());
  const auto host_file = [](const console::disc_index& index, const char* path) {
    const std::int32_t entry = index.find(path);
    return entry < 0 ? std::filesystem::path() : index.host_path(entry);
  };
  int found = 0;
  for (const char* path :
       {"Levels/M1/Scene.SCN", "levels\\m1\\scene.scn", "./levels/./m1//scene.scn", "levels/m1/scene.scn/",
        "levels/m1/scene.scn/.", "levels/m1", "levels/m1/", "levels", "levels/..", "levels/../top.bin",
        "levels/m1/scene.scn/..", "..", ".", "./", "", "/top.bin", "\\top.bin", "c:top.bin", "C:\\top.bin",
        "top.bin", "TOP.BIN", "top.bin.", "top.bin/", "top", "a/b/c.txt", "A\\B\\C.TXT", "a/b", "a/./b/c.txt",
        "a/.../c.txt", "...", ".hidden", ".HIDDEN", "dot.d/x", "DOT.D\\X", "dot.d/.", "x:", "a//", "a/b/c.txtx"}) {
    EXPECT_EQ(host_file(whole, path), host_file(by_directory, path)) << path;
    found += whole.find(path) >= 0;
  }
  EXPECT_EQ(found, 15);
}

// Long paths folded sixteen bytes at a time: every variant of them, whatever block its dot,
// doubled separator, capital or cut falls in, finds what the look-up by directory finds.
TEST_F(dvd_test, a_long_path_and_its_variants_find_what_the_lookup_by_directory_finds)
{
  // Letters at both ends of the alphabet and the bytes either side of the capitals.
  const std::string file = "characters/tarnok/animations.set/walking/tarnok_walk_[cycle]_@z.anm";
  disc.write(file, "w");
  disc.write("characters/tarnok/a.b", "b");
  const console::disc_index whole(disc.path());
  disc.write("zz/Twin.txt", "upper");
  disc.write("zz/twin.txt", "lower");
  const console::disc_index by_directory(disc.path());
  std::vector<std::string> variants;
  for (std::size_t at = 0; at <= file.size(); ++at) {
    const std::string head = file.substr(0, at);
    const std::string tail = file.substr(at);
    std::string capital = file;
    if (at < file.size())
      capital[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[at])));
    std::string back = file;
    if (at < file.size() && back[at] == '/')
      back[at] = '\\';
    for (const std::string& variant : {head, capital, back, head + "/" + tail, head + "./" + tail, head + "/./" + tail,
                                       head + "../" + tail, head + "/../" + tail, head + "." + tail, head + "\\" + tail})
      variants.push_back(variant);
  }
  int found = 0;
  for (const std::string& path : variants) {
    const std::int32_t entry = whole.find(path);
    const std::int32_t reference = by_directory.find(path);
    EXPECT_EQ(entry < 0 ? std::filesystem::path() : whole.host_path(entry),
              reference < 0 ? std::filesystem::path() : by_directory.host_path(reference))
        << path;
    found += entry >= 0;
  }
  EXPECT_EQ(found, 169);
}

// Names short and long, sharing their last bytes, with dots and capitals, and paths either side
// of the length folded on the stack: each finds the file a walk of the host's listings resolves
// it to, and nothing where that is no file.
TEST_F(dvd_test, a_path_finds_the_file_a_walk_of_the_listings_resolves_it_to)
{
  const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'E') + "/" + std::string(100, 'f');
  std::vector<std::string> files;
  for (const char* name : {"a", "ab.c", "abcdefg", "abcdefgh", "xabcdefgh", "Mixed.Case", "..a", ".b", "a..", "a.b.c"})
    files.push_back(std::string("n/") + name);
  for (std::size_t extra = 9; extra <= 12; ++extra)
    files.push_back(deep + "/" + std::string(extra, 'g'));
  for (const std::string& file : files)
    disc.write(file, "x");
  const console::disc_index index(disc.path());
  std::vector<std::string> paths{deep, deep + "/", "n", "n/", "n/.", "n/..", "n/b", "n/bcdefgh", "n/yabcdefgh"};
  for (const std::string& file : files) {
    std::string upper = file, back = file, other = file;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : back)
      c = c == '/' ? '\\' : c;
    other[other.size() - 1] = other.back() == 'z' ? 'y' : 'z';
    for (const std::string& path : {file, upper, back, other, file + "/", file + "/.", file + "\\.", file + "/..",
                                    file + "x", file.substr(0, file.size() - 1), "n/" + file, "./" + file})
      paths.push_back(path);
  }
  int found = 0;
  for (const std::string& path : paths) {
    std::error_code ec;
    const std::optional<std::filesystem::path> resolved = console::resolve_in_root(disc.path(), path, false);
    const std::filesystem::path expected =
        resolved && std::filesystem::is_regular_file(*resolved, ec) ? *resolved : std::filesystem::path();
    const std::int32_t entry = index.find(path);
    EXPECT_EQ(entry < 0 ? std::filesystem::path() : index.host_path(entry), expected) << path;
    found += entry >= 0;
  }
  // Seven spellings of each file, and four paths cut by a byte that name another file.
  EXPECT_EQ(found, 14 * 7 + 4);
}

// The folded last parts of the host's files a walk of the listings finds, links that stay on the
// disc counted as the files they lead to.
std::set<std::string> file_names_walked(const std::filesystem::path& root)
{
  std::set<std::string> names;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::canonical(root);
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::filesystem::path target = std::filesystem::canonical(item.path(), ec);
    if (ec || !console::lies_below(base, target) || !std::filesystem::is_regular_file(target, ec))
      continue;
    std::string name = item.path().filename().string();
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(name);
  }
  return names;
}

// Whether some file bears a name is answered as a walk of the listings would: for names of files
// in any case, names only folders or links out of the disc bear, names a byte off; a name that
// is no single part is never turned away. A file the host writes later is named at once.
TEST_F(dvd_test, a_file_name_is_held_where_a_walk_of_the_listings_finds_a_file_bearing_it)
{
  temp_dir outside;
  outside.write("Secret.txt", "secret");
  outside.write("away/far.enx", "far");
  for (const char* file : {"levels/m1/Tarnok.ENX", "items/a.b", "items/deeper/named.dir/inner.ent",
                           "only/folder.enx/in.txt", "n/abcdefghijklmnop", "n/abcdefghijklmnopq", "n/.hidden",
                           "n/dot.", "Twins/Same.txt", "twins/same.TXT"})
    disc.write(file, "x");
  std::filesystem::create_symlink(outside.path() / "Secret.txt", disc.path() / "secret.txt");
  std::filesystem::create_directory_symlink(outside.path() / "away", disc.path() / "away");
  std::filesystem::create_symlink(disc.path() / "top.bin", disc.path() / "n" / "Linked.Bin");
  std::filesystem::create_directory_symlink(disc.path() / "items", disc.path() / "n" / "alias");
  console::dvd::rescan();
  const std::set<std::string> walked = file_names_walked(disc.path());
  std::vector<std::string> names{"folder.enx", "m1", "levels", "deeper", "named.dir", "secret.txt", "far.enx", "away",
                                 "alias", "n", std::string(600, 'q'), "abcdefghijklmno", "abcdefghijklmnopqr"};
  for (const std::string& name : walked) {
    std::string upper = name;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& variant : {name, upper, name + "x", name.substr(0, name.size() - 1), "x" + name})
      names.push_back(variant);
  }
  const console::disc_index index(disc.path());
  int held = 0;
  for (const std::string& name : names) {
    std::string folded = name;
    for (char& c : folded)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(index.holds_file_named(name), walked.count(folded) == 1) << name;
    EXPECT_EQ(console::dvd::any_file_named(name.c_str()), walked.count(folded) == 1) << name;
    held += index.holds_file_named(name);
  }
  // Each file's name in both cases, and one name cut by a byte that another file bears.
  EXPECT_EQ(walked.size(), 12u);
  EXPECT_EQ(held, 2 * 12 + 1);
  for (const char* part : {"", ".", "..", "levels/m1", "a\\b", "no/such"}) {
    EXPECT_TRUE(index.holds_file_named(part)) << part;
    EXPECT_TRUE(console::dvd::any_file_named(part)) << part;
  }
  EXPECT_FALSE(console::dvd::any_file_named(nullptr));

  console::host::set_root(disc.path());
  EXPECT_FALSE(console::dvd::any_file_named("Fresh.ENX"));
  console::host::close(console::host::create("made/fresh.enx"));
  console::host::set_root({});
  EXPECT_TRUE(console::dvd::any_file_named("Fresh.ENX"));
  console::dvd::set_root({});
  EXPECT_FALSE(console::dvd::any_file_named("top.bin"));
}

TEST_F(dvd_test, no_root_finds_nothing)
{
  console::dvd::set_root({});
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("top.bin"), -1);
}

TEST_F(dvd_test, reads_obey_the_transfer_rules)
{
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  EXPECT_EQ(info.length, 100u);
  alignas(32) unsigned char buffer[160];

  EXPECT_EQ(console::dvd::read_prio(&info, buffer, 64, 4, 2), 64);
  EXPECT_EQ(buffer[0], 5);
  EXPECT_EQ(buffer[63], 68);

  struct refused { int length; int offset; int misalign; };
  for (refused r : {refused{30, 0, 0}, refused{32, 2, 0}, refused{32, 0, 4}, refused{32, 100, 0},
                    refused{64, 96, 0}, refused{-32, 0, 0}, refused{32, -4, 0}})
    EXPECT_EQ(console::dvd::read_prio(&info, buffer + r.misalign, r.length, r.offset, 2), -1)
        << r.length << " at " << r.offset;
}

TEST_F(dvd_test, read_past_the_end_within_a_unit_fills_zeros)
{
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  alignas(32) unsigned char buffer[128];
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  EXPECT_EQ(console::dvd::read_prio(&info, buffer, 128, 0, 2), 128);
  EXPECT_EQ(buffer[99], 100);
  EXPECT_EQ(buffer[100], 0);
  EXPECT_EQ(buffer[127], 0);
  EXPECT_EQ(console::dvd::read_prio(&info, buffer, 32, 96, 2), 32);
  EXPECT_EQ(buffer[3], 100);
}

TEST_F(dvd_test, async_read_reports_through_the_callback)
{
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  static int result;
  static console::dvd::file_info* seen;
  result = 0;
  seen = nullptr;
  alignas(32) unsigned char buffer[32];
  ASSERT_TRUE(console::dvd::read_async_prio(&info, buffer, 32, 0, [](std::int32_t r, console::dvd::file_info* f) {
    result = r;
    seen = f;
  }, 2));
  EXPECT_EQ(result, 32);
  EXPECT_EQ(seen, &info);
}

TEST_F(dvd_test, closed_file_reads_nothing)
{
  console::dvd::file_info info;
  EXPECT_FALSE(console::dvd::fast_open(-1, &info));
  EXPECT_FALSE(console::dvd::fast_open(12345, &info));
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  EXPECT_TRUE(console::dvd::close(&info));
  alignas(32) unsigned char buffer[32];
  EXPECT_EQ(console::dvd::read_prio(&info, buffer, 32, 0, 2), -1);
  EXPECT_FALSE(console::dvd::close(&info));
}

TEST_F(dvd_test, a_file_the_host_writes_is_listed_and_earlier_entries_keep_their_numbers)
{
  const int scene = console::dvd::convert_path_to_entrynum("levels/m1/scene.scn");
  console::host::set_root(disc.path());
  for (const char* path : {"levels\\m1\\m1.gcs", "made/new/list.txt"}) {
    const int handle = console::host::create(path);
    ASSERT_GE(handle, 0) << path;
    EXPECT_EQ(console::host::write(handle, "abcd", 4), 4);
    console::host::close(handle);
    console::dvd::file_info info;
    ASSERT_TRUE(console::dvd::open(path, &info)) << path;
    EXPECT_EQ(info.length, 4u) << path;
  }
  const int handle = console::host::create("Levels/M1/Scene.SCN");
  console::host::close(handle);
  // A listed file written again opens at the size it has now.
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("levels/m1/scene.scn", &info));
  EXPECT_EQ(info.length, 0u);
  console::host::set_root({});
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("levels/m1/scene.scn"), scene);
  // Two files were listed at the mount; a file written again is not listed twice.
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("LEVELS/M1/M1.GCS"), 2);
  EXPECT_EQ(console::dvd::convert_path_to_entrynum("made/new/list.txt"), 3);
}

// The bytes of a disc file as an open gives them: its length, then what a read of it whole
// gives; empty when it does not open.
std::string opened_bytes(const char* path)
{
  console::dvd::file_info info;
  if (!console::dvd::open(path, &info))
    return "";
  std::vector<unsigned char> room(info.length + 2 * console::dvd::transfer_unit);
  unsigned char* buffer = room.data() + (console::dvd::transfer_unit -
                                         reinterpret_cast<std::uintptr_t>(room.data()) % console::dvd::transfer_unit);
  const std::int32_t length = static_cast<std::int32_t>((info.length + 31) / 32 * 32);
  const std::int32_t got = console::dvd::read_prio(&info, buffer, length, 0, 2);
  return std::to_string(info.length) + ":" + std::to_string(got) + ":" +
         std::string(reinterpret_cast<const char*>(buffer), got > 0 ? info.length : 0);
}

// The host changes a file opened before, then the disc is mounted again: the file opens as it
// opens on a disc mounted afresh, whichever way the host changed it.
TEST_F(dvd_test, a_file_opened_before_the_disc_is_mounted_again_opens_as_on_a_fresh_mount)
{
  temp_dir outside;
  outside.write("secret.txt", "secret");
  const std::filesystem::path file = disc.path() / "changed.txt";
  const auto replace_with = [&](const std::string& bytes) {
    const std::filesystem::path made = disc.path() / "made.tmp";
    std::ofstream(made, std::ios::binary) << bytes;
    std::filesystem::rename(made, file);
  };
  struct change {
    const char* name;
    std::function<void()> apply;
  };
  const change changes[] = {
      {"none", [] {}},
      {"written again in place", [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << "rewritten longer"; }},
      {"replaced by another file", [&] { replace_with("other"); }},
      {"replaced by a file of the same size", [&] { replace_with("FIRST"); }},
      {"removed", [&] { std::filesystem::remove(file); }},
      {"made a link out of the disc",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(outside.path() / "secret.txt", file);
       }},
      {"made a link to another file of the disc",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(disc.path() / "top.bin", file);
       }},
  };
  for (const change& c : changes) {
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << "first";
    console::dvd::rescan();
    ASSERT_EQ(opened_bytes("changed.txt"), "5:32:first") << c.name;
    ASSERT_EQ(opened_bytes("top.bin"), "100:128:" + bytes(100)) << c.name;
    c.apply();
    console::dvd::rescan();
    const std::string again = opened_bytes("changed.txt");
    const std::string top_again = opened_bytes("top.bin");
    console::dvd::set_root({});
    console::dvd::set_root(disc.path());
    EXPECT_EQ(again, opened_bytes("changed.txt")) << c.name;
    EXPECT_EQ(top_again, opened_bytes("top.bin")) << c.name;
  }
}

// A file the host writes again, listed as written, opens as the file it is now, even where
// the host wrote it as a new file over the one opened before.
TEST_F(dvd_test, a_file_noted_written_after_it_was_opened_opens_as_written)
{
  ASSERT_EQ(opened_bytes("top.bin"), "100:128:" + bytes(100));
  const std::filesystem::path made = disc.path() / "made.tmp";
  std::ofstream(made, std::ios::binary) << "new top";
  std::filesystem::rename(made, disc.path() / "top.bin");
  console::dvd::note_written(disc.path() / "top.bin");
  EXPECT_EQ(opened_bytes("top.bin"), "7:32:new top");
  std::ofstream(disc.path() / "top.bin", std::ios::binary | std::ios::trunc) << "newer";
  console::dvd::note_written(disc.path() / "top.bin");
  EXPECT_EQ(opened_bytes("top.bin"), "5:32:newer");
}

// A file stays readable while it is open, whatever disc is mounted meanwhile.
TEST_F(dvd_test, an_open_file_reads_while_another_disc_is_mounted)
{
  temp_dir other;
  other.write("top.bin", "other");
  console::dvd::file_info info, again;
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  ASSERT_TRUE(console::dvd::open("top.bin", &again));
  EXPECT_TRUE(console::dvd::close(&again));
  for (const std::filesystem::path& root : {other.path(), std::filesystem::path(), disc.path()}) {
    console::dvd::set_root(root);
    alignas(32) unsigned char buffer[128] = {};
    ASSERT_EQ(console::dvd::read_prio(&info, buffer, 128, 0, 2), 128) << root;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 100), bytes(100)) << root;
  }
}

std::size_t open_descriptors()
{
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// The host files the disc opened are let go once a disc without them is mounted, also past
// as many files as the disc holds open, in a folder longer than one read of its listing.
TEST_F(dvd_test, the_files_of_a_disc_are_let_go_when_another_disc_is_mounted)
{
  constexpr int file_count = 600;
  const std::string long_name(60, 'n');
  for (int i = 0; i < file_count; ++i)
    std::ofstream(disc.path() / (long_name + std::to_string(i)), std::ios::binary) << i;
  temp_dir empty;
  console::dvd::set_root(empty.path());
  const std::size_t before = open_descriptors();
  console::dvd::set_root(disc.path());
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < file_count; ++i) {
      const std::string name = "N" + long_name.substr(1) + std::to_string(i);
      const std::string text = std::to_string(i);
      ASSERT_EQ(opened_bytes(name.c_str()), std::to_string(text.size()) + ":32:" + text) << name;
    }
    console::dvd::rescan();
  }
  console::dvd::set_root(empty.path());
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace

TEST_F(dvd_test, the_drive_state_shows_in_the_disc_check_and_in_an_open_file_command)
{
  console::dvd::file_info info;
  ASSERT_TRUE(console::dvd::open("top.bin", &info));
  EXPECT_TRUE(console::dvd::check_disk());
  EXPECT_EQ(console::dvd::get_file_info_status(&info), console::dvd::drive_ready);
  for (console::dvd::drive_status state : {console::dvd::drive_cover_open, console::dvd::drive_no_disc,
                                           console::dvd::drive_wrong_disc, console::dvd::drive_retry,
                                           console::dvd::drive_fatal_error}) {
    console::dvd::set_drive_state(state);
    EXPECT_FALSE(console::dvd::check_disk());
    EXPECT_EQ(console::dvd::get_drive_status(), state);
    EXPECT_EQ(console::dvd::get_file_info_status(&info), state);
  }
  console::dvd::file_info closed;
  EXPECT_EQ(console::dvd::get_file_info_status(&closed), console::dvd::drive_ready);
  EXPECT_EQ(console::dvd::cancel_all(), 0);
  console::dvd::set_drive_state(console::dvd::drive_ready);
  EXPECT_TRUE(console::dvd::check_disk());
}
