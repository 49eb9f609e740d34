#pragma once

#include "core/stringx.h"

// Case changes of the words the AI readers take from their files. Each gives the text
// stringx::to_lower / to_upper gives (A to Z only: the program runs in the C locale), but a
// word already in that case is left as it is, sharing its text, with no copy made to change
// nothing.
namespace ai_words_detail
{
inline bool holds_letter_between(const stringx& word, char first, char last)
{
  const char* text = word.c_str();
  for (int i = 0, length = word.length(); i < length; ++i)
    if (text[i] >= first && text[i] <= last)
      return true;
  return false;
}
} // namespace ai_words_detail

inline void lower_word(stringx& word)
{
  if (ai_words_detail::holds_letter_between(word, 'A', 'Z'))
    word.to_lower();
}

inline void upper_word(stringx& word)
{
  if (ai_words_detail::holds_letter_between(word, 'a', 'z'))
    word.to_upper();
}
