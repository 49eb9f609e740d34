#pragma once

#include "ai/ai_locomotion.h"
#include "camera/tarnok_camera.h"
#include "core/transform.h"
#include "entity/cached_special_effect.h"
#include "platform/input/game_button.h"
#include "world/intersection_queries.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class ai_interface;
class camera;
class glider_widget;
class mat_fac;
class path_graph;
class polytube;
class tarnokX_ai_goal;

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
class ai_locomotion_tarnok : public ai_locomotion, public chase_camera_locomotion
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
  // and tie lines, each with its own tube. Targets are held by script handle, so one that
  // leaves the world is forgotten and its line keeps its last point and fades.
  struct TarnokLocoSwingBack
  {
    float rate = 1.0f;
    float time_left = 0.0f;
    // Per joint from the hand end: the angular speed (radians per second) and the axis.
    std::vector<float> bend_speeds;
    std::vector<vector3d> bend_axes;
    float start_alpha = 0.0f;
    polytube* tube = nullptr;
    ai_locomotion_tarnok* owner = nullptr;

    // A copy of the source line that bends down from its hand end and fades over the duration.
    void init(const polytube* source, float duration);
    void frame_advance(float dt);
  };
  struct TarnokLocoYankWeb
  {
    float rate = 1.0f;
    float duration = 1.0f;
    float time_left = 0.0f;
    eTarnokLocoDir dir = LOCO_DIR_NONE;
    vector3d pull{0.0f, 1.0f, 0.0f};
    uint32_t target = 0;
    bool follow_target = false;
    vector3d end_point{0.0f, 0.0f, 0.0f};
    float point_step = 0.0f;
    float length = 0.0f;
    polytube* tube = nullptr;
    // Time counts down while running; a held line is drawn taut and opaque.
    bool running = true;
    bool held = false;
    ai_locomotion_tarnok* owner = nullptr;

    // A line from the left hand to the point (the target's point when it follows the target).
    void init(entity* target, const vector3d& point, const vector3d& pull, eTarnokLocoDir dir, bool follow_target,
              float duration);
    void frame_advance(float dt);
  };
  struct TarnokLocoTieWeb
  {
    float rate = 1.0f;
    float duration = 1.0f;
    float time_left = 0.0f;
    float length = 0.0f;
    vector3d end_point{0.0f, 0.0f, 0.0f};
    float quiver_timer = 0.0f;
    std::vector<vector3d> quiver_dirs;
    std::vector<vector3d> rest_points;
    std::vector<float> quiver_speeds;
    uint32_t target = 0;
    polytube* tube = nullptr;
    ai_locomotion_tarnok* owner = nullptr;
    bool attached = false;
    bool use_right_hand = true;

    // A line from the hand to the target, or to what a shot along the hero's facing hits
    // (with a splat there), within 300.
    void init(entity* target, bool right_hand);
    // Lets the line go: it fades over the time.
    void kill(float fade_time);
    void frame_advance(float dt);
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
    // 2048 when a web attaches, 4096 at the end of its arc.
    float swing_phase = 4096.0f;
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
  // Surface classes: an up axis or a normal with y above floor_limit is a floor, below
  // ceiling_limit a ceiling, a wall in between.
  static constexpr float floor_limit = 0.634765625f;
  static constexpr float ceiling_limit = -0.830078125f;
  // The physics' contact bits, set by the collision step.
  static constexpr unsigned int contact_bits = 0x20 | 0x40;
  // The entity signal an animation raises at its action moment.
  static constexpr unsigned anim_action_signal = 5;
  // The animation slots the hero's modes use.
  static constexpr int base_slot = 0;
  static constexpr int loop_slot = 2;
  static constexpr int one_shot_slot = 3;
  static constexpr int jockey_anim_slot = 6;
  static constexpr int overlay_slot = 7;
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
  // The hero camera looks around and is the player's view camera.
  bool look_around_view() const;

  // Follow camera. Once a frame after the mode's movement: hints, distances and heading of
  // the hero camera; nothing without one.
  void update_camera(float dt);
  // Attaches the camera to a camera track or leaves it; true when it should track.
  bool consider_tracked_camera_conditions();
  void set_camera_track_mode_off();
  void set_camera_track_mode_normal();
  void set_camera_track_mode_forced(path_graph* path);
  // Swings the camera behind the hero (or toward auto_correct_dir) over the time; at once,
  // without a blend from the old view, for 0 or less.
  void auto_correct_camera(float time, bool force);
  void auto_correct_camera(const vector3d& point, float time, bool force);
  void finished_auto_correct();
  // Places the camera for a hero on a ceiling; true when it chose the close placement.
  bool handy_ceiling_safe_distance_setter(bool forced);
  void set_floor_camera_y_distance(float y, float time);
  // Within the play area moved inward by camera_bound_dist.
  bool point_within_cam_bounds(const vector3d& p) const override;
  // Clamps x and z into the camera bounds, the lower bound last; nothing for null.
  void correct_point_within_cam_bounds(vector3d* p) const override;
  void enable_vent_camera(bool on);
  static void enable_grimbo_camera_boxes(bool on);

  // Mode requests. Unforced, a request is taken only at the first movement step after enable;
  // forced, at the next movement step whatever the mode.
  void set_desired_mode(eLocoMode m, bool force);
  void set_desired_mode(eLocoMode m, const vector3d& facing, const vector3d& up, bool force);
  void update_mode(float dt);
  void choose_start_mode(float dt);
  // The playable villain still riding his glider in a mode that is not riding is mounted on
  // it afresh.
  void remount_villain_glider();
  bool is_transition() const override { return in_transition; }
  void set_action_holds_controls(bool on) override { action_holds_controls = on; }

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
  void lock_control_orientation(bool lock) override;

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

  // Crouching, crawling and surface transitions.
  void update_mode_crouched_and_crawling(float dt);
  void process_movement_crouched_and_crawling(float dt);
  // The hero's up axis classes his surface as a wall (no mode test).
  bool on_wall() const;
  // Crawling on a ceiling, held to it.
  bool on_ceiling() const;
  bool crawling() const override { return mode == LOCO_MODE_CROUCHED_AND_CRAWLING; }
  static bool floor_normal(const vector3d& n) { return n.y > floor_limit; }
  static bool ceiling_normal(const vector3d& n) { return n.y < ceiling_limit; }
  // Clears the line and casts it; true on a hit.
  static bool crawl_cast(line_info& line, const vector3d& from, const vector3d& to, int flags);
  // Within a terrain sector; every point is, without a terrain.
  static bool inside_terrain(const vector3d& p);
  // Each may start a transition onto the surface met ahead (an inner corner) or beyond the
  // edge under the feet (an outer edge), block the step, or disable the other check.
  void check_interior_transition(float dt);
  void check_exterior_transition(float dt);
  // The blend of the transition playing in slot 9 toward zip_line's surface: the slide to the
  // point offset short of its hit and the turn about the up axis over the first quarter.
  void calc_crawl_trans(float offset, bool normal_as_is, bool rotate, bool turn_left, bool turn_right);
  bool tight_space = false;
  bool tight_transition = false;
  bool transition_may_drop = false;
  bool transition_onto_floor = false;
  bool interior_transition = false;
  bool exterior_transition = false;
  vector3d trans_move_dir{0.0f, 0.0f, 0.0f};
  float trans_move_speed = 0.0f;
  vector3d trans_rot_axis{0.0f, 1.0f, 0.0f};
  float trans_rot_speed = 0.0f;
  float trans_time_left = 0.0f;

  bool falling() const { return mode == LOCO_MODE_FALLING; }
  bool jumping() const { return mode == LOCO_MODE_JUMPING; }
  int current_mode() const override { return mode; }
  // The playable villain on a vehicle of the helicopter kind counts as hanging too.
  bool hanging() const;

  // After the world's collisions: keeps the hero inside the terrain, runs the wall-push and
  // vault probes, keeps the web lines on the hand, advances the yank and tie lines and
  // scales the body for the extras.
  void update_path_cell(float dt) override;

  // Falling and jumping.
  void update_mode_falling(float dt);
  void update_mode_jumping(float dt);
  void process_movement_falling(float dt);
  void process_movement_jumping(float dt);

  // The animation family of a zip kind ("VERT", "FRONT", "GRAPPLE_QUICK"...).
  static const char* zip_family(int kind);
  // Zip targeting. On true zip_line holds the target and zip_kind its animation family; it
  // costs no web fluid.
  bool calc_zip(bool force_vertical);
  // Slides the line's hit point clear of walls within 0.5 along its surface; false when the
  // point cannot be used (no hit, too low, squeezed, or pushed off its surface).
  bool correct_zip_target_pos(line_info* line);
  // Zipping with a grapple kind (6 and above).
  bool grapple_zip() const override;

  // Swinging.
  void update_mode_swinging(float dt);
  void process_movement_swinging(float dt);
  // Starts a turnaround swing when the hero leaves the play area facing out; true when it did.
  bool check_swing_turnaround();
  // Shoots the web again to swing toward the direction.
  void exec_swing_turn(const vector3d& dir);
  bool do_swing_turn() const;
  bool do_swing_turn_lockon() const;
  bool swinging() const;
  // The playable villain on a vehicle of the helicopter kind counts as swinging and zipping.
  bool villain_on_helicopter() const;

  // Zipping.
  void update_mode_zipping(float dt);
  void process_movement_zipping(float dt);
  bool do_zip() const { return button_b.pressed; }
  // Ends a running zip-line attack and tells the level script whether it landed.
  void kill_zip_attack(bool landed);
  bool zipping() const;

  // Hanging. Whether a hang is asked for this frame (the caller still needs a ceiling from
  // calc_zip); the mode's exits, then its movement.
  bool do_hang() const;
  void update_mode_hanging(float dt);
  void process_movement_hanging(float dt);

  // Webs. Lets go of the line that holds the hero (a swing, a zip in flight, a hang) into a
  // jump; momentum matters only for a swing.
  void break_web(bool with_momentum);
  void add_web_splat(const line_info& line);
  void add_web_splat(const vector3d& point, const vector3d& normal, entity* on);
  // The next slot of each ring of tethers, started on the line given or by the actions.
  void start_swing_back(const polytube* source, float duration);
  void start_yank_web(entity* target, const vector3d& point, const vector3d& pull, eTarnokLocoDir dir,
                      bool follow_target, float duration);
  void start_tie_web(entity* target, bool right_hand);
  void update_yank_webs(float dt);
  void update_tie_webs(float dt);
  // A member's position with the hero's render scale applied in his own frame; the hero's
  // position when he lacks the member.
  vector3d scaled_member_position(const char* member) const;
  vector3d scaled_position(const entity* member) const;
  // The hero's member of that name, or null.
  entity* hero_member(const char* name) const;

  // Glider riding. The mount test (with the range test: within 2 horizontally and up to 2
  // below) and the pull toward the nearest mountable vehicle below a falling hero.
  bool can_mount_vehicle(ai_interface* v, bool range_test);
  vector3d process_vehicle_suckin(float dt);
  void loco_mount_vehicle() override;
  void loco_dismount_vehicle() override;
  void update_mode_vehicle(float dt);
  void process_movement_vehicle(float dt);
  // Makes the glider HUD once (through the game's hook); its existence turns the heat
  // bookkeeping on.
  void load_glider_bg_widget();
  bool vehicle_mounted = false;
  bool returning_to_bounds = false;
  bool napalm_side = false;
  float vehicle_airborne_time = 0.0f;
  simple_timer ride_timer;
  simple_timer right_gun_delay;
  float on_head_interval = 2.0f;
  float on_head_timer = 0.0f;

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
  // Written by the hero goal: the web modifier is held without the web button. With the new
  // controls the jump button then asks for a web yank, so it makes no jump.
  bool web_aim = false;
  bool invert_stick_forward = false;
  bool invert_stick_side = false;
  bool flip_stick_side = false;
  float control_lock_timer = 0.0f;

  // Written by the hero goal: the character its running combo was started at, by script
  // handle; 0 for none.
  uint32_t combo_attack_target = 0;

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
  path_graph* camera_track_path = nullptr;
  float steady_stick_angle = 0.0f;
  float steady_stick_time = 0.0f;
  float combat_camera_check_radius = 20.0f;
  // Distances behind and above the hero, before the render scale.
  interpolated_value floor_camera_xz{3.5f, 0.0f, 3.5f, 0.0f};
  interpolated_value floor_camera_y{0.6f, 0.0f, 0.6f, 0.0f};
  float normal_floor_camera_xz = 3.5f;
  float normal_floor_camera_y = 0.6f;
  float combat_floor_camera_xz = 5.0f;
  float combat_floor_camera_y = 1.75f;
  float swing_camera_xz = 2.49f;
  float swing_camera_y = 0.49f;
  float wall_camera_xz = 2.33f;
  float wall_camera_y = 0.0f;
  float overhead_camera_xz = 1.0f;
  float overhead_camera_y = 4.4f;
  float fall_camera_y = 4.0f;
  simple_timer camera_distance_blend_time;
  simple_timer combat_camera_hold_timer;
  simple_timer combat_camera_check_timer;
  bool combat_camera_active = false;
  // The second stick turned the camera since the hero last moved.
  bool manual_camera_turn = false;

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
  int32_t zip_kind = 1;
  int32_t zip_phase = 0;
  bool zip_to_ledge_top = false;
  bool web_attached = false;
  bool swing_entry_no_gravity = false;
  bool swing_entry_from_ground = false;
  bool fast_swing = false;
  bool swing_turnaround = false;
  bool keep_swing_length_mod = false;
  float zip_stuck_timer = 0.0f;
  float zip_turn_rate = 0.0f;
  vector3d zip_stuck_point{0.0f, 0.0f, 0.0f};
  // The zip target's entity, by script handle, beside the raw one of zip_line.
  uint32_t zip_target = 0;
  // The characters the running zip-line attack has hit, by script handle.
  std::vector<uint32_t> zip_attack_victims;
  // Where a cling or a ledge climb leaves the hero facing.
  vector3d transition_facing{0.0f, 0.0f, 0.0f};
  bool crouching_in_place = false;
  bool arrived_from_jump = false;

  // Falling and jumping.
  float fall_start_y = -5000.0f;
  // Drop heights from which a landing rumbles and jolts the camera, lightly and strongly.
  float fall_height_medium = 15.0f;
  float fall_height_long = 40.0f;
  float jump_force_mod = 1.0f;
  float double_jump_force_mod = 1.0f;
  float jump_xz_speed_mod = 1.0f;
  float double_jump_xz_speed_mod = 1.0f;
  vector3d swing_break_velocity{0.0f, 0.0f, 0.0f};
  float last_vertical_speed = -1.0f;
  bool jump_windup = false;
  bool swing_break_flip = false;
  bool jump_attack_landing = false;
  bool swing_break_jump = false;
  bool double_jumped = false;
  bool dodging = false;
  bool dragon_punch_request = false;
  bool dragon_kick_request = false;
  // The goal started a pickup, a throw or a put-down this frame.
  bool attack_flag = false;
  bool running_jump = false;
  bool landed_moving = false;

  float floor_offset = 0.0f;
  bool zip_attack_active = false;
  uint32_t hanging_sound = 0;
  // Hanging: the hang anchor's entity, by script handle, beside the raw one of hang_line.
  uint32_t hang_target = 0;
  float hang_length = 0.0f;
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
  // The playable villain with advanced glider controls is put back on his glider in the
  // vehicle mode; false, doing nothing, for anyone else.
  bool start_remounted();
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
  camera* view_camera() const;

  // Probe steps.
  // How far above his origin, along his up, the terrain safety looks for a sector.
  static constexpr float sector_test_lift = 0.05f;
  void keep_inside_terrain();
  void probe_wall_push(float dt);
  void probe_vault(float dt);
  void probe_air_wall(float dt);
  void keep_swing_web_on_hand(float dt);
  void keep_web_line_on_hand();
  void scale_for_extras();
  // The scale factor of the hero's render scale in his own frame (1 without one).
  vector3d body_scale() const;

  // Air steps.
  void land();
  void landing_feedback(float drop);
  bool try_ceiling_crawl();
  void land_or_take_ceiling();
  void end_dodge();
  bool air_turnaround_taken(bool& out_of_bounds);
  bool web_exit_taken(bool out_of_bounds);
  bool wall_grab_taken();
  void take_off_from_ground();
  void take_off_from_vehicle();
  void take_off_from_swing();
  void fly(float dt);
  void impulse(bool vehicle_rule);
  void slide_along_wall(vector3d& v) const;
  bool leaving_bounds() const;
  void kill_air_animations();
  void dump_air_action();
  void say_launch_line();

  // Crawl steps.
  // The placement turned about the axis through its own position.
  static po turned_about(po p, const vector3d& axis, float angle);
  // Applies the pose of the slot's animation at once, while it plays.
  void advance_by_nothing(int slot);
  void keep_crouch_loop();
  void enter_crawl();
  void blend_transition(float dt);
  void keep_body_out_of_surfaces(float dt);
  void end_transition();
  void probe_crawl_support();
  void keep_crawl_above_floor();
  void choose_crawl_step(bool was_in_place, bool transition_ended, bool turn_ended, bool turn_was_playing,
                         bool old_tight, float fwd, float prev_fwd);
  bool crawl_room() const;
  bool crawl_exit_taken(bool room);
  bool crawl_transition_end_taken();
  void swing_from_crawl();
  void let_go_of_surface(bool floor, bool ceiling);
  // The facing wanted, or the hero's facing, then his up, where the wanted one runs along up.
  vector3d facing_for(vector3d wanted, const vector3d& up) const;
  void release_to_air();
  // Transition steps.
  bool transition_check_may_run() const;
  void block_crawl(const vector3d& into);
  bool view_in_hero_camera_mode(int m) const;
  void play_transition(const std::string& anim);
  // The event line of a move onto another surface by that animation, the surface facing along n.
  static void report_surface_transition(const char* anim, const vector3d& n);
  // The step is refused: taken back against the surface, and no other check this frame.
  void hold_back_step(const vector3d& into);
  // A side variant by the turn's sign (beyond 60 degrees), the open corner and the tightness.
  void start_corner_transition(const char* family, float turn, bool open_corner, float reach, bool normal_as_is);

  // Zip targeting steps.
  bool vertical_zip_search();
  bool grapple_zip_search();
  bool directed_zip_search();
  // Records the accepted line's entity by handle; the result passes through.
  bool accept_zip(bool found);
  // False (after breaking the web) when the zip target left the world.
  bool zip_target_alive();

  // Swing steps.
  bool swing_entry();
  void attach_swing_web(bool after_entry);
  vector3d swing_step(float dt, po& rotation);
  void swing_collisions(const vector3d& from, const vector3d& target, const po& rotation);
  void hit_wall(const po& rotation);
  void swing_floor_and_ceiling(const vector3d& target, bool floor, bool ceiling);
  // Puts the hero on the surface (up along its normal) for crawling, his standing managed.
  void cling(const vector3d& point, const vector3d& normal, const vector3d& facing_hint);
  // Crouched on the surface: the crouch pose, the transition given (if any) in slot 9, the
  // cling and the mode.
  void crouch_onto(const vector3d& point, const vector3d& normal, const vector3d& facing_hint, const char* transition);
  void fall_off(const vector3d& point, const vector3d& normal, const vector3d& facing_hint);
  void land_from_swing(const vector3d& point, const vector3d& normal);
  bool swing_break_taken(float phase);
  bool swing_web_exit_taken();
  bool head_bump();
  void hide_swing_web_springing_back();

  // Zip steps.
  std::string zip_anim(const char* step) const;
  // Turns the hero to the up axis, facing the hint (his up axis, then his facing, when the
  // hint runs along it).
  void reorient(const vector3d& up, vector3d facing);
  void start_zip_phase();
  void launch_zip(float dt);
  void fly_zip(float dt);
  void arrive_from_zip();
  void draw_zip_web();
  // Pays for the web at the line's point, with the shot's sound and a splat there.
  void attach_web(const line_info& line);
  // The web line from the anchor to the hand holding it, in the hero's regions.
  void draw_web_line(const vector3d& anchor);
  // False (after breaking the web, with the event given) when the line's entity has left
  // the world; it is forgotten and the line keeps its last point.
  bool line_entity_alive(line_info& line, uint32_t handle, const char* event);
  void run_zip_attack();
  bool zip_exit_taken();
  // No ground within the drop reach below, or room above the ground found to stand.
  bool room_to_let_go(unsigned int query_flags) const;
  void climb_onto_ledge();

  // Glider riding steps.
  bool vehicle_mount_taken();
  void leave_vehicle(eLocoMode to, bool broke, bool off, const stringx& vehicle_name);
  void ride_glider(ai_interface& v, float dt);
  bool glider_bounds_taken(ai_interface& v);
  void hover_or_drive_glider(ai_interface& v);
  void steer_glider(ai_interface& v, float dt);
  void fire_glider_guns(ai_interface& v, float dt);
  void fire_glider_blades(ai_interface& v);
  void fire_glider_napalm(ai_interface& v);
  void turbo_off(ai_interface& v);
  // Its running guns stopped and, under advanced controls, its exhaust hidden.
  void switch_glider_off(entity* glider);
  void cling_to_rider(ai_interface& v, ai_interface& w, float dt);
  void ride_winged(ai_interface& v, float dt);
  void ride_other(float dt);
  // The ride timer from a ride time and its variation.
  void start_ride_timer(float time, float variation);
  void count_ride_timer(float time, float dt);

  // Follow-camera steps.
  struct camera_frame
  {
    // The up axis the surface is judged by.
    vector3d up;
    // This frame's turn by the second stick, the manual heading it gives, and the stick.
    float turn;
    float manual_heading;
    float stick_v;
    float stick_h;
    bool turned;
    bool combat_on;
    bool combat_off;
  };
  void update_combat_framing();
  bool combat_target_found() const;
  void check_auto_correct_done();
  float manual_turn(float dt, float h);
  void update_steady_stick(float dt);
  void send_surface_hint(const vector3d& up) const;
  // Advanced glider controls on a ridden brain of the helicopter kind.
  bool rides_glider() const;
  // The playable villain flying his glider himself.
  bool villain_flies_glider() const;
  void camera_for_swinging(const camera_frame& f);
  void camera_for_air(const camera_frame& f);
  void camera_for_hanging();
  void camera_for_zip(const camera_frame& f);
  void camera_for_ground(camera_frame& f, bool glider);
  void camera_for_glider(const camera_frame& f);
  void camera_for_wall(const camera_frame& f);
  void camera_for_moving(const camera_frame& f, bool overhead);
  bool wall_to_ceiling_away_from_camera() const;
  bool in_camera_box(const vector3d& p) const;
  // Distances to the camera scaled by the hero's render scale.
  void send_xz(float d, float time) const;
  void send_y(float d, float time) const;
  bool camera_tracked() const;
  // The tracked camera's track forbids auto-correct.
  bool track_blocks_auto_correct() const;
  void snap_camera_heading(float heading);

  // Hanging steps.
  void start_hang();
  void attach_hang();
  void hang_on_line(float dt);
  void leave_line();
  void end_hang();
  bool refresh_hang_line();
  bool hang_line_cut() const;
  void keep_climb_sound(float dt, float climb);
  void stop_hanging_sound();
  bool drop_from_line();
  void land_from_line();
  void climb_onto_ceiling();
  void play_posed(const char* anim, int slot, unsigned int flags);
  // Turns the hero about to the up axis, keeping his facing unless it lies within the limit
  // of the up axis (then his old up axis faces).
  void orient_up(const vector3d& up, float limit);

  // The vector flattened onto the ground plane, of unit length unless it has none.
  static vector3d flat_unit(vector3d v);
  void stop_slots(std::initializer_list<int> slots);
  void zero_motion();
  void play_sound_group(entity* on, const char* group) const;
  bool hero_carries() const { return grappling(); }
  bool combo_running() const;

  void play(const char* anim, int slot, unsigned int flags);
  bool slot_finished(int slot) const;
  float slot_phase(int slot) const;
  void reset_base_time();
  bool grounded() const;
  polytube* make_tube(int points, bool tether);

  // Whether the monkey input is driving the stick, and its persistent draws.
  float monkey_chance = 0.98f;
  float monkey_forward = 0.0f;
  float monkey_side = 0.0f;
};

// cos 37 degrees: a surface whose normal lies closer to the hero's up is crawled over, not
// transitioned onto.
extern const float loco_cos_37;
// Whether the two entities (either may be null) move against each other this frame.
bool have_relative_movement(const entity* a, const entity* b);
// How far along the axis the point must move to keep `reach` from a wall on one side; the
// delta is left alone when no wall is near, and false when walls lie near on both sides.
bool get_axis_correction_delta(const vector3d& point, const vector3d& axis, region_node* region, float reach,
                               vector3d& delta);


// The mode's name, for event lines ("standing", "falling"...).
const char* loco_mode_name(ai_locomotion_tarnok::eLocoMode m);
