#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "entity/time_interface.h"
#include "game/game_music.h"
#include "game/interface_placement.h"
#include "game/save_game_file.h"
#include "platform/input/rumble_manager.h"
#include "scriptlib/script_mfg.h"
#include "world/level_names.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class camera;
struct vrxFileBuf;
class entity;
class tarnokX_ai_goal;
class game_settings;
class mat_fac;
class mic;
class interface_widget;
class script_widget_holder_t;
class widget;
class background_widget;
class bitmap_widget;
class text_block_widget;
class text_file_widget;
class script_object;
class smoke_test;
class vm_thread;
class entity_maker;
class world_dynamics_system;

// One entry of the game's process stack: a named list of states.
struct game_process
{
  const char* name;
  const int* flow;
  int step;
  int count;
  float time;
  unsigned char flag;
};

// State numbers of the process flows.
enum game_state : int {
  GAME_STATE_LOAD_LEVEL = 1,
  GAME_STATE_PLAY_MOVIE = 2,
  GAME_STATE_RUNNING = 3,
  GAME_STATE_PAUSED = 4,
  GAME_STATE_SKIP = 5,
  GAME_STATE_END = 6,
};

extern game_process main_process;
extern game_process play_movie_process;
extern game_process pause_process;

// The game's motion-blur parameters; an amount of 0 means no blur pass.
struct motion_blur
{
  float color[3] = {1.0f, 1.0f, 1.0f};
  float amount = 0.0f;
  float rotation = 0.0f;
  float scale[2] = {1.0f, 1.0f};
  float offset[2] = {0.0f, 0.0f};
};

// Set by scripts only; nothing reads it.
extern bool g_fullscreen_blur;

// The on-screen message list; nothing is ever shown.
class message_board
{
public:
  void post(const stringx&, float, unsigned int) {}
  void frame_advance(float) {}
  void render() {}
};

// The running game flow: owns the level's world and the settings, keeps the process
// stack and advances the state on top of it once per frame. Scripts hold it by handle.
class game : public script_referent
{
public:
  static constexpr float max_tick_time = 0.25f;
  static constexpr float max_frame_time = 0.1f;
  // The START button's axis on a controller.
  static constexpr int start_axis = 20;

  game();
  ~game();
  game(const game&) = delete;
  game& operator=(const game&) = delete;

  // One frame (from the application's tick) and its body.
  void frame_advance();
  void frame_advance_level();

  void push_process(const game_process& process);
  void pop_process();
  void go_next_state();
  int get_cur_state() const;
  const std::vector<game_process>& get_process_stack() const { return process_stack; }

  void advance_state_load_level(float dt);
  void advance_state_play_movie(float dt);
  void advance_state_running(float dt);
  void advance_state_paused(float dt);
  void soft_reset_process();

  void pause();
  void unpause();
  bool is_paused() const { return paused; }
  void set_pause_disabled(bool on) { pause_disabled = on; }
  bool is_pause_disabled() const { return pause_disabled; }
  // While set the interface pass draws no interface.
  void set_interface_disabled(bool on) { interface_disabled = on; }
  bool is_interface_disabled() const { return interface_disabled; }
  void set_controller_unplugged_msg(bool on) { controller_unplugged_msg = on; }
  bool get_controller_unplugged_msg() const { return controller_unplugged_msg; }
  // While set the sound listener follows the hero.
  void set_hero_centric_mic(bool on) { hero_centric_mic = on; }
  bool is_hero_centric_mic() const { return hero_centric_mic; }

  // Freezes or releases every hero of the world when the state changes.
  void freeze_hero(bool frozen);
  bool is_hero_frozen() const { return hero_frozen; }
  // Game controls: the 143 registrations with the hero's and their default mapping.
  void setup_input_registrations();
  void setup_inputs();
  // Whether that axis of a connected controller was just pressed; on the front end (or
  // with any pad allowed) every controller is scanned and the one pressed becomes the main.
  bool is_button_pressed(int axis) const;
  // +1 when a controller was just pulled out, -1 when one was just put in, else 0.
  void get_disconnect_state(float* state) const;
  bool was_start_pressed() const { return false; }
  bool was_A_pressed() const { return false; }
  bool was_B_pressed() const { return false; }

  // The scripted camera: on needs at least the priority it holds, off exactly it; with
  // sync it takes over the current view first. `return_time` is always kept.
  void enable_jorby_cam(bool on, bool sync, float priority, float return_time);
  // A scene's camera track ended: the player cameras stand where the scripted camera was
  // and the chase camera starts again around the hero.
  void hand_back_cameras(const entity& jorby);

  // The world's fog.
  void set_fog_color(const vector4d& c);
  vector4d get_fog_color() const;
  void set_fog_distance(float start, float end);
  float get_fog_start_distance() const;
  float get_fog_end_distance() const;

  motion_blur& get_motion_blur() { return blur; }
  const motion_blur& get_motion_blur() const { return blur; }
  // The colour of the frame's blur pass, red in the high byte and the amount in the low;
  // no pass is drawn while the amount is 0.
  bool draws_motion_blur() const { return blur.amount != 0.0f; }
  std::uint32_t motion_blur_color() const;
  void enqueue_movie(const char* name);
  const std::vector<stringx>& get_movie_queue() const { return movie_queue; }
  // Plays a movie to its end; true when the player skipped it. Takes the demo-playing
  // flag; plays nothing under "NO_MOVIES", and while the player plays a villain only the
  // two logo movies unless a flag allows the others.
  bool play_movie(const char* name);

  // The one music track at a time, faded over a second into the next.
  bool play_music(const pstring& track) { return music.play(track); }
  void stop_music() { music.stop(); }
  void update_music(float dt) { music.update(dt); }
  bool is_music_playing() const { return music.is_playing(); }
  bool is_music_playing_now() const { return music.is_playing_now(); }
  const game_music& get_music() const { return music; }
  // The sound library's volumes of movies, music, voices and effects.
  void set_default_volumes();


  // Level loading, in two steps, and unloading.
  void load_this_level();
  void load_this_level2();
  void unload_current_level();
  void load_new_level(const stringx& scene, const stringx& stash, int level_number);
  // One step of the loading screen: the load meter moves on and the screen is drawn.
  void render_load_meter();
  // The frame: the world through the current camera, then the interface scene.
  void render();
  void render_interface();
  int get_load_meter_steps() const { return load_meter_steps; }

  // The start-up screens (logo, legal and press-start pages unless "NO_INTRO", then the
  // start-up checks); returns when they are done.
  void render_intros();
  // Draws one widget tree as a whole frame and sends it.
  void render_intro_screen(widget* w, bool unused);
  // What a run is told of each start-up or loading screen frame: the tree drawn, or null
  // for the loading screen.
  using screen_listener = void (*)(const widget* drawn);
  static void set_screen_listener(screen_listener l);
  void create_legal_page();
  // Shows the logo page to its end (or a skip); true.
  bool create_trovash_page();
  void destroy_trovash_page();
  // Whether a skip control was just pressed, after updating the inputs.
  bool skip_button_check();
  // The loading screen's widgets, built once per load while none exist.
  void construct_loading_widgets();
  void destroy_loading_widgets();
  void render_loading_screen();
  void set_loading_screen_active(bool on) { loading_screen_active = on; }
  bool has_loading_widgets() const { return loading_widgets; }
  const background_widget* get_loading_background() const { return loading_bg.get(); }
  const bitmap_widget* get_load_meter() const { return load_meter.get(); }
  const text_block_widget* get_wait_text() const { return wait_text.get(); }
  // The tip widgets by slot (null where a line gave none), their count and the one shown.
  const std::vector<std::unique_ptr<text_block_widget>>& get_tips() const { return tips; }
  int get_tip_count() const { return tip_count; }
  int get_chosen_tip() const { return chosen_tip; }
  const background_widget* get_legal_page() const { return legal_page.get(); }
  const widget* get_trovash_page() const { return trovash_page.get(); }
  const background_widget* get_press_start_screen() const { return press_start.get(); }
  // Whether the last press-start screen was left by a START press.
  bool was_press_start_answered() const { return press_start_answered; }
  // Frames the start-up and loading screens have sent.
  long get_screen_frames() const { return screen_frames; }
  void destroy_game_widgets();
  // The message shown while the missing-controller pause holds, rebuilt at each load.
  void construct_controller_unplugged_widget();
  void destroy_controller_unplugged_widget();
  const widget* get_controller_unplugged_widget() const { return reconnect.get(); }
  void show_debug_info();
  bool is_letterbox_active() const { return false; }
  float get_instantaneous_fps() const;
  float get_theoretical_fps() const;
  // The last tick took longer than a 13th of a second. A tick that took no time (a
  // deterministic run's, which waits for its retrace outside it) is not slow.
  bool runs_slowly() const;

  void message_board_init();
  void message_board_clear();
  // A white line on the message board for that many seconds.
  void post_message(const stringx& text, float seconds);
  // The translucent "gct\alpha" material loaded at level load (trails draw with it); null
  // between levels.
  mat_fac* get_interface_material() const { return interface_material.get(); }
  // The level's HUD and script widget holder, built at level load and deleted at unload.
  void hud_init();
  void hud_clear();
  // A new placement table from "global_widgets" and the file named like the level's scene.
  void read_interface_placement();
  // Both advance once a frame while a level is loaded.
  void frame_advance_game_overlays(float dt);

  // The level-complete screens begin: rumble stops and is allowed again.
  void begin_level_complete_screens();
  bool is_level_complete() const { return level_complete; }
  // Scripts say that the level opens with a scene animation, and when it has started; the
  // mark also lapses 5 s after the level started unless the level is complete.
  void level_has_intro_scene_anim() { intro_pending = true; }
  void intro_scene_has_started() { intro_pending = false; }
  bool is_intro_pending() const { return intro_pending; }

  bool get_quit() const { return quit; }
  void set_quit(bool on) { quit = on; }
  bool is_level_loaded() const { return level_loaded; }
  bool is_level_change_pending() const { return level_change; }
  bool is_front_end() const { return front_end; }
  void set_front_end(bool on) { front_end = on; }
  // Set while the start-up screens accept any controller.
  bool is_any_pad() const { return any_pad; }
  void set_any_pad(bool on) { any_pad = on; }
  bool is_special_hero() const { return special_hero; }
  const stringx& get_level_name() const { return level_name; }
  // The level is the front-end menu ("m0menu\\menu", any case).
  bool on_menu_level() const;
  // The loaded level's name holds "menu" (any case): the script controllers listen to
  // every controller.
  bool is_menu_level() const;
  const stringx& get_hero_name() const { return hero_name; }
  // The settings' hero name, which then plays the next level loaded over the disc's and a
  // costume (the table's special heroes keep their levels), as the front end names each
  // level's hero with "set_game_info_str(str,str)".
  void name_next_hero(const stringx& hero);
  world_dynamics_system* get_world() const { return world; }
  // The level's HUD; none between levels.
  interface_widget* get_interface_widget() const { return hud.get(); }
  // The parent of the widgets level scripts create; none between levels.
  script_widget_holder_t* get_script_widget_holder() const { return holder.get(); }
  // Whether the game or the HUD keeps a pointer to the widget, so that it must not be deleted.
  bool keeps_widget(const widget* w) const;

  // The whole tick's duration, measured by the application.
  void set_frame_time(float seconds) { measured_frame_time = seconds; }
  void set_list_build_time(float seconds) { list_build_time = seconds; }
  float get_frame_time() const { return measured_frame_time; }
  // The game time step of the last frame.
  float get_last_dt() const { return last_dt; }
  float get_min_frame_time() const { return min_frame_time; }
  float get_max_frame_time() const { return max_frame_time_seen; }
  float get_avg_frame_time() const { return avg_frame_time; }

  // Whether the player plays the villain, or its costume variant; either selects the
  // villain's voice set. Outside a level the answer is remembered; in a level the first
  // hero's goal gives it, and the villain costume row answers the first everywhere.
  bool in_grimbo_mode();
  bool in_brel_grimbo_mode();
  // The first hero's goal in the loaded level; null without one.
  const tarnokX_ai_goal* level_hero_goal() const;

  // The camera the frame is drawn through: with reset a game camera takes its place at
  // once instead of blending there; its microphone becomes the one that hears.
  void set_current_camera(camera* cam, bool reset);
  camera* get_current_camera() const { return current_camera; }
  // The current camera, or, while that is the hero's chase camera, that player's camera.
  camera* get_current_view_camera(int player) const;
  // The camera the game returns to once the scripted camera is off.
  camera* get_hero_camera() const { return hero_camera; }
  // The frame's camera work: which camera draws it (the scripted one while on, else back
  // to the hero cameras), the advance of the hero cameras, and the view it loads.
  void advance_cameras(float dt);
  mic* get_listening_mic() const { return listening_mic; }

  // The slow-motion cheat row; the slow-motion effect follows it.
  bool matrix_mode_cheat_enabled() const;
  void set_matrix_mode_cheat(bool on);

  // The settings in use: the game's own unless another object was put in their place.
  game_settings* get_gamefile() const { return settings; }
  void set_gamefile(game_settings* gamefile);

  int get_level_num() const { return last_loaded_level; }
  void set_level_num(int level) { last_loaded_level = level; }
  bool is_final_level() const { return final_level; }
  void set_final_level(bool on) { final_level = on; }
  bool get_advance_to_next_level() const { return advance_to_next_level; }
  void set_advance_to_next_level(bool on) { advance_to_next_level = on; }
  bool has_unsaved_progress() const { return unsaved_progress; }
  void set_unsaved_progress(bool on) { unsaved_progress = on; }
  // The console's sound mode at start-up; 0 when the console is set to mono.
  int get_startup_sound_mode() const { return startup_sound_mode; }
  void set_startup_sound_mode(int mode) { startup_sound_mode = mode; }
  const sys_time_stuct& get_system_date() const { return system_date; }
  void set_system_date(const sys_time_stuct& date) { system_date = date; }

  // Flags scripts keep. While the player plays a villain, the movie and animatics flags
  // (or the demo-playing flag) let requested movies play; while the tutorial flag is set a
  // numbered level request does not become the current level.
  bool get_demo_status() const { return demo_status; }
  bool is_demo_playing() const { return demo_playing; }
  void set_is_demo_playing(bool on) { demo_playing = on; }
  std::int32_t get_movie_flag() const { return movie_flag; }
  void set_movie_flag(std::int32_t value) { movie_flag = value; }
  std::int32_t get_animatics_flag() const { return animatics_flag; }
  void set_animatics_flag(std::int32_t value) { animatics_flag = value; }
  std::int32_t get_tutorial_flag() const { return tutorial_flag; }
  void set_tutorial_flag(std::int32_t value) { tutorial_flag = value; }

  // Display modes.
  int get_platform() const { return 4; }
  void clear_screen();
  // Stores the flag, sets the aspect ratio for it and resets the display.
  void set_widescreen(bool on);
  bool get_widescreen() const;
  bool is_PAL_allowed() const { return false; }
  void enable_PAL(bool) {}
  bool is_PAL_enabled() const;
  bool is_refresh_at_50Hz() const;

  // Clears the input mappings, rescans the devices and maps the game's controls again
  // (after a controller is inserted).
  void reset_control_mappings();
  // Cheats: a typed code (compared exactly) toggles its row, the master code opens several;
  // 1.0 when the text was a code.
  float process_cheat(const stringx& text);
  bool combos_cheat_enabled() const;
  float next_level_cheat_enabled() const;
  float levels_cheat_enabled() const;
  float stealth_cheat_enabled() const { return 0.0f; }
  bool fps_cheat_enabled() const { return false; }
  bool xyz_cheat_enabled() const { return false; }
  bool webbing_cheat_enabled() const;
  bool use_brel_kivora() const;
  // The artist's costume levels use the villain's brel variant as the enemy.
  bool use_brel_grimbo_as_enemy() const;

  // The level's interface placement table; null when none is loaded.
  const interface_placement* get_interface_placement() const { return placements.get(); }
  void set_interface_placement(std::unique_ptr<interface_placement> table) { placements = std::move(table); }
  // A value of a named element; 0 (the scale 1) when no table holds it.
  float get_interface_pos_x(const pstring& name) const;
  float get_interface_pos_y(const pstring& name) const;
  float get_interface_width(const pstring& name) const;
  float get_interface_height(const pstring& name) const;
  float get_interface_scale(const pstring& name) const;
  int get_interface_layer(const pstring& name) const;
  int get_interface_flags(const pstring& name) const;

  // The memory-card check loop: it tells the player what is wrong with the cards and
  // carries the answer out, until an answer ends it. Nothing happens without an open level
  // file context.
  void do_memory_card_check(int mode, bool booting, int force);
  int get_last_memory_card_check() const { return last_memory_card_check; }

private:
  // The slow-motion effect takes the cheat row's state.
  void follow_matrix_cheat() const;
  void choose_hero();
  stringx costume_or(const stringx& level_hero) const;
  void run_preload_script(const char* name);
  // The level's microphone hears and its chase camera draws.
  void use_level_cameras();
  // The world's pause-menu object and its instance, when the level has them.
  script_object* pause_menu_object() const;
  // A new thread of the pause menu's function in its instance; null, with a debug print,
  // when it cannot start.
  vm_thread* start_pause_menu_function(const char* name);
  void handle_cameras(float dt);
  void return_to_hero_cameras();
  void step_view_camera(float step);
  // The input manager's rumble manager; null without one.
  static rumble_manager* current_rumble();
  static void stop_and_allow_rumble();
  // START pauses and resumes; an inserted controller gets the mapping again.
  void handle_start_and_insertion(float dt);
  // The pause's process is the top one: paused, or resumed in this frame.
  bool pause_process_on_top() const;
  // While the hero-centric microphone is on, the sound listener moves to the hero, unless
  // the scripted camera is on or a developer camera state is chosen.
  void place_listener_at_hero();
  double seconds_since(std::uint64_t stamp) const;

  world_dynamics_system* world = nullptr;
  camera* current_camera = nullptr;
  camera* hero_camera = nullptr;
  mic* listening_mic = nullptr;
  // The maker of every entity the worlds hold; made before the first world.
  std::unique_ptr<entity_maker> maker;
  std::unique_ptr<message_board> board;
  std::unique_ptr<interface_widget> hud;
  std::unique_ptr<script_widget_holder_t> holder;
  std::unique_ptr<smoke_test> smoke;
  std::unique_ptr<mat_fac> interface_material;
  std::vector<game_process> process_stack;
  std::vector<stringx> movie_queue;
  float pause_cooldown = 0.0f;
  int last_loaded_level = -1;
  bool final_level = false;
  std::unique_ptr<game_settings> own_settings;
  game_settings* settings = nullptr;
  motion_blur blur;
  motion_blur saved_blur;
  bool advance_to_next_level = false;
  bool interface_disabled = false;
  bool pause_disabled = false;
  bool hero_frozen = false;
  bool controller_unplugged_msg = false;
  bool hero_centric_mic = false;
  std::atomic<bool> quit{false};
  bool level_change = false;
  // Read by the console-state watcher.
  std::atomic<bool> level_loaded{false};
  bool second_phase = false;
  bool front_end = true;
  bool any_pad = false;
  bool render_world = true;
  bool world_freeze = false;
  bool single_step = false;
  bool paused = false;
  bool menu_pause = false;
  // The pause started the pause menu's "activate()": its end starts "deactivate()".
  bool menu_open = false;
  // Cleared when the main controller is pulled out, set again when one is put in: a pause
  // meanwhile is the reconnect message's, not the pause menu's.
  bool controller_present = true;
  // The vibration that was playing when the pause began.
  rumble_struct saved_rumble;
  bool rumble_saved = false;
  bool level_complete = false;
  bool intro_pending = false;
  bool special_hero = false;
  bool movie_start = false;
  game_music music;
  // The game's script signals ("MFG").
  script_mfg mfg;
  bool just_inserted = false;
  bool grimbo_mode = false;
  bool brel_grimbo_mode = false;
  bool first_load = true;
  // A script named the next level's hero.
  bool hero_named = false;
  bool level_context_open = false;
  std::uint64_t frame_stamp = 0;
  std::uint64_t level_start_stamp = 0;
  std::uint64_t load_start_stamp = 0;
  stringx level_name;
  stringx hero_name;
  float measured_frame_time = 0.0f;
  float list_build_time = 0.0f;
  float min_frame_time = 1e10f;
  float max_frame_time_seen = 0.0f;
  float avg_frame_time = 0.1f;
  float last_dt = 0.0f;
  int load_meter_steps = 0;
  bool unsaved_progress = false;
  int startup_sound_mode = 1;
  sys_time_stuct system_date;
  int last_memory_card_check = -1;
  bool demo_status = false;
  bool demo_playing = false;
  std::int32_t movie_flag = 0;
  std::int32_t animatics_flag = 0;
  std::int32_t tutorial_flag = 0;
  std::unique_ptr<interface_placement> placements;
  // The screens' widgets.
  bool loading_widgets = false;
  bool loading_screen_active = false;
  int tip_count = 0;
  int chosen_tip = 0;
  std::unique_ptr<background_widget> loading_bg;
  std::unique_ptr<bitmap_widget> load_meter;
  std::unique_ptr<text_block_widget> wait_text;
  std::unique_ptr<text_file_widget> tips_file;
  std::vector<std::unique_ptr<text_block_widget>> tips;
  std::unique_ptr<background_widget> press_start;
  std::unique_ptr<background_widget> legal_page;
  std::unique_ptr<widget> trovash_page;
  std::unique_ptr<widget> reconnect;
  bool press_start_answered = false;
  long screen_frames = 0;
};

// The graphics library's file callbacks while the loading widgets are built or deleted: a
// whole file read straight from the disc into a 32-byte aligned block, and its release.
// Any failure frees what was taken and answers 0.
int loading_widgets_readfile_callback(const char* path, vrxFileBuf* buf, unsigned int align);
void loading_widgets_releasefile_callback(vrxFileBuf* buf);

extern game* g_game_ptr;
extern bool gRenderWorld;
// The movie being played.
extern char g_movie_name[256];
extern int global_level_counter;

// The hero entity name a level is played with.
const char* hero_for_level(const stringx& level_name);
