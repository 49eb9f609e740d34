#include "world/world_dynamics_system.h"

#include "platform/error.h"
#include "script/script.h"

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
