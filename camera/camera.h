#pragma once

#include "core/vector.h"
#include "core/region_graph.h"
#include "entity/entity.h"

#include <cstdint>
#include <memory>

class path_graph;

// The entity that hears: it puts the sound library's listener at itself.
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
// by their motion control systems. Each owns the microphone the player hears through while
// it is the view, carried along as its child.
class camera : public entity
{
public:
  // Linked to the parent when one is given; runs at its own time, undilated.
  camera(entity* parent, const entity_id& id, entity_flavor_t flavor);
  ~camera() override;

  bool is_a_camera() const override { return true; }
  // Loads this camera's view into the geometry manager. For the scene analyser's pass the
  // camera first takes the place of "USER_CAM" and gives the analyser view instead.
  void adjust_geometry_pipe(bool scene_analyzer);
  // Takes the other camera's world placement, unless it is externally controlled.
  virtual void sync(camera& other);
  // The forward and up axes of the absolute placement; either may be null.
  void get_look_and_up(vector3d* look, vector3d* up) const;
  mic* get_listener() const { return listener.get(); }

private:
  std::unique_ptr<mic> listener;
};

// A camera fixed in the level that turns to watch the hero.
class station_camera : public camera
{
public:
  using camera::camera;
  bool is_a_station_camera() const override { return true; }
  void frame_advance(float dt) override;
};

// A follow camera: it trails its target two units behind and a little above, held under
// the ceiling and out of the walls, swinging round the target rather than cutting through
// it. The base of the scripted, developer and hero cameras.
class game_camera : public camera
{
public:
  // The target is held by its script handle: one that leaves the world is forgotten, and
  // the camera then holds its place.
  game_camera(const entity_id& id, entity* target, entity_flavor_t flavor);

  bool is_a_game_camera() const override { return true; }
  // Unless externally controlled: takes the other's place, then jumps at its next blend.
  void sync(camera& other) override;
  void frame_advance(float dt) override;
  // Moves toward the desired place looking at look_at: jumps there before the first blend.
  void blend(vector3d desired, vector3d look_at, float dt);

  entity* get_target() const;
  void set_target(entity* e);
  // False until the first blend, and again after a sync: the next blend jumps.
  bool is_started() const { return started; }
  void set_started(bool on) { started = on; }
  const vector3d& get_focus() const { return focus; }
  float get_focus_height() const { return focus_height; }
  const po& get_last_po() const { return last_po; }

protected:
  bool started = false;
  std::uint32_t target = 0;
  vector3d focus{0.0f, 0.0f, 0.0f};
  float focus_height = 0.0f;
  po last_po;

private:
  // Where the blend's sight line starts: above the focus, under the ceiling.
  vector3d chest{0.0f, 0.0f, 0.0f};
};

// The sphere of the radius at pos moved by move, kept out of the level: the move stops
// short of what it meets and the sphere is pushed out of surfaces it still touches, up to
// five times; pos itself when that does not free it.
vector3d collide_with_world(camera* cam, const vector3d& pos, float radius, const vector3d& move, region_node* region);

// The hero's chase camera: behind the hero along its heading at its horizontal distance, its
// vertical distance above the look point at the hero's head; after a sync or a mode change it
// moves back there over the blend time. It keeps its heading and distances until it is given
// others. The locomotion steers it each frame through its hints, distances, heading and modes.
class tarnok_camera : public game_camera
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

  void frame_advance(float dt) override;
  // Takes the other camera's place and blends back from there.
  void sync(camera& other) override { camera::sync(other); }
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

// Starts a jolt of the world's hero camera (amount, bounces, decay); nothing without one.
void jolt_camera(float amount, int count, float decay);
