/*
 * Registers the script function libraries and connects the script library's hooks to the game, the
 * AI and the items. The global functions come from several topic tables, are matched once against
 * one fixed list of signatures and are kept in that list's order; registration and
 * global_library_entries both use this ordered result. register_script_libs is the entry point: it
 * sets the hooks, then creates the base script classes, then registers the global functions, and
 * after them the other libraries.
 */
#include "game/script_functions.h"

#include "ai/ai_interface.h"
#include "ai/ai_point_search.h"
#include "entity/entity.h"
#include "game/game.h"
#include "game/global_lib_cameras.h"
#include "game/script_ai_hooks_setup.h"
#include "game/global_lib_display.h"
#include "game/global_lib_game.h"
#include "game/global_lib_generic.h"
#include "game/global_lib_input.h"
#include "game/global_lib_interface.h"
#include "game/global_lib_progress.h"
#include "game/global_lib_saves.h"
#include "game/global_lib_system.h"
#include "game/script_item_services.h"
#include "hero/hero_lib.h"
#include "items/gun.h"
#include "entity/item.h"
#include "scriptlib/ai_lib.h"
#include "scriptlib/global_lib_maths.h"
#include "script/global_lib_strings.h"
#include "scriptlib/global_lib_threads.h"
#include "scriptlib/global_lib_world.h"
#include "script/list_lib.h"
#include "script/script.h"
#include "script/vector3d_lib.h"
#include "scriptlib/anim_lib.h"
#include "scriptlib/entity_lib.h"
#include "scriptlib/beam_lib.h"
#include "scriptlib/gun_lib.h"
#include "scriptlib/polytube_lib.h"
#include "scriptlib/scene_anim_lib.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "scriptlib/scriptlib_hooks.h"
#include "scriptlib/signal_lib.h"
#include "scriptlib/sound_inst_lib.h"
#include "scriptlib/item_lib.h"
#include "scriptlib/scanner_lib.h"
#include "ui/widget.h"
#include "scriptlib/switch_lib.h"
#include "scriptlib/trigger_lib.h"
#include "ui/entity_widget_lib.h"
#include "ui/widget_lib.h"

#include <string_view>
#include <vector>

namespace
{
// The signatures in registration order.
const char* const registration_order[] = {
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

// For each signature in registration_order this walks all topics and copies the entries with the
// same text. The result follows the list, not the topics, so moving an entry to another topic
// table changes nothing, while moving a line in the list moves the function. An entry whose
// signature is not in the list is left out, and a signature that no topic supplies adds nothing;
// neither is reported, so a new function needs both its table entry and its line in the list.
const std::vector<global_function_entry>& ordered_entries()
{
  // Built on the first call and kept for the rest of the run, so that references and spans handed
  // out stay valid.
  static const std::vector<global_function_entry> ordered = [] {
    // The spans only refer to the topic tables while the list is built; out keeps copies of the
    // entries.
    const std::span<const global_function_entry> topics[] = {
      global_thread_functions(),  global_camera_functions(),   global_input_functions(),
      global_world_functions(),   global_string_functions(),   global_game_functions(),
      global_system_functions(),  global_progress_functions(), global_save_functions(),
      global_display_functions(), global_maths_functions(),    global_generic_functions(),
      global_interface_functions()};
    // Signatures are compared as whole text, parameter types included, which keeps overloads
    // apart: vibrate_controller with one, two and six nums has three separate lines. One extra
    // space inside the brackets would already break the match.
    std::vector<global_function_entry> out;
    for (const char* signature : registration_order)
      for (std::span<const global_function_entry> topic : topics)
        for (const global_function_entry& e : topic)
          if (std::string_view(e.signature) == signature)
            out.push_back(e);
    return out;
  }();
  return ordered;
}
} // namespace

void register_global_lib()
{
  // make gets the signature, and the size of the result is declared at once on the object it
  // returns. Sizes are counted in slots of four bytes, so a result of three slots declares 12
  // bytes and one of no slots declares 0.
  for (const global_function_entry& e : ordered_entries())
    e.make(e.signature)->declare_result_bytes(script_type_slots(e.result) * 4);
}

// A view of the same static vector that registration walks, so an index here is also the position
// in registration order.
std::span<const global_function_entry> global_library_entries() { return ordered_entries(); }

namespace
{
// These two type tests are handed to register_list_lib below; a null from the conversion means
// another type, and so false.
bool is_script_entity(script_referent* object) { return script_handles::as<entity>(object) != nullptr; }
bool is_script_widget(script_referent* object) { return script_handles::as<widget>(object) != nullptr; }

void invalidate_entity_path_cell(entity* e)
{
  // An entity without an AI interface is left alone.
  if (ai_interface* ai = e->ai_ifc())
    ai->invalidate_path_cell();
}

bool find_point_near_character(entity* e, const vector3d& centre, float radius, const vector3d& scale,
                               vector3d* out)
{
  // The entity only decides whether there is an answer: without an AI interface the result is
  // false and out stays unwritten, so callers must test the result before reading it. The search
  // itself uses just centre, radius and scale.
  if (!e->ai_ifc())
    return false;
  *out = find_point_nearby(centre, radius, scale);
  return true;
}

void set_character_simple_shadow(entity* e, bool on)
{
  // Sets or clears one flag and keeps the other bits of flags2; clearing needs the inverted mask,
  // since an and with the flag itself would drop everything else.
  if (ai_interface* ai = e->ai_ifc())
    ai->flags2 = on ? ai->flags2 | ai_interface::flags2_force_simple_shadow
                    : ai->flags2 & ~ai_interface::flags2_force_simple_shadow;
}

// "use()" applies an item's effects to its owner (a hand-held item's; none for others);
// "set_target_info" sets where a gun's next shot goes.
void hook_up_items()
{
  g_scriptlib_hooks.use_item = [](entity* e) {
    // The cast is unchecked, so e must be an item. The owner is asked for only after
    // is_a_handheld_item agrees, because the second cast is valid only for such items.
    auto* it = static_cast<item*>(e);
    it->apply_effects(e->is_a_handheld_item() ? static_cast<handheld_item*>(e)->get_owner() : nullptr);
  };
  // g must be a gun, as the cast has no check; hit is passed on as it came.
  g_scriptlib_hooks.set_gun_target = [](entity* g, entity* hit, const vector3d& point, const vector3d& normal) {
    static_cast<gun*>(g)->set_target(hit, point, normal);
  };
}

// The music and the speaker mode are the game's; without one there is none.
void hook_up_game_sound()
{
  g_scriptlib_hooks.play_music = [](const pstring& track) {
    // The game pointer is tested at each call, not when the hook is set, so these hooks may be set
    // before a game exists. A request made without one is lost, not queued.
    if (g_game_ptr)
      g_game_ptr->play_music(track);
  };
  g_scriptlib_hooks.stop_music = [] {
    if (g_game_ptr)
      g_game_ptr->stop_music();
  };
  // Without a game the test stops at the null pointer, and the answer is false.
  g_scriptlib_hooks.is_music_playing = [] { return g_game_ptr && g_game_ptr->is_music_playing(); };
  g_scriptlib_hooks.is_music_playing_now = [] { return g_game_ptr && g_game_ptr->is_music_playing_now(); };
  // Without a game the mode reported is 1.
  g_scriptlib_hooks.default_speaker_mode = [] { return g_game_ptr ? g_game_ptr->get_startup_sound_mode() : 1; };
}
} // namespace

// Meant to run once: a second call would create the three base classes again, replace their
// pointers and register the libraries once more.
void register_script_libs()
{
  // The hooks go in before the libraries are registered below, so that a function registered here
  // does not meet an unset one.
  g_scriptlib_hooks.invalidate_path_cell = invalidate_entity_path_cell;
  g_scriptlib_hooks.find_point_nearby = find_point_near_character;
  g_scriptlib_hooks.set_force_simple_shadow = set_character_simple_shadow;
  hook_up_game_sound();
  hook_up_items();
  hook_up_item_services();
  hook_up_script_ai();
  // The three shared class pointers are set before the first register call, so registration code
  // that reads them finds them filled.
  slc_global = new script_library_class("_global_slc", 0, nullptr);
  slc_num = new slc_num_t;
  slc_str = new slc_str_t;
  register_global_lib();
  register_anim_lib();
  register_entity_lib();
  register_entity_widget_lib();
  register_beam_lib();
  register_gun_lib();
  register_item_lib();
  register_scanner_lib();
  register_scene_anim_lib();
  register_signal_lib();
  register_sound_inst_lib();
  register_switch_lib();
  register_trigger_lib();
  register_vector3d_lib();
  register_widget_lib();
  register_controller_lib();
  register_mfg_lib();
  register_tarnok_lib();
  // The tests are passed by position, entity first and widget second; swapping them would still
  // compile, as both have the same type.
  register_list_lib({is_script_entity, is_script_widget});
  register_polytube_lib();
  register_ai_lib();
}
