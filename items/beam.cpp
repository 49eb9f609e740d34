#include "items/beam.h"

#include "core/chunk_file.h"
#include "core/error_context.h"
#include "core/error.h"
#include "core/signal.h"
#include "entity/entity_collision_tests.h"
#include "entity/chunk_section.h"
#include "items/beam_effect.h"
#include "platform/gfx/vrx_scratch.h"
#include "visual/vr_pmesh.h"
#include "geometry/collision_tests.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

const color32 BEAM_DEFAULT_COLOR{255, 0, 0, 128};

const char* const beam::beam_signal_names[num_beam_signals] = {"beam::ENTER", "beam::LEAVE"};

namespace
{
constexpr float beam_pi = 3.14159265f;
const char beam_mesh_name[] = "_beam";

// Within -1 .. 1 by whole steps, moving both coordinates of one texture axis alike.
void wrap_pair(float& near_c, float& far_c)
{
  while (near_c >= 1.0f)
  {
    near_c -= 1.0f;
    far_c -= 1.0f;
  }
  while (near_c <= -1.0f)
  {
    near_c += 1.0f;
    far_c += 1.0f;
  }
}

// A colour value of 0 .. 1 as a byte; values outside are held to the ends.
unsigned char colour_byte(float v)
{
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f))
    return 0;
  return scaled >= 255.0f ? 255 : static_cast<unsigned char>(scaled);
}
} // namespace

beam::beam(const entity_id& id, unsigned int flags) : entity(id, BEAM, flags)
{
  construct(0.05f, 30.0f, BEAM_DEFAULT_COLOR);
}

beam::~beam() = default;

void beam::construct(float t, float max_len, const color32& c)
{
  thickness = t;
  set_max_length(max_len);
  start_dist = 0.0f;
  colour = c;
  collision_flags = 0;
  end_point = impact_point = impact_normal = ZEROVEC;
  length = visible_length = 0.0f;
  scroll_speed = {0.0f, 0.0f};
  next_effect_id = 0;
  near_uv = {0.0f, 0.0f};
  far_uv = {1.0f, 1.0f};
  tiles_per_meter = -1.0f;
  additive = false;
  set_flag(EFLAG_VISIBLE | EFLAG_HAS_VISUAL, true);
  attach_shared_rectangle();
}

void beam::attach_shared_rectangle()
{
  vr_pmesh* shared = vr_pmesh_bank.find_instance(stringx(beam_mesh_name));
  if (!shared)
  {
    shared = new vr_pmesh;
    shared->make_rectangle();
    shared->shrink_memory_footprint();
    vr_pmesh_bank.insert_new_object(shared, stringx(beam_mesh_name));
  }
  vrep = vr_pmesh_bank.new_instance(shared);
}

entity* beam::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new beam(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void beam::copy_instance_data(const beam& from)
{
  entity::copy_instance_data(from);
  additive = from.additive;
  thickness = from.thickness;
  max_length = from.max_length;
  colour = from.colour;
  start_dist = from.start_dist;
  material = from.material;
  // The file's effects start afresh; the other's running copies of them are not taken twice.
  for (const auto& e : from.file_effects)
  {
    file_effects.emplace_back(e->make_instance(nullptr));
    effects.emplace_back(e->make_instance(this));
  }
  for (const auto& e : from.effects)
    if (!from.has_file_effect(e->get_id()))
      effects.emplace_back(e->make_instance(this));
  // Effects added later must not take the ids of those copied.
  next_effect_id = from.next_effect_id;
}

bool beam::has_file_effect(unsigned short id) const
{
  for (const auto& e : file_effects)
    if (e->get_id() == id)
      return true;
  return false;
}

void beam::acquire(unsigned int new_flags)
{
  entity::acquire(new_flags);
  thickness = 0.05f;
  max_length = 30.0f;
  colour = BEAM_DEFAULT_COLOR;
  collision_flags = 0;
  visible_length = 0.0f;
  additive = false;
  set_flag(EFLAG_VISIBLE | EFLAG_HAS_VISUAL, true);
  next_effect_id = 0;
  start_dist = 0.0f;
}

void beam::release()
{
  entity::release();
  effects.clear();
  material = mat_fac();
}

void beam::construct_signal_list() { make_signal_list(num_entity_signals + num_beam_signals); }

const char* beam::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  return id < num_entity_signals + num_beam_signals ? beam_signal_names[id - num_entity_signals] : "";
}

void beam::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_beam_signals; ++i)
    signal_manager::instance->insert(stringx(beam_signal_names[i]), static_cast<unsigned short>(num_entity_signals + i));
}

bool beam::accept(chunk_file& f, const char* keyword, float value) const
{
  if (std::isfinite(value))
    return true;
  error(f.get_name() + ": beam " + get_name() + ": " + keyword + " must be a finite number; the value is ignored");
  return false;
}

bool beam::handle_enx_chunk(chunk_file& f, stringx& label)
{
  float value = 0.0f;
  if (label == "length" || label == "width" || label == "thickness" || label == "tiles_per_meter")
  {
    serial_in(f, &value);
    if (!accept(f, label.c_str(), value))
      return true;
    if (label == "length")
      set_max_length(value);
    else if (label == "tiles_per_meter")
      tiles_per_meter = value;
    else
      thickness = value;
  }
  else if (label == "dir")
  {
    vector3d d;
    serial_in(f, &d);
    if (!accept(f, "dir", d.x) || !accept(f, "dir", d.y) || !accept(f, "dir", d.z))
      return true;
    if (d.length2() > 1e-10f)
      d.normalize();
    const vector3d from = get_abs_position();
    set_point_to_point(from, from + d * max_length);
  }
  else if (label == "color")
    read_color(f);
  else if (label == "texture")
  {
    stringx name;
    serial_in(f, &name);
    material.load_material(name);
  }
  else if (label == "additive")
    additive = true;
  else if (label == "dynamic_collision" || label == "static_collision")
    set_collision_flag(DYNAMIC_COLLISION, label == "dynamic_collision");
  else if (label == "effects:")
    read_effects(f);
  else if (label == "collision:")
    read_collision_words(f);
  else
    return entity::handle_enx_chunk(f, label);
  return true;
}

void beam::read_color(chunk_file& f)
{
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (float& v : c)
    serial_in(f, &v);
  for (float v : c)
    if (!accept(f, "color", v))
      return;
  colour = color32(colour_byte(c[0]), colour_byte(c[1]), colour_byte(c[2]), colour_byte(c[3]));
}

void beam::read_effects(chunk_file& f)
{
  stringx word;
  bool reported = false;
  while (next_section_label(f, word))
  {
    if (file_effects.size() < max_file_effects)
    {
      file_effects.emplace_back(new beam_effect(nullptr));
      beam_effect* e = file_effects.back().get();
      e->handle_enx_chunk(f, word);
      e->set_id(next_effect_id++);
      effects.emplace_back(e->make_instance(this));
      continue;
    }
    if (!reported)
      error(f.get_name() + ": beam " + get_name() + ": more than " + stringx(static_cast<int>(max_file_effects)) +
            " effects; the rest are skipped");
    reported = true;
    // Read all the same, so that the file goes on where the section ends.
    beam_effect skipped(nullptr);
    skipped.handle_enx_chunk(f, word);
  }
}

void beam::read_collision_words(chunk_file& f)
{
  const struct
  {
    const char* word;
    std::uint32_t bits;
    bool on;
  } words[] = {
      {"HERO", NO_HERO, false},          {"NO_HERO", NO_HERO, true},
      {"BEAMABLE", NO_BEAMABLE, false},  {"NO_BEAMABLE", NO_BEAMABLE, true},
      {"WORLD", NO_WORLD, false},        {"NO_WORLD", NO_WORLD, true},
      {"ALL", NO_HERO | NO_BEAMABLE | NO_WORLD, false}, {"NONE", NO_HERO | NO_BEAMABLE | NO_WORLD, true},
  };
  stringx word;
  while (next_section_label(f, word))
  {
    word.to_upper();
    for (const auto& w : words)
      if (word == w.word)
        set_collision_flag(w.bits, w.on);
  }
}

bool beam::parse_instance(const stringx& section, chunk_file& f)
{
  if (section != "beam:")
    return entity::parse_instance(section, f);
  stringx word;
  while (next_section_label(f, word))
    handle_enx_chunk(f, word);
  if (terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr)
    compute_sector(*t, false);
  return true;
}

void beam::set_max_length(float l) { max_length = std::max(l, 0.0f); }

void beam::set_start_dist(float d) { start_dist = std::max(std::min(d, max_length), 0.0f); }

void beam::set_scroll(float u_speed, float v_speed, bool on)
{
  scroll_speed = {u_speed, v_speed};
  scrolling = on;
}

void beam::set_collision_flag(std::uint32_t bit, bool on)
{
  if (on)
    collision_flags |= bit;
  else
    collision_flags &= ~bit;
}

void beam::set_point_to_point(const vector3d& from, const vector3d& to)
{
  const vector3d d = to - from;
  const float l2 = d.length2();
  const float l = l2 > 0.0f ? std::sqrt(l2) : 0.0f;
  set_max_length(l);
  set_start_dist(0.0f);
  if (l > 0.0f)
  {
    po p;
    if (d.x == 0.0f && d.y == 0.0f)
    {
      if (d.z <= 0.0f)
        p.set_rot(YVEC, beam_pi);
    }
    else
    {
      const vector3d n = d / l;
      float c = dot(n, ZVEC);
      if (c < -1.0f || c > 1.0f)
      {
        debug_print("Woah, bad dot product, man.  dot %g, vec (%g %g %g), %g\n", static_cast<double>(c),
                    static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z),
                    static_cast<double>(1.0f / l));
        c = std::max(-1.0f, std::min(1.0f, c));
      }
      p.set_rot(cross(n, ZVEC), std::acos(c));
    }
    set_rel_po(p);
    dirty_family(false);
    po_changed();
    p.set_position(from);
    set_rel_po(p);
    dirty_family(false);
    po_changed();
  }
  set_collision_flag(COLLISIONS_TESTED, false);
}

void beam::po_changed()
{
  set_collision_flag(COLLISIONS_TESTED, false);
  entity::po_changed();
}

void beam::set_visible(bool on)
{
  const bool was = is_visible();
  entity::set_visible(on);
  if (was != is_visible())
    region_update_poss_active();
}

unsigned int beam::render_passes_needed() const
{
  unsigned int passes = entity::render_passes_needed();
  if (colour.a < 255 || additive)
    passes |= 0x2u;
  return passes;
}

bool beam::test_terrain_and_entities(const vector3d& origin, vector3d& end)
{
  bool cut = false;
  terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  if (t && !(collision_flags & NO_WORLD) && t->find_intersection(origin, end, impact_point, impact_normal))
  {
    end = impact_point;
    collision_flags |= HIT_TERRAIN;
    cut = true;
  }
  if (collision_flags & NO_BEAMABLE)
    return cut;
  ++visit_key2;
  for (region_node* node : get_regions())
  {
    const region* r = region_of(node);
    if (!r)
      continue;
    for (entity* e : r->get_entities())
    {
      if (!e || e->search_stamp == visit_key2)
        continue;
      e->search_stamp = visit_key2;
      if (e->are_collisions_active() && e->get_ext_flag(EXFLAG_BEAMABLE) &&
          collide_segment_entity(origin, end, e, &impact_point, &impact_normal, 1.0f, true))
      {
        end = impact_point;
        cut = true;
      }
    }
  }
  return cut;
}

void beam::test_heroes(const vector3d& origin, const vector3d& forward, vector3d& end)
{
  // One flag for every hero: the signals follow whether any hero is in the beam.
  bool any = false;
  for (int i = 0; g_world_ptr && i < g_world_ptr->get_num_heroes(); ++i)
  {
    entity* hero = g_world_ptr->get_hero_ptr(i);
    if (!hero || !collide_segment_entity(origin, end, hero, &impact_point, &impact_normal, 1.0f, true))
      continue;
    any = true;
    if (!(collision_flags & NO_HERO))
      end = impact_point;
    impact_point = origin + forward * visible_length;
    impact_normal = -forward;
  }
  if (any == is_hero_inside())
    return;
  set_collision_flag(HERO_INSIDE, any);
  raise_signal(any ? ENTER : LEAVE);
}

void beam::frame_advance(float dt)
{
  const po& at = get_abs_po();
  const vector3d origin = at.get_position();
  const vector3d forward = at.get_z_facing();
  length = max_length;
  vector3d end = origin + forward * max_length;
  impact_point = end;
  collision_flags &= ~HIT_TERRAIN;
  const bool due = !(collision_flags & COLLISIONS_TESTED) || (collision_flags & DYNAMIC_COLLISION) ||
                   ((collision_flags & HERO_INSIDE) && !(collision_flags & NO_HERO));
  if (due)
  {
    const bool cut = test_terrain_and_entities(origin, end);
    collision_flags |= COLLISIONS_TESTED;
    cut_distance = cut ? dot(end - origin, forward) : -1.0f;
    cut_by_terrain = collision_flags & HIT_TERRAIN;
  }
  else if (cut_distance >= 0.0f && cut_distance < max_length)
  {
    // Unmoved, the beam stays cut where the last test cut it.
    end = origin + forward * cut_distance;
    impact_point = end;
    if (cut_by_terrain)
      collision_flags |= HIT_TERRAIN;
  }
  if (visible_length > 0.01f)
    test_heroes(origin, forward, end);
  end_point = end;
  length = dot(end - origin, forward);
  visible_length = length;
  advance_effects(dt);
  if (scrolling)
    scroll_texture(dt);
}

void beam::advance_effects(float dt)
{
  for (std::size_t i = 0; i < effects.size();)
  {
    effects[i]->frame_advance(dt);
    if (effects[i]->is_dead())
      effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

void beam::scroll_texture(float dt)
{
  near_uv.x += scroll_speed.x * dt;
  far_uv.x += scroll_speed.x * dt;
  near_uv.y += scroll_speed.y * dt;
  far_uv.y += scroll_speed.y * dt;
  wrap_pair(near_uv.x, far_uv.x);
  wrap_pair(near_uv.y, far_uv.y);
}

void beam::render(float, unsigned int, float)
{
  if (!(visible_length > 0.0f) || !(start_dist < visible_length))
    return;
  const entity* cam = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  if (!cam)
    return;
  const po& at = get_abs_po();
  const vector3d v = cam->get_abs_position() - at.get_position();
  const float x = dot(v, at.get_x_facing());
  const float y = dot(v, at.get_y_facing());
  const float r2 = x * x + y * y;
  if (r2 <= 0.001f)
    return;
  const float k = 0.5f * thickness / std::sqrt(r2);
  const vector3d p(-y * k, x * k, 0.0f);
  const float far_v = tiles_per_meter > 0.0f ? far_uv.y + visible_length * tiles_per_meter - 1.0f : far_uv.y;
  corners[0] = {vector3d(-p.x, -p.y, start_dist), near_uv.x, near_uv.y};
  corners[1] = {vector3d(p.x, p.y, start_dist), far_uv.x, near_uv.y};
  corners[2] = {vector3d(p.x, p.y, visible_length), far_uv.x, far_v};
  corners[3] = {vector3d(-p.x, -p.y, visible_length), near_uv.x, far_v};
  material.set_blend_mode(additive ? 3u : 2u, 0);
  vrxMesh* mesh = vrxCreateScratchMesh(6);
  if (!mesh)
    return;
  vrxScratchSetMaterial(&material.record);
  vrxScratchAddStrip(3);
  const unsigned int c = pack_rgba(colour);
  for (int i : {0, 1, 2, 0, 3, 2})
    vrxScratchAddVertexPCUV(corners[i].pos.x, corners[i].pos.y, corners[i].pos.z, c, corners[i].u, corners[i].v);
  // The sphere holds the whole ribbon: a beam whose origin is out of view may still cross it.
  const float half = 0.5f * (visible_length - start_dist);
  float centre[4] = {0.0f, 0.0f, start_dist + half, 1.0f};
  vrxScratchSetSphere(centre, half + 0.5f * std::fabs(thickness));
  vrxListAddScratchMesh(mesh, at.m, nullptr);
}

vector3d beam::region_end_point() const
{
  if (collision_flags & COLLISIONS_TESTED)
    return end_point;
  const po& at = get_abs_po();
  return at.get_position() + at.get_z_facing() * max_length;
}

void beam::compute_sector(terrain& t, bool)
{
  set_needs_compute_sector(false);
  if (are_regions_forced() || get_flag(EFLAG_HAS_COLGEOM))
    return;
  const vector3d origin = get_abs_position();
  region_node* node = t.find_sector_node(origin);
  if (!node || !region_of(node))
  {
    primary_region = nullptr;
    return;
  }
  ++region::visit_key;
  primary_region = node;
  new_regions.clear();
  collect_segment_regions(node, origin, region_end_point());
  _update_regions();
}

void beam::collect_segment_regions(region_node* node, const vector3d& from, const vector3d& to)
{
  region_of(node)->visit();
  new_regions.push_back(node);
  for (auto& edge : node->get_edges())
  {
    region_node* far = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || !p->is_active() || !region_of(far) || region_of(far)->already_visited())
      continue;
    if (p->touches_segment(from, to))
      collect_segment_regions(far, from, to);
  }
}

unsigned short beam::add_width_effect(float start, float target, float duration, float delay, float loop_delay,
                                      bool inverted)
{
  auto* e = new beam_effect(this);
  e->set_width_delta(start, target, duration, delay, loop_delay, inverted);
  return add_effect(e);
}

unsigned short beam::add_alpha_effect(unsigned char start, unsigned char target, float duration, float delay,
                                      float loop_delay, bool inverted)
{
  auto* e = new beam_effect(this);
  e->set_alpha_delta(start, target, duration, delay, loop_delay, inverted);
  return add_effect(e);
}

unsigned short beam::add_color_effect(const color32& start, const color32& target, float duration, float delay,
                                      float loop_delay, bool inverted)
{
  auto* e = new beam_effect(this);
  e->set_color_delta(start, target, duration, delay, loop_delay, inverted);
  return add_effect(e);
}

unsigned short beam::add_effect(beam_effect* e)
{
  if (!e)
    return 0xFFFF;
  e->set_id(next_effect_id++);
  effects.emplace_back(e);
  return e->get_id();
}

void beam::kill_effect(unsigned short id, bool apply_target)
{
  for (const auto& e : effects)
    if (e->get_id() == id)
    {
      e->kill(apply_target);
      return;
    }
}

void beam::kill_all_effects(bool apply_target)
{
  for (const auto& e : effects)
    e->kill(apply_target);
}

void beam::purge_effects() { effects.clear(); }

beam* add_beam(world_dynamics_system& world, const entity_id& id, unsigned int flags)
{
  auto* b = new beam(id, flags);
  world.add_beam(b);
  return b;
}
