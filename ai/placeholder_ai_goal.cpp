/*
 * Gives a copy the same type name as its source and answers the vote with 0.
 */
#include "ai/placeholder_ai_goal.h"

placeholder_ai_goal::placeholder_ai_goal(ai_interface* owner_in, const pstring& type) : ai_goal(owner_in)
{
  type_name = type;
}

ai_goal* placeholder_ai_goal::make_copy(ai_interface* to) const
{
  return new placeholder_ai_goal(to, type_name);
}

float placeholder_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  return priority;
}
