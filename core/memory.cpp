/*
 * Serves the os_, mem_ and arch_ allocation calls from one heap laid over the console's arena.
 * Both allocation helpers run heap_setup first, so the region is set up whichever caller comes
 * first. The os_ calls return null quietly, while the mem_ calls, and the arch_ calls that forward
 * to them, also report a failure. The free calls all end in heap_free, so plain and aligned blocks
 * are released the same way.
 */
#include "core/memory.h"

#include "console/os.h"
#include "core/error.h"
#include "core/heap.h"

#include <mutex>

std::atomic<std::int32_t> alloc_initialized{0};

namespace {

constexpr std::uintptr_t region_alignment = 32;

std::mutex setup_lock;

std::uintptr_t address(void* p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

// The full width of a request: narrowing it to int would hand out a smaller block.
void* malloc_any(std::size_t size)
{
  heap_setup();
  return heap_malloc(size);
}

// At least 32-byte aligned; a larger power of two asked for is honoured too.
void* malloc32_any(std::size_t size, std::size_t alignment = region_alignment)
{
  heap_setup();
  return heap_memalign(alignment > region_alignment ? alignment : region_alignment, size);
}

}

void heap_setup()
{
  // Pairs with the release stores below: a thread that reads 1 here also sees the finished region,
  // without taking the lock.
  if (alloc_initialized.load(std::memory_order_acquire))
    return;
  std::lock_guard guard(setup_lock);
  // Another thread may have done the setup while this one waited for the lock; without this second
  // look the arena would be taken twice.
  if (alloc_initialized.load(std::memory_order_relaxed))
    return;
  // Cleared at shutdown: the arena already went to the heap, whose region stays.
  if (heap_region_end != 0) {
    alloc_initialized.store(1, std::memory_order_release);
    return;
  }
  void* lo = console::os::get_arena_lo();
  void* hi = console::os::get_arena_hi();
  lo = console::os::init_alloc(lo, hi, 1);
  console::os::set_arena_lo(lo);
  // The start rounds up and the end rounds down, so the region stays inside the arena: 0x1005
  // becomes 0x1020 and 0x2fff becomes 0x2fe0.
  std::uintptr_t start = (address(lo) + region_alignment - 1) & ~(region_alignment - 1);
  std::uintptr_t end = address(hi) & ~(region_alignment - 1);
  if (start < end) {
    int heap = console::os::create_heap(reinterpret_cast<void*>(start), reinterpret_cast<void*>(end));
    console::os::set_current_heap(heap);
    heap_region_start = start;
    heap_region_end = end;
    console::os::set_arena_lo(reinterpret_cast<void*>(end));
  }
  alloc_initialized.store(1, std::memory_order_release);
}

void* os_malloc(int size)
{
  // The cast would turn a negative size into a huge one, so it is refused first; zero goes on to
  // the heap.
  return size < 0 ? nullptr : malloc_any(static_cast<std::size_t>(size));
}

void* os_malloc32(int size)
{
  return size < 0 ? nullptr : malloc32_any(static_cast<std::size_t>(size));
}

void os_free(void* block)
{
  heap_free(block);
}

void os_free32(void* block)
{
  heap_free(block);
}

void* mem_malloc(unsigned long size)
{
  void* block = malloc_any(size);
  if (!block)
    error("MALLOC FAILED!");
  return block;
}

void* mem_memalign(int alignment, unsigned long size)
{
  // Zero or less becomes 0, which malloc32_any raises to 32; 16 gives 32 as well, and 64 stays 64.
  void* block = malloc32_any(size, alignment > 0 ? static_cast<std::size_t>(alignment) : 0);
  if (!block)
    error("memalign failed");
  return block;
}

void mem_free(void* block)
{
  heap_free(block);
}

void* arch_malloc(unsigned long size)
{
  return mem_malloc(size);
}

void* arch_memalign(int alignment, unsigned long size)
{
  return mem_memalign(alignment, size);
}

void arch_free(void* block)
{
  mem_free(block);
}

int mem_get_total_alloced()
{
  return -1;
}

int mem_set_checkpoint()
{
  return 0;
}

void mem_check_leaks_since_checkpoint(int, unsigned int)
{
}

void tag_allocation(unsigned long, void*)
{
}

void free_tag(void*)
{
}

membudget_t* membudget_t::instance = nullptr;

membudget_t::membudget_t()
    : budgets{6'000'000, 1'300'000, 3'000'000, 4'000'000, 500'000, 2'000'000}, usages{}
{
}

void membudget_t::reset_usages()
{
  for (std::uint32_t& usage : usages)
    usage = 0;
}
