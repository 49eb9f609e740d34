#pragma once

#include <filesystem>
#include <string>

// A fresh directory for one test, removed when the test ends.
class temp_dir
{
public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::filesystem::path& path() const { return root; }
  // Writes a file below the directory, making its folders, and mounts the disc again, so that
  // a mounted disc shows it.
  void write(const std::string& relative, const std::string& bytes) const;

private:
  std::filesystem::path root;
};
