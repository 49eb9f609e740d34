#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// Bounds of the heap region, both 32-byte aligned; set by the heap set-up.
extern std::uintptr_t heap_region_start;
extern std::uintptr_t heap_region_end;

// Hands out consecutive pieces of a region, as sbrk does. The bounds are read
// on the first call. A request that reaches the end is refused, and the break
// stays past the end, so every later request is refused as well.
class core_region
{
public:
  constexpr core_region(const std::uintptr_t& start, const std::uintptr_t& end) : start(start), end(end) {}

  // The start of the new piece (the current break for 0), or (void*)-1.
  void* sbrk(long increment);
  // Whether sbrk(increment) would hand the piece out.
  bool fits(std::size_t increment) const;

private:
  const std::uintptr_t& start;
  const std::uintptr_t& end;
  std::uintptr_t brk = 0;
  bool started = false;
};

// The program's core-memory source, over [heap_region_start, heap_region_end).
void* core_sbrk(long increment);

// A general-purpose allocator: boundary-tagged blocks, free blocks kept in
// size-class lists, first fit, neighbours coalesced on release. Blocks are
// 16-byte aligned. Core memory comes from its region and is never given back.
// Every operation takes the allocator's lock.
class heap_allocator
{
public:
  constexpr explicit heap_allocator(core_region& core) : core(core) {}
  heap_allocator(const heap_allocator&) = delete;
  heap_allocator& operator=(const heap_allocator&) = delete;

  void* allocate(std::size_t size);
  // alignment is rounded up to a power of two, at least 16.
  void* allocate_aligned(std::size_t alignment, std::size_t size);
  // Null is ignored; a pointer that is not a live block is reported and ignored.
  void release(void* block);

private:
  struct chunk;
  static constexpr int list_count = 64;

  chunk* take_chunk(std::size_t bytes);
  chunk* take_from_lists(std::size_t bytes);
  chunk* take_from_top(std::size_t bytes);
  void trim(chunk* c, std::size_t bytes);
  void free_chunk(chunk* c);
  void link(chunk* c);
  void unlink(chunk* c);
  bool is_live_block(std::uintptr_t where) const;

  std::mutex lock;
  core_region& core;
  std::uintptr_t base = 0;  // the first byte taken from the core
  std::uintptr_t top = 0;   // the untouched rest of the core starts here
  std::size_t top_size = 0;
  chunk* lists[list_count] = {};
};

// The program's allocator over core_sbrk.
void* heap_malloc(unsigned long size);
void heap_free(void* block);
void* heap_memalign(unsigned long alignment, unsigned long size);
