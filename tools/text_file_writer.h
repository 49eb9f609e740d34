#pragma once

#include <string>
#include <vector>

// Writer of plain text files with the line endings that disc texts come with, for the
// text-file loaders' tests and fuzz seeds.

enum class text_line_end
{
  cr_lf,
  lf,
  // A carriage return alone.
  cr,
  // The byte 0xFF, which ends a line for the level loader as a carriage return does.
  byte_ff,
};

// The lines joined, each followed by the ending; without `end_last` the last line has none.
// An empty line is a blank line of the file.
std::string write_text_file(const std::vector<std::string>& lines, text_line_end ending, bool end_last = true);
