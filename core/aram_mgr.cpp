/*
 * Copies byte ranges of any alignment between main memory and auxiliary RAM, and allocates blocks
 * of auxiliary RAM from a heap that grows upwards. Each copy is checked against the size found by
 * init, then moved in whole transfer units through one static buffer. A transfer posts the one
 * static request and waits until the callback sets a flag, so copies must not overlap in time. The
 * heap keeps a fixed table of blocks and a top address, both reset by init.
 */
#include "core/aram_mgr.h"

#include "console/os.h"
#include "core/error.h"

#include <cstring>

alignas(32) unsigned char aram_mgr::mem_buf[aram_mgr::buffer_bytes];
console::audio::arq_request aram_mgr::task;
std::atomic<bool> aram_mgr::transfer_done{false};
unsigned long aram_mgr::size = 0;
unsigned long aram_mgr::heap_base = 0;
unsigned long aram_mgr::heap_top = 0;
aram_mgr::block aram_mgr::malloc_table[aram_mgr::table_size];
int aram_mgr::aram_malloc_calls = 0;

namespace {

constexpr unsigned long unit = console::audio::transfer_unit;

unsigned long round_down(unsigned long value)
{
  // The mask works only while the unit is a power of two.
  return value & ~(unit - 1);
}

unsigned long round_up(unsigned long value)
{
  return round_down(value + unit - 1);
}

unsigned long buffer_address()
{
  return reinterpret_cast<unsigned long>(aram_mgr::mem_buf);
}

void* main_memory(unsigned long address)
{
  return reinterpret_cast<void*>(address);
}

}

void aram_mgr::init()
{
  transfer_done = false;
  for (block& entry : malloc_table)
    entry = {0, 0};
  aram_malloc_calls = 0;
  if (console::audio::ar_check_init()) {
    size = console::audio::ar_get_size();
    heap_base = heap_top = program_heap_base;
  } else {
    // With a size of zero, later allocations are refused and no copy of one byte or more passes
    // the range check.
    size = heap_base = heap_top = 0;
  }
}

bool aram_mgr::inside(const char* who, unsigned long aram_address, unsigned long main_address, unsigned long length)
{
  // Subtracting from the size, once the address is known not to exceed it, avoids a sum that could
  // wrap round and pass.
  if (aram_address > size || length > size - aram_address) {
    error("aram_mgr::%s: %lu bytes at 0x%lx lie outside auxiliary RAM (%lu bytes); nothing copied", who, length,
          aram_address, size);
    return false;
  }
  if (main_address == 0 && length > 0) {
    error("aram_mgr::%s: %lu bytes with a null main-memory address; nothing copied", who, length);
    return false;
  }
  return true;
}

// One blocking step through the transfer queue.
bool aram_mgr::transfer(std::uint32_t type, unsigned long source, unsigned long dest, unsigned long length)
{
  // Cleared before posting, since a completion that arrives before the wait begins would otherwise
  // be erased and the loop below would never end.
  transfer_done = false;
  if (!console::audio::arq_post_request(&task, owner_tag, type, console::audio::arq_priority_high, source, dest,
                                        static_cast<std::uint32_t>(length), dma_call_back)) {
    error("aram_mgr: a transfer of %lu bytes was refused; the copy stops", length);
    return false;
  }
  while (!transfer_done) {
  }
  return true;
}

bool aram_mgr::read_block(unsigned long aram_address, unsigned long length)
{
  console::os::dc_invalidate_range(mem_buf, length);
  return transfer(console::audio::arq_aram_to_main, aram_address, buffer_address(), length);
}

bool aram_mgr::write_block(unsigned long aram_address, unsigned long length)
{
  console::os::dc_flush_range(mem_buf, length);
  return transfer(console::audio::arq_main_to_aram, buffer_address(), aram_address, length);
}

void aram_mgr::aram2mem(unsigned long dest, unsigned long aram_src, unsigned long bytes)
{
  if (!inside("aram2mem", aram_src, dest, bytes))
    return;
  unsigned long a = round_down(aram_src);
  // For example, with a unit of 32, 20 bytes from 0x4010 start at 0x4000 with an offset of 16;
  // round_up(36) reads 64 bytes, and 20 are copied from buffer offset 16.
  unsigned long off = aram_src - a;
  while (bytes > 0) {
    unsigned long n = buffer_bytes - off;
    unsigned long length = buffer_bytes;
    if (n >= bytes) {
      n = bytes;
      length = round_up(bytes + off);
    }
    if (!read_block(a, length))
      return;
    std::memcpy(main_memory(dest), mem_buf + off, n);
    bytes -= n;
    dest += n;
    a += length;
    // Only the first pass can start inside a unit; later ones begin on a boundary.
    off = 0;
  }
}

void aram_mgr::mem2aram(unsigned long aram_dest, unsigned long src, unsigned long bytes)
{
  if (!inside("mem2aram", aram_dest, src, bytes))
    return;
  // For example, with a unit of 32 and a buffer of at least 64, 100 bytes to 0x4010 go as 16 bytes
  // merged into the first unit, 64 written directly and 20 merged into the last. A refused
  // transfer ends the copy, leaving the earlier pieces written.
  unsigned long a = round_down(aram_dest);
  unsigned long off = aram_dest - a;
  // The bytes of the enclosing blocks outside the range are read and written back unchanged.
  if (off != 0 && bytes > 0) {
    if (!read_block(a, unit))
      return;
    // A short range may end within this same unit, so the count is also capped by the bytes left.
    unsigned long n = unit - off < bytes ? unit - off : bytes;
    std::memcpy(mem_buf + off, main_memory(src), n);
    if (!write_block(a, unit))
      return;
    bytes -= n;
    src += n;
    a += unit;
  }
  while (bytes >= unit) {
    unsigned long chunk = bytes > buffer_bytes ? buffer_bytes : round_down(bytes);
    std::memcpy(mem_buf, main_memory(src), chunk);
    if (!write_block(a, chunk))
      return;
    bytes -= chunk;
    src += chunk;
    a += chunk;
  }
  if (bytes > 0) {
    if (!read_block(a, unit))
      return;
    std::memcpy(mem_buf, main_memory(src), bytes);
    write_block(a, unit);
  }
}

unsigned long aram_mgr::arch_malloc(unsigned long bytes)
{
  // A block always covers at least one unit, so that its record reads as taken.
  unsigned long rounded = bytes == 0 ? unit : round_up(bytes);
  // Rounding up a value close to the type's maximum wraps to a smaller one.
  if (rounded < bytes) {
    error("aram_mgr::arch_malloc: %lu bytes cannot be allocated", bytes);
    return 0;
  }
  block* entry = nullptr;
  for (block& candidate : malloc_table) {
    if (candidate.size == 0) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) {
    error("aram_mgr::arch_malloc: all %d blocks are in use; %lu bytes refused", table_size, bytes);
    return 0;
  }
  if (heap_top > size || rounded > size - heap_top) {
    error("aram_mgr::arch_malloc: %lu bytes at 0x%lx would pass the end of auxiliary RAM (%lu bytes)", bytes,
          heap_top, size);
    return 0;
  }
  // Space comes only from the top; a gap left by a freed lower block is not searched for.
  unsigned long address = heap_top;
  *entry = {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(rounded)};
  heap_top += rounded;
  ++aram_malloc_calls;
  return address;
}

void aram_mgr::arch_free(unsigned long address)
{
  block* entry = nullptr;
  for (block& candidate : malloc_table) {
    // The size test keeps cleared records, whose address is 0, from matching a request to free
    // address 0.
    if (candidate.size != 0 && candidate.address == address) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) {
    error("aram_mgr::arch_free: 0x%lx is not an allocated block", address);
    return;
  }
  --aram_malloc_calls;
  *entry = {0, 0};
  // The top falls to the highest end still in use. With blocks A, B and C in rising order, freeing
  // B changes nothing, but freeing C then drops the top to the end of A, recovering both.
  bool any = false;
  unsigned long highest = 0;
  for (const block& candidate : malloc_table) {
    if (candidate.size != 0) {
      any = true;
      unsigned long end = static_cast<unsigned long>(candidate.address) + candidate.size;
      highest = end > highest ? end : highest;
    }
  }
  if (!any)
    heap_top = heap_base;
  else if (highest < heap_top)
    heap_top = highest;
}

void aram_mgr::dma_call_back(unsigned long request)
{
  const auto* record = reinterpret_cast<const console::audio::arq_request*>(request);
  // The request arrives as an address; the owner check keeps another owner's completion from
  // ending the wait.
  if (record && record->owner == owner_tag)
    transfer_done = true;
}
