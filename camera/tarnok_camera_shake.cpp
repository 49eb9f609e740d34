#include "camera/tarnok_camera.h"

bool tarnok_camera::shake_this_position_up(float, vector3d*) { return false; }
void tarnok_camera::start_shake(const vector3d&, float, float, float) {}
void tarnok_camera::start_jolt(float, int, float) {}

void shake_camera(const vector3d& source, float radius, float amplitude, float duration)
{
  if (g_tarnok_camera_ptr)
    g_tarnok_camera_ptr->start_shake(source, radius, amplitude, duration);
}

void jolt_camera(float amount, int count, float decay)
{
  if (g_tarnok_camera_ptr)
    g_tarnok_camera_ptr->start_jolt(amount, count, decay);
}
