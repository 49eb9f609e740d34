#include "game/stash_creation.h"

#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/stash.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/stash_builder.h"
#include "game/level_context.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A disc that is also the development host, with the given further flags.
class stash_creation : public testing::Test
{
protected:
  explicit stash_creation(const std::string& flags = "BUILD_STASHES = 1\n") : files(false, "", flags)
  {
    console::host::set_root(files.disc.path());
    g_stash_creator = true;
    g_stash_creator_scene = "levels\\m1\\m1.scn";
    g_stash_creator_stash = "levels\\m1\\m1";
  }
  ~stash_creation() override
  {
    stash::free_stored();
    stash::release_stash_bufferspace();
    console::host::set_root({});
    g_stash_creator = false;
    g_stash_creator_scene = g_stash_creator_stash = g_stash_creator_hero = nullptr;
  }

  bool on_host(const char* path) const { return std::filesystem::exists(files.disc.path() / path); }

  disc_fixture files;
};

}

// The game loads the level in its own file context and leaves it, which writes the list
// and builds the archive; here the level's one file is acquired the same way.
void play_the_level(const char* used)
{
  open_level_file_context(g_stash_creator_scene, g_stash_creator_stash);
  const int handle = file_manager::instance->acquire_file(filespec(stringx(used)));
  if (handle >= 0)
    file_manager::instance->release_file(handle);
  close_level_file_context();
}

TEST_F(stash_creation, the_list_names_the_scene_and_its_archive_opens)
{
  files.write("levels\\m1\\m1.scn", "entities:\nchunkend\n");
  files.write("levels\\m1\\m1.sx", "script\n");
  testing::internal::CaptureStderr();
  play_the_level("levels\\m1\\m1.scn");
  ASSERT_TRUE(run_stash_creation()) << testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(on_host("levels/m1/m1.gcfmc"));
  ASSERT_TRUE(on_host("levels/m1/m1.gcs"));

  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  ASSERT_TRUE(stash::open_stash("levels\\m1\\m1.gcs", "heroes\\aux_gc.txt"));
  EXPECT_TRUE(stash::file_exists(pstring("m1.scn")));
}

// A level whose list does not name its scene (it never loaded, or no list was written)
// was not recorded.
TEST_F(stash_creation, a_scene_the_list_does_not_name_is_reported)
{
  files.write("levels\\m1\\m1.sx", "script\n");
  testing::internal::CaptureStderr();
  play_the_level("levels\\m1\\m1.sx");
  EXPECT_FALSE(run_stash_creation());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
              "stashcreate: the level's file list for levels\\m1\\m1 does not name its scene levels\\m1\\m1.scn"),
            std::string::npos);
  std::filesystem::remove(files.disc.path() / "levels/m1/m1.gcfmc");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run_stash_creation());
  testing::internal::GetCapturedStderr();
}
