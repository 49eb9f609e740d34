/*
 * Turns the live part of a generator's particle ring into draw-list work, and later issues the
 * graphics calls for the billboards. setup_particles copies the camera and matrices into globals
 * that culling, near fade and placement read, so it has to run before render or the frame is built
 * from a stale view. render then takes one path: mesh instances, or a batch of simple or
 * axis-locked billboard records built in list memory and queued with a callback. Size, fade and
 * colour come from look_of on each path. The callbacks work from the finished batch and do not go
 * back to the generator.
 */
#include "world/particle_render.h"

#include "visual/geometry_manager.h"
#include "console/gx.h"
#include "console/vi.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_texture.h"
#include "world/particle_generator.h"
#include "visual/vr_billboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gx = console::gx;

// Camera snapshot refreshed by setup_particles; until then the eye sits at the origin and looks
// along +z.
vector3d p_camera_pos{0.0f, 0.0f, 0.0f};
vector3d p_camera_dir{0.0f, 0.0f, 1.0f};
matrix4x4 p_world_to_view_mat = identity_matrix;
matrix4x4 p_world_to_screen = identity_matrix;
matrix4x4 p_view_to_screen_mat = identity_matrix;

// When set, render_mesh_particles writes here instead of into fallback_records, so the buffer
// needs room for instance_record_count entries.
instance_render_info* g_instance_records = nullptr;
// Applies to billboards, not meshes: a billboard of width 2 at particle size 1 gets a half width
// of 0.75 * 2 * 0.5 = 0.75.
float g_particle_scale = 0.75f;
float g_particle_alpha_scale = 0.6f;
float particle_fade_factor = 1.0f;
// With this many live particles or fewer, render_simple_billboards leaves out the near-camera
// fade.
int particle_fade_min_count = 4;
bool g_disable_simple_billboards = false;
bool g_disable_locked_billboards = false;

namespace
{
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// A quarter wave: entry i holds sin(i * pi / 256), so entry 64 is about 0.707. particle_sin_cos
// mirrors it for the other quarters.
std::array<float, 128> p_sin_table{};
bool sin_table_filled = false;

// Per-particle frame offsets of unsynchronised image lists.
constexpr std::uint8_t hotBits[128] = {
    23,  201, 87,  14,  166, 59,  240, 3,   121, 77,  198, 45,  9,   250, 133, 68,  181, 36,  95,  212, 17,  144,
    63,  229, 101, 5,   188, 52,  160, 27,  118, 243, 71,  136, 12,  207, 84,  175, 40,  221, 99,  2,   154, 66,
    233, 31,  110, 192, 48,  127, 255, 20,  170, 89,  216, 56,  141, 8,   197, 74,  235, 107, 29,  162, 93,  247,
    15,  185, 60,  129, 38,  219, 81,  150, 1,   204, 115, 43,  177, 96,  238, 25,  139, 70,  191, 11,  226, 104,
    54,  158, 33,  246, 86,  173, 19,  124, 209, 62,  143, 6,   231, 112, 49,  183, 78,  253, 35,  147, 91,  214,
    22,  168, 57,  131, 0,   200, 105, 42,  179, 83,  225, 28,  152, 67,  241, 113, 46,  194};

void fill_sin_table()
{
  if (sin_table_filled)
    return;
  for (int i = 0; i < 128; ++i)
    p_sin_table[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i) * std::numbers::pi_v<float> / 256.0f);
  sin_table_filled = true;
}

// What a live particle looks like now; drawable false when it shows nothing.
struct appearance
{
  bool drawable = false;
  float size = 0.0f;
  float t = 0.0f;
  float age = 0.0f;
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Works from age and time left, both held at zero or above. Size and fade each have a ramp up at
// birth and a ramp down at death; the colour runs linearly from start to end over the life and is
// multiplied by the tint. The early return leaves drawable false and the colour at zero, so
// callers must test drawable first.
appearance look_of(const particle_generator& gen, const particle& p, bool mesh, const color& tint)
{
  const particle_generator::particle_shared_info& s = gen.get_info();
  appearance out;
  out.age = std::max(p.life - p.remaining, 0.0f);
  const float rem = std::max(p.remaining, 0.0f);
  // A particle without a lifetime counts as fully aged, which avoids the division by zero and
  // gives it the end colour.
  out.t = p.life > 0.0f ? out.age / p.life : 1.0f;
  float ramp = mesh ? 1.0f : p.size;
  // Growth is tested first, so it wins when a short life puts a particle in both windows. With
  // grow_time 0.5 and inv_grow 2, an age of 0.25 gives a ramp of 0.5.
  if (out.age < s.grow_time)
    ramp = out.age * s.inv_grow;
  else if (rem < s.shrink_time)
    ramp = rem * s.inv_shrink;
  // A mesh multiplies its own size by the ramp. For a billboard the ramp started as p.size and is
  // replaced outright while growing or shrinking.
  out.size = mesh ? ramp * p.size : ramp;
  float fade = 1.0f;
  if (out.age < s.fade_in)
    fade = out.age * s.inv_fade_in;
  else if (rem < s.fade_out)
    fade = rem * s.inv_fade_out;
  // Written as negated comparisons so that a NaN size or fade is dropped too.
  if (!(out.size > 0.0f) || !(fade > 0.0f))
    return out;
  const color& c0 = s.start_color;
  const color& c1 = s.end_color;
  out.r = (c0.r + (c1.r - c0.r) * out.t) * tint.r;
  out.g = (c0.g + (c1.g - c0.g) * out.t) * tint.g;
  out.b = (c0.b + (c1.b - c0.b) * out.t) * tint.b;
  out.a = (c0.a + (c1.a - c0.a) * out.t) * tint.a * fade * (mesh ? 1.0f : g_particle_alpha_scale);
  out.drawable = true;
  return out;
}

std::uint32_t channel_byte(float v)
{
  // Catches negative values and NaN before the cast, which would be undefined for them.
  if (!(v > 0.0f))
    return 0;
  return v >= 1.0f ? 255u : static_cast<std::uint32_t>(v * 255.0f);
}

// Red ends up in the top byte and alpha in the lowest: (1, 0.5, 0, 1) packs to 0xFF7F00FF, as
// 127.5 is cut to 127.
std::uint32_t pack(const appearance& l)
{
  return channel_byte(l.r) << 24 | channel_byte(l.g) << 16 | channel_byte(l.b) << 8 | channel_byte(l.a);
}

// The position stays in the result, so it can carry local-space particles into the world; callers
// that want the turn alone zero the position afterwards.
po rotation_of(const particle_generator& gen)
{
  po p = gen.get_abs_po();
  p.non_affine_normalize();
  return p;
}

// Where the particle is in the world: local-space particles ride on the generator.
vector3d world_position(const particle& p, bool local, const po& gen_po)
{
  return local ? gen_po.slow_xform(p.pos) : p.pos;
}

// Tests depth along the view direction, not distance; the small margin also drops particles lying
// practically in the eye plane.
bool in_front(const vector3d& w) { return dot(w - p_camera_pos, p_camera_dir) > 0.02f; }

// Picks the frame of an image list and returns 0 for other textures. Synchronised lists show one
// frame for all particles, driven by the retrace count. Asynchronous ones add an offset chosen by
// ring slot, which stays the same while the particle lives. Otherwise the frames play once over
// the particle's life.
int image_frame(const particle_generator::particle_shared_info& s, const vrxTexture* tex, int slot, float t)
{
  if (!tex || tex->Kind != 1 || tex->NFrames == 0)
    return 0;
  const auto n = static_cast<std::uint32_t>(tex->NFrames);
  const std::uint32_t retrace = console::vi::get_retrace_count();
  if (s.flags & particle_generator::SYNC_ANIMS)
    return static_cast<int>(retrace % n);
  if (s.flags & particle_generator::ASYNC_ANIMS)
    return static_cast<int>((retrace + hotBits[slot % 128]) % n);
  // With 5 frames, t = 0.5 gives frame 2, and the last frame appears only at t = 1. The range
  // check sends an out-of-range or NaN t to frame 0.
  const float k = t * static_cast<float>(n - 1);
  return k >= 0.0f && k < static_cast<float>(n) ? static_cast<int>(k) : 0;
}

void load_particle_texture(const vrxTexture* tex)
{
  if (tex->PaletteSize)
    gx::load_palette(&tex->PalObj, 0);
  gx::load_texture(&tex->TexObj, 0);
}

// The turn of the mesh's y axis onto the velocity.
po direction_rotation(const vector3d& v)
{
  // A particle at rest has no direction; the substitute length avoids 0 / 0, and the result is a
  // quarter turn about z.
  float len = v.length();
  if (len == 0.0f)
    len = 0.001f;
  // The cross product of +y and the velocity, hence perpendicular to both. It vanishes for
  // vertical motion, where z stands in so that normalize has a length to work with.
  vector3d axis(v.z, 0.0f, -v.x);
  if (axis.length2() == 0.0f)
    axis = {0.0f, 0.0f, 1.0f};
  axis.normalize();
  po r;
  // Rounding can push the ratio slightly above 1, where acos would return NaN.
  r.set_rot(axis, -std::acos(std::min(v.y / len, 1.0f)));
  return r;
}

// Reused by each render_mesh_particles call that has no external buffer, so its contents last only
// until the next such call.
instance_render_info fallback_records[instance_record_count];

// The simple system's set-up, shared by the locked one.
void particle_render_state(std::uint32_t flags)
{
  gx::set_channel_count(1);
  gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 0,
                          gx::diffuse_fn::none, gx::attenuation_fn::none);
  gx::set_tex_coord_gen_count(1);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, 0, 0, gx::tev_channel::color0a0);
  gx::set_tev_op(0, gx::tev_preset::modulate);
  // Particles are tested against the depth buffer but do not write to it, so overlapping ones
  // blend instead of hiding each other.
  gx::set_depth_mode(true, gx::compare::lequal, false);
  gx::set_depth_before_texture(true);
  // Bit 0 is set by the builders when the material's blend mode is 2: ordinary alpha blending
  // then, additive otherwise.
  gx::set_blend_mode(gx::blend_mode::blend, gx::blend_factor::src_alpha,
                     (flags & 1) ? gx::blend_factor::inv_src_alpha : gx::blend_factor::one);
  gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
  gx::set_cull_mode(gx::cull::none);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(7, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_attribute_format(7, gx::attr_color0, 4, gx::component::rgba8, 0);
  gx::set_vertex_attribute_format(7, gx::attr_tex0, 2, gx::component::f32, 0);
  static constexpr float flip_z[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
  gx::load_position_matrix(flip_z, 0);
  gx::set_current_position_matrix(0);
}

} // namespace

// Gives the cosine and sine of the negated angle, rounded to 512 steps per turn. For pi / 2, turns
// is -0.25 and k is -128, wrapped to 384; that is quarter 3 with e = 0, so c is 0 and s is about
// -1. A non-finite angle is treated as 0.
void particle_sin_cos(float angle, float* c, float* s)
{
  fill_sin_table();
  // Whole turns go first, so that no angle is too large to round.
  const float turns = std::isfinite(angle) ? std::fmod(-angle / two_pi, 1.0f) : 0.0f;
  // Rounding can reach 512, which the remainder folds back to 0; a negative remainder is lifted by
  // one turn, keeping k within 0 to 511.
  int k = static_cast<int>(std::lround(turns * 512.0f)) % 512;
  if (k < 0)
    k += 512;
  const int e = k % 128;
  const float lo = p_sin_table[static_cast<std::size_t>(e)];
  // The cosine is read from the mirrored end of the table. Using 127 - e keeps the index in range
  // at e = 0, at the cost of one step: the cosine there is about 0.9999, not 1.
  const float hi = p_sin_table[static_cast<std::size_t>(127 - e)];
  switch (k / 128)
  {
  case 0:
    *c = hi, *s = lo;
    break;
  case 1:
    *c = -lo, *s = hi;
    break;
  case 2:
    *c = -hi, *s = -lo;
    break;
  default:
    *c = lo, *s = -hi;
    break;
  }
}

void setup_particles()
{
  fill_sin_table();
  // Without a geometry manager the previous camera values stay in force, while the matrices are
  // still refreshed.
  if (const geometry_manager* gm = geometry_manager::instance)
  {
    p_camera_pos = gm->get_eye_position();
    p_camera_dir = gm->get_look_direction();
  }
  p_view_to_screen_mat = library_matrix(1);
  p_world_to_view_mat = library_matrix(2);
  p_world_to_screen = library_matrix(3);
}

matrix4x4 particle_calc_axis_lock(const vector3d& axis, const vector3d& look, const vector3d& position)
{
  return calc_axis_lock(axis, look, position);
}

// Needed because the system is cast from raw list memory without a constructor; count in
// particular must be 0, as it is the write index for records.
void simple_particle_system::clear()
{
  flags = 0;
  texture = nullptr;
  count = 0;
  records = nullptr;
  half_width = half_height = 0.0f;
}

// Builds the batch in one walk over the ring from oldest up to, but not including, next. Hidden,
// faded or too-near particles are skipped, so the records are packed and no longer line up with
// ring slots.
simple_particle_system* particle_generator::render_simple_billboards() const
{
  auto* bb = static_cast<vr_billboard*>(vrep);
  if (g_disable_simple_billboards || !bb || !bb->material.has_texture() || !particles)
    return nullptr;
  const int live = live_particle_count();
  if (live == 0)
    return nullptr;
  auto* sys = static_cast<simple_particle_system*>(vrxListAlloc(sizeof(simple_particle_system), alignof(simple_particle_system)));
  // Sized for every live particle, the most the loop can write, since each adds at most one
  // record.
  auto* recs =
      static_cast<simple_particle_record*>(vrxListAlloc(sizeof(simple_particle_record) * static_cast<unsigned>(live), alignof(simple_particle_record)));
  if (!sys || !recs)
    return nullptr;
  sys->clear();
  const particle_shared_info& s = *info_ptr;
  sys->flags = bb->material.blend_mode(0) == 2 ? 1u : 0u;
  sys->texture = bb->material.texture(0);
  sys->records = recs;
  sys->half_width = g_particle_scale * bb->width * 0.5f;
  sys->half_height = g_particle_scale * bb->height * 0.5f;
  const float depth_scale = s.fade_distance_scale * (live <= particle_fade_min_count ? 0.0f : particle_fade_factor);
  // Cutting to a whole number makes the fade distance move in steps: 2.5 acts as 2, and anything
  // below 1 turns the fade off.
  const float fade_d = std::trunc(depth_scale);
  const color tint = get_render_tint();
  const bool local = s.flags & LOCAL_SPACE;
  const po gen_po = rotation_of(*this);
  for (int i = oldest; i != next; i = (i + 1) % s.max_particles)
  {
    const particle& p = particles[i];
    appearance l = look_of(*this, p, false, tint);
    if (!l.drawable)
      continue;
    const vector3d w = world_position(p, local, gen_po);
    if (!in_front(w))
      continue;
    if (fade_d > 1e-05f)
    {
      // Thins out billboards close to the eye, with distances that grow with their size. For q = 2
      // and fade_d = 1, near is 1.5 and far is 3: at depth 2 the alpha is multiplied by 0.5 / 1.5,
      // a third, and at 1.5 the particle is dropped.
      const float q = sys->half_width * l.size;
      const float z = dot(w - p_camera_pos, p_camera_dir);
      const float near = 0.75f * q * fade_d, far = 1.5f * q * fade_d;
      if (z <= near)
        continue;
      if (z < far)
        l.a *= (z - near) / (far - near);
    }
    // The limit is 1/128, about two steps of an 8-bit alpha. Testing after the near fade lets that
    // fade remove a particle as well.
    if (l.a < 0.0078125f)
      continue;
    simple_particle_record& r = recs[sys->count++];
    r.frame = image_frame(s, sys->texture, i, l.t);
    r.color = pack(l);
    // inv_rotation acts as turns per second, and speed_factor scales the start angle along with
    // the spin. With a start of 0, a factor of 1 and inv_rotation 0.5, an age of 1 gives pi.
    r.angle = rotations ? (rotations[i].start_angle + l.age * two_pi * s.inv_rotation) * rotations[i].speed_factor
                        : 0.0f;
    r.size = l.size;
    // The centre is stored in view space, so the callback can face the quad to the camera just by
    // offsetting x and y.
    const vector4d v = xform4d(p_world_to_view_mat, {w.x, w.y, w.z, 1.0f});
    r.pos[0] = v.x, r.pos[1] = v.y, r.pos[2] = v.z;
  }
  return sys->count ? sys : nullptr;
}

// Works in two passes: the ring is first filtered into records, then each record is queued. There
// is no near fade here, and alpha only has to be above zero.
int particle_generator::render_mesh_particles() const
{
  if (!particle_mesh || !particles)
    return 0;
  instance_render_info* records = g_instance_records ? g_instance_records : fallback_records;
  const particle_shared_info& s = *info_ptr;
  const color tint = get_render_tint();
  const bool local = s.flags & LOCAL_SPACE;
  const po gen_po = rotation_of(*this);
  po gen_rot = gen_po;
  gen_rot.set_position({0.0f, 0.0f, 0.0f});
  int filled = 0;
  // Stops when the record buffer is full; as the walk starts at the oldest particle, the newest
  // ones are left out.
  for (int i = oldest; i != next && filled < instance_record_count; i = (i + 1) % s.max_particles)
  {
    const particle& p = particles[i];
    const appearance l = look_of(*this, p, true, tint);
    if (!l.drawable || !(l.a > 0.0f))
      continue;
    const vector3d w = world_position(p, local, gen_po);
    if (!in_front(w))
      continue;
    po m;
    // The generator's orientation takes precedence when both flags are set; with neither, the mesh
    // keeps the default orientation.
    if (s.flags & GENERATOR_ORIENTED)
      m = gen_rot;
    else if (s.flags & DIRECTION_ORIENTED)
      m = direction_rotation(local ? gen_po.non_affine_slow_xform(p.vel) : p.vel);
    if (rotations)
    {
      po spin;
      spin.set_rot(rotations[i].axis, (rotations[i].start_angle + l.age * two_pi * s.inv_rotation) *
                                          rotations[i].speed_factor);
      m = spin * m;
    }
    // Set after the spin has been combined, so the mesh turns in place and its position is
    // unaffected.
    m.set_position(w);
    instance_render_info& r = records[filled++];
    r.local_to_world = m;
    r.tint = color32(static_cast<unsigned char>(channel_byte(l.r)), static_cast<unsigned char>(channel_byte(l.g)),
                     static_cast<unsigned char>(channel_byte(l.b)), static_cast<unsigned char>(channel_byte(l.a)));
    r.size = l.size;
  }
  for (int i = 0; i < filled; ++i)
  {
    const instance_render_info& r = records[i];
    vrxRenderParams params;
    params.Flags = 0x8000;
    // Tint and scale are passed, with their flag bits, only when they differ from full white and
    // from 1.
    if (r.tint.r != 255 || r.tint.g != 255 || r.tint.b != 255 || r.tint.a != 255)
    {
      params.Flags |= 0x1;
      params.Tint[0] = r.tint.r / 255.0f, params.Tint[1] = r.tint.g / 255.0f;
      params.Tint[2] = r.tint.b / 255.0f, params.Tint[3] = r.tint.a / 255.0f;
    }
    if (r.size != 1.0f)
    {
      params.Flags |= 0x40;
      params.Scale[0] = params.Scale[1] = params.Scale[2] = r.size;
    }
    vrxListAddMesh(particle_mesh, r.local_to_world.m, &params);
  }
  return filled;
}

void particle_generator::render(float, unsigned int, float)
{
  if (!particles || (!vrep && !particle_mesh))
    return;
  // The mesh path is taken only without a vrep; if both exist, the billboard is drawn.
  if (particle_mesh && !vrep)
  {
    render_mesh_particles();
    return;
  }
  vrxSortInfo sort;
  sort.kind = 0;
  // Sorts the whole batch as one node by the near side of its bounding sphere, so the value turns
  // negative when the camera is inside.
  sort.distance = (get_visual_center() - p_camera_pos).length() - visual_radius;
  if (static_cast<vr_billboard*>(vrep)->bb_flags & vr_billboard::AXIS_LOCK)
  {
    if (locked_particle_system* sys = render_locked_billboards())
      vrxListAddCustomNode(vrx_particle_locked_billboard_callback, sys, &sort);
  }
  else if (simple_particle_system* sys = render_simple_billboards())
    vrxListAddCustomNode(vrx_particle_simple_billboard_callback, sys, &sort);
}

void locked_particle_system::clear()
{
  flags = 0;
  texture = nullptr;
  count = 0;
  records = nullptr;
}

// Computes finished corners for each particle, unlike the simple path, which stores a centre and
// size. Perspective-locked billboards are built as quads in view space; the others are projected
// and widened on the screen. Particle rotation is applied only in the perspective case.
locked_particle_system* particle_generator::render_locked_billboards() const
{
  auto* bb = static_cast<vr_billboard*>(vrep);
  if (g_disable_locked_billboards || !bb || !bb->material.has_texture() || !particles)
    return nullptr;
  const int live = live_particle_count();
  if (live == 0)
    return nullptr;
  auto* sys = static_cast<locked_particle_system*>(vrxListAlloc(sizeof(locked_particle_system), alignof(locked_particle_system)));
  auto* recs = static_cast<locked_particle_record*>(
      vrxListAlloc(sizeof(locked_particle_record) * static_cast<unsigned>(live), alignof(locked_particle_record)));
  if (!sys || !recs)
    return nullptr;
  sys->clear();
  sys->flags = bb->material.blend_mode(0) == 2 ? 1u : 0u;
  sys->texture = bb->material.texture(0);
  sys->records = recs;
  const particle_shared_info& s = *info_ptr;
  const unsigned int bf = bb->bb_flags;
  // These modes need a lock matrix for each particle; without them one matrix, made at the origin,
  // serves the whole batch and orient supplies the position.
  const bool placed_lock = bf & (vr_billboard::AXIS_LOCK_LOCAL | vr_billboard::AXIS_LOCK_POS | vr_billboard::AXIS_LOCK_HALFPOS);
  const matrix4x4 batch = placed_lock ? identity_matrix : particle_calc_axis_lock(bb->axis, p_camera_dir, {0, 0, 0});
  const geometry_manager* gm = geometry_manager::instance;
  const float sx = gm ? gm->get_screen_scale_x() : 1.0f, sy = gm ? gm->get_screen_scale_y() : 1.0f;
  const color tint = get_render_tint();
  const bool local = s.flags & LOCAL_SPACE;
  const po gen_po = rotation_of(*this);
  po gen_rot = gen_po;
  gen_rot.set_position({0.0f, 0.0f, 0.0f});
  for (int i = oldest; i != next; i = (i + 1) % s.max_particles)
  {
    const particle& p = particles[i];
    const appearance l = look_of(*this, p, false, tint);
    if (!l.drawable || l.a < 0.0078125f)
      continue;
    const vector3d w = world_position(p, local, gen_po);
    if (!in_front(w))
      continue;
    const float hw = g_particle_scale * bb->width * 0.5f * l.size, hh = g_particle_scale * bb->height * 0.5f * l.size;
    const vector3d vel = local ? gen_po.non_affine_slow_xform(p.vel) : p.vel;
    const bool by_direction = s.flags & DIRECTION_ORIENTED;
    vector3d axis = (s.flags & GENERATOR_ORIENTED) ? gen_rot.non_affine_slow_xform(bb->axis) : bb->axis;
    if (by_direction && (bf & vr_billboard::AXIS_LOCK_LOCAL))
      axis = direction_rotation(vel).non_affine_slow_xform(bb->axis).normalize();
    vector3d corners[4];
    if (bf & vr_billboard::AXIS_LOCK_PERSPECTIVE)
    {
      float c = 1.0f, sn = 0.0f;
      if (rotations)
        particle_sin_cos(-(rotations[i].start_angle + l.age * two_pi * s.inv_rotation) * rotations[i].speed_factor, &c,
                         &sn);
      const vector3d u = vector3d{c, -sn, 0.0f} * hw;
      const vector3d v = vector3d{sn, c, 0.0f} * hh;
      vector3d to_particle = w - p_camera_pos;
      to_particle.normalize();
      vector3d lock = p_camera_dir;
      // The half mode is tested first and wins over the full one. It leans the view direction
      // partway toward the particle; with neither flag the lock uses the plain view direction.
      if (bf & vr_billboard::AXIS_LOCK_HALFPOS)
        (lock = 0.5f * to_particle + p_camera_dir).normalize();
      else if (bf & vr_billboard::AXIS_LOCK_POS)
        lock = to_particle;
      po orient = by_direction ? direction_rotation(vel) : ((s.flags & GENERATOR_ORIENTED) ? gen_rot : po());
      orient.set_position(w);
      const matrix4x4 m = placed_lock ? particle_calc_axis_lock(axis, lock, w) * p_world_to_view_mat
                                      : batch * orient * p_world_to_view_mat;
      // Zigzag order for a triangle strip; the screen branch uses the same order, and both must
      // match the uvs table in the callback.
      const vector3d flat[4] = {-u - v, u - v, -u + v, u + v};
      for (int k = 0; k < 4; ++k)
      {
        const vector4d q = xform4d(m, {flat[k].x, flat[k].y, flat[k].z, 1.0f});
        const float inv = q.w != 0.0f ? 1.0f / q.w : 1.0f;
        corners[k] = {q.x * inv, q.y * inv, q.z * inv};
      }
    }
    else
    {
      const vector4d q = xform4d(p_world_to_screen, {w.x, w.y, w.z, 1.0f});
      // Guards the divisions by q.w below.
      if (q.w <= 1e-05f)
        continue;
      const vector3d centre{q.x / q.w, q.y / q.w, q.z / q.w};
      const vector3d turned = xform3d_0(p_world_to_screen, axis);
      // The two edges are perpendicular on screen: (x, -y) and (y, x) have a dot product of zero.
      // A projected axis of (0, 1) gives a long edge along -y and a short edge along +x.
      vector3d long_edge{turned.x, -turned.y, 0.0f};
      // The length is set outright and divided by q.w, so size falls with distance, but an axis
      // tilted toward the camera does not shorten the billboard.
      long_edge.set_length(hh * sy / q.w);
      vector3d short_edge{turned.y, turned.x, 0.0f};
      short_edge.set_length(hw * sx / q.w);
      const vector3d flat[4] = {centre - short_edge - long_edge, centre + short_edge - long_edge,
                                centre - short_edge + long_edge, centre + short_edge + long_edge};
      for (int k = 0; k < 4; ++k)
        corners[k] = {flat[k].x, flat[k].y, centre.z};
    }
    locked_particle_record& r = recs[sys->count++];
    r.frame = image_frame(s, sys->texture, i, l.t);
    r.color = pack(l);
    for (int k = 0; k < 4; ++k)
    {
      r.corners[k][0] = corners[k].x;
      r.corners[k][1] = corners[k].y;
      r.corners[k][2] = corners[k].z;
    }
  }
  return sys->count ? sys : nullptr;
}

void vrx_particle_locked_billboard_callback(void* system)
{
  static_cast<const locked_particle_system*>(system)->RenderCallBack();
}

void locked_particle_system::RenderCallBack() const
{
  particle_render_state(flags);
  // An image list needs its texture loaded per particle, as frames may differ; a single texture is
  // loaded once for the batch. The remainder on the frame index keeps it inside the list.
  const bool image_list = texture->Kind == 1 && texture->NFrames && texture->Frames;
  if (!image_list)
    load_particle_texture(texture);
  static constexpr float uvs[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < count; ++i)
  {
    const locked_particle_record& r = records[i];
    if (image_list)
      load_particle_texture(texture->Frames[static_cast<std::uint32_t>(r.frame) % texture->NFrames]);
    gx::begin(gx::primitive::triangle_strip, 7, 4);
    for (int k = 0; k < 4; ++k)
    {
      gx::position(r.corners[k][0], r.corners[k][1], r.corners[k][2]);
      gx::color_rgba(r.color);
      gx::tex_coord(uvs[k][0], uvs[k][1]);
    }
  }
}

void vrx_particle_simple_billboard_callback(void* system)
{
  static_cast<const simple_particle_system*>(system)->RenderCallBack();
}

namespace
{
// Whether a billboard of these corners (x and y first) at depth z may fill a pixel; one not
// placed by numbers is sent.
bool billboard_may_fill(const float corners[4][4], float z)
{
  if (!gx::boxes_may_be_skipped())
    return true;
  float lo[3] = {corners[0][0], corners[0][1], z}, hi[3] = {corners[0][0], corners[0][1], z};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 2; ++i)
    {
      // Must come before the min and max, since a NaN could slip past them and leave a box that
      // misses part of the quad.
      if (!std::isfinite(corners[k][i]))
        return true;
      lo[i] = std::min(lo[i], corners[k][i]);
      hi[i] = std::max(hi[i], corners[k][i]);
    }
  return !std::isfinite(z) || gx::box_may_fill(lo, hi);
}
} // namespace

// Expands each record into a quad at constant view depth, so it always faces the camera.
void simple_particle_system::RenderCallBack() const
{
  particle_render_state(flags);
  const bool image_list = texture->Kind == 1 && texture->NFrames && texture->Frames;
  if (!image_list)
    load_particle_texture(texture);
  for (int i = 0; i < count; ++i)
  {
    const simple_particle_record& r = records[i];
    if (image_list)
      load_particle_texture(texture->Frames[static_cast<std::uint32_t>(r.frame) % texture->NFrames]);
    const float w = half_width * r.size, h = half_height * r.size;
    // Half-edge vectors: a runs along the texture's u, b along v. Unrotated, the first corner is
    // (x - w, y + h) with uv (0, 0), so v grows downward.
    float ax = w, ay = 0.0f, bx = 0.0f, by = -h;
    // Skipping the lookup at angle 0 keeps the quad exact, because the table's cosine there falls
    // just short of 1.
    if (r.angle != 0.0f)
    {
      float c, s;
      particle_sin_cos(r.angle, &c, &s);
      ax = c * w, ay = -s * w, bx = -s * h, by = -c * h;
    }
    const float x = r.pos[0], y = r.pos[1], z = r.pos[2];
    const float corners[4][4] = {{x - ax - bx, y - ay - by, 0, 0},
                                 {x - ax + bx, y - ay + by, 0, 1},
                                 {x + ax - bx, y + ay - by, 1, 0},
                                 {x + ax + bx, y + ay + by, 1, 1}};
    if (!billboard_may_fill(corners, z))
      continue;
    gx::begin(gx::primitive::triangle_strip, 7, 4);
    for (const auto& v : corners)
    {
      gx::position(v[0], v[1], z);
      gx::color_rgba(r.color);
      gx::tex_coord(v[2], v[3]);
    }
  }
}
