/*
 * Builds the one-room level that the object-library tests share. The constructor registers the
 * script types and signals and writes the files common to the tests; load() then assembles a
 * test's script, writes the scene around it and loads it, and frame() advances it. The static
 * block exists only after a load, so the readers by offset must not be used before one.
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "support/world_fixture.h"
#include "tools/script_assembler.h"
#include "level/entity_maker.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <cstring>

namespace
{
const char object_lib_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                                "[.SX]\n\\\n[.SXB]\n\\\n[.ANMB]\n\\\n";
}

object_lib_level::object_lib_level() : level_fixture(object_lib_paths)
{
  slc_manager::instance = &types;
  register_script_libs();
  types.link_hierarchy();
  input_mgr::instance = &input;
  entity::register_signals();
  trigger::register_signals();
  switch_obj::register_signals();
  script_controller::register_signals();
  script_mfg::register_signals();
  disc.write("levels\\room.terx", box_room_terrain().items().as_text());
  disc.write("levels\\prop.ent", "ENTITY\n");
  disc.write("levels\\start.ent", "MARKER\n");
  disc.write("characters\\walker\\walker.ent", "ENTITY\n");
}

// The level's scripts go before the script types they use.
object_lib_level::~object_lib_level()
{
  // Triggers and cached entities are dropped while the world still exists.
  triggers.purge();
  maker.purge_entity_cache();
  world.reset();
  // These point at members of this fixture, which are destroyed right after this body.
  input_mgr::instance = nullptr;
  slc_manager::instance = nullptr;
  script::gso = nullptr;
  script::gsoi = nullptr;
}

std::string object_lib_level::load(const std::string& script_text, const std::string& entity_lines,
                                   const std::string& trigger_lines)
{
  const script_assembly a = assemble_script(script_text);
  EXPECT_EQ(a.error, "");
  disc.write("levels\\objects.sx", a.sx);
  disc.write("levels\\objects.sxb", a.code);
  std::string scene = "room\nroom.terx\nscript_file: objects.sx\nentities:\n" + entity_lines + "chunkend\n";
  // Without trigger lines the scene has no "triggers:" section at all, rather than an empty one.
  if (!trigger_lines.empty())
    scene += "triggers:\n" + trigger_lines + "chunkend\n";
  disc.write("levels\\room.scn", scene);
  disc.write("levels\\room.sin", "chunkend\n");
  // Loading replaces `reports`, while frame() adds to it, so after a second load the earlier
  // messages are gone.
  reports = reports_of([&] { world->load_scene(stringx("levels\\room"), stringx("walker")); });
  return reports;
}

void object_lib_level::frame(float dt)
{
  reports += reports_of([&] { world->frame_advance(dt); });
}

float object_lib_level::num(int offset)
{
  float v = 0.0f;
  std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
  return v;
}

// A vector takes 12 bytes, one float every 4: vec(12) reads offsets 12, 16 and 20.
vector3d object_lib_level::vec(int offset) { return {num(offset), num(offset + 4), num(offset + 8)}; }

std::uint32_t object_lib_level::word(int offset)
{
  std::uint32_t v = 0;
  std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
  return v;
}

entity* object_lib_level::held(int offset) { return script_handles::find_as<entity>(word(offset)); }

entity* object_lib_level::named(const char* name) { return world->get_entity(stringx(name)); }
