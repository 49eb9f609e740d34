// Feeds arbitrary bytes to the readers of the two files start-up reads from the disc: an
// even first byte makes the rest "GAME.INI", read into a fresh set of developer options;
// an odd one makes the rest the search-path file of a fresh file manager, which then looks
// for files along what it read.
#include "fuzz/fuzz_disc.h"
#include "core/developer_options.h"
#include "core/file_manager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
file_manager* disc_files = nullptr;

void read_options(const std::string& bytes)
{
  fuzz_disc::write_file("GAME.INI", bytes);
  const auto options = std::make_unique<os_developer_options>();
  unsigned sum = 0;
  for (int i = 0; i < os_developer_options::NUM_STRINGS; ++i)
    sum += static_cast<unsigned>(options->get_string(os_developer_options::strings_t(i)).length());
  for (int i = 0; i < os_developer_options::NUM_INTS; ++i)
    sum += static_cast<unsigned>(options->get_int(os_developer_options::ints_t(i)));
  for (int i = 0; i < os_developer_options::NUM_FLAGS; ++i)
    sum += options->get_flag(os_developer_options::flags_t(i)) ? 1 : 0;
  options->get_flag_from_name(stringx("run_from_stashes"));
  (void)sum;
}

void search_along(const std::string& bytes)
{
  fuzz_disc::write_file("paths.txt", bytes);
  {
    file_manager files;
    files.set_search_paths("paths.txt");
    const char* const names[] = {"crate.ent", "sample.scn", "sample.sin", "notes.txt", "none.xyz"};
    for (const char* name : names)
    {
      files.file_exists(name, "", false);
      files.file_exists(name, "levels\\", true);
      int size = 0;
      if (unsigned char* image = files.acquire_memory_image(name, "", &size))
        image[0] ^= 1;
    }
    files.release_all_memory_images();
    files.clear_level_context();
  }
  file_manager::instance = disc_files;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.TXT]\n\\\n");
  disc_files = file_manager::instance;
  fuzz_disc::write_file("crate.ent", "NEWENT node crate entity chunkend\n");
  fuzz_disc::write_file("levels/sample.scn", "sample\nsample.terx\nno_script\n");
  fuzz_disc::write_file("levels/sample/sample.sin", "entities:\nchunkend\n");
  fuzz_disc::write_file("notes.txt", "a note\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    search_along(rest);
  else
    read_options(rest);
  return 0;
}
