#pragma once

#include "console/audio.h"

#include <atomic>
#include <cstdint>

// A stack-like heap in auxiliary RAM and blocking copies to and from it that
// take any byte address and length.
class aram_mgr
{
public:
  static constexpr std::uint32_t owner_tag = 0x3245;
  static constexpr unsigned long buffer_bytes = 10240;
  static constexpr int table_size = 16;
  static constexpr unsigned long program_heap_base = 0x800000;

  struct block
  {
    std::uint32_t address;
    std::uint32_t size;
  };

  // Start-up: clears the table and the transfer flag and takes the size of
  // auxiliary RAM; the heap starts at the 8 MB mark when it is ready.
  static void init();

  static void aram2mem(unsigned long dest, unsigned long aram_src, unsigned long bytes);
  static void mem2aram(unsigned long aram_dest, unsigned long src, unsigned long bytes);
  // The address of a new block, 0 when refused.
  static unsigned long arch_malloc(unsigned long bytes);
  static void arch_free(unsigned long address);
  static void dma_call_back(unsigned long request);

  alignas(32) static unsigned char mem_buf[buffer_bytes];
  static console::audio::arq_request task;
  static std::atomic<bool> transfer_done;
  static unsigned long size;
  static unsigned long heap_base;
  static unsigned long heap_top;
  static block malloc_table[table_size];
  static int aram_malloc_calls;

private:
  static bool inside(const char* who, unsigned long aram_address, unsigned long main_address, unsigned long length);
  static bool transfer(std::uint32_t type, unsigned long source, unsigned long dest, unsigned long length);
  static bool read_block(unsigned long aram_address, unsigned long length);
  static bool write_block(unsigned long aram_address, unsigned long length);
};
