/*
 * Assembles short script sources with assemble_script and checks either the error text or the code
 * that comes out. The refusal tests look for the line number and the offending value in the
 * message, and most also check that a refused source leaves no code behind. The include test
 * supplies its files from memory through a reader callback, then compares the result with the same
 * text pasted in place.
 */
#include "tools/script_assembler.h"

#include <gtest/gtest.h>

#include <map>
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
    // The expected text is searched for as a substring, so a row may leave out the range that
    // follows it in the message.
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

TEST(script_assembler, an_include_assembles_as_its_lines_in_place_and_its_faults_name_it)
{
  const std::map<std::string, std::string> files = {
      {"menu.sxa", "object menu\nfunction menu()\nret\nend\n"},
      {"outer.sxa", "include inner.sxa\n"},
      {"inner.sxa", "object inner\nfunction inner()\nbra nowhere\nret\nend\n"},
      {"self.sxa", "include self.sxa\n"},
  };
  // Returning false for an unknown name is how the reader reports an unreadable file; text is then
  // left untouched.
  const script_include_reader reader = [&](const std::string& name, std::string& text) {
    const auto it = files.find(name);
    if (it == files.end())
      return false;
    text = it->second;
    return true;
  };
  const std::string level = object_with("psh imm 1");
  const script_assembly inline_text = assemble_script(level + files.at("menu.sxa"));
  const script_assembly included = assemble_script(level + "include menu.sxa\n", reader);
  ASSERT_EQ(included.error, "");
  EXPECT_EQ(included.sx, inline_text.sx);
  EXPECT_EQ(included.code, inline_text.code);
  EXPECT_EQ(assemble_script(level + "include \"menu.sxa\"\n", reader).sx, inline_text.sx) << "the name may be quoted";

  const struct
  {
    std::string source;
    const char* error;
  } faults[] = {
      {level + "include outer.sxa\n", "inner.sxa line 3: unknown label nowhere"},
      {level + "include missing.sxa\n", "line 7: cannot read the included file missing.sxa"},
      {level + "include a.sxa b.sxa\n", "line 7: include takes one file name"},
      {level + "include self.sxa\n", "self.sxa line 1: includes nest deeper than 8 at self.sxa"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.source);
    const script_assembly a = assemble_script(f.source, reader);
    EXPECT_NE(a.error.find(f.error), std::string::npos) << a.error;
    EXPECT_TRUE(a.code.empty());
  }
  EXPECT_NE(assemble_script(level + "include menu.sxa\n").error.find("cannot read the included file menu.sxa"),
            std::string::npos)
      << "without a reader";
}
