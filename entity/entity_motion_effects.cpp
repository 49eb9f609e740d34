/*
 * Records where an entity has recently been, for motion blur and for trails drawn between two
 * points. Activating an effect sets its flag, makes its ring of samples if there is none and
 * empties the ring; record_motion then writes one sample at the head and restarts the timers. Both
 * rings hang on one motion record that is made on demand. A trail refers to its end entities by
 * handle, looked up again for each sample, so it is dropped once an end has gone.
 */
#include "entity/entity.h"

#include "core/error.h"
#include "core/script_handle.h"

#include <algorithm>

// The vector is sized from the member capacity, which therefore has to be declared before it. A
// negative request gives an empty ring.
motion_blur_info::motion_blur_info(int capacity_in)
    : capacity(std::max(capacity_in, 0)), samples(static_cast<std::size_t>(capacity))
{
}

motion_trail_info::motion_trail_info(int capacity_in)
    : capacity(std::max(capacity_in, 0)), samples(static_cast<std::size_t>(capacity))
{
}

namespace
{
// The most samples a blur or trail ring keeps; a script asking for more gets this many.
constexpr int max_motion_samples = 1024;

int motion_ring_size(const entity& e, int count)
{
  // Just the upper bound is applied here; zero and negative counts pass through and are clamped by
  // the rings.
  if (count <= max_motion_samples)
    return count;
  warning("%s: a motion effect of %d samples keeps %d", e.get_name().c_str(), count, max_motion_samples);
  return max_motion_samples;
}
} // namespace

entity::motion_effect_struct& entity::motion_effects_record()
{
  std::unique_ptr<motion_effect_struct>& fx = advanced_ptrs().motion;
  if (!fx)
    fx = std::make_unique<motion_effect_struct>();
  return *fx;
}

const spline* entity::get_trail_spline(int which)
{
  // The splines belong to the struct, not to one entity; the caller gets a pointer it does not
  // own. Any number but 0 picks the second.
  return which == 0 ? motion_effect_struct::trail_spline.get() : motion_effect_struct::trail_spline2.get();
}

void entity::activate_motion_blur(int value, int count_in, float interval)
{
  const int count = motion_ring_size(*this, count_in);
  set_flag(EFLAG_MOTION_BLUR, true);
  motion_effect_struct& fx = motion_effects_record();
  // An existing ring is reused at its size: one made for 8 samples runs with 8 when 20 are asked
  // for, and with 4 when 4 are.
  if (!fx.blur)
    fx.blur = std::make_unique<motion_blur_info>(count);
  if (get_flag(EFLAG_MOTION_TRAIL) && !fx.trail)
    fx.trail = std::make_unique<motion_trail_info>(count);
  set_flag(EFLAG_ACTIVE, true);
  region_update_poss_active();
  motion_blur_info& blur = *fx.blur;
  blur.value = value;
  // A record made for a shorter ring keeps its samples: the ring stays within them.
  blur.count = std::clamp(count, 0, blur.capacity);
  blur.timer = interval;
  blur.interval = interval;
  // Zeroing the count and the head is what empties the ring; old samples stay in memory until
  // overwritten.
  blur.recorded = 0;
  blur.head = 0;
}

void entity::deactivate_motion_blur()
{
  set_flag(EFLAG_MOTION_BLUR, false);
  region_update_poss_active();
  release_motion_blur();
}

// The part common to both kinds of trail; the caller fills in ends, colours and timing on the ring
// it gets back.
motion_trail_info& entity::start_motion_trail(int count_in)
{
  const int count = motion_ring_size(*this, count_in);
  set_flag(EFLAG_MOTION_TRAIL, true);
  motion_effect_struct& fx = motion_effects_record();
  if (get_flag(EFLAG_MOTION_BLUR) && !fx.blur)
    fx.blur = std::make_unique<motion_blur_info>(count);
  if (!fx.trail)
    fx.trail = std::make_unique<motion_trail_info>(count);
  set_flag(EFLAG_ACTIVE, true);
  region_update_poss_active();
  region_update_poss_render();
  // A trail that was told to end takes samples again once it is restarted.
  fx.trail_ending = false;
  motion_trail_info& t = *fx.trail;
  // A record made for a shorter ring keeps its samples: the ring stays within them.
  t.count = std::clamp(count, 0, t.capacity);
  t.recorded = 0;
  t.head = 0;
  return t;
}

void entity::activate_motion_trail(entity* tip, entity* base, color32 colour, int alpha, float interval, int count,
                                   bool flag)
{
  activate_motion_trail(tip, base, colour, colour, alpha, interval, count, flag);
}

void entity::activate_motion_trail(entity* tip, entity* base, color32 tip_colour, color32 base_colour, int alpha,
                                   float interval, int count, bool flag)
{
  motion_trail_info& t = start_motion_trail(count);
  t.tip = script_handles::of(tip);
  t.base = script_handles::of(base);
  t.one_entity = false;
  t.flag = flag;
  t.tip_color = tip_colour;
  t.base_color = base_colour;
  t.alpha = alpha;
  t.timer = interval;
  t.interval = interval;
  // This seeds the first slot without counting it: recorded and head stay 0, so the first recorded
  // sample overwrites it. With a count of 0 there may be no slot to write.
  if (t.count > 0 && tip && base)
    t.samples[0] = {tip->get_abs_position(), base->get_abs_position()};
}

void entity::activate_motion_trail(entity* e, float length, int axis, color32 colour, int alpha, float interval,
                                   int count, bool flag)
{
  motion_trail_info& t = start_motion_trail(count);
  t.tip = script_handles::of(e);
  // The base handle is not read for a one-entity trail, whose two ends both come from the tip
  // entity.
  t.base = 0;
  t.one_entity = true;
  t.flag = flag;
  t.tip_color = colour;
  t.base_color = colour;
  t.alpha = alpha;
  t.timer = interval;
  t.interval = interval;
  t.length = length;
  t.axis = axis;
  if (t.count > 0 && e)
    t.samples[0] = {e->get_abs_position(), e->get_abs_position()};
}

// Ends the trail softly: record_motion adds no more samples, but the ring and the flag remain
// until kill_motion_trail.
void entity::deactivate_motion_trail()
{
  if (motion_effect_struct* fx = motion_effects())
    fx->trail_ending = true;
}

void entity::kill_motion_trail()
{
  set_flag(EFLAG_MOTION_TRAIL, false);
  region_update_poss_active();
  if (motion_effect_struct* fx = motion_effects())
    fx->trail.reset();
}

namespace
{
// An entity a trail hangs on has left the world when it is gone or back in its pool.
entity* trail_entity(std::uint32_t handle)
{
  auto* e = script_handles::find_as<entity>(handle);
  return e && !e->get_ext_flag(EXFLAG_POOL_FREE) ? e : nullptr;
}

// Follows the scaled drawing of the conglomerate a bone member (the tip's parent) belongs to.
vector3d owner_scaled(entity* tip, const vector3d& p)
{
  bone* parent = tip->link_ifc() ? tip->link_ifc()->get_parent() : nullptr;
  if (!parent || !parent->is_an_entity())
    return p;
  auto* member = static_cast<entity*>(parent);
  // Scaling concerns just conglomerate members that stand for a bone; other points come back
  // unchanged.
  if (!member->is_conglom_member() || member->get_bone_idx() < 0)
    return p;
  const entity* owner = member->get_conglom_owner();
  const entity::render_settings* settings = owner->get_render_settings();
  if (!settings)
    return p;
  const po& at = owner->get_abs_po();
  // The point is split along the owner's axes, scaled on each and put back. For an unrotated owner
  // at the origin with scale (2, 1, 1), the point (1, 3, 0) becomes (2, 3, 0).
  const vector3d v = p - at.get_position();
  const vector3d& s = settings->scale;
  return at.slow_xform(
      {s.x * dot(at.get_x_facing(), v), s.y * dot(at.get_y_facing(), v), s.z * dot(at.get_z_facing(), v)});
}
} // namespace

bool entity::trail_end_points(const motion_trail_info& t, vector3d& tip, vector3d& base) const
{
  entity* e = trail_entity(t.tip);
  if (!e)
    return false;
  if (t.one_entity)
  {
    const po& at = e->get_abs_po();
    // Axis 1 is y, 2 is z and any other number x. The length reaches out both ways, so a length of
    // 2 along y gives ends 4 apart.
    const vector3d row = t.axis == 1 ? at.get_y_facing() : t.axis == 2 ? at.get_z_facing() : at.get_x_facing();
    const vector3d along = t.length * row;
    tip = e->get_abs_position() + along;
    base = e->get_abs_position() - along;
    return true;
  }
  entity* b = trail_entity(t.base);
  if (!b)
    return false;
  tip = owner_scaled(e, e->get_abs_position());
  // The tip decides the scaling for both ends, so they are scaled about the same owner.
  base = owner_scaled(e, b->get_abs_position());
  return true;
}

void entity::record_trail_sample(motion_trail_info& t)
{
  vector3d tip, base;
  if (!trail_end_points(t, tip, base))
  {
    // Killing the trail destroys the ring that t refers to, so t must not be touched afterwards.
    kill_motion_trail();
    return;
  }
  if (t.count <= 0)
    return;
  t.samples[static_cast<std::size_t>(t.head)] = {tip, base};
  ++t.head;
  // With a count of 3 the head runs 1, 2, 0 and recorded runs 1, 2, 3, then stays at 3 while the
  // oldest sample is overwritten.
  if (t.recorded < t.count)
    ++t.recorded;
  if (t.head >= t.count)
    t.head = 0;
}

// Samples whatever the timers read; deciding when a sample is due is left to the caller.
void entity::record_motion()
{
  if (is_motion_blurred())
  {
    motion_blur_info& b = *motion_effects()->blur;
    if (b.count > 0)
    {
      const po& rel = get_rel_po();
      // Blur keeps the placement relative to the parent, whereas trail samples are world points.
      b.samples[static_cast<std::size_t>(b.head)] = {quaternion(rel), rel.get_position()};
      ++b.head;
      if (b.recorded < b.count)
        ++b.recorded;
      if (b.head >= b.count)
        b.head = 0;
    }
    b.timer = b.interval;
  }
  if (is_motion_trailed() && !motion_effects()->trail_ending)
    record_trail_sample(*motion_effects()->trail);
  // The record is fetched again because the sampling above may have freed the trail.
  if (motion_effect_struct* fx = motion_effects(); fx && fx->trail)
    fx->trail->timer = fx->trail->interval;
}
