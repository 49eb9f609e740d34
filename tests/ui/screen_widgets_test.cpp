#include "ui/screen_widgets.h"

#include "core/error.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>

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
} // namespace
