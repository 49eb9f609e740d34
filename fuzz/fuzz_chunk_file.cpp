// Feeds arbitrary bytes to the chunk file reader, as a file of a temporary disc: once
// as given (binary when it starts "FBIN", else text), once forced to text, and once
// behind an "FBIN" tag so that the binary reader always sees it.
#include "console/dvd.h"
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
std::filesystem::path disc_root;

void write_file(const char* name, const std::string& bytes)
{
  std::ofstream out(disc_root / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void set_up()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  disc_root = pattern;
  console::dvd::set_root(disc_root);
  write_file("GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file("tk_paths.txt", "[.DAT]\n\\\n");
  os_developer_options::instance = new os_developer_options();
  (new file_manager())->set_search_paths("tk_paths.txt");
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
  write_file("input.dat", bytes);
  read_all("input.dat", 1);
  read_all("input.dat", 0x101);
  write_file("tagged.dat", "FBIN" + bytes);
  read_all("tagged.dat", 1);
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
