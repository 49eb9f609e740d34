#pragma once

#include "ai/ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "support/brain_files.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"

#include <memory>
#include <string>
#include <vector>

// A goal whose priority the test sets; it counts its votes and service changes.
class scored_goal : public ai_goal
{
public:
  scored_goal(ai_interface* owner, const char* type, float priority_in) : ai_goal(owner), fixed(priority_in)
  {
    type_name = pstring(type);
  }
  ai_goal* make_copy(ai_interface* to) const override
  {
    auto* g = new scored_goal(to, "", fixed);
    g->type_name = type_name;
    return g;
  }
  float calculate_priority(float) override
  {
    ++votes;
    priority = fixed;
    return priority;
  }
  void going_into_service() override
  {
    ++entries;
    ai_goal::going_into_service();
  }

  float fixed;
  int votes = 0;
  int entries = 0;
};

// A pooled action that finishes after a given number of frames (0: in its first).
class counted_action : public pooled_ai_action<counted_action, 4>
{
public:
  using pooled_ai_action::pooled_ai_action;
  bool frame_advance(float) override { return ++frames > frames_to_run; }
  void going_into_service() override
  {
    frames = 0;
    ai_action::going_into_service();
  }
  int frames_to_run = 0;
  int frames = 0;
};

// A level with the drop-shadow entity and both melee effects on its disc (each can be left
// out), and characters with active brains.
class ai_fixture : public level_fixture
{
protected:
  explicit ai_fixture(bool shadow = true, bool effects = true)
      : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n[.ANI]\n\\\n[.ANMB]\n\\\n[.AI]\n\\\n[.GPK]\n\\\n[.TXT]\n\\\n")
  {
    write_brain_files(disc, shadow, effects);
  }
  ~ai_fixture() override
  {
    characters.clear();
    ai_interface::reset_disable_all();
  }

  entity* character(const char* name)
  {
    characters.push_back(std::make_unique<entity>(entity_id(name), EFLAG_VISIBLE));
    entity* e = characters.back().get();
    e->create_ai_ifc()->set_flag(ai_interface::flag_active, true);
    return e;
  }
  static scored_goal* add_goal(entity* e, const char* type, float priority)
  {
    return static_cast<scored_goal*>(
        e->ai_ifc()->add_goal(std::make_unique<scored_goal>(e->ai_ifc(), type, priority)));
  }

  std::vector<std::unique_ptr<entity>> characters;
};
