// Feeds arbitrary bytes to the material set reader as a text file of a temporary disc,
// then enters its materials in the bank and empties the bank again.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "visual/material.h"
#include "world/material_set.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::set_up("[.MTS]\n\\\n"), true);
  (void)ready;
  fuzz_disc::write_file("set.mts", std::string(reinterpret_cast<const char*>(data), size));
  {
    chunk_file file;
    file.open(stringx("set.mts"), 0x101);
    stringx name;
    if (read_material_set_name(file, name)) {
      material_set set;
      set.name = name;
      read_material_set_entries(file, material_set_texture_folder(stringx("levels\\") + name), set);
    }
  }
  material_bank.purge();
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
