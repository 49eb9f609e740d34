/*
 * Writes small text and FBIN files to a disc fixture, opens them through a chunk_file and compares
 * what serial_in delivers, and what is reported, with fixed expectations. Many tests go through
 * read_sample, which reads a keyword, then the value that keyword calls for, until chunkend. One
 * sample exists in both forms, so text and binary are held to the same result. The later tests
 * feed cut, corrupt, empty and over-long input and check that the loop still ends and that later
 * values are still found. Several reopen the same chunk_file, so open must clear what the previous
 * file left behind.
 */
#include "core/chunk_file.h"

#include "support/disc_fixture.h"
#include "core/error.h"
#include "support/fbin_writer.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace
{
// Everything one sample reader takes from a file.
struct sample
{
  stringx name;
  int count = 0;
  unsigned short low = 0;
  unsigned int big = 0;
  bool flag = false;
  float scale = 0.0f;
  vector3d position{0, 0, 0};
  po where;
  int unknown = 0;
};

// Reads keyword chunks until "chunkend", as the game's readers do.
void read_sample(chunk_file& file, sample& out)
{
  // The starting value is no keyword the loop knows and differs from CHUNK_END, so the loop
  // depends on serial_in alone to set it.
  chunk_flavor flavor{"UNREG"};
  // The loop ends on CHUNK_END, which serial_in also has to deliver when the file is closed or has
  // run out; without that, a file lacking chunkend would keep it running forever.
  for (serial_in(file, &flavor); flavor != CHUNK_END; serial_in(file, &flavor))
  {
    if (flavor == CHUNK_NAME)
      serial_in(file, &out.name);
    else if (flavor == chunk_flavor("count"))
      serial_in(file, &out.count);
    else if (flavor == chunk_flavor("low"))
      serial_in(file, &out.low);
    else if (flavor == chunk_flavor("big"))
      serial_in(file, &out.big);
    else if (flavor == CHUNK_FLAGS)
      serial_in(file, &out.flag);
    else if (flavor == CHUNK_SCALE)
      serial_in(file, &out.scale);
    else if (flavor == CHUNK_PIVOT)
      serial_in(file, &out.position);
    else if (flavor == chunk_flavor("po"))
      serial_in(file, &out.where);
    else
    {
      error("Unknown chunk type '%s' in %s", flavor.c_str(), file.get_name().c_str());
      // The value of an unknown keyword has to be taken too, or it would be read as the next
      // keyword. This works for values that are one int, such as the 9 after mystery.
      serial_in(file, &out.unknown);
    }
  }
}

// The values sit on conversion edges: 74565 does not fit an unsigned short, 4000000000 does not
// fit a signed int, and the flag is 2 rather than 1. Both comment styles stand between items to
// show that they are skipped. Keep it in step with sample_binary, as one set of expectations
// serves both.
const char sample_text[] =
  "// a hand-written sample\n"
  "name \"two words\"\n"
  "count -42 /* block */ low 74565\n"
  "big 4000000000 flags 2 scale 1.5\n"
  "pivot 1 2.5 -3\n"
  "po 1 2 3 4 5 6 7 8 9 10 11 12\n"
  "mystery 9\n"
  "chunkend\n";

std::string sample_binary()
{
  fbin_writer w;
  w.flavor("name").text("two words");
  // The cast stores -42 as its two's complement bits, which read back as -42 through an int.
  // 0x00012345 is the 74565 of the text sample.
  w.flavor("count").whole(static_cast<unsigned int>(-42)).flavor("low").whole(0x00012345);
  w.flavor("big").whole(4000000000u).flavor("flags").whole(2).flavor("scale").real(1.5f);
  w.flavor("pivot").real(1).real(2.5f).real(-3);
  w.flavor("po");
  for (int i = 1; i <= 12; ++i)
    w.real(static_cast<float>(i));
  w.flavor("mystery").whole(9).flavor("chunkend");
  return w.bytes();
}

class chunk_file_test : public testing::Test
{
protected:
  disc_fixture disc{false, "[.DAT]\n\\\n[.TXT]\n\\\n"};
  chunk_file file;
};

TEST_F(chunk_file_test, text_and_binary_read_to_the_same_values)
{
  disc.write("levels\\m1\\text.dat", sample_text);
  disc.write("levels\\m1\\binary.dat", sample_binary());
  for (const char* name : {"levels\\m1\\text.dat", "levels\\m1\\binary.dat"})
  {
    SCOPED_TRACE(name);
    file.open(name);
    ASSERT_NE(file.get_mode(), 0);
    sample s;
    testing::internal::CaptureStderr();
    read_sample(file, s);
    std::string out = testing::internal::GetCapturedStderr();
    // The expected text stops after the directory because the file name differs between the two
    // passes.
    EXPECT_NE(out.find("Unknown chunk type 'mystery' in levels\\m1\\"), std::string::npos) << out;
    EXPECT_STREQ(s.name.c_str(), "two words");
    EXPECT_EQ(s.count, -42);
    // Only the low sixteen bits are kept: 74565 is 0x12345, which leaves 0x2345 in either form.
    EXPECT_EQ(s.low, 0x2345);
    EXPECT_EQ(s.big, 4000000000u);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.scale, 1.5f);
    EXPECT_EQ(s.position.x, 1.0f);
    EXPECT_EQ(s.position.y, 2.5f);
    EXPECT_EQ(s.position.z, -3.0f);
    // A placement is stored column by column while m is indexed row first. The seventh number, for
    // example, is column 1, row 2, since 1 * 4 + 2 + 1 = 7, and lands in m[2][1].
    for (int column = 0; column < 3; ++column)
      for (int row = 0; row < 4; ++row)
        EXPECT_EQ(s.where.m[row][column], static_cast<float>(column * 4 + row + 1));
    // The fourth column is not in the file; the read has to fill it with 0, 0, 0, 1 to complete
    // the matrix.
    EXPECT_EQ(s.where.m[0][3], 0.0f);
    EXPECT_EQ(s.where.m[1][3], 0.0f);
    EXPECT_EQ(s.where.m[2][3], 0.0f);
    EXPECT_EQ(s.where.m[3][3], 1.0f);
    EXPECT_EQ(s.unknown, 9);
    EXPECT_STREQ(file.get_dir().c_str(), "levels\\m1\\");
    file.close();
    EXPECT_EQ(file.get_mode(), 0);
  }
}

TEST_F(chunk_file_test, the_tag_decides_the_form)
{
  disc.write("bin.dat", sample_binary());
  disc.write("fbin.txt", "FBIN count 3 chunkend");
  file.open("bin.dat");
  EXPECT_EQ(file.get_mode(), 2);
  // Opened with 0x101, the file is taken as text although it begins with FBIN, so those four
  // letters come back as the first keyword instead of being swallowed as a tag.
  file.open("fbin.txt", 0x101);
  EXPECT_EQ(file.get_mode(), 1);
  chunk_flavor flavor;
  serial_in(file, &flavor);
  EXPECT_STREQ(flavor.c_str(), "FBIN");
  // With 0x300 the same file is not opened at all, and the file open until now does not stay open
  // in its place.
  file.open("fbin.txt", 0x300);
  EXPECT_EQ(file.get_mode(), 0);
}

TEST_F(chunk_file_test, binary_demanded_but_absent_is_reported_then_read_as_text)
{
  disc.write("plain.txt", "count 3 chunkend");
  testing::internal::CaptureStderr();
  file.open("plain.txt", 0x201);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("plain.txt: binary chunk_file tag not found"), std::string::npos) << out;
  // The missing tag costs a report but not the contents: the mode falls back to text and the count
  // is still read.
  EXPECT_EQ(file.get_mode(), 1);
  sample s;
  read_sample(file, s);
  EXPECT_EQ(s.count, 3);
}

TEST_F(chunk_file_test, missing_file_is_reported_and_stays_closed)
{
  for (int flags : {1, 0x101})
  {
    testing::internal::CaptureStderr();
    file.open("nowhere.dat", flags);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Couldn't open 'nowhere.dat'.  Check the disk"), std::string::npos) << out;
    EXPECT_EQ(file.get_mode(), 0);
    // After a failed open the name is a fixed phrase, so the name asked for can be found only in
    // the report.
    EXPECT_STREQ(file.get_name().c_str(), "File not open");
  }
}

TEST_F(chunk_file_test, closed_file_leaves_values_and_ends_loops)
{
  int value = 7;
  stringx text("kept");
  // A placement that was read would have 0 in m[0][3], so the 5 set here shows that the matrix was
  // left alone.
  po where;
  where.m[0][3] = 5.0f;
  serial_in(file, &value);
  serial_in(file, &text);
  serial_in(file, &where);
  EXPECT_EQ(value, 7);
  EXPECT_STREQ(text.c_str(), "kept");
  EXPECT_EQ(where.m[0][3], 5.0f);
  chunk_flavor flavor{"UNREG"};
  serial_in(file, &flavor);
  // Keywords are the exception to leaving values alone: the old one is replaced by CHUNK_END, or a
  // reader loop on a closed file would not stop.
  EXPECT_EQ(flavor, CHUNK_END);
}

TEST_F(chunk_file_test, text_without_chunkend_ends_the_loop)
{
  disc.write("short.txt", "count 5");
  file.open("short.txt");
  sample s;
  read_sample(file, s);
  EXPECT_EQ(s.count, 5);
}

TEST_F(chunk_file_test, a_read_past_the_last_item_is_noticed)
{
  fbin_writer w;
  w.flavor("count").whole(5).flavor("chunkend");
  disc.write("whole.dat", w.bytes());
  disc.write("whole.txt", "count 5 chunkend\n\n");
  for (const char* name : {"whole.dat", "whole.txt"})
  {
    SCOPED_TRACE(name);
    file.open(name);
    sample s;
    read_sample(file, s);
    // Reading the last item does not count as reading past the end, even with blank lines after it
    // in the text file. Only the next read, which finds nothing, sets the mark, and opening the
    // file again clears it.
    EXPECT_FALSE(file.read_past_end());
    chunk_flavor more;
    serial_in(file, &more);
    EXPECT_EQ(more, CHUNK_END);
    EXPECT_TRUE(file.read_past_end());
    file.open(name);
    EXPECT_FALSE(file.read_past_end());
  }
  // Cut inside a record: the reader stops where the items do.
  disc.write("cut.dat", w.bytes().substr(0, 4 + 16 + 2));
  // The binary file above keeps the 4-byte tag, the 16-byte keyword and two bytes of the value;
  // this text file keeps the keyword and has no value at all.
  disc.write("cut.txt", "count ");
  for (const char* name : {"cut.dat", "cut.txt"})
  {
    SCOPED_TRACE(name);
    file.open(name);
    sample s;
    reports_of([&] { read_sample(file, s); });
    EXPECT_TRUE(file.read_past_end());
  }
}

// A file with nothing to read is reported when it opens, naming it; one with only its tag, or
// only spaces and comments, is as empty.
TEST_F(chunk_file_test, an_empty_file_is_reported_when_it_opens)
{
  const struct
  {
    const char* name;
    std::string bytes;
    // What the report must contain, or null where opening has to stay silent.
    const char* said;
  } cases[] = {
      {"empty.txt", "", "empty.txt: the file is empty"},
      {"blank.txt", "  \n\t// only a note\n/* and a block */\n", "blank.txt: the file is empty"},
      {"tag.dat", "FBIN", "tag.dat: the file holds nothing after its FBIN tag"},
      {"full.txt", "count 5 chunkend", nullptr},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    disc.write(c.name, c.bytes);
    const std::string said = reports_of([&] { file.open(c.name); });
    if (c.said)
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
      EXPECT_EQ(said, "");
    // An empty file is reported but still counts as open, so a caller that tests only the mode
    // does not notice it.
    EXPECT_NE(file.get_mode(), 0);
  }
}

// A reader's block that the file cuts short is reported once a file, naming the block; a
// block that ends with its chunkend is not, nor is a binary cut that was reported already.
TEST_F(chunk_file_test, a_block_the_file_ends_inside_is_reported_once)
{
  fbin_writer w;
  w.flavor("count").whole(5);
  // Two bytes are too few for a 16-byte keyword, so the keyword read reports the cut itself and
  // ended_inside has nothing to add.
  disc.write("cut.dat", w.bytes() + std::string(2, '\0'));
  disc.write("cut.txt", "count 5 low 3");
  // The word after chunkend is left unread, so the end of this file is not reached and its block
  // counts as complete.
  disc.write("whole.txt", "count 5 chunkend more");
  for (const char* name : {"cut.txt", "whole.txt", "cut.dat"})
  {
    SCOPED_TRACE(name);
    file.open(name);
    sample s;
    const std::string said = reports_of([&] {
      read_sample(file, s);
      const bool first = file.ended_inside("sample");
      // The second call must give the same answer as the first, although the report is printed
      // only once.
      EXPECT_EQ(file.ended_inside("sample"), first);
    });
    const bool cut = std::string(name) != "whole.txt";
    EXPECT_EQ(file.read_past_end(), cut);
    const std::string expected = std::string(name) + ": the file ends inside its sample block (no chunkend)";
    EXPECT_EQ(said.find(expected) != std::string::npos, std::string(name) == "cut.txt") << said;
    // For cut.dat the single line allowed is the one from the keyword read; a second line would
    // mean that the same cut was reported twice.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

TEST_F(chunk_file_test, next_word_reads_the_words_of_a_text_file_then_nothing)
{
  disc.write("words.txt", "first /* a note */ \"two words\" // the rest\nlast\n");
  file.open("words.txt");
  for (const char* expected : {"first", "two words", "last"})
  {
    EXPECT_STREQ(next_word(file).c_str(), expected);
    // The last word must not set the mark yet; it is the following call, returning an empty word,
    // that does.
    EXPECT_FALSE(file.read_past_end()) << expected;
  }
  EXPECT_EQ(next_word(file).length(), 0);
  EXPECT_TRUE(file.read_past_end());
}

// Keywords of every length around the limit, quoted ones, ones holding a zero byte and comments,
// over three buffers and shifted by a few spaces so that each meets the buffer's end, read as
// the general token read takes them: the same keyword, report and end.
TEST_F(chunk_file_test, keywords_read_as_the_general_token_read_takes_them)
{
  // The string with a zero byte is given its length, because a plain literal would end at the zero
  // and lose cd.
  const std::string odd[] = {"\"quoted key\"", "/* c */", "// c\n", std::string("ab\0cd", 5), "\"\""};
  // A fixed seed gives the same content on every run, so a failure can be repeated from the shift
  // and index printed with it.
  unsigned int seed = 99;
  const auto next = [&seed](unsigned int below) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of a generator of this kind repeat after very
    // few steps.
    return (seed >> 16) % below;
  };
  std::string content;
  while (content.size() < 3 * text_file::buffer_size)
  {
    content.append(1 + next(3), " \t\n"[next(3)]);
    if (next(8) == 0)
      content += odd[next(std::size(odd))];
    else
      content.append(1 + next(20), static_cast<char>('a' + next(26)));
  }
  // No blank follows the last word, so the final keyword runs right up to the end of the file.
  content += "tail";
  // Each further space moves every item one place along against the buffer's end. Twenty shifts
  // match the longest run of letters made above, so the boundary can fall at different places
  // within one keyword.
  for (int lead = 0; lead < 20; ++lead)
  {
    const std::string shifted = std::string(static_cast<std::size_t>(lead), ' ') + content;
    // Two copies are written so that each reader has its own file. The names differ in one letter,
    // which lets their reports be compared after a single replacement.
    disc.write("k.txt", shifted);
    disc.write("r.txt", shifted);
    file.open("k.txt");
    text_file reference;
    reference.open("r.txt", 1);
    bool ended = false;
    for (int i = 0; !ended; ++i)
    {
      // A reader that stopped advancing would loop here without end; the limit turns that into a
      // failure.
      ASSERT_LT(i, 2000);
      chunk_flavor flavor{"old"};
      testing::internal::CaptureStderr();
      serial_in(file, &flavor);
      const std::string said = testing::internal::GetCapturedStderr();
      // Skipping what precedes a token comes first, since only then does at_eof tell whether a
      // token is left. At the end there is nothing to read and the expected keyword stays
      // CHUNK_END.
      reference.eat_whitespace();
      ended = reference.at_eof();
      chunk_flavor expected = CHUNK_END;
      testing::internal::CaptureStderr();
      if (!ended)
      {
        char token[chunk_flavor::max_length + 1];
        reference.read(token, chunk_flavor::max_length);
        expected = chunk_flavor(token);
      }
      std::string expected_said = testing::internal::GetCapturedStderr();
      // Writing k over r turns r.txt into k.txt in the reference's report. Each pass removes one
      // match, so searching again from the start comes to an end.
      for (auto at = expected_said.find("r.txt"); at != std::string::npos; at = expected_said.find("r.txt"))
        expected_said[at] = 'k';
      ASSERT_EQ(said, expected_said) << lead << " " << i;
      ASSERT_STREQ(flavor.c_str(), expected.c_str()) << lead << " " << i;
      ASSERT_EQ(file.read_past_end(), ended) << lead << " " << i;
    }
  }
}

TEST_F(chunk_file_test, binary_strings_of_no_length_take_only_their_length)
{
  fbin_writer w;
  // Lengths 0 and -1 are both followed directly by the next item. The 77 is found only if each
  // string read takes its length field and not a byte more; treating -1 as a large unsigned length
  // would run off the file.
  w.text_with_length(0, "").text_with_length(-1, "").whole(77);
  disc.write("empty.dat", w.bytes());
  file.open("empty.dat");
  stringx a("x"), b("y");
  int after = 0;
  serial_in(file, &a);
  serial_in(file, &b);
  serial_in(file, &after);
  EXPECT_STREQ(a.c_str(), "");
  EXPECT_STREQ(b.c_str(), "");
  EXPECT_EQ(after, 77);
}

TEST_F(chunk_file_test, keyword_of_sixteen_characters_keeps_fifteen)
{
  // Sixteen characters fill the binary record with no zero to end them. Fifteen are kept, which
  // leaves room for the terminator in a 16-byte keyword.
  disc.write("long.dat", fbin_writer().raw("abcdefghijklmnop").bytes());
  disc.write("long.txt", "abcdefghijklmnop");
  for (const char* name : {"long.dat", "long.txt"})
  {
    file.open(name);
    chunk_flavor flavor;
    testing::internal::CaptureStderr();
    serial_in(file, &flavor);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(flavor.c_str(), "abcdefghijklmno") << name;
  }
}

// A binary keyword is its characters up to its first zero byte, whatever bytes follow that zero.
TEST_F(chunk_file_test, binary_keywords_end_at_their_first_zero_byte)
{
  // Each stored keyword is a full 16-byte record, built with an explicit length so that the bytes
  // after the zero survive. A zero in front gives the empty keyword, and the last case keeps its
  // fourteen letters but not the p behind the zero.
  const struct
  {
    std::string stored;
    chunk_flavor expected;
  } cases[] = {
      {std::string("name\0\0\0\0\0\0\0\0\0\0\0\0", 16), chunk_flavor("name")},
      {std::string("name\0garbage!!!", 16), chunk_flavor("name")},
      {std::string("chunkend\0\x01\x02\x03\x04\x05\x06\xff", 16), CHUNK_END},
      {std::string("\0bcdefghijklmno", 16), chunk_flavor()},
      {std::string("abcdefghijklmn\0p", 16), chunk_flavor("abcdefghijklmn")},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.expected.c_str());
    disc.write("keyword.dat", fbin_writer().raw(c.stored).bytes());
    file.open("keyword.dat");
    chunk_flavor flavor{"UNREG"};
    serial_in(file, &flavor);
    EXPECT_EQ(flavor, c.expected);
    // Both operators are tested, as a != that compared the bytes after the zero could disagree
    // with ==.
    EXPECT_FALSE(flavor != c.expected);
    EXPECT_NE(flavor, chunk_flavor("garbage"));
    file.close();
  }
}

// Corrupt binary files: every fault is reported with the file name, nothing is read
// past the bytes present, and reader loops still end.
TEST_F(chunk_file_test, corrupt_binary_files_are_refused_with_the_file_name)
{
  const struct
  {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
    {"item cut short", fbin_writer().flavor("count").raw("\x01\x02").bytes(), "bad.dat: binary item runs past the end"},
    {"flavor cut short", fbin_writer().raw("cou").bytes(), "bad.dat: binary item runs past the end"},
    {"string past the end", fbin_writer().flavor("name").text_with_length(0x7fffffff, "abc").bytes(),
     "bad.dat: binary string runs past the end"},
    {"string length cut short", fbin_writer().flavor("name").raw(std::string(1, 0)).bytes(), "bad.dat: binary item runs past"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    disc.write("bad.dat", c.bytes);
    file.open("bad.dat");
    ASSERT_EQ(file.get_mode(), 2);
    sample s;
    // These values appear in none of the files, so a failed read that cleared or half filled its
    // target would show.
    s.count = 11;
    s.name = "unchanged";
    testing::internal::CaptureStderr();
    read_sample(file, s);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(s.count, 11);
    EXPECT_STREQ(s.name.c_str(), "unchanged");
    file.close();
  }
}

// A placement with a number beyond any level's reach, or no number, is reported with the file
// and taken as none; one at the reach reads as written, and so do the values after it.
TEST_F(chunk_file_test, a_placement_beyond_any_level_s_reach_is_reported_and_taken_as_none)
{
  // With numbers stored by column, the fourth, eighth and twelfth are the position. The far case
  // spoils only the twelfth, the huge rotation the ninth, and the binary case the eleventh, so the
  // check has to cover all twelve numbers and not just the position.
  const struct
  {
    const char* what;
    std::string bytes;
    bool refused;
  } cases[] = {
    {"at the reach", "po 1 0 0 -1000000 0 1 0 2 0 0 1 1000000 pivot 1 2 3 chunkend", false},
    {"a far position", "po 1 0 0 0.42 0 1 0 1.3 0 0 1 -99999999 pivot 1 2 3 chunkend", true},
    {"a huge rotation", "po 1 0 0 0.42 0 1 0 1.3 9999999990 0 1 0 pivot 1 2 3 chunkend", true},
    {"binary, not a number",
     fbin_writer().flavor("po").real(1).real(0).real(0).real(0).real(0).real(1).real(0).real(0).real(0).real(0)
         .real(std::numeric_limits<float>::quiet_NaN()).real(0).flavor("pivot").real(1).real(2).real(3)
         .flavor("chunkend").bytes(),
     true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    disc.write("far.dat", c.bytes);
    file.open("far.dat");
    sample s;
    const std::string said = reports_of([&] { read_sample(file, s); });
    if (c.refused)
    {
      EXPECT_NE(said.find("far.dat: a placement holds a number beyond any level's reach"), std::string::npos) << said;
      // In the far case x was a harmless 0.42, so finding 0 shows that the whole placement is
      // dropped and not only its bad number.
      EXPECT_EQ(s.where.get_position().x, 0.0f);
      // In the binary case this is the very element that held the NaN, now 1 as in an identity
      // matrix.
      EXPECT_EQ(s.where.m[2][2], 1.0f) << "taken as none";
    }
    else
      EXPECT_EQ(said, "");
    // All twelve numbers must be consumed before the placement is refused, or the leftovers would
    // be taken for keywords and pivot would be read wrongly.
    EXPECT_EQ(s.position.x, 1.0f) << "the values after the placement are read";
    file.close();
  }
}

TEST_F(chunk_file_test, over_long_binary_string_is_cut_and_the_stream_stays_in_step)
{
  std::string long_text(300, 'q');
  disc.write("long.dat", fbin_writer().flavor("name").text(long_text).flavor("count").whole(4).bytes());
  file.open("long.dat");
  sample s;
  testing::internal::CaptureStderr();
  read_sample(file, s);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("long.dat: binary string of 300 bytes cut to 255 characters"), std::string::npos) << out;
  EXPECT_EQ(s.name.length(), 255);
  // The 45 bytes beyond the cut have to be skipped as well; left in the stream, they would be read
  // as the next keyword and count would be lost.
  EXPECT_EQ(s.count, 4);
}

// A zero byte ends a binary string's text, within the kept characters or past them; the
// bytes after it are skipped with the string.
TEST_F(chunk_file_test, a_zero_byte_ends_a_binary_string_and_the_stream_stays_in_step)
{
  // The cut falls after 255 characters, so a zero at 280 changes nothing in the text kept, while
  // one at 100 shortens it to 100 characters.
  std::string cut_before_zero(300, 'z');
  cut_before_zero[280] = '\0';
  std::string zero_within(300, 'y');
  zero_within[100] = '\0';
  const struct
  {
    const char* what;
    std::string stored;
    std::string read;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"zero inside", std::string("ab\0cd", 5), "ab"},
      {"zero first", std::string("\0xy", 3), ""},
      {"zero last", std::string("abc\0", 4), "abc"},
      {"zero past the cut", cut_before_zero, std::string(255, 'z')},
      {"zero before the cut", zero_within, std::string(100, 'y')},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    disc.write("zero.dat", fbin_writer().flavor("name").text(c.stored).flavor("count").whole(6).bytes());
    file.open("zero.dat");
    sample s;
    testing::internal::CaptureStderr();
    read_sample(file, s);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(s.name.c_str()), c.read);
    // The length is checked apart from the text, because a string that still counted the bytes
    // behind its zero would look right through c_str.
    EXPECT_EQ(s.name.length(), static_cast<int>(c.read.size()));
    EXPECT_EQ(s.count, 6);
    file.close();
  }
}

TEST_F(chunk_file_test, names_of_the_open_file)
{
  disc.write("levels\\m1\\scene.dat", "chunkend");
  file.open("levels\\m1\\scene.dat");
  EXPECT_STREQ(file.get_name().c_str(), "levels\\m1\\scene.dat");
  EXPECT_STREQ(file.get_dir().c_str(), "levels\\m1\\");
  // The file name comes without its directory and without its extension, while the directory keeps
  // its trailing backslash.
  EXPECT_STREQ(file.get_filename().c_str(), "scene");
  disc.write("top.dat", "chunkend");
  file.open("top.dat");
  EXPECT_STREQ(file.get_dir().c_str(), "");
}
}
