/*
 * Checks that the program's global new and delete draw on its own heap region. The tests cover
 * ordinary, over-aligned, failing and concurrent allocations, judging a block by whether its
 * address lies in that region.
 */
#include "core/heap.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

bool in_heap(const void* block)
{
  // Compared as integers, since ordering pointers to unrelated objects is unspecified. The end
  // address is already outside.
  auto where = reinterpret_cast<std::uintptr_t>(block);
  return where >= heap_region_start && where < heap_region_end;
}

struct alignas(64) line
{
  char bytes[64];
};

// The size is rounded up to the alignment, so each page takes 4096 bytes and three take 12288.
struct alignas(4096) page
{
  char bytes[100];
};

// 2 to the power 40 bytes, one tebibyte.
constexpr std::size_t too_big = std::size_t{1} << 40;

// Keeps a result that the death tests never get to look at.
void* volatile sink = nullptr;

}

TEST(global_new, objects_and_containers_live_in_the_heap)
{
  auto number = std::make_unique<int>(5);
  std::vector<int> numbers(1000, 1);
  // Long enough that the characters cannot sit inside the string object itself.
  std::string text(500, 'x');
  auto many = std::make_unique<double[]>(300);
  EXPECT_TRUE(in_heap(number.get()));
  EXPECT_TRUE(in_heap(numbers.data()));
  EXPECT_TRUE(in_heap(text.data()));
  EXPECT_TRUE(in_heap(many.get()));
}

TEST(global_new, over_aligned_objects_are_aligned)
{
  auto one = std::make_unique<line>();
  auto several = std::make_unique<line[]>(5);
  auto big = std::make_unique<page>();
  auto* quiet = new (std::nothrow) page[3];
  ASSERT_NE(quiet, nullptr);
  for (const void* block : {static_cast<const void*>(one.get()), static_cast<const void*>(several.get())}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    EXPECT_TRUE(in_heap(block));
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.get()) % 4096, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quiet) % 4096, 0u);
  delete[] quiet;
}

TEST(global_new, nothrow_new_gives_null_and_the_heap_goes_on)
{
  EXPECT_EQ(::operator new(too_big, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](too_big, std::nothrow), nullptr);
  EXPECT_EQ(::operator new(too_big, std::align_val_t{64}, std::nothrow), nullptr);
  // The refused requests must leave the heap usable.
  auto after = std::make_unique<int>(1);
  EXPECT_TRUE(in_heap(after.get()));
  ::operator delete(nullptr);
  ::operator delete[](nullptr);
  ::operator delete(nullptr, std::align_val_t{64});
}

TEST(global_new_death, a_plain_new_that_cannot_be_satisfied_ends_the_run_with_status_1)
{
  // This style starts the test program afresh for each child instead of carrying on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto failed_run = testing::ExitedWithCode(1);
  EXPECT_EXIT(sink = ::operator new(too_big), failed_run, "operator new: out of memory");
  EXPECT_EXIT(sink = ::operator new[](too_big), failed_run, "operator new: out of memory");
  EXPECT_EXIT(sink = ::operator new(too_big, std::align_val_t{128}), failed_run, "operator new: out of memory");
}

TEST(global_new, two_threads_build_containers_at_once)
{
  // Lengths run from 20 to 119, above the 15 characters libstdc++ keeps inside a string, so each
  // word has its own block.
  auto work = [](char fill, bool* ok) {
    for (int i = 0; i < 2000; ++i) {
      std::vector<std::string> words;
      for (int k = 0; k < 20; ++k)
        words.emplace_back(static_cast<std::size_t>(20 + (i + k) % 100), fill);
      for (const std::string& word : words)
        *ok = *ok && word.find_first_not_of(fill) == std::string::npos && in_heap(word.data());
    }
  };
  // One flag for each thread, read after the joins, so the threads share nothing but the heap.
  bool first_ok = true;
  bool second_ok = true;
  std::thread first(work, 'a', &first_ok);
  std::thread second(work, 'b', &second_ok);
  first.join();
  second.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
}
