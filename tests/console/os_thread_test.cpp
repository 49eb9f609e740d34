/*
 * Tests console threads, message queues and the reset sequence on top of real host threads. Worker
 * threads report through atomics and suspend themselves, and the test thread resumes them and
 * waits for the counts to rise. Priorities matter in the last test, where a busy thread with a
 * smaller number keeps the caller inside its console call.
 */
#include "console/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> passes{0};

// Counts a pass, then waits to be resumed, as the console-state watcher does.
void* watcher(void*)
{
  for (;;) {
    ++passes;
    // The loop never returns, so a test has to cancel this thread rather than join it.
    console::os::suspend_thread(console::os::get_current_thread());
  }
}

void* returns_its_argument(void* arg)
{
  return arg;
}

void wait_for(const std::atomic<int>& value, int wanted)
{
  // Gives up after about two seconds without reporting anything; the check after the call is what
  // fails.
  for (int i = 0; i < 2000 && value.load() < wanted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<int> reset_calls;
bool second_ready = false;
bool first_reset(bool final_call)
{
  reset_calls.push_back(final_call ? 10 : 1);
  return true;
}
// Answers with the old value of second_ready, so it says no on the first round and yes from then
// on. That forces a second round of asking.
bool second_reset(bool final_call)
{
  reset_calls.push_back(final_call ? 20 : 2);
  const bool ready = second_ready;
  second_ready = true;
  return ready;
}

}

TEST(os_thread_test, a_thread_runs_only_once_resumed_and_waits_when_it_suspends_itself)
{
  passes = 0;
  console::os::thread* t = console::os::create_thread(watcher, nullptr, 4096, 6, true);
  EXPECT_EQ(console::os::get_thread_priority(t), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passes.load(), 0);
  EXPECT_TRUE(console::os::is_thread_suspended(t));
  // The result is the suspend count before the call, 1 for a thread that has not started yet.
  EXPECT_EQ(console::os::resume_thread(t), 1);
  wait_for(passes, 1);
  EXPECT_EQ(passes.load(), 1);
  for (int wanted = 2; wanted <= 4; ++wanted) {
    // The watcher counts its pass before it suspends, so a count that has risen does not yet mean
    // it is asleep. The resume has to wait until it is.
    while (!console::os::is_thread_suspended(t))
      std::this_thread::yield();
    console::os::resume_thread(t);
    wait_for(passes, wanted);
  }
  EXPECT_EQ(passes.load(), 4);
  while (!console::os::is_thread_suspended(t))
    std::this_thread::yield();
  console::os::suspend_thread(t);
  console::os::cancel_thread(t);
  EXPECT_EQ(passes.load(), 4);
}

TEST(os_thread_test, a_joined_thread_gives_its_result)
{
  int value = 7;
  console::os::thread* t = console::os::create_thread(returns_its_argument, &value, 4096, 16, false);
  console::os::resume_thread(t);
  void* result = nullptr;
  console::os::join_thread(t, &result);
  EXPECT_EQ(result, &value);
}

TEST(os_thread_test, message_queues_keep_order_and_refuse_when_full_or_empty)
{
  // With room for two, the third message is refused. jam_message puts b in front of a, so b comes
  // out first.
  console::os::message_queue* q = console::os::init_message_queue(2);
  int a = 0, b = 0, c = 0;
  console::os::message m = nullptr;
  EXPECT_FALSE(console::os::receive_message(q, &m, console::os::msg_noblock));
  EXPECT_TRUE(console::os::send_message(q, &a, console::os::msg_noblock));
  EXPECT_TRUE(console::os::jam_message(q, &b, console::os::msg_noblock));
  EXPECT_FALSE(console::os::send_message(q, &c, console::os::msg_noblock));
  ASSERT_TRUE(console::os::receive_message(q, &m, console::os::msg_noblock));
  EXPECT_EQ(m, &b);
  ASSERT_TRUE(console::os::receive_message(q, &m, console::os::msg_noblock));
  EXPECT_EQ(m, &a);
  // A blocked receiver gets the message another thread sends.
  std::thread sender([&] { console::os::send_message(q, &c, console::os::msg_block); });
  ASSERT_TRUE(console::os::receive_message(q, &m, console::os::msg_block));
  EXPECT_EQ(m, &c);
  // The sender must be done with the queue before it is freed.
  sender.join();
  console::os::free_message_queue(q);
}

TEST(os_thread_test, reset_asks_every_function_until_all_are_ready_then_makes_the_final_call)
{
  // Registered in reverse to show that the number sets the order: 10 is called before 20. The
  // calls run 1, 2 (not ready), 1, 2 (ready), then the final 10, 20.
  console::os::register_reset_function(second_reset, 20);
  console::os::register_reset_function(first_reset, 10);
  console::os::reset_system(console::os::reset_hotreset, 3, false);
  EXPECT_EQ(reset_calls, (std::vector<int>{1, 2, 1, 2, 10, 20}));
  EXPECT_TRUE(console::os::reset_requested());
  EXPECT_EQ(console::os::get_reset_kind(), console::os::reset_hotreset);
  EXPECT_EQ(console::os::get_reset_code(), 3u);
}

namespace {

std::atomic<bool> holding{false};
std::atomic<int> held_passes{0};

// Runs without sleeping while `holding` is set, waiting 20 ms on the time base a pass, as
// the console-state watcher does during a disc error.
void* busy_watcher(void*)
{
  for (;;) {
    while (holding) {
      ++held_passes;
      // A fiftieth of a second is 810,000 ticks, or 20 ms.
      console::os::wait_ticks(console::os::timer_clock / 50);
    }
    console::os::suspend_thread(console::os::get_current_thread());
  }
}

}

TEST(os_thread_test, a_running_thread_of_higher_priority_holds_lower_ones_at_their_console_calls)
{
  held_passes = 0;
  holding = true;
  console::os::thread* t = console::os::create_thread(busy_watcher, nullptr, 4096, 6, true);
  // Something to let it go while the test thread is held.
  std::thread release([] {
    while (held_passes < 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    holding = false;
  });
  const auto start = std::chrono::steady_clock::now();
  console::os::resume_thread(t);
  // Held in the resume until the thread sleeps again.
  EXPECT_GE(held_passes.load(), 5);
  EXPECT_TRUE(console::os::is_thread_suspended(t));
  // The fifth pass is counted after four full waits of 20 ms, hence at least 80 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
  release.join();

  // A thread of lower priority than the caller does not hold it.
  holding = true;
  held_passes = 0;
  console::os::thread* low = console::os::create_thread(busy_watcher, nullptr, 4096, 20, true);
  // A larger number is a lower priority. Both this call and the yield must return while holding is
  // still set, since nothing but the test thread itself would clear it here.
  console::os::resume_thread(low);
  console::os::yield_to_higher_threads();
  while (held_passes == 0)
    std::this_thread::yield();
  // Clearing the flag lets the thread leave its inner loop and suspend itself, so it is cancelled
  // while asleep and not in the middle of a pass.
  holding = false;
  while (!console::os::is_thread_suspended(low))
    std::this_thread::yield();
  console::os::suspend_thread(low);
  console::os::cancel_thread(low);
  console::os::suspend_thread(t);
  console::os::cancel_thread(t);
}
