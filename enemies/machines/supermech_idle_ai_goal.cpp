/*
 * Invalidates the frame delta of an entity and its members, then leaves the vote itself to
 * idle_ai_goal.
 */
#include "enemies/machines/supermech_idle_ai_goal.h"

#include "entity/conglomerate.h"
#include "entity/entity.h"

ai_goal* supermech_idle_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new supermech_idle_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void supermech_idle_ai_goal::critical_processing(float)
{
  entity* me = get_my_entity();
  if (!me)
    return;
  me->invalidate_frame_delta();
  // The type test makes the downcast valid; an entity that is no conglomerate has only its own
  // delta invalidated.
  if (me->is_a_conglomerate())
    for (entity* member : static_cast<conglomerate*>(me)->get_members())
      if (member)
        member->invalidate_frame_delta();
}

float supermech_idle_ai_goal::calculate_priority(float dt)
{
  supermech_idle_ai_goal::critical_processing(dt);
  return idle_ai_goal::calculate_priority(dt);
}
