#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class stringx;

// A name of at most 40 characters packed six bits a character into four words,
// so that two names compare with four integer compares. Letters of either case
// pack to one code; unpacking gives lower case.
class pstring
{
public:
  static constexpr int max_chars = 40;
  static constexpr int chars_per_word = 10;
  static constexpr int word_count = 4;
  static constexpr int stored_size = 32;
  // The code of '?', also left by a character that has none of its own.
  static constexpr int unpackable_code = 63;

  // Code of each 7-bit character, -1 for none; character of each code.
  static const std::array<signed char, 128> ascii_to_pc;
  static const std::array<char, 64> pc_to_ascii;

  pstring() = default;
  pstring(const char* text) { pack_string(text); }
  pstring(const stringx& text);
  pstring(const pstring& other) = default;

  pstring& operator=(const stringx& text);
  pstring& operator=(const pstring& other) = default;

  bool operator==(const pstring& other) const
  {
    return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
           words[3] == other.words[3];
  }
  bool operator==(const stringx& text) const;

  // Word by word, each as an unsigned number: -1, 0 or 1.
  int compare(const pstring& other) const;

  void clear() { words = {}; }
  void pack_string(const char* text);
  // Valid until 12 further unpacks.
  const char* unpack_string() const;
  // Whether the unpacked name holds `text`, read without the unpack ring; `text` is lower case.
  bool holds(std::string_view text) const;
  bool concatinate(const char* text);

  uint64_t word(int index) const { return words[index]; }

  // Big-endian form as stored in archives: word 0 first, high byte first.
  void store_be(unsigned char* out) const;
  static pstring load_be(const unsigned char* in);

  static constexpr int output_ring = 12;
  static char output_cache[output_ring][max_chars + 1];
  static int output_index;

private:
  std::array<uint64_t, word_count> words{};
};

extern const pstring empty_pstring;
