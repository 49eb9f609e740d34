#pragma once

// A temporary disc for the benchmarks' levels and scripts.

#include "console/dvd.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

// A fresh folder under the system's temporary folder, made the disc's root.
inline std::filesystem::path make_bench_disc()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  const std::filesystem::path root = pattern;
  console::dvd::set_root(root);
  return root;
}

// Writes `bytes` to `path`, making its folders.
inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
