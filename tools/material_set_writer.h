#pragma once

#include <string>
#include <vector>

// One entry of a material set file: a material block naming its texture, or, with flags
// set, an "additional_flags" entry before it.
struct material_set_entry
{
  std::string texture;
  bool set_flags = false;
  unsigned int flags = 0;
};

// The text of a material set file (".mts") holding one set.
std::string write_material_set(const std::string& set_name, const std::vector<material_set_entry>& entries);
