#include "world/world_dynamics_system.h"

#include "core/chunk_file.h"
#include "platform/error.h"
#include "script/script.h"

float g_level_time = 0.0f;
unsigned int global_frame_counter = 0;

float get_level_time()
{
  return g_level_time;
}

namespace {

stringx next_word(chunk_file& file)
{
  stringx word;
  serial_in(file, &word);
  return word;
}

}

world_dynamics_system::world_dynamics_system()
{
  g_level_time = 0.0f;
}

world_dynamics_system::~world_dynamics_system()
{
  if (script::gso && script::gso->get_manager() == &scripts) {
    script::gso = nullptr;
    script::gsoi = nullptr;
  }
}

void world_dynamics_system::load_scene(const stringx& level_path, const stringx& hero_name)
{
  const int slash = level_path.rfind('\\');
  const stringx folder = slash < 0 ? stringx() : level_path.substr(0, slash + 1);
  chunk_file scene;
  scene.open(level_path + ".scn");
  if (!scene.get_mode())
    return;
  next_word(scene);
  next_word(scene);  // the terrain
  if (next_word(scene) == "script_file:") {
    script_file_name = next_word(scene);
    scripts.load((folder + script_file_name).c_str());
  }
  load_hero_and_so_forth(hero_name);
}

void world_dynamics_system::load_hero_and_so_forth(const stringx&)
{
  scripts.link();
  if (script_file_name == "no script file")
    return;
  stringx global_name = stringx("_") + script_file_name.substr(0, script_file_name.length() - 3);
  global_name.to_lower();
  script::gso = scripts.find_object(global_name);
  if (!script::gso) {
    error(script_file_name + ": global script object not found");
    return;
  }
  script::gsoi = script::gso->find_instance(stringx("__auto"));
  if (script::find_function(stringx("numbers_init()")) >= 0 && script::new_thread(script::find_function(stringx("numbers_init()"))))
    script::exec_thread(true);
  pause_menu_object = scripts.find_object(stringx("pause_menu"));
  if (!pause_menu_object)
    return;
  pause_menu_instance = pause_menu_object->add_instance(stringx("pause_menu"), nullptr, nullptr, 0, nullptr);
  if (pause_menu_object->get_functions().empty() || !pause_menu_instance)
    return;
  if (pause_menu_object->get_functions()[0]->get_name() != "pause_menu")
    error("pause_menu has no constructor; add one (in common.sc)");
  pause_menu_object->add_thread(pause_menu_instance, 0);
  pause_menu_object->run(false);
  pause_menu_instance->suspend();
}

void world_dynamics_system::spawn_misc_preload_scripts()
{
}

void world_dynamics_system::recompute_all_sectors()
{
}

void world_dynamics_system::frame_advance(float dt)
{
  frame_time = dt;
  g_level_time += dt;
  ++global_frame_counter;
  scripts.run(dt, false);
}
