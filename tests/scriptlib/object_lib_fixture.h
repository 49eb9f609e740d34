#pragma once

#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"

#include "core/vector.h"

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
