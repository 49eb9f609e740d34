/*
 * Serves the program's memory from one region of core. Requests become chunk sizes, are looked for
 * in the free lists first and then cut from top, which grows through core_region::sbrk. Chunks lie
 * end to end from base to top, and each header tells whether its chunk and the one before it are
 * in use, which lets release merge neighbours without a search. The public operations take the
 * lock; the private helpers expect it held and must not call back into them.
 */
#include "core/heap.h"

#include "core/error.h"

#include <bit>
#include <cstdint>
#include <limits>

// Both bounds must be set before the first sbrk call, which copies the start for good.
std::uintptr_t heap_region_start = 0;
std::uintptr_t heap_region_end = 0;

namespace {

void* const sbrk_refused = reinterpret_cast<void*>(static_cast<std::uintptr_t>(-1));

}

void* core_region::sbrk(long increment)
{
  if (!started) {
    brk = start;
    started = true;
  }
  if (brk >= end)
    return sbrk_refused;
  std::uintptr_t old = brk;
  if (increment > 0) {
    // A request for exactly the rest is refused too: with 64 bytes left, 63 can be had and 64
    // cannot. Moving brk to end makes the refusal lasting.
    if (static_cast<std::uintptr_t>(increment) >= end - brk) {
      brk = end;
      return sbrk_refused;
    }
    brk += static_cast<std::uintptr_t>(increment);
  } else if (increment < 0) {
    // Negating as unsigned also works for the lowest long, whose positive value no long can hold.
    std::uintptr_t back = std::uintptr_t{0} - static_cast<std::uintptr_t>(increment);
    if (back > brk - start) {
      error("core_sbrk: cannot give back %lu bytes, only %lu were handed out", static_cast<unsigned long>(back),
            static_cast<unsigned long>(brk - start));
      return sbrk_refused;
    }
    brk -= back;
  }
  return reinterpret_cast<void*>(old);
}

// Applies sbrk's limits without changing the break, so a request that is too big can be turned
// down while smaller ones still succeed.
bool core_region::fits(std::size_t increment) const
{
  std::uintptr_t current = started ? brk : start;
  return current < end && increment < end - current &&
         increment <= static_cast<std::size_t>(std::numeric_limits<long>::max());
}

namespace {

constinit core_region program_core(heap_region_start, heap_region_end);

}

void* core_sbrk(long increment)
{
  return program_core.sbrk(increment);
}

namespace {

constexpr std::size_t header_bytes = 16;
constexpr std::size_t grain = 16;
constexpr std::size_t min_chunk = 32;
constexpr std::size_t in_use = 1;
constexpr std::size_t prev_in_use = 2;
constexpr std::size_t flag_bits = in_use | prev_in_use;

// 0 when the request cannot be represented.
std::size_t chunk_bytes(std::size_t request)
{
  if (request > std::numeric_limits<std::size_t>::max() - header_bytes - grain)
    return 0;
  // Adds the header and rounds up to 16: a request of 20 gives 48. A request of 0 gives 16, raised
  // to 32 so that the list links fit once the chunk is free.
  std::size_t bytes = (request + header_bytes + grain - 1) & ~(grain - 1);
  return bytes < min_chunk ? min_chunk : bytes;
}

// List n holds sizes from 2^n up to 2^(n+1) - 1, so 32 and 48 share list 5 and 64 goes to list 6.
// bytes must not be 0.
int list_index(std::size_t bytes)
{
  return std::bit_width(bytes) - 1;
}

std::uintptr_t address(const void* p)
{
  return reinterpret_cast<std::uintptr_t>(p);
}

}

// A block is a chunk: a two-word header, then the caller's bytes. prev_size is
// valid only while the previous chunk is free (it is that chunk's footer); the
// list links are used only while this chunk is free.
struct heap_allocator::chunk
{
  std::size_t prev_size;
  std::size_t head;
  chunk* next_free;
  chunk* prev_free;

  static chunk* at(std::uintptr_t where) { return reinterpret_cast<chunk*>(where); }

  std::size_t size() const { return head & ~flag_bits; }
  std::uintptr_t start() const { return address(this); }
  std::uintptr_t end() const { return start() + size(); }
  chunk* next() const { return at(end()); }
  // Meaningful only while this chunk's prev_in_use bit is clear; otherwise prev_size is stale.
  chunk* prev() const { return at(start() - prev_size); }
  void* payload() { return reinterpret_cast<char*>(this) + header_bytes; }
};

void heap_allocator::link(chunk* c)
{
  chunk*& list = lists[list_index(c->size())];
  c->prev_free = nullptr;
  c->next_free = list;
  if (list)
    list->prev_free = c;
  list = c;
}

// The list is found from the size in the header, so a chunk must be unlinked before its size
// changes.
void heap_allocator::unlink(chunk* c)
{
  if (c->prev_free)
    c->prev_free->next_free = c->next_free;
  else
    lists[list_index(c->size())] = c->next_free;
  if (c->next_free)
    c->next_free->prev_free = c->prev_free;
}

// Free chunks never touch each other or the top, so a free chunk's neighbours are in use.
void heap_allocator::free_chunk(chunk* c)
{
  std::size_t size = c->size();
  if (!(c->head & prev_in_use)) {
    chunk* before = c->prev();
    unlink(before);
    size += before->size();
    c = before;
  }
  chunk* after = chunk::at(c->start() + size);
  // A chunk that reaches top joins it and goes on no list, which keeps free chunks from ever
  // bordering top.
  if (after->start() == top) {
    top = c->start();
    top_size += size;
    return;
  }
  if (!(after->head & in_use)) {
    unlink(after);
    size += after->size();
    after = chunk::at(c->start() + size);
  }
  // The chunk before is in use, since a free one was merged above. Freeing 48 bytes between free
  // chunks of 32 and 64 leaves one chunk of 144 on list 7.
  c->head = size | prev_in_use;
  after->prev_size = size;
  after->head &= ~prev_in_use;
  link(c);
}

// Gives the end of an in-use chunk beyond bytes back as a free chunk.
void heap_allocator::trim(chunk* c, std::size_t bytes)
{
  std::size_t size = c->size();
  // bytes must not exceed the chunk's size. A remainder of 16 is too small to be a chunk and stays
  // with the block.
  if (size - bytes < min_chunk)
    return;
  c->head = bytes | (c->head & flag_bits);
  chunk* rest = chunk::at(c->start() + bytes);
  // Marking the chunk before as in use stops free_chunk from merging the rest back into c.
  rest->head = (size - bytes) | in_use | prev_in_use;
  free_chunk(rest);
}

heap_allocator::chunk* heap_allocator::take_from_lists(std::size_t bytes)
{
  int first = list_index(bytes);
  // Only this list needs a size check: for 48 bytes, list 5 may also offer chunks of 32.
  for (chunk* c = lists[first]; c; c = c->next_free) {
    if (c->size() >= bytes) {
      unlink(c);
      return c;
    }
  }
  // Every chunk of a higher list is big enough.
  for (int i = first + 1; i < list_count; ++i) {
    if (chunk* c = lists[i]) {
      unlink(c);
      return c;
    }
  }
  return nullptr;
}

heap_allocator::chunk* heap_allocator::take_from_top(std::size_t bytes)
{
  if (top_size < bytes) {
    // Only the shortfall is requested: with 32 bytes in top, a chunk of 80 takes 48 more. The new
    // piece must start where the old core ended, because chunks are found by adding sizes.
    std::size_t need = bytes - top_size;
    // A request that cannot fit fails alone instead of exhausting the core.
    if (!core.fits(need))
      return nullptr;
    void* piece = core.sbrk(static_cast<long>(need));
    if (base == 0)
      base = top = address(piece);
    else if (address(piece) != top + top_size) {
      error("heap: core memory at %p does not follow the heap's end", piece);
      return nullptr;
    }
    top_size += need;
  }
  chunk* c = chunk::at(top);
  // The chunk before is in use or, at base, does not exist; the bit keeps free_chunk from looking
  // there.
  c->head = bytes | in_use | prev_in_use;
  top += bytes;
  top_size -= bytes;
  return c;
}

heap_allocator::chunk* heap_allocator::take_chunk(std::size_t bytes)
{
  if (chunk* c = take_from_lists(bytes)) {
    c->head |= in_use;
    // free_chunk cleared this bit when c became free. The next chunk exists, as a free chunk never
    // ends at top.
    c->next()->head |= prev_in_use;
    trim(c, bytes);
    return c;
  }
  return take_from_top(bytes);
}

bool heap_allocator::is_live_block(std::uintptr_t where) const
{
  // The range is checked first, so that no header is read outside base to top.
  if (base == 0 || where < base || where >= top || (where - base) % grain != 0 || top - where < min_chunk)
    return false;
  const chunk* c = chunk::at(where);
  std::size_t size = c->size();
  if (!(c->head & in_use) || size < min_chunk || size % grain != 0 || size > top - where)
    return false;
  // The following chunk must agree that this one is in use; at top there is none to ask.
  return c->end() == top || (c->next()->head & prev_in_use);
}

void* heap_allocator::allocate(std::size_t size)
{
  static_assert(sizeof(chunk) <= min_chunk && 2 * sizeof(std::size_t) == header_bytes);
  std::size_t bytes = chunk_bytes(size);
  if (bytes == 0)
    return nullptr;
  std::lock_guard guard(lock);
  chunk* c = take_chunk(bytes);
  return c ? c->payload() : nullptr;
}

void* heap_allocator::allocate_aligned(std::size_t alignment, std::size_t size)
{
  // This comes before the lock is taken, because allocate takes it itself.
  if (alignment <= grain)
    return allocate(size);
  if (alignment > std::numeric_limits<std::size_t>::max() / 4)
    return nullptr;
  alignment = std::bit_ceil(alignment);
  std::size_t bytes = chunk_bytes(size);
  if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - alignment - min_chunk)
    return nullptr;
  std::lock_guard guard(lock);
  // Room for the block at an aligned place with a free chunk before it.
  chunk* c = take_chunk(bytes + alignment + min_chunk);
  if (!c)
    return nullptr;
  if (address(c->payload()) % alignment != 0) {
    // Adding min_chunk leaves a lead of at least 32 bytes, enough for a free chunk. For alignment
    // 64 and a payload at 0x1010, the aligned payload is 0x1040 and the lead is 48 bytes.
    std::uintptr_t aligned = (address(c->payload()) + min_chunk + alignment - 1) & ~(alignment - 1);
    chunk* placed = chunk::at(aligned - header_bytes);
    std::size_t lead = placed->start() - c->start();
    // placed needs its header before free_chunk(c) runs, which reads it as the next chunk. Its
    // prev_in_use bit stays clear because the lead is about to be free.
    placed->head = (c->size() - lead) | in_use;
    c->head = lead | in_use | (c->head & prev_in_use);
    free_chunk(c);
    c = placed;
  }
  trim(c, bytes);
  return c->payload();
}

void heap_allocator::release(void* block)
{
  if (!block)
    return;
  std::uintptr_t where = address(block) - header_bytes;
  std::lock_guard guard(lock);
  if (!is_live_block(where)) {
    error("heap: %p is not a live block; not released", block);
    return;
  }
  free_chunk(chunk::at(where));
}

namespace {

// Constant initialisation makes the allocator usable from other files' static constructors, though
// it returns null until the region bounds are set.
constinit heap_allocator program_heap(program_core);

}

void* heap_malloc(unsigned long size)
{
  return program_heap.allocate(size);
}

void heap_free(void* block)
{
  program_heap.release(block);
}

void* heap_memalign(unsigned long alignment, unsigned long size)
{
  return program_heap.allocate_aligned(alignment, size);
}
