/*
 * Animates, places and draws a tube along a curve. Each frame the running point animations move
 * control points and mark the curve dirty; render resamples a dirty curve just before drawing, so
 * many changes cost one rebuild. Moved points also ask for a new region search, because the tube
 * belongs to the regions its control points lie in. Copies made from a template take its look and
 * curve but not its animations.
 */
#include "entity/polytube.h"

#include "core/error.h"
#include "core/random.h"
#include "visual/material.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <cmath>

namespace
{
// A draw within plus or minus the range.
float random_within(float range) { return (2.0f * tarnok::rand_fraction() - 1.0f) * range; }

// Three draws, the first for z, then y, then x.
vector3d random_offset(float range)
{
  const float r1 = random_within(range);
  const float r2 = random_within(range);
  const float r3 = random_within(range);
  return {r3, r2, r1};
}

// Normalises in place when the length is above 0; gives the length.
float normalize_length(vector3d& v)
{
  const float length = v.length();
  if (length > 0.0f)
    v = v / length;
  return length;
}
} // namespace

// Turns the move into a unit direction and a speed: v = (0, 3, 4) over 2 seconds gives length 5,
// direction (0, 0.6, 0.8) and speed 2.5. A random animation reads only v.x, as its range. The
// point itself is not put at the start; later steps are added to wherever it is.
void polytube_pt_anim::set_anim(const vector3d& from, const vector3d& v, float seconds, unsigned int new_flags)
{
  if (seconds <= 0.0f)
  {
    flags &= ~RUNNING;
    return;
  }
  flags = new_flags;
  start = from;
  float moved = 0.0f;
  if (flags & RANDOM)
  {
    length = v.x;
    direction = random_offset(length);
    moved = normalize_length(direction);
  }
  else
  {
    direction = v;
    moved = normalize_length(direction);
    length = moved;
  }
  duration = seconds;
  time_left = seconds;
  speed = moved / seconds;
  flags |= RUNNING;
}

void polytube_pt_anim::frame_advance(float dt, vector3d* point)
{
  float step = dt;
  // The last step is cut to the time left, so a move does not overshoot its end. With 0.1 left and
  // dt 0.25 the point moves for 0.1, and the other 0.15 is not carried into the next move.
  if (dt > time_left)
  {
    step = time_left;
    time_left = 0.0f;
  }
  else
    time_left -= dt;
  *point = *point + direction * (speed * step);
  if (time_left > 0.0f)
    return;
  // RANDOM alone makes one move and stops; it needs LOOP or SWING to go on drawing targets.
  if (!(flags & (LOOP | SWING)))
  {
    flags &= ~RUNNING;
    return;
  }
  // The target is drawn around the start but the direction runs from the present point, so the
  // wandering stays within range of the start. The speed changes so that each move takes the same
  // time.
  if (flags & RANDOM)
  {
    direction = start + random_offset(length) - *point;
    speed = normalize_length(direction) / duration;
    time_left = duration;
    return;
  }
  // For a move of 5, LOOP goes back 5 to the start and then out again, while SWING goes back 10,
  // to 5 on the other side. With both flags set, SWING decides.
  direction = -direction;
  // A swing passes through the start to the other side.
  time_left = (flags & SWING) ? 2.0f * duration : duration;
}

polytube::polytube(const entity_id& id, unsigned int flags) : entity(id, POLYTUBE, flags) { init(); }

polytube::polytube(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  init();
}

polytube::~polytube() = default;

void polytube::init()
{
  // Regions treat the tube as drawable.
  set_flag(EFLAG_HAS_VISUAL, true);
}

entity* polytube::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new polytube(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

// The animations are left out, so the copy's points stand still until set_anim is called on it.
void polytube::copy_instance_data(const polytube& from)
{
  set_material(from.material.get());
  curve = from.curve;
  tiles_per_meter = from.tiles_per_meter;
  sides = from.sides;
  use_curve = from.use_curve;
  max_length = from.max_length;
  additive = from.additive;
  force_start = from.force_start;
  texture_speed = from.texture_speed;
  texture_start = from.texture_start;
  // The template's entity radius sizes the copies; a template without one (a tube made
  // empty, as the pools make them) would hand on an invisible radius of 0.
  tube_radius = from.get_radius() > 0.0f ? from.get_radius() : from.tube_radius;
  entity::copy_instance_data(from);
}

void polytube::set_material(const stringx& name)
{
  if (!material)
    material = std::make_unique<mat_fac>();
  material->load_material(name);
}

// The tube keeps its own material object because render writes the blend mode and flags into it.
// Passing in the tube's own material changes nothing.
void polytube::set_material(const mat_fac* m)
{
  if (!m)
    material.reset();
  else if (!material)
    material = std::make_unique<mat_fac>(*m);
  else if (material.get() != m)
    *material = *m;
}

void polytube::build(int subdivisions, spline::eSplineType type)
{
  curve.samples_per_piece = subdivisions;
  curve.type = type;
  // Neighbouring Bezier pieces share an end point: 4 points make 1 piece and 7 make 2. With 8 the
  // division still gives 2.
  curve.pieces = type == spline::BEZIER ? (static_cast<int>(curve.control_pts.size()) - 1) / 3 : 1;
  rebuild_mark = 1;
  curve.rebuild();
}

void polytube::set_control_pt(int index, const vector3d& point)
{
  if (index < 0 || index >= static_cast<int>(curve.control_pts.size()))
    return;
  curve.control_pts[static_cast<std::size_t>(index)] = point;
  curve.dirty = true;
  rebuild_mark = 1;
}

void polytube::frame_advance(float dt)
{
  if (texture_speed != 0.0f)
  {
    // Whole numbers are taken off, which does not show on a repeating texture: 2.25 becomes 0.25
    // and -1.5 becomes -0.5.
    texture_start += texture_speed * dt;
    if (texture_start > 1.0f)
      texture_start -= std::floor(texture_start);
    else if (texture_start < -1.0f)
      texture_start += std::floor(std::fabs(texture_start));
  }
  const std::size_t points = curve.control_pts.size();
  // Both bounds are needed, as the curve can be changed from outside and may hold fewer points
  // than there are animations.
  for (std::size_t i = 0; i < anims.size() && i < points; ++i)
    if (anims[i].flags & polytube_pt_anim::RUNNING)
    {
      anims[i].frame_advance(dt, &curve.control_pts[i]);
      curve.dirty = true;
      rebuild_mark = 1;
      // A moving point may carry the tube into another region.
      set_needs_compute_sector(true);
    }
  entity::frame_advance(dt);
}

void polytube::set_anim(int index, const vector3d& start, const vector3d& v, float duration, unsigned int flags)
{
  const std::size_t points = curve.control_pts.size();
  if (index < 0 || static_cast<std::size_t>(index) >= points)
  {
    error("polytube " + get_name() + ": no control point " + stringx(index) + " to animate (it has " +
          stringx(static_cast<int>(points)) + ")");
    return;
  }
  if (anims.empty())
    anims.reserve(points);
  // Makes an entry for each control point, so the index checked above is valid here too. The
  // activity update must follow, since possibly_active looks at whether the list is empty.
  check_anims(true);
  anims[static_cast<std::size_t>(index)].set_anim(start, v, duration, flags);
  region_update_poss_active();
}

void polytube::kill_anim(int index, bool snap)
{
  const std::size_t points = curve.control_pts.size();
  const auto stop = [&](std::size_t i) {
    anims[i].flags &= ~polytube_pt_anim::RUNNING;
    // Only animations that were ever set have a start to go back to.
    if (snap && i < points && anims[i].duration > 0.0f)
      curve.control_pts[i] = anims[i].start;
    curve.dirty = true;
  };
  if (index < 0)
  {
    for (std::size_t i = 0; i < anims.size(); ++i)
      stop(i);
    anims.clear();
    region_update_poss_active();
    return;
  }
  // A single stopped animation keeps its entry, so the other indices stay in line with their
  // control points.
  const auto i = static_cast<std::size_t>(index);
  if (i < anims.size() && i < points)
    stop(i);
}

void polytube::check_anims(bool force)
{
  if (anims.empty() && !force)
    return;
  while (anims.size() < curve.control_pts.size())
    anims.emplace_back();
}

unsigned int polytube::render_passes_needed() const
{
  const render_settings* settings = get_render_settings();
  const bool faded = settings && settings->color.a < 255;
  return (material && material->is_translucent()) || faded || additive ? 2u : 1u;
}

bool polytube::possibly_active() const
{
  return texture_speed != 0.0f || !anims.empty() || entity::possibly_active();
}

void polytube::compute_sector(terrain& t, bool)
{
  set_needs_compute_sector(false);
  if (are_regions_forced())
    return;
  // A new key makes all regions count as unvisited, so a region holding several points is added
  // once. The points are in the tube's own frame and must be transformed first; those outside any
  // sector are skipped.
  ++region::visit_key;
  new_regions.clear();
  const po& at = get_abs_po();
  for (const vector3d& p : curve.control_pts)
  {
    const sector* s = t.find_sector(at.slow_xform(p));
    region* r = s && s->node ? *s->node->get_data() : nullptr;
    if (!r || r->already_visited())
      continue;
    r->visit();
    new_regions.push_back(s->node);
  }
  _update_regions();
}

void polytube::render(float, unsigned int, float)
{
  // The additive switch must take effect here, since render_polytube ignores its last argument.
  if (material)
  {
    material->set_blend_mode(additive ? 3u : 2u, 0);
    material->record.Flags |= 0x1u | 0x4000u;
  }
  // With use_curve off the control points are joined by straight segments, and a dirty curve stays
  // dirty until it is used again.
  if (use_curve && curve.dirty)
    curve.rebuild();
  const std::vector<vector3d>& points = use_curve ? curve.samples : curve.control_pts;
  const render_settings* settings = get_render_settings();
  const color32 c = settings ? settings->color : color32(255, 255, 255, 255);
  render_polytube(points, tube_radius, sides, c, material.get(), tiles_per_meter, get_abs_po(), max_length,
                  texture_start, additive);
}
