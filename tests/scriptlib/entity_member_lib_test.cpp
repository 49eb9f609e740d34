#include "object_lib_fixture.h"

#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "script/script.h"
#include "tools/anim_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// "spin": a second's half turn about y.
void write_spin(const disc_fixture& disc)
{
  const std::vector<unsigned char> spin =
      write_anim(*parse_anim_desc("duration 1\nnode -\n  rotation 0 1 0 0 0\n  rotation 1 0 0 1 0\nend\n"));
  disc.write("SPIN.anmb", std::string(spin.begin(), spin.end()));
}

// Plays with the three kinds of flags (statics 0, 4, 8: looping, once, looping and autokill),
// opens the door GATE and PLAIN, which is none; waits for "spin" on WAITER (12 the result, 16
// set after), for a looping "spin" on LOOPER (20 never set) and for "nod", never loaded, on
// PLAIN (24 the result, 28 set after), and for "spin" on TAKEN, whose tree the test removes
// (32 the result, 36 set after).
const char play_script[] = R"sx(object _objects global
static 40
function _objects()
psh imm 0
pop static _objects 16
psh imm 0
pop static _objects 20
psh imm 0
pop static _objects 28
psh imm 0
pop static _objects 36
psh obj entity ONE
psh str "spin"
bsl entity "load_anim(str)"
psh obj entity ONE
psh str "spin"
psh imm 0
psh imm 4
bsl entity "play_anim(str,num,num)"
pop static _objects 0
psh obj entity TWO
psh str "spin"
psh imm 0
psh imm 0
bsl entity "play_anim(str,num,num)"
pop static _objects 4
psh obj entity THREE
psh str "spin"
psh imm 0
psh imm 12
bsl entity "play_anim(str,num,num)"
pop static _objects 8
psh obj entity GATE
bsl entity "portal_open()"
psh obj entity PLAIN
bsl entity "portal_close()"
spn func _objects waiter
spn func _objects looper
spn func _objects unloaded
spn func _objects taken
ret
end
function waiter()
psh obj entity WAITER
psh str "spin"
bsl entity "wait_play_anim(str)"
pop static _objects 12
psh imm 1
pop static _objects 16
ret
end
function looper()
psh obj entity LOOPER
psh str "spin"
psh imm 0
psh imm 4
bsl entity "wait_play_anim(str,num,num)"
pop static _objects 20
ret
end
function unloaded()
psh obj entity PLAIN
psh str "nod"
bsl entity "wait_play_anim(str)"
pop static _objects 24
psh imm 1
pop static _objects 28
ret
end
function taken()
psh obj entity TAKEN
psh str "spin"
bsl entity "wait_play_anim(str)"
pop static _objects 32
psh imm 1
pop static _objects 36
ret
end
)sx";

std::string props(std::initializer_list<const char*> names)
{
  std::string lines;
  float x = -4.0f;
  for (const char* name : names)
  {
    lines += std::string("entity ") + name + " levels\\prop pos " + std::to_string(x) + " 0 0 chunkend\n";
    x += 1.0f;
  }
  return lines;
}

class entity_member_lib : public object_lib_level
{
protected:
  entity_member_lib() { write_spin(disc); }
};

TEST_F(entity_member_lib, play_flags_doors_and_waits_for_an_animations_end)
{
  load(play_script, props({"ONE", "TWO", "THREE", "GATE", "PLAIN", "WAITER", "LOOPER", "TAKEN"}));
  ASSERT_TRUE(script::gso) << reports;
  named("GATE")->set_door(true);
  reports.clear();
  frame(0.3f);
  auto* looping = script_handles::find_as<entity_anim_tree>(word(0));
  ASSERT_NE(looping, nullptr) << "a looping tree is handed out";
  EXPECT_TRUE(looping->get_control_a().has(ANIM_LOOPING | 0x80));
  EXPECT_EQ(word(4), 0u) << "a tree played once removes itself: none is handed out";
  ASSERT_NE(named("TWO")->get_anim_tree(0), nullptr);
  EXPECT_TRUE(named("TWO")->get_anim_tree(0)->get_control_a().has(ANIM_AUTOKILL));
  EXPECT_EQ(word(8), 0u);
  EXPECT_NE(reports.find("play_anim3(): cannot AUTOKILL a LOOPING anim"), std::string::npos) << reports;
  EXPECT_FALSE(named("GATE")->is_door_closed());
  EXPECT_NE(reports.find("$PLAIN.portal_close(): this entity is not a DOOR"), std::string::npos) << reports;
  EXPECT_NE(reports.find("wait_play_anim3(): use of ANIM_LOOPING in this function will create an infinite loop"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("PLAIN: play_anim('nod'): must load anim before playing"), std::string::npos) << reports;
  EXPECT_EQ(num(28), 1.0f) << "a wait on an animation never loaded ends at once";
  EXPECT_EQ(num(24), 0.0f);

  // The test takes TAKEN's tree away: its wait ends with 0 and says why.
  named("TAKEN")->kill_anim(0);
  reports.clear();
  frame(0.3f);
  EXPECT_EQ(num(36), 1.0f);
  EXPECT_EQ(num(32), 0.0f);
  EXPECT_NE(reports.find("$TAKEN.wait_play_anim(): the animation it waits for was removed"), std::string::npos)
      << reports;

  // The tree's time runs 0.3, 0.6, 0.9, 1.2: the wait ends in the frame that sees it past 1.
  frame(0.3f);
  frame(0.3f);
  EXPECT_EQ(num(16), 0.0f);
  ASSERT_NE(named("WAITER")->get_anim_tree(0), nullptr);
  frame(0.3f);
  EXPECT_EQ(num(16), 1.0f);
  EXPECT_NEAR(num(12), 0.2f, 1e-5f) << "how far the time ran past the end";
  EXPECT_EQ(named("WAITER")->get_anim_tree(0), nullptr) << "the tree goes";
  for (int i = 0; i < 8; ++i)
    frame(0.3f);
  EXPECT_EQ(num(20), 0.0f) << "a looping wait never ends";
}

// ANIMATED's looping "spin" (static 0) is paused; a frame later set to 0.5 s; then to -1 (the
// end), its timescale to -2 (none) and played; then scaled by 2 with a fade time of -3; then
// waited for (4 set after); then killed, and paused again once gone (8 set after). REVERSED
// plays "spin" backwards and looping and is waited for (12 set after).
const char anim_value_script[] = R"sx(object _objects global
static 20
function _objects()
psh imm 0
pop static _objects 4
psh imm 0
pop static _objects 8
psh imm 0
pop static _objects 12
psh str "spin"
bsl _global_slc "load_anim(str)"
psh str "missing"
bsl _global_slc "load_anim(str)"
psh obj entity ANIMATED
psh str "spin"
psh imm 0
psh imm 4
bsl entity "play_anim(str,num,num)"
pop static _objects 0
psh static _objects 0
bsl anim "pause()"
spn func _objects reversed
bsl "wait_frame()"
psh static _objects 0
psh imm 0.5
bsl anim "set_time(num)"
bsl "wait_frame()"
psh static _objects 0
psh imm -1
bsl anim "set_time(num)"
psh static _objects 0
psh imm -2
bsl anim "set_timescale(num)"
psh static _objects 0
bsl anim "play()"
bsl "wait_frame()"
psh static _objects 0
psh imm 2
bsl anim "set_timescale(num)"
psh static _objects 0
psh imm -3
bsl anim "set_fade_time(num)"
bsl "wait_frame()"
psh static _objects 0
bsl anim "wait_finished()"
psh imm 1
pop static _objects 4
psh static _objects 0
bsl anim "kill_anim()"
psh static _objects 0
bsl anim "pause()"
psh imm 1
pop static _objects 8
ret
end
function reversed()
psh obj entity REVERSED
psh str "spin"
psh imm 0
psh imm 6
bsl entity "play_anim(str,num,num)"
pop static _objects 16
psh static _objects 16
bsl anim "wait_finished()"
psh imm 1
pop static _objects 12
ret
end
)sx";

TEST_F(entity_member_lib, anim_values_pause_play_retime_rescale_wait_and_kill)
{
  load(anim_value_script, props({"ANIMATED", "REVERSED"}));
  ASSERT_TRUE(script::gso) << reports;
  reports.clear();
  frame();
  EXPECT_NE(reports.find("load_anim(): couldn't find missing"), std::string::npos) << reports;
  entity_anim_tree* tree = script_handles::find_as<entity_anim_tree>(word(0));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->get_control_a().time, 0.0f) << "paused before the world advanced it";
  frame();
  EXPECT_EQ(tree->get_control_a().time, 0.5f) << "set and still paused";
  frame();
  EXPECT_EQ(tree->get_control_a().time, 1.0f) << "-1 goes to the end; a timescale of 0 holds it there";
  EXPECT_EQ(tree->get_control_a().timescale, 0.0f);
  EXPECT_FALSE(tree->get_control_a().has(ANIM_PAUSED)) << "played";
  frame();
  EXPECT_EQ(tree->get_control_a().time, 0.5f) << "twice as fast round the loop";
  EXPECT_EQ(tree->get_control_a().fade_time, 0.0f);
  EXPECT_EQ(num(12), 0.0f) << "the reversed tree has not reached 0";
  frame();
  EXPECT_EQ(num(12), 1.0f) << "a reversed tree ends at time 0";
  EXPECT_EQ(num(4), 0.0f) << "the loop is let run out: 0.5 of 1";
  EXPECT_FALSE(tree->has(ANIM_LOOPING));
  reports.clear();
  frame();
  EXPECT_EQ(num(4), 1.0f) << "its pass ended";
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(named("ANIMATED")->get_anim_tree(0), nullptr) << "killed";
  EXPECT_EQ(script_handles::find_as<entity_anim_tree>(word(0)), nullptr) << "the value reads as null";
  EXPECT_NE(reports.find("pause(): the anim value is null, unset or stale"), std::string::npos) << reports;
}
} // namespace
