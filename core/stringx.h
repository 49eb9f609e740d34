#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The header of one pooled buffer. Every byte from char_length to the end of the
// buffer is 0, so two strings compare eight bytes at a time.
struct string_buf
{
  char* chars;
  int32_t ref_count;
  int32_t char_length;
  int32_t blocks_used;
  int32_t block_capacity;
  // The cache slot it was last put in; the slot may since hold another buffer.
  int32_t cache_slot;
  // The slot of the bucket of its text that holds it, -1 where that bucket does not.
  int32_t live_slot;

  // 8-byte blocks covered by the characters and their terminator.
  static int blocks_needed(int length) { return (length + 8) / 8; }
  void get_ref() { ++ref_count; }
  void dec_ref() { --ref_count; }
  int char_capacity() const { return block_capacity * 8 - 1; }
  void set_to_cstr(const char* text, int length);
  void set_char_length(int length);
  void null_terminate();
};

// The engine's string: a handle on a shared buffer of the fixed pool. Never allocates.
class stringx
{
public:
  enum fmtd { fmtd = 0 };
  static constexpr int npos = -1;
  // The longest text a pooled buffer holds.
  static constexpr int max_length = 1022;

  stringx();
  stringx(const char* text_in, int length = -1);
  stringx(const stringx& other);
  explicit stringx(float value);
  explicit stringx(int value);
  explicit stringx(unsigned int value);
  stringx(enum fmtd, const char* format, ...) __attribute__((format(printf, 3, 4)));
  ~stringx();

  stringx& operator=(const stringx& other);
  stringx& operator=(const char* text_in);
  void copy(const char* text_in, int length = -1);
  // As copy, for a text known to hold no zero byte in its first `length` characters.
  void copy_measured(const char* text_in, int length);
  stringx& append(const char* text_in, int length = -1);
  stringx& append(const stringx& other);
  stringx& operator+=(const stringx& other);
  stringx& operator+=(const char* text_in);
  void truncate(int length);
  void make_room(int length);
  void lock();
  void fork_data(int length);

  const char* c_str() const { return text; }
  int length() const { return buffer->char_length; }
  int find(const char* wanted) const;
  int find(int position, char c) const;
  int rfind(char c) const;
  int rfind(char c, int position) const;
  stringx substr(int start, int length = -1) const;
  stringx slice(int start, int end) const;

  void to_upper();
  void to_lower();
  void remove_leading(const char* set);
  void remove_trailing(const char* set);
  stringx read_token(const char* separators, int position, bool skip_leading, bool consume);

  friend bool operator==(const stringx& a, const stringx& b);
  friend bool operator==(const stringx& a, const char* b);
  friend stringx operator+(const stringx& a, const stringx& b);
  friend stringx operator+(const char* a, const stringx& b);
  friend stringx operator+(const stringx& a, const char* b);

private:
  friend struct stringx_pool_probe;
  // Makes words of its buffer, where they are known to hold no zero byte.
  friend class text_file;

  enum measured_text { measured_text = 0 };
  // A text known to hold no zero byte in its first `length` characters.
  stringx(enum measured_text, const char* text_in, int length);

  static constexpr int small_count = 8192;
  static constexpr int medium_count = 2400;
  static constexpr int long_count = 32;
  static constexpr int buffer_count = small_count + medium_count + long_count;
  static constexpr int small_size = 32;
  static constexpr int medium_size = 80;
  static constexpr int long_size = 1024;
  static_assert(max_length == long_size - 2, "the longest buffer holds a text shorter than 1023 characters");
  static_assert(buffer_count <= INT16_MAX, "a cache slot holds a buffer's index in 16 bits");
  static constexpr int medium_pool_start = small_count * small_size;
  static constexpr int long_pool_start = medium_pool_start + medium_count * medium_size;
  static constexpr int pool_size = long_pool_start + long_count * long_size;
  static constexpr int cache_buckets = 256;
  static constexpr int cache_slots = 16;

  // Zero-initialised statics only: the pool is built by the first constructor,
  // whichever translation unit's static data runs it.
  static string_buf strings[buffer_count];
  alignas(8) static char string_pool[pool_size];
  static string_buf* free_small_buffers[small_count];
  static string_buf* free_medium_buffers[medium_count];
  static string_buf* free_long_buffers[long_count];
  static int32_t free_small_buffers_end;
  static int32_t free_medium_buffers_end;
  static int32_t free_long_buffers_end;
  // Each slot's buffer, as its index in `strings`, -1 for an empty slot.
  alignas(32) static int16_t buf_cache[cache_buckets * cache_slots];
  static int32_t buf_cache_lru[cache_buckets];
  // Each slot's length when its buffer was cached (or last seen there), -1 for an empty slot.
  alignas(32) static int16_t buf_cache_length[cache_buckets * cache_slots];
  // The tag of the slot's text (its recorded length and last character) where its buffer has
  // that length now and the slot is its live_slot, else -1: only a slot holding the tag of the
  // text looked up can match, so a lookup reads only the buffers of these.
  alignas(32) static int16_t buf_cache_live[cache_buckets * cache_slots];
  static bool stringx_initialized;
  // Held by a string that could get no buffer: the empty text, never written.
  static string_buf no_buffer;
  // Set while the pool reports a failure, so the report's own string cannot recurse.
  static bool reporting;

  static void init();
  static string_buf* acquire_buffer(const char* text_in, int length);
  // As acquire_buffer, for a text known to hold no zero byte in its first `length` characters.
  static string_buf* acquire_measured(const char* text_in, int length);
  // As acquire_buffer("", 0), without measuring or comparing a text.
  static string_buf* acquire_empty();
  static string_buf* find_empty_buffer(int length, const char* text_in);
  // Reports a text no free buffer holds, once: not while a report is being made.
  [[gnu::noinline]] static void report_no_buffer(int length, const char* text_in);
  static string_buf* find_cached_string(const char* text_in, int length);
  static void add_buf_to_cache(string_buf* buf);
  // Brings the length recorded in the buffer's last cache slot up to date.
  static void retag_cached(const string_buf* buf);
  // Keeps the live slots true after the text or length of a buffer of the pool changed.
  static void note_text(string_buf* buf);
  // note_text and add_buf_to_cache in one, for a buffer just taken from a free stack.
  static void cache_fresh(string_buf* buf);
  // Puts the buffer, absent from the bucket, in the bucket's next slot.
  static void insert_in_cache(string_buf* buf, int bucket);
  static void set_live(int slot, const string_buf* buf);
  static bool is_buffer_mine(const string_buf* buf);
  static int checked_length(const char*& text_in, int length);
  static void release_buffer(string_buf* buf);
  void aggressively_cache_buffer(bool was_empty);
  void take(string_buf* buf);
  bool is_private() const;
  void case_map(const char* to);
  bool equals_text(const char* b) const;
  // a followed by b, as one string.
  static stringx joined(const char* a, int a_length, const char* b, int b_length);

  string_buf* buffer;
  char* text;
};

inline stringx::~stringx()
{
  // Most strings share their buffer: only the last holder frees it.
  if (buffer->ref_count > 1)
    buffer->dec_ref();
  else
    release_buffer(buffer);
}

// A lower-case copy.
inline stringx lower(stringx s)
{
  s.to_lower();
  return s;
}

inline bool operator==(const stringx& a, const char* b)
{
  // Most keyword tests fail at the first character.
  return (b == nullptr || b[0] == a.text[0]) && a.equals_text(b);
}

bool operator==(const stringx& a, const stringx& b);
bool operator!=(const stringx& a, const stringx& b);
bool operator!=(const stringx& a, const char* b);
// Printable ASCII without spaces, as every file, object and function name is: damage that
// reads as a name is not.
bool is_printable_name(const stringx& name);
// a < b, for texts whose first eight bytes agree.
bool ordered_past_first_word(const stringx& a, const stringx& b);

// Signed bytes in order, a prefix first. Most keys of a map differ in their first eight bytes:
// compared here, as one word, without a call.
inline bool operator<(const stringx& a, const stringx& b)
{
  uint64_t x;
  uint64_t y;
  std::memcpy(&x, a.c_str(), 8);
  std::memcpy(&y, b.c_str(), 8);
  if (x == y)
    return ordered_past_first_word(a, b);
  static_assert(std::endian::native == std::endian::little, "the first byte is the word's lowest");
  const int shift = std::countr_zero(x ^ y) & ~7;
  // A pooled text holds no zero byte and is padded with zeros: a 0 here ends the shorter text.
  const auto p = static_cast<signed char>(x >> shift);
  const auto q = static_cast<signed char>(y >> shift);
  return p == 0 || (q != 0 && p < q);
}

stringx operator+(const stringx& a, const stringx& b);
stringx operator+(const char* a, const stringx& b);
stringx operator+(const stringx& a, const char* b);
