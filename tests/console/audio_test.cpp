/*
 * Checks transfers between main memory and the 16 MB of auxiliary RAM, which finish inside the
 * post itself, so results are read right after it. count_completion records callbacks in two
 * globals that outlive a test, so a test that counts them resets completions before posting.
 */
#include "console/audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A post takes source and destination as unsigned long, whichever of them is main memory, and the
// callback gets the request's address in that form too.
unsigned long address_of(const void* p)
{
  return reinterpret_cast<unsigned long>(p);
}

int completions = 0;
unsigned long last_request = 0;

void count_completion(unsigned long request)
{
  ++completions;
  last_request = request;
}

}

TEST(console_audio, auxiliary_ram_is_16_mb_and_ready)
{
  EXPECT_TRUE(console::audio::ar_check_init());
  EXPECT_EQ(console::audio::ar_get_size(), 16u << 20);
}

TEST(console_audio, transfers_complete_at_once_and_call_back)
{
  alignas(32) unsigned char out[64];
  alignas(32) unsigned char in[64] = {};
  for (int i = 0; i < 64; ++i)
    out[i] = static_cast<unsigned char>(i * 3);
  console::audio::arq_request task{};
  completions = 0;
  // Offset (16u << 20) - 64 plus 64 bytes ends exactly at the 16 MB limit, so the last bytes must
  // be accepted.
  ASSERT_TRUE(console::audio::arq_post_request(&task, 7, console::audio::arq_main_to_aram,
                                               console::audio::arq_priority_high, address_of(out),
                                               (16u << 20) - 64, 64, count_completion));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(last_request, address_of(&task));
  EXPECT_EQ(task.owner, 7u);
  // Source and destination trade sides with the direction. A null callback is allowed, and the
  // count stays at 1.
  ASSERT_TRUE(console::audio::arq_post_request(&task, 7, console::audio::arq_aram_to_main,
                                               console::audio::arq_priority_low, (16u << 20) - 64,
                                               address_of(in), 64, nullptr));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(std::vector<unsigned char>(in, in + 64), std::vector<unsigned char>(out, out + 64));
}

TEST(console_audio, bad_transfers_are_refused_without_a_call_back)
{
  alignas(32) unsigned char buffer[96] = {};
  struct case_t
  {
    std::uint32_t type;
    unsigned long source, dest;
    std::uint32_t length;
    const char* message;
  };
  const unsigned long main = address_of(buffer);
  const unsigned long end = 16u << 20;
  // end - 32 plus 64 passes the limit by 32 bytes. ~0ul - 31 is a multiple of 32, but adding 32
  // wraps to 0, so a check of the bare sum would let it through.
  const case_t cases[] = {
      {console::audio::arq_main_to_aram, main, end - 32, 64, "outside"},
      {console::audio::arq_aram_to_main, end, main, 32, "outside"},
      {console::audio::arq_aram_to_main, ~0ul - 31, main, 32, "outside"},
      {console::audio::arq_main_to_aram, main + 1, 0, 32, "32-byte units"},
      {console::audio::arq_main_to_aram, main, 16, 32, "32-byte units"},
      {console::audio::arq_aram_to_main, 0, main, 33, "32-byte units"},
      {console::audio::arq_aram_to_main, 0, 0, 32, "null main-memory"},
      {2, main, 0, 32, "type"},
  };
  console::audio::arq_request task{};
  completions = 0;
  for (const case_t& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console::audio::arq_post_request(&task, 1, c.type, 1, c.source, c.dest, c.length, count_completion));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.message;
  }
  EXPECT_EQ(completions, 0);
}
