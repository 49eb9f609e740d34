/*
 * Sweeps a fan-shaped beam, tests it against targets and signals when contact begins or ends. Each
 * frame runs in a fixed order: an owned scanner first follows its owner, then the phase moves, the
 * beam's frame is built from the look-at point and the phase, and the collision test runs in that
 * frame. The test stores the target, and its result becomes the contact flag, which the next
 * frame's phase step reads to choose between tracking and sweeping.
 */
#include "items/scanner.h"

#include "entity/brain_hooks.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "core/vector.h"
#include "entity/chunk_section.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr float quarter_turn = 1.5707964f;
constexpr float full_circle = 6.2831855f;

// Turns d about the world's vertical axis; a negative angle turns +z toward +x.
vector3d turn_about_vertical(const vector3d& d, float angle)
{
  const float s = std::sin(angle), c = std::cos(angle);
  return {d.x * c - d.z * s, d.y, d.x * s + d.z * c};
}

// Side, up and facing rows looking along d, at the origin.
po frame_along(const vector3d& d)
{
  // Crossing with y gives a near-zero side when d is almost vertical, so from 0.95 on the x axis
  // takes over.
  vector3d side = std::fabs(d.y) < 0.95f ? cross(YVEC, d) : cross(XVEC, d);
  side.normalize();
  return po(side, cross(d, side), d, ZEROVEC);
}

// Flattened unit direction from one point to another.
vector3d flat_direction(const vector3d& from, const vector3d& to)
{
  vector3d d = to - from;
  d.y = 0.0f;
  return d.normalize();
}

// The piece of the plane x = 0, one unit long, about the point where the segment a-b passes
// through it, along the segment's own direction in the plane (or y when it has none).
void plane_piece(const vector3d& a, const vector3d& b, vector3d& p1, vector3d& p2)
{
  // The ends must lie on opposite sides of the plane, or the divisor can be zero. With a.x = -1
  // and b.x = 3, t is -1 / -4 = 0.25, a quarter of the way from a to b.
  const float t = a.x / (a.x - b.x);
  const vector3d through = a + (b - a) * t;
  vector3d along(0.0f, b.y - a.y, b.z - a.z);
  if (along.length2() <= 1e-10f)
    along = YVEC;
  along.normalize();
  // p1 and p2 may be the very objects a and b, as in check_scan_collision_ent, so nothing reads a
  // or b from here on.
  p1 = vector3d(0.0f, through.y, through.z) - along * 0.5f;
  p2 = vector3d(0.0f, through.y, through.z) + along * 0.5f;
}

// The angle is measured from +z, the beam's axis; x is ignored, so the caller must have judged the
// distance from the plane already.
bool inside_fan(const vector3d& p, float half) { return std::fabs(std::atan2(p.y, p.z)) <= half && p.z >= 0.01f; }

// The slope and offset of y over z, or false for a vertical line.
bool line_of(const vector3d& a, const vector3d& b, float& k, float& c)
{
  if (std::fabs(b.z - a.z) < 0.000001f)
    return false;
  k = (b.y - a.y) / (b.z - a.z);
  c = a.y - k * a.z;
  return true;
}

bool within_z(float z, const vector3d& a, const vector3d& b)
{
  return z >= std::fmin(a.z, b.z) && z <= std::fmax(a.z, b.z);
}
} // namespace

bool intersect_yz_segment(const vector3d& a1, const vector3d& a2, const vector3d& b1, const vector3d& b2,
                          vector3d& out)
{
  float ka = 0.0f, ca = 0.0f, kb = 0.0f, cb = 0.0f;
  const bool a_slopes = line_of(a1, a2, ka, ca);
  const bool b_slopes = line_of(b1, b2, kb, cb);
  float y = 0.0f, z = 0.0f;
  if (!a_slopes && !b_slopes)
    return false;
  if (!a_slopes)
  {
    z = a1.z;
    y = kb * z + cb;
  }
  else if (!b_slopes)
  {
    z = b1.z;
    y = ka * z + ca;
  }
  else
  {
    if (std::fabs(ka - kb) < 0.000001f)
      return false;
    // For the lines y = z and y = 2 this is (2 - 0) / (1 - 0), so they meet at z = 2, y = 2.
    z = (cb - ca) / (ka - kb);
    y = ka * z + ca;
  }
  if (!within_z(z, a1, a2) || !within_z(z, b1, b2))
    return false;
  out = vector3d(0.0f, y, z);
  return true;
}

const char* const scanner::scanner_signal_names[num_scanner_signals] = {"scanner::ENTER", "scanner::LEAVE"};

scanner::scanner(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags)
{
  set_defaults();
}

scanner::scanner(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  set_defaults();
}

void scanner::set_defaults()
{
  lookat = {0.0f, 0.0f, 0.0f};
  aperture = sweep = cur_aperture = cur_sweep = speed = quarter_turn;
  max_len = 25.0f;
  scan_flags = 0;
  phase = 0.0f;
  thickness = 0.1f;
  beam_color = color32{0, 255, 0, 100};
  scan_offset = {0.0f, 0.0f, 0.0f};
  // Written directly, not through set_contact, so restoring the defaults raises no signal.
  contact = false;
  owner = 0;
  target = 0;
  set_flag(EFLAG_HAS_VISUAL | EFLAG_VISIBLE | EFLAG_SCANNER, true);
  set_flag(EFLAG_MOTION_TRAIL, false);
  set_stationary(false);
  set_active(true);
}

void scanner::construct_signal_list() { make_signal_list(num_entity_signals + num_scanner_signals); }

const char* scanner::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  // ENTER and LEAVE are fixed at 38 and 39, so they pick the right names only while
  // num_entity_signals is 38. An id past both gives an empty name.
  return id < num_entity_signals + num_scanner_signals ? scanner_signal_names[id - num_entity_signals] : "";
}

void scanner::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_scanner_signals; ++i)
    signal_manager::instance->insert(stringx(scanner_signal_names[i]),
                                     static_cast<unsigned short>(num_entity_signals + i));
}

bool scanner::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "scan_offset")
    return entity::handle_enx_chunk(f, label);
  vector3d offset = scan_offset;
  serial_in(f, &offset);
  // One bad component leaves the old offset whole. The chain stops at the first, so there is a
  // single report, and the chunk counts as handled either way.
  if (accept(f, "scan_offset", offset.x, false) && accept(f, "scan_offset", offset.y, false) &&
      accept(f, "scan_offset", offset.z, false))
    scan_offset = offset;
  return true;
}

bool scanner::parse_instance(const stringx& section, chunk_file& f)
{
  if (section != "scanner")
    return entity::parse_instance(section, f);
  read_instance_block(f);
  // Speed and flags may come in either order, so the direction is settled only after the whole
  // block. A minus sign on the speed in the data is dropped here.
  reset();
  return true;
}

bool scanner::accept(chunk_file& f, const char* keyword, float value, bool size) const
{
  if (std::isfinite(value) && (!size || value >= 0.0f))
    return true;
  error(f.get_name() + ": scanner " + get_name() + ": " + keyword + " " +
        (size ? "must be a finite number not below 0" : "must be a finite number") + "; the value is ignored");
  return false;
}

void scanner::read_instance_block(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    float value = 0.0f;
    if (label == "lookat")
    {
      vector3d v;
      serial_in(f, &v);
      if (accept(f, "lookat", v.x, false) && accept(f, "lookat", v.y, false) && accept(f, "lookat", v.z, false))
        lookat = v;
    }
    else if (label == "aperture" || label == "sweep" || label == "speed" || label == "max_len" ||
             label == "thicknes")
    {
      serial_in(f, &value);
      if (!accept(f, label.c_str(), value, label != "speed"))
        continue;
      // An aperture or sweep read here sets the working value too. A sweep of 360 takes the
      // constant itself because advance_phase compares with full_circle exactly, and the product
      // could round to a neighbouring float.
      if (label == "aperture")
        aperture = cur_aperture = value * degrees_to_radians;
      else if (label == "sweep")
        sweep = cur_sweep = value == 360.0f ? full_circle : value * degrees_to_radians;
      else if (label == "speed")
        speed = value * degrees_to_radians;
      else if (label == "max_len")
        max_len = value;
      else
        thickness = value;
    }
    else if (label == "flags")
      serial_in(f, &scan_flags);
    else if (label == "color")
    {
      unsigned int c = 0;
      // A value of 0x11223344 gives blue 0x11, green 0x22, red 0x33 and alpha 0x44.
      serial_in(f, &c);
      // Blue, green, red, alpha from the most significant byte.
      beam_color = color32{static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16),
                           static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c)};
    }
  }
}

void scanner::reset()
{
  phase = 0.0f;
  // The sweep flips the sign at each turn, so the magnitude comes first; the start direction then
  // depends on the flag alone.
  speed = std::fabs(speed);
  if (scan_flags & START_NEGATIVE)
    speed = -speed;
}

entity* scanner::make_instance(const entity_id& id, unsigned int flags) const
{
  auto* copy = new scanner(id, SCANNER, flags);
  copy->copy_instance_data(*this);
  return copy;
}

void scanner::copy_instance_data(const scanner& from)
{
  entity::copy_instance_data(from);
  // Must run before the fields are copied, or it would overwrite them. It also leaves the new
  // scanner active and visible, with no contact, owner or target.
  set_defaults();
  lookat = from.lookat;
  aperture = from.aperture;
  sweep = from.sweep;
  max_len = from.max_len;
  scan_flags = from.scan_flags;
  cur_aperture = from.cur_aperture;
  cur_sweep = from.cur_sweep;
  speed = from.speed;
  phase = from.phase;
  thickness = from.thickness;
  beam_color = from.beam_color;
  scan_offset = from.scan_offset;
}

void scanner::set_contact(bool on)
{
  if (on == contact)
    return;
  // Stored before the signal goes out, so a handler that asks has_contact gets the new state.
  contact = on;
  raise_signal(on ? ENTER : LEAVE);
}

void scanner::set_ai_owner(ai_interface* brain)
{
  owner = script_handles::of(brain ? g_brain_hooks.entity_of(brain) : nullptr);
}

ai_interface* scanner::get_ai_owner() const
{
  auto* e = static_cast<entity*>(script_handles::find(owner));
  return e ? e->ai_ifc() : nullptr;
}

entity* scanner::get_target() const { return static_cast<entity*>(script_handles::find(target)); }

void scanner::set_active(bool on)
{
  entity::set_active(on);
  if (!on)
    set_contact(false);
}

void scanner::set_visible(bool on)
{
  const bool was = is_visible();
  entity::set_visible(on);
  // possibly_active answers with the visibility, so a real change of it has to reach the regions.
  if (was != is_visible())
    region_update_poss_active();
}

void scanner::follow_owner()
{
  ai_interface* brain = get_ai_owner();
  const entity* body = brain ? g_brain_hooks.entity_of(brain) : nullptr;
  // Decided anew each frame: a dead or vanished owner, or an inactive brain, switches the scanner
  // off, which also drops its contact.
  set_active(body && body->is_alive() && g_brain_hooks.active(brain));
  if (!is_active() || g_brain_hooks.detector(brain))
    return;
  vector3d look_at, offset;
  g_brain_hooks.scanner_offsets(brain, look_at, offset);
  // look_at is given in the body's own space and turns with it; the offset below is added along
  // the world's axes.
  lookat = body->get_abs_po().slow_xform(look_at);
  po p = get_rel_po();
  p.set_position(body->get_abs_position() + offset);
  set_rel_po(p);
}

void scanner::advance_phase(float t)
{
  if (contact)
  {
    // The contact is the previous frame's result. If its target has since gone, the phase holds
    // still until this frame's test clears the contact.
    const entity* locked = get_target();
    if (!locked)
      return;
    const vector3d l = flat_direction(get_abs_position(), lookat);
    const vector3d d = flat_direction(get_abs_position(), locked->get_abs_position());
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. The
    // beam follows its target no further than half the sweep.
    phase = std::fmin(std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(l, d)))), cur_sweep * 0.5f);
    // With l along +z and a target toward +x the sum is 1, so the phase turns negative, which is
    // the way turn_about_vertical turns toward +x.
    if (d.x * l.z - l.x * d.z > 0.0f)
      phase = -phase;
    return;
  }
  phase += speed * t;
  const float limit = cur_sweep * 0.5f;
  // Only the limit ahead of the motion counts; a phase beyond the other one simply sweeps back in.
  const bool below = speed < 0.0f && phase < -limit;
  const bool above = speed >= 0.0f && phase > limit;
  if (!below && !above)
    return;
  // A full circle wraps and keeps its direction: 3.2 becomes 3.2 - 6.283, about -3.083.
  if (cur_sweep == full_circle)
    phase += below ? cur_sweep : -cur_sweep;
  else
  {
    // Mirrors the overshoot at the limit: with a sweep of 1.0 the limit is 0.5, so a phase of 0.6
    // becomes 0.4.
    phase = below ? -cur_sweep - phase : cur_sweep - phase;
    speed = -speed;
  }
}

po scanner::beam_orientation() const
{
  vector3d d = lookat - get_abs_position();
  // A look-at point on the scanner itself keeps the beam's last direction.
  d = d.length2() > 1e-10f ? d.normalize() : get_abs_po().get_z_facing().normalize();
  if (!(scan_flags & ROLL))
    return frame_along(turn_about_vertical(d, phase));
  // Rolling leaves the beam pointing along d and spins the fan's plane about it.
  po roll;
  roll.set_rotate_z(phase);
  return roll * frame_along(d);
}

void scanner::frame_advance(float t)
{
  if (owner)
    follow_owner();
  if (!is_active())
    return;
  advance_phase(t);
  po frame = beam_orientation();
  // The beam's frame is in world space, while set_rel_po takes one relative to the parent.
  if (const bone* parent = link_ifc() ? link_ifc()->get_parent() : nullptr)
    frame = frame * po(parent->get_abs_po().inverse());
  frame.fixup();
  // The parent's inverse brings its own translation into the product, so the scanner's relative
  // position is put back.
  frame.set_position(get_rel_po().get_position());
  set_rel_po(frame);

  po beam = get_abs_po();
  beam.set_position(get_abs_po().slow_xform(scan_offset));
  const po inverse = beam.inverse();
  const float half = cur_aperture * 0.5f;
  float s = 0.0f, c = 1.0f;
  // A nearly closed fan keeps sine 0 and cosine 1, so both edges fall on the axis. An aperture of
  // 90 degrees and a length of 25 give an edge end at about (0, 17.68, 17.68).
  if (std::fabs(half) >= 0.0001f)
  {
    s = std::sin(half);
    c = std::cos(half);
  }
  // The test finishes before set_contact runs, so a handler of ENTER can already read the new
  // target.
  set_contact(check_scan_collisions(inverse, half, s * max_len, c * max_len));
}

bool scanner::check_scan_collisions(const po& inverse, float half, float e_y, float e_z)
{
  target = 0;
  entity* found = nullptr;
  // An owner handle that no longer leads to a brain takes neither branch: nothing is found, and
  // the scanner does not fall back to watching heroes.
  if (ai_interface* brain = owner ? get_ai_owner() : nullptr)
    found = g_brain_hooks.scan_for_enemies(
        brain, [&](entity& e) { return check_scan_collision_ent(&e, inverse, half, e_y, e_z); });
  else if (!owner && g_world_ptr)
    for (int i = 0; i < g_world_ptr->get_num_heroes() && !found; ++i)
    {
      entity* hero = g_world_ptr->get_hero_ptr(i);
      if (hero && hero->is_alive() && check_scan_collision_ent(hero, inverse, half, e_y, e_z))
        found = hero;
    }
  target = script_handles::of(found);
  return found != nullptr;
}

bool scanner::check_scan_collision_ent(entity* e, const po& inverse, float half, float e_y, float e_z)
{
  if (!e || !e->is_alive() || !e->is_visible())
    return false;
  vector3d a = inverse.slow_xform(e->get_abs_position() - YVEC);
  vector3d b = inverse.slow_xform(e->get_abs_position() + YVEC);
  if (a.z <= 0.001f || b.z <= 0.001f)
    return false;
  // A segment nearly parallel to the fan's plane counts as lying in it when its first end is
  // within 0.5 of it. Any other must cross the plane, and ends at least 0.5 apart in x keep
  // plane_piece's divisor away from zero.
  if (std::fabs(a.x - b.x) < 0.5f)
  {
    if (std::fabs(a.x) >= 0.5f)
      return false;
  }
  else if ((a.x < 0.0f) == (b.x < 0.0f))
    return false;
  else
    plane_piece(a, b, a, b);
  const bool a_in = inside_fan(a, half);
  const bool b_in = inside_fan(b, half);
  if (a_in && b_in)
    return true;
  const vector3d upper_edge(0.0f, e_y, e_z), lower_edge(0.0f, -e_y, e_z);
  vector3d cut;
  if (!a_in && !b_in)
  {
    // Two ends outside on the same side of the axis miss the fan. On opposite sides the segment
    // must cut both edges: at z = 10 with y from -1 to 1 and a half opening of 0.05, the cuts fall
    // near y = 0.5 and -0.5.
    if ((std::atan2(a.y, a.z) < 0.0f) == (std::atan2(b.y, b.z) < 0.0f))
      return false;
    return intersect_yz_segment(a, b, ZEROVEC, upper_edge, cut) && intersect_yz_segment(a, b, ZEROVEC, lower_edge, cut);
  }
  // With one end inside, the segment leaves through a single edge, so either cut is enough.
  return intersect_yz_segment(a, b, ZEROVEC, upper_edge, cut) || intersect_yz_segment(a, b, ZEROVEC, lower_edge, cut);
}
