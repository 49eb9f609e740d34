/*
 * Captures stderr to check how error, warning and vrxPrintf print: line ends, percent signs,
 * length limits, counts and escaped control bytes. The report counts are shared by the whole
 * program, so the counting test resets them before and after use.
 */
#include "core/error.h"

#include "core/stringx.h"

#include <gtest/gtest.h>

#include <string>

TEST(error_report, prints_message_with_line_end)
{
  const struct
  {
    // Lambdas that capture nothing convert to this plain function pointer.
    void (*report)();
    const char* printed;
  } cases[] = {
      {[] { error("Couldn't open '%s'.", "a.txt"); }, "Couldn't open 'a.txt'.\n"},
      {[] { warning("%d left", 3); }, "3 left\n"},
      {[] { error(stringx("100% done")); }, "100% done\n"},
      {[] { warning(stringx("%s kept")); }, "%s kept\n"},
  };
  for (const auto& c : cases)
  {
    testing::internal::CaptureStderr();
    c.report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
  }
}

TEST(error_report, message_too_long_for_the_pool_still_prints_once)
{
  const std::string text(1100, 'e');
  testing::internal::CaptureStderr();
  error("%s", text.c_str());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("] too long. Bad, bad, bad.\n"), std::string::npos);
  EXPECT_NE(out.find("Out of string buffers, can't fit string:\n["), std::string::npos);
  // The string pool's own complaints come first, so the message is looked for at the very end, its
  // line end included.
  EXPECT_EQ(out.substr(out.size() - text.size() - 1), text + "\n");
}

TEST(error_report, message_is_cut_at_its_buffer)
{
  const std::string text(3000, 'c');
  testing::internal::CaptureStderr();
  warning("%s", text.c_str());
  const std::string out = testing::internal::GetCapturedStderr();
  // The search starts before the final line end and so finds the start of the last line. 2047
  // characters remain, one less than 2048, which leaves room for a terminator.
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), text.substr(0, 2047) + "\n");
}

TEST(error_report, errors_and_warnings_are_counted_apart)
{
  reset_report_counts();
  testing::internal::CaptureStderr();
  error("one");
  error(stringx("two"));
  warning("three");
  // Plain output adds to neither count.
  vrxPrintf("plain text\n");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reported_errors(), 2);
  EXPECT_EQ(reported_warnings(), 1);
  reset_report_counts();
  EXPECT_EQ(reported_errors(), 0);
  EXPECT_EQ(reported_warnings(), 0);
}

// Tabs and the closing line end pass unchanged, while escape, bell, carriage return and bytes from
// 0x80 up appear as \x and two hex digits.
TEST(error_report, bytes_a_terminal_acts_on_print_escaped)
{
  const struct
  {
    const char* quoted;
    const char* printed;
  } cases[] = {
      {"plain name", "bad entity 'plain name'\n"},
      {"\x1b[2J", "bad entity '\\x1b[2J'\n"},
      {"bell\a and\rreturn", "bad entity 'bell\\x07 and\\x0dreturn'\n"},
      {"\xff\x80z", "bad entity '\\xff\\x80z'\n"},
      {"tab\tkept", "bad entity 'tab\tkept'\n"},
  };
  for (const auto& c : cases)
  {
    testing::internal::CaptureStderr();
    error("bad entity '%s'", c.quoted);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    testing::internal::CaptureStderr();
    // The text is joined beforehand here, so escaping must work on the finished message and not
    // only on format arguments.
    warning(stringx("bad entity '") + c.quoted + "'");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    EXPECT_EQ("bad entity '" + escaped(c.quoted) + "'\n", c.printed);
  }
  testing::internal::CaptureStderr();
  vrxPrintf("Loading %s mesh\n", "\x01x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loading \\x01x mesh\n");
  // A text with a zero byte inside, as a line read from a file may hold, is shown whole.
  EXPECT_EQ(escaped(std::string_view("JU\0MP\x1b", 6)), "JU\\x00MP\\x1b");
}
