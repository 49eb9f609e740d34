#include "tools/script_assembler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string object_with(const std::string& body)
{
  return "object o global\nstatic 8\nfunction f()\n" + body + "\nret\nend\n";
}

}

TEST(script_assembler, operands_that_do_not_fit_a_code_word_are_refused_with_their_line)
{
  const struct
  {
    std::string source;
    const char* error; // empty: assembles
  } cases[] = {
      {object_with("psh static o 100000"), "line 4: operand 100000 does not fit (-32768 to 65535)"},
      {object_with("psh static o 65535"), ""},
      {object_with("psh local -32768"), ""},
      {object_with("psh local -32769"), "line 4: operand -32769 does not fit"},
      {object_with("word 70000"), "line 4: operand 70000 does not fit"},
      {object_with("psh mode 128 0"), "line 4: mode 128 does not fit (0 to 127)"},
      {object_with("op 300"), "line 4: opcode 300 does not fit (0 to 255)"},
      {object_with("bst func o 70000"), "line 4: function index 70000 does not fit"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.source);
    const script_assembly a = assemble_script(c.source);
    if (*c.error)
    {
      EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
      EXPECT_TRUE(a.code.empty());
    }
    else
      EXPECT_EQ(a.error, "");
  }
}

TEST(script_assembler, a_branch_beyond_reach_is_refused_with_its_line)
{
  std::string body = "bra far\n";
  for (int i = 0; i < 16400; ++i)
    body += "word 0\n";
  body += "far:";
  const script_assembly a = assemble_script(object_with(body));
  EXPECT_NE(a.error.find("line 4: branch to far is 32800 bytes away (-32768 to 32767)"), std::string::npos) << a.error;
}
