#pragma once

#include "ai/ai_locomotion.h"
#include "core/transform.h"
#include "items/cached_special_effect.h"
#include "platform/input/game_button.h"
#include "world/intersection_queries.h"

#include <cstdint>
#include <vector>

class ai_interface;
class camera;
class glider_widget;
class mat_fac;
class polytube;
class tarnokX_ai_goal;
class tarnok_camera;

// A recharge record of the glider's weapons: its reset sets the time left to the duration.
struct weapon_timer
{
  float time_left = 0.0f;
  float duration = 0.0f;
  void reset() { time_left = duration; }
};

// The player hero's locomotion, kind 6. It reads the controller itself and carries the hero
// through a machine of movement modes; every frame it keeps the control scheme, the
// break-outs, the collision capsule and the dispatch to the current mode in a fixed order.
class ai_locomotion_tarnok : public ai_locomotion
{
public:
  enum eLocoMode : int32_t
  {
    LOCO_MODE_DISABLED = -1,
    LOCO_MODE_NONE = 0,
    LOCO_MODE_STANDING_AND_RUNNING = 1,
    LOCO_MODE_CROUCHED_AND_CRAWLING = 2,
    LOCO_MODE_SWINGING = 3,
    LOCO_MODE_ZIPPING = 4,
    LOCO_MODE_FALLING = 5,
    LOCO_MODE_JUMPING = 6,
    LOCO_MODE_VEHICLE = 7,
    LOCO_MODE_HANGING = 8
  };

  enum eTarnokLocoDir
  {
    LOCO_DIR_NONE = 0,
    LOCO_DIR_LEFT = 1,
    LOCO_DIR_RIGHT = 2,
    LOCO_DIR_FORWARD = 3,
    LOCO_DIR_BACK = 4
  };

  // The web lines drawn from the hero's hand: released lines springing back, yank lines
  // and tie lines, each with its own tube.
  struct TarnokLocoSwingBack
  {
    ai_locomotion_tarnok* owner = nullptr;
    polytube* tube = nullptr;
  };
  struct TarnokLocoYankWeb
  {
    ai_locomotion_tarnok* owner = nullptr;
    polytube* tube = nullptr;
    float point_step = 0.0f;
  };
  struct TarnokLocoTieWeb
  {
    ai_locomotion_tarnok* owner = nullptr;
    polytube* tube = nullptr;
  };

  // The swing state, as construction leaves it.
  struct sTarnokLocoSwinger
  {
    vector3d rope_dir{0.0f, 1.0f, 0.0f};
    vector3d side_dir{1.0f, 0.0f, 0.0f};
    vector3d attach_point{0.0f, 0.0f, 0.0f};
    vector3d web_anchor{0.0f, 0.0f, 0.0f};
    float rope_length = 0.0f;
    po swing_frame;
    float swing_amplitude = 0.0f;
    entity* hand_bone = nullptr;
    vector3d hand_offset{0.0f, 0.0f, 0.0f};
    float web_shot_progress = 0.0f;
    int32_t web_count = -1;
    int32_t swing_phase = 4096;
    float swing_rate = 0.0f;
    float swing_yaw = 0.0f;
    float prev_swing_yaw = 0.0f;
    float swing_spare = 0.0f;
    float forward_lean = 0.0f;
    float side_lean = 0.0f;
    float climb_speed = 17.5f;
    float yaw_speed = 1.04719758f;
    float steer_sign = 1.0f;
  };

  static constexpr int tether_count = 4;
  // The animation slots the hero's modes use.
  static constexpr int base_slot = 0;
  static constexpr int loop_slot = 2;
  static constexpr int one_shot_slot = 3;
  static constexpr int jockey_anim_slot = 6;
  static constexpr int traversal_slot = 9;
  static constexpr int vehicle_break_slot = 10;

  explicit ai_locomotion_tarnok(ai_interface* owner);
  ~ai_locomotion_tarnok() override;

  ai_locomotion* make_copy(ai_interface* to) const override;
  // The ride times, the advanced glider controls, the swing lock-on and the base settings;
  // every other tuning value keeps its default.
  void copy(const ai_locomotion_tarnok& from);

  // Disabled becomes none, so that the next movement step chooses a start mode.
  void enable();
  void disable();
  tarnok_camera* get_camera() const { return hero_camera; }

  // Mode requests. Unforced, a request is taken only at the first movement step after enable;
  // forced, at the next movement step whatever the mode.
  void set_desired_mode(eLocoMode m, bool force);
  void set_desired_mode(eLocoMode m, const vector3d& facing, const vector3d& up, bool force);
  void update_mode(float dt);
  void choose_start_mode(float dt);
  bool is_transition() const override { return in_transition; }

  bool frame_advance(float dt) override;
  // True while disabled, otherwise whether the slot-2 animation has finished.
  bool process_movement(float dt) override;

  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Controller input.
  void remap_controls();
  void update_controller(float dt);
  float get_heading() const;
  // The heading less the requested motion's, in [-pi, pi]; 0 with the stick centred.
  float get_motion_diff() const;
  eTarnokLocoDir get_motion_dir(float tolerance) const;
  // The raw stick direction, whatever the camera and the hero.
  eTarnokLocoDir get_stick_motion_dir(float tolerance) const;
  void lock_control_orientation(bool lock);

  // Heading.
  void update_camera_heading();
  // The angle turned this frame.
  float update_heading(float dt);
  // How far the hero is from the requested direction, without turning.
  float get_heading_change(float dt) const;
  using ai_locomotion::apply_rotation;
  void apply_rotation(float angle) override;

  // Standing and running.
  void update_mode_standing_and_running(float dt);
  void process_movement_standing_and_running(float dt);
  bool running() const;
  bool on_ground() const;
  bool get_char_rel_movement() const;
  bool get_crawl_char_rel_movement() const;
  bool point_within_bounds(const vector3d& p) const;

  bool falling() const { return mode == LOCO_MODE_FALLING; }
  bool jumping() const { return mode == LOCO_MODE_JUMPING; }
  bool hanging() const { return mode == LOCO_MODE_HANGING; }

  // Mode machine.
  eLocoMode mode = LOCO_MODE_DISABLED;
  eLocoMode prev_mode = LOCO_MODE_DISABLED;
  eLocoMode desired_mode = LOCO_MODE_STANDING_AND_RUNNING;
  vector3d desired_facing{0.0f, 0.0f, 1.0f};
  vector3d desired_up{0.0f, 1.0f, 0.0f};
  bool desired_mode_forced = false;
  bool mode_changed = false;
  bool in_transition = false;

  // Web lines and effects.
  polytube* web_line = nullptr;
  polytube* swing_web_line = nullptr;
  TarnokLocoSwingBack swing_backs[tether_count];
  TarnokLocoYankWeb yank_webs[tether_count];
  TarnokLocoTieWeb tie_webs[tether_count];
  int32_t next_swing_back = 0;
  int32_t next_yank_web = 0;
  int32_t next_tie_web = 0;
  mat_fac* web_material = nullptr;
  cached_special_effect web_splat_cache;
  sTarnokLocoSwinger swinger;

  // Probe lines; the lent one serves the zip targeting for one call.
  line_info zip_line;
  line_info hang_line;
  line_info* supplied_zip_line = nullptr;

  // Controller state.
  game_axis stick_x_axis;
  game_axis stick_y_axis;
  game_axis alt_x_axis;
  game_axis alt_y_axis;
  game_button button_a;
  game_button button_b;
  game_button button_c;
  game_button button_d;
  game_button button_e;
  game_button button_f;
  game_button glider_button_a;
  game_button glider_button_b;
  int32_t control_block = 0;
  bool applied_classic_controls = false;
  int16_t applied_control_config = 0;
  bool applied_swap_swing_zip = false;
  bool applied_swap_dpad_analog = false;
  bool playing_grimbo = false;
  float stick_forward = 0.0f;
  float stick_side = 0.0f;
  float prev_stick_forward = 0.0f;
  float prev_stick_side = 0.0f;
  float stick_angle = 0.0f;
  float stick_magnitude = 0.0f;
  float prev_stick_angle = 0.0f;
  float prev_stick_magnitude = 0.0f;
  float camera_heading = 0.0f;
  float prev_camera_heading = 0.0f;
  bool run_input = false;
  bool prev_run_input = false;
  float stick_held_time = 0.0f;
  bool control_orientation_locked = false;
  float locked_stick_angle = 0.0f;
  bool jump_pressed = false;
  bool zip_pressed = false;
  bool lock_controls = false;
  bool action_holds_controls = false;
  bool suppress_button_a = false;
  bool invert_stick_forward = false;
  bool invert_stick_side = false;
  bool flip_stick_side = false;
  float control_lock_timer = 0.0f;

  // Links, fetched on the first frame that finds them null.
  tarnokX_ai_goal* hero_goal = nullptr;
  tarnok_camera* hero_camera = nullptr;

  // Camera hooks.
  bool auto_correct_pending = true;
  bool auto_correct_allowed = true;
  bool auto_correct_running = false;
  bool auto_correct_to_point = false;
  vector3d auto_correct_dir{0.0f, 0.0f, 0.0f};
  int32_t auto_correct_frame = 0;
  float auto_correct_extra_time = 0.0f;
  bool vent_camera_enabled = true;
  int32_t camera_track_mode = 1;
  float steady_stick_angle = 0.0f;
  float steady_stick_time = 0.0f;
  float combat_camera_check_radius = 20.0f;

  // Glider.
  glider_widget* glider_widget_ptr = nullptr;
  float glider_heat = 0.0f;
  bool glider_overheated = false;
  bool glider_guns_firing = false;
  bool glider_turbo_on = false;
  bool vehicle_camera_engaged = false;
  bool vehicle_jump_off = false;
  bool vehicle_force_break = false;
  std::vector<weapon_timer*> free_napalm_timers;
  std::vector<weapon_timer*> running_napalm_timers;
  std::vector<weapon_timer*> free_blade_timers;
  std::vector<weapon_timer*> running_blade_timers;

  // Tuning values, named by their keywords.
  float swing_length = 20.0f;
  float max_swing_length_mod = 3.0f;
  float zip_length = 40.0f;
  float grapple_zip_length = 20.0f;
  bool disable_swing = false;
  bool disable_zip = false;
  bool disable_crawl = false;
  bool disable_cosmetic_zip = true;
  bool disable_hang = false;
  float min_height = -10000.0f;
  float max_height = 10000.0f;
  float min_x = -10000.0f;
  float max_x = 10000.0f;
  float min_z = -10000.0f;
  float max_z = 10000.0f;
  float camera_bound_dist = 20.0f;
  float crawl_transition_time = 0.25f;
  float jump_force = 20.0f;
  float double_jump_force = 15.0f;
  float swing_break_force = 25.0f;
  float swing_break_double_jump_force = 15.0f;
  float swing_break_momentum_force = 20.0f;
  float jump_xz_move_speed = 7.5f;
  float double_jump_xz_move_speed = 12.5f;
  float max_gravity_mod = 6.0f;
  float gravity_mod = 6.0f;
  float gravity_mod_speed = 3.0f;
  float gravity_vel_cap = -1000.0f;
  float vehicle_suckin_radius = -1.0f;
  float vehicle_suckin_vel = 2.0f;
  bool adv_glider_controls = false;
  int32_t zip_line_damage = 20;
  float zip_line_attack_cost = 10.0f;
  float max_glider_heat = 100.0f;
  float glider_cool_speed = 15.0f;
  float gun_heat_speed = 35.0f;
  float bomb_heat = 15.0f;
  float blade_heat = 10.0f;
  float turbo_heat_speed = 20.0f;
  bool allow_swing_lockon = true;
  float winged_ride_time = -1.0f;
  float winged_ride_time_var = 0.0f;
  float grimbo_glider_ride_time = 5.0f;
  float grimbo_glider_ride_time_var = 2.0f;
  float glider_ride_time = -1.0f;
  float glider_ride_time_var = 0.0f;
  float ride_time = -1.0f;
  float ride_time_var = 0.0f;
  bool grimbo_force_throw = false;

  // Ground, crawl and heading.
  bool right_hand = true;
  bool transitions_enabled = true;
  float crouch_hold_time = 0.4f;
  bool stop_anim_playing = false;
  bool start_anim_playing = false;
  bool run_loop_playing = false;
  bool turn_180_playing = false;
  bool turn_180_from_idle = false;
  bool crouch_latched = false;
  bool crouch_latch_b = false;
  bool vaulting = false;
  bool vault_is_ledge = false;
  bool support_lost = false;
  float wall_push_time = 0.0f;
  float vault_timer = 0.0f;
  float unsupported_time = 0.0f;
  float turn_180_timer = 0.0f;

  // Swinging and zipping.
  float swing_length_mod = 1.0f;
  int32_t zip_phase = 0;
  bool swing_entry_no_gravity = false;
  bool swing_entry_from_ground = false;
  bool swing_turnaround = false;
  bool keep_swing_length_mod = false;
  float zip_stuck_timer = 0.0f;

  // Falling and jumping.
  float fall_start_y = -5000.0f;
  bool jump_attack_landing = false;
  bool swing_break_jump = false;
  bool double_jumped = false;
  bool dodging = false;
  bool dragon_punch_request = false;
  bool dragon_kick_request = false;
  bool running_jump = false;
  bool landed_moving = false;

  float floor_offset = 0.0f;
  bool zip_attack_active = false;
  uint32_t hanging_sound = 0;
  bool zip_started_this_frame = false;
  eLocoMode capsule_mode = LOCO_MODE_NONE;
  vector3d last_valid_position{0.0f, 0.0f, 0.0f};
  bool no_valid_position = true;

  // Set once a character-relative turn-around waits for the stick to come back; one for
  // every hero.
  static inline bool reverse_turn_latched = false;

private:
  // Steps of the movement step.
  bool run_break_outs(float dt);
  void run_disabled_step(float dt);
  void keep_gravity(float dt);
  void keep_collisions();
  void keep_capsule();
  void process_mode_movement(float dt);
  void advance_glider_heat(float dt);
  void fetch_links();

  // Start modes.
  void stand_upright();
  void enter_falling();
  void start_standing_or_falling();
  void start_crawling();
  void start_swinging();
  void start_zipping();
  void start_hanging();
  // Switches through standing or falling (by support) to the mode.
  void switch_via_support(eLocoMode to);

  // Ground steps.
  void common_ground_reset();
  void clear_turn_flags();
  void stop_ground_slots();
  bool ground_exit_taken(float dt);
  bool try_vault_exit();
  bool vault_drops_into_air();
  void leave_vault_into_air();
  void end_one_shots();
  void move_on_ground(float dt);
  void choose_ground_loop();
  void strafe();
  void stand_still();
  void face_locked_threat();
  bool locked_on_threat() const;
  bool holding_object() const;
  bool held_object_allows_moving() const;
  bool grappling() const;
  bool view_camera_faces_hero() const;

  // Heading steps.
  float turn_on_ground_or_in_air(float dt);
  float reverse_rule(float dt);
  float steer_swing(float dt);
  float turn_crawling(float dt);
  float crawl_request(bool& look_around_wall) const;
  void turn_about_own_up(float angle);

  // Controller steps.
  void invert_stick(bool& flip_forward);
  void read_stick();
  void drive_random_input();
  void read_buttons(float dt);
  void clear_buttons();
  bool look_around_view() const;
  camera* view_camera() const;

  // What the modes and services not built yet answer meanwhile.
  bool check_swing_turnaround() const { return false; }
  bool do_hang() const { return false; }
  bool do_zip() const { return button_b.pressed; }
  bool calc_zip(bool) const { return false; }
  void update_camera(float) {}
  void finished_auto_correct();
  void kill_zip_attack(bool) { zip_attack_active = false; }

  void play(const char* anim, int slot, unsigned int flags);
  bool slot_finished(int slot) const;
  float slot_phase(int slot) const;
  void reset_base_time();
  bool grounded() const;
  void give_back_tube(polytube*& tube);
  polytube* make_tube(int points, bool tether);

  // Whether the monkey input is driving the stick, and its persistent draws.
  float monkey_chance = 0.98f;
  float monkey_forward = 0.0f;
  float monkey_side = 0.0f;
};

// The mode's name, for event lines ("standing", "falling"...).
const char* loco_mode_name(ai_locomotion_tarnok::eLocoMode m);
