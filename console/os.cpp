/*
 * Keeps one host memory block as the arena and runs a time base of 40,500,000 ticks a second. The
 * first arena query takes the block at its default size, so a caller who wants another size must
 * call take_arena before that. init_alloc lays a descriptor table in a given range and create_heap
 * fills its slots; both only record ranges and allocate nothing from them. The arena state is
 * plain data without a lock, while the clock uses atomics because several threads read it.
 */
#include "console/os.h"

#include "console/debug_output.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace console::os {

namespace {

struct heap_descriptor
{
  char* start;
  char* end;
};

constexpr std::size_t arena_alignment = 32;

struct arena_state
{
  // Set even when the allocation fails, so a failure is not retried and both bounds stay null.
  bool taken = false;
  char* lo = nullptr;
  char* hi = nullptr;
  heap_descriptor* heaps = nullptr;
  int max_heaps = 0;
  int heap_count = 0;
  int current_heap = -1;
};

arena_state arena;

void take_arena_once(std::size_t bytes)
{
  arena.taken = true;
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become 128.
  std::size_t rounded = (bytes + arena_alignment - 1) & ~(arena_alignment - 1);
  // The arena belongs to the console for the whole run; it is never given back.
  auto* block = static_cast<char*>(std::aligned_alloc(arena_alignment, rounded));
  if (!block) {
    debug_output::print("console: cannot take an arena of %zu bytes\n", rounded);
    return;
  }
  arena.lo = block;
  arena.hi = block + rounded;
}

void ensure_arena()
{
  if (!arena.taken)
    take_arena_once(default_arena_size);
}

std::uintptr_t address(const void* p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

}

bool take_arena(std::size_t bytes)
{
  if (arena.taken) {
    debug_output::print("console: the arena is already taken; %zu bytes not applied\n", bytes);
    return false;
  }
  take_arena_once(bytes);
  return arena.lo != nullptr;
}

void* get_arena_lo()
{
  ensure_arena();
  return arena.lo;
}

void* get_arena_hi()
{
  ensure_arena();
  return arena.hi;
}

void set_arena_lo(void* lo)
{
  // Taking the arena first matters: a later first query would otherwise overwrite the bound set
  // here.
  ensure_arena();
  arena.lo = static_cast<char*>(lo);
}

void set_arena_hi(void* hi)
{
  ensure_arena();
  arena.hi = static_cast<char*>(hi);
}

// Does not move the arena's own low bound; the caller gets the new low end back and has to store
// it. On refusal lo comes back unchanged and the table is dropped, so create_heap refuses too.
void* init_alloc(void* lo, void* hi, int max_heaps)
{
  // With 16-byte descriptors aligned to 8, lo = 0x1008 and three heaps give first = 0x1008,
  // table_end = 0x1038 and new_lo = 0x1040.
  std::uintptr_t first = (address(lo) + alignof(heap_descriptor) - 1) & ~(alignof(heap_descriptor) - 1);
  std::uintptr_t table_end = first + sizeof(heap_descriptor) * static_cast<std::size_t>(max_heaps > 0 ? max_heaps : 0);
  std::uintptr_t new_lo = (table_end + arena_alignment - 1) & ~(arena_alignment - 1);
  if (max_heaps <= 0 || !lo || new_lo > address(hi)) {
    debug_output::print("console: no room for %d heap descriptors between %p and %p\n", max_heaps, lo, hi);
    arena.heaps = nullptr;
    arena.max_heaps = 0;
    arena.heap_count = 0;
    return lo;
  }
  // The descriptors live at the arena's low end, as the console keeps them.
  auto* table = reinterpret_cast<heap_descriptor*>(static_cast<char*>(lo) + (first - address(lo)));
  for (int i = 0; i < max_heaps; ++i)
    new (table + i) heap_descriptor{};
  arena.heaps = table;
  arena.max_heaps = max_heaps;
  arena.heap_count = 0;
  arena.current_heap = -1;
  return static_cast<char*>(lo) + (new_lo - address(lo));
}

int create_heap(void* start, void* end)
{
  // Before a successful init_alloc both counts are 0, so this also refuses a heap that has no
  // table to go in.
  if (arena.heap_count >= arena.max_heaps || !start || address(start) >= address(end)) {
    debug_output::print("console: cannot create a heap over %p..%p\n", start, end);
    return -1;
  }
  arena.heaps[arena.heap_count] = {static_cast<char*>(start), static_cast<char*>(end)};
  return arena.heap_count++;
}

int set_current_heap(int heap)
{
  // A bad handle leaves the current heap as it was, and that heap is still what is returned.
  int previous = arena.current_heap;
  if (heap < 0 || heap >= arena.heap_count)
    debug_output::print("console: there is no heap %d to make current\n", heap);
  else
    arena.current_heap = heap;
  return previous;
}

int get_current_heap()
{
  return arena.current_heap;
}

namespace {

using ticks = std::chrono::duration<std::uint64_t, std::ratio<1, timer_clock>>;

// Read several times a frame from the main thread and now and then from others, so reads
// take no lock: a switch writes the value it starts from before it flips the mode, and a
// reader that sees the mode sees that value. Only the main thread advances or switches.
struct time_state
{
  std::mutex switching;
  std::atomic<bool> deterministic{false};
  std::atomic<std::uint64_t> stopped{0}; // the time base while deterministic
  std::atomic<std::uint64_t> offset{0};  // added to the steady clock's ticks otherwise
  // Ticks are counted from the first use of the clock, so the time base starts near 0.
  const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

time_state& clock_state()
{
  static time_state state;
  return state;
}

std::uint64_t steady_ticks(const time_state& state)
{
  return std::chrono::duration_cast<ticks>(std::chrono::steady_clock::now() - state.epoch).count();
}

}

std::uint64_t get_time()
{
  const time_state& state = clock_state();
  // The acquire pairs with the release store in set_deterministic_time, which makes the matching
  // start value visible here.
  if (state.deterministic.load(std::memory_order_acquire))
    return state.stopped.load(std::memory_order_relaxed);
  return state.offset.load(std::memory_order_relaxed) + steady_ticks(state);
}

void set_deterministic_time(bool on)
{
  time_state& state = clock_state();
  std::lock_guard guard(state.switching);
  if (on == state.deterministic.load(std::memory_order_relaxed))
    return;
  // The time base never runs backwards across a switch.
  if (on)
    state.stopped.store(state.offset.load(std::memory_order_relaxed) + steady_ticks(state), std::memory_order_relaxed);
  else
    state.offset.store(state.stopped.load(std::memory_order_relaxed) - steady_ticks(state), std::memory_order_relaxed);
  state.deterministic.store(on, std::memory_order_release);
}

bool is_deterministic_time()
{
  return clock_state().deterministic.load(std::memory_order_acquire);
}

void advance_time(std::uint64_t amount)
{
  time_state& state = clock_state();
  if (state.deterministic.load(std::memory_order_acquire))
    state.stopped.fetch_add(amount, std::memory_order_relaxed);
  else
    debug_output::print("console: the time base follows the steady clock; advance ignored\n");
}

namespace {

std::atomic<time_passer> passer{nullptr};

}

void set_time_passer(time_passer p)
{
  passer = p;
}

void wait_ticks(std::uint64_t amount)
{
  yield_to_higher_threads();
  // Taken after the yield, so time spent giving way does not count towards the wait.
  const std::uint64_t until = get_time() + amount;
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // replaces it.
  if (time_passer p = passer.load()) {
    p(until);
  } else if (is_deterministic_time()) {
    advance_time(amount);
  } else {
    while (get_time() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void dc_invalidate_range(void*, std::size_t)
{
}

void dc_flush_range(const void*, std::size_t)
{
}

}
