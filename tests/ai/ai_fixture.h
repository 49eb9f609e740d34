#pragma once

#include "ai/ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "entity/animation_interface.h"
#include "voice_groups.h"
#include "support/brain_files.h"
#include "support/collision_level.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"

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
class counted_action : public pooled_ai_action<counted_action>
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

// Gives the entity an animation table whose entries name still five-second animations, each
// file written under its name in upper case.
inline void give_animations(const disc_fixture& disc, entity* e, const std::vector<anim_info_source::anim>& anims)
{
  const std::vector<unsigned char> image = write_anim(*parse_anim_desc("duration 5\nnode -\n  position 0 0 0 0\nend\n"));
  for (const anim_info_source::anim& a : anims)
    for (const anim_info_source::anim_set& set : a.sets)
    {
      std::string file = set.file;
      for (char& c : file)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      disc.write("anims\\" + file + ".anmb", std::string(image.begin(), image.end()));
    }
  const std::string table = "anims\\" + std::string(e->get_name().c_str()) + ".ani";
  disc.write(table, anim_info_source{"", anims}.text());
  e->create_animation_ifc()->read_anim_info_file(stringx(table.c_str()), false);
}

// The file name, without its extension, of the animation playing in the slot; "" for none.
inline std::string playing(const entity* e, int slot)
{
  const entity_anim_tree* t = e->get_anim_tree(slot);
  const std::string name = t ? t->get_name().c_str() : "";
  return name.substr(0, name.find('.'));
}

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

// A loaded floor level (open above y = 0) with the brains' files on its disc, and characters
// standing on it.
class ai_floor : public collision_level
{
protected:
  // Each case starts from the generator's first draw, whatever ran before it.
  ai_floor() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n[.ANI]\n\\\n[.ANMB]\n\\\n[.AI]\n\\\n[.TXT]\n\\\n")
  {
    tarnok::srand(1);
    write_brain_files(disc);
  }
  // The brains go before the world that holds their characters.
  ~ai_floor() override
  {
    ai_interface::destroy_all_ai_interfaces();
    ai_interface::reset_disable_all();
  }
  void SetUp() override { load(floor_terrain()); }

  // A capsule character at the point facing +z with an active brain.
  collision_body* character(const char* name, const vector3d& at)
  {
    collision_body* e = add_body(name, at, 0.4f, 1.8f);
    e->create_ai_ifc()->set_flag(ai_interface::flag_active, true);
    return e;
  }
  // The same with a locomotion of the class.
  template <class L>
  L* mover(const char* name, const vector3d& at)
  {
    ai_interface* ai = character(name, at)->ai_ifc();
    ai->set_locomotion(std::make_unique<L>(ai));
    return static_cast<L*>(ai->get_locomotion());
  }
  // Turns the entity to face the direction, in place.
  void face(entity* e, const vector3d& dir)
  {
    e->set_rel_po(po(normalized(dir), {0.0f, 1.0f, 0.0f}, e->get_abs_position()));
    place(e, e->get_abs_position());
  }

  ett_manager anim_cache;
};
