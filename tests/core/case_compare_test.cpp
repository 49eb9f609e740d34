/*
 * Pins stricmp to exactly -1, 0 or 1, and checks strlwr and strupr on a buffer they change in
 * place.
 */
#include "core/case_compare.h"

#include <gtest/gtest.h>

#include <string>

TEST(case_compare, stricmp_orders_without_regard_to_case)
{
  const struct
  {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"abc", "ABC", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "", 0},
      {"StashCreate", "stashcreate", 0}, {"abd", "ABC", 1},
      // Signed bytes: 0x80 and above sort before the ASCII characters.
      {"\x80", "a", -1}, {"a", "\xe9", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stricmp(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(case_compare, case_conversion_keeps_0xff)
{
  // The underscore ends the hex escape, so the byte is 0xff and _09 stays plain text.
  char text[] = "Mixed Case\xff_09";
  EXPECT_EQ(std::string(strlwr(text)), "mixed case\xff_09");
  EXPECT_EQ(std::string(strupr(text)), "MIXED CASE\xff_09");
}
