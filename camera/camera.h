#pragma once

#include "core/vector.h"
#include "entity/entity.h"

#include <cstdint>

class path_graph;

// The entity that hears: it puts the sound library's listener at itself. Every camera is
// one, so the listener follows the view it is given to.
class mic : public entity
{
public:
  // Flags 0, linked to the parent when there is one.
  mic(entity* parent, const entity_id& id, entity_flavor_t flavor);

  // Keeps where the frame found it, then advances as an entity.
  void frame_advance(float dt) override;
  // The listener at this entity's absolute place, up turned with it, facing its direction
  // (+z when that is zero).
  void adjust_listener() const;
  vector3d get_last_position() const override { return last_position; }

private:
  vector3d last_position{0.0f, 0.0f, 0.0f};
};

// A view of the world. The plain kind stays where it is put: the free cameras are moved
// by their motion control systems.
class camera : public mic
{
public:
  camera(entity* parent, const entity_id& id, entity_flavor_t flavor) : mic(parent, id, flavor) {}

  bool is_a_camera() const override { return true; }
  // Loads the view from this camera into the view-transform manager; the argument marks
  // the scene analyser's pass, which draws the same view.
  void adjust_geometry_pipe(bool scene_analyzer) const;
  // Takes the other camera's place and facing.
  virtual void sync(const camera& other);
  // Cleared, the camera takes its place at its next advance instead of blending there.
  bool get_blend_from_previous() const { return blend_from_previous; }
  void set_blend_from_previous(bool on) { blend_from_previous = on; }

private:
  bool blend_from_previous = true;
};

// The hero's chase camera: behind the hero along its heading at its horizontal distance, its
// vertical distance above the look point at the hero's head; after a sync or a mode change it
// moves back there over the blend time. It keeps its heading and distances until it is given
// others. The locomotion steers it each frame through its hints, distances, heading and modes.
class tarnok_camera : public camera
{
public:
  using camera_hint_t = uint32_t;
  static constexpr float chase_distance = 4.0f;
  static constexpr float chase_height = 2.0f;
  static constexpr float look_height = 1.5f;
  static constexpr int normal_mode = 0;
  static constexpr int tracked_mode = 8;
  // Hints below this replace each other; the others add to the mask.
  static constexpr camera_hint_t surface_hints_end = 0x100;

  // The heading starts behind the hero as he faces.
  tarnok_camera(const entity_id& id, entity* hero);

  bool is_a_game_camera() const override { return true; }
  void frame_advance(float dt) override;
  // Back to the normal mode and place behind the hero over that time (0: at the next advance).
  void set_normal_mode(float time, bool);
  // Follows the camera path over the blend time; the placement stays the chase one until the
  // track's own steering is built.
  void set_tracked_mode(float time, path_graph* path, bool forced);
  // True when the hero is within the track's attach distance of one of the path's nodes.
  bool try_to_attach_to_camera_path(const path_graph* path) const;
  path_graph* get_track() const { return track; }
  bool track_forced() const { return forced_track; }
  // At the normal place around the hero now.
  void set_start_position();
  // Where the normal mode puts it.
  po normal_po() const;
  float get_blend_left() const { return blend_left; }
  int get_mode() const { return mode; }
  entity* get_target() const { return hero; }
  // The heading (0 faces +z, pi/2 faces +x).
  float get_heading() const { return heading; }
  float get_heading_target() const { return heading_target; }
  // The time left of the turn to the heading target.
  float get_heading_time() const { return heading_time; }
  // Turns the heading to the target over the time, the shorter way round; at once for 0.
  void set_y_euler_angle(float target, float time);

  // The hints sent since the camera last advanced.
  void set_camera_hint(camera_hint_t hint);
  camera_hint_t get_hints() const { return hints; }
  // Distance targets reached linearly over the time (at once for 0 or less).
  void set_xz_distance(float d, float time) { xz_distance.set_value(d, time); }
  void set_y_distance(float d, float time) { y_distance.set_value(d, time); }
  float get_xz_distance() const { return xz_distance.value; }
  const interpolated_value& get_xz_blend() const { return xz_distance; }
  const interpolated_value& get_y_blend() const { return y_distance; }
  // Set by the camera's collision correction when it pushed the camera this frame; no
  // correction is built yet.
  bool collision_pushed = false;
  bool vent_camera_enabled = true;

  // A short vertical bounce, count times, each weaker by the decay; a negative count is none.
  void start_jolt(float amount, int count, float decay);
  bool jolting() const { return jolt_count >= 0; }
  const vector3d& get_jolt_offset() const { return jolt_offset; }
  // The first hero camera made and still alive: the world's, which jolts act on.
  static tarnok_camera* get_jolted() { return jolted; }
  ~tarnok_camera() override;

private:
  // Adds the jolt's offset to the place the camera is about to take.
  void jolt_this_position_up(float dt, vector3d& p);

  static inline tarnok_camera* jolted = nullptr;
  entity* hero;
  float jolt_decay = 0.7f;
  float jolt_period = 0.15f;
  float jolt_up_until = 0.12f;
  float jolt_down_until = 0.045f;
  float jolt_timer = 0.0f;
  vector3d jolt_offset{0.0f, 0.0f, 0.0f};
  int jolt_count = -1;
  float jolt_up_speed = 5.5f;
  float jolt_down_speed = 4.0f;
  float blend_left = 0.0f;
  float heading = 0.0f;
  float heading_target = 0.0f;
  float heading_time = 0.0f;
  int mode = normal_mode;
  path_graph* track = nullptr;
  bool forced_track = false;
  camera_hint_t hints = 0;
  interpolated_value xz_distance{chase_distance, 0.0f, chase_distance, 0.0f};
  interpolated_value y_distance{chase_height - look_height, 0.0f, chase_height - look_height, 0.0f};
};

// The player's other views of the hero: they hold the hero they belong to and stay where
// they are put until their own steering is built.
class hero_view_camera : public camera
{
public:
  hero_view_camera(const entity_id& id, entity* hero, entity_flavor_t flavor) : camera(nullptr, id, flavor), hero(hero) {}
  bool is_a_game_camera() const override { return true; }
  entity* get_hero() const { return hero; }

private:
  entity* hero;
};

class mouselook_camera : public hero_view_camera
{
public:
  using hero_view_camera::hero_view_camera;
};

class ai_camera : public hero_view_camera
{
public:
  using hero_view_camera::hero_view_camera;
};

class sniper_camera : public hero_view_camera
{
public:
  using hero_view_camera::hero_view_camera;
};

// Starts a jolt of the world's hero camera (amount, bounces, decay); nothing without one.
void jolt_camera(float amount, int count, float decay);

// A camera fixed in the level.
class station_camera : public camera
{
public:
  using camera::camera;
};
