/*
 * Drives a heap_allocator over a private 1 MiB core_region and checks what callers rely on:
 * alignment, disjoint blocks, merging of freed neighbours, clean failure and locking between
 * threads. The fixture builds the memory, the core over it and the heap over the core, so each
 * test starts with an untouched region. Blocks are filled with a pattern derived from a seed and
 * compared later, which exposes bookkeeping written into live data as well as overlapping blocks.
 * Some tests speak to the core directly and leave the heap unused, because both would move the
 * same break.
 */
#include "core/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// The all-ones pointer that sbrk returns on refusal; null is not used for that.
void* const refused = reinterpret_cast<void*>(static_cast<std::uintptr_t>(-1));

constexpr std::size_t region_bytes = 1 << 20;

// The 32-byte alignment gives the region a start address that does not vary in its low five bits
// between runs.
struct alignas(32) region_memory
{
  unsigned char bytes[region_bytes];
};

// An allocator over a private region, so that exhaustion stays local to one test.
class heap_test : public testing::Test
{
protected:
  // Members are initialised in the order they stand: start needs memory, core needs both bounds
  // and heap needs core. Reordering them would hand the core unset addresses.
  std::unique_ptr<region_memory> memory = std::make_unique<region_memory>();
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory->bytes);
  std::uintptr_t end = start + region_bytes;
  core_region core{start, end};
  heap_allocator heap{core};

  // The end may be touched but not crossed, so a block whose last byte is the region's last byte
  // still counts as inside.
  bool inside_region(const void* block, std::size_t size) const
  {
    auto where = reinterpret_cast<std::uintptr_t>(block);
    return where >= start && where + size <= end;
  }
};

// A view of a block taken from the heap. It does not own data; the test releases it explicitly.
struct pattern_block
{
  unsigned char* data;
  std::size_t size;
  unsigned char seed;
};

// The sum is cut to a byte, so seed 250 gives 250, 1, 8 and so on. As 7 is odd, 256 consecutive
// bytes all differ and shifted data is noticed.
void fill(const pattern_block& b)
{
  for (std::size_t i = 0; i < b.size; ++i)
    b.data[i] = static_cast<unsigned char>(b.seed + i * 7);
}

// Must use the same formula as fill. A block of size zero is trivially intact.
bool intact(const pattern_block& b)
{
  for (std::size_t i = 0; i < b.size; ++i)
    if (b.data[i] != static_cast<unsigned char>(b.seed + i * 7))
      return false;
  return true;
}

}

TEST_F(heap_test, core_region_hands_out_consecutive_pieces_and_refusal_sticks)
{
  EXPECT_EQ(core.sbrk(0), reinterpret_cast<void*>(start));
  EXPECT_EQ(core.sbrk(64), reinterpret_cast<void*>(start));
  EXPECT_EQ(core.sbrk(0), reinterpret_cast<void*>(start + 64));
  // Like a growing call, a shrinking one returns the break from before the move: 64 comes back and
  // the break is then 32.
  EXPECT_EQ(core.sbrk(-32), reinterpret_cast<void*>(start + 64));
  EXPECT_EQ(core.sbrk(0), reinterpret_cast<void*>(start + 32));

  // With the break at 32, this request would end at region_bytes - 1, the highest break allowed;
  // one byte more lands on the end itself.
  EXPECT_TRUE(core.fits(region_bytes - 33));
  EXPECT_FALSE(core.fits(region_bytes - 32));  // a break at the very end is refused
  EXPECT_EQ(core.sbrk(static_cast<long>(region_bytes - 32)), refused);
  // Sixteen bytes would still fit at offset 32, but the refusal above has latched, and even
  // reading the break is now refused.
  EXPECT_EQ(core.sbrk(16), refused);
  EXPECT_EQ(core.sbrk(0), refused);
  EXPECT_FALSE(core.fits(16));
}

TEST_F(heap_test, core_region_refuses_to_give_back_more_than_it_handed_out)
{
  ASSERT_EQ(core.sbrk(64), reinterpret_cast<void*>(start));
  testing::internal::CaptureStderr();
  // Going back 96 from 64 would put the break 32 bytes below the start. Unlike a request that is
  // too large, this refusal does not stick: the break can still be read and has not moved.
  EXPECT_EQ(core.sbrk(-96), refused);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("core_sbrk"), std::string::npos);
  EXPECT_EQ(core.sbrk(0), reinterpret_cast<void*>(start + 64));
}

TEST_F(heap_test, blocks_are_aligned_disjoint_and_survive_release_of_others)
{
  std::mt19937 random(7);
  std::vector<pattern_block> blocks;
  for (int i = 0; i < 600; ++i) {
    std::size_t size = std::uniform_int_distribution<std::size_t>(0, 700)(random);
    auto* data = static_cast<unsigned char*>(heap.allocate(size));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
    ASSERT_TRUE(inside_region(data, size));
    blocks.push_back({data, size, static_cast<unsigned char>(i)});
    fill(blocks.back());
    // Release and re-take some on the way, so that free chunks are split and merged.
    if (i % 3 == 2) {
      // The victim may be the block just added. One release in three rounds leaves 400 of the 600
      // blocks live for the checks below.
      std::size_t victim = std::uniform_int_distribution<std::size_t>(0, blocks.size() - 1)(random);
      heap.release(blocks[victim].data);
      blocks.erase(blocks.begin() + static_cast<long>(victim));
    }
  }
  for (const pattern_block& b : blocks)
    EXPECT_TRUE(intact(b));
  std::shuffle(blocks.begin(), blocks.end(), random);
  // After each release all survivors are compared again, so a merge that writes into a live
  // neighbour is caught at the release that did it.
  while (!blocks.empty()) {
    heap.release(blocks.back().data);
    blocks.pop_back();
    for (const pattern_block& b : blocks)
      ASSERT_TRUE(intact(b));
  }
}

TEST_F(heap_test, released_neighbours_merge_into_one_block)
{
  void* a = heap.allocate(100);
  void* b = heap.allocate(100);
  void* c = heap.allocate(100);
  // Keeps c from being the last block before the unused rest of the region while a and b are
  // merged.
  void* guard = heap.allocate(16);
  heap.release(b);
  heap.release(a);
  // Blocks c and guard are still live, so a's address can hold 200 bytes only if the chunk of b
  // has joined it. From here on a covers both and b must not be released again.
  EXPECT_EQ(heap.allocate(200), a);
  heap.release(c);
  heap.release(guard);
  heap.release(a);
  // Everything is back in one piece: nearly the whole region fits again.
  void* whole = heap.allocate(region_bytes - 256);
  EXPECT_EQ(whole, a);
}

TEST_F(heap_test, a_request_that_cannot_fit_fails_alone)
{
  void* small = heap.allocate(64);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(heap.allocate(region_bytes), nullptr);
  // Adding a header or rounding up would wrap these sizes round to small numbers; they have to be
  // refused before such arithmetic can make them look satisfiable.
  EXPECT_EQ(heap.allocate(~std::size_t{0}), nullptr);
  EXPECT_EQ(heap.allocate_aligned(64, ~std::size_t{0} - 8), nullptr);
  // A refusal by the core itself would stick, so this shows that the failed requests have not
  // spoiled later small ones.
  EXPECT_NE(heap.allocate(64), nullptr);
}

TEST_F(heap_test, exhaustion_gives_null_until_memory_is_released)
{
  std::vector<void*> blocks;
  while (void* block = heap.allocate(1000))
    blocks.push_back(block);
  // Bounds the overhead: 90% of the region is 943718 bytes, so at least 944 blocks of 1000 must
  // have fitted.
  EXPECT_GT(blocks.size() * 1000, region_bytes * 9 / 10);
  EXPECT_EQ(heap.allocate(1000), nullptr);
  heap.release(blocks[5]);
  // The heap was full, so the hole just made is the one place for this request. The address is
  // live again, and the loop below releases it once like the others.
  EXPECT_EQ(heap.allocate(1000), blocks[5]);
  for (void* block : blocks)
    heap.release(block);
  EXPECT_NE(heap.allocate(region_bytes / 2), nullptr);
}

TEST_F(heap_test, aligned_blocks_honour_the_alignment)
{
  // The alignment asked for, the one the address must then have, and the size. Small alignments
  // are raised to 16 and 48 is rounded up to 64, the next power of two.
  struct case_t
  {
    std::size_t asked, honoured, size;
  };
  const case_t cases[] = {{1, 16, 10}, {8, 16, 33}, {32, 32, 100}, {48, 64, 64}, {128, 128, 1}, {4096, 4096, 5000}};
  std::vector<pattern_block> blocks;
  unsigned char seed = 1;
  for (const case_t& c : cases) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      // Fillers of 8, 32 and 56 bytes shift where the aligned block would start, and releasing
      // each one afterwards leaves holes between live blocks.
      void* filler = heap.allocate(24 * static_cast<std::size_t>(repeat) + 8);  // vary the offset
      auto* data = static_cast<unsigned char*>(heap.allocate_aligned(c.asked, c.size));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % c.honoured, 0u) << c.asked;
      EXPECT_TRUE(inside_region(data, c.size));
      blocks.push_back({data, c.size, seed++});
      fill(blocks.back());
      heap.release(filler);
    }
  }
  for (const pattern_block& b : blocks)
    EXPECT_TRUE(intact(b));
  for (const pattern_block& b : blocks)
    heap.release(b.data);
  // Fits only if the padding skipped to reach an alignment has been returned along with the
  // blocks.
  EXPECT_NE(heap.allocate(region_bytes - 256), nullptr);
}

TEST_F(heap_test, zero_byte_requests_give_distinct_blocks)
{
  void* a = heap.allocate(0);
  void* b = heap.allocate(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
}

TEST_F(heap_test, releasing_what_is_not_a_live_block_is_reported_and_ignored)
{
  auto* a = static_cast<unsigned char*>(heap.allocate(64));
  void* b = heap.allocate(64);
  int outside = 0;
  heap.release(nullptr);
  // One misaligned address, one that is aligned but lies inside a live block, and one outside the
  // region.
  void* const bad[] = {a + 1, a + 16, &outside};
  for (void* block : bad) {
    testing::internal::CaptureStderr();
    heap.release(block);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a live block"), std::string::npos);
  }
  heap.release(a);
  testing::internal::CaptureStderr();
  heap.release(a);  // twice
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a live block"), std::string::npos);
  // The heap is unharmed: a is handed out once more, b stays where it was.
  EXPECT_EQ(heap.allocate(64), a);
  // Since b was never released, its address must not come out a second time.
  EXPECT_NE(heap.allocate(64), b);
}

TEST_F(heap_test, two_threads_allocate_and_release_at_once)
{
  // Both threads share the heap but keep their own blocks, generator and result flag, so the heap
  // is the only thing they contend for.
  auto work = [this](unsigned char seed, bool* ok) {
    std::mt19937 random(seed);
    std::vector<pattern_block> blocks;
    for (int i = 0; i < 20000; ++i) {
      // An empty list always allocates, which keeps the modulo by blocks.size() below from
      // dividing by zero; a list of 50 always releases. At most 50 blocks of under 300 bytes are
      // held per thread, so a null is a fault and not exhaustion.
      if (blocks.size() < 50 && (blocks.empty() || random() % 3 != 0)) {
        std::size_t size = random() % 300;
        auto* data = static_cast<unsigned char*>(heap.allocate(size));
        if (!data) {
          *ok = false;
          return;
        }
        blocks.push_back({data, size, static_cast<unsigned char>(seed + i)});
        fill(blocks.back());
      } else {
        std::size_t victim = random() % blocks.size();
        if (!intact(blocks[victim]))
          *ok = false;
        heap.release(blocks[victim].data);
        blocks.erase(blocks.begin() + static_cast<long>(victim));
      }
    }
    for (const pattern_block& b : blocks) {
      *ok = *ok && intact(b);
      heap.release(b.data);
    }
  };
  bool first_ok = true;
  bool second_ok = true;
  std::thread first(work, 1, &first_ok);
  std::thread second(work, 2, &second_ok);
  // Both joins come before the flags are read and before the locals the threads point to go away.
  first.join();
  second.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
}
