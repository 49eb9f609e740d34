/*
 * Loads particle effects and simulates them in a fixed-size ring of particles per generator. The
 * file's values sit in a reference-counted block shared by a template and its instances, while
 * forces, ring and timer belong to each generator. frame_advance drives everything: it allocates
 * the buffers on the first visible frame, emits by timer, ages and moves the particles, then
 * refits the centre and radius. A hidden generator goes on until its last particle is gone, when
 * the buffers are freed. The world's particle cleaner lists generators with buffers and may free
 * them too.
 */
#include "world/particle_generator.h"

#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/error_context.h"
#include "core/filespec.h"
#include "core/random.h"
#include "platform/gfx/vrx_blend.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"
#include "visual/light_manager.h"
#include "world/particle_cleaner.h"
#include "visual/visual_rep.h"
#include "visual/vr_billboard.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

// One global placement, overwritten by each generator as it advances.
po generator_po;
// A reference, not a copy, so it follows the light manager's value as it changes.
unsigned int& particle_generator::particle_render_id = light_manager::current_render;

namespace
{
// Added both by make_instance and by acquire, so new and reused instances start with the same
// flags.
constexpr unsigned int PARTICLE_INSTANCE_FLAGS = EFLAG_MAY_MOVE | EFLAG_VISIBLE;

float random01() { return static_cast<float>(tarnok::rand()) * 3.05185e-05f; }

float reciprocal_or_huge(float t) { return t == 0.0f ? 1e25f : 1.0f / t; }

const named_flag particle_flag_names[] = {
    {"GENERATOR_ORIENTED", particle_generator::GENERATOR_ORIENTED},
    {"DIRECTION_ORIENTED", particle_generator::DIRECTION_ORIENTED},
    {"ASYNC_ANIMS", particle_generator::ASYNC_ANIMS},
    {"SYNC_ANIMS", particle_generator::SYNC_ANIMS},
    {"LOCAL_SPACE", particle_generator::LOCAL_SPACE},
    {"BSP_COLLISION", particle_generator::BSP_COLLISION},
    {"NO_BACKFACE_CULL", particle_generator::NO_BACKFACE_CULL},
};

// Text starting with a digit is a number whose prefix sets the base: "0x10" is 16 and "010" is 8.
// Other text is matched against the flag names.
unsigned int read_flags(const stringx& text)
{
  if (text.length() && std::isdigit(static_cast<unsigned char>(text.c_str()[0])))
    return static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 0));
  return flags_named_in(text.c_str(), particle_flag_names);
}

// Four values out of 255; out-of-range ones (NaN too) are reported once and clamped. The
// division is exact at 255, so full colour is in range.
color read_color(chunk_file& f, const char* what, const stringx& file_name)
{
  float v[4];
  bool bad = false;
  for (float& x : v)
  {
    serial_in(f, &x);
    x /= 255.0f;
    if (!(x >= 0.0f && x <= 1.0f))
    {
      bad = true;
      // NaN fails both comparisons and so becomes 0.
      x = x > 1.0f ? 1.0f : (x >= 0.0f ? x : 0.0f);
    }
  }
  if (bad)
    warning("Particle %s out of range: %s", what, file_name.c_str());
  return {v[0], v[1], v[2], v[3]};
}

int force_kind(const stringx& word)
{
  if (word == "constant")
    return particle_force::CONSTANT;
  if (word == "resist")
    return particle_force::RESIST;
  if (word == "topoint")
    return particle_force::TO_POINT;
  return -1;
}

// The ring's size from the rate and life; the float is bounded before it becomes an int.
int ring_size(float rate, float life)
{
  // Rate 30 and life 2 give 62 slots. The result stays within 2 to 512, and the negated test below
  // sends NaN to 2 as well.
  const float n = static_cast<float>(rate) * life + 2.0f;
  if (!(n >= 2.0f))
    return 2;
  return n >= 512.0f ? 512 : static_cast<int>(n);
}
} // namespace

int clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

void particle_force::get_new_v(particle& p, float dt) const
{
  if (kind == RESIST)
  {
    const float s = p.vel.length();
    // Only the speed above the limit is damped: speed 10, limit 4, strength 0.5 and dt 0.1 give a
    // factor of 0.97, so 9.7 is left. The early return skips the cap below, because here the limit
    // is where drag begins.
    if (s > limit)
      p.vel = p.vel * (1.0f - strength * (s - limit) / s * dt);
    return;
  }
  if (kind == CONSTANT)
    p.vel = p.vel + vec * dt;
  else
  {
    vector3d d = world_point - p.pos;
    float len = d.length();
    // Almost on the point there is no usable direction, so +x stands in and the division below
    // stays finite.
    if (len < 0.01f)
    {
      d = {1.0f, 0.0f, 0.0f};
      len = 1.0f;
    }
    p.vel = p.vel + d * (strength * dt / len);
  }
  const float s = p.vel.length();
  // Shortens the velocity to the limit and keeps its direction.
  if (s > limit)
    p.vel = p.vel * (limit / s);
}

particle_generator::particle_generator(const stringx& name, const entity_id& id, entity_flavor_t flavor,
                                       unsigned int flags)
    : entity(id, flavor, flags)
{
  world_center = get_abs_position();
  info_ptr = new particle_shared_info;
  // This generator holds the first reference; each instance made from it adds one, and whoever
  // drops the last deletes the block.
  info_ptr->ref_count = 1;
  info_ptr->file_name = name + ".ent";
  load();
  visual_radius = get_base_visual_radius();
}

// Reads no file: the shared info arrives with copy_instance_data.
particle_generator::particle_generator(const entity_id& id, unsigned int flags) : entity(id, PARTICLE, flags)
{
  world_center = get_abs_position();
}

particle_generator::~particle_generator()
{
  if (info_ptr && --info_ptr->ref_count <= 0)
    delete info_ptr;
  // Also takes the generator off the cleaner's list, which would otherwise keep a dangling
  // pointer.
  destroy_particles();
}

entity* particle_generator::make_instance(const entity_id& id, unsigned int flags) const
{
  auto* g = new particle_generator(id, flags | PARTICLE_INSTANCE_FLAGS);
  g->copy_instance_data(*this);
  return g;
}

// The source must have its shared info, which is used here without a test. The old block is
// released before the new one is taken.
void particle_generator::copy_instance_data(const particle_generator& from)
{
  entity::copy_instance_data(from);
  if (info_ptr && --info_ptr->ref_count <= 0)
    delete info_ptr;
  info_ptr = from.info_ptr;
  ++info_ptr->ref_count;
  particle_mesh = from.particle_mesh;
  // Copied rather than shared, because frame_advance writes each generator's own world_point into
  // them.
  forces = from.forces;
  timer = 0.0f;
  destroy_particles();
  visual_radius = get_base_visual_radius();
  set_flag(EFLAG_HAS_VISUAL, true);
}

void particle_generator::acquire(unsigned int flags)
{
  entity::acquire(flags | PARTICLE_INSTANCE_FLAGS);
  timer = 0.0f;
  // Equal indices mean an empty ring, so particles from an earlier use vanish without their
  // buffers being freed.
  oldest = next = 0;
  set_flag(EFLAG_HAS_VISUAL, true);
  // Makes the first emission start from the current place instead of a streak from where the
  // generator was before.
  last_position_valid = false;
}

// The head of the file is a fixed sequence of label and value pairs. Labels are read and dropped,
// so only the order counts; the free-form keywords come after it.
void particle_generator::load()
{
  particle_shared_info& s = *info_ptr;
  chunk_file f;
  f.open(s.file_name, 1);
  if (!f.get_mode())
    return;
  const ectx context(s.file_name);
  stringx word;
  serial_in(f, &word);
  serial_in(f, &word);
  stringx visrep_name;
  // Either the name of a separate visual follows, loaded later by finish_load once the flags are
  // known, or a billboard is read in place from this file.
  if (word == "visrep")
    serial_in(f, &visrep_name);
  else
  {
    const filespec fs(s.file_name);
    vrep = load_new_visual_rep(f, fs.name, VISREP_BILLBOARD, 1);
  }
  float* const fixed_floats[] = {&s.life, &s.life_variance};
  for (float* v : fixed_floats)
  {
    serial_in(f, &word);
    serial_in(f, v);
  }
  serial_in(f, &word);
  serial_in(f, &s.rate);
  float* const more_floats[] = {&s.rate_variance, &s.speed,     &s.speed_variance, &s.spread_angle, &s.tilt_angle,
                                &s.size_variance, &s.grow_time, &s.shrink_time,    &s.inherit,      &s.box_xz,
                                &s.box_y};
  for (float* v : more_floats)
  {
    serial_in(f, &word);
    serial_in(f, v);
  }
  read_keywords(f);
  f.close();
  finish_load(visrep_name);
}

void particle_generator::read_keywords(chunk_file& f)
{
  particle_shared_info& s = *info_ptr;
  forces.clear();
  stringx word;
  // An empty word ends the loop as "chunkend" does.
  for (serial_in(f, &word); word.length() && word != "chunkend"; serial_in(f, &word))
  {
    if (word == "rotation")
    {
      serial_in(f, &s.rotation);
      // No rotation gives an inverse of 0, unlike the fade and growth times, whose inverse becomes
      // huge.
      s.inv_rotation = s.rotation == 0.0f ? 0.0f : 1.0f / s.rotation;
    }
    else if (word == "fdscale")
      serial_in(f, &s.fade_distance_scale);
    else if (word == "rotspdv")
      serial_in(f, &s.rot_speed_variance);
    else if (word == "rotstrtv")
      serial_in(f, &s.rot_start_variance);
    else if (word == "flags")
    {
      stringx text;
      serial_in(f, &text);
      s.flags = read_flags(text);
    }
    else if (word == "startcolor")
      s.start_color = read_color(f, "startcolor", s.file_name);
    else if (word == "endcolor")
      s.end_color = read_color(f, "endcolor", s.file_name);
    else if (word == "onfor")
      serial_in(f, &s.on_for);
    else if (word == "offfor")
      serial_in(f, &s.off_for);
    else if (word == "fadeout")
      serial_in(f, &s.fade_out);
    else if (word == "fadein")
      serial_in(f, &s.fade_in);
    else if (word == "force")
    {
      stringx kind;
      serial_in(f, &kind);
      particle_force pf;
      pf.kind = force_kind(kind);
      if (pf.kind < 0)
        error("Invalid force flavor in file " + s.file_name);
      serial_in(f, &pf.vec);
      // In LOCAL_SPACE this stays the point used, since particle positions are in the same space;
      // other generators recompute it each frame for forces aimed at a point.
      pf.world_point = pf.vec;
      serial_in(f, &pf.strength);
      serial_in(f, &pf.limit);
      pf.inv_limit = pf.limit == 0.0f ? 0.0f : 1.0f / pf.limit;
      forces.push_back(pf);
    }
    else
      error("Unknown chunk type in " + s.file_name);
  }
}

// Runs after every keyword is read, because it needs the final times, flags, rate and life. A
// visual name of a kind other than billboard or mesh loads nothing here.
void particle_generator::finish_load(const stringx& visrep_name)
{
  particle_shared_info& s = *info_ptr;
  s.inv_grow = reciprocal_or_huge(s.grow_time);
  s.inv_shrink = reciprocal_or_huge(s.shrink_time);
  s.inv_fade_in = reciprocal_or_huge(s.fade_in);
  s.inv_fade_out = reciprocal_or_huge(s.fade_out);
  if (visrep_name.length())
  {
    const filespec fs(s.file_name);
    const visrep_t kind = visual_rep_name_to_type(visrep_name);
    if (kind == VISREP_BILLBOARD)
    {
      vrep = load_new_visual_rep(fs.path + visrep_name, 0);
      if (vrep && (s.flags & NO_BACKFACE_CULL))
        static_cast<vr_billboard*>(vrep)->material.record.Flags &= ~0x800u;
    }
    else if (kind == VISREP_PMESH)
    {
      stringx texture_dir = fs.path;
      // For a path under "entities" the last folder is dropped: "data\entities\" becomes "data\",
      // so textures come from "data\gct\".
      if (texture_dir.find("entities") >= 0 && texture_dir.length())
      {
        texture_dir.truncate(texture_dir.length() - 1);
        texture_dir = texture_dir.substr(0, texture_dir.rfind('\\') + 1);
      }
      vrxSetMeshPath(fs.path.c_str());
      vrxSetTexturePath((texture_dir + "gct\\").c_str());
      const filespec mesh_fs(visrep_name);
      if (os_developer_options::instance && os_developer_options::instance->get_flag(os_developer_options::CHATTY_LOAD))
        debug_print("Loading %s mesh.\n", mesh_fs.name.c_str());
      particle_mesh = vrxLoadMesh(mesh_fs.name.c_str());
      if (particle_mesh && (s.flags & NO_BACKFACE_CULL))
        for (std::uint32_t i = 0; i < particle_mesh->NSections; ++i)
          if (vrxMaterial* m = vrxSectionMaterial(particle_mesh, vrxMeshSections(particle_mesh) + i))
            m->Flags &= ~0x800u;
    }
  }
  set_flag(EFLAG_HAS_VISUAL, true);
  timer = 0.0f;
  oldest = next = 0;
  // Every instance sharing this block sizes its buffers and wraps its indices by this number.
  s.max_particles = ring_size(static_cast<float>(s.rate), s.life);
}

bool particle_generator::is_on() const
{
  const particle_shared_info& s = *info_ptr;
  // With on_for 2 and off_for 3, age 6 falls at 1 in the cycle and is on, age 8 falls at 3 and is
  // off. If both are 0, fmod yields NaN and the answer is off.
  return std::fmod(get_frame_info().get_age(), s.on_for + s.off_for) < s.on_for;
}

void particle_generator::set_visible(bool on)
{
  // The timer is reset even when the state doesn't change, so the next advance with time in it can
  // emit at once.
  if (on)
    timer = 0.0f;
  if (on == is_visible())
    return;
  entity::set_visible(on);
  region_update_poss_active();
}

bool particle_generator::is_still_visible() const { return is_visible() || live_particle_count() > 0; }

int particle_generator::live_particle_count() const
{
  if (!particles)
    return 0;
  const int max = info_ptr->max_particles;
  // The added max keeps the result from going negative after a wrap: next 3, oldest 60 and max 62
  // give 5.
  return ((next - oldest) % max + max) % max;
}

vector3d particle_generator::get_visual_center() const
{
  po p = get_abs_po();
  // The same normalising as in frame_advance, so local_center maps back through a matching
  // placement.
  p.non_affine_normalize();
  return p.slow_xform(local_center);
}

float particle_generator::get_base_visual_radius() const
{
  const particle_shared_info& s = *info_ptr;
  // An estimate for use before any particle exists: life 2, speed 3, variance 0.5 and box sizes 1
  // and 0 give 1.5 x (9 + 1) + 1 = 16.
  return 1.5f * (s.life * s.speed * (1.0f + s.speed_variance) + s.box_xz + s.box_y) + 1.0f;
}

vector3d particle_generator::get_last_position() const
{
  return last_position_valid ? last_position : get_abs_position();
}

void particle_generator::destroy_particles()
{
  // Comes first, as freeing the buffers also clears the cleaner pointer.
  if (cleaner)
    cleaner->remove_particle_list(this);
  free_particle_buffers();
}

// Leaves the cleaner's list alone, because the cleaner calls this while walking it; other callers
// go through destroy_particles.
void particle_generator::free_particle_buffers()
{
  particles.reset();
  rotations.reset();
  cleaner = nullptr;
}

// Writes one particle into the slot at next. dt must be above 0, since it divides here; the
// emission loop guarantees that.
void particle_generator::emit_one(const po& gen_po, const vector3d& here, float dt)
{
  const particle_shared_info& s = *info_ptr;
  const bool local = s.flags & LOCAL_SPACE;
  particle& p = particles[next];
  const vector3d last = get_last_position();
  // Spreads births along the path moved this frame: with dt 0.1 and timer -0.04 the particle
  // starts 60% of the way from the last place to the current one.
  p.pos = local ? vector3d(0.0f, 0.0f, 0.0f) : last + (here - last) * ((timer + dt) / dt);
  // Braces draw x, y and z in that order; a constructor's arguments have no order.
  vector3d offset{(2.0f * random01() - 1.0f) * s.box_xz, (2.0f * random01() - 1.0f) * s.box_y,
                  (2.0f * random01() - 1.0f) * s.box_xz};
  p.pos = p.pos + (local ? offset : gen_po.non_affine_slow_xform(offset));

  // Variance only slows: speed 10 with variance 0.2 gives 8 to 10.
  const float speed = s.speed - s.speed * s.speed_variance * random01();
  float a = (2.0f * random01() - 1.0f) * s.spread_angle;
  if (std::fabs(a) < 0.0001f)
    a = 0.0f;
  // The angle leans away from the y axis within the x-y plane; the tilt then turns the result
  // about x.
  vector3d v(std::sin(a) * speed, std::cos(a) * speed, 0.0f);
  if (s.tilt_angle != 0.0f)
  {
    po tilt;
    tilt.set_rotate_x((2.0f * random01() - 1.0f) * s.tilt_angle);
    v = tilt.non_affine_slow_xform(v);
  }
  const vector3d own_velocity = (here - last) * (1.0f / dt);
  if (local)
  {
    // Local particles already ride with the generator, so the share not inherited is taken away:
    // inherit 0.25 removes 75% of the generator's velocity. In world space the inherited share is
    // added instead.
    if (s.inherit < 1.0f)
      v = v - gen_po.non_affine_inverse_xform(own_velocity) * (1.0f - s.inherit);
  }
  else
    v = gen_po.non_affine_slow_xform(v) + own_velocity * s.inherit;
  p.vel = v;

  p.life = s.life - s.life * s.life_variance * random01();
  // The timer is 0 or below here, so a particle born early in the frame starts with less time
  // left.
  p.remaining = p.life + timer;
  p.size = 1.0f - s.size_variance * random01();

  // Rotations exist only when the file gives a nonzero rotation. Meshes tumble about a random
  // axis, billboards get a fixed one.
  if (rotations)
  {
    parallel_particle_rotation& r = rotations[next];
    r.start_angle = s.rot_start_variance * random01();
    r.speed_factor = 1.0f - s.rot_speed_variance * random01();
    if (particle_mesh)
    {
      r.axis = {2.0f * random01() - 1.0f, 2.0f * random01() - 1.0f, 2.0f * random01() - 1.0f};
      r.axis.normalize();
    }
    else
      r.axis = {0.0f, 1.0f, 0.0f};
  }
  next = (next + 1) % s.max_particles;
  // A full ring gives up its oldest particle, because equal indices would read as empty. A ring of
  // 62 slots thus holds at most 61.
  if (next == oldest)
    oldest = (oldest + 1) % s.max_particles;
}

// Ages and moves the ring's particles and returns the box around those still alive; any stays
// false when there are none.
void particle_generator::update_particles(float dt, vector3d* lo, vector3d* hi, bool* any)
{
  const particle_shared_info& s = *info_ptr;
  const terrain* ground = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  for (int i = oldest; i != next; i = (i + 1) % s.max_particles)
  {
    particle& p = particles[i];
    p.remaining -= dt;
    if (p.remaining <= 0.0f)
    {
      oldest = (oldest + 1) % s.max_particles;
      continue;
    }
    vector3d hit, normal;
    // Tests the path of this step with the velocity from before the forces act.
    if ((s.flags & BSP_COLLISION) && ground && ground->find_intersection(p.pos, p.pos + p.vel * dt, hit, normal))
    {
      p.pos = hit;
      const float speed = p.vel.length();
      if (speed > 0.0f)
      {
        const vector3d d = p.vel * (1.0f / speed);
        const float dn = dot(d, normal);
        const vector3d r = d - normal * (1.1f * dn);
        p.vel = r + r * (0.5f * dn / (speed * speed));
      }
    }
    for (const particle_force& force : forces)
      force.get_new_v(p, dt);
    p.pos = p.pos + p.vel * dt;
    // The first live particle sets both corners; starting from zero would stretch the box to the
    // origin.
    if (!*any)
      *lo = *hi = p.pos;
    *lo = {std::min(lo->x, p.pos.x), std::min(lo->y, p.pos.y), std::min(lo->z, p.pos.z)};
    *hi = {std::max(hi->x, p.pos.x), std::max(hi->y, p.pos.y), std::max(hi->z, p.pos.z)};
    *any = true;
  }
}

void particle_generator::update_centres(const po& gen_po, const vector3d& lo, const vector3d& hi, bool any)
{
  // With no live particles the centres keep their values, but the radius below still shrinks to
  // the visual's own plus 1.
  if (any)
  {
    const vector3d mid = (lo + hi) * 0.5f;
    if (info_ptr->flags & LOCAL_SPACE)
    {
      local_center = mid;
      world_center = gen_po.slow_xform(mid);
    }
    else
    {
      world_center = mid;
      // Both centres are kept whichever space the particles use, so one is always derived from the
      // other.
      local_center = gen_po.inverse_xform(mid);
    }
  }
  const float own = vrep ? vrep->get_radius(0.0f) : (particle_mesh ? particle_mesh->SphereRadius : 0.0f);
  // Half the box's diagonal plus the visual's radius and a margin of 1: a 6 by 8 by 0 box with a
  // visual of 0.5 gives 6.5.
  visual_radius = 1.0f + (any ? 0.5f * (hi - lo).length() : 0.0f) + own;
}

void particle_generator::frame_advance(float dt)
{
  if (!vrep && !particle_mesh)
    return;
  entity::frame_advance(dt);
  generator_po = get_abs_po();
  generator_po.non_affine_normalize();
  // A copy of its own, since the global belongs to whichever generator advanced last.
  const po gen_po = generator_po;
  const particle_shared_info& s = *info_ptr;
  const vector3d here = get_abs_position();

  if (!is_visible())
  {
    // These hold only if no particle is alive; otherwise update_centres replaces them below.
    world_center = here;
    local_center = {0.0f, 0.0f, 0.0f};
  }
  else
  {
    if (!particles)
    {
      // Allocated on the first visible frame, so a generator that is never shown costs no buffers.
      particles = std::make_unique<particle[]>(static_cast<std::size_t>(s.max_particles));
      if (s.rotation != 0.0f)
        rotations = std::make_unique<parallel_particle_rotation[]>(static_cast<std::size_t>(s.max_particles));
      oldest = next = 0;
      if (g_world_ptr)
      {
        // Listed only while it has buffers. Without a world there is no cleaner, and the generator
        // frees them alone.
        cleaner = &g_world_ptr->get_particle_cleaner();
        cleaner->add_particle_list(this);
      }
    }
    // Emission ends: nothing for a zero frame or a rate of 0 or less, at most a ring a frame.
    timer -= dt;
    // The timer counts down to the next birth and goes negative by the time owed. At rate 20
    // without variance, dt 0.12 from timer 0 gives births at -0.12, -0.07 and -0.02, then 0.03
    // carries over to the next frame.
    if (dt > 0.0f && s.rate > 0)
      for (int emitted = 0; timer <= 0.0f && is_on(); ++emitted)
      {
        // More births in one frame would only overwrite those just made, so the time still owed is
        // dropped.
        if (emitted == s.max_particles)
        {
          timer = 0.0f;
          break;
        }
        emit_one(gen_po, here, dt);
        const float rate = static_cast<float>(s.rate) - static_cast<float>(s.rate) * s.rate_variance * random01();
        // A large variance can bring the rate to 0 or below, where the interval is meaningless;
        // the negated test stops on NaN too.
        if (!(rate > 0.0f))
        {
          timer = 0.0f;
          break;
        }
        timer += 1.0f / rate;
      }
    else if (s.rate <= 0)
      timer = 0.0f;
  }

  // Hidden generators still age their particles, so that the last one dies and the
  // buffers go.
  vector3d lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
  bool any = false;
  if (particles)
  {
    // Points that forces aim at are given in generator space and must follow the generator before
    // the particles move.
    if (!(s.flags & LOCAL_SPACE))
      for (particle_force& f : forces)
        if (f.kind != particle_force::CONSTANT && f.kind != particle_force::RESIST)
          f.world_point = gen_po.slow_xform(f.vec);
    update_particles(dt, &lo, &hi, &any);
  }
  update_centres(gen_po, lo, hi, any);
  // Nothing is left to draw, so the buffers go now instead of waiting for the cleaner.
  if (particles && live_particle_count() == 0 && !is_visible())
    destroy_particles();
  last_position_valid = true;
  if (!is_still_visible())
  {
    region_update_poss_active();
    region_update_poss_render();
  }
}
