/*
 * Builds a material set's text: one material line per entry, its flags line before it when asked
 * for, then the closing "chunkend".
 */
#include "tools/material_set_writer.h"

std::string write_material_set(const std::string& set_name, const std::vector<material_set_entry>& entries)
{
  std::string out = "mat_set " + set_name + "\n";
  for (const material_set_entry& e : entries) {
    if (e.set_flags)
      out += "additional_flags " + std::to_string(e.flags) + " flags\n";
    out += "material texture " + e.texture + " chunkend\n";
  }
  return out + "chunkend\n";
}
