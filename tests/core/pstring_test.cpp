/*
 * Tests a name type that packs up to forty characters into four 64-bit words and folds letters to
 * lower case. Each word holds ten 6-bit codes from bit 63 downwards and, in its low four bits, the
 * number of characters used. Tests build names from text, then check the raw words, the unpacked
 * text or the captured error output. Searching inside a name is compared with a plain search of
 * its unpacked text, first over chosen cases and then over random words.
 */
#include "core/pstring.h"

#include "core/stringx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// Exactly forty different characters, none of them upper case, so it fills a name and unpacks
// unchanged. Its prefixes supply the shorter lengths.
const std::string forty = "abcdefghij0123456789klmnopqrst_.-\\/ :xyz";

// Create it before the call that reports, and read text() once, since reading ends the capture.
// Only one capture of stderr can be active at a time.
struct captured
{
  captured() { testing::internal::CaptureStderr(); }
  std::string text() { return testing::internal::GetCapturedStderr(); }
};

}  // namespace

TEST(pstring_alphabet, codes_and_characters_agree)
{
  EXPECT_EQ(pstring::pc_to_ascii[0], '\0');
  EXPECT_EQ(pstring::ascii_to_pc[0], 0);
  std::set<char> seen;
  // Code 0 is left out because it stands for no character. The set proves that no two codes share
  // a character, so unpacking is unambiguous.
  for (int code = 1; code <= pstring::unpackable_code; ++code)
  {
    char c = pstring::pc_to_ascii[code];
    ASSERT_NE(c, '\0') << code;
    EXPECT_TRUE(seen.insert(c).second) << "character twice: " << c;
    EXPECT_EQ(pstring::ascii_to_pc[static_cast<unsigned char>(c)], code) << c;
  }
  for (char c = 'A'; c <= 'Z'; ++c)
    EXPECT_EQ(pstring::ascii_to_pc[static_cast<unsigned char>(c)], pstring::ascii_to_pc[c - 'A' + 'a']);
  for (char c : std::string("0123456789_.-\\/ :'()[]#!&+,@$%=~{}^;?"))
    EXPECT_GT(pstring::ascii_to_pc[static_cast<unsigned char>(c)], 0) << c;
}

TEST(pstring, empty_name)
{
  pstring empty("");
  pstring cleared("x");
  cleared.clear();
  for (int w = 0; w < pstring::word_count; ++w)
    EXPECT_EQ(empty.word(w), 0u);
  EXPECT_EQ(empty, cleared);
  EXPECT_EQ(pstring(static_cast<const char*>(nullptr)), empty);
  // The constant is a different value from a name without characters: it unpacks to ten
  // underscores.
  EXPECT_FALSE(empty == empty_pstring);
  EXPECT_STREQ(empty.unpack_string(), "");
  EXPECT_STREQ(empty_pstring.unpack_string(), "__________");
}

TEST(pstring, field_layout)
{
  pstring ab("aB");
  // The codes 1 and 2 sit in the top two fields, bits 63-58 and 57-52, and the final 2 is the
  // character count.
  EXPECT_EQ(ab.word(0), (uint64_t{1} << 58) | (uint64_t{2} << 52) | 2);
  pstring ten_then_one("abcdefghijk");
  EXPECT_EQ(ten_then_one.word(0) & 0xF, 10u);
  EXPECT_EQ(ten_then_one.word(0) >> 4 & 63, 10u) << "tenth character at bits 9-4";
  // The eleventh character opens the second word, at the top again and with that word's own count
  // of 1.
  EXPECT_EQ(ten_then_one.word(1), (uint64_t{11} << 58) | 1);
}

TEST(pstring, letters_match_across_case_and_unpack_lower)
{
  pstring lower("web_trap");
  pstring upper("WEB_TRAP");
  EXPECT_EQ(lower, upper);
  EXPECT_FALSE(lower == pstring("web_trip"));
  EXPECT_STREQ(upper.unpack_string(), "web_trap");
  EXPECT_TRUE(lower == stringx("Web_Trap"));
  pstring assigned;
  assigned = stringx("LEVELS\\A1.GCS");
  EXPECT_STREQ(assigned.unpack_string(), "levels\\a1.gcs");
}

TEST(pstring, word_counts_at_boundaries)
{
  struct
  {
    int length;
    uint64_t counts[4];
  } cases[] = {
      {1, {1, 0, 0, 0}},    {9, {9, 0, 0, 0}},    {10, {10, 0, 0, 0}},  {11, {10, 1, 0, 0}},
      {20, {10, 10, 0, 0}}, {21, {10, 10, 1, 0}}, {30, {10, 10, 10, 0}}, {31, {10, 10, 10, 1}},
      {40, {10, 10, 10, 10}},
  };
  for (const auto& c : cases)
  {
    std::string text = forty.substr(0, c.length);
    pstring name(text.c_str());
    for (int w = 0; w < 4; ++w)
    {
      EXPECT_EQ(name.word(w) & 0xF, c.counts[w]) << c.length << " word " << w;
      // Unused words must be zero throughout, not just in their count.
      if (c.counts[w] == 0)
      {
        EXPECT_EQ(name.word(w), 0u) << c.length << " word " << w;
      }
    }
    EXPECT_EQ(name.unpack_string(), text);
  }
}

TEST(pstring, too_long_keeps_forty_and_reports)
{
  std::string text = forty + "Q";
  captured err;
  pstring name(text.c_str());
  EXPECT_EQ(err.text(), "String is too long (41) '" + text + "'\n");
  EXPECT_EQ(name, pstring(forty.c_str()));
}

TEST(pstring, unpackable_characters_are_reported_and_marked)
{
  // The report shows a byte above 0x7E escaped.
  const struct
  {
    // The second case splits its literal before the b, because a hex escape takes in every hex
    // digit that follows and would swallow it.
    const char* text;
    const char* reported;
  } cases[] = {{"a*b", "Character cannot be packed: * (a*b)\n"},
               {"a\xE9"
                "b",
                "Character cannot be packed: \\xe9 (a\\xe9b)\n"}};
  for (const auto& [text, reported] : cases)
  {
    captured err;
    pstring name(text);
    EXPECT_EQ(err.text(), reported);
    EXPECT_EQ(name.word(0) >> 52 & 63, static_cast<uint64_t>(pstring::unpackable_code));
    EXPECT_EQ(name.word(0) & 0xF, 3u);
    EXPECT_STREQ(name.unpack_string(), "a?b");
    // The mark is the code of a real question mark, so names that differ only in such characters
    // compare equal.
    EXPECT_TRUE(name == pstring("a?b"));
    for (const char* packable : {"ab", "a_b", "a b", "a;b", "a^b"})
      EXPECT_FALSE(name == pstring(packable)) << packable;
  }
}

TEST(pstring, concatinate)
{
  pstring name("abcdefg");
  // Seven and five characters make twelve: three fill up the first word and two go into the
  // second.
  EXPECT_TRUE(name.concatinate("HIJKL"));
  EXPECT_EQ(name, pstring("abcdefghijkl"));

  pstring tail("0123456789");
  // The first word is already full, so the added character has to start a new one.
  EXPECT_TRUE(tail.concatinate("x"));
  EXPECT_EQ(tail, pstring("0123456789x"));

  pstring grown;
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(grown.concatinate(forty.substr(10 * i, 10).c_str()));
  EXPECT_EQ(grown, pstring(forty.c_str()));

  pstring full(forty.c_str());
  EXPECT_TRUE(full.concatinate(""));
  EXPECT_EQ(full, pstring(forty.c_str()));

  pstring almost(forty.substr(0, 35).c_str());
  pstring before = almost;
  captured err;
  // 35 and 6 make 41, one too many. Unlike the constructor, which cuts the text and reports it,
  // this refuses the whole addition silently and leaves the name as it was.
  EXPECT_FALSE(almost.concatinate("123456"));
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(almost, before);

  pstring marked("a");
  captured bad;
  EXPECT_TRUE(marked.concatinate("*"));
  EXPECT_EQ(bad.text(), "Character cannot be packed: * (*)\n");
  EXPECT_STREQ(marked.unpack_string(), "a?");
}

TEST(pstring, unpack_ring_reuses_thirteenth)
{
  pstring name("ring");
  const char* first = name.unpack_string();
  // Compares addresses, not text. Calls 2 to 12 must each return another buffer than the first,
  // and call 13 comes back to it, so a returned pointer keeps its text for only a limited number
  // of calls.
  for (int i = 1; i < 12; ++i)
    EXPECT_NE(name.unpack_string(), first);
  EXPECT_EQ(name.unpack_string(), first);
}

TEST(pstring, ordering_is_unsigned_word_by_word)
{
  // '5' has a code with the top bit set, so a signed compare would put it first.
  pstring a("a"), z("z"), five("5"), a_longer("aa");
  EXPECT_EQ(a.compare(a), 0);
  EXPECT_EQ(a.compare(z), -1);
  EXPECT_EQ(z.compare(five), -1);
  EXPECT_EQ(five.compare(a), 1);
  // The shorter name sorts first because its second field is 0, below the code of any character.
  EXPECT_EQ(a.compare(a_longer), -1);
  // The first ten characters are equal, so the second word has to decide.
  pstring second_word_differs((forty.substr(0, 10) + "b").c_str());
  pstring second_word_less((forty.substr(0, 10) + "a").c_str());
  EXPECT_EQ(second_word_differs.compare(second_word_less), 1);
}

TEST(pstring, big_endian_store_and_load)
{
  unsigned char bytes[pstring::stored_size];
  // Fifteen characters give counts of 10 and 5 and leave the third word, which starts at byte 16,
  // zero.
  pstring name((forty.substr(0, 15)).c_str());
  name.store_be(bytes);
  EXPECT_EQ(bytes[0], 0x04) << "first character's code 1 sits at bits 63-58";
  EXPECT_EQ(bytes[7] & 0xF, 10);
  EXPECT_EQ(bytes[15] & 0xF, 5);
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(pstring::load_be(bytes), name);
}

namespace {

// The reference for holds(). An empty text is found in every name, as strstr defines it.
bool unpacked_holds(const pstring& name, const std::string& text)
{
  return std::strstr(name.unpack_string(), text.c_str()) != nullptr;
}

}  // namespace

TEST(pstring, holds_finds_what_the_unpacked_text_holds)
{
  struct named
  {
    const char* name;
    const char* text;
  };
  // The cases include matches that must restart after a partial one (aab in aaab), run from one
  // word into the next (jk in eleven letters), end on the fortieth character, or run past the end
  // of the name.
  const named cases[] = {
      {"FONT8X12.TGA", "font8x12"}, {"gui\\font8x12", "font8x12"}, {"font8x1", "font8x12"},
      {"font8x12", "font8x12"},     {"ffont8x12", "font8x12"},     {"fontfont8x12x", "font8x12"},
      {"aaab", "aab"},              {"abababc", "ababc"},          {"abc", ""},
      {"", ""},                     {"", "a"},                     {"abcdefghij", "jk"},
      {"abcdefghijk", "jk"},        {"abcdefghijklmnopqrstuvwxyz0123456789_.-\\", "89_.-\\"},
      {"abcdefghijklmnopqrstuvwxyz0123456789_.-\\", "\\x"}, {"a~b", "?"},  {"xyz", "xyzw"},
  };
  for (const named& c : cases)
    EXPECT_EQ(pstring(c.name).holds(c.text), unpacked_holds(pstring(c.name), c.text)) << c.name << " / " << c.text;
}

TEST(pstring, holds_agrees_with_the_unpacked_text_over_random_words)
{
  // Loaded words may end a word early with a zero code and go on in the next one.
  std::mt19937 random(11);
  // The fixed seed makes each run draw the same words, so a failure can be repeated.
  for (int round = 0; round < 2000; ++round)
  {
    unsigned char stored[pstring::stored_size];
    for (unsigned char& byte : stored)
      byte = static_cast<unsigned char>(random() % 4 == 0 ? 0 : random());
    const pstring name = pstring::load_be(stored);
    const std::string text = name.unpack_string();
    std::string wanted;
    // About half the rounds search for a piece cut from the text itself, since random characters
    // would rarely match. The length is at least 1 and stays within the text; the other rounds use
    // one to three random characters.
    if (!text.empty() && random() % 2)
    {
      const std::size_t from = random() % text.size();
      wanted = text.substr(from, 1 + random() % (text.size() - from));
    }
    else
      for (std::size_t i = 1 + random() % 3; i > 0; --i)
        wanted += pstring::pc_to_ascii[1 + random() % pstring::unpackable_code];
    ASSERT_EQ(name.holds(wanted), unpacked_holds(name, wanted)) << text << " / " << wanted;
  }
}
