/*
 * Runs script source inside a live game so that tests can check its effects. Source is assembled
 * into a pair of files on the fixture's disc, loaded and linked by the world's script manager,
 * then advanced one pass at a time. Results come back two ways: as text captured from stderr, and
 * as values the script left in the statics of its object "g", which are read as raw four-byte
 * cells. The game owns the world, so the `world` pointer is usable only while `the_game` lives.
 */
#include "library_fixture.h"

#include "console/os.h"
#include "entity/entity.h"
#include "game/script_functions.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <cstring>

graphics_started::graphics_started()
{
  console::os::set_deterministic_time(true);
  vrxSetSystemCallbacks({});
  vrxVIInitVideo();
  vrxInit();
}

graphics_started::~graphics_started()
{
  // The sender is waited for before the textures go, so that no list still being sent can refer to
  // a released one.
  vrxWaitForSender();
  vrxReleaseAllTextures();
  vrxSetTVMode(1);
  vrxStopDisplay();
  console::os::set_deterministic_time(false);
}

library_fixture::library_fixture()
  : disc(false, "[.SX]\n\\\n[.SXB]\n\\\n[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.VOQ]\n\\\n")
{
  register_script_libs();
  types.link_hierarchy();
  the_game = std::make_unique<game>();
  g_game_ptr = the_game.get();
  world = the_game->get_world();
  PROJ_ZOOM = 1.0f;
}

library_fixture::~library_fixture()
{
  // Scripts are cleared while the world that holds their manager still exists. The global pointers
  // are nulled last, since resetting the game leaves them dangling.
  world->get_script_manager().clear();
  the_game.reset();
  g_game_ptr = nullptr;
  g_world_ptr = nullptr;
}

std::string library_fixture::load(const std::string& source)
{
  const script_assembly a = assemble_script(source);
  EXPECT_EQ(a.error, "");
  // The counter gives each load its own file pair: the first writes levels\lib1.sx and
  // levels\lib1.sxb, the second lib2.
  const std::string name = "levels\\lib" + std::to_string(++loads) + ".sx";
  disc.write(name, a.sx);
  disc.write(name + "b", a.code);
  script_manager& scripts = world->get_script_manager();
  // Capture starts before the clear, so reports from clearing, loading and linking all land in the
  // result. Google Test allows one stderr capture at a time, so this must not be called inside
  // another.
  testing::internal::CaptureStderr();
  scripts.clear();
  scripts.load(name.c_str());
  scripts.link();
  // Statics start unset; the tests read them from 0.
  if (script_object* g = scripts.find_object(stringx("g")))
    if (const int size = g->get_static_block().get_size(); size > 0)
      std::memset(g->get_static_block().at(0, size), 0, static_cast<std::size_t>(size));
  return testing::internal::GetCapturedStderr();
}

std::string library_fixture::load_g(const std::string& body, const std::string& more, int statics)
{
  return load("object g global\nstatic " + std::to_string(statics) + "\nfunction g()\n" + body + "\nret\nend\n" + more);
}

std::string library_fixture::load_level(const std::string& source)
{
  const script_assembly a = assemble_script(source);
  EXPECT_EQ(a.error, "");
  disc.write("levels\\lib.sx", a.sx);
  disc.write("levels\\lib.sxb", a.code);
  disc.write("levels\\rooms.terx", two_room_terrain().items().as_text());
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  disc.write("levels\\lib.scn", "lib\nrooms.terx\nscript_file: lib.sx\n");
  disc.write("levels\\lib.sin", "");
  testing::internal::CaptureStderr();
  world->load_scene(stringx("levels\\lib"), stringx("nobody"));
  return testing::internal::GetCapturedStderr();
}

std::string library_fixture::pass(float frame_time)
{
  testing::internal::CaptureStderr();
  world->get_script_manager().run(frame_time, false);
  return testing::internal::GetCapturedStderr();
}

std::string library_fixture::make_without_end(const std::string& make_one, bool waiting, int most_passes)
{
  // Every value is popped into the same static at offset 0, so the stack stays level however often
  // the loop runs and each value overwrites the last.
  std::string sixteen;
  for (int i = 0; i < 16; ++i)
    sixteen += make_one + "pop static g 0\n";
  std::string reports =
    load_g("loop:\n" + sixteen + (waiting ? "bsl _global_slc \"wait_frame()\"\n" : "") + "bra loop\n");
  const script_object* g = world->get_script_manager().find_object(stringx("g"));
  for (int n = 0; n < most_passes && g && g->has_threads(); ++n)
    reports += pass();
  return reports;
}

int library_fixture::passes_until_set(int offset, float frame_time, int limit)
{
  // The static is tested after each pass, so a value set during the third pass gives 3, and one
  // already set beforehand gives 1.
  for (int n = 1; n <= limit; ++n)
  {
    pass(frame_time);
    if (num(offset) != 0.0f)
      return n;
  }
  return -1;
}

char* library_fixture::static_bytes(int offset) const
{
  script_object* g = world->get_script_manager().find_object(stringx("g"));
  return g ? g->get_static_block().at(offset, 4) : nullptr;
}

float library_fixture::num(int offset) const
{
  // This value remains when "g" is not loaded, which tells a missing object from a static holding
  // 0.
  float v = -12345.0f;
  if (const char* p = static_bytes(offset))
    std::memcpy(&v, p, 4);
  return v;
}

// A vector is three consecutive floats: vec(8) reads offsets 8, 12 and 16.
vector3d library_fixture::vec(int offset) const { return {num(offset), num(offset + 4), num(offset + 8)}; }

std::string library_fixture::str(int offset) const
{
  std::uint32_t handle = 0;
  if (const char* p = static_bytes(offset))
    std::memcpy(&handle, p, 4);
  const auto* s = script_handles::find_as<script_string>(handle);
  return s ? s->text.c_str() : "(null)";
}

void library_fixture::load_terrain()
{
  disc.write("levels\\rooms.terx", two_room_terrain().items().as_text());
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  world->set_the_terrain(std::make_unique<terrain>(stringx("levels\\rooms.scn")));
}

region* library_fixture::room(const char* name) const
{
  region_node* node = world->get_the_terrain()->find_region(stringx(name));
  return node ? *node->get_data() : nullptr;
}

entity* library_fixture::add_entity(const char* name, const vector3d& at, bool hero)
{
  auto* e = new entity(entity_id(name), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(e);
  if (hero)
    world->set_hero(0, e);
  // Starting from the identity leaves the entity unrotated, with only its position set.
  po where = po_identity_matrix;
  where.set_position(at);
  e->set_rel_po(where);
  e->dirty_family(false);
  e->po_changed();
  // The sector is computed only if a terrain is present, so load_terrain must come first for
  // entities that need one.
  if (world->get_the_terrain())
    e->compute_sector(*world->get_the_terrain(), false);
  return e;
}
