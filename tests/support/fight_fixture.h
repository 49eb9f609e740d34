#pragma once

#include "ai/action_anims.h"
#include "ai/ai_hooks.h"
#include "ai/ai_locomotion_direct.h"
#include "ai/brain_level.h"
#include "core/script_handle.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_ai_makers.h"
#include "enemies/enemy_random.h"

#include <memory>
#include <string>
#include <vector>

// A fight in the room: the hero and enemy fighters with brains, hit points, animations and a
// locomotion, run by the real vote every world frame. The enemies' random draws can be
// queued, and the level-script hooks the goals start are recorded in order.
class fight_fixture : public brain_level
{
protected:
  struct hook_call
  {
    std::string signature;
    std::vector<script_call_arg> args;
  };

  fight_fixture()
  {
    install_enemy_ai_makers();
    reset_class_wide_values();
    enemy_random::clear_queue();
    recorded().clear();
    saved_start = g_ai_service_hooks.start_script_function;
    g_ai_service_hooks.start_script_function = record_hook;
  }
  ~fight_fixture() override
  {
    enemy_random::clear_queue();
    g_ai_service_hooks.start_script_function = saved_start;
  }

  // A character of the hero's team against the evil side, hit points 100.
  entity* hero(const vector3d& at, const char* name = "HERO")
  {
    entity* h = character(name, at, hero_team, evil_1);
    give_damage(h, 100);
    animate(disc, h, {{"IDLE", 1.0f}});
    return h;
  }
  // An evil fighter with hit points, a straight-line locomotion and the fight and weapon
  // animations: its "PUNCH" strikes for `punch_damage` at 0.2 s.
  entity* fighter(const char* name, const vector3d& at, int punch_damage = 10, uint32_t team = evil_1)
  {
    entity* e = character(name, at, team, hero_team);
    give_damage(e, 100);
    e->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_direct>(e->ai_ifc()));
    animate(disc, e,
            {{"IDLE", 1.0f},
             {"COMBAT_IDLE", 1.0f},
             {"PUNCH", 0.5f, {0.2f}, {"damage " + std::to_string(punch_damage)}},
             {"BLOCK", 1.0f},
             {"CROUCH_BLOCK", 1.0f},
             {"RUN", 1.0f},
             {"WALK", 1.0f},
             {"AIM_GUN", 1.0f},
             {"DRAW", 0.2f},
             {"HOLSTER", 0.2f},
             {"RELOAD_GUN", 0.3f}});
    return e;
  }
  // Reads the goal blocks (without the "goals:" around them) into the character's brain;
  // what was reported.
  std::string read_goals(entity* e, const std::string& blocks, const char* file = "fighter.txt")
  {
    disc.write(file, "goals:\n" + blocks + "\nchunkend\nchunkend\n");
    chunk_file f;
    f.open(stringx(file), chunk_file::text_only | 1);
    return reports_of([&] { e->ai_ifc()->read_data(f); });
  }

  static std::vector<hook_call>& recorded()
  {
    static std::vector<hook_call> calls;
    return calls;
  }

private:
  static uint32_t record_hook(const stringx& signature, const std::vector<script_call_arg>& args)
  {
    recorded().push_back({signature.c_str(), args});
    return static_cast<uint32_t>(recorded().size());
  }

  uint32_t (*saved_start)(const stringx&, const std::vector<script_call_arg>&) = nullptr;
};
