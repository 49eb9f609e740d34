#pragma once

#include <cstdint>

// The packer of a demo's control stream: 32-bit words in blocks of an 8-word dictionary
// (in order of first use) followed by run bytes, each a dictionary index (bits 0-2) and a
// repeat count (bits 3-7, 1 to 31); a count of 0 ends a block, and a block that begins
// with one ends the stream. Words are kept big-endian, as the console wrote them; the
// first run byte of a run word is its least significant byte.
class archive4
{
public:
  static constexpr unsigned int base_bytes = 120;
  static constexpr unsigned int block_bytes = 40;
  static constexpr int dictionary_words = 8;
  static constexpr int max_repeats = 31;

  archive4() = default;
  ~archive4();
  archive4(const archive4&) = delete;
  archive4& operator=(const archive4&) = delete;

  // A new zeroed buffer of `size` bytes (rounded up to whole words), also the growth
  // step; below 120 bytes, or when it cannot be had, no buffer at all.
  void set(unsigned int size);
  // Frees the buffer and clears every field.
  void reset();
  // Appends a word; false only when the buffer had to grow and could not, and then
  // nothing has changed.
  bool write(const std::uint32_t* word);
  // The next word of the stream; false at its end, or when the stream runs past the
  // bytes it holds (see ran_past_end).
  bool read(std::uint32_t* word);
  bool ran_past_end() const { return overrun; }

  // Takes a loaded stream of `size` bytes (from os_malloc), to be read from its start.
  void adopt(std::uint8_t* bytes, unsigned int size);

  // What a saved file holds: the first get_byte_count() bytes of the buffer.
  const std::uint8_t* get_buffer() const { return buffer; }
  unsigned int get_byte_count() const { return byte_count; }
  unsigned int get_capacity() const { return capacity; }

private:
  // Byte offset of run byte `run` of the block at `block`.
  static unsigned int run_byte_offset(unsigned int block, int run);
  // Makes room for `more` bytes of count; false when the buffer cannot grow.
  bool grow_for(unsigned int more);
  bool append_run_byte(int index);
  // Whether `bytes` bytes from `offset` lie in the buffer; a read past it stops the stream.
  bool readable(unsigned int offset, unsigned int bytes);

  std::uint8_t* buffer = nullptr;
  unsigned int capacity = 0;
  unsigned int block = 0;
  int dictionary_used = 0;
  int run = -1;
  int repeats_read = 0;
  unsigned int byte_count = 0;
  unsigned int growth_step = 0;
  bool overrun = false;
};
