/*
 * Checks how a text widget takes in lines, from a file with load or from memory with add_line and
 * add_large_line, and hands them back in turn. get_next_line moves a place kept in the widget and
 * wraps at the end, so what a call returns depends on the calls before it. Reports are caught by
 * running the step inside reports_of, and the warning count is read before and after to tell a
 * mere trace from a warning.
 */
#include "ui/screen_widgets.h"

#include "core/error.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(text_file_widget_test, a_screen_text_is_read_whole_and_a_missing_one_is_traced_by_name)
{
  disc_fixture files{false, "[.TXT]\n\\\n"};
  files.write("tips\\here.txt", "first\r\nsecond\n");
  files.write("tips\\empty.txt", "");
  struct case_row
  {
    const char* name;
    bool loaded;
    int lines;
    const char* trace;
  };
  const case_row rows[] = {
      {"tips\\here.txt", true, 2, ""},
      {"tips\\empty.txt", true, 0, ""},
      {"tips\\gone.txt", false, 0, "Screen text 'tips\\gone.txt' is missing"},
      {"", false, 0, ""},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.name);
    text_file_widget widget("text", nullptr);
    const int warnings = reported_warnings();
    bool loaded = false;
    const std::string heard = reports_of([&] { loaded = widget.load(stringx(row.name)); });
    EXPECT_EQ(loaded, row.loaded);
    EXPECT_EQ(widget.get_line_num(), row.lines);
    EXPECT_EQ(reported_warnings(), warnings) << "a missing file is traced, not counted: " << heard;
    // An empty string is found in any text, so this line proves nothing for rows without a trace;
    // the check after it demands silence for them.
    EXPECT_NE(heard.find(row.trace), std::string::npos) << heard;
    if (!*row.trace) {
      EXPECT_EQ(heard, "");
    }
  }
  text_file_widget widget("text", nullptr);
  ASSERT_TRUE(widget.load(stringx("tips\\here.txt")));
  EXPECT_EQ(widget.get_next_line(), stringx("first"));
  EXPECT_EQ(widget.get_next_line(), stringx("second"));
  EXPECT_EQ(widget.get_next_line(), stringx("first")) << "wraps to the first line";
}
// Takes one full round of get_next_line, which leaves the widget's place where it was. It starts
// at the first line on a widget that has handed out none.
std::vector<std::string> lines_held(text_file_widget& widget)
{
  std::vector<std::string> out;
  for (int i = 0; i < widget.get_line_num(); ++i)
    out.emplace_back(widget.get_next_line().c_str());
  return out;
}

TEST(text_file_widget_test, a_large_line_is_split_at_blanks_and_keeps_every_character)
{
  struct case_row
  {
    const char* text;
    int max_len;
    std::vector<std::string> pieces;
  };
  // The blank at a split is dropped, and a word longer than the limit stays whole rather than
  // being cut. "one two" is exactly 7 long and fits a limit of 7. A tab is no place to split.
  const case_row rows[] = {
      {"ab cd", 3, {"ab", "cd"}},
      {"abcdef gh", 2, {"abcdef", "gh"}},
      {"abc", 3, {"abc"}},
      {"abcd", 3, {"abcd"}},
      {"abc d", 3, {"abc", "d"}},
      {"abcdef", 3, {"abcdef"}},
      {"ab cde", 3, {"ab", "cde"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 5, {"one", "two", "three"}},
      {"abc ", 3, {"abc"}},
      {" abcdef x", 3, {" abcdef", "x"}},
      {"a\tb c", 3, {"a\tb", "c"}},
      {"", 4, {""}},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.text);
    text_file_widget widget("text", nullptr);
    widget.add_large_line(stringx(row.text), row.max_len);
    EXPECT_TRUE(widget.is_file_loaded());
    EXPECT_EQ(lines_held(widget), row.pieces);
  }
}

TEST(text_file_widget_test, lines_past_the_cap_are_dropped_with_a_warning)
{
  text_file_widget widget("pages", nullptr);
  for (std::size_t i = 0; i < text_file_widget::max_lines; ++i)
    widget.add_line(stringx("line"));
  const int warnings = reported_warnings();
  // The text holds a format mark, so a report that used it as a format would not show it
  // unchanged.
  const std::string heard = reports_of([&] { widget.add_line(stringx("%s one too many")); });
  EXPECT_EQ(reported_warnings(), warnings + 1);
  EXPECT_NE(heard.find("pages"), std::string::npos) << heard;
  EXPECT_NE(heard.find("\"%s one too many\""), std::string::npos) << "quoted, not a format: " << heard;
  EXPECT_EQ(widget.get_line_num(), static_cast<int>(text_file_widget::max_lines));
}
} // namespace
