// Feeds arbitrary bytes to the scripted input file's reader as a file of a temporary
// folder; a file that reads is then played through: its first retraces, one late in the
// run, and every line.
#include "fuzz/fuzz_disc.h"
#include "console/input_file.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::quiet(), fuzz_disc::make_root(), true);
  (void)ready;
  fuzz_disc::write_file("input.txt", std::string(reinterpret_cast<const char*>(data), size));
  std::string fault;
  if (console::input_file::load(fuzz_disc::root / "input.txt", fault))
    for (std::uint32_t retrace : {0u, 1u, 2u, 3600u, UINT32_MAX})
      console::input_file::play_through(retrace);
  console::input_file::clear();
  return 0;
}
