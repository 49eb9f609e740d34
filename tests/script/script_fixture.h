#pragma once

#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "support/disc_fixture.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The script system as start-up builds it, a disc to load compiled scripts from, and a few
// library functions that record what scripts hand them.
class script_fixture : public ::testing::Test
{
protected:
  script_fixture();
  ~script_fixture() override;

  // Assembles `source`, writes it as an SX file with its code image, loads it and
  // links it. Returns the reports made meanwhile.
  std::string load(const std::string& source, bool binary = true);
  // One script pass; returns the reports made meanwhile.
  std::string pass(float frame_time = 1.0f / 60.0f, bool force = false);
  // A global object "g" whose constructor runs `body` and then returns.
  static std::string global_body(const std::string& body);

  disc_fixture disc{false, "[.SX]\n\\\n[.SXB]\n\\\n"};
  slc_manager types;
  level_services services;
  script_manager scripts;
  int loads = 0;
};

// What the test library functions have seen: "record(num)" the numbers, "record_str(str)"
// the strings, "wait_frames(num)" its entry flags.
extern std::vector<float> recorded;
extern std::vector<std::string> recorded_strings;
extern std::vector<int> entries;
