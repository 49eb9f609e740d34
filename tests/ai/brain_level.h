#pragma once

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/ett_manager.h"
#include "entity/animation_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "support/brain_files.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"
#include "tools/world_writer.h"

#include <string>
#include <utility>
#include <vector>

// Team words of the fixtures: side bits above the team id byte.
inline constexpr uint32_t good_1 = 0x100, good_2 = 0x200, hero_team = 0x8000;
inline constexpr uint32_t neut_1 = 0x10000, evil_1 = 0x1000000, evil_2 = 0x2000000, boss = 0x80000000u;
inline constexpr uint32_t all_evil = 0xFF000000u, all_good = 0xFF00u;

// The one room of the collision fixtures (open in [-5, 5] x [0, 4] x [-5, 5]) with the
// brains' shared files on its disc, and characters standing in it as capsules with active
// brains; world frames run the brains.
class brain_level : public collision_level
{
protected:
  brain_level() : collision_level("[.ENT]\n\\\n[.ANI]\n\\\n[.ANMB]\n\\\n[.TXT]\n\\\n")
  {
    // Brains draw from the program's generator: each case starts from its first draw, so
    // that no case depends on the ones shuffled before it.
    tarnok::srand(1);
    write_brain_files(disc);
    install_ai_hooks();
  }
  // The shadow entity's pool goes while the world that lists it is still there.
  ~brain_level() override
  {
    remove_ai_hooks();
    ai_interface::destroy_all_ai_interfaces();
    maker.purge_entity_cache();
  }
  void SetUp() override { load(box_room_terrain()); }

  // A capsule character at the point facing +z, with a brain on the team that treats the
  // enemy bits as enemies; its eyes see 20 units across a half circle.
  entity* character(const char* name, const vector3d& at, uint32_t team, uint32_t enemies)
  {
    entity* e = add_body(name, at, 0.4f, 1.8f);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    ai->team = team;
    ai->enemy_mask = enemies;
    ai->get_eyes().xz_arc = 3.1415927f;
    ai->threat_period = 0.0f;
    ai->threat_countdown = 0.0f;
    ai->fear_countdown = 0.0f;
    return e;
  }
  // Gives the entity hit points; as a character's, its body stays visible, active and
  // solid when they run out.
  damage_interface* give_damage(entity* e, int points)
  {
    disc.write("damage.txt", "hit_points " + std::to_string(points) + " " + std::to_string(points) +
                                 "\nremain_visible\nremain_active\nremain_collision\nchunkend\n");
    chunk_file f;
    f.open(stringx("damage.txt"), chunk_file::text_only | 1);
    stringx label("damage_interface:");
    damage_interface* d = e->create_damage_ifc();
    d->read_enx_data(f, label);
    return d;
  }
  // An animation table of the named animations, each a file of that many seconds that moves
  // nothing; the
  // keywords of a name go with its one set ("knock_down_front", "death_anim", ...).
  void give_animations(entity* e, const std::vector<std::pair<std::string, float>>& anims,
                       const std::vector<std::pair<std::string, std::vector<std::string>>>& keywords = {})
  {
    anim_info_source table;
    for (const auto& [name, seconds] : anims)
    {
      const std::vector<unsigned char> image = write_anim(*parse_anim_desc(
          "duration " + std::to_string(seconds) + "\nnode -\n  signals\nend\n"));
      disc.write("anims\\" + name + ".anmb", std::string(image.begin(), image.end()));
      anim_info_source::anim_set set{1, name, {}};
      for (const auto& [keyed, words] : keywords)
        if (keyed == name)
          set.keywords = words;
      table.anims.push_back({name, {set}});
    }
    const std::string file = "anims\\" + std::string(e->get_name().c_str()) + ".ani";
    disc.write(file, table.text());
    e->create_animation_ifc()->read_anim_info_file(stringx(file.c_str()), false);
  }
  // A hit through the entity's damage component, as a blow or a blast would deal it.
  static void hit(entity* e, entity* attacker, int amount, eDamageType type, const vector3d& direction,
                  const char* reaction = "", const vector3d& impulse = {0.0f, 0.0f, 0.0f}, int tag = 0)
  {
    e->damage_ifc()->apply_damage(attacker, amount, type, e->get_abs_position(), direction, tag, pstring(reaction),
                                  impulse);
  }
  void frames(int n, float dt = 1.0f / 30.0f) { run(n, dt); }

  ett_manager anim_cache;
};

// Counts the raises of one signal of an entity.
class signal_count
{
public:
  signal_count(entity* e, unsigned id)
  {
    e->signal_ptr(id)->add_callback(&signal_count::raised, reinterpret_cast<char*>(&count), false);
  }
  int count = 0;

private:
  static void raised(signaller*, const char* args) { ++*reinterpret_cast<int*>(const_cast<char*>(args)); }
};
