/*
 * Makes a uniquely named directory for a test, writes files into it for the mounted disc to show,
 * and deletes the whole tree at the end.
 */
#include "support/temp_dir.h"

#include "console/dvd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

temp_dir::temp_dir()
{
  const char* base = std::getenv("TARNOK_TEST_TMP");
  std::filesystem::path parent = base ? base : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(parent);
  // mkdtemp replaces the six X characters in place, so pattern then holds the real name.
  std::string pattern = (parent / "tarnok-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    ADD_FAILURE() << "cannot make a temporary directory under " << parent;
  root = pattern;
}

temp_dir::~temp_dir()
{
  // Taking the error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void temp_dir::write(const std::string& relative, const std::string& bytes) const
{
  std::filesystem::path file = root / relative;
  std::filesystem::create_directories(file.parent_path());
  {
    // The inner block closes the stream, so the bytes are on disk before the rescan.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The disc is listed when mounted; a test that writes to it while mounted mounts it again.
  console::dvd::rescan();
}
