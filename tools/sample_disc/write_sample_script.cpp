// Assembles a readable script source into the compiled script and code image of the disc;
// the files its "include" lines name are read from the source's folder.
#include "tools/script_assembler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Silent on failure, unlike the reader's callers expect of a message here: main reports for both
// outputs.
bool write(const char* path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Serves both the main source and its includes. When the file cannot be opened, the caller's text
// is left untouched.
bool read(const std::filesystem::path& path, std::string& text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

}

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_sample_script SOURCE SX SXB\n");
    return 2;
  }
  std::string text;
  if (!read(argv[1], text)) {
    std::fprintf(stderr, "write_sample_script: cannot read %s\n", argv[1]);
    return 1;
  }
  // For "scripts/a.txt" this is "scripts"; for a bare "a.txt" it is empty, and joining a name to
  // it gives the name alone, so includes then come from the working directory.
  const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
  const script_assembly a = assemble_script(
      text, [&](const std::string& name, std::string& included) { return read(folder / name, included); });
  // Checked before either output is opened, so a failed assembly overwrites nothing.
  if (!a.error.empty()) {
    std::fprintf(stderr, "write_sample_script: %s: %s\n", argv[1], a.error.c_str());
    return 1;
  }
  // The second file is attempted only once the first succeeds, so a failure there leaves a new SX
  // beside it; the message names both because the test does not tell which failed.
  if (!write(argv[2], a.sx) || !write(argv[3], a.code)) {
    std::fprintf(stderr, "write_sample_script: cannot write %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}
