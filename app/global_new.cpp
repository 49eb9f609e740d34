// The program's allocation operators: every object lives in the heap.
#include "core/memory.h"
#include "core/error.h"
#include "core/heap.h"

#include <cstdlib>
#include <new>

namespace {

// The setup call precedes each request because constructors of static objects may allocate before
// main has run. The result may be null; the callers decide what that means.
void* heap_block(std::size_t size)
{
  heap_setup();
  return heap_malloc(size);
}

void* aligned_heap_block(std::size_t size, std::align_val_t alignment)
{
  heap_setup();
  return heap_memalign(static_cast<std::size_t>(alignment), size);
}

// Code that uses new assumes success; going on with null would only crash later, so the
// program ends as a failed run.
[[noreturn]] void out_of_memory(std::size_t size)
{
  error("operator new: out of memory for %zu bytes", size);
  // _Exit runs no destructors and no exit handlers, which might themselves ask for memory.
  std::_Exit(1);
}

void* heap_block_or_stop(std::size_t size)
{
  void* block = heap_block(size);
  if (!block)
    out_of_memory(size);
  return block;
}

void* aligned_heap_block_or_stop(std::size_t size, std::align_val_t alignment)
{
  void* block = aligned_heap_block(size, alignment);
  if (!block)
    out_of_memory(size);
  return block;
}

}

// Never returns null and never throws: a failed request ends the program inside the helper.
void* operator new(std::size_t size)
{
  return heap_block_or_stop(size);
}

void* operator new[](std::size_t size)
{
  return heap_block_or_stop(size);
}

// The nothrow forms hand null back to the caller, who asked to test for it, and so bypass the
// stop.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return heap_block(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return heap_block(size);
}

// The language picks the aligned forms for types whose alignment exceeds what plain new
// guarantees.
void* operator new(std::size_t size, std::align_val_t alignment)
{
  return aligned_heap_block_or_stop(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return aligned_heap_block_or_stop(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return aligned_heap_block(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return aligned_heap_block(size, alignment);
}

// Deleting a null pointer is legal and may arrive here, so heap_free has to accept null.
void operator delete(void* block) noexcept
{
  heap_free(block);
}

void operator delete[](void* block) noexcept
{
  heap_free(block);
}

// The size is ignored; the block's address alone goes to the heap.
void operator delete(void* block, std::size_t) noexcept
{
  heap_free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
  heap_free(block);
}

// The nothrow forms of delete run when a constructor throws inside a nothrow new expression.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
  heap_free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
  heap_free(block);
}

// Blocks from heap_memalign go back through the same heap_free as the others, so the alignment is
// not needed here.
void operator delete(void* block, std::align_val_t) noexcept
{
  heap_free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
  heap_free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
  heap_free(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
  heap_free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
  heap_free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
  heap_free(block);
}
