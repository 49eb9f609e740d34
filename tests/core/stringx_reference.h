#pragma once

#include <cstdint>
#include <vector>

// The string pool's whole state, buffers named by their index in the pool.
struct string_pool_state
{
  struct buffer
  {
    int32_t ref_count;
    int32_t char_length;
    int32_t blocks_used;
    int32_t block_capacity;
    int32_t cache_slot;
    bool operator==(const buffer&) const = default;
  };
  std::vector<buffer> buffers;
  std::vector<char> chars;
  // Free stacks, -1 for an entry that names no buffer.
  std::vector<int> free_small;
  std::vector<int> free_medium;
  std::vector<int> free_long;
  // Each cache slot's buffer (-1 for none), its recorded length and each bucket's next slot.
  std::vector<int> cache;
  std::vector<int16_t> cache_lengths;
  std::vector<int> cursors;
  bool operator==(const string_pool_state&) const = default;
};

// The pooled string as it was before its cache kept live slots: each slot's recorded length
// filters a lookup and a cached buffer is searched for in its bucket. Run beside stringx from
// the same state, it must share, take and free the very buffers stringx does.
class reference_string
{
public:
  reference_string();
  reference_string(const char* text_in, int length = -1);
  reference_string(const reference_string& other);
  ~reference_string();
  reference_string& operator=(const reference_string& other);
  void copy(const char* text_in, int length);
  void append(const char* text_in, int length);
  void truncate(int length);
  void to_lower();
  void to_upper();
  reference_string substr(int start, int length) const;

  const char* c_str() const { return text; }
  int index() const;

  static string_pool_state save();
  // Takes the state of a pool of the same sizes; no reference string may be alive.
  static void load(const string_pool_state& state);

private:
  struct buf
  {
    char* chars;
    int32_t ref_count;
    int32_t char_length;
    int32_t blocks_used;
    int32_t block_capacity;
    int32_t cache_slot;
    void set_char_length(int length);
  };

  // Every buffer of the pool, in pool order.
  static buf* strings();
  static buf* acquire_buffer(const char* text_in, int length);
  static buf* acquire_empty();
  static buf* find_empty_buffer(int length);
  static buf* find_cached_string(const char* text_in, int length);
  static void add_buf_to_cache(buf* b);
  static void retag_cached(const buf* b);
  static bool is_buffer_mine(const buf* b);
  static void release_buffer(buf* b);
  void aggressively_cache_buffer(bool was_empty);
  void take(buf* b);
  bool is_private() const;
  void make_room(int length);
  void lock();
  void fork_data(int length);
  void case_map(bool upper);

  buf* buffer;
  char* text;
};
