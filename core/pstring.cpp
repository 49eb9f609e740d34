/*
 * Packs names into 64-bit words, six bits a character, and compares, searches, extends, stores and
 * unpacks them in that form. A word has its first character in the top bits and its character
 * count in the low four, so names are ordered by comparing integers. pack_string and concatinate
 * get their codes from code_of, which folds upper case to lower and turns a character without a
 * code into '?'. Unpacked text sits in a ring of buffers shared by all names.
 */
#include "core/pstring.h"

#include "core/stringx.h"
#include "core/error.h"
#include "core/error_context.h"

#include <cstring>

namespace {

// Code n is character n of this list; code 0 is the NUL. The last code, '?', is
// also what a character without a code of its own packs to.
constexpr char alphabet[] = "\0abcdefghijklmnopqrstuvwxyz0123456789_.-\\/ :'()[]#!&+,@$%=~{}^;?";
static_assert(sizeof alphabet == 65, "the alphabet fills all 64 codes");
static_assert(alphabet[pstring::unpackable_code] == '?');

constexpr std::array<char, 64> make_pc_to_ascii()
{
  std::array<char, 64> table{};
  for (int code = 0; code < 64; ++code)
    table[code] = alphabet[code];
  return table;
}

constexpr std::array<signed char, 128> make_ascii_to_pc()
{
  std::array<signed char, 128> table{};
  for (auto& code : table)
    code = -1;
  table[0] = 0;
  for (int code = 1; code <= pstring::unpackable_code; ++code)
  {
    char c = alphabet[code];
    table[static_cast<unsigned char>(c)] = static_cast<signed char>(code);
    // 'A' and 'a' both get code 1, so a name loses its upper case when packed.
    if (c >= 'a' && c <= 'z')
      table[static_cast<unsigned char>(c - 'a' + 'A')] = static_cast<signed char>(code);
  }
  return table;
}

constexpr int count_bits = 0xF;
constexpr int first_field_shift = 58;

// Field 0 takes bits 58 to 63 and field 9 bits 4 to 9, just above the count. "ab" packs to 1 << 58
// | 2 << 52 | 2.
int field_shift(int field) { return first_field_shift - 6 * field; }

int word_chars(uint64_t word)
{
  // Four bits can say 15, and load_be takes words as they come, so the count is capped at the
  // fields a word has.
  int count = static_cast<int>(word & count_bits);
  return count > pstring::chars_per_word ? pstring::chars_per_word : count;
}

uint64_t code_of(char c, const char* whole)
{
  auto byte = static_cast<unsigned char>(c);
  if (byte < pstring::ascii_to_pc.size() && pstring::ascii_to_pc[byte] >= 0)
    return static_cast<uint64_t>(pstring::ascii_to_pc[byte]);
  // The context names the file the name was read from.
  error("%sCharacter cannot be packed: %c (%s)", error_context::instance ? error_context::instance->get_context() : "",
        c, whole);
  return pstring::unpackable_code;
}

// Code fields sit above the count bits, lowest field (the last character) first.
constexpr int fields_shift = 4;
constexpr uint64_t field_ones = 0x041041041041041ull;
constexpr uint64_t field_tops = field_ones << 5;

// False only when no field of any word bears c's code, so no unpacked text can hold c.
bool some_field_may_be(const std::array<uint64_t, pstring::word_count>& words, char c)
{
  const auto byte = static_cast<unsigned char>(c);
  // These characters are left to the full search: an upper-case letter, for one, has a code that
  // unpacks to another character.
  if (byte >= pstring::ascii_to_pc.size() || pstring::ascii_to_pc[byte] <= 0 ||
      pstring::pc_to_ascii[static_cast<std::size_t>(pstring::ascii_to_pc[byte])] != c)
    return true;
  const uint64_t repeated = static_cast<uint64_t>(pstring::ascii_to_pc[byte]) * field_ones;
  for (uint64_t word : words)
  {
    // A field equal to the code becomes 0, and taking 1 from it sets its top bit. Seeking 'c' (3),
    // a 'c' gives 0 and then a set top bit, while an 'a' (1) gives 2 and then 1. A borrow can mark
    // the field above wrongly, but only when a lower field did match.
    const uint64_t x = (word >> fields_shift) ^ repeated;
    if ((x - field_ones) & ~x & field_tops)
      return true;
  }
  return false;
}

}  // namespace

// Both tables come from constexpr functions, so they are ready before names built during static
// initialisation, such as empty_pstring.
const std::array<signed char, 128> pstring::ascii_to_pc = make_ascii_to_pc();
const std::array<char, 64> pstring::pc_to_ascii = make_pc_to_ascii();
char pstring::output_cache[output_ring][max_chars + 1];
int pstring::output_index = 0;

const pstring empty_pstring("__________");

pstring::pstring(const stringx& text) { pack_string(text.c_str()); }

pstring& pstring::operator=(const stringx& text)
{
  pack_string(text.c_str());
  return *this;
}

// Packing the text first makes the test ignore letter case, and reports characters that have no
// code.
bool pstring::operator==(const stringx& text) const { return *this == pstring(text); }

int pstring::compare(const pstring& other) const
{
  // The order is that of the codes, not of ASCII: letters come before digits. A name sorts before
  // its own extensions, since an unused field is 0.
  for (int w = 0; w < word_count; ++w)
    if (words[w] != other.words[w])
      return words[w] < other.words[w] ? -1 : 1;
  return 0;
}

void pstring::pack_string(const char* text)
{
  clear();
  if (!text)
    return;
  const char* next = text;
  for (int w = 0; w < word_count && *next; ++w)
  {
    int placed = 0;
    for (; placed < chars_per_word && *next; ++placed, ++next)
      words[w] |= code_of(*next, text) << field_shift(placed);
    words[w] |= static_cast<uint64_t>(placed);
  }
  // The text is cut to what fits, and the packed part is kept.
  if (*next)
    vrxPrintf("String is too long (%d) '%s'\n", static_cast<int>(std::strlen(text)), text);
}

const char* pstring::unpack_string() const
{
  // The text stays valid until the ring comes round again, after output_ring further calls; copy
  // it to keep it longer.
  char* out = output_cache[output_index];
  output_index = (output_index + 1) % output_ring;
  char* at = out;
  for (uint64_t word : words)
    for (int field = 0; field < chars_per_word; ++field)
    {
      char c = pc_to_ascii[(word >> field_shift(field)) & 63];
      if (!c)
        break;
      *at++ = c;
    }
  *at = '\0';
  return out;
}

bool pstring::holds(std::string_view text) const
{
  if (text.empty())
    return true;
  if (!some_field_may_be(words, text.front()))
    return false;
  // Unpacks into a local buffer, so a search does not use up a place in the ring. Packed letters
  // come back in lower case, so text with a capital is not found.
  char seen[max_chars];
  std::size_t count = 0;
  for (uint64_t word : words)
    for (int field = 0; field < chars_per_word; ++field)
    {
      const char c = pc_to_ascii[(word >> field_shift(field)) & 63];
      if (!c)
        break;
      seen[count++] = c;
      // A match ends at its last character.
      if (c == text.back() && count >= text.size() &&
          std::string_view(seen + count - text.size(), text.size()) == text)
        return true;
    }
  return false;
}

bool pstring::concatinate(const char* text)
{
  if (!text)
    text = "";
  int length = 0;
  for (uint64_t word : words)
  {
    if (word_chars(word) == 0)
      break;
    length += word_chars(word);
  }
  // Checked before any word changes, so a refused text leaves the name as it was.
  if (length + static_cast<int>(std::strlen(text)) > max_chars)
    return false;

  const char* next = text;
  int w = 0;
  while (w < word_count && word_chars(words[w]) == chars_per_word)
    ++w;
  for (; w < word_count && *next; ++w)
  {
    int placed = word_chars(words[w]);
    // The old count must go before the new one is or-ed in: 3 characters growing to 5 would
    // otherwise read 3 | 5 = 7.
    words[w] &= ~static_cast<uint64_t>(count_bits);
    for (; placed < chars_per_word && *next; ++placed, ++next)
      words[w] |= code_of(*next, text) << field_shift(placed);
    words[w] |= static_cast<uint64_t>(placed);
  }
  if (*next)
  {
    vrxPrintf("String '%s' is too long to concatonate onto '%s'\n", text, unpack_string());
    return false;
  }
  return true;
}

void pstring::store_be(unsigned char* out) const
{
  for (uint64_t word : words)
    for (int byte = 7; byte >= 0; --byte)
      *out++ = static_cast<unsigned char>(word >> (8 * byte));
}

pstring pstring::load_be(const unsigned char* in)
{
  pstring name;
  for (uint64_t& word : name.words)
    for (int byte = 0; byte < 8; ++byte)
      word = (word << 8) | *in++;
  return name;
}
