#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

#include <string>
#include <string_view>
#include <vector>

// A text file held as a list of lines (hints, pages, credits), or lines added one by one:
// handed out a line at a time, split into pieces or made into text widgets. Every load
// appends to the lines held.
class text_file_widget : public widget
{
public:
  static constexpr int max_lines = 1024;
  // The longest line the loaders keep, the most a string holds; the rest of a longer line
  // is cut with a report naming the file.
  static constexpr int line_buffer_size = stringx::max_length;

  // Empty, every line of a later load kept.
  text_file_widget(const char* name, widget* parent, float x, float y);
  // Loads the file at once; is_file_loaded tells whether it could.
  text_file_widget(const char* name, widget* parent, float x, float y, const char* file);
  ~text_file_widget() override;

  // Through the file manager while a level's files are open, else straight from the disc.
  bool load_text();
  // Lines end after each carriage return or 0xFF, which they keep; a line of two bytes or
  // fewer is a blank; bytes after the last end form no line.
  bool load_through_file_manager();
  // Lines end at line feeds, without a carriage return before them; empty lines are skipped
  // and not counted; the last line counts without a line feed.
  bool load_through_os_file();
  bool is_file_loaded() const { return loaded; }

  // The next line, the first again after the last; null without lines.
  const stringx* get_next_line();
  // The line get_next_line would give, without moving on.
  const stringx* peek_next_line() const;
  // The line handed out last, -1 before the first.
  int get_line_num() const { return current_line; }
  void rewind() { current_line = -1; }
  int get_num_lines() const { return static_cast<int>(lines.size()); }
  const stringx& get_line(int i) const { return lines[static_cast<std::size_t>(i)]; }
  int get_longest_line() const { return longest_line; }
  const stringx& get_file_name() const { return file_name; }
  // The first line; null without lines.
  const stringx* get_widget_text() const override;
  // The heights of the text widgets make_renderable made, together.
  float get_height() const override;

  // Strips blanks, line feeds, tabs and carriage returns from both ends of every line,
  // then drops the empty lines at the end.
  void kill_pre_post_ws_on_all_lines();
  // Appends a copy and marks the widget loaded; past max_lines the line is dropped with a warning.
  void add_line(const stringx& s);
  // Appends s in pieces of at most max_len characters broken at whitespace (dropped at the
  // break); a longer word stays whole in a piece of its own. Every other character is kept.
  void add_large_line(const stringx& s, int max_len);
  // Loads only line `line` (from 1, as the loader counts) of the file, straight from the disc
  // when the file system is locked, and adds it stripped and split into pieces of max_len.
  void read_line(const char* file, int line, int max_len);
  // Every line and every child widget.
  void remove_all_lines();
  // A text widget for every line at (x, y) in the font and colour, anchored across as xa
  // says, spread down evenly from a top that ya places (0 at y, 1 the bottom at y, 2 the
  // middle, 3 a third down).
  void make_renderable(float x, float y, const stringx& font_name, int xa, int ya, const color& c);

private:
  // Marks the load failed.
  bool fail_load();
  // Keeps line `number` when it is the one wanted, within the cap and the line buffer.
  void take_loaded_line(std::string_view line, int number);
  // Reports what the last load cut or dropped.
  void report_load_losses() const;

  bool loaded = false;
  int current_line = -1;
  int file_size = 0;
  int longest_line = 0;
  int wanted_line = -1;
  stringx file_name;
  std::vector<stringx> lines;
  // What the load in progress cut or dropped.
  int lines_cut = 0;
  int first_cut_line = 0;
  // Lines holding a NUL byte, which no text has: each is cut there.
  int lines_with_nul = 0;
  int first_nul_line = 0;
  int lines_dropped = 0;
};

// The lines of a text: each ends at a line feed, a carriage return or the end; empty
// lines are dropped.
std::vector<stringx> split_text_lines(const char* text, std::size_t size);
// A whole file through the file manager; false, with a warning naming it, when it is missing
// or not read whole. Without a file manager or a name, false and nothing said.
bool read_whole_file(const stringx& file_name, std::string& out);
// A whole file straight from the disc; false, with a warning naming it, when it cannot be read.
bool read_disc_file(const stringx& file_name, std::string& out);
