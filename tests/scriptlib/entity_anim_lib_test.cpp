/*
 * Runs a script that loads and plays an animation on a prop, then checks the prop, its animation
 * tree and the script's statics. The fixture registers the script types, writes the script, room,
 * prop and animation to the disc and loads the scene from them, in that order. The tests then
 * advance frames by hand, or spawn an entity's script function directly and inspect its stack.
 */
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/vm_thread.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/anim_writer.h"
#include "tools/script_assembler.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const char search_paths[] =
    "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n[.ANMB]\n\\\n";

// Loads "spin" on the prop and plays it; then plays "nod", which was never loaded.
const char anim_script[] = R"sx(object _anims global
static 8
function _anims()
psh obj entity PROP
psh str "spin"
bsl entity "load_anim(str)"
psh obj entity PROP
psh str "spin"
bsl entity "play_anim(str)"
pop static _anims 0
bsl _global_slc "wait_frame()"
psh obj entity PROP
psh str "nod"
bsl entity "play_anim(str)"
pop static _anims 4
ret
end
function on_spawn(entity)
ret
end
)sx";

class entity_anim_lib : public level_fixture
{
protected:
  entity_anim_lib() : level_fixture(search_paths)
  {
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    const script_assembly a = assemble_script(anim_script);
    EXPECT_EQ(a.error, "");
    disc.write("levels\\anims.sx", a.sx);
    disc.write("levels\\anims.sxb", a.code);
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\prop.ent", "ENTITY\n");
    // The two keys turn the node from no rotation to half a turn about y within 0.5 s. The x axis
    // then points the other way, which the first test reads from the prop's matrix.
    const std::vector<unsigned char> spin =
        write_anim(*parse_anim_desc("duration 0.5\nnode -\n  rotation 0 1 0 0 0\n  rotation 0.5 0 0 1 0\nend\n"));
    disc.write("SPIN.anmb", std::string(spin.begin(), spin.end()));
    disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: anims.sx\n"
                                   "entities:\nentity PROP levels\\prop pos 1 0 1 chunkend\nchunkend\n");
    disc.write("levels\\room.sin", "chunkend\n");
    reports = reports_of([&] { world->load_scene(stringx("levels\\room"), stringx("nobody")); });
  }
  ~entity_anim_lib() override
  {
    // The world goes first, while the type registry it was loaded with still stands. The global
    // pointers are cleared because types is a member and dies with this fixture.
    world.reset();
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  // Copies the raw four bytes, so a handle or a null is compared as bits and not as a float.
  std::uint32_t static_word(int offset)
  {
    std::uint32_t v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }

  slc_manager types;
  std::string reports;
};
} // namespace

TEST_F(entity_anim_lib, a_script_loads_and_plays_an_animation_that_removes_itself_at_its_end)
{
  entity* prop = world->get_entity(stringx("PROP"));
  ASSERT_TRUE(prop && script::gso) << reports;
  std::string out = reports_of([&] { world->frame_advance(1.0f / 60.0f); });
  EXPECT_EQ(out, "");
  entity_anim_tree* tree = prop->get_anim_tree(0);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->get_name(), "spin");
  EXPECT_TRUE(tree->get_control_a().has(ANIM_AUTOKILL));
  EXPECT_TRUE(tree->get_control_a().has(0x80));
  EXPECT_EQ(static_word(0), 0u) << "the script gets no tree back";

  // The script stopped at wait_frame() in the first frame, so the call for "nod" is made and
  // reported in this one.
  out = reports_of([&] { world->frame_advance(1.0f / 60.0f); });
  EXPECT_NE(out.find("PROP: play_anim('nod'): must load anim before playing"), std::string::npos) << out;
  // With the two frames before, 42 sixtieths make 0.7 s, past the animation's 0.5 s.
  for (int i = 0; i < 40; ++i)
    world->frame_advance(1.0f / 60.0f);
  EXPECT_EQ(prop->get_anim_tree(0), nullptr) << "killed at its end";
  EXPECT_LT(prop->get_abs_po().m[0][0], -0.9f) << "turned half round about y";
}

TEST_F(entity_anim_lib, an_entity_spawns_its_function_with_its_handle_on_the_stack)
{
  entity* prop = world->get_entity(stringx("PROP"));
  ASSERT_TRUE(prop && script::gso) << reports;
  // The script spells the name on_spawn, so the lookup ignores case.
  vm_thread* t = prop->spawn_entity_script_function(stringx("On_Spawn"));
  ASSERT_NE(t, nullptr);
  vm_stack& stack = t->get_stack();
  ASSERT_GE(stack.get_sp(), 4);
  std::uint32_t slot = 0;
  // The stack pointer stands just past the last value pushed, so the single argument is in the
  // four bytes below it.
  std::memcpy(&slot, stack.bytes() + stack.get_sp() - 4, 4);
  EXPECT_EQ(slot, script_handles::of(prop)) << "a handle, never a host pointer";
  EXPECT_EQ(script_handles::get<entity>(slot), prop);
  EXPECT_EQ(prop->spawn_entity_script_function(stringx()), nullptr);
}
