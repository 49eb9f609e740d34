/*
 * Joins the entries in the order given, duplicates included; no entries give an empty string.
 */
#include "tools/language_writer.h"

std::string write_language_file(const std::vector<language_entry>& entries, bool crlf)
{
  std::string out;
  for (const language_entry& e : entries)
    out += e.name + " = \"" + e.text + "\"" + (crlf ? "\r\n" : "\n");
  return out;
}
