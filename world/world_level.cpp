#include "world/world_dynamics_system.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "core/error.h"
#include "script/script.h"
#include "world/entity_maker.h"

#include <cmath>

namespace
{
// Where the hero starts: the HERO_START marker, stood upright.
po hero_start()
{
  entity* marker =
      entity_manager::instance ? entity_manager::instance->find_entity(entity_id("HERO_START"), MARKER, false) : nullptr;
  po t = marker ? marker->get_abs_po() : po_identity_matrix;
  const vector3d up = t.get_y_facing();
  if (up.x == 0.0f && up.y == 1.0f && up.z == 0.0f)
    return t;
  vector3d f = t.get_z_facing();
  f.y = 0.0f;
  if (t.get_z_facing().y > 0.99f)
    f = {0.0f, 0.0f, 1.0f};
  const float len2 = f.x * f.x + f.y * f.y + f.z * f.z;
  if (len2 > 1e-10f)
    f = f / std::sqrt(len2);
  const vector3d y{0.0f, 1.0f, 0.0f};
  po upright(cross(y, f), y, f, t.get_position());
  upright.fixup();
  return upright;
}
} // namespace

void world_dynamics_system::load_hero_and_so_forth(const stringx& hero_name)
{
  const po start = hero_start();
  entity* hero = g_entity_maker ? g_entity_maker->create_entity_or_subclass(hero_name, entity_id("HERO"), start,
                                                                            stringx("characters\\"), 0x81, nullptr)
                                : nullptr;
  if (hero)
  {
    set_hero(0, hero);
    po raised = hero->get_rel_po();
    raised.set_position(raised.get_position() + vector3d{0.0f, 1.0f, 0.0f});
    hero->set_rel_po(raised);
    guarantee_active(hero);
  }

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
