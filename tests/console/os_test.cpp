/*
 * Tests the arena bounds, the heap descriptors and the time base. Refused calls write a message to
 * stderr and return, so the tests capture that output and then check that the state is unchanged.
 * Arena, heaps and time mode are process-wide.
 */
#include "console/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::uintptr_t address(const void* p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and may use only static
// data such as region below.
std::string reported(void (*f)())
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}

TEST(console_os, the_arena_is_taken_once)
{
  char* lo = static_cast<char*>(console::os::get_arena_lo());
  char* hi = static_cast<char*>(console::os::get_arena_hi());
  ASSERT_NE(lo, nullptr);
  EXPECT_LE(lo, hi);
  EXPECT_EQ(address(hi) % 32, 0u);
  // A second request is refused even at 1 MiB, and the upper bound stays where it was.
  EXPECT_NE(reported([] { console::os::take_arena(1 << 20); }).find("already taken"), std::string::npos);
  EXPECT_EQ(console::os::get_arena_hi(), hi);

  console::os::set_arena_lo(lo + 64);
  EXPECT_EQ(console::os::get_arena_lo(), lo + 64);
  // Puts the bound back, since the arena is shared with whatever runs later in the process.
  console::os::set_arena_lo(lo);
}

TEST(console_os, heap_descriptors_come_from_the_low_end)
{
  alignas(32) static char region[4096];
  // One descriptor is reserved at the start and the result is rounded up to 32 bytes. As region is
  // itself aligned, lo can only be 32 or 64 bytes in.
  char* lo = static_cast<char*>(console::os::init_alloc(region, region + sizeof region, 1));
  EXPECT_GT(lo, region);
  EXPECT_LE(lo, region + 64);
  EXPECT_EQ(address(lo) % 32, 0u);

  // The end lies before the start, so this is refused without using up the single descriptor: the
  // next call still gets heap 0.
  EXPECT_EQ(reported([] { console::os::create_heap(region + 1024, region + 512); }).empty(), false);
  int heap = console::os::create_heap(lo, region + sizeof region);
  EXPECT_EQ(heap, 0);
  EXPECT_NE(reported([] { console::os::create_heap(region + 1024, region + 2048); }), "");  // room for one only

  int previous = console::os::set_current_heap(heap);
  EXPECT_EQ(console::os::get_current_heap(), heap);
  // The setter returns the heap that was current before; -1 above means there was none.
  EXPECT_EQ(console::os::set_current_heap(heap), heap);
  EXPECT_EQ(previous, -1);
  EXPECT_NE(reported([] { console::os::set_current_heap(5); }), "");
  EXPECT_EQ(console::os::get_current_heap(), heap);

  EXPECT_NE(reported([] { console::os::init_alloc(region, region + 8, 4); }), "");
}

TEST(console_os, the_time_base_counts_at_a_quarter_of_the_bus_clock)
{
  EXPECT_EQ(console::os::timer_clock, 40'500'000u);
  // Bounded by the host's own clock read around it, so a slow or loaded machine cannot fail it.
  const auto host_before = std::chrono::steady_clock::now();
  std::uint64_t before = console::os::get_time();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::uint64_t after = console::os::get_time();
  const auto host_after = std::chrono::steady_clock::now();
  const auto host_us = std::chrono::duration_cast<std::chrono::microseconds>(host_after - host_before).count();
  // 20 ms at 40,500,000 ticks a second is 810,000 ticks, and sleep_for never sleeps for less than
  // it is asked.
  EXPECT_GE(after - before, 20 * console::os::timer_clock / 1000);
  // The cast widens the product to 64 bits, which it needs: 21,000 us times the clock is about
  // 8.5e11. The extra 1000 us allows for rounding between the two clocks.
  EXPECT_LE(after - before, static_cast<std::uint64_t>(host_us + 1000) * console::os::timer_clock / 1'000'000);
}

TEST(console_os, a_deterministic_time_base_moves_only_when_advanced)
{
  console::os::set_deterministic_time(true);
  std::uint64_t start = console::os::get_time();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(console::os::get_time(), start);
  console::os::advance_time(675'000);  // one frame at 60 Hz
  EXPECT_EQ(console::os::get_time(), start + 675'000);

  console::os::set_deterministic_time(false);
  EXPECT_FALSE(console::os::is_deterministic_time());
  // Going back to the running clock must not make time step backwards.
  EXPECT_GE(console::os::get_time(), start + 675'000);
  EXPECT_NE(reported([] { console::os::advance_time(1); }), "");
}
