/*
 * Loads a complete level the way a scene file describes it and runs its linked script against the
 * real world, hero and trigger. The constructor sets up the script types and writes the files,
 * load() adds the scene and returns what was reported, and the tests then advance frames or look
 * names up. The walk closes a loop: the script moves the hero, the move sets off the trigger, and
 * the trigger's signal calls back into the script, which counts the visit and moves the crate.
 */
#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/script_assembler.h"
#include "level/entity_maker.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n";

// The hero walks east half a unit a frame; each time it comes into the gate the script
// counts the visit and lifts the crate to the count.
const char walk_script[] = R"sx(object _walk global
static 8
function _walk()
psh obj trigger gate
psh objsig trigger::ENTER
sevt func _walk 1
step:
psh static _walk 0
psh imm 0.5
add
pop static _walk 0
psh obj entity HERO
psh static _walk 0
psh imm 1
psh imm 0
bsl entity "set_rel_position(vector3d)"
bsl _global_slc "wait_frame()"
bra step
ret
end
function on_gate()
psh static _walk 4
psh imm 1
add
pop static _walk 4
psh obj entity CRATE
psh imm 1
psh static _walk 4
psh imm 1
bsl entity "set_rel_position(vector3d)"
ret
end
function numbers_init()
psh imm -2
pop static _walk 0
psh imm 0
pop static _walk 4
ret
end
)sx";

// A level as the game loads it: scene, entities, hero, trigger and a linked script.
class level_script : public level_fixture
{
protected:
  level_script() : level_fixture(search_paths)
  {
    // The order counts here. The registration takes no manager, so the instance is set first;
    // parents can be linked only when the types are there; and the trigger signals have to be
    // known before a script that names trigger::ENTER is loaded.
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    trigger::register_signals();
    const script_assembly a = assemble_script(walk_script);
    // A fatal assertion cannot be used in a constructor, so an assembly error is recorded here and
    // the set-up goes on.
    EXPECT_EQ(a.error, "");
    disc.write("levels\\walk.sx", a.sx);
    disc.write("levels\\walk.sxb", a.code);
    disc.write("levels\\two.terx", two_room_terrain().items().as_text());
    disc.write("levels\\door.txtmesh", two_room_portal_mesh());
    disc.write("levels\\start.ent", "MARKER\n");
    disc.write("levels\\crate.ent", "ENTITY\n");
    disc.write("characters\\walker\\walker.ent", "ENTITY\n");
  }
  // The level's scripts go before the script types they use.
  ~level_script() override
  {
    // This runs before the member types is destroyed, so what the level holds is gone while the
    // script types still exist. The global pointers are cleared last, so that a later test does
    // not find them pointing at freed objects.
    triggers.purge();
    maker.purge_entity_cache();
    world.reset();
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  std::string load()
  {
    // The names have to match the files written by the constructor and the objects the script
    // refers to, CRATE and gate. The hero has no line of its own: it comes from HERO_START and the
    // "walker" passed below.
    disc.write("levels\\two.scn", "two_rooms\ntwo.terx\nscript_file: walk.sx\n"
                                  "entities:\n"
                                  "entity HERO_START levels\\start pos -2 0 0 chunkend\n"
                                  "entity CRATE levels\\crate pos 1 0 1 status 129 chunkend\n"
                                  "chunkend\n"
                                  "triggers:\ngate point 0 1 0 0.3\nchunkend\n");
    disc.write("levels\\two.sin", "chunkend\n");
    return reports_of([&] { world->load_scene(stringx("levels\\two"), stringx("walker")); });
  }

  // Reads the script's second static, the four bytes at offset 4. The script object has to be
  // loaded, since gso is dereferenced.
  float visits()
  {
    float v = 0.0f;
    std::memcpy(&v, script::gso->get_static_block().at(4, 4), 4);
    return v;
  }

  slc_manager types;
};

TEST_F(level_script, the_script_walks_the_hero_through_the_trigger_and_reacts_to_it)
{
  const std::string reports = load();
  entity* hero = world->get_hero_ptr(0);
  entity* crate = world->get_entity(stringx("CRATE"));
  ASSERT_TRUE(hero && crate && script::gso) << reports;
  EXPECT_EQ(reports.find("not found"), std::string::npos) << reports;
  EXPECT_EQ(hero->get_id().get_val(), stringx("HERO"));
  EXPECT_FLOAT_EQ(hero->get_abs_position().x, -2.0f) << "the hero starts at HERO_START";
  EXPECT_FLOAT_EQ(hero->get_abs_position().y, 1.0f) << "a unit above it";

  // x after each frame: -1.5, -1, -0.5, 0 (inside the gate), 0.5 ...; the trigger raises
  // ENTER in the frame the hero comes in, and the callback runs in the next script pass.
  const float expected_visits[] = {0, 0, 0, 0, 1, 1};
  // The hero moves 0.5 a frame and the gate reaches 0.3 around x = 0, so only frame 3 puts him
  // inside; -0.5 and 0.5 are both outside. The count therefore becomes 1 in frame 4 and stays
  // there.
  for (int frame = 0; frame < 6; ++frame)
  {
    world->frame_advance(1.0f / 60.0f);
    // The script's numbers_init sets x to -2 and the step is added before the move, so frame 0
    // already shows -1.5.
    EXPECT_FLOAT_EQ(hero->get_abs_position().x, -1.5f + 0.5f * static_cast<float>(frame));
    EXPECT_FLOAT_EQ(visits(), expected_visits[frame]) << "frame " << frame;
  }
  // The crate was loaded at height 0 and is set to the visit count, so 1 matches a single visit.
  EXPECT_FLOAT_EQ(crate->get_abs_position().y, 1.0f) << "the callback lifted the crate";
  EXPECT_FLOAT_EQ(crate->get_abs_position().x, 1.0f);
}

TEST_F(level_script, entity_and_trigger_names_resolve_as_scripts_name_them)
{
  load();
  script_library_class* entity_type = types.find("entity");
  script_library_class* trigger_type = types.find("trigger");
  ASSERT_TRUE(entity_type && trigger_type);
  EXPECT_EQ(entity_type->get_parent(), types.find("signaller"));
  EXPECT_EQ(trigger_type->get_parent(), types.find("signaller"));
  EXPECT_EQ(entity_type->find_instance(stringx("CRATE")), world->get_entity(stringx("CRATE")));
  EXPECT_EQ(entity_type->find_instance(stringx("NULL")), nullptr);
  // An unknown entity name is reported, while an unknown trigger name, checked last, gives null
  // without a word.
  EXPECT_NE(reports_of([&] { entity_type->find_instance(stringx("NOBODY")); }).find("entity NOBODY not found"),
            std::string::npos);
  EXPECT_EQ(trigger_type->find_instance(stringx("gate")), triggers.find_instance(stringx("gate")));
  EXPECT_EQ(reports_of([&] { EXPECT_EQ(trigger_type->find_instance(stringx("nowhere")), nullptr); }), "");
}
} // namespace
