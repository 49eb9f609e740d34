// The global library as a whole: its entries and their order, linking every one of them,
// what each call leaves on the stack, and the assembler's calls by signature.
#include "library_fixture.h"

#include "game/script_functions.h"
#include "scriptlib/ai_lib.h"
#include "script/global_library.h"
#include "game/library_declarations.h"
#include "hero/hero_lib.h"
#include "script/list_lib.h"
#include "script/script_manager.h"
#include "script/vector3d_lib.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "tools/script_assembler.h"
#include "ui/widget_lib.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The signatures as compiled scripts name them, in registration order.
const char* const expected_signatures[] = {
  "begin_level_complete_screens()",
  "level_has_intro_scene_anim()",
  "is_controller_plugged_in()",
  "allow_suspend_thread(num)",
  "set_camera_priority(num)",
  "enable_jorby_cam(num)",
  "disable_jorby_cam(num)",
  "enable_jorby_cam_interp()",
  "disable_jorby_cam_interp(num)",
  "set_jorby_cam_lookat(vector3d)",
  "freeze_hero(num)",
  "set_zoom(num)",
  "wait_set_zoom(num,num)",
  "disable_player_shadows()",
  "enable_player_shadows()",
  "set_dark_kivora(num)",
  "set_fullscreen_blur(num)",
  "set_blur(num)",
  "set_blur_color(vector3d)",
  "set_blur_scale(num,num)",
  "set_blur_offset(num,num)",
  "set_blur_rot(num)",
  "wait_change_blur(num,vector3d,num,num,num,num,num,num)",
  "localize_thread(vector3d)",
  "localize_thread_to_character(character)",
  "localize_thread_region(str)",
  "globalize_thread()",
  "deactivate_polypath_within_radius(vector3d,num)",
  "activate_polypath_within_radius(vector3d,num)",
  "enable_pause(num)",
  "enable_controller_unplugged_msg(num)",
  "enable_interface(num)",
  "wait_animate_fog_color(vector3d,num)",
  "wait_animate_fog_distance(num,num)",
  "wait_animate_fog_distances(num,num,num)",
  "wait_frame()",
  "time_inc()",
  "delay(num)",
  "abs_delay(num)",
  "dilated_delay(num)",
  "vo_delay(num,num,num,num)",
  "area_damage(vector3d,num,num)",
  "post_message(str,num)",
  "post_message(num,num)",
  "strcmp(str,str)",
  "random(num)",
  "get_elevation(vector3d)",
  "add_debug_sphere(vector3d,num)",
  "clear_debug_spheres()",
  "get_time_inc()",
  "text_width(str)",
  "is_action_button_down()",
  "get_cur_time_inc()",
  "TARGET_PC()",
  "letterbox_on()",
  "letterbox_off()",
  "letterbox_cout(str)",
  "fade_out()",
  "fade_in()",
  "set_region_active(str,num)",
  "set_fog_table_gamma(num)",
  "was_start_pressed()",
  "was_A_pressed()",
  "was_B_pressed()",
  "vibrate_controller(num,num,num,num,num,num)",
  "vibrate_controller(num,num)",
  "vibrate_controller(num)",
  "stop_vibration()",
  "set_vibration_resume(num)",
  "disable_vibrator()",
  "enable_vibrator()",
  "get_control_trigger(num)",
  "los_check(vector3d,vector3d)",
  "get_control_state(num)",
  "wait_keypress(str)",
  "apply_radius_damage(vector3d,num,num,num)",
  "str_append(str,str,num)",
  "to_str(vector3d)",
  "to_str(num)",
  "to_int_str(num)",
  "add_3d_debug_str(vector3d,vector3d,num,str)",
  "add_2d_debug_str(vector3d,vector3d,num,str)",
  "col_check(vector3d,vector3d,num)",
  "entity_col_check(entity,entity)",
  "get_col_hit_pos()",
  "get_col_hit_norm()",
  "get_col_hit_ent()",
  "get_global_time_dilation()",
  "set_global_time_dilation(num)",
  "wait_set_global_time_dilation(num,num)",
  "play_sound_vol(str,num)",
  "load_level(str,str,num)",
  "load_demo(str,str)",
  "play_movie(str,num)",
  "enqueue_movie(str)",
  "set_hero_centric_mic(num)",
  "is_hero_centric_mic()",
  "set_game_info_num(str,num)",
  "get_game_info_num(str)",
  "set_game_info_str(str,str)",
  "get_game_info_str(str)",
  "get_max_level_unlocked()",
  "set_max_level_unlocked(num)",
  "set_render_opt_num(str,num)",
  "get_render_opt_num(str)",
  "freeze_universe(num)",
  "wait_fps_test(num,num,vector3d,vector3d)",
  "add_to_console(str)",
  "console_exec(str)",
  "get_fog_color()",
  "get_fog_distance()",
  "systime_month()",
  "systime_day()",
  "systime_day_of_week()",
  "systime_year()",
  "systime_hour()",
  "systime_minute()",
  "systime_second()",
  "suspend_all_ai()",
  "unsuspend_all_ai()",
  "get_game_object()",
  "next_level_cheat_enabled()",
  "swap_button_function()",
  "get_jump_button()",
  "get_kick_button()",
  "get_punch_button()",
  "get_web_button()",
  "get_web_mod_button()",
  "get_lock_camera_button()",
  "get_crawl_button()",
  "get_zip_button()",
  "get_swing_button()",
  "get_user_cam_button()",
  "preload_texture(str)",
  "is_paused()",
  "pause_game(num)",
  "process_cheat(str)",
  "get_level_cheat_status()",
  "is_stealth_cheat_enabled()",
  "in_grimbo_mode()",
  "use_brel_grimbo_as_enemy()",
  "get_last_loaded_level()",
  "advance_to_next_level()",
  "set_advance_to_next_level(num)",
  "save_game(num,num)",
  "save_game_to_last()",
  "invalidate_save_record()",
  "check_to_save(num,num)",
  "load_game(num,num)",
  "get_game_level(num)",
  "get_last_save_device()",
  "get_last_save_slot()",
  "get_num_storage_devices()",
  "is_error_loading_file()",
  "does_saved_game_exist()",
  "load_most_recent()",
  "check_disk_space()",
  "get_storage_info(num)",
  "is_storage_mountable(num)",
  "do_memory_card_check(num,num)",
  "get_storage_free_blocks(num)",
  "is_storage_harddrive(num)",
  "get_storage_id(num)",
  "get_storage_name(num)",
  "reload_storage_unit(num)",
  "start_dashboard_memory(num)",
  "format_storage_unit(num)",
  "does_storage_out_of_space(num)",
  "update_storage_id_selection(num)",
  "get_saved_games(num)",
  "get_next_saved_game(num)",
  "enable_subtitles()",
  "disable_subtitles()",
  "get_platform()",
  "lock_frame_rate(num)",
  "set_movie_flag(num)",
  "get_movie_flag()",
  "get_animatics_flag()",
  "set_animatics_flag(num)",
  "get_tutorial_flag()",
  "set_tutorial_flag(num)",
  "restore_original_settings()",
  "save_original_settings()",
  "save_hero_status()",
  "restore_hero_status()",
  "reset_hero_status()",
  "get_demo_status()",
  "set_disk_space_check(num)",
  "get_disk_space_check()",
  "sin(num)",
  "cos(num)",
  "acos(num)",
  "sin_cos(num)",
  "get_int_num(num)",
  "get_current_view_cam_x_facing()",
  "get_current_view_cam_y_facing()",
  "get_current_view_cam_z_facing()",
  "get_current_view_cam_pos()",
  "create_lipsync(str,str,entity)",
  "play_lipsync(num)",
  "stop_lipsync(num)",
  "clear_string(str)",
  "clear_screen()",
  "set_widescreen(num)",
  "get_widescreen()",
  "is_PAL_allowed()",
  "is_PAL_enabled()",
  "is_refresh_at_50Hz()",
  "enable_PAL(num)",
  "reset_control_mappings()",
  "lock_string_pool()",
  "unlock_string_pool()",
  "generic_func1(num,num,num,num)",
  "generic_func2(num,str,num,num)",
  "generic_func3(num,str,str,num)",
  "generic_funca(num,num,num,num)",
  "generic_funcb(num,str,num,num)",
  "generic_funcc(num,str,str,num)",
  "get_ini_flag(str)",
  "get_widget_pos_x(str)",
  "get_widget_pos_y(str)",
  "get_widget_width(str)",
  "get_widget_height(str)",
  "get_widget_scale(str)",
  "get_widget_layer(str)",
  "get_widget_flags(str)",
  "get_bonus_total()",
  "clear_all_grenades()",
  "set_is_demo_playing(num)",
  "hero_is_disabled()",
};
} // namespace

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class global_library_test : public library_fixture
{
};

TEST_F(global_library_test, the_230_entries_are_registered_once_in_order)
{
  const auto entries = global_library_entries();
  // Stops the test on a mismatch, since the loop uses one index for both tables and could
  // otherwise run past the end of the expected one.
  ASSERT_EQ(entries.size(), std::size(expected_signatures));
  std::set<std::string> seen;
  for (std::size_t i = 0; i < entries.size(); ++i)
  {
    // Compares the text and not the pointers. An entry inserted in the middle shifts all later
    // ones, so the first message, numbered from 1, points to the place.
    EXPECT_STREQ(entries[i].signature, expected_signatures[i]) << "entry " << i + 1;
    // The whole signature is the key, because names may repeat: to_str(vector3d) and to_str(num)
    // are two entries, as are the three forms of vibrate_controller.
    EXPECT_TRUE(seen.insert(entries[i].signature).second) << entries[i].signature;
    // Looks the entry up the way a script's call is resolved, by signature in the global class, so
    // an entry that is listed but not registered fails here.
    const script_library_class::function* f = slc_global->find_function(entries[i].signature);
    ASSERT_NE(f, nullptr) << entries[i].signature;
    EXPECT_EQ(f->get_signature(), entries[i].signature);
  }
}

namespace
{
// One call of every function with zero slots; results are dropped by their declared slots.
std::string call_every_function()
{
  std::string body;
  for (const library_declaration& d : library_declarations())
  {
    // One zero for each slot the call takes, the object's own included for a member function. A
    // vector3d argument therefore gets three pushes.
    for (int i = 0; i < library_call_slots(d); ++i)
      body += "psh imm 0\n";
    body += "bsl " + d.type + " \"" + d.signature + "\"\n";
    // A negative stk drops what the call left behind: a vector3d result takes three slots and
    // gives "stk -12". A function without a result gets no such line.
    if (const int slots = script_type_slots(d.result))
      body += "stk " + std::to_string(-4 * slots) + "\n";
  }
  return body;
}
} // namespace

TEST_F(global_library_test, the_vector3d_and_list_libraries_register_each_function_once_in_its_type)
{
  const std::span<const library_entry> vector3d_entries = vector3d_library_entries();
  const std::span<const library_entry> list_entries = list_library_entries();
  EXPECT_EQ(vector3d_entries.size(), 19u);
  EXPECT_EQ(list_entries.size(), 82u);
  // Keyed by type and signature together, because different types may have member functions with
  // the same signature.
  std::set<std::pair<std::string, std::string>> seen;
  for (std::span<const library_entry> entries : {vector3d_entries, list_entries})
    for (const library_entry& e : entries)
    {
      SCOPED_TRACE(std::string(e.type) + " " + e.signature);
      EXPECT_TRUE(seen.emplace(e.type, e.signature).second);
      const script_library_class* type = slc_manager::instance->find(e.type);
      ASSERT_NE(type, nullptr);
      // A vector3d holds three numbers in 12 bytes, the global class has no object and so no size,
      // and the other types here fit in one 4-byte slot.
      EXPECT_EQ(type->get_size(), std::string_view(e.type) == "vector3d" ? 12 : std::string_view(e.type) == "_global_slc" ? 0 : 4);
      const script_library_class::function* f = type->find_function(e.signature);
      ASSERT_NE(f, nullptr);
      // Ties the registered function to its table entry: the bytes it leaves must match the
      // declared result type at 4 bytes a slot.
      EXPECT_EQ(f->get_result_bytes(), 4 * script_type_slots(e.result));
      const library_declaration* d = find_library_declaration(e.type, e.signature);
      // The declaration is dereferenced in the next check, so a missing one has to stop the test
      // first.
      ASSERT_NE(d, nullptr);
      // The argument bytes of a registered function and the slots the assembler counts must agree.
      // If they differed, a script could assemble and link and still have its stack shifted by the
      // call.
      EXPECT_EQ(f->argument_bytes(), 4 * library_call_slots(*d));
    }
  // The declarations must be exactly the sum of the separate libraries. A library declared without
  // being added to this sum, or an entry missing from the declarations, fails here even if the
  // checks above pass.
  EXPECT_EQ(library_declarations().size(),
            230u + 19u + 82u + widget_library_entries().size() + tarnok_library_entries().size() +
                ai_library_entries().size());
}

TEST_F(global_library_test, a_script_calling_each_function_links)
{
  // The calls sit in a second function that the constructor does not start. They are resolved
  // while loading but not run, so zeros will do as arguments.
  const std::string reports = load_g("ret", "function every()\n" + call_every_function() + "ret\nend\n");
  EXPECT_EQ(reports, "");
  script_object* g = world->get_script_manager().find_object(stringx("g"));
  ASSERT_NE(g, nullptr);
  // Index 0 is the constructor, so index 1 is "every".
  EXPECT_TRUE(g->get_functions()[1]->is_linked());
}

// Pushes the object's and the argument slots, calls the function until it finishes (a few
// repeats at most) and checks where it leaves the stack top on every call.
TEST_F(global_library_test, every_call_leaves_exactly_its_declared_result)
{
  load_terrain();
  for (const library_declaration& d : library_declarations())
  {
    SCOPED_TRACE(d.type + " " + d.signature);
    // A new thread for each function, so that a fault or a leftover on one stack cannot spoil the
    // check of the next. It belongs to no script instance, hence the null pointers.
    vm_thread thread(nullptr, nullptr, vm_thread::stack_size);
    vm_stack& stack = thread.get_stack();
    // A marker under the arguments. A function that removes too much eats into it, and the last
    // check of the loop then reads something other than 123.
    stack.push_num(123.0f);
    // The height above the marker but below the arguments, from which the expected end of a
    // finished call is measured.
    const int below = stack.get_sp();
    const int args = library_call_slots(d);
    for (int i = 0; i < args; ++i)
      stack.push_num(0.0f);
    const int before = stack.get_sp();
    script_library_class::function* f = slc_manager::instance->find(d.type.c_str())->find_function(d.signature);
    bool done = false;
    // Many functions are called with null or meaningless arguments and may report that. The text
    // is captured and dropped, since only the stack counts here.
    testing::internal::CaptureStderr();
    // Four calls at most, because a wait may need more time than this test gives it, as no time
    // passes between the calls. Such a function is checked for its unfinished calls alone.
    for (int call = 0; call < 4 && !done; ++call)
    {
      // The second argument is 0 on the first call and 1 on the repeats, which lets a waiting
      // function tell its start from its continuation.
      done = (*f)(stack, call == 0 ? 0 : 1);
      if (!done)
      {
        // An unfinished call must have taken its arguments off. For delay(num) that is 4 bytes
        // below the height before the call.
        EXPECT_EQ(stack.get_sp(), before - 4 * args);
        // Puts the argument slots back so that the repeat starts from the same height. Zeros
        // restore them exactly, since all arguments were zero.
        while (stack.get_sp() < before)
          stack.push_num(0.0f);
      }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stack.faulted());
    if (done)
    {
      // A finished call has replaced its arguments by its result. For col_check the height goes
      // from 28 bytes above `below` to 4 above it.
      EXPECT_EQ(stack.get_sp(), below + 4 * script_type_slots(d.result));
    }
    // Discards whatever lies above the marker, be it a result or the arguments put back for an
    // unfinished call, so that the marker is on top for the last check.
    stack.pop(nullptr, stack.get_sp() - below);
    EXPECT_EQ(stack.pop_num(), 123.0f);
  }
}

TEST_F(global_library_test, the_assembler_refuses_an_unknown_signature_naming_its_line)
{
  // delay(num) exists, so the refusal shows that the argument types count as well as the name. The
  // call is on the fourth line, after the object, the function and the push.
  const script_assembly a = assemble_script("object g global\nfunction g()\npsh imm 1\nbsl \"delay(str)\"\nret\nend\n");
  EXPECT_EQ(a.error, "line 4: unknown library function delay(str)");
  EXPECT_EQ(assemble_script("object g global\nfunction g()\nbsl \"wait_frame()\"\nret\nend\n").error, "");
}

TEST_F(global_library_test, the_assembler_checks_member_calls_of_the_declared_types)
{
  const auto error_of = [](const std::string& call) {
    return assemble_script("object g global\nfunction g()\n" + call + "\nret\nend\n").error;
  };
  EXPECT_EQ(error_of("bsl vector3d \"length()\""), "");
  EXPECT_EQ(error_of("bsl num_list_iterator \"operator++()\""), "");
  EXPECT_EQ(error_of("bsl \"create_str_list()\""), "") << "the lists' global functions are declared";
  EXPECT_EQ(error_of("bsl vector3d \"length3()\""), "line 3: unknown library function vector3d length3()");
  EXPECT_EQ(error_of("bsl num_list \"clear()\""), "line 3: unknown library function num_list clear()")
    << "only the widget list has clear()";
  // Other types' functions are taken as written.
  EXPECT_EQ(error_of("bsl entity \"anything()\""), "");
}

TEST_F(global_library_test, argument_types_have_their_slot_counts)
{
  struct row
  {
    const char* signature;
    int slots;
  };
  // A vector3d counts as three slots and the other types here as one, whatever they refer to.
  // wait_fps_test thus takes 1 + 1 + 3 + 3 = 8, and wait_change_blur 1 + 3 + 6 = 10.
  const row rows[] = {
    {"wait_frame()", 0},
    {"localize_thread_to_character(character)", 1},
    {"entity_col_check(entity,entity)", 2},
    {"str_append(str,str,num)", 3},
    {"wait_fps_test(num,num,vector3d,vector3d)", 8},
    {"wait_change_blur(num,vector3d,num,num,num,num,num,num)", 10},
  };
  for (const row& r : rows)
    EXPECT_EQ(signature_argument_slots(r.signature), r.slots) << r.signature;
  // A script function's parameter bytes follow the same counts.
  load("object o\nfunction take(vector3d,entity,num)\nret\nend\n");
  script_object* o = world->get_script_manager().find_object(stringx("o"));
  ASSERT_NE(o, nullptr);
  // The first 4 are one slot beyond the declared parameters; the vector3d, the entity and the
  // number add 12, 4 and 4, which makes 24 bytes.
  EXPECT_EQ(o->get_functions()[0]->get_parameter_bytes(), 4 + 12 + 4 + 4);
}

TEST_F(global_library_test, a_script_function_may_be_named_before_it_is_defined)
{
  // The constructor names "later" ahead of its definition in the text. The empty report shows that
  // the name was resolved once the whole object was known.
  EXPECT_EQ(load_g("spn func g later\nbsl \"wait_frame()\"\npsh imm 1\npop static g 4",
                   "function later()\npsh imm 7\npop static g 0\nret\nend\n"),
            "");
  pass();
  // Set after a single pass, so the spawned thread already ran in the pass that spawned it.
  EXPECT_EQ(num(0), 7.0f);
}

// The three retired functions that the old library left their arguments for remove them
// like every other function: a script calling them in a loop keeps its stack.
TEST_F(global_library_test, the_retired_functions_that_kept_their_arguments_stay_balanced)
{
  // Runs the three calls 40 times with static 0 as the countdown. Arguments left behind would cost
  // four slots, 16 bytes a round and 640 in all, more than the 384 bytes with which the next test
  // fills a stack.
  load_g("psh imm 40\npop static g 0\n"
         "again:\n"
         "psh imm 1\nbsl \"disable_jorby_cam_interp(num)\"\n"
         "psh str \"a\"\nbsl \"text_width(str)\"\n"
         "psh str \"a\"\npsh str \"b\"\nbsl \"load_demo(str,str)\"\n"
         "psh static g 0\ndec\npop static g 0\n"
         "psh static g 0\nbf done\nbra again\n"
         "done:\npsh imm 1\npop static g 4");
  EXPECT_EQ(pass(), "");
  // The mark lies behind the loop's exit, so it also shows that the countdown reached zero and the
  // thread was not ended early.
  EXPECT_EQ(num(4), 1.0f);
}

TEST_F(global_library_test, a_wait_with_no_room_for_its_state_ends_the_thread_with_a_report)
{
  // The argument fills the stack to its last byte.
  load_g("stk 380\npsh imm 1\nbsl \"delay(num)\"\npsh imm 1\npop static g 0");
  const std::string reports = pass();
  EXPECT_NE(reports.find("stack overflow"), std::string::npos) << reports;
  // The mark after the delay is not reached, so the thread did not simply carry on as if the wait
  // were over.
  EXPECT_EQ(num(0), 0.0f);
  const script_object* g = world->get_script_manager().find_object(stringx("g"));
  // The object itself is still registered with the manager; what is gone is its thread, which
  // would otherwise come back to a broken stack on the next pass.
  EXPECT_FALSE(g->has_threads());
}
