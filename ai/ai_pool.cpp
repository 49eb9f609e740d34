/*
 * Keeps a pointer-sized note in front of every pooled object, so that deallocate can tell from the
 * address alone how its memory was obtained. A null note marks a single allocation; any other
 * leads to the block, whose count of live objects rises in next and falls in deallocate.
 */
#include "ai/ai_pool.h"

#include "ai/ai_interface.h"
#include "core/error.h"

#include <cstddef>
#include <new>

namespace
{
// What a block's objects share: how many of them are still alive.
struct pool_block
{
  std::size_t live = 0;
};

// Each object is preceded by its block, or null for one allocated alone; the room keeps the
// object at the usual alignment.
constexpr std::size_t pool_slot_head = alignof(std::max_align_t);
static_assert(sizeof(pool_block*) <= pool_slot_head && sizeof(pool_block) <= pool_slot_head);

// Rounds up to a whole number of heads: with a head of 16, 40 gives 55 / 16 * 16 = 48, and 48
// stays 48.
constexpr std::size_t pool_round_up(std::size_t n) { return (n + pool_slot_head - 1) / pool_slot_head * pool_slot_head; }

pool_block*& pool_block_of(std::byte* slot) { return *reinterpret_cast<pool_block**>(slot); }
} // namespace

void* ai_pool::allocate_one(std::size_t size)
{
  auto* slot = static_cast<std::byte*>(::operator new(pool_slot_head + size));
  pool_block_of(slot) = nullptr;
  return slot + pool_slot_head;
}

void ai_pool::deallocate(void* object)
{
  if (!object)
    return;
  std::byte* slot = static_cast<std::byte*>(object) - pool_slot_head;
  pool_block* block = pool_block_of(slot);
  // Only the start of an allocation may go to operator delete: that is the slot itself for a lone
  // object, but the block for a shared one.
  if (!block)
    ::operator delete(slot);
  else if (--block->live == 0)
  {
    block->~pool_block();
    ::operator delete(block);
  }
}

ai_pool::block_slots::block_slots(std::size_t size, std::size_t count)
    : first(nullptr), stride(pool_round_up(pool_slot_head + size))
{
  auto* raw = static_cast<std::byte*>(::operator new(pool_slot_head + stride * count));
  ::new (raw) pool_block;
  first = raw + pool_slot_head;
}

void* ai_pool::block_slots::next()
{
  std::byte* slot = first + stride * handed++;
  pool_block* block = reinterpret_cast<pool_block*>(first - pool_slot_head);
  ++block->live;
  pool_block_of(slot) = block;
  return slot + pool_slot_head;
}

void ai_pool::report_unused_release() { error("Tried to release an unused ai_action"); }

bool ai_pool::refuse_release_while_brains_exist()
{
  if (ai_interface::get_all().empty())
    return false;
  error("Tried to release AI caches when there are AI's still about!");
  return true;
}
