/*
 * Runs the game as a stack of processes, each a list of states, and owns what a level needs:
 * world, HUD, cameras, settings and hooks into other systems. Each frame measures the time step,
 * advances sound and input, runs the state on top of the stack, then handles pausing and cameras;
 * render draws the result separately. A level loads in two phases within the load state, runs
 * until a quit or level change is flagged, and is then unloaded in a fixed order before the main
 * process starts over. Unloading replaces the world with an empty one, so pointers into the old
 * world must be dropped first. Hooks are plain functions that find the game through g_game_ptr and
 * cope with its absence.
 */
#include "game/game.h"

#include "ai/ai_hooks.h"
#include "game/ai_service_hooks.h"
#include "enemies/enemy_ai_makers.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "enemies/razorbat/razorbat_ai_goals.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "hero/hero_hud.h"
#include "hero/hero_item_hooks.h"
#include "entity/item_hooks.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "items/gun_beam_cache.h"
#include "entity/item.h"
#include "hero/tarnokx_ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "camera/camera_world.h"
#include "visual/geometry_manager.h"
#include "console/audio_voice.h"
#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "camera/jorby_camera.h"
#include "console/os.h"
#include "core/case_compare.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/localize_manager.h"
#include "core/random.h"
#include "core/signal.h"
#include "core/stash.h"
#include "core/stash_builder.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/sound_interface.h"
#include "game/app.h"
#include "game/demo.h"
#include "game/dialog_widget.h"
#include "game/exception_report.h"
#include "game/game_settings.h"
#include "game/scene_anim_hooks.h"
#include "game/storage_one.h"
#include "game/style_score.h"
#include "game/unlockables.h"
#include "core/error.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/platform_hooks.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "platform/master_clock.h"
#include "platform/movie/movieplayer.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "platform/gfx/vrx_list.h"
#include "platform/system_callbacks.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "script/vm_thread.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/scriptlib_hooks.h"
#include "visual/material.h"
#include "visual/vr_billboard.h"
#include "visual/vr_pmesh.h"
#include "geometry/cg_mesh.h"
#include "level/entity_maker.h"
#include "ui/entity_widget.h"
#include "ui/glider_status_widget.h"
#include "ui/hero_icon_widgets.h"
#include "ui/interface_widget.h"
#include "ui/status_widgets.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/timer_widget.h"
#include "ui/subtitles.h"
#include "ui/text_file_widget.h"
#include "ui/ui_hooks.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"
#include "world/particle_cleaner.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

game* g_game_ptr = nullptr;
bool g_fullscreen_blur = false;
// One of the switches render tests before drawing the world; loading a menu level turns it off.
bool gRenderWorld = true;
char g_movie_name[256] = {};
int global_level_counter = 0;

namespace {

// Each flow closes with GAME_STATE_END, which pops the process and lets the one beneath carry on.
const int main_flow[] = {GAME_STATE_LOAD_LEVEL, GAME_STATE_RUNNING, GAME_STATE_END};
const int play_movie_flow[] = {GAME_STATE_PLAY_MOVIE, GAME_STATE_END};
const int pause_flow[] = {GAME_STATE_PAUSED, GAME_STATE_END};


struct costume_row
{
  const char* level;
  const char* hero;
};

// hero_for_level takes the first row whose level is contained in the name, so order matters where
// one name begins another. "M2subway\\subway_ax" already matches the subway_a row; a different
// hero for it would need its row placed first.
const costume_row kivora_costumes[] = {
  {"M0menu\\menu", "fakehero"},
  {"M1origin\\origin_z", "dorrastudent"},
  {"M1origin\\origin_a", "kivorawrestle"},
  {"M1origin\\origin_b", "kivorawrestle"},
  {"M1origin\\origin_c", "kivorawrestle"},
  {"M9cityscapes\\cityscapes_a", "tarnok"},
  {"M2subway\\subway_a", "tarnok"},
  {"M2subway\\subway_ax", "tarnok"},
  {"M2subway\\subway_d", "tarnok"},
  {"M3cathedral\\cathedral_a", "tarnok"},
  {"M3cathedral\\cathedral_ax", "tarnok"},
  {"M3cathedral\\cathedral_b", "tarnok"},
  {"M3cathedral\\cathedral_c", "tarnok"},
  {"M4quillane\\quillane_a", "tarnok"},
  {"M4quillane\\quillane_b", "tarnok"},
  {"M4quillane\\quillane_c", "tarnok"},
  {"M5quest\\acme_a", "tarnok"},
  {"M5quest\\acme_c", "tarnok"},
  {"M5quest\\acme_e", "tarnok"},
  {"M9cityscapes\\cityscapes_B", "tarnok"},
  {"M9cityscapes\\cityscapes_BX", "tarnok"},
  {"M9cityscapes\\cityscapes_D", "tarnok"},
  {"M9cityscapes\\cityscapes_E", "tarnok"},
  {"M9cityscapes\\cityscapes_Q", "tarnok"},
  {"M9cityscapes\\cityscapes_R", "tarnok"},
  {"M7bronxzoo\\bronxzoo_b", "tarnok"},
  {"M7bronxzoo\\bronxzoo_c", "tarnok"},
  {"M9cityscapes\\cityscapes_G", "tarnok"},
  {"M9cityscapes\\cityscapes_H", "tarnok"},
  {"M6vantek\\vantek_b", "tarnok"},
  {"M6vantek\\vantek_bx", "tarnok"},
  {"M6vantek\\vantek_e", "tarnok"},
  {"M8bridge\\bridge_a", "tarnok"},
  {"M8bridge\\bridge_c", "tarnok"},
  {"M8bridge\\bridge_z", "tarnok"},
  {"MXtraining\\targetting", "tarnok"},
  {"MXtraining\\basic_swing", "tarnok"},
  {"MXtraining\\intermediate_swing", "tarnok"},
  {"MXtraining\\advanced_swing", "tarnok"},
  {"MXtraining\\basic_zip", "tarnok"},
  {"MXtraining\\intermediate_zip", "tarnok"},
  {"MXtraining\\advanced_zip", "tarnok"},
  {"M9cityscapes\\cityscapes_t", "tarnok"},
  {"M9cityscapes\\cityscapes_u", "tarnok"},
  {"MXtraining\\mxserious_a", "tarnok"},
  {"MXtraining\\bowling", "plrgrimbo"},
  {"M0_Arena\\M0_Arena", "tarnok"},
};
static_assert(std::size(kivora_costumes) == 47);

std::string lower(const char* text)
{
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  std::string out = text;
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Without developer options every flag reads as off.
bool flag(os_developer_options::flags_t f)
{
  return os_developer_options::instance && os_developer_options::instance->get_flag(f);
}

stringx developer_string(os_developer_options::strings_t s)
{
  return os_developer_options::instance ? os_developer_options::instance->get_string(s) : stringx();
}

// The player's rumble option, which "enable_vibrator()" honours.
bool rumble_option_on()
{
  // Starts as on, so rumble works when there is no game file to ask.
  float on = 1.0f;
  if (g_game_ptr && g_game_ptr->get_gamefile())
    g_game_ptr->get_gamefile()->get_num(pstring("VIBRATION"), on);
  return on != 0.0f;
}

std::uint64_t now()
{
  // Reads 0 until the clock is up, which makes differences between two such stamps 0 as well.
  return g_master_clock_is_up && master_clock::instance ? console::os::get_time() : 0;
}

void set_level_names(const char* scene, const char* stash)
{
  // A null or empty name leaves the stored one alone, so a caller can change the scene and keep
  // the stash. Longer names are cut to the buffer.
  if (scene && *scene)
    std::snprintf(g_scene_name, sizeof g_scene_name, "%s", scene);
  if (stash && *stash)
    std::snprintf(g_stash_name, sizeof g_stash_name, "%s", stash);
}

void set_skip_count(int count)
{
  if (app::instance)
    app::instance->set_skip_count(count);
}

bool game_is_paused()
{
  return g_game_ptr && g_game_ptr->get_cur_state() == GAME_STATE_PAUSED;
}

widget* game_script_widget_holder()
{
  return g_game_ptr ? g_game_ptr->get_script_widget_holder() : nullptr;
}

bool game_keeps_widget(const widget* w)
{
  return g_game_ptr && g_game_ptr->keeps_widget(w);
}

float game_frame_time()
{
  return g_game_ptr ? g_game_ptr->get_last_dt() : 0.0f;
}

hud_placement game_placement(const pstring& name)
{
  // Without a game the placement is all zeros.
  if (!g_game_ptr)
    return {};
  return {g_game_ptr->get_interface_pos_x(name), g_game_ptr->get_interface_pos_y(name),
          g_game_ptr->get_interface_width(name), g_game_ptr->get_interface_height(name)};
}

// The score stays hidden while a demo plays, even with the option on.
bool game_shows_score() { return show_style_score() && !(g_game_ptr && g_game_ptr->is_demo_playing()); }

void game_freeze_heroes()
{
  if (g_game_ptr && !g_game_ptr->is_hero_frozen())
    g_game_ptr->freeze_hero(true);
}

interface_widget* game_hud() { return g_game_ptr ? g_game_ptr->get_interface_widget() : nullptr; }

int game_style_score() { return static_cast<int>(style_get_score()); }

bool game_hero_setting(const pstring& name, float& value)
{
  return g_game_ptr && g_game_ptr->get_gamefile() && g_game_ptr->get_gamefile()->get_num(name, value);
}

bool game_cheat_state(int row)
{
  return g_game_ptr && g_game_ptr->get_gamefile() && g_game_ptr->get_gamefile()->cheat_get_state(row);
}

int game_saved_webbing() { return g_status_webbing_point; }

bool game_hero_swinging(const entity* hero)
{
  // A missing hero, missing AI or another kind of locomotion ends the chain in null and counts as
  // not swinging.
  const ai_interface* ai = hero ? hero->ai_ifc() : nullptr;
  const auto* loco = ai ? dynamic_cast<const ai_locomotion_tarnok*>(ai->get_locomotion()) : nullptr;
  return loco && loco->swinging();
}

bool game_grimbo_mode() { return g_game_ptr && (g_game_ptr->in_grimbo_mode() || g_game_ptr->in_brel_grimbo_mode()); }

camera* game_view_camera() { return g_game_ptr ? g_game_ptr->get_current_view_camera(0) : nullptr; }

bool game_invert_camera_look()
{
  float v = 0.0f;
  // A setting that cannot be read counts as not inverted.
  return game_hero_setting(pstring("INVERT_CAMERA_LOOK"), v) && v != 0.0f;
}

void game_load_head_icon(const char* name, bool stealth)
{
  interface_widget* hud = game_hud();
  if (!hud)
    return;
  if (stealth)
    hud->get_status().load_stealth_head(name);
  else
    hud->get_status().load_hero_head(name);
}

}

// These are templates: push_process copies one and restarts the copy. The 3, 2 and 2 are the
// lengths of the flows and must change with them, as get_cur_state uses the count as its bound.
game_process main_process = {"main", main_flow, 0, 3, 0.0f, 0};
game_process play_movie_process = {"play_movie", play_movie_flow, 0, 2, 0.0f, 0};
game_process pause_process = {"pause", pause_flow, 0, 2, 0.0f, 0};

const char* hero_for_level(const stringx& level_name)
{
  // Both sides are lowered, so case does not matter. A level that no row matches is logged and
  // gets "tarnok".
  const std::string level = lower(level_name.c_str());
  for (const costume_row& row : kivora_costumes)
    if (level.find(lower(row.level)) != std::string::npos)
      return row.hero;
  debug_print("Unable to find costume for level(%s)", level_name.c_str());
  return "tarnok";
}

namespace
{
bool game_on_menu_level() { return g_game_ptr && g_game_ptr->is_menu_level(); }

// The developer cameras' lines, in white.
void game_post_camera_message(const stringx& text, float seconds)
{
  if (g_game_ptr)
    g_game_ptr->post_message(text, seconds);
}

// Nothing clears the game's controller-present mark, so only a pause stops the controllers.
bool game_controllers_may_signal() { return g_game_ptr && !g_game_ptr->is_paused(); }

// The playable villain's drones get the razorbat goals their AI file did not give them.
ai_goal* make_villain_goal(const char* type_name, ai_interface* drone)
{
  // A type name other than these two returns null; otherwise the caller receives a newly allocated
  // goal.
  const std::string type = type_name;
  if (type == "RAZORBAT_COMBAT")
    return new razorbat_combat_ai_goal(drone);
  if (type == "RAZORBAT_REPAIR")
    return new razorbat_repair_ai_goal(drone);
  return nullptr;
}

// A level's end leaves a signal source with no callbacks and nothing raised.
void clear_signal_source(signaller& s)
{
  // Both the callbacks and the raised marks go, so nothing from the old level can fire in the next
  // one.
  s.clear_callbacks();
  s.clear_signals();
  s.raised[0] = 0;
  s.raised[1] = 0;
}
} // namespace

// Installs the hooks first, then picks the level names, builds the entity maker, world and
// settings, and pushes the main process. The level itself is not loaded here; that happens when
// the first frames run the load state.
game::game()
{
  construct_script_controllers();
  g_scriptlib_hooks.menu_level = game_on_menu_level;
  g_camera_world_hooks.post_message = game_post_camera_message;
  g_chase_camera_hooks.cheat_state = game_cheat_state;
  g_chase_camera_hooks.current_view_camera = game_view_camera;
  g_chase_camera_hooks.invert_camera_look = game_invert_camera_look;
  g_chase_camera_hooks.villain_mode = game_grimbo_mode;
  g_scriptlib_hooks.controllers_may_signal = game_controllers_may_signal;
  // The platform hooks look the game up at each call instead of capturing this object, and answer
  // false or do nothing without one.
  g_platform_hooks.level_loaded = [] { return g_game_ptr && g_game_ptr->is_level_loaded(); };
  g_platform_hooks.request_quit = [] {
    if (g_game_ptr)
      g_game_ptr->set_quit(true);
  };
  g_platform_hooks.plays_villain = [] {
    return g_game_ptr && (g_game_ptr->in_grimbo_mode() || g_game_ptr->in_brel_grimbo_mode());
  };
  g_platform_hooks.crash_level = crash_level_name;
  g_platform_hooks.demo_control = [](int control, float* value, bool delta) {
    g_demo.demo_get_control(control, value, delta);
  };
  frame_stamp = now();
  level_start_stamp = frame_stamp;
  // The first level comes from the stash builder if it runs, else from the smoke test, else from
  // the developer strings.
  if (g_stash_creator) {
    set_level_names(g_stash_creator_scene, g_stash_creator_stash);
  } else if (flag(os_developer_options::SMOKE_TEST)) {
    // The option gives the seconds per smoke test level; 0 or an unset option means 2.
    const int seconds = developer_int(os_developer_options::SOAK_SMOKE, 0);
    smoke = std::make_unique<smoke_test>(smoke_test_levels, seconds != 0 ? static_cast<float>(seconds) : 2.0f);
    g_smoke_test = smoke.get();
    set_level_names(smoke->current_scene(), smoke->current_archive());
  } else
    set_level_names(developer_string(os_developer_options::SCENE_NAME).c_str(),
                    developer_string(os_developer_options::STASH_NAME).c_str());
  maker = std::make_unique<entity_maker>();
  g_entity_maker = maker.get();
  g_world_hooks.style_init = style_init;
  g_world_hooks.style_poll = style_poll;
  g_world_hooks.style_add_move = style_add_move;
  g_item_game_hooks.grimbo_mode = game_grimbo_mode;
  g_grimbo_hooks.hero_swinging = game_hero_swinging;
  g_world_hooks.clean_up_particles = clean_up_world_particles;
  g_world_hooks.check_item_pickups = item::check_world_pickups;
  install_hero_item_hooks();
  install_gun_beam_hooks();
  g_world_hooks.place_hero_icons = update_kivora_interface;
  install_scene_anim_hooks(*this);
  install_ai_hooks();
  install_ai_service_hooks();
  install_hero_ai_makers();
  g_hero_hooks = {game_hero_setting, game_cheat_state, game_saved_webbing, game_load_head_icon};
  g_hero_hooks.make_glider_widget = make_glider_widget;
  g_hero_hooks.delete_glider_widget = delete_glider_widget;
  g_hero_hooks.make_icon = make_hero_icon;
  g_hero_hooks.make_villain_goal = make_villain_goal;
  install_enemy_ai_makers();
  g_ui_hooks = {game_is_paused,   game_script_widget_holder, game_keeps_widget, get_level_time,
                game_frame_time,  game_placement,            game_shows_score,  game_freeze_heroes,
                game_hud,         game_style_score,          style_get_move_name,      game_grimbo_mode};
  g_hero_hud = &interface_hero_hud();
  world = new world_dynamics_system;
  g_world_ptr = world;
  // own_settings keeps the game's own object alive, while settings is the pointer in use, which
  // set_gamefile may aim at another object without taking ownership.
  own_settings = std::make_unique<game_settings>();
  settings = own_settings.get();
  if (geometry_manager::instance)
    geometry_manager::instance->restore();
  if (localize_manager::instance)
    localize_manager::instance->build_var_table();
  system_date = sys_time_stuct{};
  push_process(main_process);
  frame_stamp = now();
  fill_unlockables();
  settings->reset_bc();
  // The level-warp flag decides this cheat row at start-up, so the row is also switched off when
  // the flag is off. The matrix cheat is then copied to its emulator from the same settings.
  settings->cheat_set_state(levels_cheat_row, flag(os_developer_options::LEVEL_WARP));
  follow_matrix_cheat();
  if (input_mgr::instance)
    input_mgr::instance->get_rumble_manager()->set_option_check(rumble_option_on);
  setup_input_registrations();
  setup_inputs();
  last_loaded_level = -1;
  startup_sound_mode = soxGetSpeakerMode() == SOX_SPEAKER_MONO ? 0 : 1;
}

// Takes the hooks out again, mostly after checking that they still point at this game's functions,
// so a replacement installed since is left alone. The order matters: the world goes while the
// entity maker and the hero hooks still exist.
game::~game()
{
  if (g_camera_world_hooks.post_message == game_post_camera_message)
    g_camera_world_hooks.post_message = nullptr;
  // One pointer stands for the whole group of four, which the constructor installs together.
  if (g_chase_camera_hooks.current_view_camera == game_view_camera)
  {
    g_chase_camera_hooks.cheat_state = nullptr;
    g_chase_camera_hooks.current_view_camera = nullptr;
    g_chase_camera_hooks.invert_camera_look = nullptr;
    g_chase_camera_hooks.villain_mode = nullptr;
  }
  if (g_scriptlib_hooks.menu_level == game_on_menu_level)
    g_scriptlib_hooks.menu_level = nullptr;
  if (g_scriptlib_hooks.controllers_may_signal == game_controllers_may_signal)
    g_scriptlib_hooks.controllers_may_signal = nullptr;
  remove_scene_anim_hooks(*this);
  remove_ai_service_hooks();
  remove_ai_hooks();
  // Settings go before the level, so unload_current_level sees a null pointer and skips releasing
  // the storage units.
  own_settings.reset();
  settings = nullptr;
  // The global is cleared before the object dies, so crash_level_name falls back to the remembered
  // name.
  if (g_smoke_test == smoke.get())
    g_smoke_test = nullptr;
  smoke.reset();
  if (world) {
    // Unloading leaves a fresh empty world behind, so the delete below is needed whether or not a
    // level was loaded.
    if (level_loaded)
      unload_current_level();
    if (g_world_ptr == world)
      g_world_ptr = nullptr;
    delete world;
    world = nullptr;
  }
  // Only after the level: the hero's locomotion takes its glider widget out of the HUD
  // through these as it goes.
  if (g_hero_hooks.get_setting == game_hero_setting)
    g_hero_hooks = {};
  if (g_entity_maker == maker.get())
    g_entity_maker = nullptr;
  maker.reset();
  if (g_world_hooks.style_poll == style_poll) {
    g_world_hooks.style_init = nullptr;
    g_world_hooks.style_poll = nullptr;
    g_world_hooks.style_add_move = nullptr;
  }
  if (g_item_game_hooks.grimbo_mode == game_grimbo_mode)
    g_item_game_hooks.grimbo_mode = nullptr;
  if (g_grimbo_hooks.hero_swinging == game_hero_swinging)
    g_grimbo_hooks.hero_swinging = nullptr;
  if (g_world_hooks.clean_up_particles == clean_up_world_particles)
    g_world_hooks.clean_up_particles = nullptr;
  if (g_world_hooks.check_item_pickups == item::check_world_pickups)
    g_world_hooks.check_item_pickups = nullptr;
  remove_hero_item_hooks();
  remove_gun_beam_hooks();
  if (g_world_hooks.place_hero_icons == update_kivora_interface)
    g_world_hooks.place_hero_icons = nullptr;
  if (g_ui_hooks.game_paused == game_is_paused)
    g_ui_hooks = {};
  if (g_hero_hud == &interface_hero_hud())
    g_hero_hud = nullptr;
  // Catches a level context opened by the first load phase when no unload has closed it.
  if (level_context_open && file_manager::instance)
    file_manager::instance->clear_level_context();
  message_board_clear();
  destruct_script_controllers();
}

void game::frame_advance()
{
  const float t = std::min(measured_frame_time, max_tick_time);
  // A running average that takes a tenth of each new frame: an average of 0.016 and a frame of
  // 0.036 give 0.1 * (0.144 + 0.036) = 0.018.
  avg_frame_time = 0.1f * (9.0f * avg_frame_time + t);
  min_frame_time = std::min(min_frame_time, t);
  max_frame_time_seen = std::max(max_frame_time_seen, t);
  // The extremes creep one percent towards the average each frame, so an old spike fades: a
  // minimum of 0.010 with an average of 0.020 becomes 0.0101.
  min_frame_time = 0.01f * (99.0f * min_frame_time + avg_frame_time);
  max_frame_time_seen = 0.01f * (99.0f * max_frame_time_seen + avg_frame_time);
  frame_advance_level();
  subtitles_poll();
}

// Input is scanned before the state runs, so the state sees this frame's buttons. Cameras come
// last and follow the world's new positions.
void game::frame_advance_level()
{
  update_first_script_controller();
  if (input_mgr::instance)
    input_mgr::instance->scan_devices();
  const std::uint64_t stamp = now();
  float dt = static_cast<float>(static_cast<double>(stamp - frame_stamp) / static_cast<double>(console::os::timer_clock));
  // A frame lock of 30 makes each step 1/30 s whatever the real time was; 0 uses the measured
  // time.
  const int frame_lock = developer_int(os_developer_options::FRAME_LOCK, 0);
  if (frame_lock > 0)
    dt = 1.0f / static_cast<float>(frame_lock);
  // A long stall, such as a level load, is cut to one step of at most max_frame_time, so the
  // simulation does not leap.
  dt = std::min(dt, max_frame_time);
  frame_stamp = stamp;
  last_dt = dt;

  soxFrameAdvance(dt);
  if (input_mgr::instance)
    input_mgr::instance->frame_advance(dt);
  update_menu_controls();
  if (dt != 0.0f)
    game_clock::frame_advance(dt);

  // The state is read once, so a process pushed or popped by its handler takes effect in the next
  // frame.
  switch (get_cur_state()) {
  case GAME_STATE_LOAD_LEVEL:
    advance_state_load_level(dt);
    break;
  case GAME_STATE_PLAY_MOVIE:
    advance_state_play_movie(dt);
    break;
  case GAME_STATE_RUNNING:
    advance_state_running(dt);
    break;
  case GAME_STATE_PAUSED:
    advance_state_paused(dt);
    break;
  case GAME_STATE_SKIP:
    go_next_state();
    break;
  case GAME_STATE_END:
    pop_process();
    break;
  default:
    break;
  }
  if (!paused)
    update_music(dt);
  handle_cameras(dt);
  // render holds the world back while the intro is pending; five seconds after the level start
  // that ends, unless the level is already complete.
  if (seconds_since(level_start_stamp) > 5.0 && !level_complete)
    intro_pending = false;
}

void game::push_process(const game_process& process)
{
  // The stack holds copies, so the templates keep their starting values and the same process can
  // be pushed again.
  process_stack.push_back(process);
  process_stack.back().step = 0;
  process_stack.back().time = 0.0f;
}

void game::pop_process()
{
  if (!process_stack.empty())
    process_stack.pop_back();
}

void game::go_next_state()
{
  // May land on GAME_STATE_END; the process then stays on the stack until the next frame pops it.
  if (!process_stack.empty())
    ++process_stack.back().step;
}

int game::get_cur_state() const
{
  if (process_stack.empty())
    return 0;
  const game_process& top = process_stack.back();
  // A step outside the flow gives 0, the same answer as an empty stack.
  return top.step >= 0 && top.step < top.count ? top.flow[top.step] : 0;
}

void game::advance_state_load_level(float)
{
  vrxResetDisplay();
  vrxRelockAllTextures();
  level_name = g_scene_name;
  // The first phase sets second_phase, so the second normally follows within this same call and
  // the flow moves on to running.
  if (!level_loaded && !second_phase)
    load_this_level();
  if (second_phase) {
    load_this_level2();
    second_phase = false;
    vrxResetDisplay();
    set_skip_count(app::skip_after_load);
    go_next_state();
  }
}

// Every queued movie in order, each to its end or its skip.
void game::advance_state_play_movie(float)
{
  while (!movie_queue.empty()) {
    const stringx name = movie_queue.front();
    // The name leaves the queue before the movie plays, so a movie that is refused or fails to
    // start is not tried again. The loop blocks until the queue is empty.
    movie_queue.erase(movie_queue.begin());
    play_movie(name.c_str());
  }
  go_next_state();
}

namespace {

bool is_logo_movie(const char* name)
{
  return stricmp(name, "MOVIES\\MORVANEX") == 0 || stricmp(name, "MOVIES\\QUENDRAL") == 0;
}

}  // namespace

// Plays one movie to its end inside its own loop. True means the player skipped it; false covers a
// normal end, a refusal and a movie that did not start.
bool game::play_movie(const char* name)
{
  const bool was_demo = demo_playing;
  demo_playing = false;
  // In either villain mode just the two logo movies play, unless a movie or animatics flag is set
  // or a demo was playing. That is why the demo mark is read before it is cleared.
  if ((in_grimbo_mode() || in_brel_grimbo_mode()) && !is_logo_movie(name) && movie_flag == 0 && animatics_flag == 0 &&
      !was_demo)
    return false;
  if (flag(os_developer_options::NO_MOVIES))
    return false;
  // The buffer needs room for the terminator, so 255 characters is the longest name that passes.
  // Longer ones are refused instead of being cut to a different name.
  if (std::strlen(name) >= sizeof g_movie_name) {
    error("Movie name too long (%zu characters): %.64s...", std::strlen(name), name);
    return false;
  }
  std::snprintf(g_movie_name, sizeof g_movie_name, "%s", name);
  movie_start = true;
  for (;;) {
    // The system gets its turn on each pass, since the game's own frame loop stands still while
    // the movie plays.
    system_idle();
    if (movie_start) {
      movie_start = false;
      if (movieplayer::instance)
        movieplayer::instance->play(g_movie_name, true, true);
      continue;
    }
    movieplayer* player = movieplayer::instance;
    // Also reached right after the start if there is no player or the movie did not begin, so the
    // loop cannot hang on a missing movie.
    if (!player || !player->is_playing()) {
      vrxResetDisplay();
      return false;
    }
    if (skip_button_check()) {
      player->stop();
      vrxResetDisplay();
      return true;
    }
    player->start_frame();
    player->end_frame();
  }
}

void game::set_default_volumes()
{
  soxxSetVolume(SOX_MOVIE, 0.75f);
  soxxSetVolume(SOX_MUSIC, 0.65f);
  soxxSetVolume(SOX_VOICE, 1.0f);
  soxxSetVolume(SOX_SFX, 0.65f);
}


void game::advance_state_running(float dt)
{
  // With FORCE_WIN set the running state does nothing at all, not even a quit or a level change.
  if (developer_int(os_developer_options::FORCE_WIN, 0) != 0)
    return;
  // Quit is tested before a level change. Both unload here, between world updates, so no entity is
  // deleted in the middle of its own update.
  if (quit) {
    unload_current_level();
    soft_reset_process();
    return;
  }
  if (level_change) {
    // Cleared first, so the restarted process does not unload the new level for the same request.
    level_change = false;
    unload_current_level();
    soft_reset_process();
    return;
  }
  // A single step lets one world update through a frozen world and then uses itself up.
  if (!world_freeze || single_step) {
    world->frame_advance(dt);
    single_step = false;
  } else {
    // In a frozen world the active entities still close their frame, and the user camera and scene
    // analyzer keep running, so the view can move around a still scene.
    for (entity* e : world->get_active_entities())
      if (e)
        e->frame_done();
    world->usercam_frame_advance(dt);
    world->scene_analyzer_frame_advance(dt);
  }
  frame_advance_game_overlays(dt);
  if (listening_mic)
    listening_mic->adjust_listener();
  // Runs after the microphone, so the hero's position wins whenever the hero-centred mode applies.
  place_listener_at_hero();
  if (board)
    board->frame_advance(dt);
}

void game::place_listener_at_hero()
{
  const entity* hero = world->get_hero_ptr(0);
  // The hero stops being the ear while the scripted camera is on or a developer camera state is
  // set; the position set earlier in the frame then stands.
  if (!hero_centric_mic || !hero || world->is_jorby_cam_on() || developer_int(os_developer_options::CAMERA_STATE, 0) != 0)
    return;
  const vector3d& p = hero->get_abs_position();
  const float position[3] = {p.x, p.y, p.z};
  soxSetListenerPosition(position);
}

void game::advance_state_paused(float)
{
  // Repeated on each paused frame, so vibration started after the pause began is stopped too.
  if (rumble_manager* rumble = current_rumble())
    rumble->stop_vibration();
  if (controller_unplugged_msg) {
    // The reconnect message holds until START on a connected controller.
    if (is_button_pressed(start_axis)) {
      dialog_widget::play_confirm_sound();
      // A pause caused by the missing controller ends here. One that began as a menu pause loses
      // just the message and goes back to the menu.
      if (!menu_pause)
        unpause();
      controller_unplugged_msg = false;
    }
    return;
  }
  if (!pause_menu_object() || !world->get_pause_menu_instance()) {
    go_next_state();
    return;
  }
  // The instance stays suspended so that the level's script passes leave it alone; its
  // threads run only here, or the menu could never resume the game.
  world->get_pause_menu_instance()->run(true);
}

void game::soft_reset_process()
{
  process_stack.clear();
  push_process(main_process);
  // Pushed on top of the main process, so queued movies play before the next level loads.
  if (!movie_queue.empty())
    push_process(play_movie_process);
}

bool game::pause_process_on_top() const
{
  // Compares the flow and not the state, so it stays true for the frame in which a finished pause
  // waits at its end state.
  return !process_stack.empty() && process_stack.back().flow == pause_flow;
}

script_object* game::pause_menu_object() const
{
  return world ? world->get_pause_menu_object() : nullptr;
}

// Adds a thread for the named method to the menu's instance. A missing menu, method or thread is
// logged and returns null, which pause treats as a reason not to open.
vm_thread* game::start_pause_menu_function(const char* name)
{
  script_object* object = pause_menu_object();
  script_object::instance* inst = world->get_pause_menu_instance();
  if (!object || !inst) {
    debug_print("Warning: pause_menu script object is missing. No pause for you.");
    return nullptr;
  }
  const int index = object->find_func(stringx(name));
  if (index < 0) {
    debug_print("Warning: pause_menu script object lacks an %s method.", name);
    return nullptr;
  }
  vm_thread* thread = object->add_thread(inst, index);
  if (!thread)
    debug_print("Warning: unable to call pause_menu::%s", name);
  return thread;
}

// Nothing takes the controller-present mark away (an inserted controller only sets it
// again), so a pause always opens the menu; a missing controller is shown by a script
// turning the reconnect message on, which the paused state then holds.
void game::pause()
{
  // Scripts can disable pausing, but a missing controller gets through regardless.
  if (pause_disabled && controller_present)
    return;
  menu_pause = controller_present;
  if (!controller_present)
    controller_unplugged_msg = true;
  // Pausing twice resumes, so callers that want a new pause call unpause first.
  if (paused) {
    unpause();
    return;
  }
  // A slow level stops drawing its world behind the menu; with the controller missing the world
  // stays visible.
  render_world = !controller_present || !runs_slowly();
  // The blur is stored whole and its amount zeroed, so the menu is not smeared; unpause puts it
  // back.
  saved_blur = blur;
  blur.amount = 0.0f;
  if (controller_present && !start_pause_menu_function("activate()"))
    return;
  menu_open = controller_present;
  push_process(pause_process);
  soxPauseAllSounds();
  paused = true;
  rumble_manager* rumble = current_rumble();
  // The effect in progress is recorded before it is stopped, so unpause can start it again.
  rumble_saved = rumble && rumble->is_playing();
  if (rumble_saved) {
    rumble->get_current_rumble_info(saved_rumble);
    rumble->stop_vibration();
  }
}

void game::unpause()
{
  if (!paused)
    return;
  soxUnpauseAllSounds();
  // The menu is closed and the flow advanced just when the pause state is still current; if it has
  // already moved on, only sound, rumble, blur and flags are restored.
  if (get_cur_state() == GAME_STATE_PAUSED) {
    // The instance stays suspended; this one thread runs in the level's next script pass.
    // A menu the pause opened is closed however the pause ends: a controller pulled out
    // meanwhile turns it into the reconnect message's, which never opens one.
    if (menu_open)
      if (vm_thread* thread = start_pause_menu_function("deactivate()"))
        thread->set_suspended(false);
    go_next_state();
  }
  menu_open = false;
  rumble_manager* rumble = current_rumble();
  // Only an effect marked as resumable is started again.
  if (rumble_saved && rumble && saved_rumble.resumable) {
    rumble->vibrate(saved_rumble);
    rumble_saved = false;
  }
  std::copy(saved_blur.color, saved_blur.color + 3, blur.color);
  blur.amount = saved_blur.amount;
  paused = false;
  render_world = true;
}

void game::begin_level_complete_screens()
{
  // From here render leaves the world out, and the pending intro is no longer ended by time.
  level_complete = true;
  stop_and_allow_rumble();
}

rumble_manager* game::current_rumble()
{
  return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr;
}

void game::stop_and_allow_rumble()
{
  rumble_manager* rumble = current_rumble();
  if (!rumble)
    return;
  rumble->stop_vibration();
  rumble->set_vibration_allowed(true);
}

namespace {

// The scripted camera's view: the entity its scene tracks move.
camera* jorby_view(const world_dynamics_system& world)
{
  entity* e = world.get_jorby_camera_entity();
  return e && e->is_a_camera() ? static_cast<camera*>(e) : nullptr;
}

}  // namespace

void game::freeze_hero(bool frozen)
{
  // Asking for the state already in force does nothing. This keeps each AI's push_disable matched
  // by one pop_disable; a second push would leave the hero disabled after one release.
  if (frozen == hero_frozen || !world)
    return;
  for (int i = 0; i < world->get_num_heroes(); ++i)
  {
    entity* hero = world->get_hero_ptr(i);
    if (!hero)
      continue;
    hero->set_ext_flag(EXFLAG_INVULNERABLE, frozen);
    if (ai_interface* ai = hero->ai_ifc())
      frozen ? ai->push_disable() : ai->pop_disable();
  }
  hero_frozen = frozen;
}

void game::enable_jorby_cam(bool on, bool sync, float priority, float return_time)
{
  if (!world)
    return;
  jorby_camera& cam = *world->get_jorby_camera();
  // The return time is stored even when the priority test below turns the request down.
  cam.set_return_blend_time(return_time);
  // Switching on needs at least the current priority, switching off exactly the current one. At
  // priority 5, a request to switch on with 3 is ignored and with 5 is taken, while switching off
  // with 3 leaves the camera on.
  if (on ? priority < cam.get_priority() : priority != cam.get_priority())
    return;
  // Starting from the current view avoids a jump when the scripted camera takes over.
  if (sync && current_camera)
    cam.sync(*current_camera);
  world->enable_jorby_cam(on, priority);
  cam.camera_set_collide_with_world(false);
}

void game::set_fog_color(const vector4d& c)
{
  if (world)
    world->set_fog_color(c);
}

vector4d game::get_fog_color() const { return world ? world->get_fog_color() : vector4d{1.0f, 1.0f, 1.0f, 1.0f}; }

void game::set_fog_distance(float start, float end)
{
  if (world)
    world->set_fog_distance(start, end);
}

float game::get_fog_start_distance() const { return world ? world->get_fog_start_distance() : 0.0f; }

float game::get_fog_end_distance() const { return world ? world->get_fog_end_distance() : 0.0f; }

std::uint32_t game::motion_blur_color() const
{
  // Values below 0 become 0 and those above 1 become 255. Colour (1, 0.5, 0) with amount 0.25
  // gives bytes 255, 127, 0 and 63, packed as 0xFF7F003F with the amount lowest.
  const auto byte = [](float v) -> std::uint32_t {
    const float scaled = v * 255.0f;
    return scaled > 0.0f ? static_cast<std::uint32_t>(std::min(scaled, 255.0f)) : 0u;
  };
  return byte(blur.color[0]) << 24 | byte(blur.color[1]) << 16 | byte(blur.color[2]) << 8 | byte(blur.amount);
}

void game::enqueue_movie(const char* name)
{
  // Only queues the name; soft_reset_process pushes the process that plays the queue.
  movie_queue.emplace_back(name);
}

void game::handle_cameras(float dt)
{
  if (!level_loaded)
    return;
  // Pausing and single steps are settled first, so the cameras see this frame's outcome.
  handle_start_and_insertion(dt);
  advance_cameras(dt);
}

void game::set_current_camera(camera* cam, bool reset)
{
  current_camera = cam;
  // With reset a game camera starts afresh; without it the camera carries on from where it was.
  // The listener follows the camera, and a null camera leaves none.
  if (cam && reset && cam->is_a_game_camera())
    static_cast<game_camera*>(cam)->set_started(false);
  listening_mic = cam ? cam->get_listener() : nullptr;
}

camera* game::get_current_view_camera(int player) const
{
  // While the view is the first hero camera, each player gets the camera of their own index. Any
  // other view is shared by all players.
  if (world && current_camera && current_camera == world->get_player_camera(0))
    return world->get_player_camera(player);
  return current_camera;
}

void game::hand_back_cameras(const entity& jorby)
{
  if (!world)
    return;
  const vector3d at = jorby.get_rel_po().get_position();
  for (int i = 0; i < world_dynamics_system::max_players; ++i)
    if (camera* cam = world->get_player_camera(i))
    {
      // Only the position is taken over, so each player camera keeps its orientation. The chase
      // camera then takes this place as its start.
      po moved = cam->get_rel_po();
      moved.set_position(at);
      cam->set_rel_po(moved);
    }
  if (camera* chase = world->get_player_camera(0); chase && chase->get_flavor() == TARNOK_CAMERA)
    static_cast<tarnok_camera*>(chase)->set_start_position();
}

namespace {

constexpr int control_show_debug_info = 65;
constexpr int control_show_memory_budget = 69;
constexpr int control_user_cam_to_chase_cam = 88;
// The camera editor's step to the next (or the previous) view camera.
constexpr int control_step_view_camera = 89;

void toggle_developer_flag(os_developer_options::flags_t flag)
{
  if (os_developer_options::instance)
    os_developer_options::instance->set_flag(flag, !os_developer_options::instance->get_flag(flag));
}

}  // namespace

void game::advance_cameras(float dt)
{
  if (!world || !input_mgr::instance)
    return;
  if (input_mgr::instance->get_control_delta(control_show_debug_info) == 1.0f)
    toggle_developer_flag(os_developer_options::SHOW_DEBUG_INFO);
  if (input_mgr::instance->get_control_delta(control_show_memory_budget) == 1.0f)
    toggle_developer_flag(os_developer_options::SHOW_MEMORY_BUDGET);
  if (input_mgr::instance->get_control_delta(control_user_cam_to_chase_cam) == 1.0f && entity_manager::instance) {
    entity* user = entity_manager::instance->find_entity(entity_id("USER_CAM"), IGNORE_FLAVOR, false);
    entity* chase = entity_manager::instance->find_entity(entity_id("CHASE_CAM"), IGNORE_FLAVOR, false);
    // The user camera jumps to the chase camera's place but keeps its own orientation; both must
    // exist.
    if (user && chase) {
      po moved = user->get_rel_po();
      moved.set_position(chase->get_abs_position());
      user->set_rel_po(moved);
    }
  }
  camera* first_hero_camera = world->get_player_camera(0);
  if (developer_flag(os_developer_options::CAMERA_EDITOR)) {
    // A press, not a release: the control then stands where it moved to.
    const float moved = input_mgr::instance->get_control_delta(control_step_view_camera);
    if (moved != 0.0f && moved == input_mgr::instance->get_control_state(control_step_view_camera))
      step_view_camera(moved);
  }
  // Game cameras move while time runs or for a single step. In a frozen world just the user or AI
  // camera moves, through the branch further down.
  if (dt != 0.0f && (!world_freeze || single_step)) {
    camera* jorby = jorby_view(*world);
    if (world->is_jorby_cam_on() && jorby) {
      // Remembered so that a later frame, finding the scripted camera off, knows the view still
      // has to be handed back.
      hero_camera = jorby;
      set_current_camera(jorby, true);
      current_camera->frame_advance(dt);
    } else {
      // The first hero camera is left out because the loop over the heroes advances it; otherwise
      // it would move twice in a frame.
      if (current_camera && current_camera != first_hero_camera)
        current_camera->frame_advance(dt);
      // An externally controlled camera keeps the view until it is released. The hand-back happens
      // once, as it sets hero_camera to the first hero camera.
      if (!(current_camera && current_camera->get_flag(EFLAG_EXTERNALLY_CONTROLLED)) && hero_camera != first_hero_camera)
        return_to_hero_cameras();
    }
    for (int i = 0; i < world->get_num_heroes(); ++i)
      if (camera* cam = world->get_player_camera(i))
        cam->frame_advance(dt);
  } else if (current_camera && (current_camera == world->get_user_camera_set().cam ||
                                current_camera == world->get_ai_camera())) {
    current_camera->frame_advance(dt);
  }
  // Done after all camera movement, so the geometry pipe gets the final view of the frame.
  if (current_camera)
    current_camera->adjust_geometry_pipe(false);
}

// The camera editor's views in turn: the hero camera, then the world's free-look, AI-tracking,
// sniper and interpolating cameras; a press steps one way or the other, taken at once.
void game::step_view_camera(float step)
{
  if (step == 0.0f)
    return;
  camera* first_hero_camera = world->get_player_camera(0);
  camera* const views[] = {first_hero_camera, world->get_mouselook_camera(), world->get_ai_camera(),
                           world->get_sniper_camera(), world->get_interp_camera()};
  const int count = static_cast<int>(std::size(views));
  const auto shown = std::find(std::begin(views), std::end(views), current_camera);
  // A camera outside the list counts as the first entry. With five views, stepping back from 0
  // gives (0 + 4) % 5 = 4, and views that do not exist are passed over.
  int at = shown == std::end(views) ? 0 : static_cast<int>(shown - std::begin(views));
  do
    at = (at + (step > 0.0f ? 1 : count - 1)) % count;
  while (!views[at]);
  set_current_camera(views[at], views[at] != first_hero_camera);
}

// The remembered camera hands its view to the hero cameras, which blend back to their
// normal places over the scripted camera's return time.
void game::return_to_hero_cameras()
{
  camera* first_hero_camera = world->get_player_camera(0);
  // If another camera has the view by now, it keeps it and just the hero cameras are prepared.
  if (current_camera == hero_camera)
    set_current_camera(first_hero_camera, false);
  const float return_time = world->get_jorby_camera()->get_return_blend_time();
  for (int i = 0; i < world->get_num_heroes(); ++i) {
    camera* cam = world->get_player_camera(i);
    if (!cam)
      continue;
    // Each camera first copies the remembered view and then blends to normal, so the move starts
    // where the picture is now. A return time of 0 skips the blend.
    if (hero_camera)
      cam->sync(*hero_camera);
    if (cam->get_flavor() == TARNOK_CAMERA && return_time > 0.0f)
      static_cast<tarnok_camera*>(cam)->set_normal_mode(return_time, false);
  }
  hero_camera = first_hero_camera;
}

namespace {

constexpr int control_start = 132;
constexpr int control_freeze = 63;
constexpr int control_step = 64;
constexpr int control_step_guard = 115;

float control_delta(int id)
{
  return input_mgr::instance ? input_mgr::instance->get_control_delta(id) : 0.0f;
}

float control_state(int id)
{
  return input_mgr::instance ? input_mgr::instance->get_control_state(id) : 0.0f;
}

bool any_controller_connected()
{
  for (input_device::device_id_t id = 1; id <= 8; ++id) {
    const input_device* device = input_mgr::instance ? input_mgr::instance->get_device(id) : nullptr;
    if (device && device->is_connected())
      return true;
  }
  return false;
}

}  // namespace

// Turns controller and START input into pauses. The cooldown keeps one press from acting twice,
// and the order below matters: a removed controller is handled before an inserted one, and both
// before START.
void game::handle_start_and_insertion(float dt)
{
  pause_cooldown = std::max(0.0f, pause_cooldown - dt);
  if (control_delta(control_freeze) == 1.0f)
    world_freeze = !world_freeze;
  // Set after the state has run, so the cameras step in this frame and the world in the next.
  if (control_delta(control_step) == 1.0f && control_state(control_step_guard) == 0.0f)
    single_step = true;
  // A script may raise the reconnect message while the game runs; this opens the paused state that
  // holds it.
  if (controller_unplugged_msg && get_cur_state() != GAME_STATE_PAUSED) {
    pause_cooldown = 1.5f;
    unpause();
    pause();
  }
  float disconnect = 0.0f;
  get_disconnect_state(&disconnect);
  const input_device* main_pad =
      input_mgr::instance ? input_mgr::instance->get_device(input_mgr::instance->get_current_pad()) : nullptr;
  // The main controller pulled out pauses the game on the reconnect message.
  if (disconnect == 1.0f && controller_present) {
    controller_present = false;
    pause();
  }
  // While the controller counts as present, the rest needs three things: no removal this frame, a
  // connected main pad unless in the front end, and at least one connected pad among 1 to 8.
  if (controller_present &&
      (disconnect == 1.0f || !((main_pad && main_pad->is_connected()) || front_end) || !any_controller_connected()))
    return;
  if (disconnect == -1.0f) {
    controller_present = true;
    reset_control_mappings();
    // If the pause came from the missing controller, the next START resumes play instead of
    // opening the menu.
    just_inserted = !menu_pause;
    return;
  }
  if (control_delta(control_start) != 1.0f || pause_cooldown > 0.0f)
    return;
  if (get_cur_state() == GAME_STATE_PAUSED) {
    pause_cooldown = 0.2f;
  } else if (just_inserted) {
    unpause();
    pause_cooldown = 0.2f;
    just_inserted = false;
  } else if (pause_process_on_top()) {
    // The pause menu resumed the game on this very press: pausing again would undo it.
    pause_cooldown = 0.2f;
  } else {
    // Any leftover pause is closed first, because pause called on a paused game would only resume
    // it.
    pause_cooldown = 1.5f;
    unpause();
    pause();
  }
}

double game::seconds_since(std::uint64_t stamp) const
{
  const std::uint64_t t = now();
  // A stamp that is not in the past gives 0, which avoids an unsigned wrap when the clock is down
  // or behind.
  return t > stamp ? static_cast<double>(t - stamp) / static_cast<double>(console::os::timer_clock) : 0.0;
}

// Draws two scenes: the world with its fog, then the interface in a flat projection. Motion blur
// is applied between them, so the interface is drawn on top of the blurred picture.
void game::render()
{
  if (!level_loaded || !world || !hw_rasta::instance)
    return;
  g_debug_num_bb_batches = 0;
  const float half_w = static_cast<float>(vrxGetScreenWidth()) / 2.0f;
  const float half_h = static_cast<float>(vrxGetScreenHeight()) / 2.0f;
  vrxSetClearFlags(0);
  vrxListBeginScene();
  vrxSetClearFlags(3);
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  world->send_fog();
  if (geometry_manager::instance)
    geometry_manager::instance->set_cop(half_w, half_h, 0.05f, 1.0f);
  const bool world_shown = gRenderWorld && render_world && !level_complete && !intro_pending;
  // A playing scene animation is drawn even when the switches above hide the world.
  if (current_camera && (world_shown || world->is_scene_anim_playing()))
    world->render(*current_camera, 0);
  if (developer_flag(os_developer_options::SHOW_DEBUG_INFO))
  {
    g_render_paths = developer_flag(os_developer_options::AI_PATH_DEBUG);
    ai_interface::render_debug();
  }
  vrxListEndScene();
  if (draws_motion_blur())
    vrxMotionBlur(motion_blur_color());
  vrxListBeginScene();
  vrxSetClearFlags(2);
  vrxSetOrthoMatrix(half_w, half_h, 0.0001f, 1000.0f, 0.0f, 1.0f);
  vrxSetWorldToViewMatrix(identity_matrix.m);
  render_interface();
  vrxListEndScene();
}

void game::message_board_init()
{
  board = std::make_unique<message_board>();
}

void game::message_board_clear()
{
  board.reset();
}

void game::hud_init()
{
  hud = std::make_unique<interface_widget>("interface", nullptr, 0, 0);
  hud->show();
  holder = std::make_unique<script_widget_holder_t>("script widg holder", nullptr, 0, 0);
  holder->show();
}

void game::hud_clear()
{
  hud.reset();
  holder.reset();
}

void game::read_interface_placement()
{
  placements = std::make_unique<interface_placement>();
  // The shared placements are read first and those named after the level second.
  placements->read(stringx("global_widgets"), false);
  placements->read(filespec(level_name).name, true);
}

void game::frame_advance_game_overlays(float dt)
{
  if (!level_loaded)
    return;
  if (hud)
    hud->frame_advance(dt);
  if (holder)
    holder->frame_advance(dt);
}

bool game::keeps_widget(const widget* w) const
{
  // True for the script widget holder, its timer and whatever the HUD claims as its own.
  return w && (w == holder.get() || (holder && w == &holder->get_timer()) || (hud && hud->keeps(w)));
}

// The hero of the costume row that is on, rows reached by code looked at before bought ones
// and the last one on winning; the level's own hero without one.
stringx game::costume_or(const stringx& level_hero) const
{
  stringx chosen = level_hero;
  for (int row = settings->cheat_get_next(-1); row != -1; row = settings->cheat_get_next(row))
    if (row >= first_costume_row && row <= last_costume_row && settings->cheat_get_state(row))
      chosen = settings->cheat_get_desc(row);
  for (int row = settings->bonus_get_next(-1); row != -1; row = settings->bonus_get_next(row))
    if (row >= first_costume_row && row <= last_costume_row && settings->bonus_get_state(row))
      chosen = settings->bonus_get_desc(row);
  return chosen;
}

void game::name_next_hero(const stringx& hero)
{
  settings->set_str(pstring("HERO_NAME"), hero);
  // Good for one level: choose_hero clears the mark when it reads the name.
  hero_named = true;
}

// Settles the hero in order of strength: the stash builder's hero, a hero named for this level,
// the developer's hero, then a costume that is on, and last the level table. A level with a
// special hero accepts nothing but the builder's choice.
void game::choose_hero()
{
  const char* table_hero = hero_for_level(level_name);
  const std::string hero = lower(table_hero);
  special_hero = hero == "dorrastudent" || hero == "fakehero" || hero == "plrgrimbo";
  stringx chosen(table_hero);
  const stringx builder_hero = g_stash_creator_hero ? stringx(g_stash_creator_hero) : stringx();
  const stringx developer_hero = developer_string(os_developer_options::HERO_NAME);
  stringx named_hero;
  const bool named = hero_named && settings->get_str(pstring("HERO_NAME"), named_hero) && named_hero.length() > 0;
  hero_named = false;
  // "default" and "none" count as no choice by the builder, in any case.
  if (g_stash_creator && builder_hero.length() > 0 && lower(builder_hero.c_str()) != "default" &&
      lower(builder_hero.c_str()) != "none")
    chosen = builder_hero;
  else if (!special_hero && named)
    chosen = named_hero;
  else if (!special_hero && developer_hero.length() > 0)
    chosen = developer_hero;
  else if (!special_hero)
    chosen = costume_or(chosen);
  // The name is cut to 31 characters and written back to the settings, where the mode checks read
  // it.
  hero_name = chosen.substr(0, std::min(chosen.length(), 31));
  settings->set_str(pstring("HERO_NAME"), hero_name);
}

const tarnokX_ai_goal* game::level_hero_goal() const
{
  const entity* hero = world ? world->get_hero_ptr(0) : nullptr;
  return hero && hero->ai_ifc() ? first_goal_of<tarnokX_ai_goal>(*hero->ai_ifc()) : nullptr;
}

bool game::in_grimbo_mode()
{
  // A level with a special hero never counts as this mode outside the front end, whatever the
  // settings say.
  if (special_hero && !front_end)
    return false;
  if (settings && settings->bonus_get_state(villain_costume_row))
    return grimbo_mode = true;
  if (level_loaded)
  {
    // With a level loaded the hero's own goal decides. Before that the HERO_NAME setting does, and
    // a different name there leaves the last answer standing.
    const tarnokX_ai_goal* goal = level_hero_goal();
    return grimbo_mode = goal && goal->is_player_grimbo() && !goal->is_player_brel_grimbo();
  }
  stringx hero;
  if (settings && settings->get_str(pstring("HERO_NAME"), hero) && lower(hero.c_str()) == "plrgrimbo")
    grimbo_mode = true;
  return grimbo_mode;
}

// Works like in_grimbo_mode but has no costume row of its own to look at; it rests on the hero's
// goal or the stored name.
bool game::in_brel_grimbo_mode()
{
  if (special_hero && !front_end)
    return false;
  if (level_loaded)
  {
    const tarnokX_ai_goal* goal = level_hero_goal();
    return brel_grimbo_mode = goal && goal->is_player_grimbo() && goal->is_player_brel_grimbo();
  }
  stringx hero;
  if (settings && settings->get_str(pstring("HERO_NAME"), hero) && lower(hero.c_str()) == "plrbrelgrimbo")
    brel_grimbo_mode = true;
  return brel_grimbo_mode;
}

// First load phase: resets per-level state, opens the level's archive behind a loading meter,
// builds the HUD and loads the scene. The meter is drawn between steps because nothing else
// renders meanwhile. Setting second_phase near the end lets the caller go on to load_this_level2.
void game::load_this_level()
{
  special_hero = false;
  level_complete = false;
  render_world = true;
  vrxResetDisplay();
  set_skip_count(app::skip_after_load);
  blur = motion_blur();
  interface_disabled = false;
  pause_disabled = false;
  hero_frozen = false;
  paused = false;
  menu_open = false;
  g_create_aux_stashes = flag(os_developer_options::BUILD_STASHES);
  low_level_console_init();
  // A level whose name contains "menu" in lower case is the front end; "M0menu\\menu" qualifies.
  front_end = std::strstr(level_name.c_str(), "menu") != nullptr;
  if (anim_id_manager::instance)
    anim_id_manager::instance->init();
  if (trigger_manager::inst())
    trigger_manager::inst()->init();
  loading_screen_active = true;
  construct_loading_widgets();
  load_start_stamp = now();
  for (int i = 0; i < 3; ++i)
    render_load_meter();
  // Comes before the archive is opened and the scene loaded: the costume may change the archive
  // name, and load_scene needs the hero's name.
  choose_hero();
  if (use_brel_grimbo_as_enemy()) {
    const filespec parts{stringx(g_stash_name)};
    // The folder is replaced and the file name kept in lower case, so "levels\\bridge_a" becomes
    // "bonus\\bridge_a". The sound reset and the level context below use the changed name.
    const std::string bonus = "bonus\\" + lower(parts.name_and_ext().c_str());
    std::snprintf(g_stash_name, sizeof g_stash_name, "%s", bonus.c_str());
  }
  soxxReset(g_stash_name, false);
  // Later levels keep whatever volumes are in force by then.
  if (first_load)
    set_default_volumes();
  vrxPrintf("Pre-level-stash load time: %f seconds\n", seconds_since(load_start_stamp));
  file_manager::instance->init_level_context(g_scene_name, g_stash_name);
  level_context_open = true;
  vrxPrintf("Post-level-stash load time: %f seconds\n", seconds_since(load_start_stamp));
  // Loading is polled so that the meter keeps moving until the context is ready.
  while (!file_manager::instance->level_context_ready(false))
    render_load_meter();
  file_manager::instance->level_context_ready(true);
  construct_controller_unplugged_widget();
  render_load_meter();
  // Menu levels keep the dialog fonts and bitmaps resident; unload_current_level lets them go.
  if (on_menu_level())
    dialog_widget::init_for_stash_use();
  vrxSetMeshPath("");
  vrxSetTexturePath("\\");
  file_manager::instance->unlock_file_system();
  global_frame_counter = 0;
  ++global_level_counter;
  message_board_init();
  render_load_meter();
  interface_material = std::make_unique<mat_fac>();
  interface_material->load_material("gct\\alpha");
  interface_material->set_blend_mode(2, 0);
  render_load_meter();
  render_load_meter();
  // Comes before hud_init, so a placement asked for while the HUD is built is found and not
  // answered with zeros.
  read_interface_placement();
  subtitles_init();
  hud_init();
  world->get_render_options().init_defaults();
  vrxPrintf("Pre-load-scene load time: %f seconds\n", seconds_since(load_start_stamp));
  world->load_scene(level_name, hero_name);
  vrxPrintf("Post-load-scene load time: %f seconds\n", seconds_since(load_start_stamp));
  gRenderWorld = !on_menu_level();
  render_load_meter();
  use_level_cameras();
  render_load_meter();
  render_load_meter();
  second_phase = true;
  render_load_meter();
  // The common script finishes before the level's own one starts, so the local script can build on
  // what it set up.
  run_preload_script("_common_preload");
  run_preload_script("_local_preload");
  render_load_meter();
  world->get_script_manager().run(0.0f, true);
  render_load_meter();
  world->spawn_misc_preload_scripts();
  render_load_meter();
  world->recompute_all_sectors();
  render_load_meter();
  destroy_loading_widgets();
  // The level starts with pausing disabled, so pause ignores requests while a controller is
  // present.
  pause_disabled = true;
}

void game::post_message(const stringx& text, float seconds)
{
  // Messages posted when no level has a board are dropped.
  if (board)
    board->post(text, seconds, 0xffffffffu);
}

void game::use_level_cameras()
{
  entity* boom = entity_manager::instance ? entity_manager::instance->find_entity(entity_id("BOOM_MIC"), MIC, false)
                                          : nullptr;
  listening_mic = boom ? static_cast<mic*>(boom) : nullptr;
  hero_camera = world->get_player_camera(0);
  set_current_camera(hero_camera, true);
  // The chase camera enters its normal mode with no blend, as there is no earlier view to come
  // from.
  if (current_camera && current_camera->get_flavor() == TARNOK_CAMERA)
    static_cast<tarnok_camera*>(current_camera)->set_normal_mode(0.0f, false);
}

void game::run_preload_script(const char* name)
{
  script_object* object = world->get_script_manager().find_object(stringx(name));
  if (!object)
    return;
  object->link(world->get_script_manager());
  object->create_auto_instance();
  // Loading waits here until the script's threads have ended, so a preload script must finish by
  // itself. A script that does not exist is skipped.
  while (object->has_threads()) {
    object->run(false);
    render_load_meter();
  }
}

// Second load phase: closes the archive, marks the level as loaded and starts its clock. The order
// counts, since the villain checks ask the hero's goal only once level_loaded is set.
void game::load_this_level2()
{
  sound_interface::enable_all_sound_interfaces(true);
  vrxPrintf("load_this_level 1 load time: %f seconds\n", seconds_since(load_start_stamp));
  if (developer_int(os_developer_options::RECORD_DEMO, 0) > 0)
    g_demo.start_recording();
  if (developer_int(os_developer_options::PLAYBACK_DEMO, 0) > 0)
    g_demo.start_playback();
  file_manager::instance->lock_file_system();
  stash::close_stash();
  // When building a stash, loading was the whole job: the level is unloaded at once and never
  // marked as loaded.
  if (g_stash_creator) {
    quit = true;
    unload_current_level();
  }
  level_change = false;
  level_loaded = !g_stash_creator;
  if (in_grimbo_mode() || in_brel_grimbo_mode())
    intro_pending = false;
  // The hero stands still and cannot be hurt while the intro is pending.
  if (intro_pending)
    freeze_hero(true);
  first_load = false;
  // Each level starts its random draws afresh, whatever the load drew (the tip, the
  // texture-animation boosts) and whichever level came before, so that a level played again
  // draws as it did the first time.
  tarnok::srand(1);
  // The five-second limit on the intro counts from here, so loading time is not part of it.
  level_start_stamp = now();
  vrxPrintf("Level load time: %f seconds\n", seconds_since(load_start_stamp));
}

// Takes the level apart in dependency order: sounds and signals, then the world, then the HUD and
// the caches its entities drew on, then meshes, textures and the archive. Changing the order risks
// an entity using something that has already gone.
void game::unload_current_level()
{
  vrxResetDisplay();
  set_skip_count(app::skip_after_load);
  if (settings)
    settings->release_storage_units();
  entity_widget::destroy_vessiklogo();
  destroy_controller_unplugged_widget();
  // Done while g_scene_name still names this level, so a crash during or after the unload can be
  // tied to it.
  remember_crash_level(g_scene_name);
  file_manager::instance->unlock_file_system();
  loading_screen_active = false;
  stop_music();
  soxReleaseAllSounds();
  soxFrameAdvance(0.1f);
  g_matrix_emulator.exit_the_matrix();
  stop_and_allow_rumble();
  level_loaded = false;
  // Must run while the heroes exist; it undoes their disabling and clears the mark, which would
  // otherwise make the next level's freeze do nothing.
  freeze_hero(false);
  // Triggers go while the regions they sit in still exist.
  if (trigger_manager::inst())
    trigger_manager::inst()->purge();
  clear_signal_source(mfg);
  for (int pad = 0; pad < 2; ++pad)
    if (script_controller* c = get_script_controller(pad))
      clear_signal_source(*c);
  if (app::instance) {
    app::instance->clear_callbacks();
    app::instance->clear_signals();
  }
  if (signal_manager::instance) {
    signal_manager::instance->delete_gated_signals();
    signal_manager::instance->purge();
  }
  message_board_clear();
  if (g_world_ptr == world)
    g_world_ptr = nullptr;
  // These point into the world that is about to be deleted.
  current_camera = nullptr;
  hero_camera = nullptr;
  listening_mic = nullptr;
  delete world;
  world = nullptr;
  // The HUD outlives the world because the hero's locomotion removes its glider widget from it
  // while being destroyed.
  hud_clear();
  subtitles_kill();
  placements.reset();
  dialog_widget::shutdown_for_stash_use();
  maker->purge_entity_cache();
  entity::destroy_static_entity_pointers();
  if (entity_manager::instance)
    entity_manager::instance->purge();
  if (anim_id_manager::instance)
    anim_id_manager::instance->purge();
  vr_pmesh_bank.purge();
  vr_pmesh_bank.debug_dump();
  if (hw_texture_mgr::instance)
    hw_texture_mgr::instance->unload_all_textures();
  if (slc_manager::instance)
    slc_manager::instance->purge();
  cg_mesh_bank.purge();
  interface_material.reset();
  purge_visual_reps();
  material_bank.purge();
  if (input_mgr::instance)
    input_mgr::instance->clear_scene_vibration();
  low_level_console_release();
  vrxReleaseAllMeshes();
  vrxReleaseAllTextures();
  file_manager::instance->clear_level_context();
  level_context_open = false;
  // An empty world takes the old one's place at once, since the running and camera code uses the
  // pointer between levels.
  world = new world_dynamics_system;
  g_world_ptr = world;
}

// Only records the request. The running state sees level_change in a later frame, unloads the old
// level and starts the load, so this can be called from within the level being left.
void game::load_new_level(const stringx& scene, const stringx& stash, int level_number)
{
  if (storage_one::instance)
    storage_one::instance->enable_cache(false);
  second_phase = false;
  set_level_names(scene.c_str(), stash.c_str());
  // Progress is tracked for numbered levels outside the tutorial. With g_num_levels at 30, level
  // 29 is the final one.
  if (level_number > 0 && tutorial_flag == 0) {
    last_loaded_level = level_number;
    final_level = level_number == g_num_levels - 1;
    unsaved_progress = true;
    advance_to_next_level = false;
  }
  level_change = true;
}

void game::clear_screen() { vrxResetDisplay(); }

void game::set_widescreen(bool on)
{
  g_inside_widescreen = on;
  // The ratios are 16:9 and 4:3.
  vrxSetAspectRatio(on ? 1.7777778f : 1.3333334f);
  vrxResetDisplay();
}

bool game::get_widescreen() const { return g_inside_widescreen; }

bool game::is_PAL_enabled() const
{
  const std::uint32_t mode = vrxGetTVMode();
  // Modes 2, 3 and 4 count as PAL, but just 2 and 3 run at 50 Hz, so mode 4 is PAL without the
  // slower refresh.
  return mode >= 2 && mode <= 4;
}

bool game::is_refresh_at_50Hz() const
{
  const std::uint32_t mode = vrxGetTVMode();
  return mode == 2 || mode == 3;
}

// Returns 1 when the text matched a code and 0 otherwise. The master code switches its rows on and
// leaves them on if entered again, while an ordinary code toggles its row.
float game::process_cheat(const stringx& text)
{
  if (!settings)
    return 0.0f;
  if (text == master_cheat_code) {
    settings->bonus_set_state(1, true);
    settings->bonus_set_state(2, true);
    settings->cheat_set_state(combos_cheat_row, true);
    settings->bonus_set_state(0, true);
    settings->cheat_set_state(levels_cheat_row, true);
    return 1.0f;
  }
  for (int row = settings->cheat_get_next(-1); row != -1; row = settings->cheat_get_next(row))
    if (text == settings->cheat_get_code(row)) {
      settings->cheat_set_state(row, !settings->cheat_get_state(row));
      // The toggled row may be the matrix cheat, whose state the emulator holds separately.
      follow_matrix_cheat();
      return 1.0f;
    }
  return 0.0f;
}

bool game::webbing_cheat_enabled() const { return settings && settings->cheat_get_state(webbing_cheat_row); }

bool game::matrix_mode_cheat_enabled() const
{
  return settings && settings->cheat_get_state(matrix_mode_cheat_row);
}

void game::set_matrix_mode_cheat(bool on)
{
  if (settings)
    settings->cheat_set_state(matrix_mode_cheat_row, on);
  follow_matrix_cheat();
}

// The emulator keeps its own copy of this setting, so code that changes the row or swaps the
// settings object must call this afterwards.
void game::follow_matrix_cheat() const { g_matrix_emulator.set_cheat_enabled(matrix_mode_cheat_enabled()); }

void game::set_gamefile(game_settings* gamefile)
{
  // The object is borrowed and must outlive its use here; null is allowed, and the cheat checks
  // then report off.
  settings = gamefile;
  follow_matrix_cheat();
}

bool game::combos_cheat_enabled() const { return settings && settings->cheat_get_state(combos_cheat_row); }

float game::next_level_cheat_enabled() const
{
  return settings && settings->cheat_get_state(next_level_cheat_row) ? 1.0f : 0.0f;
}

float game::levels_cheat_enabled() const
{
  return settings && settings->cheat_get_state(levels_cheat_row) ? 1.0f : 0.0f;
}

bool game::use_brel_kivora() const
{
  // The costume row counts only when the level does not fix its hero; the stored hero name counts
  // either way and must match exactly.
  if (!special_hero && settings && settings->bonus_get_state(brel_costume_row))
    return true;
  stringx hero;
  return settings && settings->get_str(pstring("HERO_NAME"), hero) && hero == "brelkivora";
}

bool game::use_brel_grimbo_as_enemy() const
{
  static const char* const artist_levels[] = {"bridge_a", "bridge_c", "bridge_z", "city_b", "city_d", "city_r"};
  // The level is taken from the archive name without folder or extension and compared without
  // regard to case, so "levels\\bridge_a" matches "bridge_a".
  const stringx level = filespec(stringx(g_stash_name)).name;
  for (const char* name : artist_levels)
    if (stricmp(level.c_str(), name) == 0)
      return use_brel_kivora();
  return false;
}

// These lookups answer 0 until the placements are read and again after an unload.
float game::get_interface_pos_x(const pstring& name) const { return placements ? placements->get_pos_x(name) : 0.0f; }
float game::get_interface_pos_y(const pstring& name) const { return placements ? placements->get_pos_y(name) : 0.0f; }
float game::get_interface_width(const pstring& name) const { return placements ? placements->get_width(name) : 0.0f; }
float game::get_interface_height(const pstring& name) const
{
  return placements ? placements->get_height(name) : 0.0f;
}
// The fallback is 1, not 0, so a widget sized by this scale keeps its size without placements.
float game::get_interface_scale(const pstring& name) const { return placements ? placements->get_scale(name) : 1.0f; }
int game::get_interface_layer(const pstring& name) const { return placements ? placements->get_layer(name) : 0; }
int game::get_interface_flags(const pstring& name) const { return placements ? placements->get_flags(name) : 0; }
