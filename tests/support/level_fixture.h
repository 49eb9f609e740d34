#pragma once

#include "support/disc_fixture.h"
#include "level/level_services.h"

class slc_manager;

#include <gtest/gtest.h>

#include <string>

// A level on a temporary disc, with the registries and managers that start-up makes and
// an empty world installed; everything is taken down again when the test ends.
class level_fixture : public testing::Test, protected level_services
{
protected:
  explicit level_fixture(const std::string& search_paths);
  ~level_fixture() override;

  // Makes the script types ready and writes the two-room level "levels\rooms" with that
  // script, its hero start marker and the walker hero under that scene name; the scene
  // and instance files are the test's own.
  void write_rooms_level(slc_manager& types, const std::string& script_text, const char* scene_name);

  disc_fixture disc;
};
