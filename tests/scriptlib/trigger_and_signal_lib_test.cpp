/*
 * Runs two small stack-script programs inside a loaded level and checks how triggers and signals
 * behave between script and native code. Each test loads its script with a level, steps the world
 * with frame() and then reads the script's statics by byte offset through word, num and held. The
 * script body runs in the first frame, so what it makes or registers does not exist before that.
 * The number of frames between checks is part of what is tested.
 */
#include "object_lib_fixture.h"

#include "core/signal.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "script/script.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Statics: 0 the point trigger made around (0, 1, 3); 4 1 once PROP's GENERIC_SIGNAL_1 woke
// the waiting thread; 8 the plane trigger; 12 its position; 24 the box trigger of PROP
// (none); 28 contains(HERO) and 32 within(HERO) of the point trigger, asked each frame; 36
// get_triggered_ent().
const char trigger_script[] = R"sx(object _objects global
static 40
function _objects()
psh imm 0
psh imm 1
psh imm 3
psh imm 1
bsl _global_slc "create_trigger(vector3d,num)"
pop static _objects 0
psh static _objects 0
psh objsig trigger::ENTER
sevt func _objects entered
psh obj entity PROP
psh objsig entity::GENERIC_SIGNAL_1
sevt func _objects woke
psh imm 0
psh imm 2
psh imm 0
psh imm 0
psh imm 1
psh imm 0
bsl _global_slc "create_trigger(vector3d,vector3d)"
pop static _objects 8
psh static _objects 8
bsl trigger "get_abs_position()"
pop static size 12 _objects 12
psh obj entity PROP
bsl _global_slc "create_trigger(entity)"
pop static _objects 24
spn func _objects ask
ret
end
function entered()
psh obj entity PROP
psh imm 1
bsl entity "raise_generic_signal(num)"
ret
end
function woke()
psh imm 1
pop static _objects 4
ret
end
function ask()
again:
psh static _objects 0
psh obj entity HERO
bsl trigger "contains(entity)"
pop static _objects 28
psh static _objects 0
psh obj entity HERO
bsl trigger "within(entity)"
pop static _objects 32
psh static _objects 0
bsl trigger "get_triggered_ent()"
pop static _objects 36
bsl "wait_frame()"
bra again
ret
end
)sx";

class trigger_and_signal_lib : public object_lib_level
{
protected:
  // The static holds a handle word, not a pointer, so it is looked up as a trigger on each call.
  trigger* trigger_at(int offset) { return script_handles::find_as<trigger>(word(offset)); }
};

TEST_F(trigger_and_signal_lib, a_script_made_trigger_raises_a_signal_another_thread_waits_for)
{
  // The hero starts at (0, 0, 3), one unit below the trigger's centre (0, 1, 3), so he sets it off
  // without having to move.
  load(trigger_script, "entity HERO_START levels\\start pos 0 0 3 chunkend\n"
                       "entity PROP levels\\prop pos 3 1 0 chunkend\n");
  ASSERT_TRUE(script::gso && world->get_hero_ptr(0)) << reports;
  entity* hero = world->get_hero_ptr(0);
  frame();
  trigger* point = trigger_at(0);
  ASSERT_NE(point, nullptr) << reports;
  EXPECT_EQ(point->get_name(), stringx("ANONYMOUS"));
  // The position fills bytes 12 to 23, so 12 + 4 is its y: the 2 of the first vector pushed, (0,
  // 2, 0).
  EXPECT_FLOAT_EQ(num(12 + 4), 2.0f) << "a plane trigger is where it was made";
  EXPECT_EQ(word(24), 0u) << "no box trigger without the component";
  EXPECT_NE(reports.find("PROP has no box trigger component"), std::string::npos) << reports;
  EXPECT_FALSE(point->signal_raised(trigger::ENTER)) << "made in this frame's script pass: not updated yet";
  frame();
  EXPECT_TRUE(point->signal_raised(trigger::ENTER)) << "set off in the next frame";
  // The signal is up, but the script thread waiting for it has not written yet; that takes one
  // more frame.
  EXPECT_NE(num(4), 1.0f);
  frame();
  EXPECT_FLOAT_EQ(num(4), 1.0f) << "ENTER's thread raised GENERIC_SIGNAL_1, whose thread ran in the same pass";
  EXPECT_EQ(held(36), hero);
  EXPECT_FLOAT_EQ(num(32), 1.0f) << "within";
  EXPECT_FLOAT_EQ(num(28), 0.0f) << "no occupant list without multiple entrance";
  // Switching the occupied trigger off raises LEAVE at once.
  point->set_active(false);
  EXPECT_TRUE(point->signal_raised(trigger::LEAVE));
}

// Statics: 0 the native callback's runs, counted by the test.
const char signal_script[] = R"sx(object _objects global
static 8
function _objects()
psh obj entity QUIET
bsl signaller "disable_signals()"
psh obj entity QUIET
psh imm 1
bsl entity "raise_generic_signal(num)"
psh obj entity LOUD
psh imm 1
bsl entity "raise_generic_signal(num)"
psh obj entity LOUD
bsl signaller "disable_signals()"
psh obj entity LOUD
bsl signaller "enable_signals()"
psh obj entity LOUD
psh imm 2
bsl entity "raise_generic_signal(num)"
psh obj trigger gate
psh objsig trigger::ENTER
sevt func _objects on_gate
psh obj trigger gate
bsl signaller "clear_callbacks()"
psh obj entity LOUD
psh objsig entity::GENERIC_SIGNAL_3
sevt func _objects on_gate
psh obj entity LOUD
psh str "__auto"
bsl signaller "clear_callback(str)"
ret
end
function on_gate()
psh imm 1
pop static _objects 4
ret
end
)sx";

// The callback is a plain function and cannot capture, so its count lives outside the test, which
// sets it to 0 first.
int native_runs = 0;
void count_native(signaller*, const char*) { ++native_runs; }

TEST_F(trigger_and_signal_lib, disabled_signals_raise_nothing_and_clearing_keeps_native_callbacks)
{
  load(signal_script,
       "entity QUIET levels\\prop pos 0 1 0 chunkend\nentity LOUD levels\\prop pos 0 1 0 chunkend\n",
       "gate point 4 1 4 0.3\n");
  trigger* gate = triggers.find_instance(stringx("gate"));
  ASSERT_TRUE(script::gso && gate) << reports;
  native_runs = 0;
  // Added before the first frame, so it is already on the gate when the script calls
  // clear_callbacks() there.
  gate->signal_ptr(trigger::ENTER)->add_callback(count_native, nullptr, false);
  frame();
  // Generic signal 1 has id 24 and 2 has id 25, so the 26 raised below is GENERIC_SIGNAL_3, which
  // the script listened to on LOUD.
  EXPECT_FALSE(named("QUIET")->signal_raised(24)) << "disabled";
  EXPECT_TRUE(named("LOUD")->signal_raised(24));
  EXPECT_TRUE(named("LOUD")->signal_raised(25)) << "enabled again";
  gate->raise_signal(trigger::ENTER);
  named("LOUD")->raise_signal(26);
  frame();
  EXPECT_EQ(native_runs, 1) << "the native callback stays";
  // Both signals raised by hand had on_gate as their handler, and it alone writes static 4; a 1
  // here would mean that one of them survived the clearing.
  EXPECT_NE(num(4), 1.0f) << "the script callbacks went";
}
} // namespace
