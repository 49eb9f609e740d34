#include "core/stringx.h"
#include "core/error.h"
#include "stringx_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Reads the pool's bookkeeping, which the string interface keeps private.
struct stringx_pool_probe
{
  static const string_buf* buffer(const stringx& s) { return s.buffer; }
  static int capacity(const stringx& s) { return s.buffer->block_capacity; }
  static int refs(const stringx& s) { return s.buffer->ref_count; }
  static int free_small() { return stringx::free_small_buffers_end; }
  static int free_medium() { return stringx::free_medium_buffers_end; }
  static int free_long() { return stringx::free_long_buffers_end; }
  static std::vector<const string_buf*> cache()
  {
    std::vector<const string_buf*> slots;
    for (const int16_t index : stringx::buf_cache)
      slots.push_back(index >= 0 ? stringx::strings + index : nullptr);
    return slots;
  }
  static int cursor(int bucket) { return stringx::buf_cache_lru[bucket]; }
  // A bucket of control characters none of whose slots holds a free buffer, so that a fresh
  // text there takes a new slot whatever texts earlier tests left; 0 for none.
  static int bucket_without_free_buffers()
  {
    for (int bucket = 1; bucket < 32; ++bucket)
    {
      const int16_t* slots = stringx::buf_cache + bucket * 16;
      if (std::none_of(slots, slots + 16, [](int16_t i) { return i >= 0 && stringx::strings[i].ref_count == 0; }))
        return bucket;
    }
    return 0;
  }
  static int index(const stringx& s) { return stringx::is_buffer_mine(s.buffer) ? static_cast<int>(s.buffer - stringx::strings) : -1; }
  static string_pool_state state(bool with_chars)
  {
    string_pool_state state;
    for (const string_buf& b : stringx::strings)
      state.buffers.push_back({b.ref_count, b.char_length, b.blocks_used, b.block_capacity, b.cache_slot});
    if (with_chars)
      state.chars.assign(std::begin(stringx::string_pool), std::end(stringx::string_pool));
    state.free_small = indexes(stringx::free_small_buffers, stringx::free_small_buffers_end);
    state.free_medium = indexes(stringx::free_medium_buffers, stringx::free_medium_buffers_end);
    state.free_long = indexes(stringx::free_long_buffers, stringx::free_long_buffers_end);
    state.cache.assign(std::begin(stringx::buf_cache), std::end(stringx::buf_cache));
    state.cache_lengths.assign(std::begin(stringx::buf_cache_length), std::end(stringx::buf_cache_length));
    state.cursors.assign(std::begin(stringx::buf_cache_lru), std::end(stringx::buf_cache_lru));
    return state;
  }
  static std::vector<int> indexes(string_buf* const* entries, int end)
  {
    std::vector<int> out;
    for (int i = 0; i < end; ++i)
      out.push_back(entries[i] != nullptr ? static_cast<int>(entries[i] - stringx::strings) : -1);
    return out;
  }
};

using probe = stringx_pool_probe;

namespace
{
// Holds distinct strings until the class's free stack is empty.
void drain(std::vector<stringx>& held, int (*free_count)(), const char* tag)
{
  while (free_count() > 0)
    held.emplace_back(stringx::fmtd, "%s%zu", tag, held.size());
}
}

TEST(stringx_pool, class_follows_length_with_strict_bounds)
{
  const struct
  {
    int length;
    int capacity;
  } cases[] = {{0, 4}, {30, 4}, {31, 10}, {78, 10}, {79, 128}, {1022, 128}};
  for (const auto& c : cases)
  {
    const std::string text(c.length, 'k');
    const stringx s(text.c_str());
    EXPECT_EQ(probe::capacity(s), c.capacity) << c.length;
    EXPECT_EQ(s.length(), c.length);
    EXPECT_EQ(s, text.c_str());
  }
}

TEST(stringx_pool, too_long_text_is_reported_and_left_empty)
{
  const std::string text(1023, 'L');
  testing::internal::CaptureStderr();
  const stringx s(text.c_str());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("String [" + text + "] too long. Bad, bad, bad.\n"), std::string::npos);
  EXPECT_NE(out.find("Out of string buffers, can't fit string:\n[" + text + "]\n"), std::string::npos);
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.length(), 0);
}

TEST(stringx_pool, empty_stack_falls_back_to_larger_class_then_reports)
{
  const stringx builds_the_pool;
  const int small = probe::free_small();
  const int medium = probe::free_medium();
  const int large = probe::free_long();
  {
    std::vector<stringx> held;
    held.reserve(small + medium + large);
    drain(held, probe::free_small, "s");
    const stringx in_medium("short-a");
    EXPECT_EQ(probe::capacity(in_medium), 10);
    drain(held, probe::free_medium, "m");
    const stringx in_long("short-b");
    EXPECT_EQ(probe::capacity(in_long), 128);
    drain(held, probe::free_long, "l");

    testing::internal::CaptureStderr();
    stringx none("no-room");
    none.append("more");
    none.to_upper();
    error("still reporting %d", 7);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Out of string buffers, can't fit string:\n[no-room]\n"), std::string::npos);
    EXPECT_NE(out.find("still reporting 7\n"), std::string::npos);
    ASSERT_NE(none.c_str(), nullptr);
    EXPECT_EQ(none, "");

    // A live text is still shared without a free buffer.
    const stringx again(held.front());
    EXPECT_EQ(probe::buffer(again), probe::buffer(held.front()));
    // A shared text whose case would change finds no buffer for it, and stays as it was.
    testing::internal::CaptureStderr();
    stringx shared(held.front());
    shared.to_upper();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Out of string buffers"), std::string::npos);
    EXPECT_EQ(shared, held.front());
  }
  EXPECT_EQ(probe::free_small(), small);
  EXPECT_EQ(probe::free_medium(), medium);
  EXPECT_EQ(probe::free_long(), large);
}

TEST(stringx_pool, explicit_length_past_the_text_is_reported_and_clipped)
{
  testing::internal::CaptureStderr();
  const stringx s("abc", 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid length 5 for string 'abc'.\n");
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(stringx("abcdef", 2), "ab");
}

// A small buffer taken back from a full-length text holds each shorter text, then zeros to its end
// (the empty text is never written: it is found cached).
TEST(stringx_pool, a_reused_small_buffer_holds_the_new_text_then_zeros)
{
  for (int length = 1; length <= 30; ++length)
  {
    const string_buf* dirty = nullptr;
    {
      const stringx full(std::string(30, '\xff').c_str());
      dirty = probe::buffer(full);
    }
    std::string text;
    for (int k = 0; k < length; ++k)
      text.push_back(static_cast<char>('A' + (k * 5 + length) % 26));
    const stringx s(text.c_str(), length);
    ASSERT_EQ(probe::buffer(s), dirty) << length;
    EXPECT_EQ(s.length(), length);
    EXPECT_EQ(std::string(s.c_str(), 32), text + std::string(32 - length, '\0')) << length;
    EXPECT_EQ(s, stringx(text.c_str()));
  }
}

TEST(stringx_pool, null_texts_are_empty)
{
  EXPECT_EQ(stringx(nullptr), "");
  stringx s("keep");
  s.append(nullptr);
  EXPECT_EQ(s, "keep");
  s.copy(nullptr);
  EXPECT_EQ(s, "");
}

TEST(stringx_sharing, equal_texts_share_until_one_changes)
{
  const struct
  {
    const char* name;
    void (*edit)(stringx&);
    const char* result;
  } edits[] = {
      {"append", [](stringx& s) { s.append("!"); }, "share-me!"},
      {"to_upper", [](stringx& s) { s.to_upper(); }, "SHARE-ME"},
      {"truncate", [](stringx& s) { s.truncate(5); }, "share"},
  };
  for (const auto& e : edits)
  {
    const stringx a("share-me");
    stringx b("share-me");
    ASSERT_EQ(probe::buffer(a), probe::buffer(b)) << e.name;
    EXPECT_EQ(probe::refs(a), 2);
    e.edit(b);
    EXPECT_EQ(b, e.result) << e.name;
    EXPECT_EQ(a, "share-me") << e.name;
    EXPECT_NE(probe::buffer(a), probe::buffer(b));
    EXPECT_EQ(probe::refs(a), 1);
  }
}

TEST(stringx_sharing, copies_and_self_assignment_copy_no_characters)
{
  stringx a("handle-only");
  const stringx b(a);
  EXPECT_EQ(probe::buffer(a), probe::buffer(b));
  EXPECT_EQ(probe::refs(a), 2);
  stringx& same = a;
  a = same;
  EXPECT_EQ(probe::refs(a), 2);
  EXPECT_EQ(a, "handle-only");
}

TEST(stringx_sharing, append_shares_a_live_buffer_with_the_same_text)
{
  // A bucket no other case fills: a stale slot naming the growing buffer itself would match first.
  const stringx whole("~bc-aggr");
  stringx grown("~bc-ag");
  grown.append("gr");
  EXPECT_EQ(probe::buffer(grown), probe::buffer(whole));
  EXPECT_EQ(probe::refs(whole), 2);
}

// A cached buffer whose text changed length since it was cached is still found by its new text:
// once reused for a longer text from the free stack, once grown in place.
TEST(stringx_sharing, a_cached_buffer_is_found_at_the_length_it_has_now)
{
  const string_buf* freed = nullptr;
  {
    const stringx first("\x02reuse");
    freed = probe::buffer(first);
  }
  const stringx longer("\x02reused-longer");
  ASSERT_EQ(probe::buffer(longer), freed);
  const stringx again("\x02reused-longer");
  EXPECT_EQ(probe::buffer(again), probe::buffer(longer));

  stringx grown("\x03gro");
  grown.append("wn-in-place");
  const stringx same("\x03grown-in-place");
  EXPECT_EQ(probe::buffer(same), probe::buffer(grown));
  EXPECT_EQ(probe::refs(same), 2);
}

// Texts of every length up to 40 against each change of one byte: only the same text shares.
TEST(stringx_sharing, a_text_one_byte_apart_shares_no_buffer_at_any_length_or_place)
{
  for (int length = 1; length <= 40; ++length)
  {
    std::string base(static_cast<std::size_t>(length), 'q');
    base[0] = '\x05';
    for (int i = 1; i < length; ++i)
      base[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 7) % 26);
    const stringx a(base.c_str());
    EXPECT_EQ(probe::buffer(stringx(base.c_str())), probe::buffer(a)) << length;
    for (int at = 1; at < length; ++at)
    {
      std::string other = base;
      other[static_cast<std::size_t>(at)] ^= 0x20;
      const stringx b(other.c_str());
      ASSERT_NE(probe::buffer(b), probe::buffer(a)) << length << " at " << at;
      EXPECT_EQ(b, other.c_str());
    }
  }
}

TEST(stringx_sharing, assigning_part_of_itself_keeps_the_text)
{
  stringx s("unique-self-text");
  s = s.c_str() + 7;
  EXPECT_EQ(s, "self-text");
  s.copy(s.c_str(), 4);
  EXPECT_EQ(s, "self");
  s.append(s);
  EXPECT_EQ(s, "selfself");
}

TEST(stringx_cache, seventeenth_text_of_a_bucket_overwrites_its_oldest_slot)
{
  const stringx builds_the_pool;
  const int bucket = probe::bucket_without_free_buffers();
  ASSERT_GT(bucket, 0);
  const int first = bucket * 16;
  const int start = probe::cursor(bucket);
  const std::vector<const string_buf*> before = probe::cache();
  std::vector<stringx> held;
  for (int i = 0; i < 17; ++i)
    held.emplace_back(stringx::fmtd, "%cround-%d", static_cast<char>(bucket), i);

  const std::vector<const string_buf*> after = probe::cache();
  for (int slot = 0; slot < 4096; ++slot)
  {
    if (slot < first || slot >= first + 16)
    {
      EXPECT_EQ(after[slot], before[slot]) << slot;
    }
  }
  EXPECT_EQ(after[start], probe::buffer(held[16]));
  const int next = first + (start - first + 1) % 16;
  EXPECT_EQ(after[next], probe::buffer(held[1]));
  EXPECT_EQ(probe::cursor(bucket), next);
}

// Random edits of strings whose texts crowd a few buckets, run on the pool and on the reference
// from the same state: every string must hold the buffer of the same index, and the buffers,
// free stacks and cache must stay the same. Short texts of few letters meet often; case maps
// move a buffer between two buckets; freed buffers come back with their old slots.
TEST(stringx_cache, edits_share_take_and_free_the_buffers_the_reference_pool_does)
{
  const stringx builds_the_pool;
  const string_pool_state start = probe::state(true);
  reference_string::load(start);
  constexpr int held_count = 40;
  std::vector<stringx> pooled(held_count);
  std::vector<reference_string> reference(held_count);
  std::mt19937 random(45);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char firsts[] = {'\x90', '\x91', 'a', 'A'};
  auto text = [&]
  {
    const int length = pick(4) == 0 ? pick(60) : pick(6);
    std::string t;
    for (int i = 0; i < length; ++i)
      t += i == 0 ? firsts[pick(4)] : "aAbB"[pick(4)];
    return t;
  };
  for (int step = 0; step < 4000; ++step)
  {
    const int i = pick(held_count);
    const int j = pick(held_count);
    const std::string t = text();
    const int n = static_cast<int>(t.size());
    const int op = pick(10);
    switch (op)
    {
    case 0:
      pooled[i] = stringx(t.c_str(), n);
      reference[i] = reference_string(t.c_str(), n);
      break;
    case 1:
      pooled[i] = pooled[j];
      reference[i] = reference[j];
      break;
    case 2:
      pooled[i].copy(t.c_str(), n);
      reference[i].copy(t.c_str(), n);
      break;
    case 3:
      // Within the small and medium buffers: a report would make strings of its own.
      if (pooled[i].length() + n < 79)
      {
        pooled[i].append(t.c_str(), n);
        reference[i].append(t.c_str(), n);
      }
      break;
    case 4:
      pooled[i].truncate(pick(6));
      reference[i].truncate(pooled[i].length());
      break;
    case 5:
      pooled[i].to_lower();
      reference[i].to_lower();
      break;
    case 6:
      pooled[i].to_upper();
      reference[i].to_upper();
      break;
    case 7:
    {
      const int from = pick(4);
      const int length = pick(5) - 1;
      pooled[i] = pooled[j].substr(from, length);
      reference[i] = reference[j].substr(from, length);
      break;
    }
    case 8:
      pooled[i] = stringx();
      reference[i] = reference_string();
      break;
    default:
    {
      const stringx dropped(t.c_str(), n);
      const reference_string dropped_too(t.c_str(), n);
      ASSERT_EQ(probe::index(dropped), dropped_too.index()) << step;
    }
    }
    for (int k = 0; k < held_count; ++k)
    {
      ASSERT_STREQ(pooled[k].c_str(), reference[k].c_str()) << step << " op " << op;
      ASSERT_EQ(probe::index(pooled[k]), reference[k].index()) << step << " op " << op << " string " << k;
    }
    if (step % 25 != 24)
      continue;
    const bool with_chars = step % 500 == 499;
    string_pool_state expected = reference_string::save();
    if (!with_chars)
      expected.chars.clear();
    const string_pool_state now = probe::state(with_chars);
    ASSERT_EQ(now.buffers, expected.buffers) << step << " op " << op;
    ASSERT_EQ(now.free_small, expected.free_small) << step;
    ASSERT_EQ(now.free_medium, expected.free_medium) << step;
    ASSERT_EQ(now.free_long, expected.free_long) << step;
    ASSERT_EQ(now.cache, expected.cache) << step;
    ASSERT_EQ(now.cache_lengths, expected.cache_lengths) << step;
    ASSERT_EQ(now.cursors, expected.cursors) << step;
    ASSERT_TRUE(now.chars == expected.chars) << step;
  }
}

// A shared string that an append makes too long is copied out first and then left as it was,
// in a buffer just freed from another bucket: assigning it caches it in its own bucket.
TEST(stringx_cache, a_string_copied_out_by_an_append_without_room_is_cached_by_its_own_text)
{
  std::optional<stringx> first(std::in_place, "\x06shared");
  stringx copy = *first;
  {
    const stringx dropped("\x07other-bucket");
  }
  const std::string too_long(1100, 'z');
  testing::internal::CaptureStderr();
  copy.append(too_long.c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
  ASSERT_EQ(copy, "\x06shared");
  ASSERT_NE(probe::buffer(copy), probe::buffer(*first));
  stringx assigned;
  assigned = copy;
  first.reset();
  EXPECT_EQ(probe::buffer(stringx("\x06shared")), probe::buffer(copy));
}

// A new empty string takes the buffer a lookup of the empty text finds: the first bucket is
// filled with more empty buffers than it holds, as assigning strings cut to nothing caches them,
// and then they are dropped one by one, each leaving its slot to a buffer no string holds.
TEST(stringx_cache, a_new_empty_string_takes_the_buffer_the_lookup_of_the_empty_text_finds)
{
  for (int round = 0; round < 3; ++round)
  {
    std::vector<stringx> empties(20);
    for (int i = 0; i < 20; ++i)
    {
      stringx cut(stringx::fmtd, "\x05cut-%d-%d", round, i);
      cut.truncate(0);
      empties[i] = cut;
    }
    for (int i = 0; i < 20; ++i)
    {
      if ((i + round) % 3 != 0)
        empties[i] = stringx("\x05dropped");
      const stringx looked_up("", 0);
      const stringx fresh;
      ASSERT_EQ(probe::buffer(fresh), probe::buffer(looked_up)) << round << " " << i;
    }
  }
}

TEST(stringx_text, numbers_and_formatting)
{
  EXPECT_EQ(stringx(1.5f), "1.500");
  EXPECT_EQ(stringx(-3), "-3");
  EXPECT_EQ(stringx(4000000000u), "4000000000");
  EXPECT_EQ(stringx(stringx::fmtd, "%s-%02d", "lvl", 7), "lvl-07");
}

// Numbers become text as the C library's "%0.3f", "%i" and "%u" write them: the halfway
// thousandths rounded to even, the sign of a value that rounds to 0 kept, the largest values
// in full. A sweep through every exponent compares the rest.
TEST(stringx_text, numbers_are_written_as_the_c_library_writes_them)
{
  char text[64];
  const auto printed_float = [&](float f) {
    return std::string(text, std::snprintf(text, sizeof text, "%0.3f", f));
  };
  const float edges[] = {0.0f, -0.0f, 0.0625f, 0.1875f, 0.0005f, -0.0004f, 2.5e-4f, 1e-45f, -1e-45f, 0.9995f,
                         999.9995f, 16777215.0f, 16777216.0f, 1073741823.0f, 2147483520.0f, 2147483648.0f,
                         -2147483648.0f, 3.4028235e38f, -3.4028235e38f, INFINITY, -INFINITY, NAN};
  for (float f : edges)
    EXPECT_EQ(std::string(stringx(f).c_str()), printed_float(f)) << f;
  for (std::uint32_t bits = 0; bits < 0xFF800000u; bits += 0x0003F1E7u)
  {
    const float f = std::bit_cast<float>(bits);
    ASSERT_EQ(std::string(stringx(f).c_str()), printed_float(f)) << std::hexfloat << f;
  }
  for (int i : {0, 7, -7, 2147483647, -2147483647 - 1})
    EXPECT_EQ(std::string(stringx(i).c_str()), std::string(text, std::snprintf(text, sizeof text, "%i", i)));
  for (unsigned u : {0u, 4294967295u})
    EXPECT_EQ(std::string(stringx(u).c_str()), std::string(text, std::snprintf(text, sizeof text, "%u", u)));
}

TEST(stringx_text, formatting_past_its_buffer_is_cut_and_reported)
{
  const std::string big(2000, 'f');
  testing::internal::CaptureStderr();
  const stringx s(stringx::fmtd, "%s", big.c_str());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("String [" + big.substr(0, 1023) + "] too long"), std::string::npos);
  EXPECT_EQ(s, "");
}

TEST(stringx_text, searches)
{
  const stringx s("abcdef");
  EXPECT_EQ(s.find("cd"), 2);
  EXPECT_EQ(s.find(""), 0);
  EXPECT_EQ(s.find("x"), stringx::npos);
  EXPECT_EQ(s.find(6, 'a'), -1);
  EXPECT_EQ(s.find(1, 'e'), 4);
  EXPECT_EQ(s.rfind('f', 6), 5);
  EXPECT_EQ(s.rfind('b', 0), -1);
  EXPECT_EQ(s.rfind('a'), 0);
  EXPECT_EQ(stringx("").rfind('a'), -1);
}

TEST(stringx_text, substr_and_slice)
{
  const stringx s("abcdef");
  EXPECT_EQ(probe::buffer(s.substr(0, -1)), probe::buffer(s));
  const struct
  {
    int start;
    int length;
    const char* result;
  } parts[] = {{2, 100, "cdef"}, {7, 1, ""}, {6, 1, ""}, {1, 2, "bc"}, {-4, 2, "ab"}};
  for (const auto& p : parts)
    EXPECT_EQ(s.substr(p.start, p.length), p.result) << p.start << "," << p.length;
  EXPECT_EQ(s.slice(-3, -1), "de");
  EXPECT_EQ(s.slice(1, 3), "bc");
  EXPECT_EQ(s.slice(4, 2), "");
  EXPECT_EQ(s.slice(-10, 2), "ab");
}

TEST(stringx_text, tokens_and_trimming)
{
  stringx line("  red, green");
  EXPECT_EQ(line.read_token(" ,", 0, true, true), "red");
  EXPECT_EQ(line, ", green");
  EXPECT_EQ(line.read_token(" ,", 0, true, false), "green");
  EXPECT_EQ(line, ", green");
  EXPECT_EQ(line.read_token(" ,", 0, false, false), "");

  stringx padded("\t  x  ");
  padded.remove_leading(" \t");
  EXPECT_EQ(padded, "x  ");
  padded.remove_trailing(" ");
  EXPECT_EQ(padded, "x");
}

TEST(stringx_text, case_mapping_leaves_byte_ff)
{
  stringx s("a\xff" "b");
  s.to_upper();
  EXPECT_EQ(s, "A\xff" "B");
  s.to_lower();
  EXPECT_EQ(s, "a\xff" "b");
}

// A shared text keeps its buffer when the case changes nothing, and otherwise takes the buffer
// a live equal text holds; a private one is mapped where it is.
TEST(stringx_text, case_mapping_of_shared_and_private_texts)
{
  const struct
  {
    const char* text;
    bool upper;
    bool shared;
    const char* result;
  } cases[] = {
      {"lower-case-9", false, true, "lower-case-9"},   {"UPPER-CASE-9", true, true, "UPPER-CASE-9"},
      {"Mixed\\Path-9", false, true, "mixed\\path-9"}, {"Mixed\\Path-9", true, true, "MIXED\\PATH-9"},
      {"Mixed\\Path-8", false, false, "mixed\\path-8"}, {"Mixed\\Path-8", true, false, "MIXED\\PATH-8"},
      {"", true, true, ""},
  };
  for (const auto& c : cases)
  {
    const stringx live_result(c.result);
    std::optional<stringx> other;
    stringx s(c.text);
    if (c.shared)
      other.emplace(s);
    const string_buf* before = probe::buffer(s);
    if (c.upper)
      s.to_upper();
    else
      s.to_lower();
    EXPECT_EQ(s, c.result) << c.text;
    if (other)
      EXPECT_EQ(*other, c.text) << c.text;
    const bool unchanged = std::string(c.text) == c.result;
    if (!c.shared || unchanged)
      EXPECT_EQ(probe::buffer(s), before) << c.text;
    else
      EXPECT_EQ(probe::buffer(s), probe::buffer(live_result)) << c.text;
  }
}

TEST(stringx_text, concatenation_and_equality)
{
  const stringx a("left-");
  const stringx b("right");
  EXPECT_EQ(a + b, "left-right");
  EXPECT_EQ("pre-" + b, "pre-right");
  EXPECT_EQ(a + "post", "left-post");
  EXPECT_EQ(a + b, stringx("left-right"));
  EXPECT_NE(stringx("abcdefgh"), stringx("abcdefgi"));
  EXPECT_NE(stringx("abcdefg"), stringx("abcdefgh"));
  EXPECT_NE(a, "left");
  EXPECT_NE(a, "left--");
}

TEST(stringx_text, equality_with_a_text_of_the_c_library)
{
  const struct
  {
    const char* mine;
    const char* other;
    bool equal;
  } cases[] = {
      {"", "", true},          {"", nullptr, true},     {"a", nullptr, false},     {"ab", "a", false},
      {"a", "ab", false},      {"ab", "ab", true},      {"\xff", "\xff", true},     {"xa", "ya", false},
      {"abcdefghi", "abcdefghj", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stringx(c.mine) == c.other, c.equal) << c.mine << " / " << (c.other ? c.other : "null");
}

// A sum is looked up once: it shares a live string of its text, and a new text is cached for the
// next string; a sum too long for any buffer reports what appending reports and keeps what it keeps.
TEST(stringx_text, a_sum_shares_a_live_text_and_one_too_long_grows_as_append_grows_it)
{
  const stringx live("\x04joined-text");
  const stringx left("\x04joined-");
  EXPECT_EQ(probe::buffer(left + "text"), probe::buffer(live));
  EXPECT_EQ(probe::buffer(left + stringx("text")), probe::buffer(live));
  EXPECT_EQ(probe::buffer("\x04joi" + stringx("ned-text")), probe::buffer(live));
  EXPECT_EQ(probe::refs(live), 1);

  const stringx fresh = left + std::string(40, 'x').c_str();
  EXPECT_EQ(fresh.length(), 48);
  EXPECT_EQ(probe::capacity(fresh), 10);
  EXPECT_EQ(probe::buffer(stringx(fresh.c_str())), probe::buffer(fresh));

  const std::string half(600, 'h');
  const stringx a(half.c_str());
  testing::internal::CaptureStderr();
  const stringx sum = a + a;
  const std::string summed = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  stringx grown(a);
  grown.append(a);
  const std::string appended = testing::internal::GetCapturedStderr();
  EXPECT_NE(summed.find("String [" + half + "] too long"), std::string::npos);
  EXPECT_NE(summed.find(appended), std::string::npos);
  EXPECT_EQ(sum, grown);
}

TEST(stringx_text, ordering_compares_signed_bytes_and_puts_prefixes_first)
{
  EXPECT_LT(stringx("ab"), stringx("abc"));
  EXPECT_FALSE(stringx("abc") < stringx("ab"));
  EXPECT_LT(stringx("abc"), stringx("abd"));
  EXPECT_LT(stringx("\xe9t"), stringx("at"));
  EXPECT_FALSE(stringx("same") < stringx("same"));
}

// Texts of up to 19 bytes over bytes that sort differently signed and unsigned, against the
// byte-by-byte order: differences in every 8-byte block, and prefixes followed by high bytes.
TEST(stringx_text, ordering_agrees_with_signed_byte_order_at_every_position)
{
  const char letters[] = {'a', 'b', '\x7f', '\xe9'};
  std::vector<std::string> texts;
  for (int length = 0; length <= 19; ++length)
    for (int seed = 0; seed < 6; ++seed)
    {
      std::string text;
      for (int k = 0; k < length; ++k)
        text.push_back(letters[(k * 7 + seed * 3 + (k == length - 1 ? seed : 0)) % 4]);
      texts.push_back(text);
    }
  const auto signed_less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<signed char>(p) < static_cast<signed char>(q);
    });
  };
  for (const std::string& x : texts)
    for (const std::string& y : texts)
      ASSERT_EQ(stringx(x.c_str()) < stringx(y.c_str()), signed_less(x, y)) << "'" << x << "' < '" << y << "'";
}

// Texts of every buffer class against their variants (a byte changed, cut or a high byte added at
// a random place): a long shared prefix puts the first difference in any word, or in none.
TEST(stringx_text, ordering_of_texts_that_share_long_prefixes_agrees_with_signed_byte_order)
{
  const char letters[] = {'a', 'A', '\x7f', '\xe9', '\x01'};
  std::mt19937 random(45);
  const auto signed_less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<signed char>(p) < static_cast<signed char>(q);
    });
  };
  for (int round = 0; round < 3000; ++round)
  {
    std::string x;
    const auto length = random() % 100;
    for (unsigned k = 0; k < length; ++k)
      x.push_back(letters[random() % 5]);
    std::string y = x;
    const auto at = y.empty() ? 0 : random() % y.size();
    switch (random() % 4)
    {
    case 0:
      if (!y.empty())
        y[at] = letters[random() % 5];
      break;
    case 1:
      y.resize(at);
      break;
    case 2:
      y.insert(at, 1, '\xe9');
      break;
    default:
      y.push_back(letters[random() % 5]);
    }
    const stringx a(x.c_str());
    const stringx b(y.c_str());
    ASSERT_EQ(a < b, signed_less(x, y)) << "'" << x << "' < '" << y << "'";
    ASSERT_EQ(b < a, signed_less(y, x)) << "'" << y << "' < '" << x << "'";
  }
}
