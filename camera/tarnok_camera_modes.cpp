#include "camera/tarnok_camera.h"

void tarnok_camera::set_normal_mode(float time, bool) { change_mode(NORMAL_MODE, time); }
void tarnok_camera::set_fixed_pos_mode(const vector3d&, float) {}
void tarnok_camera::set_fixed_pos_angles_mode(const vector3d&, const quaternion&, float) {}
void tarnok_camera::set_fixed_pos_angles_mode(const vector3d&, const vector3d&, float) {}
void tarnok_camera::set_should_be_seen_mode(entity*, float, float, float, bool) {}
void tarnok_camera::set_target_locked_mode(entity*, float, float, float, bool) {}
void tarnok_camera::set_axis_mode(float, const vector3d&, const vector3d&, float, float, float) {}
void tarnok_camera::set_lookaround_mode(float) {}
void tarnok_camera::clear_lookaround_mode(float) {}
bool tarnok_camera::allow_lookaround() const { return false; }
void tarnok_camera::critical_process_should_be_seen(float) {}
void tarnok_camera::critical_process_target_locked(float) {}
void tarnok_camera::critical_process_axis(float) {}
void tarnok_camera::process_general_mode(float) {}
void tarnok_camera::process_fixed_pos_mode(float) {}
void tarnok_camera::process_fixed_pos_angles_mode(float) {}
void tarnok_camera::process_fixed_focus_mode(float) {}
void tarnok_camera::process_should_see_me_mode(float) {}
void tarnok_camera::process_lookaround_mode(float) {}
void tarnok_camera::setup_desired_orient(float, const vector3d&) {}

float camera_heading(const vector3d&) { return 0.0f; }
float sp_clip_angle(float a) { return a; }
void camera_RotMatrixYXZ(const vector3d&, matrix4x4& out) { out.identity(); }
float new_CalcAim(vector3d& out, const vector3d&, const vector3d&)
{
  out = vector3d{0.0f, 0.0f, 0.0f};
  return 0.0f;
}
