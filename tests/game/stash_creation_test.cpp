#include "game/stash_creation.h"

#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/stash.h"
#include "core/stash_builder.h"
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

TEST_F(stash_creation, records_the_scene_and_builds_an_archive_that_opens)
{
  files.write("levels\\m1\\m1.scn", "entities:\nchunkend\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run_stash_creation());
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(on_host("levels/m1/m1.gcfmc"));
  ASSERT_TRUE(on_host("levels/m1/m1.gcs"));

  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  ASSERT_TRUE(stash::open_stash("levels\\m1\\m1.gcs", "heroes\\aux_gc.txt"));
  EXPECT_TRUE(stash::file_exists(pstring("m1.scn")));
}

TEST_F(stash_creation, a_missing_scene_is_reported)
{
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run_stash_creation());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("stashcreate: scene file levels\\m1\\m1.scn not found"),
            std::string::npos);
}
