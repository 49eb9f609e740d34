/*
 * Sends the character along its path graph while the idle goal supplies the rest of its behaviour.
 * The frame step asks next_point for a new target on the first step, on arrival, or when the
 * current target is close enough. The previous and current points are the memory handed to the
 * graph when it picks the next one, and first_step marks that they must be set up afresh after
 * each entry.
 */
#include "ai/patrol_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/entity.h"

#include <cmath>

namespace
{
constexpr float patrol_priority = 0.02f;

struct patrol_names
{
  pstring force_walk{"FORCE_WALK"};
  pstring force_run{"FORCE_RUN"};
};

const patrol_names& patrol_keys()
{
  static const patrol_names names;
  return names;
}
} // namespace

patrol_ai_goal::patrol_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in) { type_name = pstring("PATROL"); }

ai_goal* patrol_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new patrol_ai_goal(to);
  g->force_walk = force_walk;
  g->force_run = force_run;
  g->copy_data(*this);
  return g;
}

void patrol_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // The idle goal's own keywords are not a patrol's.
  if (keyword == "force_walk")
    force_walk = true;
  else if (keyword == "allow_run")
    force_walk = false;
  else if (keyword == "force_run")
    force_run = true;
  else if (keyword == "allow_walk")
    force_run = false;
  else
    ai_goal::handle_chunk(f, keyword);
}

// Any non-zero value sets a flag. Other names go straight to ai_goal, past the idle goal, just as
// the keywords in handle_chunk do.
bool patrol_ai_goal::set_num(const pstring& name, float value)
{
  if (name == patrol_keys().force_walk)
    force_walk = value != 0.0f;
  else if (name == patrol_keys().force_run)
    force_run = value != 0.0f;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool patrol_ai_goal::get_num(const pstring& name, float& value) const
{
  if (name == patrol_keys().force_walk)
    value = force_walk ? 1.0f : 0.0f;
  else if (name == patrol_keys().force_run)
    value = force_run ? 1.0f : 0.0f;
  else
    return ai_goal::get_num(name, value);
  return true;
}

float patrol_ai_goal::calculate_priority(float)
{
  priority = patrol_priority;
  return priority;
}

void patrol_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  previous_point = current_point = get_my_entity()->get_abs_position();
  first_step = true;
  owner->stop_movement(true);
}

void patrol_ai_goal::going_out_of_service()
{
  idle_ai_goal::going_out_of_service();
  owner->stop_movement(false);
  first_step = true;
}

void patrol_ai_goal::next_point(float radius)
{
  // Used without a null check, so callers must first make sure there is a locomotion with a graph.
  ai_locomotion* loco = owner->get_locomotion();
  const vector3d pos = get_my_entity()->get_abs_position();
  // Measured before target_point is replaced, so this is the distance to the old target, not the
  // new one.
  const vector3d left = pos - target_point;
  bool found = false;
  if (first_step)
  {
    current_point = pos;
    found = loco->get_nearest_patrol_point(current_point, target_point);
    previous_point = target_point;
  }
  else
  {
    found = loco->get_next_patrol_point(previous_point, current_point, target_point);
    // When no next point is offered, the patrol falls back to the nearest one.
    if (!found)
      found = loco->get_nearest_patrol_point(current_point, target_point);
    previous_point = current_point;
    current_point = target_point;
  }
  if (found)
  {
    // Far means over 4 units away on the ground or over 4 in height. Offsets of 3 and 3 give 18,
    // above 16, and count as far; 2 and 3 give 13 and do not.
    const bool far = left.x * left.x + left.z * left.z > 16.0f || std::fabs(left.y) > 4.0f;
    // Without a force flag only the first step can be a run, and only from far away; later steps
    // are walked.
    const bool run = !force_walk && (force_run || (first_step && far));
    const bool use_path = first_step || std::fabs(left.y) > 2.0f;
    owner->goto_position(target_point, radius, run, use_path, false);
  }
  first_step = false;
}

float patrol_ai_goal::frame_advance(float dt)
{
  const float r = owner->get_patrol_radius();
  const ai_locomotion* loco = owner->get_locomotion();
  if (loco && loco->graph)
  {
    const float reach = 1.0f + r;
    // The target counts as reached 1 unit outside the patrol radius: a radius of 2 gives a reach
    // of 3, compared as 9 with the squared distance.
    const bool near = (get_my_entity()->get_abs_position() - target_point).length2() <= reach * reach;
    if (owner->reached_dest() || first_step || near)
      next_point(r);
  }
  return idle_ai_goal::frame_advance(dt);
}
