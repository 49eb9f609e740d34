#pragma once

#include <string>
#include <vector>

// Writer of the language files (".lng" under "locales\"): one entry a line, the name, a
// blank, "=", a blank and the text in double quotes. The text is written as it is given,
// so a backslash before a double quote keeps the quote in the text.

struct language_entry
{
  std::string name;
  std::string text;
};

// crlf: carriage return and line feed at each line end, else a line feed alone.
std::string write_language_file(const std::vector<language_entry>& entries, bool crlf = false);
