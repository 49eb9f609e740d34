// What every fuzz target shares: the engine's reports switched off (sanitizer and crash
// reports, written elsewhere, still print), and a temporary disc that is removed when the
// target ends, with developer options (RUN_FROM_STASHES off) and a file
// manager searching the disc root along the given "tk_paths.txt".
#pragma once

#include "console/debug_output.h"
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz_disc
{
inline std::filesystem::path root;

// Switches the engine's reports off; FUZZ_LOUD in the environment keeps them on, to look
// into an input by hand.
inline void quiet()
{
  console::debug_output::set_enabled(std::getenv("FUZZ_LOUD") != nullptr);
}

// A fresh temporary directory as the disc root, removed at exit. It lies in memory where
// the host offers that: every input is written to a file, which a disc would slow down.
inline void make_root()
{
  std::error_code ignored;
  const std::filesystem::path memory = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(memory, ignored) ? memory : std::filesystem::temp_directory_path();
  std::string pattern = (base / "tarnok-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  root = pattern;
  std::atexit([] {
    std::error_code failed;
    std::filesystem::remove_all(root, failed);
  });
  console::dvd::set_root(root);
}

// The name is relative to the disc root and may name a folder, which is made. A new file
// mounts the disc again, since the disc is listed when mounted; a file written again is
// noted, as the host layer's writes note theirs, so that it is read at its new size.
inline void write_file(const std::string& name, const std::string& bytes)
{
  const std::filesystem::path path = root / name;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  const bool fresh = !std::filesystem::exists(path, ignored);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (fresh)
    console::dvd::rescan();
  else
    console::dvd::note_written(path);
}

inline void set_up(const std::string& search_paths)
{
  quiet();
  make_root();
  write_file("GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file("tk_paths.txt", search_paths);
  os_developer_options::instance = new os_developer_options();
  (new file_manager())->set_search_paths("tk_paths.txt");
}
} // namespace fuzz_disc
