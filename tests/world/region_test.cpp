/*
 * Moves one script thread between two regions and toggles their activity, checking that its
 * suspension follows its current region until it is killed.
 */
#include "world/region.h"

#include "script/script_object.h"
#include "script/vm_thread.h"

#include <gtest/gtest.h>

namespace
{
TEST(region_test, local_threads_follow_the_region_and_leave_it_when_they_end)
{
  script_object object(nullptr);
  vm_executable* f = object.add_function();
  script_object::instance inst(&object, stringx("i"), 0);
  vm_thread* t = inst.add_thread(f);
  ASSERT_NE(t, nullptr);
  region a, b;
  a.set_active(true);
  a.add_local_thread(t);
  EXPECT_FALSE(t->is_suspended());
  // Nothing has activated b yet, so joining it suspends t and also takes t off a's list.
  b.add_local_thread(t);
  EXPECT_TRUE(t->is_suspended());
  EXPECT_TRUE(a.get_local_threads().empty());
  // With the lock set, is_active() stays false after set_active(true), yet the thread still
  // resumes.
  b.set_flags(region::flag_locked);
  b.set_active(true);
  EXPECT_FALSE(b.is_active());
  EXPECT_FALSE(t->is_suspended());
  // A thread that may not be suspended stays running.
  t->set_may_suspend(false);
  b.set_active(false);
  EXPECT_FALSE(t->is_suspended());
  inst.kill_all_threads();
  EXPECT_TRUE(b.get_local_threads().empty());
}
} // namespace
