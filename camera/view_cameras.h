#pragma once

#include "camera/camera.h"

#include <cstdint>

// Signs applied to the free-look pitch and yaw input.
extern int g_mouselook_y_axis_dir;
extern int g_mouselook_x_axis_dir;
// The AI-tracking camera's chase distance along its local z (negative is behind).
extern float g_ai_camera_view_distance;

// The free-look camera: it orbits its target under two analogue controls, comes in at once
// before what blocks its view and backs away at no more than 10 units per second.
class mouselook_camera : public game_camera
{
public:
  using game_camera::game_camera;
  bool is_a_mouselook_camera() const override { return true; }
  // Unless externally controlled: takes the other's place and restarts with zero angles.
  void sync(camera& other) override;
  void frame_advance(float dt) override;
  float get_orbit_pitch() const { return orbit_pitch; }
  float get_orbit_yaw() const { return orbit_yaw; }

private:
  float orbit_pitch = 0.0f;
  float orbit_yaw = 0.0f;
  float orbit_distance = 0.0f;
};

// The AI-tracking camera: it steps through the AI characters and views the selected one from
// behind, through its eyes, or past it toward its threat. The AI is held by its entity's
// script handle.
class ai_camera : public game_camera
{
public:
  enum view_mode_t : int32_t
  {
    chase_view,
    eye_view,
    body_eye_view,
    threat_view
  };

  ai_camera(const entity_id& id, entity* target, entity_flavor_t flavor);
  // Keeps its own place, selection and mode.
  void sync(camera&) override {}
  void frame_advance(float dt) override;
  // The next (previous) AI, wrapping round, with a message naming it.
  void next_ai();
  void prev_ai();
  entity* get_current_ai() const;
  int32_t get_view_mode() const { return view_mode; }

private:
  // Steps through the AIs by one in the given direction.
  void step_ai(int direction);
  void chase(float dt);
  // The views from the selected AI; false when it lacks what the view needs.
  bool eye(int32_t mode);
  bool past_to_threat();
  void reset_orbit();

  float orbit_pitch = 0.0f;
  float orbit_yaw = 0.0f;
  std::uint32_t current_ai = 0;
  float orbit_distance = 0.0f;
  int32_t view_mode = chase_view;
};

// A game camera with a zoom factor that feeds PROJ_ZOOM. Zoom requests are disabled: every
// request aims at 1.
class sniper_camera : public game_camera
{
public:
  using game_camera::game_camera;
  bool is_a_sniper_camera() const override { return true; }
  void sync(camera& other) override;
  void frame_advance(float dt) override;
  virtual void set_zoom(float z);
  virtual void zoom_in(float amount, float time);
  virtual void zoom_out(float amount, float time);
  virtual void zoom_to(float z, float time);
  virtual float get_zoom() const { return zoom; }

private:
  // PROJ_ZOOM follows the zoom, rebuilding the view frame when it changes.
  void apply_zoom() const;

  float zoom = 1.0f;
  float zoom_target = 1.0f;
  float zoom_rate = 0.0f;
  float zoom_time_left = 0.0f;
};

// A camera that follows a target placement with per-axis rate limits.
class interp_camera : public game_camera
{
public:
  using game_camera::game_camera;
  ~interp_camera() override = default;
  // One step toward the target placement; either part may be taken at once.
  void interpolate(float dt, bool snap_position, bool snap_orientation);

  po target_po;
  // Per-axis follow rate (x, y, z), per second.
  float follow_rate[3] = {0.0f, 0.0f, 0.0f};
  // Fraction of the way to the target orientation per second.
  float rotation_rate = 0.0f;
  // Weight (0 to 1) of the speed-limited step against the proportional one.
  float clamp_weight = 0.0f;
};

// An interpolating camera that aims for a point 2 above and 3 behind its target, looking at
// the target's chest; without a target it keeps closing on the last placement aimed for.
class test_interp_camera : public interp_camera
{
public:
  using interp_camera::interp_camera;
  // The listener is not advanced.
  void frame_advance(float dt) override;
};
