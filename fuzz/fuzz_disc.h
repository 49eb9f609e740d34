// A temporary disc for the fuzz targets: developer options with RUN_FROM_STASHES off and
// a file manager searching the disc root along the given "tk_paths.txt".
#pragma once

#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_disc
{
inline std::filesystem::path root;

inline void write_file(const char* name, const std::string& bytes)
{
  std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void set_up(const std::string& search_paths)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  root = pattern;
  console::dvd::set_root(root);
  write_file("GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file("tk_paths.txt", search_paths);
  os_developer_options::instance = new os_developer_options();
  (new file_manager())->set_search_paths("tk_paths.txt");
}
} // namespace fuzz_disc
