#pragma once

#include "core/shapes.h"
#include "core/singleton.h"
#include "core/transform.h"

#include <array>
#include <vector>

// The global projection zoom (1.0 at start), read whenever the view frame is rebuilt.
extern float PROJ_ZOOM;
// The reciprocal zoom of the current projection, 1 by default.
extern float PROJ_RECIP_ZOOM;

// The view-transform manager. Nothing is projected yet; it keeps its reset state and the
// zoom of the last view frame it built.
class geometry_manager : public singleton
{
public:
  static geometry_manager* instance;
  geometry_manager();
  ~geometry_manager() override;

  // Back to the start-up transforms.
  void restore() { ++restores; }
  int get_restore_count() const { return restores; }

  // Rebuilds the projection and the view-space frustum planes from the current zoom and
  // PROJ_FAR_PLANE_D: screen x = view x / (zoom z), screen y = -view y / (0.75 zoom z).
  void rebuild_view_frame();
  static constexpr float near_plane_d = 0.02f;
  float get_view_frame_zoom() const { return view_frame_zoom; }

  // Transform slots: 0 world to view, 1 view to projection, 3 projection to screen.
  enum xform_t { WORLD_TO_VIEW = 0, VIEW_TO_PROJECTION = 1, WORLD_TO_PROJECTION = 2, PROJECTION_TO_SCREEN = 3,
                 xform_count = 4 };
  void set_xform(xform_t slot, const matrix4x4& m);
  const matrix4x4& get_xform(xform_t slot) const { return xforms[slot]; }
  // The inverse of world to view: third row the forward axis, fourth the eye.
  const matrix4x4& get_view_to_world() const { return view_to_world; }
  // Left, right, far, top, bottom; inward normals.
  const std::vector<plane>& get_frustum_planes() const { return frustum; }
  // The centre of projection at a screen point, with two depth values.
  void set_cop(float x, float y, float near_z, float far_z);
  const std::array<float, 4>& get_cop() const { return cop; }
  int get_view_frame_builds() const { return view_frame_builds; }

  // The current view's eye and look direction (normalised when not zero).
  void set_view(const vector3d& eye, const vector3d& look);
  const vector3d& get_eye_position() const { return eye; }
  const vector3d& get_look_direction() const { return look; }
  // The projection's x and y scale factors.
  void set_screen_scale(float x, float y) { screen_scale = {x, y}; }
  float get_screen_scale_x() const { return screen_scale[0]; }
  float get_screen_scale_y() const { return screen_scale[1]; }
  // The world-to-view transform with its translation removed.
  matrix4x4 get_world_to_view_rotation() const;
  // A world-to-view matrix from eye toward target (view x right, y up, z forward); an up
  // along the look falls back to world y, then world z.
  static void set_look_at(matrix4x4* out, const vector3d& eye, const vector3d& target, const vector3d& up);
  // Set while the scene analyser looks around the level; its free camera flies only then.
  bool is_scene_analyzer_on() const { return scene_analyzer; }
  void set_scene_analyzer(bool on) { scene_analyzer = on; }

private:
  int restores = 0;
  float view_frame_zoom = 1.0f;
  int view_frame_builds = 0;
  std::array<matrix4x4, xform_count> xforms{identity_matrix, identity_matrix, identity_matrix, identity_matrix};
  matrix4x4 view_to_world = identity_matrix;
  std::vector<plane> frustum;
  bool scene_analyzer = false;
  std::array<float, 4> cop{};
  vector3d eye{0.0f, 0.0f, 0.0f};
  vector3d look{0.0f, 0.0f, 1.0f};
  std::array<float, 2> screen_scale{1.0f, 1.0f};
};
