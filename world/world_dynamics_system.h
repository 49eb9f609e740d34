#pragma once

#include "core/stringx.h"
#include "script/script_manager.h"

#include <vector>

class entity;
class item;

// The running level: its scripts, its entities and the frame that runs them. The scene
// reader, terrain, triggers and the full frame order come with the world; until then a
// scene file gives the level its script and the frame runs the clocks and the scripts.
class world_dynamics_system
{
public:
  world_dynamics_system();
  ~world_dynamics_system();
  world_dynamics_system(const world_dynamics_system&) = delete;
  world_dynamics_system& operator=(const world_dynamics_system&) = delete;

  void load_scene(const stringx& level_path, const stringx& hero_name);
  void load_hero_and_so_forth(const stringx& hero_name);
  void spawn_misc_preload_scripts();
  void recompute_all_sectors();
  void frame_advance(float dt);

  script_manager& get_script_manager() { return scripts; }
  const stringx& get_script_file_name() const { return script_file_name; }
  float get_frame_time() const { return frame_time; }
  const std::vector<entity*>& get_entities() const { return entities; }
  int get_num_heroes() const { return num_players; }
  entity* get_hero_ptr(int i) const { return i == 0 ? hero : nullptr; }
  script_object* get_pause_menu_object() const { return pause_menu_object; }
  script_object::instance* get_pause_menu_instance() const { return pause_menu_instance; }

  float get_global_time_dilation() const { return global_time_dilation; }
  void set_global_time_dilation(float d) { global_time_dilation = d; }

  void add_item(item* it);
  void remove_item(item* it);
  void guarantee_active(entity* e);
  // An entity being destroyed leaves every list.
  void forget(entity* e);
  const std::vector<item*>& get_items() const { return items; }
  const std::vector<entity*>& get_guaranteed_active() const { return guaranteed_active; }

private:
  script_manager scripts;
  stringx script_file_name{"no script file"};
  float frame_time = -999.0f;
  std::vector<entity*> entities;
  entity* hero = nullptr;
  int num_players = 0;
  script_object* pause_menu_object = nullptr;
  script_object::instance* pause_menu_instance = nullptr;
  float global_time_dilation = 1.0f;
  std::vector<item*> items;
  std::vector<entity*> guaranteed_active;
};

extern world_dynamics_system* g_world_ptr;
extern float g_level_time;
extern unsigned int global_frame_counter;
float get_level_time();
