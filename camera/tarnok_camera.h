#pragma once

#include "camera/camera.h"
#include "core/path_graph.h"
#include "core/transform.h"

#include <array>
#include <cstdint>

// The hero's chase camera: it follows the hero through ten modes, each with a record of the
// distances, heading and focus offset it wants, blending from the record it leaves to the one
// it enters. It rides camera paths, keeps out of geometry except in camera boxes, shakes and
// jolts. The hero locomotion steers it each frame; scripts set some of its fields directly.

// A heading about world Y in radians, turned toward a target over a time the shorter way round.
struct y_euler_angle_t
{
  float value = 0.0f;
  float time_left = 0.0f;
  float rate = 0.0f;
  float target = 0.0f;

  // Over the time; at once when it is not above 0.
  void set(float new_target, float time);
  // Moves by the rate while time is left, then lands on the target; wrapped into [0, 2pi).
  void frame_advance(float dt);
  // Jumps: no time, no rate, the target equal to the value.
  void jump_to(float v);
};

// What one mode wants of the camera.
struct camera_defining_params
{
  // The mode the record belongs to; the blend snapshot holds the mode that was left.
  int32_t mode = 0;
  // Collision correction runs while this record is current.
  bool collide = true;
  // Shake and jolt may move the camera while this record is current.
  bool shake = true;
  interpolated_value xz_distance{1.0f, 0.0f, 1.0f, 0.0f};
  interpolated_value y_distance{1.0f, 0.0f, 1.0f, 0.0f};
  y_euler_angle_t y_euler_angle;
  vector3d focus_offset{0.0f, 0.0f, 0.0f};
};

// What the chase camera asks of the hero's locomotion. A hero without one skips the bounds
// clamps and the vertigo zoom.
class chase_camera_locomotion
{
public:
  // The level's camera bounds.
  virtual bool point_within_cam_bounds(const vector3d& p) const = 0;
  virtual void correct_point_within_cam_bounds(vector3d* p) const = 0;
  // Freezes the control frame while the camera falls off a camera path.
  virtual void lock_control_orientation(bool lock) = 0;
  virtual bool crawling() const = 0;
  virtual bool grapple_zip() const = 0;
  virtual bool is_transition() const = 0;

protected:
  ~chase_camera_locomotion() = default;
};

struct camera_box;

// What the chase camera asks of the game and the running level. Unset: no cheat is on, no
// camera is the view, the look is not inverted, no villain is played, there are no camera
// boxes, chests and eyes are at the entity's position and no brain is settled or aims at chests.
struct chase_camera_hooks
{
  // The hero's locomotion, or null; filled by the hero's own code.
  chase_camera_locomotion* (*hero_locomotion)(const entity* hero) = nullptr;
  bool (*cheat_state)(int row) = nullptr;
  // The camera the view renders from.
  camera* (*current_view_camera)() = nullptr;
  // The "INVERT_CAMERA_LOOK" setting is non-zero.
  bool (*invert_camera_look)() = nullptr;
  // The player plays a villain: camera boxes then count only while the villain switch is on.
  bool (*villain_mode)() = nullptr;
  // The first enabled camera box holding the point, or null.
  const camera_box* (*find_camera_box)(const vector3d& p) = nullptr;
  // Whether the segment meets the box's planes, with the entry point.
  bool (*box_collide_segment)(const camera_box* box, const vector3d& from, const vector3d& to, vector3d& hit) = nullptr;
  // The state value of the entity's AI locomotion; -1 without a brain or a locomotion.
  int (*ai_locomotion_state)(const entity* e) = nullptr;
  // The hero's brain aims at chests (its flag 0x400000 with its aim record present).
  bool (*aims_at_chest)(const entity* hero) = nullptr;
};

extern chase_camera_hooks g_chase_camera_hooks;

// The boss-fight camera boxes: while a villain is played, camera boxes count only with this on.
extern bool g_grimbo_camera_boxes_enabled;

class tarnok_camera : public game_camera
{
public:
  enum mode_id : int32_t
  {
    NORMAL_MODE = 0,
    FIXED_POS_MODE = 1,
    FIXED_POS_ANGLES_MODE = 2,
    FIXED_FOCUS_MODE = 3,
    SHOULD_BE_SEEN_MODE = 4,
    TARGET_LOCKED_MODE = 5,
    SHOULD_SEE_ME_MODE = 6,
    LOOKAROUND_MODE = 7,
    TRACKED_MODE = 8,
    AXIS_MODE = 9,
    // The record of the parameters in force when a mode change interrupted a blend.
    BLEND_SNAPSHOT = 11,
    NUM_RECORDS = 12
  };

  using camera_hint_t = uint32_t;
  enum : camera_hint_t
  {
    HINT_SPINE_FOCUS = 0x2,
    // Also makes the collision correction consult camera boxes.
    HINT_SPINE_FOCUS_BOXES = 0x4,
    HINT_AXIS_NO_BLEND = 0x100,
    HINT_CHEST_HEIGHT = 0x1000
  };

  // In normal mode with no blend, focused on the hero's chest.
  tarnok_camera(const entity_id& id, entity* hero);
  ~tarnok_camera() override;

  void frame_advance(float dt) override;
  void sync(camera& other) override;

  // The common beginning of every mode setter: snapshots a running blend into record 11,
  // then blends over the time (immediate when it is not above 0).
  void change_mode(int32_t new_mode, float blend_time);
  // The mode change without touching the blend: for the modes that place the camera.
  void begin_mode_change(int32_t new_mode);

  void set_normal_mode(float time, bool keep_lock);
  void set_fixed_pos_mode(const vector3d& pos, float time);
  void set_fixed_pos_angles_mode(const vector3d& pos, const quaternion& orient, float time);
  void set_fixed_pos_angles_mode(const vector3d& pos, const vector3d& dir, float time);
  // Both lock setters ignore a null entity.
  void set_should_be_seen_mode(entity* e, float distance, float angle_limit, float time, bool flag);
  void set_target_locked_mode(entity* e, float distance, float angle_limit, float time, bool flag);
  void set_tracked_mode(float time, path_graph* graph, bool forced);
  void set_axis_mode(float time, const vector3d& direction, const vector3d& point, float offset_scale,
                     float y_distance, float xz_distance);
  void set_lookaround_mode(float dt);
  void clear_lookaround_mode(float dt);
  // This camera is the view and its effective mode is 8, 0, 4 or 9.
  bool allow_lookaround() const;

  // The normal record's distances, reached linearly over the time (at once when not above 0).
  void set_xz_distance(float value, float time);
  void set_y_distance(float value, float time);
  void set_y_euler_angle(float angle, float time);
  float get_xz_distance() const;
  // The heading in force this frame.
  float get_heading() const { return current_params.y_euler_angle.value; }
  // 7 while look-around is on, else the mode.
  int32_t get_mode() const { return lookaround_active ? lookaround_mode : mode; }
  // Low-byte hints replace each other; higher ones add up until the frame ends.
  void set_camera_hint(camera_hint_t h);
  // In normal mode: at the normal place around the hero's chest now, already facing it.
  void set_start_position();
  // The target's locomotion, or null.
  chase_camera_locomotion* get_locomotion() const;

  // The per-frame steps, in the order the frame runs them.
  void do_critical_processing(float dt);
  // The record's critical processing, only while its mode is the camera's mode.
  void critical_process_mode(float dt, camera_defining_params& params);
  void critical_process_should_be_seen(float dt);
  void critical_process_target_locked(float dt);
  void critical_process_axis(float dt);
  void critical_process_tracked(float dt);
  void process_normal_mode(float dt, bool unused);
  void process_general_mode(float dt);
  void process_fixed_pos_mode(float dt);
  void process_fixed_pos_angles_mode(float dt);
  void process_fixed_focus_mode(float dt);
  void process_should_see_me_mode(float dt);
  void process_lookaround_mode(float dt);
  // The desired orientation looking along dir, its side axis level.
  void setup_desired_orient(float dt, const vector3d& dir);
  void move_to_desired_pos(float dt);

  // Pulls p in toward the look point until the view line is free; records it in colliding.
  bool collision_correct_position(vector3d& p);
  // Adds the shake and jolt offsets to *p, kept off the level's surfaces.
  bool shake_this_position_up(float dt, vector3d* p);
  void start_shake(const vector3d& source, float radius, float amplitude, float duration);
  void start_jolt(float amount, int count, float decay);

  // Attaches to the nearest usable segment of the graph.
  bool try_to_attach_to_camera_path(path_graph* graph);
  // Finds the camera's point on its track; false when the track is lost.
  bool select_target_position();
  // The bisection of the edge between lo and hi (both carrying their errors) for the position
  // that best holds the distance; a window narrower than 0.05, or one that no longer halves,
  // ends it. The edge may be a spline or a straight edge.
  path_graph_spline::spline_pos_t recursive_check_pos(const path_graph_edge* edge, path_graph_spline::spline_pos_t& lo,
                                                      path_graph_spline::spline_pos_t& hi);

  tarnok_camera* owner = this;
  int32_t mode = NORMAL_MODE;
  int32_t blend_from = NORMAL_MODE;
  float blend_rate = 0.0f;
  float blend_time_left = 0.0f;
  bool lookaround_active = false;
  const int32_t lookaround_mode = LOOKAROUND_MODE;
  camera_hint_t hint_mask = 0;
  camera_defining_params current_params;
  std::array<camera_defining_params, NUM_RECORDS> mode_params;
  vector3d focus_smoothing{0.5f, 0.25f, 0.5f};
  vector3d desired_position{0.0f, 0.0f, 0.0f};
  vector3d look_point{0.0f, 0.0f, 0.0f};
  float current_distance = 0.0f;
  float desired_distance = 0.0f;
  float desired_distance_sq = 0.0f;
  float pitch = 0.0f;
  vector3d rotated_offset{0.0f, 0.0f, 0.0f};
  quaternion desired_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  quaternion previous_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  quaternion orientation{1.0f, 0.0f, 0.0f, 0.0f};
  const float tilt = 0.0f;
  std::array<interpolated_value, 3> hero_focus_offset{{{0.0f, 0.0f, 0.0f, 0.0f},
                                                       {-0.0625f, 0.0f, -0.0625f, 0.0f},
                                                       {0.0f, 0.0f, 0.0f, 0.0f}}};

  // Fixed modes.
  bool fixed_move_started = false;
  vector3d fixed_velocity{0.0f, 0.0f, 0.0f};
  float fixed_time_left = 0.0f;
  float fixed_time_total = 0.0f;
  quaternion fixed_start_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  quaternion fixed_target_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  float fixed_focus_distance = 0.0f;
  vector3d fixed_focus_point{0.0f, 0.0f, 0.0f};

  // The lock shared by should-be-seen and target-locked mode. The entity is held by its
  // script handle, so one that leaves the world is forgotten.
  entity* get_lock_entity() const;
  void set_lock_entity(entity* e);
  float lock_distance = 2.0f;
  float lock_angle_limit = 3.14159265f;
  float lock_blend_time = 0.2f;
  bool lock_pending = false;
  bool lock_flag = false;

  // Should-be-seen hold.
  bool seen_hold_active = false;
  vector3d seen_hold_direction{0.0f, 0.0f, 0.0f};
  float seen_hold_timer = 0.0f;

  // Target-locked side tracking.
  bool locked_side_initialised = false;
  vector3d locked_side_direction{0.0f, 0.0f, 0.0f};

  // Look-around.
  float look_pitch = 0.0f;
  float look_yaw = 0.0f;
  float look_pitch_lag = 0.0f;
  float look_yaw_lag = 0.0f;
  po look_start;
  vector3d look_forward{0.0f, 0.0f, 1.0f};
  vector3d look_direction{0.0f, 0.0f, 1.0f};

  bool vertigo_enabled = false;
  bool vertigo_suspended = false;

  // Axis mode.
  vector3d axis_direction{0.0f, 1.0f, 0.0f};
  vector3d axis_point{0.0f, 0.0f, 0.0f};
  float axis_y_distance = 5.0f;
  float axis_xz_distance = 5.0f;
  interpolated_value axis_offset_scale{1.0f, 0.0f, 1.0f, 0.0f};

  // Camera paths.
  path_graph* track_graph = nullptr;
  path_graph_edge* track_edge = nullptr;
  path_graph_spline::spline_pos_t track_pos;
  float track_distance_sq = 0.0f;
  float track_distance = 0.0f;
  bool track_forced = false;
  bool track_floated = false;

  bool colliding = false;
  bool vent_camera = true;
  bool hero_alpha_enabled = true;

  // Shake.
  float shake_amplitude = 0.0f;
  float shake_step_min = 0.0f;
  float shake_step_range = 0.0f;
  float shake_time_left = 0.0f;
  float shake_step_timer = 0.0f;
  float shake_step_half = 0.0f;
  vector3d shake_velocity{0.0f, 0.0f, 0.0f};
  vector3d shake_offset{0.0f, 0.0f, 0.0f};
  float shake_steps_total = 0.0f;
  float shake_steps_left = 0.0f;

  // Jolt.
  float jolt_decay = 0.7f;
  float jolt_up_until = 0.12f;
  float jolt_down_until = 0.045f;
  float jolt_period = 0.15f;
  float jolt_timer = 0.0f;
  vector3d jolt_offset{0.0f, 0.0f, 0.0f};
  int32_t jolt_count = -1;
  float jolt_up_speed = 5.5f;
  float jolt_down_speed = 4.0f;

private:
  // Steps of the frame.
  void first_person_view(const entity& hero);
  void focus_on_hero(const entity& hero);
  void advance_mode_params(float dt);
  // The rotated focus offset, the desired distance and the pitch from the parameters in force.
  void settle_params_in_force();
  void process_effective_mode(float dt);
  void apply_vertigo(float dt);
  // The view direction for the heading at the current pitch; its up axis in *up.
  vector3d view_direction(float heading, vector3d* up) const;
  // Puts the camera at the world point, or takes the world placement.
  void place_at(const vector3d& p);
  void place(const po& p);
  // The lock entity is gone: back to normal mode, the lock forgotten.
  void lose_lock();
  // From the hero's eye, raised by the record's focus offset, toward the lock entity, unit.
  vector3d lock_direction(const entity& hero, const entity& target, const camera_defining_params& record) const;
  static vector3d chest_of(const entity* e);
  static vector3d eye_of(const entity* e);

  std::uint32_t lock_entity = 0;
};

// The world's hero camera (player 0), or null.
extern tarnok_camera* g_tarnok_camera_ptr;

// The first enabled camera box holding the point, or null; none count while a villain is
// played with the villain camera-box switch off.
const camera_box* find_camera_box(const vector3d& p);

// Start a shake or a jolt of the world's hero camera; nothing without one.
void shake_camera(const vector3d& source, float radius, float amplitude, float duration);
void jolt_camera(float amount, int count, float decay);

// The camera heading of a forward axis: the negated, wrapped safe atan2(-f.x, f.z).
float camera_heading(const vector3d& forward);
// Into [0, 2pi).
float sp_clip_angle(float a);
// Rx(v.x) x Ry(v.y) x Rz(v.z).
void camera_RotMatrixYXZ(const vector3d& angles, matrix4x4& out);
// The heading and elevation magnitudes from one point to another in out.y and out.x; returns
// the horizontal length.
float new_CalcAim(vector3d& out, const vector3d& from, const vector3d& to);
