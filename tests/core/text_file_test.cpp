#include "core/text_file.h"

#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A report of the reference reader's file ("r.txt"), as the reader under test ("t.txt") makes it.
std::string as_reported_by_the_tested_file(std::string said)
{
  for (auto at = said.find("r.txt"); at != std::string::npos; at = said.find("r.txt"))
    said[at] = 't';
  return said;
}

// The reference's general read of a whole number or a float, and what it reported.
std::string reference_number(text_file& reference, bool as_float, int& whole, float& real)
{
  testing::internal::CaptureStderr();
  if (as_float)
    reference.read(&real);
  else
    reference.read(&whole);
  return as_reported_by_the_tested_file(testing::internal::GetCapturedStderr());
}

// A text reader opened on a file of the given content.
class text_file_test : public testing::Test
{
protected:
  text_file& open(const std::string& content)
  {
    disc.write("data\\t.txt", content);
    reader.open("data\\t.txt", 1);
    EXPECT_TRUE(reader.is_open());
    return reader;
  }

  disc_fixture disc;
  text_file reader;
};

TEST_F(text_file_test, floats_follow_the_engine_parser)
{
  const struct
  {
    const char* text;
    float value;
  } cases[] = {
    {"-.5", -0.5f}, {"5.", 5.0f}, {"1e3", 1000.0f}, {"-2E-1", -0.2f}, {"+7", 7.0f}, {"0.1234567891", 0.1234567891f},
  };
  for (const auto& c : cases)
  {
    float value = 99.0f;
    open(std::string(c.text) + " ").read(&value);
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
  }
}

TEST_F(text_file_test, float_without_digits_reports_and_stores_zero)
{
  text_file& file = open("e5 next");
  float value = 99.0f;
  testing::internal::CaptureStderr();
  file.read(&value);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Floating point value expected."), std::string::npos);
  EXPECT_EQ(value, 0.0f);
  char token[16];
  file.read(token, 15);
  EXPECT_STREQ(token, "next");
}

TEST_F(text_file_test, integers_stop_at_the_first_non_digit)
{
  text_file& file = open("12abc +7 -3");
  int value = 0;
  file.read(&value);
  EXPECT_EQ(value, 12);
  char token[16];
  file.read(token, 15);
  EXPECT_STREQ(token, "abc");
  file.read(&value);
  EXPECT_EQ(value, 7);
  file.read(&value);
  EXPECT_EQ(value, -3);
}

TEST_F(text_file_test, missing_integer_names_the_file)
{
  text_file& file = open("x");
  int value = 5;
  testing::internal::CaptureStderr();
  file.read(&value);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Integer value expected ('data\\t.txt')"), std::string::npos) << out;
  EXPECT_EQ(value, 0);
}

// A whole number beyond 32 bits is damage: reported, naming the file, and held at the end of
// the range its sign points to; up to 32 bits the number wraps as an unsigned field reads it.
TEST_F(text_file_test, whole_numbers_beyond_32_bits_are_reported_and_saturate)
{
  const struct
  {
    const char* text;
    int value;
    bool reported;
  } cases[] = {
      {"4294967295", -1, false},          {"-2147483648", INT32_MIN, false}, {"4294967296", INT32_MAX, true},
      {"99999999999", INT32_MAX, true},   {"-99999999999", INT32_MIN, true},
      {"123456789012345678901234567890", INT32_MAX, true},
  };
  for (const auto& c : cases)
  {
    int value = 0;
    text_file& file = open(std::string(c.text) + " ");
    testing::internal::CaptureStderr();
    file.read(&value);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(said.find("data\\t.txt: a whole number of more than 32 bits") != std::string::npos, c.reported)
        << c.text << ": " << said;
  }
}

TEST_F(text_file_test, comments_and_quoted_strings)
{
  text_file& file = open("// line comment\n/* block // still */ /**/ \"two words\" \"say \\\"hi\\\" c:\\dir\" bare");
  char token[64];
  file.read(token, 63);
  EXPECT_STREQ(token, "two words");
  file.read(token, 63);
  EXPECT_STREQ(token, "say \"hi\" c:\\dir");
  file.read(token, 63);
  EXPECT_STREQ(token, "bare");
  EXPECT_TRUE(file.at_eof());
}

TEST_F(text_file_test, lone_slash_is_an_invalid_comment)
{
  text_file& file = open("/x");
  char token[8];
  testing::internal::CaptureStderr();
  file.read(token, 7);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("data\\t.txt: Invalid comment."), std::string::npos);
  EXPECT_STREQ(token, "x");
}

TEST_F(text_file_test, long_token_is_reported_once_cut_and_read_to_its_end)
{
  text_file& file = open("abcdefghij next");
  char token[5] = {};
  testing::internal::CaptureStderr();
  file.read(token, 4);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(token, "abcd");
  EXPECT_NE(out.find("data\\t.txt: string too long for buffer: abcd"), std::string::npos) << out;
  EXPECT_EQ(out.find("string too long", out.find("string too long") + 1), std::string::npos) << out;
  char next[8];
  file.read(next, 7);
  EXPECT_STREQ(next, "next");
}

// A token cut where it crosses into the next buffer block is still reported once.
TEST_F(text_file_test, a_long_token_across_a_block_edge_is_reported_once)
{
  for (int lead = text_file::buffer_size - 6; lead <= text_file::buffer_size - 1; ++lead)
  {
    text_file& file = open(std::string(static_cast<std::size_t>(lead), ' ') + "abcdefghij next");
    char token[5] = {};
    testing::internal::CaptureStderr();
    file.read(token, 4);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(token, "abcd") << lead;
    const auto first = out.find("string too long for buffer: abcd");
    EXPECT_NE(first, std::string::npos) << lead << out;
    EXPECT_EQ(out.find("string too long", first + 1), std::string::npos) << lead << out;
    char next[8];
    file.read(next, 7);
    EXPECT_STREQ(next, "next") << lead;
  }
}

// A word too long for a string, wherever it lies, is reported once with the file and read as no
// word by both string reads; the read after it starts clean. One that just fits is read whole.
TEST_F(text_file_test, a_word_too_long_for_a_string_is_reported_with_the_file_and_read_as_none)
{
  const std::string too_long(stringx::max_length + 1, 'w');
  const struct
  {
    std::string text;
    std::size_t kept;
  } cases[] = {
      {std::string(stringx::max_length, 'k'), static_cast<std::size_t>(stringx::max_length)},
      {too_long, 0},
      {std::string(text_file::buffer_size - 10, ' ') + too_long, 0},
      {"\"" + too_long + "\"", 0},
      {std::string(1700, '\xff'), 0},
  };
  for (const auto& c : cases)
    for (const bool as_word : {false, true})
    {
      text_file& file = open(c.text + " next");
      stringx value("old");
      testing::internal::CaptureStderr();
      if (as_word)
        value = file.read_word();
      else
        file.read(&value);
      const std::string out = testing::internal::GetCapturedStderr();
      EXPECT_EQ(out, c.kept ? "" : "data\\t.txt: a word longer than 1022 characters is read as none\n")
          << c.text.size() << " " << as_word;
      EXPECT_EQ(static_cast<std::size_t>(value.length()), c.kept) << c.text.size() << " " << as_word;
      EXPECT_EQ(std::string(file.read_word().c_str()), "next") << c.text.size() << " " << as_word;
    }
}

TEST_F(text_file_test, string_token_uses_the_large_buffer)
{
  std::string word(300, 'w');
  stringx value;
  open(word).read(&value);
  EXPECT_EQ(value.length(), 300);
}

TEST_F(text_file_test, readln_handles_line_ends)
{
  text_file& file = open("ab\r\ncd\rx\nlast");
  char line[16];
  bool found = false;
  EXPECT_EQ(file.readln(line, 15, '\n', &found), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_TRUE(found);
  EXPECT_EQ(file.readln(line, 15, '\n', &found), 2);
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(file.readln(line, 15, '\n', &found), 1);
  EXPECT_STREQ(line, "x");
  // The last line has no terminator; its last byte is still delivered.
  EXPECT_EQ(file.readln(line, 15, '\n', &found), 4);
  EXPECT_STREQ(line, "last");
  EXPECT_FALSE(found);
  EXPECT_EQ(file.nextchar(), -1);
}

TEST_F(text_file_test, readln_stops_at_max)
{
  text_file& file = open("abcdef\n");
  char line[4];
  bool found = true;
  EXPECT_EQ(file.readln(line, 3, '\n', &found), 3);
  EXPECT_STREQ(line, "abc");
  EXPECT_FALSE(found);
}

TEST_F(text_file_test, reads_across_buffer_blocks)
{
  std::string content;
  for (int i = 0; i < 1000; ++i)
    content += std::to_string(i) + " ";
  text_file& file = open(content);
  int value = -1;
  for (int i = 0; i < 1000; ++i)
  {
    file.read(&value);
    ASSERT_EQ(value, i);
  }
  file.eat_whitespace();
  EXPECT_TRUE(file.at_eof());
}

// A file cut behind the disc's back after its first block was read fails its next read, which
// is reported; the text ends there instead of waiting for bytes that never come.
TEST_F(text_file_test, a_file_cut_after_its_first_block_ends_at_the_failed_read)
{
  std::string content;
  for (int i = 0; i < 1000; ++i)
    content += "word ";
  text_file& file = open(content);
  std::filesystem::resize_file(disc.disc.path() / "data" / "t.txt", 100);
  testing::internal::CaptureStderr();
  int words = 0;
  while (!file.at_eof() && words < 2000) {
    file.read_word();
    file.eat_whitespace();
    ++words;
  }
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(file.at_eof());
  EXPECT_LT(words, 1000);
  EXPECT_NE(reports.find("t.txt"), std::string::npos) << reports;
}

// Tokens and runs of spaces are taken from the buffer a block at a time: one that crosses into
// the next block reads whole, wherever the block ends within it.
TEST_F(text_file_test, tokens_and_spaces_that_cross_buffer_blocks_read_whole)
{
  for (int lead = text_file::buffer_size - 12; lead <= text_file::buffer_size + 1; ++lead)
  {
    text_file& file = open(std::string(static_cast<std::size_t>(lead), ' ') + "token \t\n\r  next");
    char word[16];
    file.read(word, 15);
    EXPECT_STREQ(word, "token") << lead;
    file.read(word, 15);
    EXPECT_STREQ(word, "next") << lead;
    file.eat_whitespace();
    EXPECT_TRUE(file.at_eof()) << lead;
  }
}

// Spaces of every kind in runs of every length up to 40, between words holding the bytes either
// side of the white-space range, whole numbers and halves: a few thousand bytes, so words and
// runs meet the buffer's ends and the scans' groups at every offset.
TEST_F(text_file_test, words_and_numbers_between_runs_of_every_space_read_back_as_written)
{
  const char spaces[] = " \t\n\v\f\r";
  const char near_spaces[] = {'\x08', '\x0e', '\x1f', '!', '\x89', '\xa0', '\xff', '\x8d'};
  std::string content;
  struct item
  {
    int kind;
    std::string word;
    int whole;
  };
  std::vector<item> items;
  unsigned int seed = 12345;
  const auto next = [&seed](unsigned int below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int i = 0; content.size() < 3 * text_file::buffer_size; ++i)
  {
    const int run = 1 + i % 40;
    for (int k = 0; k < run; ++k)
      content += spaces[next(6)];
    item it{static_cast<int>(next(3)), "", static_cast<int>(next(200000)) - 100000};
    if (it.kind == 0)
    {
      const int length = 1 + static_cast<int>(next(37));
      for (int k = 0; k < length; ++k)
        it.word += next(3) == 0 ? near_spaces[next(8)] : static_cast<char>('a' + next(26));
      content += it.word;
    }
    else
      content += std::to_string(it.whole) + (it.kind == 2 ? ".5" : "");
    items.push_back(it);
  }
  text_file& file = open(content);
  for (std::size_t i = 0; i < items.size(); ++i)
  {
    const item& it = items[i];
    if (it.kind == 0)
    {
      char word[64];
      file.read(word, 63);
      ASSERT_EQ(word, it.word) << i;
    }
    else if (it.kind == 1)
    {
      int value = 0;
      file.read(&value);
      ASSERT_EQ(value, it.whole) << i;
    }
    else
    {
      float value = 0.0f;
      file.read(&value);
      ASSERT_EQ(value, static_cast<float>(it.whole) + (it.whole < 0 ? -0.5f : 0.5f)) << i;
    }
  }
  file.eat_whitespace();
  EXPECT_TRUE(file.at_eof());
}

// A string read is the token read into a buffer and made a string, the reference: words that
// lie in the buffer, cross its end or end the file, hold a zero byte, are quoted, follow
// comments or are too long for a string, with what each read reports.
TEST_F(text_file_test, a_string_read_is_the_token_read_into_a_buffer_made_a_string)
{
  const std::string cases[] = {std::string("ab\0cd", 5), "\"a b\\\"c\"", "// note\nw", "/* x */y",
                               std::string(1100, 'L'), "\"\"", std::string("\0", 1)};
  std::string content;
  unsigned int seed = 777;
  const auto next = [&seed](unsigned int below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int i = 0; content.size() < 3 * text_file::buffer_size; ++i)
  {
    content.append(1 + next(4), " \t\n"[next(3)]);
    if (i % 9 == 8)
      content += cases[next(std::size(cases))];
    else
      content.append(1 + next(60), static_cast<char>('a' + next(26)));
  }
  content += "last";
  disc.write("data\\r.txt", content);
  text_file reference;
  reference.open("data\\r.txt", 1);
  text_file& file = open(content);
  for (int i = 0; !file.at_eof() || !reference.at_eof(); ++i)
  {
    ASSERT_LT(i, 2000);
    stringx value("old");
    testing::internal::CaptureStderr();
    if (i % 2 == 0)
      file.read(&value);
    else
      value = file.read_word();
    const std::string said = testing::internal::GetCapturedStderr();
    char work[4096];
    testing::internal::CaptureStderr();
    reference.read(work, sizeof work - 1);
    std::string expected_said = testing::internal::GetCapturedStderr();
    // A token too long for a string is reported with the file and read as no word.
    const bool fits = std::strlen(work) <= static_cast<std::size_t>(stringx::max_length);
    if (!fits)
      expected_said += "data\\t.txt: a word longer than 1022 characters is read as none\n";
    const stringx expected(fits ? work : "");
    ASSERT_EQ(said, expected_said) << i;
    ASSERT_EQ(std::string(value.c_str(), value.length()), std::string(expected.c_str(), expected.length())) << i;
    ASSERT_EQ(file.peek_char(), reference.peek_char()) << i;
    file.eat_whitespace();
    reference.eat_whitespace();
  }
}

// A number lying in the buffer reads as one whose first character was pushed back, which the
// general read takes: the same value to the bit, the same end and the same report.
TEST_F(text_file_test, a_number_in_the_buffer_reads_as_the_general_read_takes_it)
{
  const char* numbers[] = {"0", "12", "-7", "+3", "2147483647", "4294967297", "007", "-0", "1.5", "-0.25", ".5",
                           "5.", "-.", "1e3", "2.5E-2", "-", "+", "x", "1.234567891", "123456789.125",
                           "3.14159265358979", "1.5x", "--1", "16777217", "0.1", "99.99999999999",
                           "999999999", "1000000000", "99999999999", "-99999999999"};
  std::string content;
  for (const char* n : numbers)
    content += std::string(n) + " after ";
  disc.write("data\\r.txt", content);
  text_file reference;
  reference.open("data\\r.txt", 1);
  text_file& file = open(content);
  for (bool as_float : {false, true})
  {
    for (const char* n : numbers)
    {
      reference.eat_whitespace();
      reference.keypushback(reference.read_char());
      testing::internal::CaptureStderr();
      int whole = 0, expected_whole = 0;
      float real = 0.0f, expected_real = 0.0f;
      if (as_float)
        file.read(&real);
      else
        file.read(&whole);
      const std::string said = testing::internal::GetCapturedStderr();
      // The reports name each reader's own file.
      const std::string expected_said = reference_number(reference, as_float, expected_whole, expected_real);
      EXPECT_EQ(said, expected_said) << n;
      EXPECT_EQ(whole, expected_whole) << n;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(real), std::bit_cast<std::uint32_t>(expected_real)) << n;
      char rest[16], expected_rest[16];
      file.read(rest, 15);
      reference.read(expected_rest, 15);
      EXPECT_STREQ(rest, expected_rest) << n;
    }
    file.open("data\\t.txt", 1);
    reference.open("data\\r.txt", 1);
  }
}

// Random numbers, half-numbers, signs, comments and words over three buffers, read as whole
// numbers or floats by read_next, against a second reader forced to the general read by pushing
// back each value's first character: the same bits, end, reports and next character, wherever a
// number meets the buffer's end.
TEST_F(text_file_test, numbers_read_next_as_the_general_read_takes_them_across_the_buffer)
{
  const char* odd[] = {"-", "+", ".", "-.", "5.", ".5", "1e3", "2.5E-2", "x", "/* c */", "// c\n", "--1", "1.5x"};
  unsigned int seed = 4242;
  const auto next = [&seed](unsigned int below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  std::string content;
  while (content.size() < 3 * text_file::buffer_size)
  {
    content.append(1 + next(3), " \t\n"[next(3)]);
    if (next(8) == 0)
    {
      content += odd[next(std::size(odd))];
      continue;
    }
    if (next(3) == 0)
      content += "-+"[next(2)];
    for (unsigned int k = 0, digits = 1 + next(12); k < digits; ++k)
      content += static_cast<char>('0' + next(10));
    if (next(2) == 0)
      content += "." + std::to_string(next(100000));
  }
  content += "12";
  // The same text shifted by a few spaces each time, so that every kind of value meets an end.
  for (int lead = 0; lead < 24; ++lead)
  {
    const std::string shifted = std::string(static_cast<std::size_t>(lead), ' ') + content;
    disc.write("data\\r.txt", shifted);
    text_file reference;
    reference.open("data\\r.txt", 1);
    text_file& file = open(shifted);
    for (int i = 0; !file.at_eof() || !reference.at_eof(); ++i)
    {
      ASSERT_LT(i, 4000);
      const bool as_float = next(2) == 0;
      int whole = 0, expected_whole = 0;
      float real = 0.0f, expected_real = 0.0f;
      testing::internal::CaptureStderr();
      const bool ended = as_float ? file.read_next(&real) : file.read_next(&whole);
      const std::string said = testing::internal::GetCapturedStderr();
      reference.eat_whitespace();
      const bool expected_ended = reference.at_eof();
      reference.keypushback(reference.read_char());
      const std::string expected_said = reference_number(reference, as_float, expected_whole, expected_real);
      ASSERT_EQ(said, expected_said) << lead << " " << i;
      ASSERT_EQ(ended, expected_ended) << lead << " " << i;
      ASSERT_EQ(whole, expected_whole) << lead << " " << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(real), std::bit_cast<std::uint32_t>(expected_real)) << lead << " " << i;
      ASSERT_EQ(file.peek_char(), reference.peek_char()) << lead << " " << i;
      // A character the value did not take is skipped on both, so the reads go on.
      if (!ended && file.peek_char() != -1 && !is_space(file.peek_char()))
      {
        file.read_char();
        reference.read_char();
      }
    }
  }
}

// Each read of a chunk file tells whether the text had ended once spaces and comments before
// the value were skipped, before it reads the value, and then reads as read() does.
TEST_F(text_file_test, a_read_next_tells_the_end_before_its_value)
{
  struct text_case
  {
    const char* content;
    bool ended;
  };
  const text_case cases[] = {{"", true},   {"  \n", true},  {"// note", true}, {"/* a */ ", true},
                             {"7", false}, {" 7 ", false},  {"w", false},      {"/* a */ w", false}};
  for (const text_case& c : cases)
  {
    for (int kind = 0; kind < 4; ++kind)
    {
      disc.write("data\\r.txt", c.content);
      text_file reference;
      reference.open("data\\r.txt", 1);
      text_file& file = open(c.content);
      int whole = 1, expected_whole = 1;
      float real = 1.0f, expected_real = 1.0f;
      stringx word("old"), expected_word("old");
      const char* start = nullptr;
      int length = 0;
      testing::internal::CaptureStderr();
      bool ended = false;
      if (kind == 0)
        ended = file.read_next(&whole);
      else if (kind == 1)
        ended = file.read_next(&real);
      else if (kind == 2)
        ended = file.read_next(&word);
      else if (file.take_next_word(start, length, ended))
        word = stringx(start, length);
      else
        word = file.read_word();
      const std::string said = testing::internal::GetCapturedStderr();
      testing::internal::CaptureStderr();
      if (kind == 0)
        reference.read(&expected_whole);
      else if (kind == 1)
        reference.read(&expected_real);
      else if (kind == 2)
        reference.read(&expected_word);
      else
        expected_word = reference.read_word();
      const std::string expected_said = as_reported_by_the_tested_file(testing::internal::GetCapturedStderr());
      EXPECT_EQ(ended, c.ended) << c.content << " " << kind;
      EXPECT_EQ(said, expected_said) << c.content << " " << kind;
      EXPECT_EQ(whole, expected_whole) << c.content << " " << kind;
      EXPECT_EQ(real, expected_real) << c.content << " " << kind;
      EXPECT_EQ(word, expected_word) << c.content << " " << kind;
      EXPECT_EQ(file.at_eof(), reference.at_eof()) << c.content << " " << kind;
    }
  }
}

TEST_F(text_file_test, a_pushed_back_character_starts_the_token_or_is_skipped_as_a_space)
{
  text_file& file = open("b c");
  char word[16];
  file.keypushback('a');
  file.read(word, 15);
  EXPECT_STREQ(word, "ab");
  file.keypushback(' ');
  file.read(word, 15);
  EXPECT_STREQ(word, "c");
}

TEST_F(text_file_test, push_back_comes_first)
{
  text_file& file = open("b");
  file.keypushback('a');
  EXPECT_EQ(file.peek_char(), 'a');
  EXPECT_EQ(file.read_char(), 'a');
  EXPECT_EQ(file.read_char(), 'b');
  EXPECT_EQ(file.read_char(), -1);
}

TEST_F(text_file_test, closed_reader_reads_nothing)
{
  reader.open("absent.txt", 1);
  EXPECT_FALSE(reader.is_open());
  EXPECT_TRUE(reader.at_eof());
  EXPECT_EQ(reader.read_char(), -1);
  open("x");
  reader.close();
  EXPECT_FALSE(reader.is_open());
}
}
