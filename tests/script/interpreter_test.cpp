#include "script_fixture.h"

#include <cmath>

namespace
{
using interpreter_test = script_fixture;

struct arithmetic_case
{
  const char* body;
  float expected;
};

// Each body leaves one number on the stack.
const arithmetic_case arithmetic_cases[] = {
  {"psh imm 3\npsh imm 4\nsub", -1.0f},
  {"psh imm 4\nsub imm 10", -6.0f},
  {"psh imm 4\nsub rev 10", 6.0f},
  {"psh imm 2.5\npsh imm 4\nadd", 6.5f},
  {"psh imm 2.5\nadd imm 1", 3.5f},
  {"psh imm 3\npsh imm 4\nmul", 12.0f},
  {"psh imm 3\nmul imm 0.5", 1.5f},
  {"psh imm 1\npsh imm 4\ndiv", 0.25f},
  {"psh imm 8\ndiv imm 2", 4.0f},
  {"psh imm 8\ndiv rev 2", 0.25f},
  {"psh imm -7\npsh imm 3\nmod", -1.0f},
  {"psh imm 7\nmod imm 0", 0.0f},
  {"psh imm 3\nmod rev 7", 1.0f},
  {"psh imm 6.9\npsh imm 3\nand", 2.0f},
  {"psh imm 6\nor imm 1", 7.0f},
  {"psh imm 6\nxor imm 3", 5.0f},
  {"psh imm 5\nnot", -6.0f},
  {"psh imm 5\nneg", -5.0f},
  {"psh imm 5\ninc", 6.0f},
  {"psh imm 5\ndec", 4.0f},
  {"psh imm 1\npsh imm 33\nshl", 0.0f},
  {"psh imm 1\nshl imm 4", 16.0f},
  {"psh imm 4\nshl rev 1", 16.0f},
  {"psh imm -8\nshr imm 1", -4.0f},
  {"psh imm -8\nshr imm 40", -1.0f},
  {"psh imm 8\nshr imm 40", 0.0f},
  {"psh imm 1e20\nor imm 0", 2147483647.0f},
  {"psh imm -1e20\nor imm 0", -2147483648.0f},
  {"psh imm 3\npsh imm 3\neq", 1.0f},
  {"psh imm 3\neq imm 4", 0.0f},
  {"psh imm 3\nne imm 4", 1.0f},
  {"psh imm 3\npsh imm 4\nlt", 1.0f},
  {"psh imm 3\nlt rev 4", 0.0f},
  {"psh imm 4\nle imm 4", 1.0f},
  {"psh imm 4\ngt imm 4", 0.0f},
  {"psh imm 4\nge imm 4", 1.0f},
  {"psh imm 4\nge rev 3", 0.0f},
  {"psh imm 0x7FC00000\neq imm 0x7FC00000", 0.0f},
  {"psh imm 0x7FC00000\nne imm 0x7FC00000", 1.0f},
  {"psh imm 0x7FC00000\nlt imm 1", 0.0f},
  {"psh imm 0x7FC00000\nge imm 1", 0.0f},
  {"psh imm 2\nland imm 0", 0.0f},
  {"psh imm 2\nland imm 3", 1.0f},
  {"psh imm 0\nlor imm 0", 0.0f},
  {"psh imm 0\npsh imm 5\nlor", 1.0f},
  {"psh imm 0\nlnot", 1.0f},
  {"psh imm 7\nlnot", 0.0f},
  {"psh imm 7\nnop\nop 38\nop 39\nop 200", 7.0f},
  // An unlisted mode does nothing but its operand is skipped.
  {"psh imm 7\nadd str \"x\"", 7.0f},
};

TEST_F(interpreter_test, arithmetic_comparisons_and_logic)
{
  for (const arithmetic_case& c : arithmetic_cases)
  {
    recorded.clear();
    load(global_body(std::string(c.body) + "\nbsl _global_slc \"record(num)\""));
    EXPECT_EQ(pass(), "") << c.body;
    ASSERT_EQ(recorded.size(), 1u) << c.body;
    EXPECT_EQ(recorded[0], c.expected) << c.body;
    scripts.clear();
  }
}
} // namespace
