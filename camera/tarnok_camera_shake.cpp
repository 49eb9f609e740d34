// The chase camera's shake (a jitter in its own side/up plane, in steps of about 0.1 s whose
// strength falls with the steps left) and jolt (a few vertical bounces, each weaker by the
// decay), both added to the position the camera is about to take.

#include "camera/camera_world.h"
#include "camera/tarnok_camera.h"
#include "core/random.h"

#include <algorithm>

namespace
{
constexpr float shake_step_length = 0.1f;
constexpr float shake_step_spread = 0.01f;
// A moved position stays this far off the surface it would have gone through.
constexpr float shake_surface_gap = 0.025f;
constexpr float jolt_base_period = 0.15f;
constexpr float jolt_settle_rate = 18.0f;

// Uniform in -1 to 1.
float shake_draw() { return tarnok::rand_fraction() * 2.0f - 1.0f; }
} // namespace

void tarnok_camera::start_shake(const vector3d& source, float radius, float amplitude, float duration)
{
  if (!(radius > 0.0f))
    return;
  const float k = 1.0f - std::min(1.0f, (get_abs_position() - source).length2() / (radius * radius));
  if (!(k > 0.0f))
    return;
  shake_time_left = duration * k;
  shake_steps_total = shake_steps_left = shake_time_left / shake_step_length;
  shake_step_timer = 0.0f;
  shake_amplitude = 2.0f * amplitude * k;
  shake_step_min = shake_step_length;
  shake_step_range = shake_step_spread;
}

void tarnok_camera::start_jolt(float amount, int count, float decay)
{
  jolt_decay = decay;
  jolt_period = jolt_base_period;
  jolt_up_until = 0.8f * jolt_base_period;
  jolt_down_until = 0.3f * jolt_base_period;
  jolt_timer = 0.0f;
  jolt_count = count;
  jolt_up_speed = 5.5f * amount;
  jolt_down_speed = 4.0f * amount;
}

bool tarnok_camera::shake_this_position_up(float dt, vector3d* p)
{
  // The offset position, kept off whatever lies between it and the unmoved one.
  const auto offset_by = [this](const vector3d& from, const vector3d& offset) {
    vector3d to = from + offset;
    vector3d hit, normal;
    if (camera_find_intersection(from, to, get_primary_region(), camera_query_flags, hit, normal))
      to = hit + shake_surface_gap * normal;
    return to;
  };
  if (shake_time_left > 0.0f)
  {
    if (shake_step_timer > 0.0f)
    {
      if (shake_step_timer <= shake_step_half)
        shake_offset -= dt * shake_velocity;
      else
        shake_offset += dt * shake_velocity;
      shake_step_timer = std::max(0.0f, shake_step_timer - dt);
      *p = offset_by(*p, shake_offset);
    }
    else
    {
      const float step = shake_step_min + shake_step_range * shake_draw();
      shake_step_timer = step;
      shake_step_half = 0.5f * step;
      const po& frame = get_abs_po();
      const float up = shake_draw();
      const float right = shake_draw();
      shake_velocity = (up * frame.get_y_facing() + right * frame.get_x_facing()) *
                       ((shake_steps_left / shake_steps_total) * (shake_amplitude / step));
      shake_offset = ZEROVEC;
      shake_steps_left = std::max(0.0f, shake_steps_left - 1.0f);
    }
  }
  if (jolt_count >= 0)
  {
    if (jolt_timer <= 0.0f)
    {
      jolt_timer = jolt_period * jolt_decay;
      jolt_offset = ZEROVEC;
      jolt_up_speed *= jolt_decay;
      jolt_down_speed *= jolt_decay;
      --jolt_count;
    }
    else
    {
      if (jolt_timer > jolt_up_until)
        jolt_offset += jolt_up_speed * dt * YVEC;
      else if (jolt_timer > jolt_down_until)
        jolt_offset -= jolt_down_speed * dt * YVEC;
      else
        jolt_offset *= jolt_settle_rate * dt;
      jolt_timer = std::max(0.0f, jolt_timer - dt);
      *p = offset_by(*p, jolt_offset);
    }
  }
  return false;
}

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
