/*
 * Runs two scripts through the entity script library and checks what they leave in static
 * variables, components, AI brains and the report text. Each test loads a script with a small
 * level, adds in C++ what the script expects to find, such as brains, and then runs a single frame
 * before checking anything. The offsets in the scripts' `pop static` lines are the ones handed to
 * num, vec and word, so a static that moves has to move in both places.
 */
#include "object_lib_fixture.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/ai_radio.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/script_data_interface.h"
#include "entity/time_interface.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The text of a str static.
std::string text_at(std::uint32_t handle)
{
  const script_string* s = script_handles::find_as<script_string>(handle);
  return s ? s->text.c_str() : "<none>";
}

// PROP's component values: time dilation by number (0) and not by vector (4); script data
// number 3 set and read (16); an unknown text (20); an unknown number set. Time: PROP's
// dilation -2 stored as 0 (24) with the new component's mode (28); BARE's dilation (the
// world's, 32) and mode (36). Names: PROP's kept (40), then BARE's asked (44). PROP's
// collisions off (48); its physics made and pushed by a zero direction; its script data
// made. GUARD's goal and locomotion values on a brain with neither (52, 56) and PROP's (60).
const char control_script[] = R"sx(object _objects global
static 64
function _objects()
psh obj entity PROP
psh imm 1
bsl entity "set_time_mode(num)"
psh obj entity PROP
psh str "TIME_MODE"
bsl entity "get_ifc_num(str)"
pop static _objects 0
psh obj entity PROP
psh str "TIME_MODE"
bsl entity "get_ifc_vec(str)"
pop static size 12 _objects 4
psh obj entity PROP
bsl entity "create_script_data_interface()"
psh obj entity PROP
psh str "SD_NUM_3"
psh imm 7
bsl entity "set_ifc_num(str,num)"
psh obj entity PROP
psh str "SD_NUM_3"
bsl entity "get_ifc_num(str)"
pop static _objects 16
psh obj entity PROP
psh str "NO_SUCH_TEXT"
bsl entity "get_ifc_str(str)"
pop static _objects 20
psh obj entity PROP
psh str "NO_SUCH_NUMBER"
psh imm 1
bsl entity "set_ifc_num(str,num)"
psh obj entity PROP
psh imm -2
bsl entity "set_time_dilation(num)"
psh obj entity PROP
bsl entity "get_time_dilation()"
pop static _objects 24
psh obj entity PROP
bsl entity "get_time_mode()"
pop static _objects 28
psh obj entity BARE
bsl entity "get_time_dilation()"
pop static _objects 32
psh obj entity BARE
bsl entity "get_time_mode()"
pop static _objects 36
psh obj entity PROP
bsl entity "get_name()"
pop static _objects 40
psh obj entity BARE
bsl entity "get_name()"
pop static _objects 44
psh obj entity PROP
psh imm 0
bsl entity "enable_collisions(num)"
psh obj entity PROP
bsl entity "collisions_enabled()"
pop static _objects 48
psh obj entity PROP
bsl entity "create_physical_interface()"
psh obj entity PROP
psh imm 0
psh imm 0
psh imm 0
psh imm 50
bsl entity "physical_ifc_apply_force(vector3d,num)"
psh obj entity GUARD
psh str "NO_GOAL"
psh str "NO_VALUE"
psh imm 3
bsl entity "set_ai_goal_num(str,str,num)"
psh obj entity GUARD
psh str "NO_GOAL"
psh str "NO_VALUE"
bsl entity "get_ai_goal_num(str,str)"
pop static _objects 52
psh obj entity GUARD
psh str "NO_VALUE"
bsl entity "get_ai_loco_num(str)"
pop static _objects 56
psh obj entity PROP
psh str "NO_GOAL"
psh str "NO_VALUE"
bsl entity "get_ai_goal_num(str,str)"
pop static _objects 60
ret
end
)sx";

// Adds nothing to object_lib_level; TEST_F takes the suite name from this class.
class entity_control_lib : public object_lib_level
{
};

TEST_F(entity_control_lib, component_values_answer_in_order_and_unknown_names_are_warned_about)
{
  load(control_script, "entity PROP levels\\prop pos 0 1 0 chunkend\n"
                       "entity BARE levels\\prop pos 2 1 0 chunkend\n"
                       "entity GUARD levels\\prop pos -2 1 0 chunkend\n");
  // Stops the test here, with the load's reports, because the lines below use the loaded level.
  ASSERT_TRUE(script::gso) << reports;
  // Has to come before frame(), which runs the script. PROP gets no brain, so the goal reads cover
  // both cases.
  named("GUARD")->create_ai_ifc();
  // 0.75 is neither 0 nor 1, so static 32 can hardly match by accident, and a float holds it
  // exactly, so EXPECT_EQ is enough.
  world->set_global_time_dilation(0.75f);
  // Drops what loading reported, so the searches below, including the one that must find nothing,
  // see this frame's text alone.
  reports.clear();
  frame();
  EXPECT_EQ(num(0), 1.0f) << "the time component knows its mode by number";
  // The vector fills bytes 4 to 15, which is why the next static starts at 16.
  EXPECT_TRUE(near_vector(vec(4), vector3d(0, 0, 0)));
  EXPECT_NE(reports.find("No such value 'TIME_MODE' for entity::get_ifc_vec()"), std::string::npos) << reports;
  EXPECT_EQ(num(16), 7.0f);
  EXPECT_EQ(text_at(word(20)), "");
  EXPECT_NE(reports.find("No such script_return_stringue 'NO_SUCH_TEXT' for entity::get_ifc_str()"),
            std::string::npos)
      << reports;
  // The script reads nothing back after this set, so the report is the only trace of it here.
  EXPECT_NE(reports.find("No such value 'NO_SUCH_NUMBER' for entity::set_ifc_num()"), std::string::npos)
      << reports;
  EXPECT_EQ(num(24), 0.0f) << "negative dilation stored as 0";
  // Setting the dilation to -2 afterwards leaves mode 1 as it was.
  EXPECT_EQ(num(28), 1.0f) << "the mode set first";
  EXPECT_EQ(num(32), 0.75f) << "the world's without a time component";
  EXPECT_EQ(num(36), 0.0f);
  // Both statics are read after the script has finished, so the first shows the later name. A
  // script needing two names must be done with one before asking for the next.
  EXPECT_EQ(text_at(word(40)), "BARE") << "the one result string, overwritten by the second call";
  EXPECT_EQ(text_at(word(44)), "BARE");
  EXPECT_EQ(num(48), 0.0f);
  ASSERT_NE(named("PROP")->physical_ifc(), nullptr);
  // The script asks for a force of 50 along (0, 0, 0), a direction with no length to normalise.
  EXPECT_TRUE(near_vector(named("PROP")->physical_ifc()->get_velocity(), vector3d(0, 0, 0))) << "a zero direction pushes nothing";
  // False even at zero velocity, so this does not tell whether the entity is moving right now.
  EXPECT_FALSE(named("PROP")->is_stationary());
  EXPECT_NE(named("PROP")->script_data_ifc(), nullptr);
  // The script set 3 just before reading: without a goal the 3 is not kept and the read gives 0.
  EXPECT_EQ(num(52), 0.0f);
  EXPECT_EQ(num(56), 0.0f);
  EXPECT_EQ(num(60), 0.0f);
  // Unlike the component values above, which warn about a name they don't know.
  EXPECT_EQ(reports.find("NO_GOAL"), std::string::npos) << "goal values report nothing\n" << reports;
}

// GUARD is sent to (5, 1, 0) by force, then elsewhere; it is given PROP as its threat and
// an investigation; it radios PROP's place to LOW with kind 11 and to HIGH with kind 20 (both
// dropped), and to WATCHER with kind 19.9 (sent as 19).
const char ai_script[] = R"sx(object _objects global
static 4
function _objects()
psh obj entity GUARD
psh imm 5
psh imm 1
psh imm 0
psh imm 0.5
psh imm 1
bsl entity "force_ai_goto(vector3d,num,num)"
psh obj entity GUARD
psh imm -5
psh imm 1
psh imm 0
psh imm 0.5
psh imm 0
bsl entity "ai_goto(vector3d,num,num)"
psh obj entity GUARD
psh obj entity PROP
bsl entity "ai_set_desired_threat(entity)"
psh obj entity GUARD
psh imm 3
psh imm 1
psh imm 4
bsl entity "ai_investigate_pos(vector3d)"
psh obj entity GUARD
psh obj entity LOW
psh imm 11
psh obj entity PROP
psh imm 1
psh imm 2
psh imm 3
psh imm 4
psh imm 5
psh imm 6
bsl entity "ai_send_radio_message(entity,num,entity,vector3d,vector3d)"
psh obj entity GUARD
psh obj entity HIGH
psh imm 20
psh obj entity PROP
psh imm 1
psh imm 2
psh imm 3
psh imm 4
psh imm 5
psh imm 6
bsl entity "ai_send_radio_message(entity,num,entity,vector3d,vector3d)"
psh obj entity GUARD
psh obj entity WATCHER
psh imm 19.9
psh obj entity PROP
psh imm 1
psh imm 2
psh imm 3
psh imm 4
psh imm 5
psh imm 6
bsl entity "ai_send_radio_message(entity,num,entity,vector3d,vector3d)"
ret
end
)sx";

TEST_F(entity_control_lib, ai_orders_reach_the_brain)
{
  load(ai_script, "entity GUARD levels\\prop pos 0 1 0 chunkend\n"
                  "entity WATCHER levels\\prop pos 2 1 0 chunkend\n"
                  "entity LOW levels\\prop pos 2 1 2 chunkend\n"
                  "entity HIGH levels\\prop pos 2 1 -2 chunkend\n"
                  "entity PROP levels\\prop pos -2 1 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  // Messages are read from a brain's radio, so the receivers get brains too. With LOW and HIGH
  // equipped like WATCHER, the kind is what sets their messages apart.
  ai_interface* low = named("LOW")->create_ai_ifc();
  ai_interface* high = named("HIGH")->create_ai_ifc();
  ai_interface* guard = named("GUARD")->create_ai_ifc();
  // The brain takes ownership of the walk, which is built with a pointer back to that brain. The
  // goto orders are checked on it below.
  guard->set_locomotion(std::make_unique<ai_locomotion_walk>(guard));
  ai_interface* watcher = named("WATCHER")->create_ai_ifc();
  frame();
  ai_locomotion* loco = guard->get_locomotion();
  // The first order ends in 1 (forced), the second in 0, so (-5, 1, 0) does not replace (5, 1, 0).
  EXPECT_TRUE(near_vector(loco->get_destination(), vector3d(5, 1, 0))) << "the forced destination holds";
  EXPECT_TRUE(loco->is_dest_forced());
  EXPECT_EQ(guard->get_desired_threat(), named("PROP"));
  EXPECT_TRUE(guard->flags2 & ai_interface::flags2_investigate_pos);
  EXPECT_TRUE(near_vector(guard->investigate_pos, vector3d(3, 1, 4)));
  const ai_radio_message& m = watcher->get_radio().get_message();
  EXPECT_TRUE(m.pending);
  // 19.9 is cut to 19 before the limit applies; rounded to 20 it would be dropped like HIGH's.
  EXPECT_EQ(m.kind, 19);
  EXPECT_EQ(m.get_subject(), named("PROP"));
  // The sender is the entity the script calls the method on, not one of the arguments.
  EXPECT_EQ(m.get_sender_entity(), named("GUARD"));
  // The six numbers pushed after PROP form two vectors in push order; all differ, so a swapped
  // component would show.
  EXPECT_TRUE(near_vector(m.pos1, vector3d(1, 2, 3)));
  EXPECT_TRUE(near_vector(m.pos2, vector3d(4, 5, 6)));
  EXPECT_FALSE(low->get_radio().get_message().pending) << "kinds below 12 are not the scripts'";
  // 11 and 20 lie just outside the accepted range of 12 to 19, so a limit moved outward by one
  // fails here.
  EXPECT_FALSE(high->get_radio().get_message().pending) << "nor above 19";
}
} // namespace
