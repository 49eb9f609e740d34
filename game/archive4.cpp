/*
 * Packs 32-bit words into dictionary blocks and unpacks them again. Writing and reading share the
 * same position fields, so an object serves one direction at a time: set() prepares it for
 * writing, adopt() for reading. The writer never stores end marks; it relies on the buffer being
 * zeroed beyond what it has written.
 */
#include "game/archive4.h"

#include "console/byte_order.h"
#include "core/memory.h"

#include <climits>
#include <cstring>

namespace {

constexpr unsigned int dictionary_bytes = archive4::dictionary_words * 4;

// Index 2 repeated 3 times gives 3 * 8 + 2 = 26.
std::uint8_t run_byte(int index, int count)
{
  return static_cast<std::uint8_t>(count << 3 | index);
}

}

archive4::~archive4()
{
  reset();
}

// A size of 118 rounds up to 120 and is just accepted. The byte count starts at 120 rather than 0,
// a reserve that keeps it ahead of the bytes really used.
void archive4::set(unsigned int size)
{
  reset();
  size = (size + 3) / 4 * 4;
  byte_count = base_bytes;
  if (size < base_bytes || size > INT_MAX)
    return;
  buffer = static_cast<std::uint8_t*>(os_malloc(static_cast<int>(size)));
  if (!buffer)
    return;
  std::memset(buffer, 0, size);
  capacity = growth_step = size;
}

void archive4::reset()
{
  os_free(buffer);
  buffer = nullptr;
  capacity = block = byte_count = growth_step = 0;
  dictionary_used = repeats_read = 0;
  run = -1;
  overrun = false;
}

// Takes ownership: reset() later frees the bytes with os_free. Reading starts at run byte 0,
// whereas a writer starts at -1, meaning none yet.
void archive4::adopt(std::uint8_t* bytes, unsigned int size)
{
  reset();
  buffer = bytes;
  capacity = growth_step = size;
  run = 0;
}

// Run bytes fill each word from its last byte backwards: in a block at 0, indexes 0 to 3 lie at
// 35, 34, 33, 32 and index 4 at 39.
unsigned int archive4::run_byte_offset(unsigned int at, int index)
{
  const auto j = static_cast<unsigned int>(index);
  return at + dictionary_bytes + 4 * (j / 4) + 3 - j % 4;
}

bool archive4::grow_for(unsigned int more)
{
  if (byte_count + more <= capacity)
    return true;
  if (!buffer || growth_step == 0 || capacity > INT_MAX - growth_step)
    return false;
  const unsigned int bigger = capacity + growth_step;
  auto* grown = static_cast<std::uint8_t*>(os_malloc(static_cast<int>(bigger)));
  if (!grown)
    return false;
  // The new part must be zero too, as an end mark may fall in it.
  std::memset(grown, 0, bigger);
  std::memcpy(grown, buffer, capacity);
  os_free(buffer);
  buffer = grown;
  capacity = bigger;
  return true;
}

bool archive4::append_run_byte(int index)
{
  if (!grow_for(1))
    return false;
  ++byte_count;
  buffer[run_byte_offset(block, ++run)] = run_byte(index, 1);
  return true;
}

// A word already in the dictionary lengthens the current run if it is the same entry and below 31
// repeats; otherwise it gets a new run byte. Writing A, A, B leaves the run bytes 16 and 9.
bool archive4::write(const std::uint32_t* word)
{
  if (!buffer)
    return false;
  for (int i = 0; i < dictionary_used; ++i) {
    if (be_u32(buffer + block + 4 * i) != *word)
      continue;
    if (run >= 0) {
      std::uint8_t& current = buffer[run_byte_offset(block, run)];
      if ((current & 7) == i && current >> 3 < max_repeats) {
        current = static_cast<std::uint8_t>(current + (1 << 3));
        return true;
      }
    }
    return append_run_byte(i);
  }
  // A ninth different word opens a new block. The extra byte asked for covers its first run byte.
  if (dictionary_used == dictionary_words) {
    // The end byte after the last run byte is already zero; the next block starts at the
    // word after the one that holds it.
    if (!grow_for(block_bytes + 1))
      return false;
    byte_count += block_bytes;
    const unsigned int end_word = static_cast<unsigned int>(run + 1) / 4;
    // With 8 run bytes the end mark is byte 8, in word 2, so the next block starts 32 + 4 * 3 = 44
    // bytes on.
    block += dictionary_bytes + 4 * (end_word + 1);
    dictionary_used = 0;
    run = -1;
  }
  put_be_u32(buffer + block + 4 * dictionary_used, *word);
  return append_run_byte(dictionary_used++);
}

bool archive4::readable(unsigned int offset, unsigned int bytes)
{
  // Compared by subtraction, since offset + bytes could wrap.
  if (offset <= capacity && capacity - offset >= bytes)
    return true;
  overrun = true;
  return false;
}

bool archive4::read(std::uint32_t* word)
{
  if (!buffer || overrun)
    return false;
  for (;;) {
    const unsigned int at = run_byte_offset(block, run);
    // The offset works back to the start of the word that holds the run byte, so the whole word is
    // checked.
    if (!readable(at - 3 + static_cast<unsigned int>(run) % 4, 4))
      return false;
    const std::uint8_t byte = buffer[at];
    const int count = byte >> 3;
    // End of a block: step to the word after the mark. If that block opens with a zero count as
    // well, the stream is over.
    if (count == 0) {
      block += dictionary_bytes + 4 * (static_cast<unsigned int>(run) / 4 + 1);
      run = 0;
      repeats_read = 0;
      if (!readable(run_byte_offset(block, 0) - 3, 4))
        return false;
      if (buffer[run_byte_offset(block, 0)] >> 3 == 0)
        return false;
      continue;
    }
    // This run is used up; go on to the next byte, which may be the end mark.
    if (repeats_read == count) {
      ++run;
      repeats_read = 0;
      continue;
    }
    const unsigned int entry = block + 4 * static_cast<unsigned int>(byte & 7);
    if (!readable(entry, 4))
      return false;
    *word = be_u32(buffer + entry);
    ++repeats_read;
    return true;
  }
}
