// Feeds arbitrary bytes to the interface placement reader as "interface\global_widgets.fe"
// and, the same bytes again, as a level's file over it, then asks the table for the HUD's
// elements and a name of the input's first word.
#include "core/chunk_file.h"
#include "fuzz/fuzz_disc.h"
#include "game/interface_placement.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::set_up("[.FE]\n\\\n"), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("interface/global_widgets.fe", bytes);
  fuzz_disc::write_file("interface/level.fe", bytes);
  interface_placement table;
  table.read(stringx("global_widgets"), false);
  table.read(stringx("level"), true);
  float sum = 0.0f;
  for (const char* name : {"interface-hero_status", "interface-compass", "NO_ELEMENT_NAME"})
    sum += table.get_pos_x(pstring(name)) + table.get_pos_y(pstring(name)) + table.get_width(pstring(name)) +
           table.get_height(pstring(name)) + table.get_scale(pstring(name)) +
           static_cast<float>(table.get_layer(pstring(name)) + table.get_flags(pstring(name)));
  const std::string first = bytes.substr(0, bytes.find_first_of(" \t\r\n"));
  sum += table.get_pos_x(pstring(first.substr(0, 40).c_str()));
  (void)sum;
  return 0;
}
