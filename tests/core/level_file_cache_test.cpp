#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/error.h"
#include "core/stash.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A level played from loose files on a disc that is also the development host.
class level_file_cache : public testing::Test
{
protected:
  level_file_cache()
  {
    console::host::set_root(files.disc.path());
    files.write("levels\\city\\a.gct", std::string(40, 'a'));
    files.write("levels\\city\\b.gct", std::string(40, 'b'));
    files.write("heroes\\mask.gct", std::string(40, 'm'));
  }
  ~level_file_cache() override
  {
    stash::free_stored();
    stash::release_stash_bufferspace();
    for (unsigned& count : stash::max_aux_stash_runtime_buffers)
      count = 0;
    console::host::set_root({});
  }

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
  EXPECT_EQ(text_of("levels/city/menu.gcfmc").substr(0, 42), "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 0\r\n");
}

TEST_F(level_file_cache, lists_that_cannot_be_created_are_reported)
{
  // A folder where the level's list goes, and a plain file where the hero lists' folder is.
  play_level("levels\\city\\city");
  std::filesystem::create_directory(files.disc.path() / "levels" / "city" / "city.gcfmc");
  std::filesystem::remove_all(files.disc.path() / "heroes");
  files.write("heroes", "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(files.manager().write_level_cache());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Could not write level files used cache"), std::string::npos);
  EXPECT_NE(report.find("Could not write system files used cache"), std::string::npos);
}

TEST_F(level_file_cache, without_a_development_host_nothing_is_written_and_nothing_is_wrong)
{
  play_level("levels\\city\\city");
  console::host::set_root({});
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
  ASSERT_TRUE(stash::create_stash(stash::target_this_console, "levels\\city\\city.gcfmc", "levels\\city\\city.gcs",
                                  stash::none_assigned_index));
  files.manager().clear_level_context();

  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  ASSERT_TRUE(stash::open_stash("levels\\city\\city.gcs", "heroes\\aux_gc.txt"));
  EXPECT_TRUE(stash::file_exists(pstring("a.gct")));
  EXPECT_FALSE(stash::file_exists(pstring("b.gct")));
  EXPECT_FALSE(stash::file_exists(pstring("mask.gct")));
  EXPECT_EQ(stash::max_aux_stash_runtime_buffers[stash::aux_stash_hero], 1u);
}

}  // namespace
