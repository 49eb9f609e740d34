/*
 * Folds and compares zero-terminated strings byte by byte through the C library's tolower and
 * toupper.
 */
#include "core/case_compare.h"

#include <cctype>

namespace {

char lower(char c)
{
  // The library functions require an unsigned char value or EOF, so a negative char must be
  // converted first.
  const auto byte = static_cast<unsigned char>(c);
  return byte == 0xFF ? c : static_cast<char>(std::tolower(byte));
}

char upper(char c)
{
  const auto byte = static_cast<unsigned char>(c);
  return byte == 0xFF ? c : static_cast<char>(std::toupper(byte));
}

}

char* strlwr(char* s)
{
  for (char* p = s; *p; ++p)
    *p = lower(*p);
  return s;
}

char* strupr(char* s)
{
  for (char* p = s; *p; ++p)
    *p = upper(*p);
  return s;
}

int stricmp(const char* a, const char* b)
{
  for (; *a && *b; ++a, ++b) {
    const auto x = static_cast<signed char>(lower(*a));
    const auto y = static_cast<signed char>(lower(*b));
    if (x != y)
      return x < y ? -1 : 1;
  }
  // At least one string has ended here, so any remaining character decides.
  if (*a)
    return 1;
  return *b ? -1 : 0;
}
