#pragma once

#include "ai/ai_action.h"
#include "ai/ai_goal.h"

#include <cstdint>
#include <vector>

class entity;

// A goal that tests hand actions to: a fixed priority, and a record of the blows its actions
// report when it asks for them.
class test_goal : public ai_goal
{
public:
  struct hit_report
  {
    entity* target;
    int amount;
    int damage_type;
    unsigned variant_bits;
  };

  test_goal(ai_interface* owner, float priority_in = 0.0f);
  ai_goal* make_copy(ai_interface* to) const override;
  float calculate_priority(float) override { return priority = fixed; }
  bool need_hit_info() const override { return wants_hits; }
  void set_hit_info(entity* target, int amount, int damage_type, unsigned bits) override;

  float fixed;
  bool wants_hits = false;
  std::vector<hit_report> hits;
};

// A goal that only carries a type name, for tests that need a goal of that type to be there: it
// never wants to act.
class named_goal : public ai_goal
{
public:
  named_goal(ai_interface* owner, const pstring& type) : ai_goal(owner) { type_name = type; }
  ai_goal* make_copy(ai_interface* to) const override { return new named_goal(to, type_name); }
  float calculate_priority(float) override { return priority = 0.0f; }
};

// A character's test goal, on its brain (one is made, active, when it has none), that runs
// whole action life cycles: take an action from its pool, set it up, start it; every step
// runs the goal's actions once, and a finished action leaves service and goes back to its
// pool.
class goal_driver
{
public:
  explicit goal_driver(entity* character, float priority = 0.0f);

  template <class T>
  T* take()
  {
    return T::acquire(goal);
  }
  // Puts the action in service; its id.
  uint32_t start(ai_action* a) { return goal->add_action(a); }
  // One frame of the goal's actions; whether none is left.
  bool step(float dt);
  // Steps until no action is left, at most `limit`; the steps run.
  int run(float dt, int limit);

  test_goal* goal;
};
