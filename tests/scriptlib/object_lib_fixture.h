#pragma once

#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"

#include "core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

class entity;

// A one-room level whose global script object is assembled from the test's text, with the
// walker hero at "HERO_START" when the scene places one. The world's script pass runs the
// script frame by frame at a fixed step; the statics are read back by offset.
class object_lib_level : public level_fixture
{
protected:
  object_lib_level();
  ~object_lib_level() override;

  // Writes the script and a scene of these "entity ..." lines (and "triggers:" lines), loads
  // it and returns what loading reported. Entity files named "levels\\NAME" are written by
  // the test beforehand; "levels\\prop" is a plain entity.
  std::string load(const std::string& script_text, const std::string& entity_lines,
                   const std::string& trigger_lines = "");
  // One world frame; what it reported is added to `reports`.
  void frame(float dt = 0.25f);

  float num(int offset);
  vector3d vec(int offset);
  std::uint32_t word(int offset);
  entity* held(int offset);
  entity* named(const char* name);

  slc_manager types;
  pad_input_mgr pads;
  input_mgr input;
  std::string reports;
};

// Whether two vectors agree in each component within the tolerance.
inline testing::AssertionResult near_vector(const vector3d& a, const vector3d& b, float tolerance = 1e-5f)
{
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}
