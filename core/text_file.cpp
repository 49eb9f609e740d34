#include "core/text_file.h"

#include "core/case_compare.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/memory.h"
#include "core/error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <emmintrin.h>

namespace
{
bool is_digit(int c)
{
  return c >= '0' && c <= '9';
}

// Bit i set where byte i of the 16 at `p` is white space.
unsigned int space_bits(const unsigned char* p)
{
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  // Tab to return are 9 to 13: less 9, they are 0 to 4 unsigned.
  const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(9));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
  return static_cast<unsigned int>(_mm_movemask_epi8(_mm_or_si128(blank, control)));
}

// The first position from `at` below `end` whose byte is white space (or, with `space` false,
// is not); `end` if there is none. Groups of 16 are read while they lie inside the buffer.
int first_where_space_is(bool space, const unsigned char* buffer, int at, int end)
{
  const unsigned int flip = space ? 0u : 0xFFFFu;
  for (; at < end && at + 16 <= text_file::buffer_size; at += 16)
  {
    const unsigned int hits = space_bits(buffer + at) ^ flip;
    if (hits != 0)
      return std::min(at + std::countr_zero(hits), end);
  }
  at = std::min(at, end);
  while (at < end && is_space(buffer[at]) != space)
    ++at;
  return at;
}

// As first_where_space_is(true, ...), stopping at a zero byte too.
inline int first_space_or_zero(const unsigned char* buffer, int at, int end)
{
  for (; at < end && at + 16 <= text_file::buffer_size; at += 16)
  {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
    const auto zeros = static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const unsigned int hits = space_bits(buffer + at) | zeros;
    if (hits != 0)
      return std::min(at + std::countr_zero(hits), end);
  }
  at = std::min(at, end);
  while (at < end && !is_space(buffer[at]) && buffer[at] != 0)
    ++at;
  return at;
}

// Each fill zeroes this many bytes after the bytes held: the byte walks stop at the first, and
// the scans' groups, which start below the end, read no byte that was never written.
constexpr int text_file_tail = 16;

// White space by byte value, for the walks over runs of it.
constexpr std::array<bool, 256> blank_bytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] = c == ' ' || (c >= '\t' && c <= '\r');
  return table;
}();

// Steps `pos` over the white space before the next value where the run ends inside the buffer
// at no comment, as eat_whitespace does, the zero after the bytes held ending it; false, moving
// nothing, where a pushed-back character, the buffer's end or a comment calls for the long way.
inline bool skip_blank_run(int pushback, const unsigned char* buffer, int& pos, int count)
{
  if (pushback != -1 || pos >= count)
    return false;
  int at = pos;
  while (blank_bytes[buffer[at]])
    ++at;
  if (at >= count || buffer[at] == '/')
    return false;
  pos = at;
  return true;
}

// Whole numbers of this many digits are exact in a float's 24 bits.
constexpr int exact_whole_digits = 7;
// Whole numbers of this many digits always fit in 32 bits.
constexpr int max_safe_digits = 9;
// Above every 32-bit value: where the general read stops counting.
constexpr std::uint64_t whole_overflow = std::uint64_t{1} << 40;

// Fraction digits 1 to 8 are added with these single-precision steps.
constexpr float fraction_steps[8] = {0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f};

float with_whole_digit(float v, int digit)
{
  return std::fma(v, 10.0f, static_cast<float>(digit));
}

// v with fraction digit k (from 1) added.
float with_fraction_digit(float v, int digit, int k)
{
  if (k <= 8)
    return std::fma(static_cast<float>(digit), fraction_steps[k - 1], v);
  return static_cast<float>(static_cast<double>(v) + digit * std::pow(10.0, -k));
}
}

// Room past the buffer's bytes for the zeros that follow the bytes held.
text_file::text_file()
  : buffer(static_cast<unsigned char*>(os_malloc32(buffer_size + text_file_tail)))
{
}

text_file::~text_file()
{
  if (is_open())
    close();
  os_free32(buffer);
}

void text_file::open(const stringx& name, int mode)
{
  if (is_open())
    close();
  handle = -1;
  pos = 0;
  count = 0;
  pushback = -1;
  read_failed = false;
  if (mode != 1 || !file_manager::instance || !buffer)
    return;
  handle = file_manager::instance->acquire_file(name);
  if (handle != -1)
    refill_buf();
}

void text_file::adopt(int open_handle, const unsigned char* first, int first_count)
{
  if (is_open())
    close();
  handle = open_handle;
  pos = 0;
  pushback = -1;
  count = 0;
  read_failed = false;
  if (!buffer)
    return;
  count = std::clamp(first_count, 0, buffer_size);
  std::memcpy(buffer, first, static_cast<std::size_t>(count));
  std::memset(buffer + count, 0, text_file_tail);
  if (!is_open())
    return;
  const int got = file_manager::instance->read_file(handle, buffer + count, buffer_size - count);
  count += got > 0 ? got : 0;
  std::memset(buffer + count, 0, text_file_tail);
  read_failed = got <= 0 && buffer_size > count;
}

void text_file::close()
{
  if (is_open())
    file_manager::instance->release_file(handle);
  pos = 0;
  count = 0;
  pushback = -1;
}

bool text_file::is_open() const
{
  if (!file_manager::instance)
    return false;
  const file_wrapper* wrapper = file_manager::instance->get_wrapper(handle);
  return wrapper && wrapper->active;
}

stringx text_file::get_name() const
{
  if (!file_manager::instance)
    return stringx();
  return file_manager::instance->get_file_name(handle);
}

bool text_file::past_last_byte() const
{
  if (!is_open() || read_failed)
    return true;
  return file_manager::instance->get_wrapper(handle)->at_end();
}

// The last byte of the file is delivered like any other; -1 only once nothing is left.
int text_file::nextchar()
{
  return read_char();
}

void text_file::keypushback(int c)
{
  pushback = c;
}

void text_file::refill_buf()
{
  pos = 0;
  count = 0;
  if (!is_open())
    return;
  int got = file_manager::instance->read_file(handle, buffer, buffer_size);
  count = got > 0 ? got : 0;
  std::memset(buffer + count, 0, text_file_tail);
  // A read that fails or brings nothing before the file's end is not taken again: the text
  // ends here.
  read_failed = got <= 0;
}

// Skips the spaces in the buffer a chunk at a time; a pushed-back character goes one by one.
void text_file::skip_spaces()
{
  while (pushback != -1 && is_space(pushback))
    read_char();
  if (pushback != -1)
    return;
  while (pos < count)
  {
    pos = first_where_space_is(false, buffer, pos, count);
    if (pos < count)
      return;
    refill_buf();
  }
}

void text_file::eat_spaces_and_comments()
{
  for (;;)
  {
    skip_spaces();
    if (peek_char() != '/')
      return;
    read_char();
    int c = peek_char();
    if (c == '*')
    {
      read_char();
      int prev = 0;
      for (int d = read_char(); d != -1; d = read_char())
      {
        if (prev == '*' && d == '/')
          break;
        prev = d;
      }
    }
    else if (c == '/')
    {
      while (peek_char() != -1 && peek_char() != '\n')
        read_char();
    }
    else
    {
      error("%s: Invalid comment. ('/' not followed by '/' or '*')", get_name().c_str());
    }
  }
}

int text_file::read_sign()
{
  int c = peek_char();
  if (c == '-' || c == '+')
    read_char();
  return c == '-' ? -1 : 1;
}

template <class Use>
bool text_file::read_digits(Use&& use)
{
  bool any = false;
  while (pushback != -1 && is_digit(pushback))
  {
    use(read_char() - '0');
    any = true;
  }
  if (pushback != -1)
    return any;
  // Straight from the buffer, refilled once its last byte is taken, as read_char does.
  while (pos < count)
  {
    const int start = pos;
    while (pos < count && is_digit(buffer[pos]))
      use(buffer[pos++] - '0');
    any = any || pos > start;
    if (pos < count)
      return any;
    refill_buf();
  }
  return any;
}

// The takes straight from the buffer are defined inline: only this file's reads call them.
// The zero after the bytes held ends their digit runs; a run that reaches it is refused.
// Steps `at` over a number's sign, if it has one; true for a minus.
inline bool took_minus(const unsigned char* buffer, int& at)
{
  const bool negative = buffer[at] == '-';
  if (negative || buffer[at] == '+')
    ++at;
  return negative;
}

inline bool text_file::take_in_buffer(float* value)
{
  if (pushback != -1 || pos >= count)
    return false;
  int at = pos;
  const bool negative = took_minus(buffer, at);
  // Seven whole digits stay below 2^24, where every step with_whole_digit takes is exact.
  const int first = at;
  int whole = 0;
  for (; at - first < exact_whole_digits && is_digit(buffer[at]); ++at)
    whole = whole * 10 + (buffer[at] - '0');
  float v = static_cast<float>(whole);
  for (; is_digit(buffer[at]); ++at)
    v = with_whole_digit(v, buffer[at] - '0');
  int digits = at - first;
  if (buffer[at] == '.')
  {
    ++at;
    for (int k = 1; is_digit(buffer[at]); ++at, ++k, ++digits)
      v = with_fraction_digit(v, buffer[at] - '0', k);
  }
  if (at >= count || digits == 0 || buffer[at] == 'E' || buffer[at] == 'e')
    return false;
  pos = at;
  *value = negative ? v * -1.0f : v;
  return true;
}

inline bool text_file::take_in_buffer(int* value)
{
  if (pushback != -1 || pos >= count)
    return false;
  int at = pos;
  const bool negative = took_minus(buffer, at);
  const int first = at;
  unsigned int v = 0;
  for (; is_digit(buffer[at]); ++at)
    v = v * 10u + static_cast<unsigned int>(buffer[at] - '0');
  // Nine digits always fit in 32 bits; a longer run goes the general way, which checks it.
  if (at >= count || at == first || at - first > max_safe_digits)
    return false;
  pos = at;
  *value = static_cast<int>(negative ? 0u - v : v);
  return true;
}

int whole_number_overflow(const char* file_name, bool negative)
{
  error("%s: a whole number of more than 32 bits; %s is read instead", file_name,
        negative ? "-2147483648" : "2147483647");
  return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

void text_file::read(int* value)
{
  read_next(value);
}

inline void text_file::skip_to_next_value()
{
  if (!skip_blank_run(pushback, buffer, pos, count))
    eat_spaces_and_comments();
}

template <class Number>
bool text_file::read_next_number(Number* value)
{
  skip_to_next_value();
  const bool ended = at_eof();
  if (!take_in_buffer(value))
    parse(value);
  return ended;
}

bool text_file::read_next(int* value)
{
  return read_next_number(value);
}

void text_file::parse(int* value)
{
  int sign = read_sign();
  // Held in 64 bits and stopped past 32: a number beyond them is damage, not a value to wrap.
  std::uint64_t v = 0;
  const bool any = read_digits([&v](int digit) { v = std::min<std::uint64_t>(v * 10u + digit, whole_overflow); });
  if (!any)
    error("Integer value expected ('%s')", get_name().c_str());
  if (v > 0xFFFFFFFFu)
  {
    *value = whole_number_overflow(get_name().c_str(), sign < 0);
    return;
  }
  const auto bits = static_cast<unsigned int>(v);
  *value = static_cast<int>(sign < 0 ? 0u - bits : bits);
}

void text_file::read(float* value)
{
  read_next(value);
}

bool text_file::read_next(float* value)
{
  return read_next_number(value);
}

void text_file::parse(float* value)
{
  float v = 0.0f;
  int sign = read_sign();
  bool any = read_digits([&v](int digit) { v = with_whole_digit(v, digit); });
  if (peek_char() == '.')
  {
    read_char();
    int k = 0;
    any = read_digits([&v, &k](int digit) { v = with_fraction_digit(v, digit, ++k); }) || any;
  }
  if (sign < 0)
    v *= -1.0f;
  int c = peek_char();
  if (c == 'E' || c == 'e')
  {
    read_char();
    int exp_sign = read_sign();
    unsigned int e = 0;
    while (is_digit(peek_char()))
      e = e * 10u + static_cast<unsigned int>(read_char() - '0');
    int exponent = static_cast<int>(exp_sign < 0 ? 0u - e : e);
    v = static_cast<float>(static_cast<double>(v) * std::pow(10.0, exponent));
  }
  if (!any)
  {
    stringx text(error_context::instance ? error_context::instance->get_context() : "");
    text += get_name() + ": Floating point value expected.";
    error(text);
  }
  *value = v;
}

// Reports a token that outgrows its buffer, once per token.
void text_file::report_long_token(char* buf, int stored, bool& reported) const
{
  if (reported)
    return;
  buf[stored] = 0;
  error("%s: string too long for buffer: %s", get_name().c_str(), buf);
  reported = true;
}

// A backslash right before a quote is dropped and the quote kept; the count of
// characters against max includes the dropped backslashes.
void text_file::read_quoted(char* buf, int max)
{
  read_char();
  int stored = 0;
  int counted = 0;
  int last = -1;
  bool reported = false;
  while (peek_char() != -1 && (last == '\\' || peek_char() != '"'))
  {
    int c = read_char();
    bool dropped = c == '\\' && peek_char() == '"';
    last = c;
    if (++counted > max)
      report_long_token(buf, stored, reported);
    else if (!dropped)
      buf[stored++] = static_cast<char>(c);
  }
  if (peek_char() == '"')
    read_char();
  buf[stored] = 0;
}

void text_file::read_bare(char* buf, int max)
{
  int stored = 0;
  bool reported = false;
  const auto keep = [&](int c) {
    if (stored >= max)
      report_long_token(buf, stored, reported);
    else
      buf[stored++] = static_cast<char>(c);
  };
  if (pushback != -1 && !is_space(pushback))
    keep(read_char());
  // The rest straight from the buffer a run at a time, refilled as each chunk is used up.
  while (pushback == -1 && pos < count)
  {
    const int end = first_where_space_is(true, buffer, pos, count);
    const int taken = std::min(end - pos, max - stored);
    std::memcpy(buf + stored, buffer + pos, static_cast<std::size_t>(taken));
    stored += taken;
    if (taken < end - pos)
      report_long_token(buf, stored, reported);
    pos = end;
    if (pos < count)
      break;
    refill_buf();
  }
  buf[stored] = 0;
}

// An over-long token is reported once and read to its end, so the next read starts clean.
void text_file::read(char* buf, int max)
{
  skip_to_next_value();
  if (peek_char() == '"')
    read_quoted(buf, max);
  else
    read_bare(buf, max);
}

inline bool text_file::take_word_in_buffer(const char*& start, int& length)
{
  if (pushback != -1 || pos >= count || buffer[pos] == '"')
    return false;
  const int end = first_space_or_zero(buffer, pos, count);
  if (end >= count || buffer[end] == 0)
    return false;
  start = reinterpret_cast<const char*>(buffer + pos);
  length = end - pos;
  pos = end;
  return true;
}

bool text_file::fits_a_string(int length) const
{
  if (length <= stringx::max_length)
    return true;
  error("%s: a word longer than %d characters is read as none", get_name().c_str(), stringx::max_length);
  return false;
}

void text_file::read(stringx* value)
{
  read_next(value);
}

bool text_file::read_next(stringx* value)
{
  skip_to_next_value();
  const bool ended = at_eof();
  const char* start = nullptr;
  int length = 0;
  if (take_word_in_buffer(start, length))
  {
    if (fits_a_string(length))
      value->copy_measured(start, length);
    else
      *value = stringx();
    return ended;
  }
  char work[4096];
  read(work, sizeof work - 1);
  if (fits_a_string(static_cast<int>(std::strlen(work))))
    *value = work;
  else
    *value = stringx();
  return ended;
}

stringx text_file::read_word()
{
  skip_to_next_value();
  const char* start = nullptr;
  int length = 0;
  if (take_word_in_buffer(start, length))
    return fits_a_string(length) ? stringx(stringx::measured_text, start, length) : stringx();
  char work[4096];
  read(work, sizeof work - 1);
  return fits_a_string(static_cast<int>(std::strlen(work))) ? stringx(work) : stringx();
}

bool text_file::take_word(const char*& start, int& length)
{
  bool ended = false;
  return take_next_word(start, length, ended);
}

bool text_file::take_next_word(const char*& start, int& length, bool& ended, int max)
{
  skip_to_next_value();
  ended = at_eof();
  const int at = pos;
  if (!take_word_in_buffer(start, length))
    return false;
  // A word too long for its reader goes the general way, which reports it.
  if (length > max)
  {
    pos = at;
    return false;
  }
  return true;
}

int text_file::readln(char* buf, unsigned int max, char term, bool* found)
{
  const int terminator = static_cast<unsigned char>(term);
  unsigned int n = 0;
  bool hit = false;
  bool carriage_return = false;
  while (n < max)
  {
    int c = nextchar();
    if (c == -1)
      break;
    if (c == terminator || (term == '\n' && c == '\r'))
    {
      hit = true;
      carriage_return = c == '\r' && term == '\n';
      break;
    }
    buf[n++] = static_cast<char>(c);
    if (at_eof())
      break;
  }
  if (carriage_return)
  {
    int next = nextchar();
    if (next != '\n' && next != -1)
      keypushback(next);
  }
  buf[n] = 0;
  if (found)
    *found = hit;
  return static_cast<int>(n);
}
