// Feeds arbitrary bytes to the chunk file reader, as a file of a temporary disc: once
// as given (binary when it starts "FBIN", else text), once forced to text, and once
// behind an "FBIN" tag so that the binary reader always sees it.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/file_manager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
void set_up()
{
  fuzz_disc::set_up("[.DAT]\n\\\n");
}

// Reads keywords until "chunkend", taking after each one the value kind its first
// character picks, so every reader sees every position.
void read_all(const char* name, int flags)
{
  chunk_file file;
  file.open(name, flags);
  chunk_flavor flavor{"UNREG"};
  for (int i = 0; i < 100000; ++i)
  {
    serial_in(file, &flavor);
    if (flavor == CHUNK_END)
      break;
    int whole;
    unsigned short low;
    unsigned int big;
    bool flag;
    float real;
    stringx text;
    vector3d v{0, 0, 0};
    po where;
    switch (static_cast<unsigned char>(flavor.c_str()[0]) % 8)
    {
    case 0: serial_in(file, &whole); break;
    case 1: serial_in(file, &low); break;
    case 2: serial_in(file, &big); break;
    case 3: serial_in(file, &flag); break;
    case 4: serial_in(file, &real); break;
    case 5: serial_in(file, &text); break;
    case 6: serial_in(file, &v); break;
    default: serial_in(file, &where); break;
    }
  }
  file.close();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("input.dat", bytes);
  read_all("input.dat", 1);
  read_all("input.dat", 0x101);
  fuzz_disc::write_file("tagged.dat", "FBIN" + bytes);
  read_all("tagged.dat", 1);
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
