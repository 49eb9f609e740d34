#pragma once

#include "core/stash.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A temp folder that is both the disc and the development host, with auxiliary RAM and the
// big load buffer ready; archives are made by the engine's own builder.
class stash_test : public testing::Test
{
protected:
  stash_test();
  ~stash_test() override;

  // Writes a file of `size` bytes whose contents follow from its name.
  std::string add_file(const std::string& path, std::size_t size);
  // Builds an archive from list lines "KIND,AUX NAME,PATH" (and any "$" header lines).
  bool build(const std::vector<std::string>& lines, const std::string& archive = "level.gcs",
             stash::stash_t target = stash::target_this_console);
  std::string bytes_of(const std::string& path) const;
  void put_bytes(const std::string& path, const std::string& bytes) const;
  // The bytes of a member through the reader: memory image or read handle.
  std::string image_of(const char* name);
  std::string handle_read(const char* name);

  temp_dir dir;
};

std::string list_text(const std::vector<std::string>& lines);
