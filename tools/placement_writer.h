#pragma once

#include <string>
#include <utility>
#include <vector>

// Writer of interface placement files (".fe"): a "widget" chunk for each element.

struct placement_widget
{
  std::string name;
  // Keyword and value text, in file order; any keyword or text may be written.
  std::vector<std::pair<std::string, std::string>> fields{};
  // Without it the chunk has no "chunkend": the file ends inside it when it is the last.
  bool closed = true;
};

// "widget NAME" with a field a line and "chunkend" for each element, then "chunkend" when
// `end_tag`.
std::string write_placement_file(const std::vector<placement_widget>& widgets, bool end_tag = true);
