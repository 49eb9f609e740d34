/*
 * Plays a small level from loose files and checks the lists of used files that write_level_cache
 * leaves on the development host, then packs an archive from such a list. The fixture uses one
 * temporary folder as disc and host, so lists land beside the files they name and can be read
 * back. A file enters a list when its image was acquired, not when it was merely looked for, and
 * the stash context active at that moment decides the owner. The last test compares the order of
 * the list with a reference tree built from the same requests.
 */
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/avl_tree.h"
#include "core/error.h"
#include "core/stash.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

// A level played from loose files on a disc that is also the development host.
class level_file_cache : public testing::Test
{
protected:
  level_file_cache()
  {
    // Host and disc share this folder, so what the manager writes through the host is found by
    // text_of under the same root.
    console::host::set_root(files.disc.path());
    files.write("levels\\city\\a.gct", std::string(40, 'a'));
    files.write("levels\\city\\b.gct", std::string(40, 'b'));
    files.write("heroes\\mask.gct", std::string(40, 'm'));
  }
  // The stash and the host root are global and outlive the fixture. Opening a stash can raise the
  // buffer counts, so they go back to zero for the next test.
  ~level_file_cache() override
  {
    stash::free_stored();
    stash::release_stash_bufferspace();
    for (unsigned& count : stash::max_aux_stash_runtime_buffers)
      count = 0;
    console::host::set_root({});
  }

  // Leaves one file of each kind: a.gct loaded for the level, b.gct only asked for, and mask.gct
  // loaded while the hero context is set. The archive path gives the level's list its name. The
  // level context stays open, as write_level_cache needs it.
  void play_level(const char* archive)
  {
    file_manager& manager = files.manager();
    manager.init_level_context("levels\\city\\city.scn", archive);
    int size = 0;
    EXPECT_NE(manager.acquire_memory_image("a.gct", "levels\\city\\", &size), nullptr);
    EXPECT_TRUE(manager.file_exists("b.gct", "levels\\city\\", true));
    manager.set_aux_stash_context(stash::aux_stash_hero, pstring("hero"), 0);
    EXPECT_NE(manager.acquire_memory_image("mask.gct", "heroes\\", &size), nullptr);
    manager.clear_aux_stash_context(stash::aux_stash_hero, 0);
  }

  // Binary mode keeps the "\r\n" endings that the tests compare. A file that cannot be opened
  // yields an empty string.
  std::string text_of(const std::string& relative) const
  {
    std::ifstream in(files.disc.path() / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  disc_fixture files;
};

TEST_F(level_file_cache, lists_used_files_by_owner)
{
  play_level("levels\\city\\city");
  EXPECT_TRUE(files.manager().write_level_cache());
  // The one hero context makes auxtype 1 need 1. A file line holds the owner's type, the owner's
  // name and the path; b.gct is absent because it was never loaded, and mask.gct goes to the list
  // named after the hero.
  EXPECT_EQ(text_of("levels/city/city.gcfmc"),
            "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 1\r\n$ auxtype 2 needs 0\r\n0,n/a,levels\\city\\a.gct\r\n");
  EXPECT_EQ(text_of("heroes/hero.gcfmc"), "1,hero,heroes\\mask.gct\r\n");
  EXPECT_EQ(text_of("heroes/temp_aux.txt"), "1,hero,heroes\\mask.gct\r\n");
}

TEST_F(level_file_cache, menu_level_needs_no_hero_slot)
{
  files.write("levels\\city\\keep", "");
  play_level("levels\\city\\menu");
  EXPECT_TRUE(files.manager().write_level_cache());
  // Each header line is 19 characters plus "\r\n", so 42 characters cover the first two. The hero
  // context was set here too, yet a level whose archive is called menu asks for no slot.
  EXPECT_EQ(text_of("levels/city/menu.gcfmc").substr(0, 42), "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 0\r\n");
}

TEST_F(level_file_cache, lists_that_cannot_be_created_are_reported)
{
  // A folder where the level's list goes, and a plain file where the hero lists' folder is.
  play_level("levels\\city\\city");
  std::filesystem::create_directory(files.disc.path() / "levels" / "city" / "city.gcfmc");
  // Has to follow play_level, which loads mask.gct from this folder, and to come before the plain
  // file takes the folder's name.
  std::filesystem::remove_all(files.disc.path() / "heroes");
  files.write("heroes", "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(files.manager().write_level_cache());
  const std::string report = testing::internal::GetCapturedStderr();
  // Both messages are expected from one call, so failing on the level's list must not stop the
  // attempt at the hero lists.
  EXPECT_NE(report.find("Could not write level files used cache"), std::string::npos);
  EXPECT_NE(report.find("Could not write system files used cache"), std::string::npos);
}

TEST_F(level_file_cache, without_a_development_host_nothing_is_written_and_nothing_is_wrong)
{
  play_level("levels\\city\\city");
  console::host::set_root({});
  // Reset after playing, so that the counts cover write_level_cache alone. The call returns false
  // and says why, but counts neither a warning nor an error.
  reset_report_counts();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(files.manager().write_level_cache());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("No development host attached"), std::string::npos);
  EXPECT_EQ(reported_warnings(), 0);
  EXPECT_EQ(reported_errors(), 0);
  EXPECT_FALSE(std::filesystem::exists(files.disc.path() / "levels" / "city" / "city.gcfmc"));
}

TEST_F(level_file_cache, the_builder_packs_exactly_the_listed_files)
{
  play_level("levels\\city\\city");
  ASSERT_TRUE(files.manager().write_level_cache());
  // Reads the list written just above, so the order of these two calls matters.
  ASSERT_TRUE(stash::create_stash(stash::target_this_console, "levels\\city\\city.gcfmc", "levels\\city\\city.gcs",
                                  stash::none_assigned_index));
  // The level context is closed first, so the checks below ask the opened stash and not a level
  // still being played.
  files.manager().clear_level_context();

  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  ASSERT_TRUE(stash::open_stash("levels\\city\\city.gcs", "heroes\\aux_gc.txt"));
  EXPECT_TRUE(stash::file_exists(pstring("a.gct")));
  // Was only asked for, and mask.gct belongs to the hero, so neither is in the level's archive.
  // The hero count of 1 agrees with the list's line for auxtype 1.
  EXPECT_FALSE(stash::file_exists(pstring("b.gct")));
  EXPECT_FALSE(stash::file_exists(pstring("mask.gct")));
  EXPECT_EQ(stash::max_aux_stash_runtime_buffers[stash::aux_stash_hero], 1u);
}

// A name in the tree the reference list is read from.
struct listed_name
{
  pstring name;
  // Set when the file is loaded. A name that is only looked for stays false but still occupies a
  // node and so affects the shape of the tree.
  bool used = false;
  int compare(listed_name* other) const { return name.compare(other->name); }
};

// Visits a node before its children, so the output shows the shape of the tree and not merely its
// sorting: root b with children a and c gives b, a, c. Unused nodes print nothing, but their
// subtrees are still walked.
void list_in_tree_order(const TreeNode<listed_name>* node, std::string& list)
{
  if (!node)
    return;
  if (node->data->used)
    list += std::string("0,n/a,levels\\city\\") + node->data->name.unpack_string() + "\r\n";
  list_in_tree_order(node->left, list);
  list_in_tree_order(node->right, list);
}

// The lines of the list that name files.
std::string file_lines(const std::string& list)
{
  std::istringstream lines(list);
  std::string kept;
  // Splitting at '\n' leaves the '\r' on each line; both sides of the comparison pass through
  // here, so it does not matter.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '$')
      kept += line + "\n";
  return kept;
}

// The list is in the order of a balanced tree grown as the level first asked for each name:
// names asked again in another case, names never found and names asked before they were used.
TEST_F(level_file_cache, files_are_listed_in_the_order_of_a_tree_grown_as_names_were_first_asked)
{
  std::mt19937 random(45);
  // Owns the nodes. The tree below holds bare pointers into it and, being declared later, is
  // destroyed first.
  std::map<std::string, std::unique_ptr<listed_name>> names;
  AvlTree<listed_name> reference;
  file_manager& manager = files.manager();
  manager.init_level_context("levels\\city\\city.scn", "levels\\city\\city");
  for (int ask = 0; ask < 900; ++ask)
  {
    // With 900 requests for 400 numbers, repeats are certain. Multiples of 3 exist on disc: n3.gct
    // and n6.txt do, n4.txt does not.
    const int number = static_cast<int>(random() % 400);
    const bool on_disc = number % 3 == 0;
    std::string name = "n" + std::to_string(number) + (number % 2 ? ".gct" : ".txt");
    // Looked up before the first letter may be raised, so both spellings share one entry and one
    // reference node.
    std::unique_ptr<listed_name>& listed = names[name];
    if (!listed)
    {
      listed = std::make_unique<listed_name>(listed_name{pstring(name.c_str())});
      // Added on the first request, found or not, because the position in the list depends on when
      // a name was first asked for and not on when it was loaded.
      reference.add(listed.get());
      if (on_disc)
        files.write("levels\\city\\" + name, "x");
    }
    if (random() % 2)
      name[0] = 'N';
    if (on_disc && random() % 2)
    {
      EXPECT_NE(manager.acquire_memory_image(name.c_str(), "levels\\city\\", nullptr), nullptr) << name;
      listed->used = true;
    }
    else
      EXPECT_EQ(manager.file_exists(name.c_str(), "levels\\city\\", true), on_disc) << name;
  }
  std::string expected;
  list_in_tree_order(reference.root, expected);
  ASSERT_TRUE(manager.write_level_cache());
  EXPECT_EQ(file_lines(text_of("levels/city/city.gcfmc")), file_lines(expected));
  // Names that were not found on disc must have a record too.
  for (const auto& [name, listed] : names)
    EXPECT_NE(manager.find_record(listed->name), nullptr) << name;
  manager.clear_level_context();
}

}  // namespace
