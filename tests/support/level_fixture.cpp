/*
 * Builds a small playable level on a temporary disc: the constructor makes the world, and
 * write_rooms_level points the disc root there, readies the script types, assembles the script and
 * writes the level's files.
 */
#include "support/level_fixture.h"

#include "console/dvd.h"
#include "entity/entity.h"
#include "game/game.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "tools/mesh_writer.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"

#include <cstdio>

level_fixture::level_fixture(const std::string& search_paths) : disc(false, search_paths) { make_world(); }

// The world goes while its disc is still there.
level_fixture::~level_fixture() { drop_world(); }

void level_fixture::write_rooms_level(slc_manager& types, const std::string& script_text, const char* scene_name)
{
  // A name longer than the global buffer is cut to fit, and stays terminated.
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", scene_name);
  console::dvd::set_root(disc.disc.path());
  // Only the address is kept, so types must outlive every use of the global instance.
  slc_manager::instance = &types;
  register_script_libs();
  types.link_hierarchy();
  entity::register_signals();
  const script_assembly a = assemble_script(script_text);
  // An assembly error fails the test without ending it; the files are still written.
  EXPECT_EQ(a.error, "");
  disc.write("levels\\rooms.sx", a.sx);
  disc.write("levels\\rooms.sxb", a.code);
  disc.write("levels\\rooms.terx", two_room_terrain().items().as_text());
  for (const std::string& region : two_room_terrain().regions)
    disc.write("levels\\" + region + ".gcmesh", region_mesh_file(region));
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  disc.write("levels\\start.ent", "MARKER\n");
  disc.write("characters\\walker\\walker.ent", "ENTITY\n");
}
