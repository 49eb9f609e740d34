/*
 * Tests the object libraries from three sides. Some tests run assembled scripts frame by frame and
 * check the statics, the entities and the reported messages, for bad values as well as good ones.
 * One calls each table entry straight on a VM stack and checks that the stack stays balanced. The
 * last two compare the function tables with written lists, where the order counts as well as the
 * names. Those two need no level; the others start with the fixture or its load().
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/switch_obj.h"
#include "script/global_library.h"
#include "script/script.h"
#include "script/vm_thread.h"
#include "scriptlib/anim_lib.h"
#include "scriptlib/beam_lib.h"
#include "scriptlib/entity_lib.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "scriptlib/signal_lib.h"
#include "scriptlib/sound_inst_lib.h"
#include "scriptlib/switch_lib.h"
#include "scriptlib/trigger_lib.h"
#include "support/world_fixture.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace
{
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class object_lib_frame : public object_lib_level
{
};

// Covers how a type turns a name in a script into an object, including the special name NULL and
// the case of the letters. The lookups that should work are run inside reports_of() so that their
// silence can be checked too.
TEST_F(object_lib_frame, names_resolve_as_the_type_table_says)
{
  // LEVER is a plain entity here and the scene has a trigger that is really named NULL; both
  // matter to the lookups below.
  load("object _objects global\nfunction _objects()\nret\nend\n", "entity LEVER levels\\prop pos 0 1 0 chunkend\n",
       "NULL point 0 1 0 1\n");
  // Paired with destruct_script_controllers() at the end, since the controllers are not part of
  // the fixture.
  construct_script_controllers();
  // This local object is what the name MFG must resolve to below.
  script_mfg mfg;
  script_library_class* switch_type = types.find("switch_obj");
  script_library_class* controller_type = types.find("script_controller");
  script_library_class* mfg_type = types.find("script_mfg");
  script_library_class* trigger_type = types.find("trigger");
  ASSERT_TRUE(switch_type && controller_type && mfg_type && trigger_type);
  EXPECT_EQ(controller_type->get_parent(), types.find("signaller"));
  EXPECT_EQ(mfg_type->get_parent(), types.find("signaller"));
  std::string quiet = reports_of([&] {
    EXPECT_EQ(switch_type->find_instance(stringx("NULL")), nullptr);
    // The switch type returns LEVER although it is no switch. Lookup does not check the kind; a
    // call such as get_state() does, and reports it.
    EXPECT_EQ(switch_type->find_instance(stringx("LEVER")), named("LEVER"));
    // Names count from 1 and the index from 0, so CONTROLLER_2 is controller 1.
    EXPECT_EQ(controller_type->find_instance(stringx("CONTROLLER_2")), get_script_controller(1));
    EXPECT_EQ(controller_type->find_instance(stringx("controller_2")), nullptr) << "as a script names it";
    EXPECT_EQ(controller_type->find_instance(stringx("NULL")), nullptr);
    EXPECT_EQ(mfg_type->find_instance(stringx("MFG")), &mfg);
    EXPECT_EQ(mfg_type->find_instance(stringx("mfg")), nullptr);
    // For a trigger NULL is an ordinary name: the type gives the same answer as the trigger list,
    // unlike the switch and controller types, where NULL gives no object.
    EXPECT_EQ(trigger_type->find_instance(stringx("NULL")), triggers.find_instance(stringx("NULL")));
  });
  EXPECT_EQ(quiet, "");
  // A name that matches nothing is reported, whereas NULL above stayed silent.
  EXPECT_NE(reports_of([&] { switch_type->find_instance(stringx("NOBODY")); }).find("switch_obj NOBODY not found"),
            std::string::npos);
  destruct_script_controllers();
}

TEST_F(object_lib_frame, a_second_function_of_a_signature_leaves_the_first_in_place)
{
  script_library_class* entity_type = types.find("entity");
  ASSERT_NE(entity_type, nullptr);
  // Kept before the second registration, so the comparison is with the function that was there
  // first.
  script_library_class::function* first = entity_type->find_function("get_abs_position()");
  // Building a function with its type is what registers it, so the pointer is not stored here.
  new script_library_class::function(entity_type, "get_abs_position()", 12);
  EXPECT_EQ(entity_type->find_function("get_abs_position()"), first);
}

// Bad values: each call reports, takes its arguments and leaves its neutral result, so the
// statics the script fills stay in step. Statics: 0 get_abs_position() of null; 12 the
// state of a switch function on a plain entity; 16 to_switch() of it; 20 who_pressed_me()
// of the lever before any flick; 24 get_sector_name() of a stale entity (poked in); 28 set
// at the end.
const char bad_values_script[] = R"sx(object _objects global
static 32
function _objects()
bsl "wait_frame()"
psh obj entity NULL
bsl entity "get_abs_position()"
pop static size 12 _objects 0
psh obj switch_obj PROP
bsl switch_obj "get_state()"
pop static _objects 12
psh obj entity PROP
bsl _global_slc "to_switch(entity)"
pop static _objects 16
psh obj switch_obj LEVER
bsl switch_obj "who_pressed_me()"
pop static _objects 20
psh static _objects 24
bsl entity "get_sector_name()"
pop static _objects 24
psh obj entity NULL
psh imm 1
psh imm 1
psh imm 1
psh imm 1
bsl entity "wait_translate(vector3d,num)"
psh obj entity PROP
psh imm 0
psh imm 0
psh imm 1
psh imm nan
bsl entity "wait_translate(vector3d,num)"
psh obj entity PROP
psh imm nan
bsl entity "raise_generic_signal(num)"
psh obj script_mfg NULL
psh imm 3
bsl script_mfg "raise_signal(num)"
psh obj trigger nowhere
psh imm 1
bsl trigger "set_active(num)"
psh obj entity PROP
psh imm 0
psh imm -1
psh imm 0
bsl entity "set_xz_facing(vector3d)"
psh imm 1
pop static _objects 28
ret
end
)sx";

// Feeds null, stale, wrongly typed and NaN values to library calls and checks that the thread
// survives them. A call that left its arguments behind or pushed too little would shift later
// values, so the statics also show whether the stack stayed in step.
TEST_F(object_lib_frame, bad_values_are_reported_and_give_neutral_results)
{
  disc.write("levels\\lever.ent", "NEWENT\nnode lever\nswitch\nchunkend\n");
  load(bad_values_script, "entity PROP levels\\prop pos 0 1 0 chunkend\nentity LEVER levels\\lever pos 1 1 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  {
    // `gone` lives only to the closing brace, so its handle is stale once the script reads it. The
    // write has to come after load(), which creates the static block, and before the first
    // frame(). The script pushes this static as the receiver and later stores the result of the
    // call in the same place.
    entity gone(entity_id("GONE"), 0);
    const std::uint32_t stale = script_handles::of(&gone);
    std::memcpy(script::gso->get_static_block().at(24, 4), &stale, 4);
  }
  // The script passes wait_frame() and two wait calls, so it needs several frames; static 28 is
  // written last and proves that it got to the end.
  for (int i = 0; i < 6; ++i)
    frame();
  EXPECT_FLOAT_EQ(num(28), 1.0f) << "the thread went on\n" << reports;
  EXPECT_FLOAT_EQ(vec(0).length(), 0.0f);
  EXPECT_FLOAT_EQ(num(12), 0.0f);
  EXPECT_EQ(word(16), 0u);
  EXPECT_EQ(word(20), 0u) << "nobody flicked the lever";
  // Static 24 now holds the handle of a string and no longer the stale entity. The neutral result
  // of a string function is an empty string object, not a null handle.
  const auto* sector = script_handles::find_as<script_string>(word(24));
  EXPECT_TRUE(sector && sector->text == stringx("")) << "the empty string";
  // PROP starts at z = 0 and is moved by (0, 0, 1) over NaN seconds. It arrives in full and the
  // thread does not wait for ever on a comparison with NaN.
  EXPECT_NEAR(named("PROP")->get_abs_position().z, 1.0f, 1e-6f) << "a time that is not a number moves at once";
  // The direction (0, -1, 0) has no part in the xz plane, so there is nothing to turn towards.
  EXPECT_NEAR(named("PROP")->get_abs_po().get_z_facing().z, 1.0f, 1e-6f) << "straight down: facing kept";
  // Messages take two forms: with a usable entity they start with its name, as in $PROP, and
  // without one they give the type and signature. NaN is printed straight before the words "not
  // supported", which explains the odd spelling. The trigger name nowhere matches nothing and is
  // treated as a null value.
  for (const char* expected :
       {"entity::get_abs_position(): the entity value is null, unset or stale",
        "$PROP.get_state(): not a switch (it is a ENTITY)", "to_switch(): PROP is not a switch (it is a ENTITY)",
        "entity::get_sector_name(): the entity value is null, unset or stale",
        "entity::wait_translate(vector3d,num): the entity value is null, unset or stale",
        "$PROP.raise_generic_signal(): nannot supported.  Use 1 to 4.",
        "script_mfg::raise_signal(num): the script_mfg value is null, unset or stale",
        "trigger::set_active(num): the trigger value is null, unset or stale"})
    EXPECT_NE(reports.find(expected), std::string::npos) << expected << "\n" << reports;
  // A lever nobody has flicked is a normal state, so a null presser must not be reported as an
  // error.
  EXPECT_EQ(reports.find("who_pressed_me"), std::string::npos) << "before any flick: null without a message";
}

// Statics: 0 the lever's state after the test's flick; 4 who flicked it; 8 whether it can be
// flipped after set_single_use(1); then set_single_use(0), set_web_targetable(0) and
// set_alarm(1) follow.
const char switch_script[] = R"sx(object _objects global
static 12
function _objects()
bsl "wait_frame()"
psh obj switch_obj LEVER
bsl switch_obj "get_state()"
pop static _objects 0
psh obj switch_obj LEVER
bsl switch_obj "who_pressed_me()"
pop static _objects 4
psh obj switch_obj LEVER
psh imm 1
bsl switch_obj "set_single_use(num)"
bsl "wait_frame()"
psh obj switch_obj LEVER
psh imm 0
bsl switch_obj "set_single_use(num)"
psh obj switch_obj LEVER
psh imm 0
bsl switch_obj "set_web_targetable(num)"
psh obj switch_obj LEVER
psh imm 1
bsl switch_obj "set_alarm(num)"
ret
end
)sx";

// The script and the test take turns: the test flicks the lever, the script reads and changes it,
// and the test looks at the lever between frames. The number of frame() calls must therefore
// follow the wait_frame() calls in the script.
TEST_F(object_lib_frame, switches_report_their_state_and_presser_and_take_their_settings)
{
  disc.write("levels\\lever.ent", "NEWENT\nnode lever\nswitch\nchunkend\n");
  load(switch_script, "entity PROP levels\\prop pos 0 1 0 chunkend\nentity LEVER levels\\lever pos 1 1 0 chunkend\n");
  auto* lever = dynamic_cast<switch_obj*>(named("LEVER"));
  ASSERT_TRUE(script::gso && lever) << reports;
  // Flicked after loading but before the first frame, so the script finds the new state when it
  // wakes from its first wait_frame().
  lever->flick(named("PROP"));
  frame();
  frame();
  EXPECT_FLOAT_EQ(num(0), 1.0f) << "the new state";
  EXPECT_EQ(held(4), named("PROP"));
  // Checked at this point because the script is now at its second wait_frame(); the next frame
  // sets single use back to 0 and the lever can be flipped again.
  EXPECT_FALSE(lever->can_be_flipped()) << "single use after a flick: no more";
  frame();
  EXPECT_TRUE(lever->can_be_flipped());
  EXPECT_FALSE(lever->can_web_target());
  EXPECT_TRUE(lever->is_alarm());
}
} // namespace

namespace
{
// Returns the signatures of the first `count` entries in table order. A shorter table gives a
// shorter list, so the comparison fails with a readable difference and nothing is read past the
// end.
std::vector<std::string> signatures_of(std::span<const library_entry> entries, std::size_t count)
{
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min(count, entries.size()); ++i)
    out.emplace_back(entries[i].signature);
  return out;
}

// Every function of the object libraries, called with zero arguments on a live entity (the
// entity library's) or on a null value (the others'), finishes within a few calls with its
// stack unfaulted and exactly its declared result on it.
TEST_F(object_lib_frame, every_object_library_call_with_zero_arguments_leaves_its_declared_result)
{
  // The script itself does nothing; the level is there to supply PROP and a world for the calls to
  // act on.
  load("object _objects global\nstatic 4\nfunction _objects()\nret\nend\n", "entity PROP levels\\prop pos 0 1 0 chunkend\n");
  ASSERT_NE(named("PROP"), nullptr) << reports;
  for (std::span<const library_entry> entries :
       {entity_library_entries(), anim_library_entries(), sound_instance_library_entries(), trigger_library_entries(),
        switch_library_entries(), controller_library_entries(), signal_library_entries(), mfg_library_entries(),
        beam_library_entries()})
    for (const library_entry& e : entries)
    {
      // Adds the type and signature to any failure below, as the loop runs the same checks for
      // many functions.
      SCOPED_TRACE(std::string(e.type) + " " + e.signature);
      // Looks the function up by type and signature as well as reading the table, so an entry that
      // was listed but not registered stops the test.
      script_library_class::function* f = slc_manager::instance->find(e.type)->find_function(e.signature);
      ASSERT_NE(f, nullptr);
      // A new thread for each function, so a fault or leftover value cannot reach the next one.
      vm_thread thread(nullptr, nullptr, vm_thread::stack_size);
      vm_stack& stack = thread.get_stack();
      // A marker under the arguments. `below` is the stack pointer just above it, and finding 123
      // again at the end shows that the call did not take or overwrite more than its own part.
      stack.push_num(123.0f);
      const int below = stack.get_sp();
      const bool on_entity = std::string_view(e.type) == "entity";
      // A slot is 4 bytes and the receiver counts as an argument: wait_translate(vector3d,num)
      // takes 1 + 3 + 1 = 5 slots, or 20 bytes.
      const int slots = f->argument_bytes() / 4;
      // Slot 0 is PROP for functions on the entity type; global functions in the same table get
      // zeros throughout. A zero handle has the same bits as the number 0, so one push suits both
      // kinds. PROP is looked up again at each push because the functions tried include ones like
      // seriously_kill().
      const auto push_arguments = [&] {
        for (int i = 0; i < slots; ++i)
          stack.push_handle(i == 0 && on_entity ? script_handles::of(named("PROP")) : 0u);
      };
      push_arguments();
      // Null receivers make many calls report; the text is caught and dropped, as this test is
      // about the stack alone.
      testing::internal::CaptureStderr();
      bool done = false;
      // The second argument is 0 on the first call and 1 on a repeat, which tells a waiting
      // function whether it is starting or going on. Four calls are the most any function gets.
      for (int call = 0; call < 4 && !done; ++call)
      {
        done = (*f)(stack, call == 0 ? 0 : 1);
        if (!done)
        {
          // An unfinished call must have taken its arguments and left nothing, so they are pushed
          // again for the next try.
          EXPECT_EQ(stack.get_sp(), below);
          push_arguments();
        }
      }
      testing::internal::GetCapturedStderr();
      EXPECT_FALSE(stack.faulted());
      // The result is checked only for a finished call. One without a result ends at `below`, one
      // returning a number at below + 4 and one returning a vector at below + 12.
      if (done)
        EXPECT_EQ(stack.get_sp(), below + 4 * script_type_slots(e.result));
      // Drops the result, or the arguments pushed after a fourth unfinished call, so that the
      // marker is on top in both cases.
      stack.pop(nullptr, stack.get_sp() - below);
      EXPECT_EQ(stack.pop_num(), 123.0f);
      // Lets the world act on what the call started before the next function is tried.
      frame();
    }
  // "enable_all_sound_interfaces(num)" was called with 0, and the switch outlives the level.
  sound_interface::enable_all_sound_interfaces(true);
}

// The tables are compared in order, so a moved, renamed or missing entry fails even if every
// function still exists. A plain TEST is enough, because the entries are read without a level or a
// type manager.
TEST(object_lib_registration, rows_1_to_53_of_the_entity_library_and_the_small_libraries_come_in_order)
{
  // A signature is the name with its parameter types, which keeps overloads apart:
  // apply_explosive_damage is listed twice with different parameters.
  const std::vector<std::string> entity_rows = {
    "get_abs_position()", "get_detonate_position()", "compute_sector()", "get_facing()", "get_x_facing()",
    "get_y_facing()", "get_z_facing()", "get_rel_position()", "get_hidey_pos(vector3d,num)", "rel_angle(vector3d)",
    "set_parent(entity)", "set_parent_rel(entity)", "set_rel_position(vector3d)", "set_velocity(vector3d)",
    "look_at(vector3d)", "set_facing(vector3d,vector3d)", "set_xz_facing(vector3d)", "set_abs_xz_facing(vector3d)",
    "set_po_facing(vector3d)", "wait_rotate(vector3d,num,num)", "wait_rotate_cosmetic(vector3d,num,num)",
    "wait_rotate_WCS(vector3d,vector3d,num,num)", "wait_rotate_WCS_with_compute_sector(vector3d,vector3d,num,num)",
    "wait_rotate_WCS_cosmetic(vector3d,vector3d,num,num)", "wait_translate(vector3d,num)",
    "wait_translate_with_compute_sector(vector3d,num)", "wait_translate_cosmetic(vector3d,num)",
    "wait_translate_WCS(vector3d,num)", "wait_translate_WCS_with_compute_sector(vector3d,num)",
    "wait_translate_WCS_cosmetic(vector3d,num)", "get_rel_velocity(entity)", "in_sector(vector3d,vector3d,num)",
    "get_sector_name()", "force_current_region()", "force_region(entity)", "unforce_regions()",
    "operator==(entity)", "operator!=(entity)", "set_hires_shadow(num)", "set_invulnerable(num)",
    "set_targetting(num)", "set_visible(num)", "set_active(num)", "set_physical(num)", "raise_generic_signal(num)",
    "start()", "stop()", "reset()", "apply_damage(num)", "apply_directed_damage(num,vector3d)",
    "apply_explosive_damage(num,vector3d)", "apply_explosive_damage(num,vector3d,vector3d)", "seriously_kill()"};
  EXPECT_EQ(signatures_of(entity_library_entries(), 53), entity_rows);
  // The count given here cuts the table, so an entry added after the eleventh would not show up in
  // this comparison; the same holds for the small tables below.
  EXPECT_EQ(signatures_of(trigger_library_entries(), 11),
            (std::vector<std::string>{"get_triggered_ent()", "contains(entity)", "within(entity)", "get_abs_position()",
                                      "set_active(num)", "set_use_any_char(num)", "set_multiple_entrance(num)",
                                      "create_trigger(vector3d,num)", "create_trigger(vector3d,vector3d)",
                                      "create_trigger(entity,num)", "create_trigger(entity)"}));
  EXPECT_EQ(signatures_of(switch_library_entries(), 7),
            (std::vector<std::string>{"get_state()", "set_state(num)", "to_switch(entity)", "who_pressed_me()",
                                      "set_web_targetable(num)", "set_alarm(num)", "set_single_use(num)"}));
  EXPECT_EQ(signatures_of(signal_library_entries(), 4),
            (std::vector<std::string>{"enable_signals()", "disable_signals()", "clear_callbacks()",
                                      "clear_callback(str)"}));
  EXPECT_EQ(signatures_of(controller_library_entries(), 5),
            (std::vector<std::string>{"is_button_pressed(num)", "is_up_pressed()", "is_down_pressed()",
                                      "is_left_pressed()", "is_right_pressed()"}));
  EXPECT_EQ(signatures_of(mfg_library_entries(), 1), (std::vector<std::string>{"raise_signal(num)"}));
}

// Continues where the previous test stops and also checks the type each entry is registered on.
// Row numbers count from 1, so row n is entity[n - 1].
TEST(object_lib_registration, rows_54_to_134_the_anim_and_the_sound_instance_libraries_come_in_order)
{
  // 81 rows: 53 + 81 = 134, the end of the first registration.
  const std::vector<std::string> later_rows = {
    "motion_blur_on(num,num,num)", "motion_blur_off()", "motion_trail_on(entity,entity,vector3d,num,num,num,num)",
    "motion_trail_on(entity,num,num,vector3d,num,num,num,num)", "motion_trail_off()", "is_picked_up()",
    "snap_to(entity)", "abs_snap_to(entity)", "camera_set_target(vector3d)", "camera_set_roll(num)",
    "wait_camera_set_roll(num,num)", "camera_set_collide_with_world(num)",
    "camera_slide_to(vector3d,vector3d,num,num)", "camera_slide_to_orbit(vector3d,num,num,num,num)",
    "camera_orbit(vector3d,num,num,num)", "add_light_category(num)", "remove_light_category(num)",
    "wait_change_color(vector3d,vector3d,num)", "wait_change_range(num,num,num)", "play_ent_sound(str)",
    "play_3d_ent_sound(str,num,num)", "play_3d_ent_sound_group(str,num,num)",
    "play_3d_ent_sound_group_looped(str,num,num)", "kill_ent_sound(num)", "create_ent_sound(str)",
    "create_ent_stream(str)", "add_sound_group(str,str,num,num)", "add_sound_group_ranged(str,str,num,num,num,num)",
    "add_sound_group_pitched(str,str,num,num,num,num,num,num)", "apply_blast(vector3d,num,num)", "portal_open()",
    "portal_close()", "get_member(str)", "get_member(num)", "get_num_members()", "is_character()",
    "entity_to_character(entity)", "load_anim(str)", "play_anim(str)", "play_anim(str,num,num)",
    "wait_play_anim(str)", "wait_play_anim(str,num,num)", "load_effect_visual(str)", "play_effect(str,vector3d,num)",
    "create_light(str,vector3d)", "kill_light(entity)", "create_entity(str)", "precache_entity(str,num)",
    "create_entity_in_hero_region(str)", "create_preloaded_static_entity(str)", "cache_entity(str,num)",
    "destroy_entity(entity)", "create_time_limited_entity(str,num)", "add_item(entity)", "get_num_items()",
    "get_item(num)", "get_item_by_name(str)", "get_item_quantity(num)", "disgorge_items()",
    "set_control_active(num)", "suspend()", "unsuspend()", "wait_for_pickup()", "wait_prox(entity,num)",
    "wait_prox(vector3d,num)", "wait_prox(vector3d,num,vector3d,num)", "wait_prox_minY(vector3d,num,num)",
    "wait_prox_maxY(vector3d,num,num)", "wait_for_sector(str)", "wait_for_not_sector(str)",
    "wait_prox_sector(vector3d,num,str)", "remove_item_from_world(num)", "remove_item_entity_from_world(entity)",
    "ifl_lock(num)", "ifl_pause()", "ifl_play()", "action_activated_by()", "is_suspended()", "is_visible()",
    "is_active()", "set_force_simple_shadow(num)"};
  const std::span<const library_entry> entity = entity_library_entries();
  // The first registration's 134 rows, then the second's 62.
  ASSERT_EQ(entity.size(), 196u);
  // Offset 53 is the entry of row 54.
  EXPECT_EQ(signatures_of(entity.subspan(53), 81), later_rows);
  // Rows 90, 96 to 106, 125 and 126 are global.
  for (std::size_t row = 54; row <= 134; ++row)
  {
    // Global functions have no receiver. Row 90 is entity_to_character(entity), rows 96 to 106 run
    // from load_effect_visual(str) to create_time_limited_entity(str,num), and 125 and 126 remove
    // items from the world. A row inserted earlier in the table shifts all of these numbers.
    const bool global = row == 90 || (row >= 96 && row <= 106) || row == 125 || row == 126;
    EXPECT_EQ(std::string(entity[row - 1].type), global ? "_global_slc" : "entity") << row;
  }
  // The 62 rows of the second registration, 135 to 196; every one is on the entity type.
  const std::vector<std::string> second_rows = {
    "wait_looping_anim(str,num,num)", "set_alternative_materials(str)", "use_item(str)", "use_item_by_id(str)",
    "set_current_target(entity)", "set_current_target_pos(vector3d)", "set_current_target_norm(vector3d)",
    "get_current_target()", "get_current_target_pos()", "get_current_target_norm()", "get_last_item_used()",
    "ai_say_file(str,num)", "ai_shut_up()", "ai_is_speaking()", "ai_say_command(str,num)", "ai_say_group(str,num)",
    "set_path_graph(str)", "ai_grapple_pickup(entity)", "ai_grapple_putdown()", "set_entity_blur(num)",
    "wait_change_render_scale(vector3d,num)", "set_render_scale(vector3d)", "set_render_color(vector3d)",
    "set_render_alpha(num)", "get_render_color()", "get_render_alpha()", "wait_change_render_color(vector3d,num,num)",
    "wait_lookat(vector3d,num)", "wait_lookat2(entity,entity,vector3d,num)", "set_scale(num)",
    "wait_set_scale(num,num)", "get_ifc_num(str)", "set_ifc_num(str,num)", "get_ifc_vec(str)",
    "set_ifc_vec(str,vector3d)", "get_ifc_str(str)", "set_ifc_str(str,str)", "ai_goto(vector3d,num,num)",
    "force_ai_goto(vector3d,num,num)", "set_ai_goal_num(str,str,num)", "get_ai_goal_num(str,str)",
    "set_ai_goal_str(str,str,str)", "get_ai_goal_str(str,str)", "set_ai_loco_num(str,num)", "get_ai_loco_num(str)",
    "ai_set_desired_threat(entity)", "ai_send_radio_message(entity,num,entity,vector3d,vector3d)",
    "ai_broadcast_radio_message(num,num,entity,vector3d,vector3d)", "ai_investigate_pos(vector3d)",
    "set_time_dilation(num)", "get_time_dilation()", "set_time_mode(num)", "get_time_mode()",
    "set_ambient_factor(vector3d)", "create_physical_interface()", "physical_ifc_apply_force(vector3d,num)",
    "create_script_data_interface()", "append_ani(str)", "append_combo_file(str)", "enable_collisions(num)",
    "collisions_enabled()", "get_name()"};
  // 134 entries are skipped, so the first one compared is row 135.
  EXPECT_EQ(signatures_of(entity.subspan(134), 62), second_rows);
  for (std::size_t row = 135; row <= 196; ++row)
    EXPECT_EQ(std::string(entity[row - 1].type), "entity") << row;
  // load_anim(str) is also row 91 of the entity library; each library keeps its own entry.
  EXPECT_EQ(signatures_of(anim_library_entries(), 8),
            (std::vector<std::string>{"pause()", "set_timescale(num)", "set_fade_time(num)", "set_time(num)", "play()",
                                      "wait_finished()", "kill_anim()", "load_anim(str)"}));
  const std::vector<std::string> sound_rows = {
    "release()", "play()", "wait_for_play()", "play_looped()", "queue()", "stop()", "rewind()", "is_playing()",
    "is_ready()", "is_queuing()", "is_valid()", "set_pos(num)", "get_pos()", "get_scaled_pos()", "set_volume(num)",
    "get_volume()", "set_pitch(num)", "get_pitch()", "set_ranges(num,num)",
    "create_line_sound(str,vector3d,vector3d,num,num)", "load_sound(str)", "play_sound(str)",
    "play_3d_sound(str,vector3d,num,num,num,num)", "create_sound(str)", "create_static_sound(str)",
    "get_static_sound()", "create_null_sound()", "play_music(str)", "play_music_now(str)", "stop_music()",
    "stop_all_sounds()", "set_master_volume(num)", "is_music_playing()", "is_music_playing_now()",
    "is_music_queued()", "undampen_all_instances()", "dampen_all_instances(num)", "set_dampen_value(num)",
    "set_volume_by_type(str,num)", "get_volume_by_type(str)", "undampen()", "dampen()", "dampen_guard()",
    "set_sfx_volume(num)", "set_music_volume(num)", "set_movie_volume(num)", "set_voice_volume(num)",
    "get_sfx_volume()", "get_music_volume()", "get_movie_volume()", "get_voice_volume()", "unpause_all_sounds()",
    "pause_all_sounds()", "load_sound_ranges(str,num,num)", "set_speaker_mode(num)",
    "enable_all_sound_interfaces(num)", "get_speaker_mode()", "get_default_speaker_mode()"};
  // Rows 41 to 43 are undampen(), dampen() and dampen_guard(), which act on one sound although the
  // rows around them are global.
  const std::span<const library_entry> sounds = sound_instance_library_entries();
  EXPECT_EQ(signatures_of(sounds, 58), sound_rows);
  // Rows 1 to 19 and 41 to 43 are on the type.
  for (std::size_t row = 1; row <= sounds.size(); ++row)
  {
    // The loop runs to the real end of the table, so an entry after row 58 would have to be global
    // to pass.
    const bool on_type = row <= 19 || (row >= 41 && row <= 43);
    EXPECT_EQ(std::string(sounds[row - 1].type), on_type ? "sound_instance" : "_global_slc") << row;
  }
}
} // namespace
