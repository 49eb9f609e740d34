/*
 * Takes a file manager through one level's open, finish and close, checking at each step the lock,
 * the level directory and the files held.
 */
#include "game/level_context.h"

#include "core/os_file.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

TEST(level_file_context, opens_locks_and_clears_around_a_level)
{
  disc_fixture disc(false, "[.TXT]\n\\\n");
  disc.write("a.txt", "abc");
  file_manager& files = disc.manager();
  // Locked beforehand, so that the check after opening shows the lock being lifted.
  files.lock_file_system();

  open_level_file_context("levels\\m1\\m1.scn", "levels\\m1\\m1");
  EXPECT_FALSE(files.is_file_system_locked());
  EXPECT_STREQ(files.get_level_dir(), "levels\\m1\\");
  EXPECT_NE(files.acquire_memory_image("a.txt", nullptr, nullptr), nullptr);

  finish_level_file_loading();
  EXPECT_TRUE(files.is_file_system_locked());
  EXPECT_TRUE(os_file::system_locked);

  close_level_file_context();
  EXPECT_FALSE(files.is_file_system_locked());
  EXPECT_STREQ(files.get_level_dir(), "");
  EXPECT_EQ(files.find_record(pstring("a.txt")), nullptr);
}
