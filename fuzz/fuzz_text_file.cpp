// Feeds arbitrary bytes to the text reader as a file of a temporary disc, reading it with
// every kind of read in an order the bytes themselves pick, until the file ends.
#include "fuzz/fuzz_disc.h"
#include "core/file_manager.h"
#include "core/text_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void read_once(text_file& file, unsigned choice)
{
  switch (choice % 9)
  {
  case 0: { int v; file.read(&v); break; }
  case 1: { float v; file.read(&v); break; }
  case 2: { char token[9]; file.read(token, 8); break; }
  case 3: { stringx token; file.read(&token); break; }
  case 4: { char line[17]; bool found; file.readln(line, 16, '\n', &found); break; }
  case 5: { char line[65]; file.readln(line, 64, ',', nullptr); break; }
  case 6: file.keypushback(file.read_char()); file.nextchar(); break;
  case 7: file.eat_whitespace(); break;
  default: file.peek_char(); file.read_char(); break;
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.TXT]\n\\\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  fuzz_disc::write_file("input.txt", std::string(reinterpret_cast<const char*>(data), size));
  {
    text_file file;
    file.open(stringx("input.txt"), 1);
    // Reads that find nothing to take do not move on, so the steps are bounded.
    for (std::size_t step = 0; file.is_open() && !file.at_eof() && step < 4 * size + 16; ++step)
      read_once(file, size ? data[step % size] : 0);
    file.get_name();
    file.close();
  }
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
