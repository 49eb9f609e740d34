/*
 * Keeps a pool of reference-counted strings in fixed buffers of three sizes, as a model to compare
 * another pool with. Text is first looked up in a cache bucketed by first byte, and only a miss
 * copies it into a buffer popped from a free stack. Edits first get a buffer no other string
 * holds, then appends look for a live equal text to share. All strings use the same static pool,
 * and load must fill it before they can hold text; save returns it for comparison.
 */
#include "stringx_reference.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
constexpr int reference_small_count = 8192;
constexpr int reference_medium_count = 2400;
constexpr int reference_long_count = 32;
constexpr int reference_buffer_count = reference_small_count + reference_medium_count + reference_long_count;
constexpr int reference_small_size = 32;
constexpr int reference_medium_size = 80;
constexpr int reference_long_size = 1024;
// The classes lie end to end: 8192 * 32 = 262144 bytes of small buffers, 192000 of medium ones up
// to 454144, then 32768 of long ones, 486912 in all.
constexpr int reference_medium_start = reference_small_count * reference_small_size;
constexpr int reference_long_start = reference_medium_start + reference_medium_count * reference_medium_size;
constexpr int reference_pool_size = reference_long_start + reference_long_count * reference_long_size;
constexpr int reference_slots = 16;
constexpr int reference_buckets = 256;

struct reference_pool
{
  alignas(8) char chars[reference_pool_size];
  std::vector<int> free_stacks[3];
  int cache[reference_buckets * reference_slots];
  int16_t lengths[reference_buckets * reference_slots];
  // Slot numbers in the whole cache, not within the bucket: bucket 2 cycles through 32 to 47.
  int cursors[reference_buckets];
};

reference_pool pool;
alignas(8) char reference_empty_chars[8];

int reference_bucket_of(const char* text, int length)
{
  // The cast keeps bytes above 127 from giving a negative bucket. Empty text goes to bucket 0.
  return length > 0 ? static_cast<unsigned char>(text[0]) : 0;
}

int reference_class_of(int index)
{
  return index < reference_small_count ? 0 : index < reference_small_count + reference_medium_count ? 1 : 2;
}
} // namespace

namespace
{
// Finds a buffer's characters from its index alone: 8193 is the second medium buffer, at 262144 +
// 80.
char* reference_chars_of(int index)
{
  if (index < reference_small_count)
    return pool.chars + index * reference_small_size;
  if (index < reference_small_count + reference_medium_count)
    return pool.chars + reference_medium_start + (index - reference_small_count) * reference_medium_size;
  return pool.chars + reference_long_start + (index - reference_small_count - reference_medium_count) * reference_long_size;
}
} // namespace

void reference_string::buf::set_char_length(int length)
{
  char_length = length;
  // Counts 8-byte blocks with the terminator included: 7 characters take one block, 8 take two.
  blocks_used = (length + 8) / 8;
  // Clearing to the end of the buffer terminates the text and removes leftovers of a longer one,
  // so the pool's bytes depend only on its texts. The length must be below the capacity in bytes.
  std::memset(chars + length, 0, static_cast<std::size_t>(block_capacity * 8 - length));
}

reference_string::buf* reference_string::strings()
{
  static buf all[reference_buffer_count];
  return all;
}

string_pool_state reference_string::save()
{
  string_pool_state state;
  const buf* all = strings();
  for (int i = 0; i < reference_buffer_count; ++i)
  {
    const buf& b = all[i];
    state.buffers.push_back({b.ref_count, b.char_length, b.blocks_used, b.block_capacity, b.cache_slot});
  }
  state.chars.assign(pool.chars, pool.chars + reference_pool_size);
  state.free_small = pool.free_stacks[0];
  state.free_medium = pool.free_stacks[1];
  state.free_long = pool.free_stacks[2];
  state.cache.assign(std::begin(pool.cache), std::end(pool.cache));
  state.cache_lengths.assign(std::begin(pool.lengths), std::end(pool.lengths));
  state.cursors.assign(std::begin(pool.cursors), std::end(pool.cursors));
  return state;
}

void reference_string::load(const string_pool_state& state)
{
  buf* all = strings();
  for (int i = 0; i < reference_buffer_count; ++i)
  {
    const string_pool_state::buffer& b = state.buffers[static_cast<std::size_t>(i)];
    // The saved state holds no addresses, so each character pointer is worked out again from the
    // index.
    all[i] = {reference_chars_of(i), b.ref_count, b.char_length, b.blocks_used, b.block_capacity, b.cache_slot};
  }
  std::copy(state.chars.begin(), state.chars.end(), pool.chars);
  pool.free_stacks[0] = state.free_small;
  pool.free_stacks[1] = state.free_medium;
  pool.free_stacks[2] = state.free_long;
  std::copy(state.cache.begin(), state.cache.end(), pool.cache);
  std::copy(state.cache_lengths.begin(), state.cache_lengths.end(), pool.lengths);
  std::copy(state.cursors.begin(), state.cursors.end(), pool.cursors);
}

// Gives -1 for the fallback buffer, which has no place in the pool.
int reference_string::index() const
{
  return is_buffer_mine(buffer) ? static_cast<int>(buffer - strings()) : -1;
}

bool reference_string::is_buffer_mine(const buf* b)
{
  const buf* all = strings();
  return b >= all && b < all + reference_buffer_count;
}

// Picks the smallest class by strict bounds: 30 characters go to a small buffer, 31 to a medium
// one, and 1023 or more get null. An empty class falls through to the next larger. The buffer
// comes back with one reference, which belongs to the caller.
reference_string::buf* reference_string::find_empty_buffer(int length)
{
  buf* all = strings();
  const int first_class = length < 31 ? 0 : length < 79 ? 1 : 2;
  for (int c = first_class; c < 3 && length < 1023; ++c)
  {
    std::vector<int>& stack = pool.free_stacks[c];
    while (!stack.empty())
    {
      const int index = stack.back();
      stack.pop_back();
      // An entry that names no buffer, or one in use again, is popped and dropped for good.
      if (index >= 0 && all[index].ref_count <= 0)
      {
        all[index].ref_count = 1;
        return all + index;
      }
    }
  }
  return nullptr;
}

// Returns the first live buffer in the bucket with this text, with a reference added for the
// caller, or null.
reference_string::buf* reference_string::find_cached_string(const char* text_in, int length)
{
  buf* all = strings();
  const int first = reference_bucket_of(text_in, length) * reference_slots;
  for (int slot = first; slot < first + reference_slots; ++slot)
  {
    if (pool.lengths[slot] != length || pool.cache[slot] < 0)
      continue;
    buf* b = all + pool.cache[slot];
    // The recorded length is only a filter and may be out of date, so the buffer's own length is
    // checked too. Freed buffers keep their slots and characters, and the reference count keeps
    // them from matching.
    if (b->char_length == length && b->ref_count > 0 && std::memcmp(b->chars, text_in, static_cast<std::size_t>(length)) == 0)
    {
      ++b->ref_count;
      return b;
    }
  }
  return nullptr;
}

void reference_string::retag_cached(const buf* b)
{
  const int slot = b->cache_slot;
  // Another buffer may have taken the slot since, and its recorded length must not be changed.
  if (slot >= 0 && pool.cache[slot] == b - strings())
    pool.lengths[slot] = static_cast<int16_t>(b->char_length);
}

// Lists the buffer in the bucket of its present text. If it is there already, only the recorded
// length is refreshed; otherwise it overwrites the slot at the cursor, which then moves on and
// wraps, from 47 back to 32 in bucket 2.
void reference_string::add_buf_to_cache(buf* b)
{
  if (!is_buffer_mine(b))
    return;
  const int index = static_cast<int>(b - strings());
  const int bucket = reference_bucket_of(b->chars, b->char_length);
  const int first = bucket * reference_slots;
  const int* held = std::find(pool.cache + first, pool.cache + first + reference_slots, index);
  if (held != pool.cache + first + reference_slots)
  {
    pool.lengths[held - pool.cache] = static_cast<int16_t>(b->char_length);
    return;
  }
  int& cursor = pool.cursors[bucket];
  pool.cache[cursor] = index;
  pool.lengths[cursor] = static_cast<int16_t>(b->char_length);
  // The buffer may still be listed in a bucket of an earlier text; this names only the newest
  // slot.
  b->cache_slot = cursor;
  cursor = cursor + 1 == first + reference_slots ? first : cursor + 1;
}

reference_string::buf* reference_string::acquire_empty()
{
  return acquire_buffer("", 0);
}

// A negative length means the text is measured up to its terminator. The result carries one
// reference for the caller and is never null.
reference_string::buf* reference_string::acquire_buffer(const char* text_in, int length)
{
  if (length < 0)
    length = static_cast<int>(std::strlen(text_in));
  if (buf* hit = find_cached_string(text_in, length))
    return hit;
  // Stands in for every string that finds no buffer. It lies outside the pool, so releasing it
  // never puts it on a free stack.
  static buf empty = {reference_empty_chars, 1, 0, 1, 1, -1};
  buf* b = find_empty_buffer(length);
  if (b == nullptr)
  {
    ++empty.ref_count;
    return &empty;
  }
  std::memcpy(b->chars, text_in, static_cast<std::size_t>(length));
  b->set_char_length(length);
  add_buf_to_cache(b);
  return b;
}

// The last release pushes the buffer on its class's stack, so the one freed last is reused first.
// Its characters and cache slots stay as they are.
void reference_string::release_buffer(buf* b)
{
  --b->ref_count;
  if (b->ref_count != 0 || !is_buffer_mine(b))
    return;
  const int index = static_cast<int>(b - strings());
  pool.free_stacks[reference_class_of(index)].push_back(index);
}

void reference_string::take(buf* b)
{
  buffer = b;
  text = b->chars;
}

bool reference_string::is_private() const
{
  return is_buffer_mine(buffer) && buffer->ref_count == 1;
}

// Called after an edit in place. The recorded length is renewed first, or the lookup would pass
// over this buffer's own slot.
void reference_string::aggressively_cache_buffer(bool was_empty)
{
  retag_cached(buffer);
  buf* hit = find_cached_string(text, buffer->char_length);
  // The lookup counted a reference for a string that already holds this buffer, so it is taken
  // back. If another buffer has the text, that one is adopted instead, with the reference the
  // lookup added.
  if (hit == buffer)
    --buffer->ref_count;
  else if (hit != nullptr)
  {
    release_buffer(buffer);
    take(hit);
    return;
  }
  // Empty text is filed in bucket 0, so a string that grew from nothing needs a slot in the bucket
  // of its new first byte.
  if (was_empty)
    add_buf_to_cache(buffer);
}

reference_string::reference_string()
{
  take(acquire_empty());
}

reference_string::reference_string(const char* text_in, int length)
{
  take(acquire_buffer(text_in, length));
}

reference_string::reference_string(const reference_string& other) : buffer(other.buffer), text(other.text)
{
  ++buffer->ref_count;
}

reference_string::~reference_string()
{
  release_buffer(buffer);
}

reference_string& reference_string::operator=(const reference_string& other)
{
  if (this == &other)
    return *this;
  buf* shared = other.buffer;
  // Counted before the release, so that two strings already sharing a buffer don't drop it to 0 on
  // the way.
  ++shared->ref_count;
  release_buffer(buffer);
  take(shared);
  add_buf_to_cache(shared);
  return *this;
}

void reference_string::copy(const char* text_in, int length)
{
  // The old buffer is released last because text_in may point into it, as when a string takes part
  // of itself.
  buf* old = buffer;
  take(acquire_buffer(text_in, length));
  release_buffer(old);
}

// Leaves the string's text unchanged if no buffer is found for the longer one. A small buffer
// holds up to 31 characters in place, so 28 + 5 = 33 moves to a larger class.
void reference_string::append(const char* text_in, int length)
{
  const int old_length = buffer->char_length;
  const int new_length = old_length + length;
  lock();
  make_room(new_length);
  if (!is_private() || buffer->block_capacity * 8 - 1 < new_length)
    return;
  // The source may be this string's own text, so the ranges are not assumed to be apart.
  std::memmove(buffer->chars + old_length, text_in, static_cast<std::size_t>(length));
  buffer->set_char_length(new_length);
  aggressively_cache_buffer(old_length == 0);
}

// Out-of-range lengths are clamped. A shared string is copied out first so that other holders keep
// the full text, and if no buffer is free it stays uncut.
void reference_string::truncate(int length)
{
  length = std::clamp(length, 0, buffer->char_length);
  lock();
  if (is_private())
    buffer->set_char_length(length);
}

void reference_string::make_room(int length)
{
  if (buffer->block_capacity * 8 - 1 < length)
    fork_data(length);
}

// The fallback buffer is replaced too, whatever its count, since its characters belong to every
// string without room.
void reference_string::lock()
{
  if (!is_buffer_mine(buffer) || buffer->ref_count > 1)
    fork_data(-1);
}

// Moves the text to a buffer of its own with room for length characters, or for the present text
// if length is negative. With no buffer free it changes nothing and reports nothing, so callers
// check is_private afterwards.
void reference_string::fork_data(int length)
{
  const int current = buffer->char_length;
  if (length < 0)
    length = current;
  buf* fresh = find_empty_buffer(length);
  if (fresh == nullptr)
    return;
  const int kept = std::min(length, current);
  std::memcpy(fresh->chars, text, static_cast<std::size_t>(kept));
  fresh->set_char_length(kept);
  release_buffer(buffer);
  take(fresh);
}

void reference_string::case_map(bool upper)
{
  std::string mapped(text, static_cast<std::size_t>(buffer->char_length));
  for (char& ch : mapped)
  {
    // The C case functions are defined only for unsigned char values and EOF, so a plain negative
    // char can't be passed.
    const auto c = static_cast<unsigned char>(ch);
    ch = static_cast<char>(c == 0xFF ? c : upper ? std::toupper(c) : std::tolower(c));
  }
  // Edited in place where no other string holds the buffer; a shared one is left alone when
  // the case changes nothing, else the string takes the mapped text as a copy would.
  if (is_private())
    std::memcpy(text, mapped.data(), mapped.size());
  else if (mapped != text)
    copy(mapped.c_str(), static_cast<int>(mapped.size()));
}

void reference_string::to_lower()
{
  case_map(false);
}

void reference_string::to_upper()
{
  case_map(true);
}

reference_string reference_string::substr(int start, int length) const
{
  if (start == 0 && length == -1)
    return *this;
  // A negative start moves to 0 without shortening the length: (-4, 2) of "abcdef" gives "ab".
  start = std::max(start, 0);
  const int total = buffer->char_length;
  if (start > total)
    return reference_string();
  // Compared with what is left after start, so a huge length can't overflow a sum: (2, 100) of six
  // characters gives 4.
  if (length < 0 || length > total - start)
    length = total - start;
  return reference_string(text + start, length);
}
