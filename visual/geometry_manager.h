#pragma once

#include "core/shapes.h"
#include "core/singleton.h"
#include "core/transform.h"

#include <array>

// The global field-of-view factor (1.0 at start; above 1 widens the view), read whenever the
// view frame is rebuilt.
extern float PROJ_ZOOM;
// 1 / PROJ_ZOOM, as of the last rebuild.
extern float PROJ_RECIP_ZOOM;

// The keeper of the view: the eye, look and up of the last view set, nine transforms (the
// products kept up to date with their factors), the view-space frustum, the centre of
// projection and the scene analyser's second view, which is drawn while it is on although
// the game camera still decides what is visible.
class geometry_manager : public singleton
{
public:
  static geometry_manager* instance;
  geometry_manager();
  ~geometry_manager() override;

  enum xform_t
  {
    xform_local_to_world,
    xform_world_to_view,
    // The inverse of the effective world to view.
    xform_view_to_world,
    xform_view_to_projection,
    xform_projection_to_screen,
    // World to view, or the scene analyser's view while that is on: what is drawn.
    xform_effective_world_to_view,
    xform_view_to_screen,
    xform_world_to_projection,
    xform_world_to_screen,
    xform_count
  };

  // Installs the matrix and recomputes the products that depend on that slot only.
  void set_xform(xform_t slot, const matrix4x4& m);
  const matrix4x4& get_xform(xform_t slot) const { return xforms[slot]; }

  // The view from eye toward target; a target at the eye looks along world z.
  void set_view(const vector3d& eye, const vector3d& target, const vector3d& up);
  // A world-to-view matrix from eye toward target (view x right, y up, z forward); an up
  // along the look falls back to world y, then world z.
  static void set_look_at(matrix4x4* out, const vector3d& eye, const vector3d& target, const vector3d& up);
  void set_scene_analyzer(const vector3d& eye, const vector3d& target, const vector3d& up);
  // Set by the game's developer camera handling; the scene analyser's free camera flies only then.
  bool is_scene_analyzer_on() const { return scene_analyzer_on; }
  void set_scene_analyzer_on(bool on) { scene_analyzer_on = on; }

  // The projection, the frustum and the graphics library's perspective, from the zoom and
  // PROJ_FAR_PLANE_D (a square view while the environment-map tool runs).
  void rebuild_view_frame();
  void restore() { rebuild_view_frame(); }
  // The centre of projection at a screen point with two depth values, passed on to the rasterizer.
  void set_cop(float x, float y, float z_near, float z_far);
  float get_cop_x() const { return cop_x; }
  float get_cop_y() const { return cop_y; }
  float get_cop_z_near() const { return cop_z_near; }
  float get_cop_z_far() const { return cop_z_far; }
  float get_cop_z_range() const { return cop_z_range; }

  const vector3d& get_eye_position() const { return eye; }
  // Normalised.
  const vector3d& get_look_direction() const { return look; }
  const vector3d& get_up() const { return up; }
  float get_screen_scale_x() const { return screen_scale_x; }
  float get_screen_scale_y() const { return screen_scale_y; }
  // Left, right, far, top, bottom; inward normals, in view space.
  const hull& get_frustum() const { return frustum; }
  // The drawn world-to-view transform with its translation removed.
  matrix4x4 get_world_to_view_rotation() const;

  static constexpr float near_plane_d = 0.02f;

private:
  alignas(32) std::array<matrix4x4, xform_count> xforms;
  vector3d eye{0.0f, 0.0f, 0.0f};
  vector3d up{0.0f, 1.0f, 0.0f};
  vector3d look{0.0f, 0.0f, 1.0f};
  matrix4x4 scene_analyzer_view = identity_matrix;
  bool scene_analyzer_on = false;
  float cop_x = 0.0f;
  float cop_y = 0.0f;
  float cop_z_near = 0.0f;
  float cop_z_far = 0.0f;
  float cop_z_range = 0.0f;
  float screen_scale_x = 1.0f;
  float screen_scale_y = 1.0f;
  hull frustum;
};
