/*
 * Makes a character run for cover or cower once the brain's fear and pain together reach a
 * threshold. calculate_priority works from the current sum on each call, while going_into_service
 * chooses between running and cowering once and records the choice in found_cover and cowering. An
 * unfinished run holds the priority up even after fear falls. Leaving service frees the body and
 * clears both flags.
 */
#include "ai/coward_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

namespace
{
constexpr float coward_priority = 1.1f;
constexpr float coward_cover_arrival = 1.5f;
constexpr unsigned int coward_cower_flags = 0x805;

struct coward_names
{
  pstring min_fear_cower{"MIN_FEAR_COWER"};
  pstring min_fear_run{"MIN_FEAR_RUN"};
};
// Built on the first call, so the names are not made during static initialisation.
const coward_names& coward_keys()
{
  static const coward_names names;
  return names;
}
} // namespace

coward_ai_goal::coward_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("COWARD"); }

// Carries over only the two thresholds; the copy starts with found_cover and cowering false.
ai_goal* coward_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new coward_ai_goal(to);
  g->min_fear_cower = min_fear_cower;
  g->min_fear_run = min_fear_run;
  return g;
}

void coward_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "min_fear_cower")
    serial_in(f, &min_fear_cower);
  else if (keyword == "min_fear_run")
    serial_in(f, &min_fear_run);
  else
    ai_goal::handle_chunk(f, keyword);
}

bool coward_ai_goal::set_num(const pstring& name, float value)
{
  if (name == coward_keys().min_fear_cower)
    min_fear_cower = value;
  else if (name == coward_keys().min_fear_run)
    min_fear_run = value;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool coward_ai_goal::get_num(const pstring& name, float& value) const
{
  if (name == coward_keys().min_fear_cower)
    value = min_fear_cower;
  else if (name == coward_keys().min_fear_run)
    value = min_fear_run;
  else
    return ai_goal::get_num(name, value);
  return true;
}

float coward_ai_goal::fear() const { return owner->fear + owner->pain; }

float coward_ai_goal::calculate_priority(float)
{
  const float f = fear();
  // With fear 20 and pain 35 the sum is 55, past the default run threshold of 50, so the goal bids
  // 1.1. If the sum then drops to 30, found_cover keeps the bid up until the destination is
  // reached.
  const bool on_the_way = found_cover && !owner->reached_dest();
  priority = f >= min_fear_cower || f >= min_fear_run || on_the_way ? coward_priority : 0.0f;
  return priority;
}

bool coward_ai_goal::seek_cover(vector3d& out) const
{
  // Tries the attacker's position, then the hit point, then its own position, moving on when one
  // is absent or gives no cover point.
  if (owner->was_hit_received())
  {
    const damage_info& hit = owner->get_hit_info();
    if (const entity* attacker = hit.get_attacker(); attacker && owner->find_cover_pt(attacker->get_abs_position(), out))
      return true;
    if (owner->find_cover_pt(hit.point, out))
      return true;
  }
  const entity* me = get_my_entity();
  return me && owner->find_cover_pt(me->get_abs_position(), out);
}

void coward_ai_goal::set_immovable(bool on) const
{
  if (entity* e = get_my_entity(); e && e->physical_ifc())
    e->physical_ifc()->set_flag(physical_interface::IMMOVABLE, on);
}

void coward_ai_goal::going_into_service()
{
  in_service = true;
  found_cover = false;
  cowering = false;
  const float f = fear();
  vector3d cover;
  if (f >= min_fear_run && f < min_fear_cower)
    found_cover = seek_cover(cover);
  if (found_cover)
  {
    set_immovable(false);
    owner->goto_position(cover, coward_cover_arrival, true, true, false);
    owner->get_voice_box().say(VOICE_RUN, 1.0f, 1.0f, -1.0f);
  }
  else if (f >= min_fear_cower)
  {
    owner->play_animation("COWER", 0, coward_cower_flags, nullptr, true);
    owner->get_voice_box().say(VOICE_COWER, 1.0f, 1.0f, -1.0f);
    set_immovable(true);
    cowering = true;
  }
}

void coward_ai_goal::going_out_of_service()
{
  stop_slot0_anim();
  set_immovable(false);
  // Cleared so that calculate_priority no longer counts an unfinished run.
  found_cover = false;
  cowering = false;
  ai_goal::going_out_of_service();
}
