/*
 * Checks the auxiliary RAM manager: copies to and from main memory, the block heap that starts at
 * 8 MB, and the callback that ends a transfer. The manager keeps its size, heap bounds, block
 * count and transfer flag in shared variables, so init runs before each test and the tests read
 * those variables directly. Main-memory addresses are passed as unsigned long. Refused calls are
 * reported on stderr, so the tests capture that output and then check that memory or the heap
 * stayed as it was.
 */
#include "core/aram_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Relies on unsigned long being wide enough to hold a pointer.
unsigned long address_of(const void* p)
{
  return reinterpret_cast<unsigned long>(p);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture locals and have to work
// out their arguments from aram_mgr's own variables.
std::string reported(void (*f)())
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

class aram_test : public testing::Test
{
protected:
  void SetUp() override { aram_mgr::init(); }

  // Reads back a window of auxiliary RAM.
  static std::vector<unsigned char> read(unsigned long at, unsigned long bytes)
  {
    // The buffer starts as zeros, so a refused copy reads back as zeros rather than as old data.
    std::vector<unsigned char> out(bytes);
    aram_mgr::aram2mem(address_of(out.data()), at, bytes);
    return out;
  }

  static void write(unsigned long at, const std::vector<unsigned char>& bytes)
  {
    aram_mgr::mem2aram(at, address_of(bytes.data()), bytes.size());
  }

  static std::vector<unsigned char> pattern(std::size_t bytes, unsigned char seed)
  {
    std::vector<unsigned char> out(bytes);
    // Since 13 * 256 is a multiple of 256, i * 13 alone would repeat every 256 bytes. Adding i >>
    // 8 shifts each block by one, so data that lands a multiple of 256 bytes away is noticed.
    for (std::size_t i = 0; i < bytes; ++i)
      out[i] = static_cast<unsigned char>(seed + i * 13 + (i >> 8));
    return out;
  }
};

}

TEST_F(aram_test, start_up_takes_the_size_and_puts_the_heap_at_8_mb)
{
  EXPECT_EQ(aram_mgr::size, 16ul << 20);
  EXPECT_EQ(aram_mgr::heap_base, 0x800000ul);
  // A top equal to the base means an empty heap.
  EXPECT_EQ(aram_mgr::heap_top, 0x800000ul);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 0);
}

TEST_F(aram_test, copies_at_any_offset_change_exactly_the_bytes_asked)
{
  struct case_t
  {
    unsigned long aram_offset;
    std::size_t main_offset;
    std::size_t length;
  };
  // The cases mix starts and ends on and off 32-byte boundaries with lengths around the 10240-byte
  // transfer. 29 + (10240 - 29) ends exactly on a full transfer, 1 + 10241 runs just over one, and
  // a length of 0 must change nothing.
  const case_t cases[] = {
      {0, 0, 64},        {3, 0, 5},          {3, 1, 29},         {31, 2, 1},       {5, 3, 100},
      {0, 1, 31},        {17, 0, 10240},     {0, 0, 10240},      {7, 5, 25000},    {32, 0, 0},
      {29, 7, 10240 - 29}, {1, 1, 10241},
  };
  const unsigned long base = 0x100000;
  // Longer than the furthest reach of any case, 7 + 25000 bytes, so there is untouched background
  // to check after each copy.
  const std::size_t window = 30000;
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << "aram +" << c.aram_offset << ", main +" << c.main_offset << ", "
                                    << c.length << " bytes");
    std::vector<unsigned char> background = pattern(window, 0x5a);
    write(base, background);

    // The 0xee bytes on both sides of the data would turn up in auxiliary RAM if the copy took
    // bytes from outside the range.
    std::vector<unsigned char> source(c.length + c.main_offset + 8, 0xee);
    std::vector<unsigned char> data = pattern(c.length, 0x21);
    std::copy(data.begin(), data.end(), source.begin() + static_cast<long>(c.main_offset));
    aram_mgr::mem2aram(base + c.aram_offset, address_of(source.data() + c.main_offset), c.length);

    std::vector<unsigned char> expected = background;
    std::copy(data.begin(), data.end(), expected.begin() + static_cast<long>(c.aram_offset));
    // Compares the whole window, so neighbours overwritten by a transfer rounded out to 32 bytes
    // are caught as well.
    ASSERT_EQ(read(base, window), expected);

    std::vector<unsigned char> dest(c.length + c.main_offset + 8, 0x77);
    aram_mgr::aram2mem(address_of(dest.data() + c.main_offset), base + c.aram_offset, c.length);
    for (std::size_t i = 0; i < dest.size(); ++i) {
      bool copied = i >= c.main_offset && i < c.main_offset + c.length;
      ASSERT_EQ(dest[i], copied ? data[i - c.main_offset] : 0x77) << "byte " << i;
    }
  }
}

TEST_F(aram_test, long_copies_go_in_buffer_sized_transfers)
{
  std::vector<unsigned char> data = pattern(25000, 3);
  std::vector<unsigned char> back(25000);
  write(0x200000, data);
  aram_mgr::aram2mem(address_of(back.data()), 0x200000, back.size());
  // Two transfers of 10240 leave 4520 bytes, which round up to 142 * 32 = 4544. task still
  // describes the last transfer.
  EXPECT_EQ(aram_mgr::task.length, 4544u);  // the rest, rounded up to 32 bytes
  EXPECT_EQ(back, data);
}

TEST_F(aram_test, copies_outside_auxiliary_ram_are_refused)
{
  std::vector<unsigned char> buffer(64, 0x44);
  const unsigned long end = aram_mgr::size;
  write(end - 64, pattern(64, 9));
  std::vector<unsigned char> before = read(end - 64, 64);

  struct case_t
  {
    unsigned long at, length;
  };
  // The first range starts inside and runs 10 bytes over, and the second starts right at the end.
  // In the third, address plus length wraps round to 3, so a check of the sum alone would accept
  // it.
  for (const case_t& c : {case_t{end - 10, 20}, case_t{end, 1}, case_t{~0ul - 4, 8}}) {
    testing::internal::CaptureStderr();
    aram_mgr::mem2aram(c.at, address_of(buffer.data()), c.length);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside auxiliary RAM"), std::string::npos);
    testing::internal::CaptureStderr();
    aram_mgr::aram2mem(address_of(buffer.data()), c.at, c.length);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside auxiliary RAM"), std::string::npos);
  }
  EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0x44));
  // Nothing is copied in part: even the 10 bytes of the first range that lie inside keep their
  // values.
  EXPECT_EQ(read(end - 64, 64), before);

  testing::internal::CaptureStderr();
  // The auxiliary range is valid here, so the null address alone causes the refusal.
  aram_mgr::aram2mem(0, 0x1000, 16);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("null main-memory address"), std::string::npos);

  // The last bytes themselves are reachable.
  write(end - 3, {1, 2, 3});
  EXPECT_EQ(read(end - 3, 3), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(aram_test, blocks_come_from_the_top_and_the_top_falls_back_stack_like)
{
  const unsigned long b = aram_mgr::heap_base;
  unsigned long first = aram_mgr::arch_malloc(100);
  unsigned long second = aram_mgr::arch_malloc(40);
  unsigned long third = aram_mgr::arch_malloc(64);
  EXPECT_EQ(first, b);
  // Sizes round up to 32 bytes: 100 takes 128, 40 takes 64 and 64 stays, which puts the top at b +
  // 256.
  EXPECT_EQ(second, b + 128);
  EXPECT_EQ(third, b + 192);
  EXPECT_EQ(aram_mgr::heap_top, b + 256);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 3);
  aram_mgr::arch_free(third);
  EXPECT_EQ(aram_mgr::heap_top, b + 192);
  // second still lies above first, so the top cannot move yet. Once second is released, the top
  // falls past both to b.
  aram_mgr::arch_free(first);
  EXPECT_EQ(aram_mgr::heap_top, b + 192);
  aram_mgr::arch_free(second);
  EXPECT_EQ(aram_mgr::heap_top, b);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 0);
}

TEST_F(aram_test, a_seventeenth_block_is_refused_and_the_table_kept)
{
  std::vector<unsigned long> blocks;
  for (int i = 0; i < aram_mgr::table_size; ++i)
    blocks.push_back(aram_mgr::arch_malloc(32));
  unsigned long top = aram_mgr::heap_top;
  testing::internal::CaptureStderr();
  // A refused allocation returns 0 and leaves the top and the block count alone.
  EXPECT_EQ(aram_mgr::arch_malloc(32), 0ul);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("all 16 blocks are in use"), std::string::npos);
  EXPECT_EQ(aram_mgr::heap_top, top);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 16);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(blocks[i], aram_mgr::heap_base + 32 * i);
  for (unsigned long block : blocks)
    aram_mgr::arch_free(block);
  EXPECT_EQ(aram_mgr::heap_top, aram_mgr::heap_base);
}

TEST_F(aram_test, a_block_past_the_end_is_refused)
{
  // Read before any allocation, as the exact amount that must still fit at the end of the test.
  unsigned long room = aram_mgr::size - aram_mgr::heap_top;
  EXPECT_NE(reported([] { aram_mgr::arch_malloc(aram_mgr::size - aram_mgr::heap_top + 1); }).find("pass the end"),
            std::string::npos);
  // Rounding this size up to 32 bytes would wrap to 0, so it must be refused before it can pass
  // for a tiny block.
  EXPECT_NE(reported([] { aram_mgr::arch_malloc(~0ul); }), "");
  EXPECT_EQ(aram_mgr::heap_top, aram_mgr::heap_base);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 0);
  EXPECT_EQ(aram_mgr::arch_malloc(room), aram_mgr::heap_base);
  EXPECT_EQ(aram_mgr::heap_top, aram_mgr::size);
}

TEST_F(aram_test, releasing_an_unknown_block_is_refused)
{
  unsigned long kept = aram_mgr::arch_malloc(64);
  // This address lies inside the kept 64-byte block but is not its start, and only a start address
  // releases a block.
  EXPECT_NE(reported([] { aram_mgr::arch_free(aram_mgr::heap_base + 32); }).find("not an allocated block"),
            std::string::npos);
  // 0 is also what a refused arch_malloc returns, so passing such a result on is reported and
  // changes nothing.
  EXPECT_NE(reported([] { aram_mgr::arch_free(0); }).find("not an allocated block"), std::string::npos);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 1);
  EXPECT_EQ(aram_mgr::heap_top, kept + 64);
  aram_mgr::arch_free(kept);
  // The block was released just above, so a second release of the same address is refused.
  EXPECT_NE(reported([] { aram_mgr::arch_free(aram_mgr::heap_base); }).find("not an allocated block"),
            std::string::npos);
  EXPECT_EQ(aram_mgr::aram_malloc_calls, 0);
}

TEST_F(aram_test, a_zero_byte_block_still_takes_a_record)
{
  unsigned long a = aram_mgr::arch_malloc(0);
  unsigned long b = aram_mgr::arch_malloc(0);
  // Blocks are released by address, so two live blocks must not share one, even when no bytes were
  // asked for.
  EXPECT_NE(a, b);
  aram_mgr::arch_free(a);
  aram_mgr::arch_free(b);
  EXPECT_EQ(aram_mgr::heap_top, aram_mgr::heap_base);
}

TEST_F(aram_test, without_auxiliary_ram_nothing_is_handed_out)
{
  // With all three at 0 there is no room for a block or a copy. init in the next SetUp restores
  // them.
  aram_mgr::size = aram_mgr::heap_base = aram_mgr::heap_top = 0;
  EXPECT_NE(reported([] { aram_mgr::arch_malloc(32); }), "");
  EXPECT_NE(reported([] { aram_mgr::mem2aram(0, 1, 1); }), "");
}

TEST_F(aram_test, the_completion_callback_answers_only_its_own_owner)
{
  console::audio::arq_request other{};
  other.owner = 1;
  // Cleared first so that the check after the foreign request shows what the callback did, not an
  // older value.
  aram_mgr::transfer_done = false;
  aram_mgr::dma_call_back(address_of(&other));
  EXPECT_FALSE(aram_mgr::transfer_done);
  other.owner = aram_mgr::owner_tag;
  aram_mgr::dma_call_back(address_of(&other));
  EXPECT_TRUE(aram_mgr::transfer_done);
}
