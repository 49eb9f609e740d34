/*
 * Builds a small playable level from text files written to the test's disc, drives it frame by
 * frame and takes it down again. The constructor sets up the process-wide services (script types,
 * signals, voice hook, clock) and writes the room. Item files have to be written before load turns
 * the test's entity lines and script text into a scene, and frames then moves clock and world on
 * together. Much of this state is global, so the destructor undoes it in a fixed order before the
 * next test builds its own level.
 */
#include "item_level.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "console/os.h"
#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "game/script_functions.h"
#include "hero/hero_item_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/item.h"
#include "script/script.h"
#include "support/brain_files.h"
#include "support/world_fixture.h"
#include "tools/entity_section_writer.h"
#include "tools/mesh_writer.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"
#include "visual/material.h"
#include "visual/visual_rep.h"
#include "entity/sound_group.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <cstring>

namespace
{
// The first character of a search directory is the file manager's mark.
const char item_level_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n\\items\\\n[.ENX]\n\\\n\\items\\\n"
                                "[.SX]\n\\\n[.SXB]\n\\\n[.ANMB]\n\\\n[.TXT]\n\\\n";
const char idle_script[] = "object _items global\nstatic 64\nfunction _items()\nret\nend\n";

// keep_line is given only the text, so it finds the current fixture's lines through this pointer.
// While it is null, a line said is dropped.
std::vector<std::string>* heard_lines = nullptr;
void keep_line(const char* text)
{
  if (heard_lines)
    heard_lines->push_back(text);
}
} // namespace

item_level::item_level() : level_fixture(item_level_paths)
{
  // register_script_libs takes no manager, so the global instance is set before it is called.
  slc_manager::instance = &types;
  register_script_libs();
  types.link_hierarchy();
  entity::register_signals();
  item::register_signals();
  disc.write("levels\\room.terx", box_room_terrain().items().as_text());
  for (const std::string& region : box_room_terrain().regions)
    disc.write("levels\\" + region + ".gcmesh", region_mesh_file(region));
  disc.write("levels\\start.ent", "MARKER\n");
  disc.write("characters\\walker\\walker.ent", "ENTITY\n");
  write_brain_files(disc);
  heard_lines = &lines;
  g_ai_service_hooks.event_line = keep_line;
  install_hero_item_hooks();
  console::os::set_deterministic_time(true);
  clock = std::make_unique<master_clock>();
  g_master_clock_is_up = true;
}

// The brains and the extra heroes go before the world; the scripts go before their types.
item_level::~item_level()
{
  ai_interface::destroy_all_ai_interfaces();
  // Slot 0 is the level's own hero. The extra heroes sit from slot 1 up, where second_hero put
  // them, and leave the world's slots before their entities are deleted.
  if (world)
    for (std::size_t i = 1; i < extra_heroes.size() + 1; ++i)
      world->set_hero(static_cast<int>(i), nullptr);
  extra_heroes.clear();
  triggers.purge();
  maker.purge_entity_cache();
  world.reset();
  g_master_clock_is_up = false;
  clock.reset();
  purge_visual_reps();
  material_bank.purge();
  console::os::set_deterministic_time(false);
  g_ai_service_hooks.event_line = nullptr;
  remove_hero_item_hooks();
  heard_lines = nullptr;
  slc_manager::instance = nullptr;
  script::gso = nullptr;
  script::gsoi = nullptr;
}

void item_level::write_item(const std::string& name, const item_section_source& s, const std::string& more)
{
  disc.write("items\\" + name + ".ent", write_item_ent(name));
  disc.write("items\\" + name + ".enx", write_item_enx(s, more));
  known(name);
}

void item_level::known(const std::string& name)
{
  // A name once found stays found; a miss would stay a miss as well.
  file_manager::instance->file_exists(stringx(("items\\" + name + ".ent").c_str()), true);
}

// The test's entity lines each bring their own chunkend, because the one added after them closes
// the whole list. A failed assembly is a non-fatal failure, so loading still goes on and the
// message shows in the test's output.
std::string item_level::load(const std::string& entity_lines, const std::string& script_text)
{
  const script_assembly a = assemble_script(script_text.empty() ? idle_script : script_text);
  EXPECT_EQ(a.error, "");
  disc.write("levels\\items.sx", a.sx);
  disc.write("levels\\items.sxb", a.code);
  disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: items.sx\nentities:\n"
                                 "entity HERO_START levels\\start pos -4 0 0 chunkend\n" +
                                     entity_lines + "chunkend\n");
  disc.write("levels\\room.sin", "chunkend\n");
  reports = reports_of([&] { world->load_scene(stringx("levels\\room"), stringx("walker")); });
  g_world_hooks.check_item_pickups = item::check_world_pickups;
  if (terrain* t = world->get_the_terrain())
    for (region* r : t->get_regions())
      r->set_active(true);
  global_frame_counter = 0;
  return reports;
}

void item_level::frames(int n, float dt)
{
  for (int i = 0; i < n; ++i)
  {
    // The cast drops a fraction of a tick. The time moves first, then the clock is stamped, then
    // the world advances, so the frame sees its new time.
    console::os::advance_time(static_cast<std::uint64_t>(dt * console::os::timer_clock));
    clock->stamp();
    reports += reports_of([&] { world->frame_advance(dt); });
  }
}

entity* item_level::hero() const { return world->get_hero_ptr(0); }

item* item_level::named_item(const char* name) const
{
  entity* e = world->get_entity(stringx(name));
  return e && e->is_an_item() ? static_cast<item*>(e) : nullptr;
}

// Reads the whole relative placement and changes only the position, so the facing is kept. The
// sector is worked out again at once, because region checks depend on it.
void item_level::place(entity* e, const vector3d& at)
{
  po p = e->get_rel_po();
  p.set_position(at);
  e->set_rel_po(p);
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

// An existing brain is reused. The brain owns the goal, and the pointer returned is only borrowed
// from it.
tarnokX_ai_goal* item_level::give_hero_goal(entity* e)
{
  ai_interface* brain = e->ai_ifc() ? e->ai_ifc() : e->create_ai_ifc();
  auto* goal = static_cast<tarnokX_ai_goal*>(
      brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, false, false, false)));
  give_groups(e, {"HEALED", "HEALTH_DENY", "WEB_DENY"});
  return goal;
}

void item_level::give_groups(entity* e, const std::vector<const char*>& names, int plays)
{
  std::vector<sound_group_source> groups;
  for (const char* name : names)
  {
    // A sound used stays used for the whole cycle, so the used ones count the plays.
    sound_group_source g{name, plays * 2};
    for (int i = 0; i < plays; ++i)
      g.sounds.push_back({"silent_" + std::to_string(i)});
    groups.push_back(g);
  }
  disc.write("levels\\groups.enx", write_sound_interface_section(0, groups));
  chunk_file f;
  f.open(stringx("levels\\groups.enx"), chunk_file::text_only | 1);
  e->read_enx(f);
}

// Counts the sounds no longer available: 8 entries with 7 candidates left give 1 play. The result
// is -1 when the interface, table or group is missing, so a test expecting 0 does not take a
// missing group for silence.
int item_level::played(const entity* e, const char* group)
{
  const sound_interface* s = e->sound_ifc();
  sound_group* g = s && s->get_sound_groups() ? s->get_sound_groups()->find(pstring(group)) : nullptr;
  return g ? static_cast<int>(g->entries.size() - g->get_candidate_count()) : -1;
}

entity* item_level::second_hero(const vector3d& at)
{
  extra_heroes.push_back(std::make_unique<entity>(entity_id("HERO_2"), EFLAG_VISIBLE));
  entity* e = extra_heroes.back().get();
  place(e, at);
  // The size after the push is the slot: the first extra hero gets 1.
  world->set_hero(static_cast<int>(extra_heroes.size()), e);
  return e;
}

// The offset is in bytes, so the second static is at 4.
float item_level::script_num(int offset) const
{
  float v = 0.0f;
  std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
  return v;
}

// Reads the same four bytes unconverted, as needed for handles.
std::uint32_t item_level::script_word(int offset) const
{
  std::uint32_t v = 0;
  std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
  return v;
}
