#pragma once

#include "platform/master_clock.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "tools/item_file_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ai_interface;
class entity;
class item;
class tarnokX_ai_goal;

// A one-room level ([-5, 5] x [0, 4] x [-5, 5]) loaded from its scene: entities placed by
// the test's "entity ..." lines from item files it writes, the walker hero "HERO" standing
// at HERO_START (-4, 0, 0), a global script object "_items" assembled from the test's text
// (one that does nothing by default), every region active, the world's pickup pass, and the
// master clock on a time base that moves on with each frame. The voice lines said are kept.
class item_level : public level_fixture
{
protected:
  item_level();
  ~item_level() override;

  // Writes "items\NAME.ent" and ".enx" of a new-format item, the section and more, and
  // makes the file known.
  void write_item(const std::string& name, const item_section_source& s, const std::string& more = "");
  // The file manager finds "items\NAME.ent" once, as the level's archive would hold it:
  // linked items name their files without a folder, and on the disc such a name is found
  // only where it was found before.
  void known(const std::string& name);
  // Loads the level; what loading reported. The frame counter starts again at 0.
  std::string load(const std::string& entity_lines, const std::string& script_text = "");
  // World frames of dt each, the clock moving on with them; what they reported is kept.
  void frames(int n, float dt = 1.0f / 60.0f);
  entity* hero() const;
  item* named_item(const char* name) const;
  // Moves the entity to the point.
  static void place(entity* e, const vector3d& at);
  // The hero gets a brain with the hero goal and a voice for the item lines.
  tarnokX_ai_goal* give_hero_goal(entity* e);
  // The entity gets sound groups of those names, each of `plays` silent sounds that never
  // repeat, so that how often one played is its sounds used.
  void give_groups(entity* e, const std::vector<const char*>& names, int plays = 8);
  // How often the group of the entity's table played since it was given.
  static int played(const entity* e, const char* group);
  // A second hero in the next slot, at the point; plain, with nothing of its own.
  entity* second_hero(const vector3d& at);
  float script_num(int offset) const;
  std::uint32_t script_word(int offset) const;

  slc_manager types;
  std::unique_ptr<master_clock> clock;
  std::vector<std::string> lines;
  std::string reports;
  std::vector<std::unique_ptr<entity>> extra_heroes;
};
