/*
 * Drives the item, target, AI, blur and animation calls of entities from assembled scripts. Each
 * test loads a script with its entity lines, adds in C++ what the level text does not give, such
 * as items and an AI, and then advances frames. The scripts leave numbers and handles in statics,
 * which the tests read by byte offset beside the signals, flags and collected reports. The looping
 * test differs in that it samples its statics after each frame, because what it checks is when a
 * thread goes on.
 */
#include "object_lib_fixture.h"

#include "ai/ai_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/item.h"
#include "script/script.h"
#include "tools/anim_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// CARRIER uses its items by name and id (statics 0 before, 4 and 8 after); the retired
// functions run and report (12 the null target, 16 its zero position, 28 a mark that the
// script went on); PROP is asked whether it speaks (32); GUARD, an AI, is told an unknown
// command and picks up PROP, which has no AI, and puts down what it does not carry; PROP's
// blur flag is set, BLURRED's set and cleared by 0.5.
const char target_script[] = R"sx(object _objects global
static 36
function _objects()
psh obj entity CARRIER
bsl entity "get_last_item_used()"
pop static _objects 0
psh obj entity CARRIER
psh str "nope"
bsl entity "use_item(str)"
psh obj entity CARRIER
psh str "gem"
bsl entity "use_item(str)"
psh obj entity CARRIER
bsl entity "get_last_item_used()"
pop static _objects 4
psh obj entity CARRIER
psh str "ToRcH"
bsl entity "use_item_by_id(str)"
psh obj entity CARRIER
bsl entity "get_last_item_used()"
pop static _objects 8
psh obj entity CARRIER
psh str "gold"
bsl entity "set_alternative_materials(str)"
psh obj entity CARRIER
psh obj entity PROP
bsl entity "set_current_target(entity)"
psh obj entity CARRIER
psh imm 1
psh imm 2
psh imm 3
bsl entity "set_current_target_pos(vector3d)"
psh obj entity CARRIER
psh imm 1
psh imm 2
psh imm 3
bsl entity "set_current_target_norm(vector3d)"
psh obj entity CARRIER
bsl entity "get_current_target()"
pop static _objects 12
psh obj entity CARRIER
bsl entity "get_current_target_pos()"
pop static size 12 _objects 16
psh obj entity CARRIER
bsl entity "get_current_target_norm()"
pop static size 12 _objects 16
psh imm 1
pop static _objects 28
psh obj entity PROP
bsl entity "ai_is_speaking()"
pop static _objects 32
psh obj entity GUARD
psh str "no_such_command"
psh imm 1
bsl entity "ai_say_command(str,num)"
psh obj entity PROP
psh str "no_such_command"
psh imm 1
bsl entity "ai_say_command(str,num)"
psh obj entity GUARD
psh obj entity PROP
bsl entity "ai_grapple_pickup(entity)"
psh obj entity GUARD
bsl entity "ai_grapple_putdown()"
psh obj entity GUARD
psh str "NO_GRAPH"
bsl entity "set_path_graph(str)"
psh obj entity PROP
psh imm 1
bsl entity "set_entity_blur(num)"
psh obj entity BLURRED
psh imm 1
bsl entity "set_entity_blur(num)"
psh obj entity BLURRED
psh imm 0.5
bsl entity "set_entity_blur(num)"
ret
end
)sx";

const char target_entities[] = "entity CARRIER levels\\prop pos 0 1 0 chunkend\n"
                               "entity PROP levels\\prop pos 2 1 0 chunkend\n"
                               "entity BLURRED levels\\prop pos 2 1 2 chunkend\n"
                               "entity GUARD levels\\prop pos -2 1 0 chunkend\n";

class entity_target_lib : public object_lib_level
{
};

// One pass of the script covers everything here, since it contains no wait. A retired function
// that stopped the thread would leave static 28 without its 1 and the later calls undone.
TEST_F(entity_target_lib, items_are_used_by_name_and_id_and_retired_functions_report_and_go_on)
{
  load(target_script, target_entities);
  ASSERT_TRUE(script::gso) << reports;
  entity* carrier = named("CARRIER");
  // The items are made after loading, which works because the script names them by string and
  // looks them up only when it runs. The gem has a name but is given no item id, so the script's
  // "gem" can match it only by name.
  auto* gem = new item(entity_id("GEM"), ITEM, 0);
  gem->name = stringx("GEM");
  gem->set_count(1);
  auto* torch = new handheld_item(entity_id("TORCH"), 0);
  torch->name = stringx("TORCH");
  // The id is lower case while the script asks for "ToRcH", so the match depends on the request
  // being brought to lower case.
  torch->set_item_id(stringx("torch"));
  torch->set_count(1);
  ASSERT_TRUE(carrier->add_item(gem));
  ASSERT_TRUE(carrier->add_item(torch));
  // Only GUARD gets an AI. PROP is sent some of the same commands without one, which covers the
  // other branch.
  named("GUARD")->create_ai_ifc();
  // Messages from loading are dropped, so the texts searched for below can come only from the
  // script.
  reports.clear();
  frame();

  EXPECT_EQ(word(0), 0u) << "never used one";
  EXPECT_EQ(held(4), gem) << "found by its upper-case name";
  EXPECT_EQ(held(8), torch) << "found by its lower-case id";
  // The script also asked for "nope", which the carrier does not have. That leaves no trace here
  // because the gem and the torch raise the signal anyway; the next test covers a failed use by
  // itself.
  EXPECT_TRUE(carrier->signal_raised(entity::USE_ITEM));
  for (const char* text :
       {"This script function is out of date.  Get a clue man.",
        "Function 'entity::set_current_target( entity )' no longer valid",
        "Function 'entity::set_current_target_pos( vector3d )' no longer valid",
        "Function 'entity::set_current_target_norm( vector3d )' no longer valid",
        "Function 'entity::get_current_target()' no longer valid",
        "Function 'entity::get_current_target_pos()' no longer valid",
        "Function 'entity::get_current_target_norm()' no longer valid"})
    EXPECT_NE(reports.find(text), std::string::npos) << text << "\n" << reports;
  EXPECT_EQ(word(12), 0u);
  // A vector fills three words, bytes 16 to 27, which is why the mark that follows sits at 28.
  // Both retired vector getters pop into this place, so the value read is that of the second.
  EXPECT_TRUE(near_vector(vec(16), vector3d(0, 0, 0)));
  EXPECT_EQ(num(28), 1.0f) << "the script goes on";
  EXPECT_EQ(num(32), 0.0f) << "no AI, not speaking";
  EXPECT_NE(named("GUARD")->sound_ifc(), nullptr) << "made for the command, which says nothing";
  EXPECT_NE(named("PROP")->sound_ifc(), nullptr) << "made whether or not there is an AI";
  EXPECT_TRUE(named("PROP")->signal_raised(entity::PICKED_UP)) << "raised though it cannot be carried";
  EXPECT_FALSE(named("PROP")->has_parent());
  EXPECT_FALSE(named("PROP")->signal_raised(entity::PUT_DOWN)) << "nothing carried, nothing put down";
  EXPECT_TRUE(named("PROP")->get_ext_flag(EXFLAG_ENTITY_BLUR));
  // The script set this flag with 1 just before, so finding it clear shows that 0.5 turned it off
  // and was not merely ignored.
  EXPECT_FALSE(named("BLURRED")->get_ext_flag(EXFLAG_ENTITY_BLUR)) << "0.5 truncates to 0";
}

// Runs the same script with a carrier that holds nothing, so the uses by name and by id both fail:
// no last item is recorded and no signal is raised.
TEST_F(entity_target_lib, a_used_item_that_is_missing_changes_nothing)
{
  load(target_script, target_entities);
  ASSERT_TRUE(script::gso) << reports;
  frame();
  EXPECT_EQ(word(4), 0u);
  EXPECT_FALSE(named("CARRIER")->signal_raised(entity::USE_ITEM));
}

// PROP plays "spin" (0.5 s) three ways, each in its own thread, which sets its static once
// its wait ends: 0 once forward, 4 once reversed (0.5 selects reverse), 8 with count 2.9
// (twice), 12 with count 0 (for ever); 16 "nod", never loaded, ends at once.
const char looping_script[] = R"sx(object _objects global
static 20
function _objects()
psh imm 0
pop static _objects 0
psh imm 0
pop static _objects 4
psh imm 0
pop static _objects 8
psh imm 0
pop static _objects 12
psh imm 0
pop static _objects 16
psh obj entity PROP
psh str "spin"
bsl entity "load_anim(str)"
psh obj entity OTHER
psh str "spin"
bsl entity "load_anim(str)"
psh obj entity THIRD
psh str "spin"
bsl entity "load_anim(str)"
psh obj entity FOURTH
psh str "spin"
bsl entity "load_anim(str)"
spn func _objects once
spn func _objects backwards
spn func _objects twice
spn func _objects endless
spn func _objects unloaded
ret
end
function once()
psh obj entity PROP
psh str "spin"
psh imm 1
psh imm 0
bsl entity "wait_looping_anim(str,num,num)"
psh imm 1
pop static _objects 0
ret
end
function backwards()
psh obj entity OTHER
psh str "spin"
psh imm 1
psh imm 0.5
bsl entity "wait_looping_anim(str,num,num)"
psh imm 1
pop static _objects 4
ret
end
function twice()
psh obj entity THIRD
psh str "spin"
psh imm 2.9
psh imm 0
bsl entity "wait_looping_anim(str,num,num)"
psh imm 1
pop static _objects 8
ret
end
function endless()
psh obj entity FOURTH
psh str "spin"
psh imm 0
psh imm 0
bsl entity "wait_looping_anim(str,num,num)"
psh imm 1
pop static _objects 12
ret
end
function unloaded()
psh obj entity PROP
psh str "nod"
psh imm 1
psh imm 0
bsl entity "wait_looping_anim(str,num,num)"
psh imm 1
pop static _objects 16
ret
end
)sx";

// Each loaded animation plays on an entity of its own, so the four waits do not share a tree. The
// script zeroes the statics before it spawns the threads, so a 1 can only come from a thread that
// got past its wait.
TEST_F(entity_target_lib, looping_waits_end_when_their_tree_has_played_through)
{
  // The description is dereferenced directly, so the text has to parse. Its duration of 0.5 is
  // what the frame counts below are built on.
  const std::vector<unsigned char> spin =
      write_anim(*parse_anim_desc("duration 0.5\nnode -\n  rotation 0 1 0 0 0\n  rotation 0.5 0 0 1 0\nend\n"));
  // The file has to be on the disc before the script runs, since load_anim looks for it by name.
  // No file is written for "nod".
  disc.write("SPIN.anmb", std::string(spin.begin(), spin.end()));
  load(looping_script, "entity PROP levels\\prop pos 0 1 0 chunkend\n"
                       "entity OTHER levels\\prop pos 2 1 0 chunkend\n"
                       "entity THIRD levels\\prop pos 2 1 2 chunkend\n"
                       "entity FOURTH levels\\prop pos 0 1 2 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  // The frame in which each wait ended, -1 for none.
  int ended[5] = {-1, -1, -1, -1, -1};
  // Sixteen frames of 0.125 s make 2 s, four lengths of the animation. That leaves room for the
  // double play to end and gives the endless one several chances to end wrongly.
  for (int i = 0; i < 16; ++i)
  {
    // An eighth of a second is exact in binary, so four frames add up to exactly 0.5 and no
    // rounding shifts the end by a frame.
    frame(0.125f);
    // Static 4 * w belongs to wait w. It stays 1 once set, so the test for a negative entry keeps
    // the first frame and not the last.
    for (int w = 0; w < 5; ++w)
      if (ended[w] < 0 && num(4 * w) == 1.0f)
        ended[w] = i;
  }
  EXPECT_EQ(ended[4], 0) << "an animation never loaded ends the wait at once";
  EXPECT_NE(reports.find("nod"), std::string::npos) << reports;
  // Frames count from 0, so more than 3 means that at least four have gone before. The exact frame
  // is left open, and the other waits are measured against this one.
  ASSERT_GT(ended[0], 3) << "the half-second tree plays through first";
  EXPECT_EQ(ended[1], ended[0]) << "reversed, it ends when its time comes back to 0";
  // 2.9 is truncated to 2, and the second play adds 0.5 / 0.125 = 4 frames.
  EXPECT_EQ(ended[2], ended[0] + 4) << "2.9 plays twice: one more half second";
  EXPECT_EQ(ended[3], -1) << "a count of 0 loops for ever";
}
} // namespace
