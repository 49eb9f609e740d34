/*
 * Checks the allocation entry points that share one process-wide heap over the console's arena:
 * os_, mem_ and arch_ calls, their alignment, their reports and their behaviour with null,
 * oversized requests and threads. The heap sets itself up on the first allocation and stays for
 * the rest of the process, so tests compare against heap_region_start and heap_region_end and give
 * back most of what they take. A block may be released through a different family of calls than
 * the one that made it.
 */
#include "core/memory.h"

#include "console/os.h"
#include "core/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uintptr_t address(const void* p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

// Looks at the first byte only; the end of the region is already outside.
bool in_heap(const void* block)
{
  return address(block) >= heap_region_start && address(block) < heap_region_end;
}

// Runs f and returns what it wrote to stderr. f hands results back through its captures, and it
// must not start a capture of its own, since captures do not nest.
template <typename call>
std::string reported(call&& f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}

TEST(memory, the_first_allocation_takes_the_whole_arena_once)
{
  void* block = os_malloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(alloc_initialized, 1);
  EXPECT_EQ(heap_region_start % 32, 0u);
  EXPECT_EQ(heap_region_end % 32, 0u);
  // Rounding both bounds to 32 and any setup cost may together take less than 256 bytes of the
  // arena.
  EXPECT_GT(heap_region_end - heap_region_start, console::os::default_arena_size - 256);
  // The arena's low mark has moved up to the end of the heap, so nothing is left for a second
  // claim.
  EXPECT_EQ(address(console::os::get_arena_lo()), heap_region_end);
  EXPECT_TRUE(in_heap(block));

  std::uintptr_t start = heap_region_start;
  // Setting up again must be harmless: the region stays put and block remains valid.
  heap_setup();
  void* other = mem_malloc(10);
  EXPECT_EQ(heap_region_start, start);
  EXPECT_TRUE(in_heap(other));

  // After shutdown clears the flag, late allocations still find the same heap.
  alloc_initialized = 0;
  void* late = nullptr;
  // The allocation sets the flag again without a report and without moving the region, so blocks
  // taken earlier can still be freed below.
  EXPECT_EQ(reported([&] { late = os_malloc(10); }), "");
  EXPECT_EQ(alloc_initialized, 1);
  EXPECT_EQ(heap_region_start, start);
  EXPECT_TRUE(in_heap(late));
  os_free(late);
  os_free(block);
  mem_free(other);
}

TEST(memory, aligned_entry_points_give_32_byte_alignment)
{
  std::vector<void*> blocks;
  for (int size : {1, 31, 32, 33, 1000}) {
    blocks.push_back(os_malloc32(size));
    blocks.push_back(mem_memalign(128, static_cast<unsigned long>(size)));
    // Asks for 4 but must still get 32, the least these entry points give.
    blocks.push_back(arch_memalign(4, static_cast<unsigned long>(size)));
  }
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(address(block) % 32, 0u);
    EXPECT_TRUE(in_heap(block));
  }
  for (void* block : blocks)
    os_free32(block);
}

TEST(memory, aligned_entry_points_honour_larger_alignments)
{
  for (int alignment : {64, 256, 4096}) {
    void* block = arch_memalign(alignment, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(address(block) % static_cast<std::uintptr_t>(alignment), 0u) << alignment;
    arch_free(block);
  }
}

TEST(memory, failures_are_reported_only_by_the_reporting_entry_points)
{
  // 1 TiB, far beyond the arena. The mem_ and arch_ calls announce a failure, each with its own
  // message, while the os_ calls just return null.
  constexpr unsigned long too_big = 1ul << 40;
  void* block = nullptr;
  EXPECT_EQ(reported([&] { block = mem_malloc(too_big); }), "MALLOC FAILED!\n");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(reported([&] { block = arch_malloc(too_big); }), "MALLOC FAILED!\n");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(reported([&] { block = mem_memalign(32, too_big); }), "memalign failed\n");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(reported([&] { block = arch_memalign(32, too_big); }), "memalign failed\n");
  EXPECT_EQ(block, nullptr);
  // A negative size must be refused as such; converted to unsigned it would be a huge request.
  EXPECT_EQ(reported([&] { block = os_malloc(-1); }), "");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(reported([&] { block = os_malloc32(-32); }), "");
  EXPECT_EQ(block, nullptr);

  // One request too big for the heap does not exhaust it.
  void* small = mem_malloc(100);
  EXPECT_NE(small, nullptr);
  mem_free(small);
}

TEST(memory, large_requests_are_not_narrowed)
{
  // 4 GiB + 16 would become 16 bytes if narrowed to int.
  void* block = nullptr;
  // The low 32 bits of this size are just 16, so a narrowed request would succeed and return a
  // block far too small.
  EXPECT_EQ(reported([&] { block = mem_malloc((1ul << 32) + 16); }), "MALLOC FAILED!\n");
  EXPECT_EQ(block, nullptr);
}

TEST(memory, releasing_null_does_nothing)
{
  EXPECT_EQ(reported([] {
              os_free(nullptr);
              os_free32(nullptr);
              mem_free(nullptr);
              arch_free(nullptr);
            }),
            "");
}

TEST(memory, bookkeeping_hooks_keep_nothing)
{
  // These return fixed values whatever has been allocated; the three calls after them only have to
  // accept null and zero.
  EXPECT_EQ(mem_get_total_alloced(), -1);
  EXPECT_EQ(mem_set_checkpoint(), 0);
  mem_check_leaks_since_checkpoint(0, 0);
  tag_allocation(1, nullptr);
  free_tag(nullptr);
}

TEST(memory, core_sbrk_of_zero_reads_the_break)
{
  // Makes sure that the region exists when this test runs alone. The break must stay strictly
  // below the end.
  heap_setup();
  void* now = core_sbrk(0);
  EXPECT_EQ(core_sbrk(0), now);
  EXPECT_GE(address(now), heap_region_start);
  EXPECT_LT(address(now), heap_region_end);
}

TEST(memory, two_threads_share_the_heap)
{
  auto work = [](unsigned char seed, bool* ok) {
    struct held
    {
      unsigned char* data;
      std::size_t size;
    };
    std::vector<held> blocks;
    for (int i = 0; i < 20000; ++i) {
      // Sizes run from 1 to 400: seed 17 and i = 1 give 54 % 400 + 1 = 55. Odd rounds use the
      // plain call and even ones the aligned call, and os_free takes both.
      int size = (i * 37 + seed) % 400 + 1;
      auto* data = static_cast<unsigned char*>(i % 2 ? os_malloc(size) : os_malloc32(size));
      if (!data) {
        *ok = false;
        return;
      }
      // Each thread writes its own byte value, so a block handed to both shows the other thread's
      // byte when it is checked.
      std::memset(data, seed, static_cast<std::size_t>(size));
      blocks.push_back({data, static_cast<std::size_t>(size)});
      // At most 20 blocks stay held. The oldest has lived through 20 further allocations before it
      // is checked and freed.
      if (blocks.size() > 20) {
        const held& oldest = blocks.front();
        for (std::size_t k = 0; k < oldest.size; ++k)
          *ok = *ok && oldest.data[k] == seed;
        os_free(oldest.data);
        blocks.erase(blocks.begin());
      }
    }
    for (const held& b : blocks)
      os_free(b.data);
  };
  bool first_ok = true;
  bool second_ok = true;
  std::thread first(work, 0x11, &first_ok);
  std::thread second(work, 0x22, &second_ok);
  first.join();
  second.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
}

TEST(memory, budgets_hold_their_limits_and_usages_only_reset)
{
  membudget_t budget;
  const std::uint32_t limits[] = {6'000'000, 1'300'000, 3'000'000, 4'000'000, 500'000, 2'000'000};
  for (int i = 0; i < membudget_t::category_count; ++i) {
    EXPECT_EQ(budget.budgets[i], limits[i]);
    EXPECT_EQ(budget.usages[i], 0u);
    // Dirties the usage so that reset_usages has something to clear; the limits must come through
    // unchanged.
    budget.usages[i] = 99;
  }
  budget.reset_usages();
  for (int i = 0; i < membudget_t::category_count; ++i) {
    EXPECT_EQ(budget.budgets[i], limits[i]);
    EXPECT_EQ(budget.usages[i], 0u);
  }
}
