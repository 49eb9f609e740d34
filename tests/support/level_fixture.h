#pragma once

#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/entity_id.h"
#include "support/disc_fixture.h"
#include "world/entity_maker.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

class slc_manager;

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A level on a temporary disc, with the registries and managers that start-up makes and
// an empty world installed; everything is taken down again when the test ends.
class level_fixture : public testing::Test
{
protected:
  explicit level_fixture(const std::string& search_paths);
  ~level_fixture() override;

  // Makes the script types ready and writes the two-room level "levels\rooms" with that
  // script, its hero start marker and the walker hero under that scene name; the scene
  // and instance files are the test's own.
  void write_rooms_level(slc_manager& types, const std::string& script_text, const char* scene_name);

  disc_fixture disc;
  entity_manager registry;
  anim_id_manager anim_ids;
  signal_manager signals;
  trigger_manager triggers;
  entity_maker maker;
  std::unique_ptr<world_dynamics_system> world;
};
