#pragma once

#include "core/developer_options.h"
#include "core/file_manager.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

// A temporary disc with developer options read from its "GAME.INI" and a file
// manager on top, as start-up builds them. Files are written before or during a test.
class disc_fixture
{
public:
  // With run_from_stashes off, files come from the disc along the search paths;
  // more_flags are further "NAME = value" lines of the "[flags]" group.
  explicit disc_fixture(bool run_from_stashes = false, const std::string& search_paths = "",
                        const std::string& more_flags = "");
  ~disc_fixture();

  // The relative name may use backslashes, as the game writes paths.
  void write(std::string relative, const std::string& bytes) const;
  file_manager& manager() { return *files; }

  temp_dir disc;

private:
  std::unique_ptr<os_developer_options> options;
  std::unique_ptr<file_manager> files;
};
