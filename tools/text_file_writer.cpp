/*
 * Joins lines into one string with the chosen ending's bytes, copying each line as it is.
 */
#include "tools/text_file_writer.h"

namespace
{
const char* line_end_bytes(text_line_end ending)
{
  switch (ending) {
  case text_line_end::cr_lf:
    return "\r\n";
  case text_line_end::lf:
    return "\n";
  case text_line_end::cr:
    return "\r";
  case text_line_end::byte_ff:
    return "\xFF";
  }
  return "";
}
} // namespace

std::string write_text_file(const std::vector<std::string>& lines, text_line_end ending, bool end_last)
{
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // Adding to i rather than subtracting from size() avoids wrapping round at zero.
    if (end_last || i + 1 < lines.size())
      out += line_end_bytes(ending);
  }
  return out;
}
