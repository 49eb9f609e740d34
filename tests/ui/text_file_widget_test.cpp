// Text file widgets: both loaders' line rules over the line-ending writer's files, what they
// cut, drop and report, handing lines out, stripping and splitting, one line read from a file
// under a locked file system, and the lines made into text widgets.
#include "ui/text_file_widget.h"

#include "core/error.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_file_writer.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Reads by index, so unlike get_next_line it does not move the widget's place and works on a const
// widget.
std::vector<std::string> lines_held(const text_file_widget& widget)
{
  std::vector<std::string> out;
  for (int i = 0; i < widget.get_num_lines(); ++i)
    out.emplace_back(widget.get_line(i).c_str());
  return out;
}

// A disc with text files, and the loader each test picks: a level's files open or not.
class text_files : public ::testing::Test
{
protected:
  text_files() : files(false, "[.TXT]\n\\\n") {}
  // Closes a level that a test left open, also when an ASSERT ended the test early.
  ~text_files() override { close_level(); }

  // With a level open the widget reads through the level's files, without one straight from the
  // disc. The two loaders cut lines differently, so a test picks its loader with this call.
  void open_level() { files.manager().init_level_context("levels\\m1\\m1", "levels\\m1\\m1"); }
  void close_level()
  {
    // The check lets callers close without knowing whether a level was opened.
    if (files.manager().has_level_context())
      files.manager().clear_level_context();
  }

  disc_fixture files;
};

// The same bytes with the lines each loader is expected to hold.
struct loader_row
{
  const char* what;
  std::string bytes;
  std::vector<std::string> through_files;
  std::vector<std::string> from_disc;
};

TEST_F(text_files, each_loader_cuts_lines_by_its_own_rules)
{
  const std::vector<std::string> ab_cd{"AB", "CD"};
  // Through the files a line ends at a carriage return or a 0xff byte and keeps it, so the line
  // feed of a pair opens the next line, and whatever follows the last end is lost. From the disc a
  // line ends at a line feed, a carriage return before the end is dropped, blank lines are left
  // out, and a last line without an end is kept.
  const loader_row rows[] = {
      {"cr lf", write_text_file(ab_cd, text_line_end::cr_lf), {"AB\r", "\nCD\r"}, {"AB", "CD"}},
      {"lf", write_text_file(ab_cd, text_line_end::lf), {}, {"AB", "CD"}},
      {"lone cr", write_text_file(ab_cd, text_line_end::cr), {"AB\r", "CD\r"}, {"AB\rCD"}},
      {"0xff", write_text_file(ab_cd, text_line_end::byte_ff), {"AB\xFF", "CD\xFF"}, {"AB\xFF" "CD\xFF"}},
      {"blank lines", write_text_file({"A", "", "B"}, text_line_end::lf), {}, {"A", "B"}},
      {"no last end", write_text_file(ab_cd, text_line_end::cr_lf, false), {"AB\r"}, {"AB", "CD"}},
      // A line of two bytes or fewer with its end and the line feed before it is a blank.
      {"short lines", write_text_file({"A", "", "BC", "D"}, text_line_end::cr_lf), {" ", " ", "\nBC\r", "\nD\r"},
       {"A", "BC", "D"}},
      {"empty", "", {}, {}},
  };
  for (const loader_row& row : rows) {
    SCOPED_TRACE(row.what);
    files.write("pages.txt", row.bytes);
    open_level();
    // The text is read in the constructor, so the level must be open before this widget is made
    // and closed before the next.
    const text_file_widget through_files("text", nullptr, 0.0f, 0.0f, "pages.txt");
    close_level();
    const text_file_widget from_disc("text", nullptr, 0.0f, 0.0f, "pages.txt");
    // A file counts as loaded even when no line came out of it, as for the empty file and for
    // plain line feeds through the files.
    EXPECT_TRUE(through_files.is_file_loaded());
    EXPECT_TRUE(from_disc.is_file_loaded());
    EXPECT_EQ(lines_held(through_files), row.through_files);
    EXPECT_EQ(lines_held(from_disc), row.from_disc);
  }
}

TEST_F(text_files, the_wanted_line_is_counted_as_each_loader_counts)
{
  files.write("pages.txt", write_text_file({"one", "", "three", "four"}, text_line_end::cr_lf));
  text_file_widget from_disc("text", nullptr, 0.0f, 0.0f);
  // Lines count from 1. From the disc they are "one", "three", "four", so the third is "four";
  // through the files the blank line is the second and the third is "three".
  from_disc.read_line("pages.txt", 3, 80);
  EXPECT_EQ(lines_held(from_disc), std::vector<std::string>{"four"}) << "the blank line is not counted";
  open_level();
  text_file_widget through_files("text", nullptr, 0.0f, 0.0f);
  through_files.read_line("pages.txt", 3, 80);
  EXPECT_EQ(lines_held(through_files), std::vector<std::string>{"three"}) << "every line counts";
  EXPECT_EQ(through_files.get_longest_line(), 7) << "unkept lines count too: a line feed, four, a return";
  // Only four lines exist, so the ninth adds nothing, and the line held from the call before
  // remains.
  through_files.read_line("pages.txt", 9, 80);
  EXPECT_EQ(through_files.get_num_lines(), 1) << "no such line: nothing more";
}

TEST_F(text_files, a_locked_file_system_is_opened_for_one_line_from_the_disc)
{
  files.write("pages.txt", write_text_file({"first", "", "second words here"}, text_line_end::cr_lf));
  open_level();
  // Locked while a level is open: read_line must then take the disc path, without a complaint, and
  // leave the lock as it found it.
  files.manager().lock_file_system();
  text_file_widget widget("text", nullptr, 0.0f, 0.0f);
  const std::string heard = reports_of([&] { widget.read_line("pages.txt", 2, 8); });
  EXPECT_EQ(heard, "") << "no locked-access complaint";
  EXPECT_TRUE(files.manager().is_file_system_locked()) << "locked again";
  EXPECT_EQ(lines_held(widget), (std::vector<std::string>{"second", "words", "here"}));
  files.manager().unlock_file_system();
  widget.read_line("pages.txt", 2, 8);
  EXPECT_EQ(widget.get_line(3), stringx("")) << "unlocked, the files' count finds the blank";
}

TEST_F(text_files, long_lines_are_cut_and_lines_past_the_cap_dropped_with_reports_naming_the_file)
{
  const std::string wide(text_file_widget::line_buffer_size + 40, 'w');
  files.write("wide.txt", write_text_file({"short", wide, wide}, text_line_end::cr_lf));
  // Three more than a widget can hold, so the report must count exactly the three dropped.
  std::vector<std::string> many(text_file_widget::max_lines + 3, "line");
  files.write("many.txt", write_text_file(many, text_line_end::cr_lf));
  struct row
  {
    const char* file;
    bool level;
    const char* report;
  };
  // Both loaders must give the same report, with the line number counted from 1. The two wide
  // lines share one report that names the first.
  const row rows[] = {
      {"wide.txt", false, "Text file wide.txt: 2 lines are longer than 1022 characters and were cut (the first is line 2)"},
      {"wide.txt", true, "Text file wide.txt: 2 lines are longer than 1022 characters and were cut (the first is line 2)"},
      {"many.txt", false, "Text file many.txt: 3 lines past the first 1024 held were dropped"},
      {"many.txt", true, "Text file many.txt: 3 lines past the first 1024 held were dropped"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.report);
    if (r.level)
      open_level();
    const int warnings = reported_warnings();
    std::string heard;
    // The widget is made inside the callback because its constructor does the loading and so the
    // reporting.
    heard = reports_of([&] {
      const text_file_widget widget("text", nullptr, 0.0f, 0.0f, r.file);
      EXPECT_LE(widget.get_num_lines(), text_file_widget::max_lines);
      EXPECT_LE(widget.get_longest_line(), text_file_widget::line_buffer_size);
    });
    close_level();
    EXPECT_NE(heard.find(r.report), std::string::npos) << heard;
    EXPECT_EQ(reported_warnings(), warnings + 1) << "one report a load";
  }
}

TEST_F(text_files, lines_holding_a_nul_byte_are_cut_there_with_an_error_naming_the_file)
{
  // The lengths are given because a string built from a bare literal would stop at the NUL. The
  // third line begins with one, so nothing before it is left to keep.
  files.write("nul.txt", write_text_file({"good", std::string("ba\0d", 4), std::string("\0x", 2)}, text_line_end::cr_lf));
  for (const bool level : {false, true}) {
    SCOPED_TRACE(level ? "through the files" : "from the disc");
    if (level)
      open_level();
    const int errors = reported_errors();
    // Filled inside the callback, because the widget is gone when it returns.
    std::vector<std::string> held;
    const std::string heard = reports_of([&] {
      const text_file_widget widget("text", nullptr, 0.0f, 0.0f, "nul.txt");
      for (int i = 0; i < widget.get_num_lines(); ++i)
        held.emplace_back(widget.get_line(i).c_str());
    });
    close_level();
    EXPECT_NE(heard.find("Text file nul.txt: 2 lines hold a NUL byte and were cut there (the first is line 2)"),
              std::string::npos)
        << heard;
    EXPECT_EQ(heard.find("Invalid length"), std::string::npos) << heard;
    EXPECT_EQ(reported_errors(), errors + 1);
    // A line cut down to nothing still takes its place, so three lines are held.
    ASSERT_EQ(held.size(), 3u);
    // Searched rather than compared: the files' loader may leave line end bytes around the text,
    // the disc's does not.
    EXPECT_NE(held[1].find("ba"), std::string::npos);
    EXPECT_EQ(held[1].find('d'), std::string::npos);
  }
}

TEST_F(text_files, a_file_that_cannot_be_read_is_warned_of_by_name)
{
  for (const bool level : {false, true}) {
    SCOPED_TRACE(level ? "through the files" : "from the disc");
    if (level)
      open_level();
    const int warnings = reported_warnings();
    std::string heard = reports_of([] {
      const text_file_widget widget("text", nullptr, 0.0f, 0.0f, "tips\\gone.txt");
      EXPECT_FALSE(widget.is_file_loaded());
      EXPECT_EQ(widget.get_num_lines(), 0);
      // With no lines there is no current one, which reads as -1, not 0.
      EXPECT_EQ(widget.get_line_num(), -1);
    });
    close_level();
    EXPECT_EQ(reported_warnings(), warnings + 1);
    EXPECT_NE(heard.find("Text file tips\\gone.txt"), std::string::npos) << heard;
  }
  std::string text;
  // read_whole_file tells the two cases apart: a missing file gives false, an empty one true, and
  // both are reported by name.
  const std::string heard = reports_of([&] { EXPECT_FALSE(read_whole_file(stringx("legal\\gone.txt"), text)); });
  EXPECT_NE(heard.find("Text file legal\\gone.txt is missing"), std::string::npos) << heard;
  files.write("legal\\blank.txt", "");
  const std::string blank = reports_of([&] { EXPECT_TRUE(read_whole_file(stringx("legal\\blank.txt"), text)); });
  EXPECT_NE(blank.find("Text file legal\\blank.txt is empty"), std::string::npos) << blank;
}

TEST_F(text_files, lines_come_round_peeked_rewound_and_stripped)
{
  files.write("pages.txt", write_text_file({"  A\t", "B ", "C", "", ""}, text_line_end::cr_lf));
  // Needed for the count of five: the files' loader keeps the two blank lines, which the disc's
  // loader would skip.
  open_level();
  text_file_widget widget("text", nullptr, 0.0f, 0.0f, "pages.txt");
  ASSERT_EQ(widget.get_num_lines(), 5);
  // Strips blanks, tabs and line ends from both sides of the lines. The two lines left empty at
  // the end are removed, and the longest length is worked out anew.
  widget.kill_pre_post_ws_on_all_lines();
  EXPECT_EQ(lines_held(widget), (std::vector<std::string>{"A", "B", "C"})) << "the blanks at the end go";
  EXPECT_EQ(widget.get_longest_line(), 1);
  EXPECT_EQ(*widget.get_widget_text(), stringx("A"));
  // Peeking does not move the place, so the first get_next_line below still gives "A".
  EXPECT_EQ(*widget.peek_next_line(), stringx("A"));
  std::string handed;
  for (int i = 0; i < 4; ++i)
    handed += widget.get_next_line()->c_str();
  EXPECT_EQ(handed, "ABCA");
  // The fourth call wrapped round, so the current line is index 0 and the next is "B".
  EXPECT_EQ(widget.get_line_num(), 0);
  EXPECT_EQ(*widget.peek_next_line(), stringx("B"));
  widget.rewind();
  EXPECT_EQ(*widget.get_next_line(), stringx("A"));
  // Drops the lines but keeps the file name, which is why load_text below can fill the widget
  // again.
  widget.remove_all_lines();
  EXPECT_FALSE(widget.is_file_loaded());
  EXPECT_EQ(widget.get_next_line(), nullptr);
  EXPECT_EQ(widget.peek_next_line(), nullptr);
  EXPECT_EQ(widget.get_widget_text(), nullptr);
  EXPECT_TRUE(widget.load_text()) << "the name stays";
  EXPECT_EQ(widget.get_num_lines(), 5);
  EXPECT_TRUE(widget.load_text());
  // Five lines from each of the two loads; a caller who wants a fresh text has to remove the old
  // lines first.
  EXPECT_EQ(widget.get_num_lines(), 10) << "a load appends";
}

TEST(text_file_widget_test, a_large_line_is_split_at_blanks_and_keeps_every_character)
{
  struct case_row
  {
    const char* text;
    int max_len;
    std::vector<std::string> pieces;
  };
  // The split falls at the last blank that leaves a piece within the limit: at 5, "one two" is 7
  // long, so "one" goes alone. Without such a blank the piece runs on to the next one, as "abcdef"
  // does at 2.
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
    text_file_widget widget("text", nullptr, 0.0f, 0.0f);
    widget.add_large_line(stringx(row.text), row.max_len);
    EXPECT_TRUE(widget.is_file_loaded());
    EXPECT_EQ(lines_held(widget), row.pieces);
  }
}

TEST(text_file_widget_test, lines_past_the_cap_are_dropped_with_a_warning)
{
  text_file_widget widget("pages", nullptr, 0.0f, 0.0f);
  // Fills the widget exactly to its cap, so the next line is the first one too many.
  for (int i = 0; i < text_file_widget::max_lines; ++i)
    widget.add_line(stringx("line"));
  const int warnings = reported_warnings();
  const std::string heard = reports_of([&] { widget.add_line(stringx("%s one too many")); });
  EXPECT_EQ(reported_warnings(), warnings + 1);
  EXPECT_NE(heard.find("pages"), std::string::npos) << heard;
  EXPECT_NE(heard.find("\"%s one too many\""), std::string::npos) << "quoted, not a format: " << heard;
  EXPECT_EQ(widget.get_num_lines(), text_file_widget::max_lines);
}

// Lines in a font of 10 x 24 blocks: each 0.05 of the screen high.
class renderable_lines : public gfx_fixture
{
protected:
  renderable_lines() { write_font(files.disc, "blocks", block_glyphs(10, 24)); }

  // Declared before the font manager, so the disc's files are still there when the manager is
  // destroyed.
  disc_fixture files;
  font_mgr manager;
};

TEST_F(renderable_lines, the_lines_spread_down_from_the_top_their_alignment_places)
{
  struct row
  {
    float y;
    int ya;
    float top;
  };
  // Three lines: 0.15 together, a line apart.
  const row rows[] = {{0.5f, 0, 0.5f}, {0.5f, 1, 0.35f}, {0.5f, 2, 0.425f}, {0.5f, 3, 0.45f}, {0.5f, 7, 0.5f},
                      {240.0f, 2, 0.425f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.ya);
    text_file_widget widget("text", nullptr, 0.0f, 0.0f);
    // Shown before the line widgets are made; they are expected to be visible without a call of
    // their own.
    widget.show();
    for (const char* line : {"one", "two", "three"})
      widget.add_line(stringx(line));
    widget.make_renderable(320.0f, r.y, stringx("blocks"), 2, r.ya, color{1.0f, 0.5f, 0.0f, 1.0f});
    ASSERT_EQ(widget.get_children().size(), 3u);
    EXPECT_FLOAT_EQ(widget.get_height(), 0.15f);
    for (int i = 0; i < 3; ++i) {
      const auto* text = dynamic_cast<const text_widget*>(widget.get_children()[static_cast<std::size_t>(i)]);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->get_name(), stringx("file block text"));
      EXPECT_FLOAT_EQ(text->get_x(), 0.5f);
      EXPECT_NEAR(text->get_y(), r.top + 0.05f * static_cast<float>(i), 1e-6f);
      EXPECT_EQ(text->x_align, 2);
      // The children are aligned by their top whatever the row asks for, because the alignment has
      // already gone into their y.
      EXPECT_EQ(text->y_align, 0);
      EXPECT_EQ(text->get_color(0).g, 0.5f);
      EXPECT_TRUE(text->is_shown());
    }
    // The line widgets must go with the lines, or the old text would stay on the screen.
    widget.remove_all_lines();
    EXPECT_TRUE(widget.get_children().empty());
  }
}
} // namespace
