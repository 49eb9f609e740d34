#include "ai/ai_sense.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/chunk_file.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

void run_periodic_countdown(float& countdown, float period, float dt)
{
  if (period < 0.0f)
    return;
  countdown -= dt;
  if (countdown > 0.0f)
    return;
  if (period == 0.0f)
    countdown = 0.0f;
  else
    while (countdown <= 0.0f)
      countdown += period;
}

bool ai_sense::frame_advance_detection(float dt)
{
  run_periodic_countdown(detection_countdown, detection_period, dt);
  return false;
}

void ai_sense::copy(const ai_sense& from)
{
  min_range = from.min_range;
  max_range = from.max_range;
  xz_arc = from.xz_arc;
  detection_period = from.detection_period;
}

void ai_sense::read_data(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    word.to_lower();
    handle_chunk(f, word);
  }
}

void ai_sense::handle_chunk(chunk_file& f, const stringx& keyword)
{
  if (keyword == "min_dist")
    serial_in(f, &min_range);
  else if (keyword == "max_dist")
    serial_in(f, &max_range);
  else if (keyword == "xz_arc")
    serial_in(f, &xz_arc);
}

namespace
{
bool same_point(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

const entity* ai_sense::eye() const { return owner ? owner->get_my_entity() : nullptr; }

float ai_sense::visibility_of(const entity*) const { return 1.0f; }

bool ai_sense::in_range_and_arc(const vector3d& d, float extra, float v) const
{
  const float d2 = d.length2();
  const float near = min_range + extra;
  if (d2 < near * near)
    return true;
  const float far = v * (max_range + extra);
  if (d2 > far * far)
    return false;
  const float a = wrap_angle(yaw_of(d) - yaw_of(eye()->get_abs_po().get_facing()));
  return std::fabs(a) <= 0.5f * xz_arc * (0.5f + 0.5f * std::min(v, 1.0f));
}

bool ai_sense::check_pos(const vector3d& p, float extra, const entity* source) const
{
  const entity* e = eye();
  return e && in_range_and_arc(p - e->get_abs_position(), extra, visibility_of(source));
}

bool ai_sense::check_ent(const entity* target, float extra) const
{
  return target && target->is_visible() && check_pos(target->get_abs_position(), extra, target);
}

ai_sight_sense::ai_sight_sense(ai_interface* owner_in) : ai_sense(owner_in, 1.5f, 2.0943951f) {}

void ai_sight_sense::handle_chunk(chunk_file& f, const stringx& keyword)
{
  if (keyword == "y_arc")
    serial_in(f, &y_arc);
  else
    ai_sense::handle_chunk(f, keyword);
}

void ai_sight_sense::copy(const ai_sense& from)
{
  ai_sense::copy(from);
  if (const auto* sight = dynamic_cast<const ai_sight_sense*>(&from))
    y_arc = sight->y_arc;
}

float ai_sight_sense::visibility_of(const entity* source) const
{
  const ai_interface* brain = source ? source->ai_ifc() : nullptr;
  if (!brain || (owner && owner->get_current_threat().get_entity() == source))
    return 1.0f;
  return brain->visibility_mod * brain->visibility_factor;
}

bool ai_sight_sense::seen(const vector3d& p, float extra, float v, const entity* target) const
{
  entity* e = owner->get_my_entity();
  const vector3d from = e->get_abs_position();
  const vector3d d = p - from;
  const float near = min_range + extra;
  if (d.length2() >= near * near)
  {
    const vector3d f = e->get_abs_po().get_facing();
    const float b = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) - std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
    if (std::fabs(b) > 0.5f * y_arc * (0.5f + 0.5f * std::min(v, 1.0f)))
      return false;
  }
  region_node* region = e->get_primary_region();
  if (!region)
    return false;
  vector3d at;
  vector3d normal;
  if (find_intersection(from, p, region, QUERY_TERRAIN, &at, &normal, nullptr, nullptr))
    return false;
  const bool collisions = e->are_collisions_active();
  e->set_collisions_active(false, false);
  entity* hit = nullptr;
  const bool blocked = find_intersection(from, p, region, QUERY_BLOCKS_SIGHT, &at, &normal, nullptr, &hit);
  e->set_collisions_active(collisions, false);
  return !blocked || (hit && (target ? hit == target : same_point(hit->get_abs_position(), p)));
}

bool ai_sight_sense::check_pos(const vector3d& p, float extra, const entity* source) const
{
  const float v = visibility_of(source);
  const entity* e = eye();
  return e && in_range_and_arc(p - e->get_abs_position(), extra, v) && seen(p, extra, v, nullptr);
}

bool ai_sight_sense::check_ent(const entity* target, float extra) const
{
  if (!target || !target->is_visible() || !eye())
    return false;
  const vector3d p = target->get_abs_position();
  const float v = visibility_of(target);
  return in_range_and_arc(p - eye()->get_abs_position(), extra, v) && seen(p, extra, v, target);
}
