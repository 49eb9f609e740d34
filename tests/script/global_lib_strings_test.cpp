// Strings, numbers as text and random numbers, run by assembled scripts.
#include "library_fixture.h"

#include "core/random.h"
#include "core/stringx.h"

#include <gtest/gtest.h>

#include <string>

// Checks the string, number-formatting and random functions through scripts. What these functions
// return is held in a shared ring of 32 entries, and a static stores a reference to an entry and
// not a copy of the text, so how long a result lasts depends on how many were made after it. The
// random test compares the scripts with the program's own generator, which makes the order of its
// draws part of the check.
class string_functions : public library_fixture
{
};

TEST_F(string_functions, texts_are_made_in_the_library_formats)
{
  struct row
  {
    const char* code;
    const char* text;
  };
  // Vectors and numbers get three decimals. to_int_str() cuts towards zero and holds values too
  // large for an int at the largest one, so 3e9 becomes 2147483647. The number given to
  // str_append() is the count of spaces between the two texts: it is cut to a whole number, so 2.9
  // gives two, and a negative one gives none.
  const row rows[] = {
    {"psh imm 1\npsh imm -2.5\npsh imm 0\nbsl \"to_str(vector3d)\"", "<1.000, -2.500, 0.000>"},
    {"psh imm -2.7\nbsl \"to_str(num)\"", "-2.700"},
    {"psh imm -2.7\nbsl \"to_int_str(num)\"", "-2"},
    {"psh imm 3e9\nbsl \"to_int_str(num)\"", "2147483647"},
    {"psh str \"a\"\npsh str \"b\"\npsh imm 3\nbsl \"str_append(str,str,num)\"", "a   b"},
    {"psh str \"a\"\npsh str \"b\"\npsh imm -2\nbsl \"str_append(str,str,num)\"", "ab"},
    {"psh str \"a\"\npsh str \"b\"\npsh imm 2.9\nbsl \"str_append(str,str,num)\"", "a  b"},
  };
  for (const row& r : rows)
  {
    load_g(std::string(r.code) + "\npop static g 0");
    EXPECT_EQ(pass(), "");
    EXPECT_EQ(str(0), r.text) << r.code;
  }
}

TEST_F(string_functions, an_overlong_append_is_reported_and_cut)
{
  // 5000 is a valid count that is merely too large, while 1e30 does not fit an int at all; both
  // must end in the same cut.
  for (const char* count : {"5000", "1e30"})
  {
    load_g(std::string("psh str \"ab\"\npsh str \"cd\"\npsh imm ") + count + "\nbsl \"str_append(str,str,num)\"\npop static g 0");
    const std::string reports = pass();
    EXPECT_NE(reports.find("str_append(str,str,num): the result is longer than 1022 characters; it is cut"),
              std::string::npos)
      << reports;
    const std::string text = str(0);
    // The 1022 characters are "ab" and 1020 spaces, so the second text is lost entirely.
    EXPECT_EQ(text.size(), 1022u);
    EXPECT_EQ(text.substr(0, 3), "ab ");
    EXPECT_EQ(text.find_first_not_of(' ', 2), std::string::npos);
  }
}

TEST_F(string_functions, the_ring_of_32_reuses_its_entries)
{
  // The first result is kept in static 0; then 31 more, then the 32nd further one.
  load_g("psh imm 100\nbsl \"to_int_str(num)\"\npop static g 0\n"
         "psh imm 31\npop static g 8\n"
         "again:\npsh static g 8\nbsl \"to_int_str(num)\"\npop static g 4\n"
         "psh static g 8\ndec\npop static g 8\npsh static g 8\nbf done\nbra again\n"
         "done:\nbsl \"wait_frame()\"\npsh imm 7\nbsl \"to_int_str(num)\"\npop static g 4");
  // The loop counts static 8 down from 31 to 1 and makes one text each time, which with the "100"
  // fills all 32 entries. The script then waits for the next frame, so static 0 can be read before
  // the ring comes round.
  pass();
  EXPECT_EQ(str(0), "100") << "31 further results leave it alone";
  pass();
  // Static 0 was not written again; it changed because its entry did.
  EXPECT_EQ(str(0), "7") << "the 32nd further result reuses its entry";
  EXPECT_EQ(str(4), "7");
}

TEST_F(string_functions, comparisons_give_the_sign)
{
  load_g("psh str \"abc\"\npsh str \"abc\"\nbsl \"strcmp(str,str)\"\npop static g 0\n"
         "psh str \"abc\"\npsh str \"abd\"\nbsl \"strcmp(str,str)\"\npop static g 4\n"
         "psh str \"b\"\npsh str \"a\"\nbsl \"strcmp(str,str)\"\npop static g 8\n"
         "bsl \"TARGET_PC()\"\npop static g 12");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), -1.0f);
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(num(12), 0.0f);
}

TEST_F(string_functions, a_null_or_stale_string_is_reported_and_gives_the_neutral_result)
{
  load_g("psh imm 1\nbsl \"to_int_str(num)\"\npop static g 0");
  pass();
  std::uint32_t stale = 0;
  {
    script_string gone(stringx("gone"));
    // Only the handle's number outlives the block. The string is destroyed at the closing brace,
    // which leaves a handle that was once valid.
    stale = gone.script_handle();
  }
  load_g("psh imm 0\npsh str \"a\"\nbsl \"strcmp(str,str)\"\npop static g 0\n"
         "psh imm 0x7BAD05CF\npsh str \"b\"\npsh imm 1\nbsl \"str_append(str,str,num)\"\npop static g 4\n"
         "psh imm 0x" + [&] {
           char hex[16];
           std::snprintf(hex, sizeof hex, "%08X", stale);
           return std::string(hex);
         }() + "\npsh str \"c\"\npsh imm 0\nbsl \"str_append(str,str,num)\"\npop static g 8");
  const std::string reports = pass();
  EXPECT_NE(reports.find("strcmp(str,str): the str argument is null, unset or stale"), std::string::npos) << reports;
  EXPECT_NE(reports.find("str_append(str,str,num): the str argument is null, unset or stale"), std::string::npos);
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(str(4), "") << reports;
  EXPECT_EQ(str(8), "");
}

TEST_F(string_functions, random_follows_the_programs_sequence)
{
  load_g("psh imm 100\nbsl \"random(num)\"\npop static g 0\npsh imm 100\nbsl \"random(num)\"\npop static g 4\n"
         "psh imm -7\nbsl \"random(num)\"\npop static g 8\npsh imm 1\nbsl \"random(num)\"\npop static g 12\n"
         "psh imm 0.5\nbsl \"random(num)\"\npop static g 16\npsh imm 33\nbsl \"random(num)\"\npop static g 20");
  // The generator is seeded alike before the script and before the replay below, so both see the
  // same sequence. Nothing else may draw in between.
  tarnok::srand(1);
  pass();
  tarnok::srand(1);
  EXPECT_EQ(num(0), static_cast<float>(tarnok::rand() % 100));
  EXPECT_EQ(num(4), static_cast<float>(tarnok::rand() % 100));
  EXPECT_EQ(num(8), static_cast<float>(tarnok::rand() % 7)) << "a negative n gives 0 to |n| - 1";
  // This draw is thrown away to keep the replay in step: random(1) can only give 0, but it still
  // uses up one number. The one after it does the same for 0.5.
  tarnok::rand();
  EXPECT_EQ(num(12), 0.0f);
  tarnok::rand();
  EXPECT_EQ(num(16), 0.0f) << "an n that truncates to 0 gives 0, and draws as the others do";
  EXPECT_EQ(num(20), static_cast<float>(tarnok::rand() % 33));
}

TEST_F(string_functions, retired_messages_take_their_arguments_quietly)
{
  // Neither form of post_message pushes a result, so nothing is popped after them. The 1 stored at
  // the end shows that the script ran to its last line.
  load_g("psh str \"x\"\npsh imm 1\nbsl \"post_message(str,num)\"\npsh imm 1\npsh imm 2\nbsl \"post_message(num,num)\"\n"
         "psh imm 1\npop static g 0");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
}
