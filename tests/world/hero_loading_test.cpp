// The hero loading on a small level: the hero upright above its marker, the standard
// cameras and microphone, and the preload scripts, the hero's first.
#include "camera/camera.h"
#include "console/dvd.h"
#include "core/file_manager.h"
#include "core/stringx.h"
#include "entity/entity.h"
#include "game/game.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_object.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Compares without a tolerance, so it suits positions that are copied or set exactly; computed
// directions are checked with EXPECT_NEAR instead. EXPECT_EQ needs it to compare two vectors.
inline bool operator==(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                            "[.SX]\n\\\n[.SXB]\n\\\n";

// Static 0 counts preload runs; 4 and 8 keep the count at which the hero's and the
// crate's ran; numbers_init() clears them first.
const char preload_script[] = R"sx(object _rooms global
static 16
function _rooms()
ret
end
function walker_auto_preload(entity)
psh static _rooms 0
psh imm 1
add
pop static _rooms 0
psh static _rooms 0
pop static _rooms 4
ret
end
function crate_auto_preload(entity)
psh static _rooms 0
psh imm 1
add
pop static _rooms 0
psh static _rooms 0
pop static _rooms 8
ret
end
function numbers_init()
psh imm 0
pop static _rooms 0
psh imm 0
pop static _rooms 4
psh imm 0
pop static _rooms 8
ret
end
function start_auto_preload(entity)
psh imm 99
pop static _rooms 0
ret
end
object pause_menu
function pause_menu()
psh imm 7
pop static _rooms 12
ret
end
)sx";

// The same level whose pause-menu object starts with another function.
std::string with_pause_menu_first(const char* first)
{
  // Only the function's header line changes: the body that stores 7 in static 12 stays, so a test
  // can tell that it ran whatever its name. The header must occur in the script, since replace()
  // throws if find() returns npos.
  std::string text = preload_script;
  const std::string from = "function pause_menu()";
  text.replace(text.find(from), from.size(), std::string("function ") + first + "()");
  return text;
}

// The whole load happens in the constructor, so a test body starts with the finished world and
// inspects it. On the way the constructor keeps two things that cannot be recovered later: the
// messages reported during the load and the stash context as it stood before. The derived fixtures
// change one argument each, because the arguments must be known before the load.
class hero_loading_test : public level_fixture
{
protected:
  hero_loading_test() : hero_loading_test(preload_script, "levels\\rooms") {}
  // The level loads under that scene name with that script; the hero's stash context is
  // "before" until the load.
  hero_loading_test(const std::string& script_text, const char* scene_name, const char* hero = "walker")
      : level_fixture(search_paths)
  {
    write_rooms_level(types, script_text, scene_name);
    // The capital in Crate matters: the preload test expects the file to wait in the queue as
    // crate.
    disc.write("levels\\Crate.ent", "NEWENT\nnode crate\nentity\nchunkend\n");
    // TOOL_MARKER can be made because this file exists. No file is written here for SPACE_FILLER,
    // and the camera test counts on its absence.
    disc.write("fx\\tool_marker.ent", "NEWENT\nnode tool_marker\nentity\nchunkend\n");
    // The marker leans: its up axis is off vertical and its forward axis points upward.
    disc.write("levels\\rooms.scn", "rooms\nrooms.terx\nscript_file: rooms.sx\nentities:\n"
                                    "entity HERO_START levels\\start po 1 0 0.48 -2 0 0.8 0.6 0 0 -0.6 0.64 0 "
                                    "chunkend\n"
                                    "entity CRATE levels\\Crate pos -3 0 2 status 129 chunkend\n"
                                    "chunkend\n");
    disc.write("levels\\rooms.sin", "chunkend\n");
    // Set before the load so that a change is visible: an ordinary level must clear this context
    // and the menu level must leave it alone. It is read back from the manager, so before holds
    // the kind and index actually in force.
    file_manager::instance->set_aux_stash_context(stash::aux_stash_hero, pstring("before"), 0);
    before = file_manager::instance->get_aux_context();
    // The path loaded is the same for all the fixtures; scene_name goes to write_rooms_level
    // alone.
    loading = reports_of([&] { world->load_scene(stringx("levels\\rooms"), stringx(hero)); });
  }
  // Derived members are destroyed before those of the base class, so types would be gone while the
  // world still stood. Resetting the world here, after the entity cache is purged, avoids that,
  // and the globals are cleared so that the next test does not inherit them.
  ~hero_loading_test() override
  {
    maker.purge_entity_cache();
    world.reset();
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
    g_scene_name[0] = '\0';
  }

  // The offset is in bytes, and the script's 16 static bytes give the float slots 0, 4, 8 and 12.
  // script::gso must be set, so call this after a load that has the script.
  float stat(int offset) const
  {
    float v = 0.0f;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }

  slc_manager types;
  std::string loading;
  stash::aux_stash_t before;
};

class menu_level_test : public hero_loading_test
{
protected:
  menu_level_test() : hero_loading_test(preload_script, "levels\\Menu.scn") {}
};

class unknown_hero_test : public hero_loading_test
{
protected:
  unknown_hero_test() : hero_loading_test(preload_script, "levels\\rooms", "nobody") {}
};

class pause_menu_without_constructor_test : public hero_loading_test
{
protected:
  pause_menu_without_constructor_test() : hero_loading_test(with_pause_menu_first("opens"), "levels\\rooms") {}
};
} // namespace

TEST_F(hero_loading_test, the_hero_stands_upright_one_above_its_leaning_marker_facing_its_flattened_forward)
{
  EXPECT_EQ(loading, "");
  entity* hero = world->get_hero_ptr(0);
  ASSERT_NE(hero, nullptr);
  const po& at = hero->get_abs_po();
  EXPECT_NEAR(at.get_y_facing().x, 0.0f, 1e-6f);
  EXPECT_NEAR(at.get_y_facing().y, 1.0f, 1e-6f);
  // The marker's forward axis is the third column of its matrix, (0.48, 0.6, 0.64). Without its y
  // part it is (0.48, 0, 0.64), of length 0.8, and dividing by that gives (0.6, 0, 0.8).
  EXPECT_NEAR(at.get_z_facing().x, 0.6f, 1e-5f);
  EXPECT_NEAR(at.get_z_facing().y, 0.0f, 1e-5f);
  EXPECT_NEAR(at.get_z_facing().z, 0.8f, 1e-5f);
  EXPECT_EQ(at.get_position(), (vector3d{-2, 1, 0}));
}

TEST_F(hero_loading_test, the_standard_cameras_and_microphone_are_made_and_the_missing_effects_left_out)
{
  struct named
  {
    const char* id;
    entity_flavor_t flavor;
  };
  for (const named& n : {named{"USER_CAM", CAMERA}, named{"BOOM_MIC", MIC}, named{"CHASE_CAM", TARNOK_CAMERA},
                         named{"MOUSE_CAM", MOUSELOOK_CAMERA}, named{"AI_CAM", AI_CAMERA},
                         named{"SNIPER_CAM", SNIPER_CAMERA}, named{"STATION_CAM", CAMERA}})
  {
    entity* e = registry.find_entity(entity_id(n.id), n.flavor, true);
    ASSERT_NE(e, nullptr) << n.id;
    EXPECT_TRUE(e->get_flag(EFLAG_MAY_MOVE) || n.flavor == MIC) << n.id;
  }
  entity* hero = world->get_hero_ptr(0);
  EXPECT_EQ(registry.find_entity(entity_id("BOOM_MIC"), MIC, true)->link_ifc()->get_parent(), hero);
  EXPECT_EQ(world->get_player_camera(0), registry.find_entity(entity_id("CHASE_CAM"), TARNOK_CAMERA, true));
  EXPECT_EQ(world->get_user_camera_set().cam, registry.find_entity(entity_id("USER_CAM"), CAMERA, true));
  EXPECT_EQ(world->get_user_camera_set().cam->get_abs_position(), hero->get_abs_position());
  EXPECT_TRUE(world->get_user_camera_set().turn && world->get_user_camera_set().move &&
              world->get_user_camera_set().control);
  EXPECT_EQ(registry.find_entity(entity_id("SPACE_FILLER"), IGNORE_FLAVOR, true), nullptr) << "no spray file";
  entity* marker = registry.find_entity(entity_id("TOOL_MARKER"), IGNORE_FLAVOR, true);
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->is_visible());
  EXPECT_EQ(marker->get_abs_position(), (vector3d{-9999, -9999, -9999}));
  EXPECT_EQ(world->get_num_heroes(), 1);
}

TEST_F(hero_loading_test, the_heros_preload_script_runs_during_the_load_and_the_others_when_drained)
{
  ASSERT_NE(script::gso, nullptr);
  // numbers_init() clears the count, and the hero's script raises it to 1 and copies it to static
  // 4. The marker's start script would have written 99 here.
  EXPECT_EQ(stat(0), 1.0f) << "only the hero's has run";
  EXPECT_EQ(stat(4), 1.0f);
  EXPECT_EQ(stat(8), 0.0f);
  bool crate_waits = false;
  for (const auto& p : world->get_preload_queue())
  {
    EXPECT_NE(p.name, stringx("start")) << "a marker never waits";
    crate_waits = crate_waits || (p.name == stringx("crate") && p.ent == world->get_entity(stringx("CRATE")));
  }
  EXPECT_TRUE(crate_waits) << "the mixed-case file name waits as its lower-case base name";

  // Draining runs the crate's script, which raises the count from 1 to 2 and copies it to static
  // 8. The final 2 also shows that the hero's script did not run again.
  world->spawn_misc_preload_scripts();
  EXPECT_EQ(stat(0), 2.0f);
  EXPECT_EQ(stat(8), 2.0f);
  EXPECT_TRUE(world->get_preload_queue().empty());
}

TEST_F(hero_loading_test, the_hero_context_is_cleared_after_the_hero_loads_on_an_ordinary_level)
{
  EXPECT_EQ(file_manager::instance->get_aux_context().kind, 0);
  EXPECT_EQ(file_manager::instance->get_aux_context().index, stash::none_assigned_index);
}

TEST_F(menu_level_test, the_menu_level_neither_sets_nor_clears_the_hero_context)
{
  EXPECT_EQ(loading, "");
  ASSERT_NE(world->get_hero_ptr(0), nullptr);
  EXPECT_EQ(file_manager::instance->get_aux_context().kind, before.kind);
  EXPECT_EQ(file_manager::instance->get_aux_context().index, before.index);
}

TEST_F(hero_loading_test, the_pause_menu_runs_its_constructor_once_and_waits_suspended)
{
  ASSERT_NE(world->get_pause_menu_object(), nullptr);
  ASSERT_NE(world->get_pause_menu_instance(), nullptr);
  EXPECT_TRUE(world->get_pause_menu_instance()->is_suspended());
  // Static 12 is written by the pause menu's function and by nothing else in the script, so 7
  // shows that it ran before the instance was left suspended.
  EXPECT_EQ(stat(12), 7.0f);
}

TEST_F(pause_menu_without_constructor_test, a_pause_menu_without_its_constructor_is_reported_and_still_started)
{
  // The load goes on after the report: the instance exists, and the function now called opens has
  // still stored its 7.
  EXPECT_NE(loading.find("pause_menu has no constructor; add one (in common.sc)"), std::string::npos) << loading;
  ASSERT_NE(world->get_pause_menu_instance(), nullptr);
  EXPECT_TRUE(world->get_pause_menu_instance()->is_suspended());
  EXPECT_EQ(stat(12), 7.0f) << "its first function runs in the constructor's place";
}

TEST_F(unknown_hero_test, a_hero_that_cannot_be_made_is_reported_by_the_name_asked_for)
{
  EXPECT_EQ(world->get_hero_ptr(0), nullptr);
  EXPECT_NE(loading.find("The hero 'nobody' could not be made"), std::string::npos) << loading;
}

TEST_F(hero_loading_test, the_scene_analyzer_camera_set_is_made_at_the_hero)
{
  const world_dynamics_system::free_camera_set& analyzer = world->get_scene_analyzer_camera_set();
  ASSERT_TRUE(analyzer.cam && analyzer.turn && analyzer.move && analyzer.control);
  EXPECT_EQ(analyzer.cam, registry.find_entity(entity_id("SCENE_ANALYZER_CAM"), CAMERA, true));
  EXPECT_NE(analyzer.cam, world->get_user_camera_set().cam);
  EXPECT_TRUE(analyzer.cam->get_flag(EFLAG_MAY_MOVE));
  EXPECT_EQ(analyzer.cam->get_abs_position(), world->get_hero_ptr(0)->get_abs_position());
}
