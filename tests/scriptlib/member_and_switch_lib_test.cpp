/*
 * Runs one assembled script in a small level and checks what it did to a conglomerate, a lever and
 * the game's signal source. The fixture's constructor does all the work: it registers the script
 * types, writes the level to the disc, loads it and advances two frames, keeping the reported text
 * in `reports`. The tests then compare the script's static block, read by byte offset, with the
 * live entities. An offset in a test therefore has to match a "pop static" in the script.
 */
#include "entity/conglomerate.h"
#include "entity/switch_obj.h"
#include "game/script_functions.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "scriptlib/script_mfg.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/script_assembler.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                            "[.SX]\n\\\n[.SXB]\n\\\n";

// Statics: 0 BOT's member count; 4 its member "ARM"; 8 its member 1; 12 a member it does
// not have; 16 member -0.5; 20 member 2 (out of range); 24 PROP's member count; 28 the
// lever's state after set_state(0.5); 32 after set_state(0); 36 who flicked the lever;
// 40 the member "ARM" asked of PROP.
const char member_script[] = R"sx(object _members global
static 44
function _members()
psh obj entity BOT
bsl entity "get_num_members()"
pop static _members 0
psh obj entity BOT
psh str "ARM"
bsl entity "get_member(str)"
pop static _members 4
psh obj entity BOT
psh imm 1
bsl entity "get_member(num)"
pop static _members 8
psh obj entity BOT
psh str "TAIL"
bsl entity "get_member(str)"
pop static _members 12
psh obj entity BOT
psh imm -0.5
bsl entity "get_member(num)"
pop static _members 16
psh obj entity BOT
psh imm 2
bsl entity "get_member(num)"
pop static _members 20
psh obj entity PROP
bsl entity "get_num_members()"
pop static _members 24
psh obj switch_obj LEVER
psh imm 0.5
bsl switch_obj "set_state(num)"
psh obj switch_obj LEVER
bsl switch_obj "get_state()"
pop static _members 28
psh obj switch_obj LEVER
psh imm 0
bsl switch_obj "set_state(num)"
psh obj switch_obj LEVER
bsl switch_obj "get_state()"
pop static _members 32
psh obj switch_obj LEVER
bsl switch_obj "who_pressed_me()"
pop static _members 36
psh obj entity PROP
psh str "ARM"
bsl entity "get_member(str)"
pop static _members 40
psh obj script_mfg MFG
psh imm 5.9
bsl script_mfg "raise_signal(num)"
psh obj script_mfg MFG
psh imm 32
bsl script_mfg "raise_signal(num)"
psh obj script_mfg MFG
psh imm -1
bsl script_mfg "raise_signal(num)"
psh obj script_mfg NULL
psh imm 3
bsl script_mfg "raise_signal(num)"
ret
end
)sx";

class member_and_switch_lib : public level_fixture
{
protected:
  member_and_switch_lib() : level_fixture(search_paths)
  {
    // The manager is put in place before the libraries register, and link_hierarchy() follows once
    // the types it links are there.
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    entity::register_signals();
    switch_obj::register_signals();
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which GoogleTest does
    // not allow in a constructor.
    const script_assembly a = assemble_script(member_script);
    EXPECT_EQ(a.error, "");
    disc.write("levels\\members.sx", a.sx);
    disc.write("levels\\members.sxb", a.code);
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\prop.ent", "ENTITY\n");
    disc.write("levels\\lever.ent", "NEWENT\nnode lever\nswitch\nchunkend\n");
    disc.write("levels\\bot.ent", write_conglomerate_file("bot", "conglom", "", {node_source{"arm"}, node_source{"leg"}}));
    disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: members.sx\n"
                                   "entities:\nentity PROP levels\\prop pos 1 0 1 chunkend\n"
                                   "entity BOT levels\\bot pos 0 0 0 chunkend\n"
                                   "entity LEVER levels\\lever pos 0 0 1 chunkend\nchunkend\n");
    disc.write("levels\\room.sin", "chunkend\n");
    // The messages are caught here because the script has finished by the time a test body starts.
    reports = reports_of([&] {
      world->load_scene(stringx("levels\\room"), stringx("nobody"));
      for (int i = 0; i < 2; ++i)
        world->frame_advance(1.0f / 30.0f);
    });
  }
  ~member_and_switch_lib() override
  {
    // The world belongs to the base class and would otherwise outlive `types`, `input` and `mfg`,
    // which are destroyed first as members of this class. The global pointers are cleared so that
    // none is left pointing at them.
    world.reset();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  // Copies the raw four bytes of a static; for an entity they are its handle, and 0 is the null
  // handle.
  std::uint32_t word(int offset)
  {
    std::uint32_t v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  float num(int offset)
  {
    float v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  // The cast checks nothing, so the offset must hold an entity's handle or 0.
  entity* held(int offset) { return static_cast<entity*>(script_handles::find(word(offset))); }

  slc_manager types;
  input_mgr input;
  script_mfg mfg;
  std::string reports;
};
} // namespace

TEST_F(member_and_switch_lib, scripts_raise_the_numbered_signals_of_the_game_signal_source)
{
  ASSERT_TRUE(script::gso) << reports;
  // The script asks for 5.9, 32 and -1, and for 3 on a null source. The fraction of 5.9 is
  // dropped, giving 5, and the other three requests raise nothing in this range.
  for (unsigned id = 0; id < script_mfg::signal_total; ++id)
    EXPECT_EQ(mfg.signal_raised(id), id == 5) << "signal " << id;
  EXPECT_STREQ(mfg.get_signal_name(31), "script_mfg::SIGNAL_31");
  EXPECT_STREQ(mfg.get_signal_name(33), "script_mfg::MUSIC_FINISHED");
  EXPECT_STREQ(mfg.get_signal_name(34), "");
}

TEST_F(member_and_switch_lib, scripts_reach_members_and_set_switch_states)
{
  ASSERT_TRUE(script::gso) << reports;
  auto* bot = dynamic_cast<conglomerate*>(world->get_entity(stringx("BOT")));
  ASSERT_NE(bot, nullptr) << reports;
  EXPECT_FLOAT_EQ(num(0), 2.0f);
  EXPECT_EQ(held(4), bot->get_member(stringx("ARM")));
  // The members count from 0 in the order of the node list, so ARM is 0 and LEG is 1. Index 2
  // equals the count and gives the null handle.
  EXPECT_EQ(held(8), bot->get_member(stringx("LEG")));
  EXPECT_EQ(word(12), 0u);
  EXPECT_EQ(held(16), bot->get_member(stringx("ARM"))) << "-0.5 truncates to 0";
  EXPECT_EQ(word(20), 0u);
  EXPECT_FLOAT_EQ(num(24), 0.0f);
  // A state is on or off: 0.5 is stored as 1, and the later 0 turns the lever off again.
  EXPECT_FLOAT_EQ(num(28), 1.0f);
  EXPECT_FLOAT_EQ(num(32), 0.0f);
  EXPECT_EQ(word(36), 0u) << "nobody flicked it";
  EXPECT_EQ(word(40), 0u);
  // The lever went on and off by script alone, so neither the toggle signal nor a presser is left
  // behind.
  auto* lever = dynamic_cast<switch_obj*>(world->get_entity(stringx("LEVER")));
  ASSERT_NE(lever, nullptr);
  EXPECT_FALSE(lever->signal_raised(switch_obj::SWITCH_TOGGLE)) << "set_state raises nothing";
  // The two refusals for a wrong kind of entity come from PROP, which is a plain entity.
  for (const char* expected :
       {"conglomerate BOT does not have a member TAIL", "get_nth_member(): index out of range",
        "get_num_members(): bad entity flavor; this function only works on conglomerates",
        "get_member('ARM'): bad entity flavor; this function only works on conglomerates"})
    EXPECT_NE(reports.find(expected), std::string::npos) << expected << "\n" << reports;
}
