#pragma once

#include "core/transform.h"
#include "core/vector.h"

#include <cstdint>

struct instance_render_info;
struct vrxTexture;

// The camera of the frame being drawn, as the particle code reads it.
extern vector3d p_camera_pos;
extern vector3d p_camera_dir;
extern matrix4x4 p_world_to_view_mat;
extern matrix4x4 p_world_to_screen;
extern matrix4x4 p_view_to_screen_mat;

// The application's instance records, which mesh particles fill; null without an
// application, when they fill records of their own. Either holds this many.
extern instance_render_info* g_instance_records;
constexpr int instance_record_count = 512;

// Tuning: billboard half-size factor, alpha factor, near fade and its minimum count, and
// switches that stop each billboard system drawing.
extern float g_particle_scale;
extern float g_particle_alpha_scale;
extern float particle_fade_factor;
extern int particle_fade_min_count;
extern bool g_disable_simple_billboards;
extern bool g_disable_locked_billboards;

// Fills the camera cache; the world's render calls it before the entities are drawn.
void setup_particles();

// The turn of a spin angle by table, 512 steps a turn: (cos, sin) of the angle taken the
// other way round.
void particle_sin_cos(float angle, float* c, float* s);

struct simple_particle_record
{
  std::int32_t frame;
  // 0xRRGGBBAA.
  std::uint32_t color;
  float angle;
  float size;
  float pos[3];
};

// Camera-facing billboard particles, in render-list memory until the list is sent.
struct simple_particle_system
{
  // Bit 0: alpha blending; clear: additive.
  std::uint32_t flags;
  vrxTexture* texture;
  std::int32_t count;
  simple_particle_record* records;
  float half_width;
  float half_height;

  // Clears the header.
  void clear();
  void RenderCallBack() const;
};

void vrx_particle_simple_billboard_callback(void* system);

struct locked_particle_record
{
  std::int32_t frame;
  std::uint32_t color;
  // Drawn as one strip in this order.
  float corners[4][3];
};

// Axis-locked billboard particles, their corners built when queued.
struct locked_particle_system
{
  std::uint32_t flags;
  vrxTexture* texture;
  std::int32_t count;
  locked_particle_record* records;

  // Clears the header.
  void clear();
  void RenderCallBack() const;
};

void vrx_particle_locked_billboard_callback(void* system);

// The axis lock of a billboard, for particles.
matrix4x4 particle_calc_axis_lock(const vector3d& axis, const vector3d& look, const vector3d& position);
