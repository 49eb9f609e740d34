/*
 * Checks lower_word and upper_word against stringx's own to_lower and to_upper on 3000 random
 * words, so the string class sets the expected result for every byte, including those above 127.
 */
#include "ai/ai_words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// Words of every byte but zero, most of them in one case already, as AI files write them.
std::string random_word(std::mt19937& draw)
{
  const int length = std::uniform_int_distribution<int>(0, 40)(draw);
  const int kind = std::uniform_int_distribution<int>(0, 3)(draw);
  std::string word;
  for (int i = 0; i < length; ++i)
  {
    // Zero is left out because the checks compare through c_str(), which would end at it.
    int c = std::uniform_int_distribution<int>(1, 255)(draw);
    // Kinds 0 and 1 fold the ASCII letters to one case; 2 and 3 keep the bytes as drawn.
    if (kind == 0 && c >= 'A' && c <= 'Z')
      c += 'a' - 'A';
    else if (kind == 1 && c >= 'a' && c <= 'z')
      c -= 'a' - 'A';
    word.push_back(static_cast<char>(c));
  }
  return word;
}
} // namespace

TEST(ai_words, a_word_changes_case_as_the_string_case_changes_give)
{
  // A fixed seed repeats the same words on each run.
  std::mt19937 draw(45);
  for (int round = 0; round < 3000; ++round)
  {
    const std::string text = random_word(draw);
    const stringx word(text.c_str(), static_cast<int>(text.size()));
    stringx lowered = word, expected_lower = word, uppered = word, expected_upper = word;
    lower_word(lowered);
    expected_lower.to_lower();
    upper_word(uppered);
    expected_upper.to_upper();
    ASSERT_EQ(std::string(lowered.c_str()), std::string(expected_lower.c_str())) << text;
    ASSERT_EQ(std::string(uppered.c_str()), std::string(expected_upper.c_str())) << text;
    ASSERT_EQ(std::string(word.c_str()), text) << "the word read is left as it was";
  }
}
