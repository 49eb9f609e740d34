/*
 * Puts a test_goal on a character's AI interface and advances that goal directly, so a test can
 * run its actions frame by frame and read the reported blows from hits.
 */
#include "support/goal_fixture.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"

#include <memory>

test_goal::test_goal(ai_interface* owner_in, float priority_in) : ai_goal(owner_in), fixed(priority_in)
{
  type_name = pstring("TEST");
}

ai_goal* test_goal::make_copy(ai_interface* to) const { return new test_goal(to, fixed); }

void test_goal::set_hit_info(entity* target, int amount, int damage_type, unsigned bits)
{
  hits.push_back({target, amount, damage_type, bits});
}

goal_driver::goal_driver(entity* character, float priority)
{
  ai_interface* ai = character->ai_ifc();
  if (!ai)
  {
    ai = character->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
  }
  // The interface takes ownership through the unique_ptr; goal_driver keeps a borrowed pointer,
  // valid only while the goal stays there.
  goal = static_cast<test_goal*>(ai->add_goal(std::make_unique<test_goal>(ai, priority)));
}

bool goal_driver::step(float dt)
{
  goal->frame_advance(dt);
  return !goal->has_actions();
}

int goal_driver::run(float dt, int limit)
{
  int n = 0;
  // With a limit of 0 nothing runs; a result equal to limit can mean that actions are still left.
  while (n < limit && goal->has_actions())
  {
    goal->frame_advance(dt);
    ++n;
  }
  return n;
}
