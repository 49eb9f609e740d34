#include "core/stringx.h"

#include "core/error.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <iterator>

string_buf stringx::strings[stringx::buffer_count];
alignas(8) char stringx::string_pool[stringx::pool_size];
string_buf* stringx::free_small_buffers[stringx::small_count];
string_buf* stringx::free_medium_buffers[stringx::medium_count];
string_buf* stringx::free_long_buffers[stringx::long_count];
int32_t stringx::free_small_buffers_end;
int32_t stringx::free_medium_buffers_end;
int32_t stringx::free_long_buffers_end;
alignas(32) int16_t stringx::buf_cache[stringx::cache_buckets * stringx::cache_slots];
int32_t stringx::buf_cache_lru[stringx::cache_buckets];
alignas(32) int16_t stringx::buf_cache_length[stringx::cache_buckets * stringx::cache_slots];
alignas(32) int16_t stringx::buf_cache_live[stringx::cache_buckets * stringx::cache_slots];
bool stringx::stringx_initialized;
bool stringx::reporting;

alignas(8) static char no_buffer_chars[8];
string_buf stringx::no_buffer = {no_buffer_chars, 1, 0, 1, 1, -1, -1};

namespace
{
bool in_set(const char* set, char c)
{
  return c != '\0' && std::strchr(set, c) != nullptr;
}

int bucket_of(const char* text, int length)
{
  return length > 0 ? static_cast<unsigned char>(text[0]) : 0;
}

// A live slot's tag: the text's length and the low five bits of its last character, 0 for the
// empty text; never -1, as a text holds at most 1022 characters.
int16_t tag_of(const char* text, int length)
{
  return static_cast<int16_t>(length > 0 ? length | (text[length - 1] & 31) << 10 : 0);
}

// The thousandths in |value|, rounded to the nearest and ties to even, as the C library rounds
// "%.3f"; false for a value it cannot hold (2^31 or more, infinite or not a number).
bool thousandths_of(float value, std::uint64_t& out)
{
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  // value = mantissa * 2^exponent exactly.
  const std::uint64_t mantissa = biased ? fraction | 0x800000 : fraction;
  const int exponent = biased ? biased - 150 : -149;
  if (biased == 0xFF || exponent > 6)
    return false;
  const std::uint64_t scaled = mantissa * 1000;
  if (exponent >= 0)
  {
    out = scaled << exponent;
    return true;
  }
  const int shift = -exponent;
  // scaled < 2^34: below half of 2^shift, it rounds to 0.
  if (shift > 35)
  {
    out = 0;
    return true;
  }
  const std::uint64_t whole = scaled >> shift, rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  out = whole + (rest > half || (rest == half && (whole & 1)) ? 1 : 0);
  return true;
}

// "%0.3f" of value, as the C library writes it; the length written. `out` holds 64 bytes.
int format_three_decimals(float value, char* out)
{
  std::uint64_t thousandths = 0;
  if (!thousandths_of(value, thousandths))
    return std::snprintf(out, 64, "%0.3f", value);
  char* at = out;
  // The sign shows even where the value rounds to 0, as the C library writes it.
  if (std::signbit(value))
    *at++ = '-';
  at = std::to_chars(at, out + 60, thousandths / 1000).ptr;
  const auto digits = static_cast<unsigned>(thousandths % 1000);
  *at++ = '.';
  *at++ = static_cast<char>('0' + digits / 100);
  *at++ = static_cast<char>('0' + digits / 10 % 10);
  *at++ = static_cast<char>('0' + digits % 10);
  *at = '\0';
  return static_cast<int>(at - out);
}
}

// string_buf

namespace
{
template <class Word>
Word word_at(const char* p)
{
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class Word>
void put_word(char* p, Word w)
{
  std::memcpy(p, &w, sizeof w);
}

// Copies up to 32 bytes as words that overlap, within both ends.
void copy_short(char* to, const char* from, int n)
{
  if (n > 16)
  {
    put_word(to, word_at<uint64_t>(from));
    put_word(to + 8, word_at<uint64_t>(from + 8));
    put_word(to + n - 16, word_at<uint64_t>(from + n - 16));
    put_word(to + n - 8, word_at<uint64_t>(from + n - 8));
  }
  else if (n >= 8)
  {
    put_word(to, word_at<uint64_t>(from));
    put_word(to + n - 8, word_at<uint64_t>(from + n - 8));
  }
  else if (n >= 4)
  {
    put_word(to, word_at<uint32_t>(from));
    put_word(to + n - 4, word_at<uint32_t>(from + n - 4));
  }
  else
    for (int i = 0; i < n; ++i)
      to[i] = from[i];
}

constexpr int small_buffer_blocks = 4;
} // namespace

// Inline in its one caller, the path of every text the cache does not hold.
[[gnu::always_inline]] inline void string_buf::set_to_cstr(const char* text, int length)
{
  // Most texts land in a small buffer: cleared and filled by inline stores.
  if (block_capacity == small_buffer_blocks && length <= small_buffer_blocks * 8)
  {
    for (int at = 0; at < small_buffer_blocks * 8; at += 8)
      put_word(chars + at, uint64_t{0});
    copy_short(chars, text, length);
    char_length = length;
    blocks_used = blocks_needed(length);
    return;
  }
  std::memcpy(chars, text, length);
  set_char_length(length);
}

void string_buf::set_char_length(int length)
{
  char_length = length;
  blocks_used = blocks_needed(length);
  std::memset(chars + length, 0, block_capacity * 8 - length);
}

void string_buf::null_terminate()
{
  if (char_length > char_capacity())
  {
    error("Char length: %i  Char capacity: %i  Why, oh why?", char_length, char_capacity());
    return;
  }
  chars[char_length] = '\0';
}

// The pool

void stringx::init()
{
  for (int i = 0; i < buffer_count; ++i)
  {
    string_buf& buf = strings[i];
    if (i < small_count)
    {
      buf.chars = string_pool + i * small_size;
      buf.block_capacity = small_size / 8;
      free_small_buffers[free_small_buffers_end++] = &buf;
    }
    else if (i < small_count + medium_count)
    {
      buf.chars = string_pool + medium_pool_start + (i - small_count) * medium_size;
      buf.block_capacity = medium_size / 8;
      free_medium_buffers[free_medium_buffers_end++] = &buf;
    }
    else
    {
      buf.chars = string_pool + long_pool_start + (i - small_count - medium_count) * long_size;
      buf.block_capacity = long_size / 8;
      free_long_buffers[free_long_buffers_end++] = &buf;
    }
    buf.ref_count = 0;
    buf.char_length = 0;
    buf.blocks_used = 1;
    buf.cache_slot = -1;
    buf.live_slot = -1;
    std::memset(buf.chars, 0, buf.block_capacity * 8);
  }
  std::fill(std::begin(buf_cache), std::end(buf_cache), int16_t{-1});
  std::fill(std::begin(buf_cache_length), std::end(buf_cache_length), int16_t{-1});
  std::fill(std::begin(buf_cache_live), std::end(buf_cache_live), int16_t{-1});
  for (int b = 0; b < cache_buckets; ++b)
    buf_cache_lru[b] = b * cache_slots;
  stringx_initialized = true;
}

bool stringx::is_buffer_mine(const string_buf* buf)
{
  const auto address = reinterpret_cast<uintptr_t>(buf);
  return address >= reinterpret_cast<uintptr_t>(strings) &&
         address < reinterpret_cast<uintptr_t>(strings + buffer_count);
}

// Resolves -1 and null, and never lets a length read past the text's end.
int stringx::checked_length(const char*& text_in, int length)
{
  if (text_in == nullptr)
  {
    text_in = "";
    return 0;
  }
  if (length < 0)
    return static_cast<int>(std::strlen(text_in));
  const int present = static_cast<int>(strnlen(text_in, length));
  if (present < length)
  {
    error("Invalid length %d for string '%s'.", length, text_in);
    return present;
  }
  return length;
}

namespace
{
// The top free buffer of a stack that no string holds; the entries above it are dropped.
string_buf* pop_free(string_buf** entries, int32_t& end)
{
  while (end > 0)
  {
    string_buf* buf = entries[--end];
    if (buf != nullptr && buf->ref_count <= 0)
      return buf;
  }
  return nullptr;
}
} // namespace

// Inline in both takers: a fresh text is the common case of each.
[[gnu::always_inline]] inline string_buf* stringx::find_empty_buffer(int length, const char* text_in)
{
  // The smallest class that holds the text first, then the larger ones.
  string_buf* buf = length < 31 ? pop_free(free_small_buffers, free_small_buffers_end) : nullptr;
  if (buf == nullptr && length < 79)
    buf = pop_free(free_medium_buffers, free_medium_buffers_end);
  if (buf == nullptr && length < 1023)
    buf = pop_free(free_long_buffers, free_long_buffers_end);
  if (buf != nullptr)
  {
    // Both takers write the characters and clear the rest (set_char_length).
    buf->ref_count = 1;
    return buf;
  }
  report_no_buffer(length, text_in);
  return nullptr;
}

void stringx::report_no_buffer(int length, const char* text_in)
{
  // The reports build pooled strings themselves; their own failures stay silent.
  if (reporting)
    return;
  reporting = true;
  const int shown = static_cast<int>(strnlen(text_in, std::max(length, 0)));
  if (length >= 1023)
    error("String [%.*s] too long. Bad, bad, bad.", shown, text_in);
  error("Out of string buffers, can't fit string:\n[%.*s]", shown, text_in);
  reporting = false;
}

namespace
{
// Bit s set where slot s of the bucket holds `value`.
unsigned int slots_holding(const int16_t* slots, int value)
{
  const __m128i wanted = _mm_set1_epi16(static_cast<int16_t>(value));
  const __m128i low = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(slots)), wanted);
  const __m128i high = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(slots + 8)), wanted);
  return static_cast<unsigned int>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}
} // namespace

namespace
{
// Whether n bytes at a and b agree: short texts as two words that overlap, within both.
bool same_bytes(const char* a, const char* b, int n)
{
  if (n > 16)
    return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
  if (n >= 8)
    return word_at<uint64_t>(a) == word_at<uint64_t>(b) && word_at<uint64_t>(a + n - 8) == word_at<uint64_t>(b + n - 8);
  if (n >= 4)
    return word_at<uint32_t>(a) == word_at<uint32_t>(b) && word_at<uint32_t>(a + n - 4) == word_at<uint32_t>(b + n - 4);
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}
} // namespace

namespace
{
// The first buffer of the matched slots that some string holds and whose text this is, with a
// reference taken. Kept out of the lookup, which matches no slot in four cases of ten and then
// saves no register.
[[gnu::noinline]] string_buf* held_match(const int16_t* slot_buffers, string_buf* buffers, unsigned int match,
                                         const char* text_in, int length)
{
  for (; match != 0; match &= match - 1)
  {
    string_buf* buf = buffers + slot_buffers[std::countr_zero(match)];
    if (buf->ref_count > 0 && same_bytes(buf->chars, text_in, length))
    {
      buf->get_ref();
      return buf;
    }
  }
  return nullptr;
}
} // namespace

string_buf* stringx::find_cached_string(const char* text_in, int length)
{
  static_assert(cache_slots == 16, "a bucket's slots are compared in two 8-lane steps");
  // A live slot's buffer has this length, starts in this bucket and nearly ends as the text.
  const int first = bucket_of(text_in, length) * cache_slots;
  const unsigned int match = slots_holding(buf_cache_live + first, tag_of(text_in, length));
  return match != 0 ? held_match(buf_cache + first, strings, match, text_in, length) : nullptr;
}

void stringx::set_live(int slot, const string_buf* buf)
{
  buf_cache_live[slot] = buf_cache_length[slot] == buf->char_length ? tag_of(buf->chars, buf->char_length) : int16_t{-1};
}

void stringx::note_text(string_buf* buf)
{
  // A bucket holds a buffer in one slot at most; the others that hold it cannot match its text.
  if (buf->live_slot >= 0)
    buf_cache_live[buf->live_slot] = -1;
  const int first = bucket_of(buf->chars, buf->char_length) * cache_slots;
  const unsigned int held = slots_holding(buf_cache + first, static_cast<int>(buf - strings));
  buf->live_slot = held != 0 ? first + std::countr_zero(held) : -1;
  if (held != 0)
    set_live(buf->live_slot, buf);
}

void stringx::retag_cached(const string_buf* buf)
{
  const int32_t slot = buf->cache_slot;
  if (slot >= 0 && buf_cache[slot] == buf - strings)
  {
    buf_cache_length[slot] = static_cast<int16_t>(buf->char_length);
    if (slot == buf->live_slot)
      set_live(slot, buf);
  }
}

void stringx::add_buf_to_cache(string_buf* buf)
{
  if (!is_buffer_mine(buf))
    return;
  const auto length = static_cast<int16_t>(buf->char_length);
  // The bucket of its text holds it at its live slot, if at all. A live tag means the slot
  // already records this length: shared strings are assigned without a write.
  if (buf->live_slot >= 0)
  {
    int16_t& tag = buf_cache_live[buf->live_slot];
    if (tag < 0)
    {
      buf_cache_length[buf->live_slot] = length;
      tag = tag_of(buf->chars, length);
    }
    return;
  }
  insert_in_cache(buf, bucket_of(buf->chars, buf->char_length));
}

[[gnu::always_inline]] inline void stringx::insert_in_cache(string_buf* buf, int bucket)
{
  const auto length = static_cast<int16_t>(buf->char_length);
  int32_t& cursor = buf_cache_lru[bucket];
  const int16_t evicted = buf_cache[cursor];
  if (evicted >= 0 && strings[evicted].live_slot == cursor)
    strings[evicted].live_slot = -1;
  buf_cache[cursor] = static_cast<int16_t>(buf - strings);
  buf_cache_length[cursor] = length;
  buf_cache_live[cursor] = tag_of(buf->chars, length);
  buf->cache_slot = cursor;
  buf->live_slot = cursor;
  cursor = cursor + 1 == (bucket + 1) * cache_slots ? bucket * cache_slots : cursor + 1;
}

string_buf* stringx::acquire_empty()
{
  // Empty texts are cached in the first bucket: find_cached_string's lookup, shortened.
  if (stringx_initialized)
  {
    for (unsigned int match = slots_holding(buf_cache_live, 0); match != 0; match &= match - 1)
    {
      string_buf* buf = strings + buf_cache[std::countr_zero(match)];
      if (buf->ref_count > 0)
      {
        buf->get_ref();
        return buf;
      }
    }
  }
  return acquire_measured("", 0);
}

string_buf* stringx::acquire_buffer(const char* text_in, int length)
{
  if (!stringx_initialized)
    init();
  return acquire_measured(text_in, checked_length(text_in, length));
}

string_buf* stringx::acquire_measured(const char* text_in, int length)
{
  if (!stringx_initialized)
    init();
  if (string_buf* hit = find_cached_string(text_in, length))
    return hit;
  string_buf* buf = find_empty_buffer(length, text_in);
  if (buf == nullptr)
  {
    no_buffer.get_ref();
    return &no_buffer;
  }
  buf->set_to_cstr(text_in, length);
  cache_fresh(buf);
  return buf;
}

[[gnu::always_inline]] inline void stringx::cache_fresh(string_buf* buf)
{
  if (buf->live_slot >= 0)
    buf_cache_live[buf->live_slot] = -1;
  const int bucket = bucket_of(buf->chars, buf->char_length);
  const int first = bucket * cache_slots;
  const unsigned int held = slots_holding(buf_cache + first, static_cast<int>(buf - strings));
  if (held == 0)
  {
    insert_in_cache(buf, bucket);
    return;
  }
  const int slot = first + std::countr_zero(held);
  const auto length = static_cast<int16_t>(buf->char_length);
  buf->live_slot = slot;
  buf_cache_length[slot] = length;
  buf_cache_live[slot] = tag_of(buf->chars, length);
}

void stringx::release_buffer(string_buf* buf)
{
  buf->dec_ref();
  if (buf->ref_count != 0 || !is_buffer_mine(buf))
    return;
  const auto index = buf - strings;
  if (index < small_count)
    free_small_buffers[free_small_buffers_end++] = buf;
  else if (index < small_count + medium_count)
    free_medium_buffers[free_medium_buffers_end++] = buf;
  else
    free_long_buffers[free_long_buffers_end++] = buf;
}

void stringx::take(string_buf* buf)
{
  buffer = buf;
  text = buf->chars;
}

bool stringx::is_private() const
{
  return is_buffer_mine(buffer) && buffer->ref_count == 1;
}

void stringx::aggressively_cache_buffer(bool was_empty)
{
  // Appended in place: where the cache holds this buffer, it holds it at its old length.
  retag_cached(buffer);
  string_buf* hit = find_cached_string(text, buffer->char_length);
  if (hit == buffer)
    buffer->dec_ref();
  else if (hit != nullptr)
  {
    release_buffer(buffer);
    take(hit);
    return;
  }
  if (was_empty)
    add_buf_to_cache(buffer);
}

// Construction

stringx::stringx()
{
  take(acquire_empty());
}

stringx::stringx(const char* text_in, int length)
{
  take(acquire_buffer(text_in, length));
}

stringx::stringx(enum measured_text, const char* text_in, int length)
{
  take(acquire_measured(text_in, length));
}

stringx::stringx(const stringx& other) : buffer(other.buffer), text(other.text)
{
  buffer->get_ref();
}

stringx::stringx(float value)
{
  char digits[64];
  const int length = format_three_decimals(value, digits);
  take(acquire_measured(digits, length));
}

stringx::stringx(int value)
{
  char digits[16];
  const auto length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  take(acquire_measured(digits, length));
}

stringx::stringx(unsigned int value)
{
  char digits[16];
  const auto length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  take(acquire_measured(digits, length));
}

stringx::stringx(enum fmtd, const char* format, ...)
{
  char formatted[1024];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(formatted, sizeof formatted, format, args) < 0)
    formatted[0] = '\0';
  va_end(args);
  take(acquire_buffer(formatted, -1));
}

// Assignment and growth

stringx& stringx::operator=(const stringx& other)
{
  if (this == &other)
    return *this;
  string_buf* shared = other.buffer;
  shared->get_ref();
  if (buffer->ref_count > 1)
    buffer->dec_ref();
  else
    release_buffer(buffer);
  take(shared);
  add_buf_to_cache(shared);
  return *this;
}

stringx& stringx::operator=(const char* text_in)
{
  copy(text_in, -1);
  return *this;
}

void stringx::copy(const char* text_in, int length)
{
  // The old buffer is held until the new text is in: text_in may point into it.
  string_buf* old = buffer;
  take(acquire_buffer(text_in, length));
  release_buffer(old);
}

void stringx::copy_measured(const char* text_in, int length)
{
  string_buf* old = buffer;
  take(acquire_measured(text_in, length));
  release_buffer(old);
}

stringx& stringx::append(const char* text_in, int length)
{
  length = checked_length(text_in, length);
  const int old_length = buffer->char_length;
  const int new_length = old_length + length;
  lock();
  make_room(new_length);
  if (!is_private() || buffer->char_capacity() < new_length)
    return *this;
  std::memmove(buffer->chars + old_length, text_in, length);
  buffer->set_char_length(new_length);
  buffer->null_terminate();
  note_text(buffer);
  aggressively_cache_buffer(old_length == 0);
  return *this;
}

stringx& stringx::append(const stringx& other)
{
  const stringx kept(other);
  return append(kept.text, kept.buffer->char_length);
}

stringx& stringx::operator+=(const stringx& other)
{
  return append(other);
}

stringx& stringx::operator+=(const char* text_in)
{
  return append(text_in, -1);
}

void stringx::truncate(int length)
{
  length = std::clamp(length, 0, buffer->char_length);
  lock();
  if (is_private())
  {
    buffer->set_char_length(length);
    note_text(buffer);
  }
}

void stringx::make_room(int length)
{
  if (buffer->char_capacity() < length)
    fork_data(length);
}

void stringx::lock()
{
  if (!is_buffer_mine(buffer) || buffer->ref_count > 1)
    fork_data(-1);
}

void stringx::fork_data(int length)
{
  const int current = buffer->char_length;
  if (length < 0)
    length = current;
  string_buf* fresh = find_empty_buffer(length, text);
  if (fresh == nullptr)
    return;
  const int kept = std::min(length, current);
  std::memcpy(fresh->chars, text, kept);
  fresh->set_char_length(kept);
  fresh->null_terminate();
  // An append that then finds no room for its text leaves the string here.
  note_text(fresh);
  release_buffer(buffer);
  take(fresh);
}

// Queries

int stringx::find(const char* wanted) const
{
  const char* at = std::strstr(text, wanted != nullptr ? wanted : "");
  return at != nullptr ? static_cast<int>(at - text) : npos;
}

int stringx::find(int position, char c) const
{
  position = std::max(position, 0);
  const int length = buffer->char_length;
  if (position >= length)
    return npos;
  const void* at = std::memchr(text + position, c, length - position);
  return at != nullptr ? static_cast<int>(static_cast<const char*>(at) - text) : npos;
}

int stringx::rfind(char c) const
{
  return rfind(c, buffer->char_length);
}

int stringx::rfind(char c, int position) const
{
  position = std::min(position, buffer->char_length - 1);
  if (position < 0)
    return npos;
  const void* at = memrchr(text, c, static_cast<std::size_t>(position) + 1);
  return at != nullptr ? static_cast<int>(static_cast<const char*>(at) - text) : npos;
}

stringx stringx::substr(int start, int length) const
{
  if (start == 0 && length == -1)
    return *this;
  start = std::max(start, 0);
  const int total = buffer->char_length;
  if (start > total)
    return stringx();
  if (length < 0 || length > total - start)
    length = total - start;
  // Found in the cache or copied once, as appending the part to an empty string would.
  return stringx(measured_text, text + start, length);
}

stringx stringx::slice(int start, int end) const
{
  const int total = buffer->char_length;
  if (start < 0)
    start = std::max(start + total, 0);
  if (end < 0)
    end += total;
  if (end < start)
    return stringx();
  return substr(start, end - start);
}

// In-place edits

void stringx::case_map(const char* to)
{
  const int length = buffer->char_length;
  if (is_private())
  {
    for (int i = 0; i < length; ++i)
      text[i] = to[static_cast<unsigned char>(text[i])];
    note_text(buffer);
    return;
  }
  // A shared text is mapped aside: most are already in the case asked for and stay shared,
  // the others are looked up as any new text is, without a copy of the old one first.
  char mapped[max_length + 1];
  bool changed = false;
  for (int i = 0; i < length; ++i)
  {
    mapped[i] = to[static_cast<unsigned char>(text[i])];
    changed |= mapped[i] != text[i];
  }
  if (!changed)
    return;
  string_buf* fresh = acquire_measured(mapped, length);
  if (fresh == &no_buffer)
  {
    // Reported already; the text stays as it was, as an edit in place that finds no buffer leaves it.
    no_buffer.dec_ref();
    return;
  }
  release_buffer(buffer);
  take(fresh);
}

namespace
{
// A byte map made once from the C library's mapping.
struct case_table
{
  explicit case_table(int (*map)(int))
  {
    for (int c = 0; c < 256; ++c)
      to[c] = static_cast<char>(c == 0xFF ? c : map(c));
  }
  char to[256];
};
} // namespace

void stringx::to_upper()
{
  static const case_table upper([](int c) { return std::toupper(c); });
  case_map(upper.to);
}

void stringx::to_lower()
{
  static const case_table lower([](int c) { return std::tolower(c); });
  case_map(lower.to);
}

void stringx::remove_leading(const char* set)
{
  if (set == nullptr)
    return;
  const int total = buffer->char_length;
  int count = 0;
  while (count < total && in_set(set, text[count]))
    ++count;
  *this = slice(count, total);
}

void stringx::remove_trailing(const char* set)
{
  if (set == nullptr)
    return;
  int position = buffer->char_length;
  while (position > 0 && in_set(set, text[position - 1]))
    --position;
  *this = slice(0, position);
}

stringx stringx::read_token(const char* separators, int position, bool skip_leading, bool consume)
{
  if (separators == nullptr)
    separators = "";
  const int total = buffer->char_length;
  int start = std::clamp(position, 0, total);
  if (skip_leading)
  {
    while (start < total && in_set(separators, text[start]))
      ++start;
  }
  int stop = start;
  while (stop < total && !in_set(separators, text[stop]))
    ++stop;
  stringx token = slice(start, stop);
  if (consume)
    *this = slice(stop, total);
  return token;
}

// Free operators

bool operator==(const stringx& a, const stringx& b)
{
  if (a.buffer == b.buffer)
    return true;
  const int blocks = a.buffer->blocks_used;
  if (blocks != b.buffer->blocks_used)
    return false;
  for (int i = 0; i < blocks; ++i)
  {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a.text + i * 8, 8);
    std::memcpy(&y, b.text + i * 8, 8);
    if (x != y)
      return false;
  }
  return true;
}

bool operator!=(const stringx& a, const stringx& b)
{
  return !(a == b);
}

// Eight bytes at a time from the second word to the first that differs, which is then compared
// as a signed byte; both buffers hold whole zero-padded blocks past the shorter text.
bool is_printable_name(const stringx& name)
{
  for (int i = 0; i < name.length(); ++i)
  {
    const auto c = static_cast<unsigned char>(name.c_str()[i]);
    if (c <= ' ' || c >= 0x7f)
      return false;
  }
  return true;
}

bool ordered_past_first_word(const stringx& a, const stringx& b)
{
  const int la = a.length();
  const int lb = b.length();
  const int shared = std::min(la, lb);
  const char* at_a = a.c_str();
  const char* at_b = b.c_str();
  for (int at = 8; at < shared; at += 8)
  {
    const auto x = word_at<uint64_t>(at_a + at);
    const auto y = word_at<uint64_t>(at_b + at);
    if (x == y)
      continue;
    const int i = at + std::countr_zero(x ^ y) / 8;
    if (i >= shared)
      break;
    return static_cast<signed char>(at_a[i]) < static_cast<signed char>(at_b[i]);
  }
  return la < lb;
}

// A pooled text holds no zero byte before its end.
bool stringx::equals_text(const char* b) const
{
  return std::strcmp(text, b != nullptr ? b : "") == 0;
}

bool operator!=(const stringx& a, const char* b)
{
  return !(a == b);
}

stringx stringx::joined(const char* a, int a_length, const char* b, int b_length)
{
  // Joined in place and looked up once; a text too long for any buffer grows as append
  // grows it, which reports it.
  if (a_length + b_length <= max_length)
  {
    char both[max_length + 1];
    std::memcpy(both, a, static_cast<std::size_t>(a_length));
    std::memcpy(both + a_length, b, static_cast<std::size_t>(b_length));
    return stringx(measured_text, both, a_length + b_length);
  }
  stringx sum;
  sum.make_room(a_length + b_length);
  sum.append(a, a_length);
  sum.append(b, b_length);
  return sum;
}

stringx operator+(const stringx& a, const stringx& b)
{
  return stringx::joined(a.text, a.length(), b.text, b.length());
}

stringx operator+(const char* a, const stringx& b)
{
  const int a_length = a != nullptr ? static_cast<int>(std::strlen(a)) : 0;
  return stringx::joined(a != nullptr ? a : "", a_length, b.text, b.length());
}

stringx operator+(const stringx& a, const char* b)
{
  const int b_length = b != nullptr ? static_cast<int>(std::strlen(b)) : 0;
  return stringx::joined(a.text, a.length(), b != nullptr ? b : "", b_length);
}
