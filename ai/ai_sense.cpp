#include "ai/ai_sense.h"

#include "core/chunk_file.h"
#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

#include <algorithm>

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

void ai_sight_sense::handle_chunk(chunk_file& f, const stringx& keyword)
{
  if (keyword == "y_arc")
    serial_in(f, &y_arc);
  else
    ai_sense::handle_chunk(f, keyword);
}

bool ai_sense::check_pos(const vector3d& p, float extra, const entity* ignore) const
{
  const entity* me = owner ? owner->get_my_entity() : nullptr;
  if (!me)
    return false;
  const vector3d eye = calculate_eye_pos(me, true);
  const float d2 = (p - eye).length2();
  const float far = max_range + extra;
  const float near = std::max(min_range - extra, 0.0f);
  if (d2 > far * far || d2 < near * near)
    return false;
  vector3d hit;
  vector3d normal;
  entity* blocker = nullptr;
  return !find_intersection(eye, p, me->get_primary_region(), QUERY_TERRAIN | QUERY_BLOCKS_SIGHT, &hit, &normal,
                            nullptr, &blocker) ||
         (blocker && blocker == ignore);
}
