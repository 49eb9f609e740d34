/*
 * Builds the placement text in memory, in the order given; names and values go in unescaped, so a
 * line break inside one starts a new line.
 */
#include "tools/placement_writer.h"

std::string write_placement_file(const std::vector<placement_widget>& widgets, bool end_tag)
{
  std::string out;
  for (const placement_widget& w : widgets) {
    out += "widget " + w.name + "\n";
    for (const auto& [keyword, value] : w.fields)
      out += "  " + keyword + " " + value + "\n";
    if (w.closed)
      out += "chunkend\n";
  }
  if (end_tag)
    out += "chunkend\n";
  return out;
}
