#pragma once

#include "core/singleton.h"

#include <atomic>
#include <cstdint>

// 0 until the heap region has been set up; cleared by start-up at shutdown.
extern std::atomic<std::int32_t> alloc_initialized;

// Takes the console's arena whole for the heap; runs once, from whichever
// allocation comes first.
void heap_setup();

// No reports: null on failure.
void* os_malloc(int size);
void* os_malloc32(int size);
void os_free(void* block);
void os_free32(void* block);

// Report "MALLOC FAILED!" or "memalign failed" and return null on failure.
void* mem_malloc(unsigned long size);
// Always 32-byte aligned; alignment is not used.
void* mem_memalign(int alignment, unsigned long size);
void mem_free(void* block);

void* arch_malloc(unsigned long size);
void* arch_memalign(int alignment, unsigned long size);
void arch_free(void* block);

// Allocations are neither counted nor tagged.
int mem_get_total_alloced();
int mem_set_checkpoint();
void mem_check_leaks_since_checkpoint(int checkpoint, unsigned int flags);
void tag_allocation(unsigned long tag, void* block);
void free_tag(void* block);

// Per-category memory budgets; the usages are only ever reset.
class membudget_t : public singleton
{
public:
  static constexpr int category_count = 6;
  static membudget_t* instance;

  membudget_t();
  void reset_usages();

  std::uint32_t budgets[category_count];
  std::uint32_t usages[category_count];
};
